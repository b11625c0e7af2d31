// Tests of the host's text services: StringHandler, the machine file and the module configuration.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "interfaces/ModuleConfigure.h"
#include "interfaces/StringHandler.h"
#include "interfaces/SystemInfoParser.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// Feeds literal texts and small files to the host's text services and compares the results with
// tables of expected values. StringHandler works on strings alone, while SystemInfoParser and
// ModuleConfigureParser read a file and fill objects owned by the caller. Output that exists
// before a call must survive it: split and the module parser append to the vector, and the machine
// parser overwrites only fields it can read. Both parsers return false for an unreadable file and
// true for a readable one that holds nothing useful.
TEST(StringHandlerTest, SplitAppendsEveryPieceIncludingEmptyOnes)
{
    struct Case {
        const char* szText;
        const char* szSeparator;
        std::vector<std::string> vecPieces;
    };
    // A text with n separators gives n + 1 pieces, so ",a," gives three, two of them empty. The
    // exceptions are an empty text, which gives none, and an empty separator, which leaves the
    // text whole.
    const Case kCases[] = {
        {"34,2337", ",", {"34", "2337"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",a,", ",", {"", "a", ""}},
        {",", ",", {"", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"1 2  3", " ", {"1", "2", "", "3"}},
    };
    for (const Case& c : kCases) {
        // The brackets make an empty text or a blank separator visible in a failure message.
        SCOPED_TRACE(std::string("[") + c.szText + "] at [" + c.szSeparator + "]");
        std::vector<std::string> pieces = {"kept"};
        StringHandler::split(c.szText, pieces, c.szSeparator);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.vecPieces.begin(), c.vecPieces.end());
        EXPECT_EQ(expected, pieces);
    }
}

TEST(StringHandlerTest, Str2typeReadsAsStreamExtraction)
{
    EXPECT_EQ(42, StringHandler::str2type<int>("42"));
    // Leading blanks are skipped and reading stops at the first character that does not fit, so "
    // -7x" still gives -7.
    EXPECT_EQ(-7, StringHandler::str2type<int>("  -7x"));
    // Text without a number gives 0, so the result alone does not tell a failure from a real zero.
    EXPECT_EQ(0, StringHandler::str2type<int>("abc"));
    EXPECT_EQ(0, StringHandler::str2type<int>(""));
}

class MachineInfoTest : public ::testing::Test {
protected:
    MachineInfoTest() : m_strPath(m_objRoot.path("/machineinfo.ini"))
    {
        // Recognisable starting values, so that a field the parser should leave alone can be told
        // from one it cleared.
        m_objInfo.setDeviceType(DeviceType(4));
        m_objInfo.setHardwareModel("before-model");
        m_objInfo.setHardwareCode("before-code");
    }

    // Must stay declared before m_strPath, which is initialised from it: members are initialised
    // in the order of declaration.
    ScratchRoot m_objRoot;
    std::string m_strPath;
    MachineInfo m_objInfo;
};

TEST_F(MachineInfoTest, FreshInfoIsUnknownAndEmpty)
{
    MachineInfo objFresh;
    EXPECT_EQ(0, static_cast<int>(objFresh.getDeviceType()));
    EXPECT_EQ("", objFresh.getHardwareModel());
    EXPECT_EQ("", objFresh.getHardwareCode());
}

TEST_F(MachineInfoTest, ReadsTheThreeFieldsAndIgnoresTheRest)
{
    // Besides the three fields the file has a comment, a section header, an empty line, an unknown
    // key and a line without an equals sign, all with CRLF ends. None of these may stop the
    // parser.
    writeTestFile(m_strPath,
                  "# factory settings\r\n"
                  "[machine]\r\n"
                  "\r\n"
                  "deviceType = 13\r\n"
                  "  hardwareModel=Hi3516AV200 Thermal \r\n"
                  "hardwareCode=HC-0042\r\n"
                  "serial=12345\r\n"
                  "a line without an equals sign\r\n");
    ASSERT_TRUE(SystemInfoParser::parseMachineInfo(m_strPath, m_objInfo));
    EXPECT_EQ(13, static_cast<int>(m_objInfo.getDeviceType()));
    // Blanks around the key and the value are removed, the one inside the value stays.
    EXPECT_EQ("Hi3516AV200 Thermal", m_objInfo.getHardwareModel());
    EXPECT_EQ("HC-0042", m_objInfo.getHardwareCode());
}

TEST_F(MachineInfoTest, MissingOrMalformedFieldsKeepTheirValues)
{
    struct Case {
        const char* szName;
        const char* szContent;
        int nDeviceType;
        const char* szModel;
        const char* szCode;
    };
    // A device type must be a number as a whole: "13x" leaves the 4 in place, where str2type<int>
    // would have read 13. A repeated key overwrites, so 1 followed by 8 ends as 8.
    const Case kCases[] = {
        {"empty file", "", 4, "before-model", "before-code"},
        {"only the model", "hardwareModel=M1\n", 4, "M1", "before-code"},
        {"device type of letters", "deviceType=abc\nhardwareCode=C9\n", 4, "before-model", "C9"},
        {"device type with trailing text", "deviceType=13x\n", 4, "before-model", "before-code"},
        {"commented field", "#deviceType=8\n", 4, "before-model", "before-code"},
        {"later line wins", "deviceType=1\ndeviceType=8\n", 8, "before-model", "before-code"},
        {"key case matters", "devicetype=8\n", 4, "before-model", "before-code"},
        {"negative device type", "deviceType=-2", -2, "before-model", "before-code"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        // Works on a copy, so values read in one row do not become the starting values of the
        // next.
        MachineInfo objInfo = m_objInfo;
        writeTestFile(m_strPath, c.szContent);
        // Even a file without a single usable field counts as parsed; only the fields tell what
        // was found.
        ASSERT_TRUE(SystemInfoParser::parseMachineInfo(m_strPath, objInfo));
        EXPECT_EQ(c.nDeviceType, static_cast<int>(objInfo.getDeviceType()));
        EXPECT_EQ(c.szModel, objInfo.getHardwareModel());
        EXPECT_EQ(c.szCode, objInfo.getHardwareCode());
    }
}

TEST_F(MachineInfoTest, UnreadableFileGivesFalseAndChangesNothing)
{
    EXPECT_FALSE(SystemInfoParser::parseMachineInfo(m_objRoot.path("/missing.ini"), m_objInfo));
    // A directory exists as a path but cannot be read as a file, so it is refused like a missing
    // one.
    EXPECT_FALSE(SystemInfoParser::parseMachineInfo(m_objRoot.root(), m_objInfo));
    EXPECT_EQ(4, static_cast<int>(m_objInfo.getDeviceType()));
    EXPECT_EQ("before-model", m_objInfo.getHardwareModel());
    EXPECT_EQ("before-code", m_objInfo.getHardwareCode());
}

// Four hardware blocks for the matching rules. IPC-A appears twice and differs by code, IPC-B
// names no code, and the third block names neither model nor code. Channel 2 stands before channel
// 1 in the first block, so file order and channel order differ. Some modules leave out detail or
// parameters.
const char kModuleConfig[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<moduleConfig>
  <hardware model="IPC-A" code="A1">
    <module channel="2" id="22" detail="(max_scheme=2)" parameters="second"/>
    <module channel="1" id="21" detail="(max_scheme=4)(lensId=1)" parameters="first"/>
  </hardware>
  <hardware model="IPC-B">
    <module channel="1" id="31" detail="(isInfrared=17)"/>
  </hardware>
  <hardware>
    <module channel="3" id="41" detail="(any=1)" parameters="anyone"/>
  </hardware>
  <hardware model="IPC-A" code="A2">
    <module channel="1" id="51"/>
  </hardware>
</moduleConfig>
)XML";

// The part of a module that the tests compare, with the equality and the stream output that
// EXPECT_EQ needs on vectors of it.
struct ModuleSummary {
    int nId;
    std::string strDetail;
    std::string strParameters;
    bool operator==(const ModuleSummary& other) const
    {
        return nId == other.nId && strDetail == other.strDetail &&
               strParameters == other.strParameters;
    }
};

// Lets a failed comparison print readable values; GoogleTest finds it because it is in the same
// namespace as the type.
std::ostream& operator<<(std::ostream& out, const ModuleSummary& summary)
{
    return out << "{" << summary.nId << ", " << summary.strDetail << ", " << summary.strParameters
               << "}";
}

std::vector<ModuleSummary> summaries(const std::vector<ModuleConfigure>& modules)
{
    std::vector<ModuleSummary> result;
    for (const ModuleConfigure& module : modules)
        result.push_back({module.getModuleId(), module.getDetail(), module.getParameters()});
    return result;
}

class ModuleConfigTest : public ::testing::Test {
protected:
    ModuleConfigTest() : m_strPath(m_objRoot.path("/moduleConfig.xml")) {}

    ScratchRoot m_objRoot;
    std::string m_strPath;
};

TEST_F(ModuleConfigTest, FreshModuleIsEmpty)
{
    ModuleConfigure objModule;
    // A fresh module has id 0, the same value a module without an id attribute ends up with.
    EXPECT_EQ(0, objModule.getModuleId());
    EXPECT_EQ("", objModule.getDetail());
    EXPECT_EQ("", objModule.getParameters());
}

TEST_F(ModuleConfigTest, AppendsTheMatchingHardwareInChannelOrder)
{
    writeTestFile(m_strPath, kModuleConfig);
    struct Case {
        const char* szModel;
        const char* szCode;
        std::vector<ModuleSummary> vecModules;
    };
    // An attribute missing from a hardware block matches any value: "whatever" still selects
    // IPC-B, and the block without attributes applies to every row. Sorting runs across blocks:
    // for IPC-A with A2, module 51 on channel 1 comes before 41 on channel 3, although 41 stands
    // earlier in the file.
    const Case kCases[] = {
        {"IPC-A",
         "A1",
         {{21, "(max_scheme=4)(lensId=1)", "first"},
          {22, "(max_scheme=2)", "second"},
          {41, "(any=1)", "anyone"}}},
        {"IPC-B", "whatever", {{31, "(isInfrared=17)", ""}, {41, "(any=1)", "anyone"}}},
        {"IPC-A", "A2", {{51, "", ""}, {41, "(any=1)", "anyone"}}},
        {"IPC-C", "", {{41, "(any=1)", "anyone"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.szModel) + "/" + c.szCode);
        ModuleConfigure objKept;
        // The entry with id 99 must stay in front, so the parser sorts only what it adds.
        objKept.setModuleId(99);
        std::vector<ModuleConfigure> modules = {objKept};
        ASSERT_TRUE(ModuleConfigureParser::parse(m_strPath, c.szModel, c.szCode, modules));
        std::vector<ModuleSummary> expected = {{99, "", ""}};
        expected.insert(expected.end(), c.vecModules.begin(), c.vecModules.end());
        EXPECT_EQ(expected, summaries(modules));
    }
}

TEST_F(ModuleConfigTest, UnusableChannelsAndTextIdsAreSkippedWhileAMissingIdReadsZero)
{
    // Each line breaks one rule: channel missing, zero or not a number, an id that is text, no id,
    // and a different element name. Only the module without an id is kept.
    writeTestFile(m_strPath, R"XML(<moduleConfig><hardware>
        <module id="1" detail="no channel"/>
        <module channel="0" id="2"/>
        <module channel="x" id="3"/>
        <module channel="1" id="four"/>
        <module channel="1" detail="no id"/>
        <other channel="1" id="6"/>
        </hardware></moduleConfig>)XML");
    std::vector<ModuleConfigure> modules;
    ASSERT_TRUE(ModuleConfigureParser::parse(m_strPath, "M", "C", modules));
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::vector<ModuleSummary>{{0, "no id", ""}}), summaries(modules));
}

TEST_F(ModuleConfigTest, UnreadableOrForeignFilesGiveFalseAndAppendNothing)
{
    struct Case {
        const char* szName;
        const char* szContent;  // nullptr: no file
    };
    // The row with another root holds an otherwise acceptable module, so the root's name alone
    // causes the refusal. In the row that is not well-formed, the hardware element is never
    // closed.
    const Case kCases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"not well-formed", "<moduleConfig><hardware></moduleConfig>"},
        {"another root",
         "<sensorConfig><hardware><module channel=\"1\"/></hardware></sensorConfig>"},
        {"plain text", "deviceType=1\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        // Makes each row start without a file, so the row that needs it missing does not depend on
        // its place in the table.
        std::filesystem::remove(m_strPath);
        if (c.szContent != nullptr)
            writeTestFile(m_strPath, c.szContent);
        std::vector<ModuleConfigure> modules;
        EXPECT_FALSE(ModuleConfigureParser::parse(m_strPath, "IPC-A", "A1", modules));
        EXPECT_TRUE(modules.empty());
    }
}

TEST_F(ModuleConfigTest, NoMatchingHardwareIsReadButYieldsNothing)
{
    writeTestFile(
        m_strPath,
        R"(<moduleConfig><hardware model="X"><module channel="1" id="1"/></hardware></moduleConfig>)");
    std::vector<ModuleConfigure> modules;
    // True means that the file was read, not that a module was found; callers have to look at the
    // vector for that.
    EXPECT_TRUE(ModuleConfigureParser::parse(m_strPath, "Y", "", modules));
    EXPECT_TRUE(modules.empty());
}

}  // namespace
