// What the settings page shows beside the values, computed from the channel alone.
#include "tools/SensorCtlServeState.h"

#include <fstream>
#include <iterator>
#include <string>

#include "diag/SensorPath.h"

namespace sensorctl {

namespace {

// A parameter file row: key and value, each a little-endian 32-bit word.
const size_t kRowBytes = 8;

void appendWord(std::string& p_strBytes, u32 p_nWord)
{
    for (int nByte = 0; nByte < 4; ++nByte)
        p_strBytes.push_back(static_cast<char>((p_nWord >> (8 * nByte)) & 0xffu));
}

}  // namespace

bool schemeUnsaved(Channel& p_objChannel)
{
    ToolController& objController = p_objChannel.controller();
    int nScheme = objController.currentScheme();
    if (nScheme < 0 || static_cast<u32>(nScheme) >= objController.schemeSum())
        return false;
    const KeyVal* pTable = objController.table(nScheme);
    if (pTable == nullptr)
        return false;
    std::string strWanted;
    strWanted.reserve(objController.rows() * kRowBytes);
    for (u32 i = 0; i < objController.rows(); ++i) {
        appendWord(strWanted, pTable[i].key);
        appendWord(strWanted, static_cast<u32>(pTable[i].value));
    }
    std::ifstream objIn(sensorPath(p_objChannel.schemeFile(nScheme)), std::ios::binary);
    if (!objIn)
        return true;
    std::string strFile((std::istreambuf_iterator<char>(objIn)), std::istreambuf_iterator<char>());
    return strFile != strWanted;
}

}  // namespace sensorctl
