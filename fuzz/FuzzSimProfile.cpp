// Fuzz target: the simulator's sensor profile of any content, then the calls a start-up makes.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "interfaces/ia_ioctrl.h"
#include "sim/SimIa.h"

// Writes the input as a profile and, if it loads, asks for the command list, then queries each
// listed command's range and submits its maximum for correction.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    // writeFile roots the camera path itself, while loadProfile needs the path already rooted.
    static const std::string s_strPath = fuzzsupport::rooted("/tmp/fuzz.profile");
    fuzzsupport::writeFile("/tmp/fuzz.profile",
                           std::string(reinterpret_cast<const char*>(p_pData), p_nSize));
    if (sim::loadProfile(s_strPath)) {
        ia_dynamic_params_cmds_st stList{};
        if (ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList) == 0) {
            // A count of -1 becomes 0, and the loop bound stops larger counts at
            // IA_DYNAMIC_CMD_MAX.
            int nCount = stList.cmd_cnt < 0 ? 0 : stList.cmd_cnt;
            for (int i = 0; i < nCount && i < IA_DYNAMIC_CMD_MAX; ++i) {
                ia_dynamic_params_attr_st stRange{};
                ia_ioctrl_v2(0, stList.cmd_list[i], IA_CMD_OPT_GET_PARAM_RNAGE, &stRange);
                // If the range query fails without filling stRange, this is 0.
                int nValue = stRange.max_val;
                ia_ioctrl_v2(0, stList.cmd_list[i], IA_CMD_OPT_CORRECT_PARAM, &nValue);
            }
        }
        char szVersion[IA_VERSION_TEXT_LEN];
        ia_ioctrl_v2(0, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, szVersion);
    }
    sim::clearCalls();
    return 0;
}
