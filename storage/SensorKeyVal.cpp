// Text form of parameter sets and the correction of values to the library's ranges.
#include "storage/SensorKeyVal.h"

#include <cstdio>
#include <string>
#include <vector>

#include "diag/SensorDebug.h"
#include "interfaces/ia_ioctrl.h"

namespace {

// Writer and reader format of one group.
const char* const kGroupFormat = "(%d,%d)";
// Room for one group of two full-width signed numbers: "(-2147483648,-2147483648)".
const size_t kGroupTextLen = 32;

// Index of the first row holding key, or count when none does.
u32 findRow(const KeyVal* table, u32 count, int key)
{
    u32 index = 0;
    while (index < count && static_cast<int>(table[index].key) != key) {
        ++index;
    }
    return index;
}

}  // namespace

void keyval_st2str(std::string& text, KeyVal* p_pKeyval, u32 count)
{
    if (p_pKeyval == nullptr) {
        return;
    }
    char group[kGroupTextLen];
    for (u32 i = 0; i < count; ++i) {
        int length = snprintf(group, sizeof(group), kGroupFormat,
                              static_cast<int>(p_pKeyval[i].key), p_pKeyval[i].value);
        text.append(group, static_cast<size_t>(length));
    }
}

void keyval_str2st(const std::string& text, KeyVal* p_pKeyval, u32* count, u32 capacity)
{
    SENSOR_ASSERT(NULL != count);
    if (count == nullptr) {
        return;
    }
    *count = 0;
    SENSOR_ASSERT(NULL != p_pKeyval);
    if (p_pKeyval == nullptr) {
        return;
    }
    // k and v carry over: a group that reads nothing repeats the previous numbers.
    int k = 0;
    int v = 0;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type open = text.find('(', pos);
        if (open == std::string::npos || open == text.size() - 1) {
            break;
        }
        // The search starts at pos, so a stray ")" before the "(" closes an empty group, or
        // (the length wrapping round) one that runs to the end of the text.
        std::string::size_type close = text.find(')', pos);
        if (close == std::string::npos) {
            break;
        }
        SENSOR_ASSERT(*count < capacity, "capacity(%u) reached, later groups not decoded\n",
                      capacity);
        if (*count >= capacity) {
            break;
        }
        std::string group = text.substr(open, close - open + 1);
        sscanf(group.c_str(), kGroupFormat, &k, &v);
        p_pKeyval[*count].key = static_cast<u32>(k);
        p_pKeyval[*count].value = v;
        ++*count;
        pos = close + 1;
    }
}

void keyval_str2st(const std::string& text, KeyVal* p_pKeyval, u32* count)
{
    keyval_str2st(text, p_pKeyval, count, KEYVAL_TEXT_MAX_RECORDS);
}

int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count)
{
    SENSOR_ASSERT(NULL != p_pKeyval);
    if (p_pKeyval == NULL) {
        return -1;
    }
    ia_dynamic_params_cmds_st dnaCmdList = {};
    const int nListed = ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET,
                                     (void*)(&dnaCmdList));
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nListed,
                       "SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                       "IA_CMD_OPT_GET, (void*)(&dnaCmdList))");
    // The record has room for IA_DYNAMIC_CMD_MAX commands; a larger count is not believed.
    for (int i = 0; i < dnaCmdList.cmd_cnt && i < IA_DYNAMIC_CMD_MAX; ++i) {
        int nCmd = dnaCmdList.cmd_list[i];
        u32 index = findRow(p_pKeyval, count, nCmd);
        if (index == count) {
            SENSOR_NOTICE("cmd_list[%d]=%d\n", i, nCmd);
            continue;
        }
        SENSOR_DBG("before correct: (%d,%d)\n", static_cast<int>(p_pKeyval[index].key),
                   p_pKeyval[index].value);
        const int nCorrected = ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key,
                                            IA_CMD_OPT_CORRECT_PARAM, &p_pKeyval[index].value);
        SENSOR_ASSERT_TEXT(
            SNS_SUCCESS == nCorrected,
            "SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key, "
            "IA_CMD_OPT_CORRECT_PARAM, &p_pKeyval[index].value)");
        SENSOR_DBG("after correct: (%d,%d)\n", static_cast<int>(p_pKeyval[index].key),
                   p_pKeyval[index].value);
    }
    return SNS_SUCCESS;
}
