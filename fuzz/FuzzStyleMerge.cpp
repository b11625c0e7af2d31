// Fuzz target: a style and a style-diversity document through the merge, the adaptation to the
// library's ranges and the factory rows read out of the adapted style. The input is the module's
// detail text, the style and the diversity document, separated by NUL bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/sensor.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Rows the factory read may fill; exactly this many lie on the heap.
const u32 kFactoryRoom = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    fuzzsupport::scratchRoot();
    const std::string strInput(reinterpret_cast<const char*>(p_pData), p_nSize);
    size_t nFirst = strInput.find('\0');
    size_t nSecond = nFirst == std::string::npos ? nFirst : strInput.find('\0', nFirst + 1);
    if (nSecond == std::string::npos)
        return 0;
    ModuleConfig stModule;
    memset(&stModule, 0, sizeof(stModule));
    std::string strDetail = strInput.substr(0, std::min(nFirst, sizeof(stModule.szDetail) - 1));
    memcpy(stModule.szDetail, strDetail.c_str(), strDetail.size() + 1);
    std::string strStyle = strInput.substr(nFirst + 1, nSecond - nFirst - 1);
    std::string strDiversity = strInput.substr(nSecond + 1);

    // The merge owns the style as a C allocation and may grow it; exactly its size here.
    char* szStyle = static_cast<char*>(malloc(strStyle.size() + 1));
    memcpy(szStyle, strStyle.c_str(), strStyle.size() + 1);
    mergeStyle(1, &stModule, &szStyle, &strDiversity[0]);

    std::string strAdapted;
    getDnaStyle(1, szStyle != nullptr ? szStyle : "", strAdapted, true, true);
    std::vector<KeyVal> vecRows(kFactoryRoom);
    u32 nRows = 0;
    std::vector<char> vecAdapted(strAdapted.begin(), strAdapted.end());
    vecAdapted.push_back('\0');
    getFctData(1, vecAdapted.data(), vecRows.data(), &nRows, true, true, kFactoryRoom);
    if (nRows > kFactoryRoom)
        abort();
    free(szStyle);
    return 0;
}
