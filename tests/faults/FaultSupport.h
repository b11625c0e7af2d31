// Shared parts of the fault sweep and the kill loop: one channel's operations as a scenario of
// named steps, and the check that every parameter and version file is whole.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/controller_life/LifeTestSupport.h"

namespace faulttest {

using lifetest::LifeController;

const char* const kConfigDir = "/mnt/mtd/code/config_file";
const char* const kDetail = "(max_scheme=4)(lensId=1)";

// Name to content of every file in the parameter directory.
typedef std::map<std::string, std::string> FileSet;

inline FileSet readConfigFiles(const ScratchRoot& p_objRoot)
{
    FileSet mapFiles;
    std::error_code ignored;
    for (const auto& objEntry :
         std::filesystem::directory_iterator(p_objRoot.path(kConfigDir), ignored))
        mapFiles[objEntry.path().filename().string()] = readTestFile(objEntry.path().string());
    return mapFiles;
}

inline bool isTemporary(const std::string& p_strName)
{
    return p_strName.size() > 4 && p_strName.compare(p_strName.size() - 4, 4, ".tmp") == 0;
}

// Raw little-endian rows of a table, as a parameter file holds them.
inline std::string tableBytes(const std::vector<KeyVal>& p_vecRows)
{
    return std::string(reinterpret_cast<const char*>(p_vecRows.data()),
                       p_vecRows.size() * sizeof(KeyVal));
}

// Empty when every parameter file of p_objAfter is what p_objBefore held or a whole table with
// the keys of one of p_vecKeySets in their order (the rows a start-up laid out; a library that
// failed during it gives other rows), and the version file is its old content or four bytes;
// otherwise what is wrong. Temporary files are not looked at here.
inline std::string checkWholeFiles(const FileSet& p_objBefore, const FileSet& p_objAfter,
                                   const std::set<std::vector<u32>>& p_vecKeySets)
{
    std::string strProblems;
    for (const auto& objFile : p_objAfter) {
        const std::string& strName = objFile.first;
        const std::string& strContent = objFile.second;
        if (isTemporary(strName))
            continue;
        auto itBefore = p_objBefore.find(strName);
        if (itBefore != p_objBefore.end() && itBefore->second == strContent)
            continue;
        if (strName == "snsversion.cfg") {
            if (strContent.size() != 4)
                strProblems += strName + " holds " + std::to_string(strContent.size()) + " bytes; ";
            continue;
        }
        std::vector<KeyVal> vecRows(strContent.size() / sizeof(KeyVal));
        if (!vecRows.empty())
            memcpy(vecRows.data(), strContent.data(), vecRows.size() * sizeof(KeyVal));
        if (strContent.size() % sizeof(KeyVal) != 0 ||
            p_vecKeySets.count(lifetest::keysOf(vecRows)) == 0)
            strProblems += strName + " is neither old nor whole (" +
                           std::to_string(strContent.size()) + " bytes); ";
    }
    return strProblems;
}

// One step of a channel's life and whether it reported success.
struct Step {
    const char* szName;
    std::function<bool(LifeController&)> fnRun;
};

inline ModuleConfigure sweepModule()
{
    ModuleConfigure objModule;
    objModule.setModuleId(7);
    objModule.setDetail(kDetail);
    objModule.setParameters("(fps=25)");
    return objModule;
}

// init, set, flush, schemes, restore, reset and uinit, as a host calls them. Values change
// with p_nRound so each pass writes something new.
inline std::vector<Step> channelSteps(int p_nRound)
{
    const int nValue = 10 + p_nRound % 80;
    return {
        {"init",
         [](LifeController& c) {
             return c.init(sweepModule());
         }},
        {"set",
         [nValue](LifeController& c) {
             return c.setParameter(34, nValue, true) == SNS_SUCCESS &&
                    c.setParameters("(2337," + std::to_string(nValue) + ")(2353,41)", true) ==
                        SNS_SUCCESS;
         }},
        {"flush",
         [](LifeController& c) {
             return c.flush() == SNS_SUCCESS;
         }},
        {"schemes",
         [nValue](LifeController& c) {
             bool bOk = c.setParamMode(0) && c.setParamScheme(1);
             bOk = c.setParameter(34, nValue + 1, true) == SNS_SUCCESS && bOk;
             bOk = c.flush() == SNS_SUCCESS && bOk;
             return c.setParamScheme(0) && bOk;
         }},
        {"restore",
         [](LifeController& c) {
             return c.restore(34) == SNS_SUCCESS && c.resetToLastParameters();
         }},
        {"reset",
         [](LifeController& c) {
             return c.resetParameters();
         }},
        {"uinit",
         [](LifeController& c) {
             c.uinit();
             return true;
         }},
    };
}

}  // namespace faulttest
