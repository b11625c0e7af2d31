// Adapting a style to the simulated sensor's ranges and to the display flags.
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "tests/config_style/StyleTestSupport.h"

using namespace styletest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The tests below send style text through the complete adaptation and check the text that comes
// back. The simulated sensor has to be set up first, because the adaptation asks it for commands
// and ranges during the call.
class DnaStyleTest : public StyleTest {};

TEST_F(DnaStyleTest, ListedCommandGetsTheLibraryDefaultAndOnlyItsAllowedChoices)
{
    sim::setCommandList({2369});
    sim::setRange(2369, listRange(3, {1, 2, 3}));
    const std::string strStyle = style(combo(2369, 9, {0, 1, 2, 3, 4, 5}));

    std::unique_ptr<TiXmlDocument> pShown = parse(adapt(strStyle, true));
    EXPECT_EQ("3", valueOf(control(*pShown, 2369)));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), choices(control(*pShown, 2369)));

    // Hiding wins over the sensor: 2369 is listed and has a range, yet it goes when WDR is not
    // shown.
    std::unique_ptr<TiXmlDocument> pHidden = parse(adapt(strStyle, false));
    EXPECT_EQ(nullptr, control(*pHidden, 2369));
}

// vecItems is what the sensor reports, vecKept what must remain of the offered choices 0 to 3.
struct ChoiceCase {
    const char* szName;
    std::vector<int> vecItems;
    std::vector<std::string> vecKept;
};

class ChoiceFilterTest : public StyleTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceFilterTest, KeepsExactlyTheReportedItems)
{
    const ChoiceCase& stCase = GetParam();
    ia_dynamic_params_attr_st stRange = {};
    // The count doubles as the write position. Nothing here checks it against the size of item, so
    // a new case has to fit the record.
    for (int nItem : stCase.vecItems)
        stRange.item[stRange.items_cnt++] = nItem;
    sim::setCommandList({768});
    sim::setRange(768, stRange);
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(combo(768, 0, {0, 1, 2, 3}))));
    // A control that loses all its choices still stays in the style, so it has to be found in
    // every case, also in AllOutside and NoItems.
    ASSERT_NE(nullptr, control(*pDoc, 768));
    EXPECT_EQ(stCase.vecKept, choices(control(*pDoc, 768)));
}

// SomeInside reports 3 before 1, yet 1 and 3 remain in the control's own order, and the reported 7
// is not added. NoItems shows that an empty report removes every choice and does not mean that all
// are allowed.
INSTANTIATE_TEST_SUITE_P(
    Items, ChoiceFilterTest,
    ::testing::Values(ChoiceCase{"SomeInside", {3, 1, 7}, {"1", "3"}},
                      ChoiceCase{"AllOutside", {7, 8, 9}, {}}, ChoiceCase{"NoItems", {}, {}},
                      ChoiceCase{"AllInside", {0, 1, 2, 3}, {"0", "1", "2", "3"}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) {
        // GoogleTest wants these names unique within the suite and made of letters, digits and
        // underscores only, so szName must keep to that.
        return std::string(info.param.szName);
    });

// nStyleValue is what the control holds before the adaptation and nExpectedValue what it holds
// afterwards. szPrinted is the complete standard output, compared character by character.
struct StyleDefaultCase {
    const char* szName;
    int nStyleValue;
    int nExpectedValue;
    const char* szPrinted;
};

class StyleDefaultTest : public StyleTest,
                         public ::testing::WithParamInterface<StyleDefaultCase> {};

// The fixed shutter takes the style's value when the sensor allows it and prints the search.
TEST_P(StyleDefaultTest, FixedShutterDefault)
{
    const StyleDefaultCase& stCase = GetParam();
    sim::setCommandList({50});
    // The sensor's default is 2 and it allows 1, 2 and 4. The style also offers 3, which serves as
    // the disallowed value.
    sim::setRange(50, listRange(2, {1, 2, 4}));
    const std::string strStyle = style(combo(50, stCase.nStyleValue, {1, 2, 3, 4}));

    ::testing::internal::CaptureStdout();
    // The capture covers just this statement and ends before the checks, since strPrinted is
    // compared as a whole.
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(strStyle));
    const std::string strPrinted = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(std::to_string(stCase.nExpectedValue), valueOf(control(*pDoc, 50)));
    EXPECT_EQ(std::string(stCase.szPrinted), strPrinted);
    // The choices are filtered by the sensor's list alike, whichever value won.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "4"}), choices(control(*pDoc, 50)));
}

// The search prints one line per compared entry and stops at a hit. For 1 it ends at item[0]; for
// 3 it runs through all three entries and the default 2 stays. For 100 no search takes place, so
// nothing is printed and 2 stays as well.
INSTANTIATE_TEST_SUITE_P(
    Values, StyleDefaultTest,
    ::testing::Values(StyleDefaultCase{"AllowedValueWins", 1, 1,
                                       "dnaCmdList.cmd_list[0] = dnaParamList.items_cnt(3)\n"
                                       " dnaParamList.item[0] = 1 nVal = 1 \n"},
                      StyleDefaultCase{"DisallowedValueKeepsLibraryDefault", 3, 2,
                                       "dnaCmdList.cmd_list[0] = dnaParamList.items_cnt(3)\n"
                                       " dnaParamList.item[0] = 1 nVal = 3 \n"
                                       " dnaParamList.item[1] = 2 nVal = 3 \n"
                                       " dnaParamList.item[2] = 4 nVal = 3 \n"},
                      StyleDefaultCase{"HundredLeavesTheLibraryAlone", 100, 2, ""}),
    [](const ::testing::TestParamInfo<StyleDefaultCase>& info) {
        // The same naming rule holds here: szName becomes part of the test's name.
        return std::string(info.param.szName);
    });

TEST_F(DnaStyleTest, EveryStyleChosenCommandLooksAtTheStyle)
{
    // The sensor's default is 1 for each of these commands and the style's allowed value is 6, so
    // taking the default would show as 1. The next test runs the same numbers through 768, which
    // is not in this list, and does get 1.
    const std::vector<int> vecCmds = {49, 50, 51, 55, 56, 1537};
    sim::setCommandList(vecCmds);
    std::string strControls;
    for (int nCmd : vecCmds) {
        sim::setRange(nCmd, listRange(1, {1, 6}));
        strControls += combo(nCmd, 6, {1, 6});
    }
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(strControls)));
    for (int nCmd : vecCmds)
        EXPECT_EQ("6", valueOf(control(*pDoc, nCmd))) << "command " << nCmd;
}

TEST_F(DnaStyleTest, OtherListedCommandsIgnoreTheStylesValue)
{
    sim::setCommandList({768});
    sim::setRange(768, listRange(1, {1, 6}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(combo(768, 6, {1, 6}))));
    EXPECT_EQ("1", valueOf(control(*pDoc, 768)));
}

// 205 asks for the control's own list with the sixth-from-zero choice, whatever the sensor says.
TEST_F(DnaStyleTest, MaxShutterCustomListKeepsAllChoices)
{
    // 205 turns into the value 5. The sensor's 40000 and 20000 match none of the style's choices,
    // so filtering by its answer would have emptied the combo; all four survive because the
    // control's own list takes the place of that answer.
    sim::setCommandList({49});
    sim::setRange(49, listRange(40000, {40000, 20000}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(combo(49, 205, {10, 20, 30, 40}))));
    EXPECT_EQ("5", valueOf(control(*pDoc, 49)));
    EXPECT_EQ((std::vector<std::string>{"10", "20", "30", "40"}), choices(control(*pDoc, 49)));
}

TEST_F(DnaStyleTest, CustomListIsOnlyForTheMaxShutter)
{
    // For command 50 the 205 is an ordinary value. The sensor does not list it, so the default
    // 40000 is written, and the filter drops 10 and keeps 20000.
    sim::setCommandList({50});
    sim::setRange(50, listRange(40000, {40000, 20000}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(combo(50, 205, {10, 20000}))));
    EXPECT_EQ("40000", valueOf(control(*pDoc, 50)));
    EXPECT_EQ((std::vector<std::string>{"20000"}), choices(control(*pDoc, 50)));
}

TEST_F(DnaStyleTest, AsksTheLibraryOnTheZeroBasedChannelInOrder)
{
    // 2368 comes before 768, so a numeric order would be noticed. The style has no control 2368,
    // but its range is requested all the same.
    sim::setCommandList({2368, 768});
    sim::setRange(2368, listRange(0, {0, 1}));
    sim::setRange(768, listRange(0, {0}));
    // Starts the record afresh so that the indexes below count only what the adaptation asks.
    sim::clearCalls();
    adapt(style(combo(768, 0, {0})), true, true, 2);

    std::vector<SimIaCall> vecCalls = sim::calls();
    // One request for the command list, then one range request for each of the two commands.
    ASSERT_EQ(3u, vecCalls.size());
    EXPECT_EQ(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, vecCalls[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, vecCalls[0].opt);
    EXPECT_EQ(2368, vecCalls[1].cmd);
    EXPECT_EQ(768, vecCalls[2].cmd);
    // The caller passed channel 2, and the library has to see 1 in the list request as well as in
    // the range requests.
    for (const SimIaCall& stCall : vecCalls)
        EXPECT_EQ(1, stCall.channel);
    EXPECT_EQ(IA_CMD_OPT_GET_PARAM_RNAGE, vecCalls[1].opt);
    EXPECT_EQ(IA_CMD_OPT_GET_PARAM_RNAGE, vecCalls[2].opt);
}

TEST_F(DnaStyleTest, AtMostSixteenCommandsAreProcessed)
{
    sim::setCommandList({768});
    sim::setRange(768, listRange(0, {0}));
    // Raises the reported count to 40 although only one command was set. The count has to be
    // capped before it drives the loop, or the loop would read beyond cmd_list.
    sim::setCommandCount(40);
    sim::clearCalls();
    adapt(style(""));
    // The 1 is the list request; the rest are range requests, one for each processed entry up to
    // the cap.
    EXPECT_EQ(1u + IA_DYNAMIC_CMD_MAX, sim::calls().size());

    // A negative count must lead to no range request at all, which leaves the list request alone.
    sim::setCommandCount(-5);
    sim::clearCalls();
    adapt(style(""));
    EXPECT_EQ(1u, sim::calls().size());
}

// vecGone names the controls that must be missing. An id that is not also in vecAll below would
// never be checked.
struct HideCase {
    const char* szName;
    bool bShowWDR;
    bool bShowLDC;
    bool bShowBeaway;
    std::vector<int> vecGone;
};

class HideTest : public StyleTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideTest, RemovesTheControlsTheFlagsHide)
{
    const HideCase& stCase = GetParam();
    // 13 and 34 are hidden by none of the cases and show that the removal does not reach further
    // than it should.
    const std::vector<int> vecAll = {10, 11, 13, 2368, 2369, 2048, 2064, 34};
    std::string strControls;
    for (int nId : vecAll)
        strControls += slider(nId, 1);
    // This flag is not an argument of adapt, so it has to be set before the call.
    setshowBeawayFalg(stCase.bShowBeaway);
    std::unique_ptr<TiXmlDocument> pDoc =
        parse(adapt(style(strControls), stCase.bShowWDR, stCase.bShowLDC));
    for (int nId : vecAll) {
        const bool bGone =
            std::find(stCase.vecGone.begin(), stCase.vecGone.end(), nId) != stCase.vecGone.end();
        // Compares both ways: a control must be missing if its id is listed and present if it is
        // not.
        EXPECT_EQ(bGone, control(*pDoc, nId) == nullptr) << "control " << nId;
    }
}

// 10 goes in every case, whatever the flags say. The flags do not all point the same way: WDR and
// LDC remove their two controls each when false, while bShowBeaway removes 11 when true.
INSTANTIATE_TEST_SUITE_P(
    Flags, HideTest,
    ::testing::Values(HideCase{"AllShown", true, true, false, {10}},
                      HideCase{"WdrHidden", false, true, false, {10, 2368, 2369}},
                      HideCase{"LdcHidden", true, false, false, {10, 2048, 2064}},
                      HideCase{"BeawayShown", true, true, true, {10, 11}},
                      HideCase{"AllHidden", false, false, true, {10, 11, 2368, 2369, 2048, 2064}}),
    [](const ::testing::TestParamInfo<HideCase>& info) { return std::string(info.param.szName); });

TEST_F(DnaStyleTest, AStyleWithoutPlaceholderLosesNothingWithWdrShown)
{
    // The style has no control 10, which every case above loses, so looking for it in vain must
    // not cost another control. The text is compared in canonical form because the adapted text is
    // a fresh print of the tree.
    const std::string strStyle = style(slider(34, 50) + slider(2368, 1) + slider(2369, 50));
    EXPECT_EQ(canonical(strStyle), adapt(strStyle, true, true));
}

TEST_F(DnaStyleTest, AMissingWdrModeDoesNotKeepTheWdrStrength)
{
    // 2369 is present without 2368. The two must be removed independently, and 34 must not go in
    // place of the missing one.
    std::unique_ptr<TiXmlDocument> pDoc =
        parse(adapt(style(slider(34, 50) + slider(2369, 50)), false));
    EXPECT_EQ(nullptr, control(*pDoc, 2369));
    EXPECT_NE(nullptr, control(*pDoc, 34));
}

TEST_F(DnaStyleTest, FailedCommandListIsReportedAndTheFlagsStillApply)
{
    sim::setCommandList({768});
    sim::setRange(768, listRange(1, {1}));
    // The range for 768 is set and would change its value to 1 and drop choice 0. The untouched
    // control below shows that no command was processed after the failure.
    sim::injectResult(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, -7);
    std::unique_ptr<TiXmlDocument> pDoc =
        parse(adapt(style(combo(768, 0, {0, 1}) + slider(2368, 1)), false));
    EXPECT_EQ("0", valueOf(control(*pDoc, 768)));
    EXPECT_EQ(2u, choices(control(*pDoc, 768)).size());
    EXPECT_EQ(nullptr, control(*pDoc, 2368));
    // The log quotes the failed condition literally, so rewording that expression in the
    // adaptation also changes the text expected here.
    EXPECT_THAT(errorLog(),
                HasSubstr("SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, "
                          "IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, (void*)(&dnaCmdList))"));
}

// A failed range request leaves the record as the previous command's answer left it.
TEST_F(DnaStyleTest, FailedRangeRequestReusesThePreviousAnswer)
{
    sim::setCommandList({768, 2368});
    sim::setRange(768, listRange(2, {1, 2}));
    sim::setRange(2368, listRange(0, {0}));
    // 2368 would get 0 from its own range. Because its request fails after 768 was answered, it is
    // adapted with 768's default 2 and list 1, 2. The order of the command list therefore matters
    // to this test.
    sim::injectResult(2368, IA_CMD_OPT_GET_PARAM_RNAGE, -3);
    std::unique_ptr<TiXmlDocument> pDoc =
        parse(adapt(style(combo(768, 0, {0, 1, 2}) + combo(2368, 0, {0, 1, 2}))));
    EXPECT_EQ("2", valueOf(control(*pDoc, 2368)));
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), choices(control(*pDoc, 2368)));
    EXPECT_THAT(
        errorLog(),
        HasSubstr("SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, (ia_cmd_e)dnaCmdList.cmd_list[i], "
                  "IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&dnaParamList))"));
}

TEST_F(DnaStyleTest, FirstRangeRequestFailingStartsFromZeros)
{
    sim::setCommandList({768});
    // No earlier answer exists here, so the record is still all zeros: the value 5 becomes 0, and
    // a count of 0 drops both choices.
    sim::injectResult(768, IA_CMD_OPT_GET_PARAM_RNAGE, -3);
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(combo(768, 5, {0, 1}))));
    EXPECT_EQ("0", valueOf(control(*pDoc, 768)));
    EXPECT_TRUE(choices(control(*pDoc, 768)).empty());
}

TEST_F(DnaStyleTest, AChoiceWithoutIndexStopsOnlyThatCommand)
{
    sim::setCommandList({768, 2368});
    sim::setRange(768, listRange(1, {1}));
    sim::setRange(2368, listRange(1, {1}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(
        "<combo id=\"768\" value=\"0\"><item index=\"0\"/><note/><item index=\"2\"/></combo>" +
        combo(2368, 0, {0, 1}))));
    // 0 was removed before the note stopped the walk, and 2 stays because it was never looked at.
    EXPECT_EQ((std::vector<std::string>{"-", "2"}), choices(control(*pDoc, 768)));
    // The error ends the walk for 768 only; the loop over the commands goes on and adapts 2368
    // fully.
    EXPECT_EQ("1", valueOf(control(*pDoc, 2368)));
    EXPECT_EQ((std::vector<std::string>{"1"}), choices(control(*pDoc, 2368)));
    EXPECT_THAT(errorLog(), HasSubstr("SNS_SUCCESS == doDnaStyle(objStyleXmlDoc.RootElement(), "
                                      "dnaCmdList.cmd_list[i], &dnaParamList)"));
}

TEST_F(DnaStyleTest, RepeatedCallsGiveTheSameText)
{
    sim::setCommandList({768});
    sim::setRange(768, listRange(1, {1, 2}));
    const std::string strStyle = style(combo(768, 0, {0, 1, 2}) + slider(10, 0));
    const std::string strFirst = adapt(strStyle);
    // The second call starts from the original text again, so any difference could only come from
    // something the first call left behind.
    EXPECT_EQ(strFirst, adapt(strStyle));
    EXPECT_THAT(strFirst, Not(HasSubstr("id=\"10\"")));
}

struct BadTextCase {
    const char* szName;
    std::string strText;
};

class BadStyleTextTest : public StyleTest, public ::testing::WithParamInterface<BadTextCase> {};

// Whatever the text, the answer is the printed empty document and the failure is reported.
TEST_P(BadStyleTextTest, GivesAnEmptyDocumentAndReports)
{
    // A command with a range is set so that the adaptation would have work to do if part of the
    // text were accepted.
    sim::setCommandList({768});
    sim::setRange(768, listRange(0, {0}));
    EXPECT_EQ("", adapt(GetParam().strText));
    EXPECT_THAT(errorLog(), HasSubstr("objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)"));
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string& p_strPiece, int p_nTimes)
{
    std::string strText;
    for (int i = 0; i < p_nTimes; ++i)
        strText += p_strPiece;
    return strText;
}

// The tags are balanced, so nothing but the depth can be the reason to refuse this text.
std::string deeplyNested(int p_nDepth)
{
    return repeated("<a id=\"768\">", p_nDepth) + repeated("</a>", p_nDepth);
}

// TinyXML parses nested elements recursively, so 200000 levels would use up the stack if they
// reached the parser. In the last case 5000 end tags come first: a depth counter that went below
// zero on them would let that many more levels pass.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadStyleTextTest,
    ::testing::Values(BadTextCase{"Empty", ""}, BadTextCase{"Blank", "  \n "},
                      BadTextCase{"NotXml", "brightness=50"},
                      BadTextCase{"Unclosed",
                                  "<style><tab key=\"a\"><slider id=\"34\" value=\"1\">"},
                      BadTextCase{"Mismatched", "<style><tab></style></tab>"},
                      BadTextCase{"BrokenAttribute", "<style><a id=\"34 value=1/></style>"},
                      BadTextCase{"DeepNesting", deeplyNested(200000)},
                      BadTextCase{"StrayEndTagsBeforeDeepNesting",
                                  repeated("</a>", 5000) + deeplyNested(200000)}),
    [](const ::testing::TestParamInfo<BadTextCase>& info) {
        return std::string(info.param.szName);
    });

TEST_F(DnaStyleTest, NullStyleTextIsAnEmptyDocument)
{
    // Filled beforehand to show that the output is replaced and not merely left alone. Null text
    // still returns 0.
    std::string strOut = "left over";
    EXPECT_EQ(0, getDnaStyle(1, nullptr, strOut, true, true));
    EXPECT_EQ("", strOut);
}

TEST_F(DnaStyleTest, ModeratelyNestedStylesAreAccepted)
{
    std::string strText = "<style><tab key=\"a\">";
    const int nDepth = 100;
    for (int i = 0; i < nDepth; ++i)
        strText += "<group label=\"a > b\"><!-- <x> --><![CDATA[<y>]]>";
    strText += combo(768, 0, {0, 1});
    for (int i = 0; i < nDepth; ++i)
        strText += "</group>";
    strText += "</tab></style>";
    sim::setCommandList({768});
    sim::setRange(768, listRange(1, {1}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(strText));
    // The control sits below all hundred groups, so the walk has to reach that depth as well.
    EXPECT_EQ("1", valueOf(control(*pDoc, 768)));
}

// A style of megabytes adapts completely: the last of many controls gets its default too.
TEST_F(DnaStyleTest, HugeStyleIsAdaptedToTheEnd)
{
    std::string strControls;
    const int nControls = 40000;
    for (int i = 0; i < nControls; ++i)
        strControls += combo(768, 9, {0, 1, 2, 3});
    // Guards the premise of the test: with 40000 controls, each must average more than 50
    // characters, or the text is no longer megabytes long.
    ASSERT_GT(strControls.size(), 2000000u);
    sim::setCommandList({768});
    sim::setRange(768, listRange(2, {2}));
    std::unique_ptr<TiXmlDocument> pDoc = parse(adapt(style(strControls)));
    std::vector<const TiXmlElement*> vecFound = controls(*pDoc, 768);
    // Must hold before back() is used, and shows that no control was lost on the way.
    ASSERT_EQ(static_cast<size_t>(nControls), vecFound.size());
    // The last control is the one that would be missing or unadapted if the text were cut off or
    // the walk ended early.
    EXPECT_EQ("2", valueOf(vecFound.back()));
    EXPECT_EQ((std::vector<std::string>{"2"}), choices(vecFound.back()));
}

}  // namespace
