// Fuzz target: parameter and version files of any length and content at init, then a read
// of the whole set, a flush and the shut-down. The style is the cut-down one: every input
// starts a channel, and the files fuzzed here meet the same code with it.
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    static bool s_bInstalled = [] {
        fuzzsupport::scratchRoot();
        fuzzsupport::installSampleCamera(fuzzsupport::kSmallStyles);
        return true;
    }();
    (void)s_bInstalled;
    FuzzedDataProvider objInput(p_pData, p_nSize);
    fuzzsupport::emptyFolder(fuzzsupport::kConfigDir);
    if (objInput.ConsumeBool())
        fuzzsupport::writeFile(fuzzsupport::kVersionFile, objInput.ConsumeRandomLengthString(16));
    for (int nScheme = 0; nScheme < 4; ++nScheme) {
        if (objInput.ConsumeBool()) {
            fuzzsupport::writeFile(std::string(fuzzsupport::kConfigDir) + "sensor1_" +
                                       std::to_string(nScheme) + ".cfg",
                                   objInput.ConsumeRandomLengthString(2048));
        }
    }
    ISensorController objController;
    objController.setChannelID(1);
    objController.init(fuzzsupport::sampleModule());
    std::string strAll;
    objController.getAllParameters(strAll);
    objController.flush();
    objController.uinit();
    return 0;
}
