// Fuzz target: the text check of sensorctl set and serve. Whatever the text, the records the
// check accepts are the ones setParameters applies (the library's decoder, as it is called
// there), group for group, and each group of the text spells exactly its record's numbers.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "storage/SensorKeyVal.h"
#include "tools/SensorCtlValueCheck.h"

namespace {

// A decimal number with nothing around it, read without the tool's own reader.
bool plainNumber(const std::string& p_strPiece, long long& p_nNumber)
{
    size_t nDigits = p_strPiece.size();
    size_t nStart = !p_strPiece.empty() && (p_strPiece[0] == '-' || p_strPiece[0] == '+') ? 1 : 0;
    if (nDigits == nStart)
        return false;
    long long nNumber = 0;
    for (size_t i = nStart; i < nDigits; ++i) {
        // Past int's range either way; stopping here keeps the sum from overflowing.
        if (p_strPiece[i] < '0' || p_strPiece[i] > '9' || nNumber > INT_MAX)
            return false;
        nNumber = nNumber * 10 + (p_strPiece[i] - '0');
    }
    p_nNumber = p_strPiece[0] == '-' ? -nNumber : nNumber;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    // The decoder may report to the error log, which belongs in the scratch root.
    fuzzsupport::scratchRoot();
    const std::string strText(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<KeyVal> vecChecked;
    std::string strWhy;
    if (!sensorctl::decodeParameterText(strText, vecChecked, strWhy)) {
        if (strWhy.empty() || !vecChecked.empty())
            abort();
        return 0;
    }
    if (vecChecked.empty() || strText.find('\0') != std::string::npos)
        abort();

    // As setParameters decodes: a table's worth of rows, the groups past them not read.
    std::vector<KeyVal> vecApplied(KEYVAL_TEXT_MAX_RECORDS);
    u32 nApplied = 0;
    keyval_str2st(strText, vecApplied.data(), &nApplied);
    if (nApplied != std::min<size_t>(vecChecked.size(), KEYVAL_TEXT_MAX_RECORDS))
        abort();
    for (u32 i = 0; i < nApplied; ++i) {
        if (vecApplied[i].key != vecChecked[i].key || vecApplied[i].value != vecChecked[i].value)
            abort();
    }

    // The text is nothing but "(key,value)" groups spelling those records.
    size_t nPos = 0;
    for (const KeyVal& stRecord : vecChecked) {
        size_t nComma = strText.find(',', nPos);
        size_t nClose = strText.find(')', nPos);
        long long nKey = 0;
        long long nValue = 0;
        if (strText[nPos] != '(' || nComma == std::string::npos || nClose == std::string::npos ||
            nComma > nClose || !plainNumber(strText.substr(nPos + 1, nComma - nPos - 1), nKey) ||
            !plainNumber(strText.substr(nComma + 1, nClose - nComma - 1), nValue))
            abort();
        if (nKey < 0 || nKey > INT_MAX || nValue < INT_MIN || nValue > INT_MAX ||
            static_cast<u32>(nKey) != stRecord.key || nValue != stRecord.value)
            abort();
        nPos = nClose + 1;
    }
    if (nPos != strText.size())
        abort();
    return 0;
}
