// Fuzz target: the debug switch file of any content, read as every report does.
#include <string>

#include "diag/SensorDebug.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    fuzzsupport::scratchRoot();
    fuzzsupport::writeFile(fuzzsupport::kDebugSwitchFile,
                           std::string(reinterpret_cast<const char*>(p_pData), p_nSize));
    updateDebugLevel();
    // A set abort switch makes the next failed assertion abort by design: it is not a finding.
    if (!g_bEnAssert) {
        SENSOR_ASSERT(p_nSize == static_cast<size_t>(-1), "size(%zu)", p_nSize);
    }
    SENSOR_WARN("warn %zu\n", p_nSize);
    SENSOR_ERR("err %zu\n", p_nSize);
    SENSOR_DBG("dbg %zu\n", p_nSize);
    SENSOR_INFO("info %zu\n", p_nSize);
    g_bEnAssert = false;
    return 0;
}
