// Fuzz target: the parameter text codec and the key-list parser, with a round trip.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "fuzz/FuzzSupport.h"
#include "storage/SensorKeyVal.h"

namespace {

// Room the decoder is given, smaller than most inputs' group counts so the bound is met.
const u32 kRoom = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    // The decoder reports a full table to the error log, which belongs in the scratch root.
    fuzzsupport::scratchRoot();
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    // Exactly kRoom rows on the heap: a row written past them is an overflow the sanitizer sees.
    std::vector<KeyVal> vecRows(kRoom);
    u32 nCount = 0;
    keyval_str2st(strText, vecRows.data(), &nCount, kRoom);
    if (nCount > kRoom)
        abort();

    // What the encoder writes decodes to the same rows.
    std::string strEncoded;
    keyval_st2str(strEncoded, vecRows.data(), nCount);
    std::vector<KeyVal> vecAgain(kRoom);
    u32 nAgain = 0;
    keyval_str2st(strEncoded, vecAgain.data(), &nAgain, kRoom);
    if (nAgain != nCount ||
        std::memcmp(vecAgain.data(), vecRows.data(), nCount * sizeof(KeyVal)) != 0)
        abort();

    static ISensorController* s_pController = new ISensorController();
    std::vector<std::string> vecItems;
    if (s_pController->parseSensorParameter(strText, vecItems)) {
        // Items are what lay between the parentheses: none holds a separator.
        for (const std::string& strItem : vecItems) {
            if (strItem.find(',') != std::string::npos)
                abort();
        }
    }
    return 0;
}
