// The parameter files: flush of the current scheme, and decode/encode of any such file.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/sensor.h"
#include "controller/SensorSchedule.h"
#include "diag/SensorPath.h"
#include "storage/SensorFile.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// Rows a parameter table can hold: the room the controller lays its tables out with.
const size_t kTableRoom = SENSOR_FCT_DEFAULT_ROOM;

// True when the parameter file at the path holds exactly these records. The library's writer
// answers success whatever happened (it only reports), so this is how sensorctl tells.
bool fileHoldsRecords(const std::string& p_strPath, const KeyVal* p_pRecords, u32 p_nCount)
{
    const size_t nBytes = p_nCount * sizeof(KeyVal);
    if (getFileLen(p_strPath.c_str()) != static_cast<INT64>(nBytes))
        return false;
    std::vector<KeyVal> vecBack(p_nCount);
    std::string strPath = p_strPath;
    return p_nCount == 0 || (keyValFromFile(&strPath[0], vecBack.data(), p_nCount) == SNS_SUCCESS &&
                             std::memcmp(vecBack.data(), p_pRecords, nBytes) == 0);
}

// The bytes of a file as the library reads parameter files: whole 8-byte records.
bool readRecords(const std::string& p_strPath, std::vector<KeyVal>& p_vecRecords)
{
    std::error_code objError;
    if (!fs::is_regular_file(p_strPath, objError)) {
        error("decode",
              fs::exists(p_strPath, objError) ? "not a regular file: %s" : "no such file: %s",
              p_strPath.c_str());
        return false;
    }
    INT64 nLength = getFileLen(p_strPath.c_str());
    if (nLength % static_cast<INT64>(sizeof(KeyVal)) != 0) {
        error("decode", "%s is %lld bytes, not whole %zu-byte records", p_strPath.c_str(), nLength,
              sizeof(KeyVal));
        return false;
    }
    p_vecRecords.resize(static_cast<size_t>(nLength) / sizeof(KeyVal));
    std::string strPath = p_strPath;
    if (p_vecRecords.empty())
        return true;
    if (keyValFromFile(&strPath[0], p_vecRecords.data(), static_cast<u32>(p_vecRecords.size())) !=
        SNS_SUCCESS) {
        error("decode", "cannot read %s", p_strPath.c_str());
        return false;
    }
    return true;
}

// The text of encode: (key,value) groups as given, or a file with decode's lines, whose
// "(key,value)" starts are taken and the rest of each line (the names, the summary) left.
bool readEncodeText(const std::string& p_strText, std::vector<KeyVal>& p_vecPairs)
{
    if (readPairs(p_strText, p_vecPairs, true))
        return true;
    std::error_code objError;
    if (p_strText.empty() || p_strText[0] == '(' || !fs::is_regular_file(p_strText, objError)) {
        error("encode",
              "bad TEXT '%s': expected (key,value) groups such as (34,50)(2353,60), or a file of "
              "decode's lines",
              p_strText.c_str());
        return false;
    }
    std::ifstream objIn(p_strText);
    std::string strLine;
    int nLine = 0;
    while (std::getline(objIn, strLine)) {
        ++nLine;
        if (strLine.empty() || strLine[0] != '(')
            continue;
        std::string strGroup = strLine.substr(0, strLine.find(')') + 1);
        if (!readPairs(strGroup, p_vecPairs, true)) {
            error("encode", "%s line %d: bad group '%s'", p_strText.c_str(), nLine,
                  strGroup.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

Outcome cmdFlush(Session&, Channel& p_objChannel, const Invocation&)
{
    ToolController& objController = p_objChannel.controller();
    int nScheme = objController.currentScheme();
    int nResult = objController.flush();
    if (isScheduleRefusal(nResult)) {
        error("flush", "refused (%d): scheme %d's time window is not valid", nResult, nScheme);
        return Outcome::Failed;
    }
    if (nScheme < 0 || static_cast<u32>(nScheme) >= objController.schemeSum()) {
        result("flush: nothing written, scheme %d has no file\n", nScheme);
        return Outcome::Ok;
    }
    std::string strFile = p_objChannel.schemeFile(nScheme);
    if (!fileHoldsRecords(sensorPath(strFile), objController.table(nScheme),
                          objController.rows())) {
        error("flush", "scheme %d was not written to %s (see the error log)", nScheme,
              strFile.c_str());
        return Outcome::Failed;
    }
    document()["scheme"] = nScheme;
    document()["file"] = strFile;
    document()["records"] = objController.rows();
    result("flush: scheme %d -> %s (%u records)\n", nScheme, strFile.c_str(), objController.rows());
    return Outcome::Ok;
}

Outcome cmdDecode(Session&, const Invocation& p_stCall)
{
    const std::string& strPath = p_stCall.vecArgs[0];
    std::vector<KeyVal> vecRecords;
    if (!readRecords(strPath, vecRecords))
        return Outcome::Failed;
    u32 nCount = static_cast<u32>(vecRecords.size());
    if (vecRecords.size() > kTableRoom)
        warning("decode",
                "%s holds %zu records, more than a table holds (%zu): not a parameter file?",
                strPath.c_str(), vecRecords.size(), kTableRoom);
    std::set<u32> setUnknown;
    for (const KeyVal& stRecord : vecRecords) {
        if (findKey(stRecord.key) == nullptr)
            setUnknown.insert(stRecord.key);
    }
    if (!setUnknown.empty()) {
        std::string strKeys;
        for (u32 nKey : setUnknown) {
            if (strKeys.size() > 60) {
                strKeys += " ...";
                break;
            }
            strKeys += (strKeys.empty() ? "" : " ") + std::to_string(static_cast<int>(nKey));
        }
        warning("decode", "%s: %zu key%s the map does not know: %s", strPath.c_str(),
                setUnknown.size(), setUnknown.size() == 1 ? "" : "s", strKeys.c_str());
    }
    if (jsonOutput()) {
        document()["file"] = strPath;
        document()["records"] = nCount;
        document()["pairs"] = pairsJson(vecRecords.data(), nCount);
        return Outcome::Ok;
    }
    resultPairs(vecRecords.data(), nCount);
    result("decode: %u records\n", nCount);
    return Outcome::Ok;
}

Outcome cmdEncode(Session&, const Invocation& p_stCall)
{
    std::string strPath = p_stCall.vecArgs[1];
    std::vector<KeyVal> vecRecords;
    // The records are written as given, so that every key decode prints (a negative one is a
    // key above the signed range) comes back as it was.
    if (!readEncodeText(p_stCall.vecArgs[0], vecRecords))
        return Outcome::Refused;
    u32 nCount = static_cast<u32>(vecRecords.size());
    std::error_code objError;
    fs::path objParent = fs::path(strPath).parent_path();
    if (!objParent.empty() && !fs::is_directory(objParent, objError)) {
        error("encode", "no directory %s for %s", objParent.string().c_str(), strPath.c_str());
        return Outcome::Failed;
    }
    if (nCount == 0) {
        // The library's writer has nothing to write; an empty file is what decode reads as none.
        std::ofstream objOut(strPath, std::ios::binary | std::ios::trunc);
        if (!objOut) {
            error("encode", "cannot write %s", strPath.c_str());
            return Outcome::Failed;
        }
    } else if (keyValToFile(&strPath[0], vecRecords.data(), nCount) != SNS_SUCCESS) {
        // The writer answers whether the whole table landed (a device or FIFO is written
        // through, so reading it back would not tell).
        error("encode", "cannot write %s", strPath.c_str());
        return Outcome::Failed;
    }
    document()["file"] = strPath;
    document()["records"] = nCount;
    result("encode: %s (%u records, %zu bytes)\n", strPath.c_str(), nCount,
           nCount * sizeof(KeyVal));
    return Outcome::Ok;
}

}  // namespace sensorctl
