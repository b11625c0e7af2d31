// End-to-end runs of sensorctl as a field engineer uses it: key names, refused values, exit
// codes, JSON documents, options anywhere, completion and scratch copies.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/tool/ToolTestSupport.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

const char* const kParamDir = "/mnt/mtd/code/config_file";
const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";

// Every line of standard output as a JSON document; a line that is none fails the test.
std::vector<nlohmann::json> documentsOf(const ToolRun& p_stRun)
{
    std::vector<nlohmann::json> vecDocuments;
    for (const std::string& strLine : p_stRun.outLines()) {
        nlohmann::json objDocument = nlohmann::json::parse(strLine, nullptr, false);
        EXPECT_FALSE(objDocument.is_discarded()) << "not JSON: " << strLine;
        if (!objDocument.is_discarded())
            vecDocuments.push_back(objDocument);
    }
    return vecDocuments;
}

// The documents of the commands, in order (trace events left out).
std::vector<nlohmann::json> commandDocuments(const std::vector<nlohmann::json>& p_vecDocuments)
{
    std::vector<nlohmann::json> vecCommands;
    for (const nlohmann::json& objDocument : p_vecDocuments) {
        if (objDocument.contains("command"))
            vecCommands.push_back(objDocument);
    }
    return vecCommands;
}

std::vector<std::pair<unsigned, int>> pairsOfJson(const nlohmann::json& p_objPairs)
{
    std::vector<std::pair<unsigned, int>> vecPairs;
    for (const nlohmann::json& objPair : p_objPairs)
        vecPairs.emplace_back(objPair["key"].get<unsigned>(), objPair["value"].get<int>());
    return vecPairs;
}

// The text between the line that starts with p_strFrom and the next line starting with p_strTo.
std::string section(const std::string& p_strText, const std::string& p_strFrom,
                    const std::string& p_strTo)
{
    size_t nStart = p_strText.find(p_strFrom);
    if (nStart == std::string::npos)
        return std::string();
    size_t nEnd = p_strText.find("\n" + p_strTo, nStart);
    return p_strText.substr(nStart,
                            nEnd == std::string::npos ? std::string::npos : nEnd + 1 - nStart);
}

// Every file of the parameter directory and its bytes.
std::map<std::string, std::string> parameterFiles(const std::string& p_strRoot)
{
    std::map<std::string, std::string> mapFiles;
    for (const fs::directory_entry& objEntry : fs::directory_iterator(p_strRoot + kParamDir))
        mapFiles[objEntry.path().filename().string()] = readTestFile(objEntry.path().string());
    return mapFiles;
}

std::vector<std::string> scratchCopies(const std::string& p_strDir)
{
    std::vector<std::string> vecCopies;
    for (const fs::directory_entry& objEntry : fs::directory_iterator(p_strDir)) {
        if (objEntry.path().filename().string().rfind("sensorctl-", 0) == 0)
            vecCopies.push_back(objEntry.path().string());
    }
    return vecCopies;
}

size_t countLines(const std::string& p_strText, const std::string& p_strPart)
{
    size_t nCount = 0;
    for (const std::string& strLine : ToolRun::lines(p_strText))
        nCount += strLine.find(p_strPart) != std::string::npos;
    return nCount;
}

}  // namespace

// A key by its short name, its map name (any case) or its number reads and stores the same.
TEST_F(ToolTest, NamesAndNumbersGiveTheSameResult)
{
    ToolRun stNames = run({"get", "brightness", "KEY_CONTRAST", "Saturation", "2321"});
    ToolRun stNumbers = run({"get", "(34,2353,2337,2321)"});
    ASSERT_EQ(0, stNames.nExit) << stNames.strErr;
    ASSERT_EQ(0, stNumbers.nExit) << stNumbers.strErr;
    EXPECT_EQ(stNumbers.strOut, stNames.strOut);
    EXPECT_EQ(4u, pairsOf(stNames.strOut).size());

    std::string strByName = freshRoot();
    std::string strByNumber = freshRoot();
    ToolRun stSetNames =
        run({"--root", strByName, "set", "brightness=61", "KEY_CONTRAST=55", "flush"});
    ToolRun stSetNumbers = run({"--root", strByNumber, "set", "(34,61)(2353,55)", "flush"});
    ASSERT_EQ(0, stSetNames.nExit) << stSetNames.strErr;
    ASSERT_EQ(0, stSetNumbers.nExit) << stSetNumbers.strErr;
    EXPECT_EQ(stSetNumbers.strOut, stSetNames.strOut);
    EXPECT_EQ(readTestFile(strByNumber + kScheme0File), readTestFile(strByName + kScheme0File));
    EXPECT_THAT(pairsOf(run({"--root", strByName, "decode", strByName + kScheme0File}).strOut),
                Contains(std::make_pair(34u, 61)));
}

// What the channel does not allow is refused before anything is sent: exit 2, one line naming
// what is allowed, no call of the image pipeline with the value, the files as they were.
struct Refusal {
    std::vector<std::string> vecArgs;
    std::string strLine;     // the refusal line on standard error
    std::string strNotSent;  // a trace line that must not appear ("" when none applies)
};

class ToolRefusalTest : public ToolTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ToolRefusalTest, RefusesWithExitTwoAndLeavesTheFilesAlone)
{
    std::string strRoot = freshRoot();
    ASSERT_EQ(0, run({"--root", strRoot, "flush"}).nExit);
    std::map<std::string, std::string> mapBefore = parameterFiles(strRoot);
    std::vector<std::string> vecArgs = {"--root", strRoot, "--quiet", "--trace"};
    vecArgs.insert(vecArgs.end(), GetParam().vecArgs.begin(), GetParam().vecArgs.end());
    vecArgs.push_back("flush");
    ToolRun stRun = run(vecArgs);
    EXPECT_EQ(2, stRun.nExit);
    EXPECT_EQ(1u, countLines(stRun.strErr, GetParam().strLine)) << stRun.strErr;
    // Searched, not matched, so that a failure does not print the whole trace.
    if (!GetParam().strNotSent.empty()) {
        EXPECT_EQ(std::string::npos, stRun.strErr.find(GetParam().strNotSent))
            << GetParam().strNotSent;
    }
    EXPECT_EQ(mapBefore, parameterFiles(strRoot));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolRefusalTest,
    ::testing::Values(
        Refusal{{"set", "(34,1000)"},
                "sensorctl: set: KEY_BRIGHTNESS (34): 1000 is outside 0..100",
                "cmd=34 opt=set value=1000 "},
        Refusal{{"set", "brightness=-1"},
                "sensorctl: set: KEY_BRIGHTNESS (34): -1 is outside 0..100",
                "cmd=34 opt=set value=-1 "},
        // One refused group refuses the whole set: brightness is not applied either.
        Refusal{{"set", "brightness=60", "mirror=9"},
                "sensorctl: set: KEY_MIRROR (2384): 9 is not one of 0 Off, 1 Horizontal, 2 "
                "Vertical, 3 Both",
                "cmd=34 opt=set value=60 "},
        Refusal{{"set", "(49,12345)"},
                "sensorctl: set: KEY_MAX_SHUTTER (49): 12345 is not one of 40000 1/25, ",
                "cmd=49 opt=set value=12345 "},
        Refusal{{"set", "(99999,1)"},
                "sensorctl: set: no key 99999 in the key-command map (sensorctl keys lists them)",
                ""},
        Refusal{{"scheme", "4", "set", "(34,70)"},
                "sensorctl: set: scheme 4 is the factory table, which is not stored; switch to a "
                "user scheme (0 to 3) "
                "first, or give --force",
                "cmd=34 opt=set value=70 "},
        Refusal{{"scheme", "9"},
                "sensorctl: scheme: no scheme 9 (schemes 0 to 3, 4 is the factory table)",
                ""},
        Refusal{{"zoom", "-1"},
                "sensorctl: zoom: -1 is outside the zoom travel: 16384..31424",
                "cmd=1568 opt=set value=-1 "},
        Refusal{{"zoom", "40000"},
                "sensorctl: zoom: 40000 is outside the zoom travel: 16384..31424",
                "cmd=1568 opt=set value=40000 "},
        Refusal{{"focus", "3001"},
                "sensorctl: focus: 3001 is outside the focus travel: 0..3000",
                "cmd=1552 opt=set value=3001 "},
        Refusal{{"ir", "2"},
                "sensorctl: ir: 2 is outside the switch's 0 (off) and 1 (on): 0..1",
                "cmd=160 opt=set value=2 "},
        Refusal{{"white", "-1"},
                "sensorctl: white: -1 is outside the switch's 0 (off) and 1 (on): 0..1",
                "cmd=170 opt=set value=-1 "},
        Refusal{{"day-night", "5"},
                "sensorctl: day-night: 5 is outside 0 (day) and 1 (night): 0..1",
                "cmd=153 opt=set value=5 "},
        Refusal{{"focus-mode", "9"},
                "sensorctl: focus-mode: 9 is outside the focus modes: 0 ",
                "cmd=1536 opt=set value=9 "},
        Refusal{{"white-mode", "77"},
                "sensorctl: white-mode: 77 is outside the white-light modes: 0 ",
                "cmd=171 opt=set value=77 "},
        Refusal{{"light-type", "4"},
                "sensorctl: light-type: 4 is outside the light types: 0 ",
                "cmd=224 opt=set value=4 "},
        Refusal{{"shutter", "22"},
                "sensorctl: shutter: 22 is outside the indexes of the sensor's shutter list: 0..21",
                ""}));

// --force sends a refused value anyway, with a warning, and the command goes through.
TEST_F(ToolTest, ForceSendsARefusedValueWithAWarning)
{
    ToolRun stRun = run({"--force", "--trace", "set", "brightness=1000", "focus-mode", "9"});
    EXPECT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.strErr,
                HasSubstr("sensorctl: warning: set: KEY_BRIGHTNESS (34): 1000 is outside 0..100 "
                          "(sent anyway: --force)\n"));
    EXPECT_THAT(stRun.strErr, HasSubstr("cmd=34 opt=set value=1000 "));
    EXPECT_THAT(stRun.strErr,
                HasSubstr("sensorctl: warning: focus-mode: 9 is outside the focus modes: "));
    EXPECT_THAT(stRun.strErr, HasSubstr("cmd=1536 opt=set value=9 "));
    EXPECT_THAT(stRun.strOut, HasSubstr("set (34,1000): ok\n"));
    // What the lens cannot do, the pipeline itself refuses: sent, and the command fails.
    ToolRun stZoom = run({"--force", "zoom", "-1"});
    EXPECT_EQ(1, stZoom.nExit);
    EXPECT_THAT(stZoom.errLines(), Contains("sensorctl: zoom: moving to -1 was refused"));
}

// Rules between two values are judged on the table as the set would leave it: the other value
// comes from the same set when it holds it, else from the current scheme. A refusal names the
// rule, sends nothing and stores nothing; --force sends it with a warning.
TEST_F(ToolTest, RulesBetweenTwoValuesAreCheckedWhenAValueIsSet)
{
    const std::string strThresholds =
        "the day to night threshold (30) must be below the night to day threshold (20), or the "
        "camera would switch back and forth";
    struct RuleCase {
        std::vector<std::string> vecArgs;
        int nExit;
        std::string strLine;     // on standard error, or standard output once applied
        std::string strNotSent;  // a trace text that must not appear ("" when none applies)
    };
    const RuleCase aCases[] = {
        // The sample scheme holds 145 = 30 and 146 = 60, and a window of 08:00 to 20:00.
        {{"set", "(146,20)"}, 2, "sensorctl: set: " + strThresholds + "\n", "record=30,20,"},
        {{"set", "(145,60)"},
         2,
         "sensorctl: set: the day to night threshold (60) must be below the night to day "
         "threshold (60), or the camera would switch back and forth\n",
         "record=60,60,"},
        // Judged together: 70/80 holds although 70 alone would not be below 60.
        {{"set", "(145,70)", "(146,80)"}, 0, "set (145,70)(146,80): ok\n", ""},
        {{"set", "(8004,30)", "set", "(8003,24)"},
         2,
         "sensorctl: set: the schedule's end is past 24:00\n",
         ""},
        {{"set", "(8001,24)(8002,1)"},
         2,
         "sensorctl: set: the schedule's start is past 24:00\n",
         ""},
        {{"set", "(8003,24)(8004,0)"}, 0, "set (8003,24)(8004,0): ok\n", ""},
        {{"--force", "set", "(146,20)"},
         0,
         "sensorctl: warning: set: " + strThresholds + " (sent anyway: --force)\n",
         ""},
    };
    for (const RuleCase& stCase : aCases) {
        std::vector<std::string> vecArgs = {"--quiet", "--trace"};
        vecArgs.insert(vecArgs.end(), stCase.vecArgs.begin(), stCase.vecArgs.end());
        ToolRun stRun = run(vecArgs);
        SCOPED_TRACE(stCase.strLine);
        EXPECT_EQ(stCase.nExit, stRun.nExit) << stRun.strErr;
        EXPECT_THAT(stRun.strErr + stRun.strOut, HasSubstr(stCase.strLine));
        if (!stCase.strNotSent.empty()) {
            EXPECT_EQ(std::string::npos, stRun.strErr.find(stCase.strNotSent));
        }
    }
    // The refused hour was not stored: the window still ends at 20.
    ToolRun stKept = run({"--quiet", "set", "(8004,30)", "set", "(8003,24)", "get", "(8003)"});
    EXPECT_THAT(stKept.strOut, HasSubstr("(8003,20)"));
    ToolRun stForced = run({"--quiet", "--trace", "--force", "set", "(146,20)"});
    EXPECT_THAT(stForced.strErr, HasSubstr("record=30,20,"));
}

// A failed check the library reports while a command runs is named in one line, also under
// --quiet (which drops the library's own block), and the run exits 1.
TEST_F(ToolTest, ReportedCheckFailsTheRunEvenWhenQuiet)
{
    const std::string strLine =
        "sensorctl: set: the library reported a failed check: -1 != "
        "findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp) (ISensorController.cpp:setParameters:";
    ToolRun stQuiet = run({"--quiet", "--force", "set", "(99999,1)", "get", "brightness"});
    EXPECT_EQ(1, stQuiet.nExit);
    EXPECT_EQ(1u, countLines(stQuiet.strErr, strLine)) << stQuiet.strErr;
    EXPECT_THAT(stQuiet.strErr, Not(HasSubstr("~~~Assertion failed.")));
    // No "ok" for a set the library reported a failed check in.
    EXPECT_THAT(stQuiet.strOut, Not(HasSubstr("set (99999,1): ok")));
    // The command after it still ran.
    EXPECT_THAT(stQuiet.outLines(), Contains("(34,50)             KEY_BRIGHTNESS"));

    ToolRun stLoud = run({"--force", "set", "(99999,1)"});
    EXPECT_EQ(1, stLoud.nExit);
    EXPECT_EQ(1u, countLines(stLoud.strErr, strLine));
    EXPECT_THAT(stLoud.strErr, HasSubstr("~~~Assertion failed."));
}

// Checks the library reports while the channel comes up are named once and fail the run;
// status lists them. A fresh camera comes up without any.
TEST_F(ToolTest, StartUpReportsAreNamedAndListedByStatus)
{
    ToolRun stFresh = run({"status", "--quiet"});
    ASSERT_EQ(0, stFresh.nExit) << stFresh.strErr;
    EXPECT_THAT(stFresh.outLines(), Contains("start-up reports: 0"));

    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());  // else the file emptied below is the machine's own
    std::ofstream(strRoot + "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
                  std::ios::trunc);
    ToolRun stRun = run({"--root", strRoot, "--quiet", "status"});
    EXPECT_EQ(1, stRun.nExit);
    size_t nNamed = countLines(
        stRun.strErr, "sensorctl: start-up: channel 1: the library reported a failed check: ");
    EXPECT_GE(nNamed, 1u) << stRun.strErr;
    EXPECT_THAT(stRun.outLines(), Contains("start-up reports: " + std::to_string(nNamed)));
    EXPECT_THAT(stRun.strOut, HasSubstr("(sensor.cpp:initSysConf:"));
}

// Style documents without a control leave the channel up with no row to keep a value in:
// status says that every value is dropped; a sound camera has no such finding.
TEST_F(ToolTest, StatusFindsThatAStyleWithoutRowsDropsEveryValue)
{
    const std::string strFinding =
        "start-up finding: the style documents gave no parameter rows, "
        "so every value set is dropped (see /hd1/moduleConfig/sensorConfig/)";
    EXPECT_THAT(run({"status", "--quiet"}).outLines(), Not(Contains(strFinding)));
    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());  // else the files replaced below are the machine's own
    const std::string strStyles = strRoot + "/hd1/moduleConfig/sensorConfig";
    fs::remove_all(strStyles);
    for (const char* szFile : {"/style/Style.xml", "/styleDiversity/StyleDiversity.xml"}) {
        fs::create_directories(fs::path(strStyles + szFile).parent_path());
        std::ofstream(strStyles + szFile) << "<?xml version=\"1.0\"?><root/>\n";
    }
    ToolRun stRun = run({"--root", strRoot, "--quiet", "status"});
    EXPECT_THAT(stRun.outLines(), Contains("rows: 0")) << stRun.strErr;
    EXPECT_THAT(stRun.outLines(), Contains(strFinding));
}

// A root a channel cannot run on is refused before anything runs, naming what is missing.
TEST_F(ToolTest, UnusableRootsAreRefusedUpFront)
{
    std::string strNoMachine = freshRoot();
    std::string strNoStyles = freshRoot();
    // An empty root would make the removals below the machine's own files.
    ASSERT_FALSE(strNoMachine.empty());
    ASSERT_FALSE(strNoStyles.empty());
    fs::remove(strNoMachine + "/mnt/mtd/code/factory_setting/machineinfo.ini");
    fs::remove_all(strNoStyles + "/hd1/moduleConfig/sensorConfig/style");
    const std::vector<std::pair<std::string, std::string>> vecCases = {
        // Not writable even for root: nothing can be created below /proc.
        {"/proc/self/fdinfo",
         "sensorctl: --root: /proc/self/fdinfo is not writable (the channel writes its "
         "parameter files there)"},
        {strNoMachine, "sensorctl: --root: " + strNoMachine +
                           " has no machine file /mnt/mtd/code/factory_setting/machineinfo.ini"},
        {strNoStyles, "sensorctl: --root: " + strNoStyles +
                          " has no style documents /hd1/moduleConfig/sensorConfig/style/*.xml"},
    };
    for (const auto& stCase : vecCases) {
        ToolRun stRun = run({"--root", stCase.first, "set", "brightness=60", "flush"});
        EXPECT_EQ(2, stRun.nExit) << stCase.first;
        EXPECT_THAT(stRun.errLines(), ElementsAre(stCase.second));
        EXPECT_EQ("", stRun.strOut);
    }
    // An offline command still runs on such a root.
    EXPECT_EQ(0, run({"--root", "/proc/self/fdinfo", "keys"}).nExit);
}

// Every document of --json parses, one per command, and holds what the text form shows;
// trace events come as documents of their own and no text is mixed in.
TEST_F(ToolTest, JsonOfTheChannelCommandsHoldsWhatTheTextShows)
{
    const std::vector<std::string> vecCommands = {
        "status", "list", "keys",  "get", "brightness", "contrast", "all",
        "range",  "49",   "range", "82",  "check",      "(1,2,3)"};
    ToolRun stText = run(vecCommands);
    ASSERT_EQ(0, stText.nExit) << stText.strErr;
    std::vector<std::string> vecJsonArgs = {"--json", "--trace"};
    vecJsonArgs.insert(vecJsonArgs.end(), vecCommands.begin(), vecCommands.end());
    ToolRun stJson = run(vecJsonArgs);
    ASSERT_EQ(0, stJson.nExit) << stJson.strErr;
    std::vector<nlohmann::json> vecAll = documentsOf(stJson);
    std::vector<nlohmann::json> vecDocs = commandDocuments(vecAll);
    ASSERT_EQ(8u, vecDocs.size());
    for (const nlohmann::json& objDoc : vecDocs)
        EXPECT_EQ("ok", objDoc["status"]) << objDoc.dump();
    size_t nTraces = 0;
    for (const nlohmann::json& objDoc : vecAll) {
        if (objDoc.contains("trace")) {
            ++nTraces;
            EXPECT_THAT(objDoc["text"].get<std::string>(),
                        StartsWith(objDoc["trace"].get<std::string>() + " "));
        }
    }
    EXPECT_GT(nTraces, 0u);
    EXPECT_THAT(stJson.strErr, Not(HasSubstr("ia ch=")));

    const nlohmann::json& objStatus = vecDocs[0];
    EXPECT_EQ("status", objStatus["command"]);
    EXPECT_THAT(stText.outLines(),
                Contains("rows: " + std::to_string(objStatus["rows"].get<int>())));
    EXPECT_THAT(stText.outLines(),
                Contains("scheme: " + std::to_string(objStatus["scheme"].get<int>())));
    EXPECT_THAT(stText.outLines(), Contains("rule: " + objStatus["rule"].get<std::string>()));
    EXPECT_EQ(true, objStatus["up"]);

    const nlohmann::json& objList = vecDocs[1];
    size_t nControls = 0;
    bool bBrightness = false;
    for (const nlohmann::json& objTab : objList["tabs"]) {
        for (const nlohmann::json& objSection : objTab["sections"]) {
            for (const nlohmann::json& objControl : objSection["controls"]) {
                ++nControls;
                if (objControl["key"] == 34) {
                    bBrightness = true;
                    EXPECT_EQ("Image", objTab["tab"]);
                    EXPECT_EQ(0, objControl["min"]);
                    EXPECT_EQ(100, objControl["max"]);
                    EXPECT_EQ("KEY_BRIGHTNESS", objControl["name"]);
                }
            }
        }
    }
    EXPECT_TRUE(bBrightness);
    std::string strListText = section(stText.strOut, "Schemes", "  key ");
    EXPECT_EQ(countLines(strListText, "default="), nControls);

    const nlohmann::json& objKeys = vecDocs[2];
    EXPECT_EQ(165u, objKeys["keys"].size());
    EXPECT_EQ(165u,
              countLines(stText.strOut, " own row") + countLines(stText.strOut, " stored only"));
    EXPECT_EQ("brightness", objKeys["keys"][1]["short"]);

    EXPECT_THAT(pairsOfJson(vecDocs[3]["pairs"]),
                ElementsAre(std::make_pair(34u, 50), std::make_pair(2353u, 50)));
    EXPECT_EQ("KEY_BRIGHTNESS", vecDocs[3]["pairs"][0]["name"]);
    std::vector<std::pair<unsigned, int>> vecAllText =
        pairsOf(section(stText.strOut, "(8000,", "range "));
    EXPECT_EQ(101u, vecAllText.size());
    EXPECT_EQ(vecAllText, pairsOfJson(vecDocs[4]["pairs"]));

    EXPECT_EQ("list", vecDocs[5]["kind"]);
    std::string strValues;
    for (int nValue : vecDocs[5]["values"])
        strValues += (strValues.empty() ? "" : " ") + std::to_string(nValue);
    EXPECT_THAT(stText.outLines(), Contains("range 49: default 40000 values " + strValues));
    EXPECT_EQ("continuous", vecDocs[6]["kind"]);
    EXPECT_THAT(stText.outLines(),
                Contains("range 82: continuous, default 1024 min " +
                         std::to_string(vecDocs[6]["min"].get<int>()) + " max " +
                         std::to_string(vecDocs[6]["max"].get<int>()) + " step 1"));
    EXPECT_EQ(0, vecDocs[7]["result"]);
    EXPECT_THAT(stText.outLines(), Contains("check (1,2,3): result 0, text " +
                                            vecDocs[7]["answer"].get<std::string>()));
}

// The offline documents: decode and merge, and a failed command's document.
TEST_F(ToolTest, JsonOfTheOfflineCommandsHoldsWhatTheTextShows)
{
    std::string strRoot = freshRoot();
    std::string strFile = scratch("three.cfg");
    ASSERT_EQ(0, run({"--root", strRoot, "encode", "(34,50)(2353,-7)(77777,1)", strFile}).nExit);
    const std::string strDetail = "(sensor=IMX327)(lensId=0)";
    std::vector<std::string> vecCommands = {"decode",
                                            strFile,
                                            "merge",
                                            strDetail,
                                            sampleDocument("style/Style.xml"),
                                            sampleDocument("styleDiversity/StyleDiversity.xml"),
                                            "decode",
                                            scratch("missing.cfg")};
    std::vector<std::string> vecText = {"--root", strRoot};
    vecText.insert(vecText.end(), vecCommands.begin(), vecCommands.end());
    ToolRun stText = run(vecText);
    vecText.insert(vecText.begin(), "--json");
    ToolRun stJson = run(vecText);
    EXPECT_EQ(1, stText.nExit);
    EXPECT_EQ(1, stJson.nExit);
    std::vector<nlohmann::json> vecDocs = commandDocuments(documentsOf(stJson));
    ASSERT_EQ(3u, vecDocs.size());
    EXPECT_EQ(3, vecDocs[0]["records"]);
    EXPECT_EQ(pairsOf(stText.strOut.substr(0, stText.strOut.find("decode: "))),
              pairsOfJson(vecDocs[0]["pairs"]));
    EXPECT_TRUE(vecDocs[0]["pairs"][2]["name"].is_null());
    ASSERT_EQ(1u, vecDocs[0]["warnings"].size());
    EXPECT_THAT(vecDocs[0]["warnings"][0].get<std::string>(),
                HasSubstr("1 key the map does not know: 77777"));

    size_t nApplied = 0;
    for (const nlohmann::json& objBlock : vecDocs[1]["blocks"]) {
        std::string strLine = std::string(objBlock["applies"] ? "applies " : "skipped ") +
                              objBlock["block"].get<std::string>() + ": " +
                              objBlock["why"].get<std::string>();
        EXPECT_THAT(stText.outLines(), Contains(strLine));
        nApplied += objBlock["applies"].get<bool>();
    }
    EXPECT_EQ(countLines(stText.strOut, "applies "), nApplied);
    EXPECT_EQ(readTestFile(strRoot + "/tmp/merge_style_ch1.xml"),
              vecDocs[1]["style"].get<std::string>());

    EXPECT_EQ("failed", vecDocs[2]["status"]);
    EXPECT_THAT(vecDocs[2]["errors"],
                ElementsAre("decode: no such file: " + scratch("missing.cfg")));
}

// Options stand anywhere: before, between and after the commands.
TEST_F(ToolTest, OptionsAfterCommandsCount)
{
    ToolRun stRun = run({"version", "--camera", "thermal-dual", "status", "--quiet", "--json"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::vector<nlohmann::json> vecDocs = commandDocuments(documentsOf(stRun));
    ASSERT_EQ(2u, vecDocs.size());
    EXPECT_EQ("SIMSENSOR-DUAL 1080P V2.0.4 20240602", vecDocs[0]["version"]);
    EXPECT_EQ(14, vecDocs[1]["device_type"]);
    EXPECT_THAT(stRun.strErr, Not(HasSubstr("dnaCmdList")));

    ToolRun stChannel = run({"status", "--channel", "2", "--camera=thermal-dual"});
    ASSERT_EQ(0, stChannel.nExit) << stChannel.strErr;
    EXPECT_THAT(stChannel.outLines(), Contains("channel: 2"));
    // After "--" a word is a command word, even one that reads like an option.
    ToolRun stEnd = run({"--", "--quiet"});
    EXPECT_EQ(2, stEnd.nExit);
    EXPECT_THAT(stEnd.errLines(), ElementsAre("sensorctl: --quiet: unknown command (see --help)"));
}

TEST_F(ToolTest, HelpVersionAndCameras)
{
    ToolRun stHelp = run({"help", "set"});
    ASSERT_EQ(0, stHelp.nExit) << stHelp.strErr;
    EXPECT_THAT(stHelp.strOut, StartsWith("usage: sensorctl set ASSIGNMENT...\nchannel command: "));
    EXPECT_THAT(stHelp.strOut, HasSubstr("--force"));
    ToolRun stShort = run({"status", "-h"});
    ASSERT_EQ(0, stShort.nExit);
    EXPECT_THAT(stShort.strOut, StartsWith("usage: sensorctl [OPTIONS] COMMAND"));
    ToolRun stVersion = run({"--version"});
    ASSERT_EQ(0, stVersion.nExit);
    EXPECT_TRUE(
        std::regex_match(stVersion.strOut, std::regex("sensorctl [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << stVersion.strOut;
    ToolRun stCameras = run({"--camera", "list"});
    ASSERT_EQ(0, stCameras.nExit);
    EXPECT_THAT(stCameras.outLines(), Contains("  ipc-zoom (default)"));
    EXPECT_THAT(stCameras.outLines(), Contains("  thermal-dual"));
    // Found beside the binary, not through a path of the sources.
    EXPECT_THAT(stCameras.strOut, Not(HasSubstr(std::string(SENSOR_SOURCE_DIR) + "/examples")));
}

// The completion script offers the commands, the key names (asked of sensorctl) and the
// sample cameras.
TEST_F(ToolTest, CompletionListsKeyNamesAndCameras)
{
    std::string strScript = scratch("complete.sh");
    std::ofstream(strScript)
        << "source '" << SENSOR_SOURCE_DIR << "/tools/sensorctl.bash-completion'\n"
        << "complete_words() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _sensorctl;"
        << " echo \"${COMPREPLY[*]}\"; }\n"
        << "complete_words '" << SENSORCTL_PATH << "' get bright\n"
        << "complete_words '" << SENSORCTL_PATH << "' set contras\n"
        << "complete_words '" << SENSORCTL_PATH << "' --camera ''\n"
        << "complete_words '" << SENSORCTL_PATH << "' fl\n"
        << "complete_words '" << SENSORCTL_PATH << "' --js\n"
        << "complete_words '" << SENSORCTL_PATH << "' set mirror=B\n"
        << "complete_words '" << SENSORCTL_PATH << "' set brightness = ''\n"
        << "complete_words '" << SENSORCTL_PATH << "' serve --port 0 --\n";
    ToolRun stRun = run({"keys"});
    ASSERT_EQ(0, stRun.nExit);
    std::string strOut = scratch("complete.out");
    ASSERT_EQ(0, std::system(("bash '" + strScript + "' > '" + strOut + "' 2>&1").c_str()));
    EXPECT_THAT(ToolRun::lines(readTestFile(strOut)),
                ElementsAre("brightness", "contrast=", "list ipc-zoom thermal-dual", "flush",
                            "--json", "mirror=Both", "0 100 50", "--port --listen --open"));
}

// Without --keep the scratch copy is gone when sensorctl ends, whether the run succeeded,
// failed or refused a value; with --keep it stays.
TEST_F(ToolTest, ScratchCopiesAreGoneAfterARun)
{
    std::string strTmp = scratch("tmp");
    fs::create_directories(strTmp);
    SavedEnv objTmp("TMPDIR");
    setenv("TMPDIR", strTmp.c_str(), 1);
    ToolRun stOk = run({"set", "brightness=60", "flush"});
    EXPECT_EQ(0, stOk.nExit) << stOk.strErr;
    ToolRun stRefused = run({"set", "brightness=600"});
    EXPECT_EQ(2, stRefused.nExit);
    ToolRun stFailed = run({"decode", scratch("missing.cfg")});
    EXPECT_EQ(1, stFailed.nExit);
    EXPECT_FALSE(copiedRoot(stOk).empty());
    EXPECT_FALSE(fs::exists(copiedRoot(stOk)));
    EXPECT_TRUE(scratchCopies(strTmp).empty());
    ToolRun stKept = run({"status", "--keep"});
    ASSERT_EQ(0, stKept.nExit);
    EXPECT_THAT(scratchCopies(strTmp), ElementsAre(copiedRoot(stKept)));
}

// The offline tools say what they found: an empty file has 0 records, a file too long for a
// table and keys the map does not know get a warning, every text decode prints encodes again.
TEST_F(ToolTest, OfflineToolsSayWhatTheyFound)
{
    std::string strRoot = freshRoot();
    std::string strEmpty = scratch("empty.cfg");
    std::ofstream(strEmpty, std::ios::binary).flush();
    ToolRun stEmpty = run({"--root", strRoot, "decode", strEmpty});
    EXPECT_EQ(0, stEmpty.nExit);
    EXPECT_THAT(stEmpty.outLines(), ElementsAre("decode: 0 records"));
    EXPECT_THAT(stEmpty.strErr, Not(HasSubstr("warning")));

    std::string strZeros = scratch("zeros.cfg");
    std::ofstream(strZeros, std::ios::binary) << std::string(8 * 2000, '\0');
    ToolRun stZeros = run({"--root", strRoot, "decode", strZeros});
    EXPECT_EQ(0, stZeros.nExit);
    EXPECT_THAT(
        stZeros.errLines(),
        ElementsAre(
            "sensorctl: warning: decode: " + strZeros +
                " holds 2000 records, more than a table holds (170): not a parameter file?",
            "sensorctl: warning: decode: " + strZeros + ": 1 key the map does not know: 0"));
    EXPECT_EQ("decode: 2000 records", stZeros.outLines().back());

    // A key above the signed range prints negative and encodes back to the same bytes, from
    // the groups or from decode's own output.
    std::string strHigh = scratch("high.cfg");
    std::ofstream(strHigh, std::ios::binary) << recordBytes({{0xFFFFFFFBu, 1}, {34, 50}});
    ToolRun stHigh = run({"--root", strRoot, "decode", strHigh});
    EXPECT_THAT(stHigh.outLines(), Contains(StartsWith("(-5,1) ")));
    std::string strDecoded = scratch("high.txt");
    std::ofstream(strDecoded) << stHigh.strOut;
    ASSERT_EQ(0, run({"--root", strRoot, "encode", "(-5,1)(34,50)", scratch("again.cfg")}).nExit);
    ASSERT_EQ(0, run({"--root", strRoot, "encode", strDecoded, scratch("fromtext.cfg")}).nExit);
    EXPECT_EQ(readTestFile(strHigh), readTestFile(scratch("again.cfg")));
    EXPECT_EQ(readTestFile(strHigh), readTestFile(scratch("fromtext.cfg")));
}

// A diversity document that is empty, no XML or cut short, and a style that is no style, fail
// with the reason instead of giving a style without their blocks.
TEST_F(ToolTest, MergeAndAdaptRefuseDocumentsTheyCannotUse)
{
    std::string strRoot = freshRoot();
    std::string strDiversity = readTestFile(sampleDocument("styleDiversity/StyleDiversity.xml"));
    const std::vector<std::pair<std::string, std::string>> vecCases = {
        {"", "is empty"},
        {"this is not XML at all", "is not a whole XML document"},
        {strDiversity.substr(0, strDiversity.size() / 2), "is not a whole XML document"},
    };
    for (size_t i = 0; i < vecCases.size(); ++i) {
        std::string strFile = scratch("diversity" + std::to_string(i) + ".xml");
        std::ofstream(strFile, std::ios::binary) << vecCases[i].first;
        ToolRun stRun = run({"--root", strRoot, "merge", "(sensor=IMX327)",
                             sampleDocument("style/Style.xml"), strFile});
        EXPECT_EQ(1, stRun.nExit) << i;
        EXPECT_THAT(stRun.errLines(),
                    ElementsAre(StartsWith("sensorctl: merge: the diversity document " + strFile +
                                           " " + vecCases[i].second)));
        EXPECT_EQ("", stRun.strOut);
    }
    std::string strOther = scratch("other.xml");
    std::ofstream(strOther) << "<Other/>";
    ToolRun stAdapt = run({"--root", strRoot, "adapt", strOther});
    EXPECT_EQ(1, stAdapt.nExit);
    EXPECT_THAT(stAdapt.errLines(),
                ElementsAre("sensorctl: adapt: " + strOther +
                            " is not a style document (no control with id and value)"));
}

// --lux fixes the simulated scene's light: at noon the sensor then sees night.
TEST_F(ToolTest, LuxFixesTheSceneLight)
{
    ToolRun stNoon = run({"--time", "12:00", "day", "1"});
    ASSERT_EQ(0, stNoon.nExit) << stNoon.strErr;
    EXPECT_THAT(stNoon.strOut, HasSubstr("12:00:00 start: scheme 0, day, lux 50000.0"));
    ToolRun stDark = run({"day", "1", "--time", "12:00", "--lux", "0"});
    ASSERT_EQ(0, stDark.nExit) << stDark.strErr;
    EXPECT_THAT(stDark.strOut, HasSubstr("12:00:00 start: scheme 0, night, lux 0.0"));
}
