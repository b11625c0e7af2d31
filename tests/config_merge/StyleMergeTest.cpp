// Merging the generic style with a style-diversity document, and the single tab operations.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/sensor.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/config_merge/MergeTestSupport.h"

namespace {

using mergetest::assertionCount;
using mergetest::canonical;
using mergetest::MallocText;
using mergetest::tabKeys;
using mergetest::tabText;
using Keys = std::vector<std::string>;

// The text as TinyXML's SaveFile writes it after parsing it; empty when it does not parse.
std::string printedByTinyXml(const std::string& p_strText)
{
    TiXmlDocument objDoc;
    objDoc.Parse(p_strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
    char* pPrinted = nullptr;
    size_t nPrinted = 0;
    FILE* pMemory = open_memstream(&pPrinted, &nPrinted);
    if (objDoc.Error() || pMemory == nullptr) {
        if (pMemory != nullptr)
            fclose(pMemory);
        free(pPrinted);
        return std::string();
    }
    objDoc.SaveFile(pMemory);
    fclose(pMemory);
    const std::string strPrinted(pPrinted, nPrinted);
    free(pPrinted);
    return strPrinted;
}

// Many tests spell out this order of image, exposure and light, and these control values, so a
// change here has to be carried into their expected results.
const char* const BASE_STYLE =
    "<style><tab key=\"image\"><ctl id=\"34\" value=\"50\"/></tab>"
    "<tab key=\"exposure\"><ctl id=\"49\" value=\"5\"/></tab>"
    "<tab key=\"light\"><ctl id=\"1280\" value=\"1\"/></tab></style>";

// Has no light item on purpose: LaterConditionMatchesAfterAMissingItem needs a condition whose
// item is absent. The sensor value is longer than five characters, so the prefix rule of
// MATCH_CASES can be tried on it.
const char* const CAMERA_DETAIL = "(max_scheme=2)(sensor=AB1234)(lensId=1)";

// A merge of one channel inside a scratch root, with its output and console captured.
class MergeTest : public ::testing::Test {
protected:
    void SetUp() override { m_objRoot.makeParent("/tmp/merge_style_ch1.xml"); }

    // Merges and answers the returned style text.
    std::string merge(const std::string& p_strStyle, const std::string& p_strDiversity,
                      const std::string& p_strDetail = CAMERA_DETAIL, int p_nChannel = 1)
    {
        // Every argument is turned into the form mergeStyle takes: a zeroed record holding the
        // detail, a malloc'd style that can be resized, and a writable copy of the diversity. For
        // an empty diversity, &strDiversity[0] still points at the terminator, so the merge
        // receives a valid empty text.
        ModuleConfig stModule = mergetest::moduleWithDetail(p_strDetail);
        MallocText objStyle(p_strStyle);
        std::string strDiversity = p_strDiversity;
        // The capture encloses the merge alone, so m_strOutput holds the reports of the latest
        // call and nothing the test printed itself.
        testing::internal::CaptureStdout();
        m_nResult = mergeStyle(p_nChannel, &stModule, objStyle.address(), &strDiversity[0]);
        m_strOutput = testing::internal::GetCapturedStdout();
        // The result string is copied from the buffer before objStyle frees it at the end of the
        // scope.
        return objStyle.get();
    }

    ScratchRoot m_objRoot;
    // Starts as a value other than 0, so a test that checks the result without having merged
    // fails.
    int m_nResult = -99;
    std::string m_strOutput;
};

// szAccepted is the sensor condition of the block, a comma-separated list of pieces; bApplies
// tells whether one of them matches the detail.
struct MatchCase {
    const char* szAccepted;
    bool bApplies;
};

// The detail holds sensor=AB1234; the block deletes the light tab when it applies.
const MatchCase MATCH_CASES[] = {
    {"XY9,AB1234", true}, {"AB1234", true},     {"AB123", true},  // five characters decide
    {"AB12399", true},                                            // only the first five count
    {"AB12", false},  // shorter than five: must match exactly
    {"XY9", false},       {"XY9,,AB12", false}, {"", false},
};

// MergeTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DetailMatchTest : public MergeTest, public ::testing::WithParamInterface<MatchCase> {};

// Example: the piece AB12399 and the detail value AB1234 both begin with AB123, so the block
// applies and light goes. AB12 is too short for that rule and differs from AB1234, so light stays.
// The empty piece in "XY9,,AB12" matches nothing here either.
TEST_P(DetailMatchTest, BlockAppliesWhenAPieceMatchesOnFiveCharacters)
{
    const MatchCase& stCase = GetParam();
    const std::string strDiversity = std::string("<block sensor=\"") + stCase.szAccepted +
                                     "\"><Delete tab_key=\"light\"/></block>";
    const std::string strMerged = merge(BASE_STYLE, strDiversity);
    EXPECT_EQ(0, m_nResult);
    if (stCase.bApplies) {
        // The parentheses around Keys{...} keep the macro from splitting its argument at the
        // commas inside the braces.
        EXPECT_EQ((Keys{"image", "exposure"}), tabKeys(strMerged));
    } else {
        EXPECT_EQ((Keys{"image", "exposure", "light"}), tabKeys(strMerged));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DetailMatchTest, ::testing::ValuesIn(MATCH_CASES));

// The empty condition needs an item that is present with an empty value, which "(light=)"
// supplies. Against a non-empty value it fails, as the last row of MATCH_CASES shows.
TEST_F(MergeTest, EmptyConditionMatchesAnItemWithEmptyValue)
{
    const std::string strMerged =
        merge(BASE_STYLE, "<block light=\"\"><Delete tab_key=\"light\"/></block>", "(light=)");
    EXPECT_EQ((Keys{"image", "exposure"}), tabKeys(strMerged));
}

TEST_F(MergeTest, LaterConditionMatchesAfterAMissingItem)
{
    // The switch file has to be written before the merge, as the two traces checked below are
    // debug output.
    mergetest::setDebugLevel(m_objRoot, 6);
    const std::string strMerged = merge(
        BASE_STYLE, "<block light=\"IR\" sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>");
    EXPECT_EQ((Keys{"image", "exposure"}), tabKeys(strMerged));
    // The missing item is traced with an empty detail value, then the matching one.
    EXPECT_NE(std::string::npos,
              m_strOutput.find("modi_attr->Name()(light), modi_attr->Value()(IR) nVal()\n"));
    EXPECT_NE(std::string::npos,
              m_strOutput.find("modi_attr->Name()(sensor), modi_attr->Value()(AB1234)\n"));
}

// Both conditions hold for CAMERA_DETAIL. If the block ran once per matching condition, zoom would
// appear twice after image.
TEST_F(MergeTest, FirstMatchingConditionDecidesAndTheBlockAppliesOnce)
{
    const std::string strMerged =
        merge(BASE_STYLE,
              "<block sensor=\"AB1234\" lensId=\"1\">"
              "<AddAfter tab_key=\"image\"><tab key=\"zoom\"/></AddAfter></block>");
    EXPECT_EQ((Keys{"image", "zoom", "exposure", "light"}), tabKeys(strMerged));
}

// Covers two ways to be skipped: conditions that all fail, and no conditions at all. A block
// without conditions is therefore not a way to change the style for all cameras.
TEST_F(MergeTest, BlockWithoutMatchingConditionOrWithoutConditionsIsSkipped)
{
    const std::string strMerged = merge(BASE_STYLE,
                                        "<block sensor=\"XY9\" lensId=\"2\">"
                                        "<Delete tab_key=\"light\"/></block>"
                                        "<block><Delete tab_key=\"image\"/></block>");
    // Compared in canonical form, because the merged text comes back in TinyXML's layout while
    // BASE_STYLE is written on one line.
    EXPECT_EQ(canonical(BASE_STYLE), canonical(strMerged));
}

// Modify does not fall back to adding: the new lens tab is dropped when the style has no lens tab
// to replace.
TEST_F(MergeTest, ModifyOfAMissingTabChangesNothing)
{
    const std::string strMerged =
        merge(BASE_STYLE,
              "<block sensor=\"AB1234\"><Modify tab_key=\"lens\"><tab key=\"lens\"/></Modify>"
              "</block>");
    EXPECT_EQ(canonical(BASE_STYLE), canonical(strMerged));
}

TEST_F(MergeTest, ModifyReplacesTheTabInItsPlace)
{
    // The new tab replaces the old one as a whole, attributes and controls included: control 49 of
    // BASE_STYLE is gone afterwards and control 50 stands alone. The position between image and
    // light is kept.
    const std::string strMerged =
        merge(BASE_STYLE,
              "<block sensor=\"AB1234\"><Modify tab_key=\"exposure\">"
              "<tab key=\"exposure\" note=\"new\"><ctl id=\"50\" value=\"3\"/></tab>"
              "</Modify></block>");
    EXPECT_EQ((Keys{"image", "exposure", "light"}), tabKeys(strMerged));
    EXPECT_EQ(canonical("<tab key=\"exposure\" note=\"new\"><ctl id=\"50\" value=\"3\"/></tab>"),
              tabText(strMerged, "exposure"));
}

// The first tab is the edge case of a deletion, since the root's first child changes with it.
TEST_F(MergeTest, DeleteOfTheFirstTabLeavesTheSecondFirst)
{
    const std::string strMerged =
        merge(BASE_STYLE, "<block sensor=\"AB1234\"><Delete tab_key=\"image\"/></block>");
    EXPECT_EQ((Keys{"exposure", "light"}), tabKeys(strMerged));
}

TEST_F(MergeTest, LaterBlockActsOnATabInsertedByAnEarlierOne)
{
    // Blocks work one after the other on the same document, so the second finds the zoom tab added
    // by the first. The element names "first" and "second" play no part in the match; the
    // attributes decide.
    const std::string strMerged = merge(BASE_STYLE,
                                        "<first sensor=\"AB1234\"><AddAfter tab_key=\"image\">"
                                        "<tab key=\"zoom\" from=\"first\"/></AddAfter></first>"
                                        "<second lensId=\"1\"><Modify tab_key=\"zoom\">"
                                        "<tab key=\"zoom\" from=\"second\"/></Modify></second>");
    EXPECT_EQ((Keys{"image", "zoom", "exposure", "light"}), tabKeys(strMerged));
    EXPECT_EQ(canonical("<tab key=\"zoom\" from=\"second\"/>"), tabText(strMerged, "zoom"));
}

TEST_F(MergeTest, OperationsOfABlockRunInDocumentOrder)
{
    // Traced: image exposure light, then lens is added after light, then image goes, then schemes
    // is added after lens. Were the last operation to run before the first, its target lens would
    // not exist yet and schemes would be lost.
    const std::string strMerged =
        merge(BASE_STYLE,
              "<block sensor=\"AB1234\">"
              "<AddAfter tab_key=\"light\"><tab key=\"lens\"/></AddAfter>"
              "<Delete tab_key=\"image\"/>"
              "<AddAfter tab_key=\"lens\"><tab key=\"schemes\"/></AddAfter></block>");
    EXPECT_EQ((Keys{"exposure", "light", "lens", "schemes"}), tabKeys(strMerged));
}

// Operations that name no tab, lack their new tab or are unknown must leave the style as it
// was; the merge carries on with the next operation.
TEST_F(MergeTest, IncompleteOrUnknownOperationsChangeNothing)
{
    // The lower-case "delete" is in the list because operation names are case-sensitive: it counts
    // as unknown although it names an existing tab.
    const std::string strMerged = merge(BASE_STYLE,
                                        "<block sensor=\"AB1234\">"
                                        "<Modify><tab key=\"image\"/></Modify>"
                                        "<Delete/>"
                                        "<Modify tab_key=\"image\"/>"
                                        "<AddAfter tab_key=\"image\"/>"
                                        "<delete tab_key=\"image\"/>"
                                        "<Remove tab_key=\"image\"/>"
                                        "</block>");
    EXPECT_EQ(canonical(BASE_STYLE), canonical(strMerged));
}

// A missing key and an empty key are different things. Delete with an empty tab_key removes the
// second tab, whose key is empty, and passes over the first, which has none and which tabKeys
// lists as "?".
TEST_F(MergeTest, TabWithoutKeyIsNeverATarget)
{
    const std::string strStyle = "<style><tab/><tab key=\"\"/><tab key=\"image\"/></style>";
    const std::string strMerged =
        merge(strStyle, "<block sensor=\"AB1234\"><Delete tab_key=\"\"/></block>");
    EXPECT_EQ((Keys{"?", "image"}), tabKeys(strMerged));
}

TEST_F(MergeTest, ApplyingBlockWithoutOperationsIsReportedAndTheNextBlockStillApplies)
{
    const std::string strMerged = merge(
        BASE_STYLE,
        "<empty sensor=\"AB1234\"/><next sensor=\"AB1234\"><Delete tab_key=\"light\"/></next>");
    // The quoted text has to equal the condition printed on the console character by character, so
    // rewording that check in the merge code calls for the same edit here.
    EXPECT_EQ(
        1, assertionCount(m_strOutput, "NULL != (node_second = node_first->FirstChildElement())"));
    EXPECT_EQ((Keys{"image", "exposure"}), tabKeys(strMerged));
}

TEST_F(MergeTest, MergedFileOfTheChannelEqualsTheReturnedText)
{
    // The channel number is part of the file name: channel 2 saves to merge_style_ch2.xml.
    m_objRoot.makeParent("/tmp/merge_style_ch2.xml");
    const std::string strMerged =
        merge(BASE_STYLE, "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>",
              CAMERA_DETAIL, 2);
    const std::string strFile = readTestFile(m_objRoot.path("/tmp/merge_style_ch2.xml"));
    // Checked first because two empty texts would also compare equal below.
    EXPECT_FALSE(strFile.empty());
    EXPECT_EQ(strFile, strMerged);
    EXPECT_EQ((Keys{"image", "exposure"}), tabKeys(strFile));
}

TEST_F(MergeTest, MergeRewritesTheFileAndGrowsTheBuffer)
{
    // This first merge leaves a file for channel 1 behind, so the final comparison also shows that
    // the second merge replaced it rather than adding to it.
    merge(BASE_STYLE, "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>");
    // A far larger result than the style given: the buffer must grow to hold it.
    const std::string strBigTab = "<tab key=\"big\" text=\"" + std::string(20000, 'x') + "\"/>";
    // The given style has 33 characters and the result more than 20000, so the text cannot fit in
    // the buffer passed in.
    const std::string strMerged = merge("<style><tab key=\"image\"/></style>",
                                        "<block sensor=\"AB1234\"><AddAfter tab_key=\"image\">" +
                                            strBigTab + "</AddAfter></block>");
    EXPECT_EQ((Keys{"image", "big"}), tabKeys(strMerged));
    EXPECT_EQ(strMerged, readTestFile(m_objRoot.path("/tmp/merge_style_ch1.xml")));
}

// TinyXML prints every nested element on a line of its own, indented: a compact style prints
// far longer than the two texts it is merged from, and the merged text must still be every byte
// TinyXML writes for it.
TEST_F(MergeTest, MergedTextFarLongerThanItsSourcesIsWhatTinyXmlPrints)
{
    std::string strStyle = "<style>";
    for (int i = 0; i < 200; ++i)
        strStyle += "<tab key=\"t" + std::to_string(i) + "\"><a><b><c><d/></c></b></a></tab>";
    strStyle += "</style>";
    const std::string strDiversity = "<block sensor=\"XY9\"><Delete tab_key=\"t0\"/></block>";

    const std::string strExpected = printedByTinyXml(strStyle);
    ASSERT_GT(strExpected.size(), 2 * (strStyle.size() + strDiversity.size()));

    EXPECT_EQ(strExpected, merge(strStyle, strDiversity));
    EXPECT_EQ(strExpected, readTestFile(m_objRoot.path("/tmp/merge_style_ch1.xml")));
}

// Every kind of node TinyXML keeps, in every place it prints differently, comes out of the
// merge as TinyXML's SaveFile writes it, byte for byte.
TEST_F(MergeTest, MergedTextOfEveryKindOfNodeIsWhatTinyXmlPrints)
{
    const std::string arrStyles[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- top -->"
        "<!DOCTYPE style><style a=\"x&amp;y\" b='say \"hi\"' c=\"&lt;&gt;\">"
        "<tab key=\"image\"><!-- inside --><ctl id=\"34\">only text &amp; more</ctl>"
        "<ctl id=\"35\"/><ctl>text<b/>tail<![CDATA[raw <x>]]></ctl></tab>"
        "<tab key=\"cdata\"><![CDATA[alone]]></tab><tab key=\"empty\"></tab></style>\n<!-- end -->",
        "<style><tab key=\"image\">lead<a/><a>in</a>\n  spaced   out  </tab>"
        "<tab key=\"caf\xC3\xA9\" v=\"a&#x41;b\">caf\xC3\xA9 &#x26; \"q\" 'a'</tab></style>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><style><tab key=\"bom\"><ctl/></tab></style>",
        "<style/>",
    };
    const std::string strDiversity = "<block sensor=\"XY9\"><Delete tab_key=\"image\"/></block>";
    for (const std::string& strStyle : arrStyles) {
        const std::string strExpected = printedByTinyXml(strStyle);
        ASSERT_FALSE(strExpected.empty()) << strStyle;

        EXPECT_EQ(strExpected, merge(strStyle, strDiversity)) << strStyle;
        EXPECT_EQ(strExpected, readTestFile(m_objRoot.path("/tmp/merge_style_ch1.xml")));
    }
}

TEST_F(MergeTest, InfoReportShowsTheMergedDocument)
{
    // Must come before the merge. At level 7 the report holds the merged document itself; the
    // exposure tab, which survives the deletion, serves as proof of that.
    mergetest::setDebugLevel(m_objRoot, 7);
    merge(BASE_STYLE, "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>");
    EXPECT_NE(std::string::npos, m_strOutput.find("[sensor info]"));
    EXPECT_NE(std::string::npos, m_strOutput.find("<tab key=\"exposure\">"));
}

// bParseReported tells whether the parse itself is reported. A lone declaration or comment parses
// without a report and is noticed later, when the root element is missing.
struct BrokenDiversityCase {
    const char* szName;
    const char* szDiversity;
    bool bParseReported;
};

const BrokenDiversityCase BROKEN_DIVERSITY_CASES[] = {
    {"Empty", "", true},
    {"OnlyDeclaration", "<?xml version=\"1.0\"?>", false},
    {"OnlyComment", "<!-- nothing for this model -->", false},
    {"Unclosed", "<block sensor=\"XY9\"><Delete tab_key=\"light\">", true},
};

class BrokenDiversityTest : public MergeTest,
                            public ::testing::WithParamInterface<BrokenDiversityCase> {};

// A diversity document that yields no applicable block must not cost the camera its style: the
// merge still answers 0 and returns all tabs.
TEST_P(BrokenDiversityTest, StyleIsSavedUnchanged)
{
    const BrokenDiversityCase& stCase = GetParam();
    const std::string strMerged = merge(BASE_STYLE, stCase.szDiversity);
    EXPECT_EQ(0, m_nResult);
    EXPECT_EQ(canonical(BASE_STYLE), canonical(strMerged));
    EXPECT_EQ(stCase.bParseReported ? 1 : 0,
              assertionCount(m_strOutput,
                             "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)"));
    // The unclosed document does have a root element, its block, so the root check does not fire.
    // That block asks for sensor XY9 and thus leaves the style alone as well.
    if (std::string(stCase.szName) != "Unclosed") {
        EXPECT_EQ(
            1, assertionCount(m_strOutput, "NULL != (node_first = doc_style_div.RootElement())"));
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, BrokenDiversityTest,
                         ::testing::ValuesIn(BROKEN_DIVERSITY_CASES),
                         [](const ::testing::TestParamInfo<BrokenDiversityCase>& info) {
                             return std::string(info.param.szName);
                         });

// Traces how an empty style passes through the merge: the parse is reported, the one Delete finds
// no tabs to search, and reading the result back yields nothing. The return value remains 0, so a
// caller learns of the trouble from the reports and the empty text.
TEST_F(MergeTest, EmptyStyleEndsAsAnEmptyTextAfterReports)
{
    const std::string strMerged =
        merge("", "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>");
    EXPECT_EQ(0, m_nResult);
    EXPECT_EQ("", strMerged);
    EXPECT_EQ(1, assertionCount(m_strOutput, "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)"));
    EXPECT_EQ(1,
              assertionCount(m_strOutput,
                             "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())"));
    EXPECT_EQ(1, assertionCount(m_strOutput, "loadFromFile(filename, *ui_style, file_len) > 0"));
}

TEST_F(MergeTest, StyleWithoutRootIsReportedNotFollowed)
{
    const std::string strMerged =
        merge("<!-- a style without tabs -->",
              "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/>"
              "<AddAfter tab_key=\"image\"><tab key=\"zoom\"/></AddAfter></block>");
    EXPECT_EQ(0, m_nResult);
    // Two operations, two reports: the tab lookup is checked anew for each one. The comment itself
    // parses, so the missing root first shows at this point.
    EXPECT_EQ(2,
              assertionCount(m_strOutput,
                             "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())"));
    EXPECT_TRUE(tabKeys(strMerged).empty());
}

// The light tab is never closed, which makes the parse fail, yet the tab is already in the
// document and the matching block can delete it.
TEST_F(MergeTest, MalformedStyleIsReportedAndMergedAsFarAsItParsed)
{
    const std::string strMerged =
        merge("<style><tab key=\"image\"/><tab key=\"light\">",
              "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block>");
    EXPECT_EQ(0, m_nResult);
    EXPECT_EQ(1, assertionCount(m_strOutput, "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)"));
    EXPECT_EQ(strMerged, readTestFile(m_objRoot.path("/tmp/merge_style_ch1.xml")));
    // The tabs parsed before the fault are kept and merged: the matching block deleted one.
    EXPECT_NE(std::string::npos, strMerged.find("key=\"image\""));
    EXPECT_EQ(std::string::npos, strMerged.find("key=\"light\""));
}

// The second block breaks off inside its attribute. The first one was complete by then, so its
// deletion takes effect although the parse is reported.
TEST_F(MergeTest, MalformedDiversityAppliesTheBlocksParsedBeforeTheFault)
{
    const std::string strMerged =
        merge("<style><tab key=\"image\"/><tab key=\"light\"/></style>",
              "<block sensor=\"AB1234\"><Delete tab_key=\"light\"/></block><block sensor=");
    EXPECT_EQ(1, assertionCount(m_strOutput,
                                "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)"));
    EXPECT_NE(std::string::npos, strMerged.find("key=\"image\""));
    EXPECT_EQ(std::string::npos, strMerged.find("key=\"light\""));
}

TEST_F(MergeTest, UnwritableMergedFileLeavesTheMergedTextInMemory)
{
    const std::string strWritten = merge(BASE_STYLE, "<block/>");
    ASSERT_NE("", strWritten);
    ScratchRoot objBare;  // no /tmp below this root: the save and the read-back fail
    const std::string strMerged = merge(BASE_STYLE, "<block/>");
    EXPECT_EQ(0, m_nResult);
    EXPECT_EQ(strWritten, strMerged);
    EXPECT_EQ(1, assertionCount(m_strOutput, "loadFromFile(filename, *ui_style, file_len) > 0"));
}

// Megabytes of style and diversity: parsed, merged and read back whole.
TEST_F(MergeTest, DocumentsOfMegabytesMerge)
{
    const int nTabs = 40000;
    std::string strStyle = "<style>";
    for (int i = 0; i < nTabs; ++i) {
        strStyle += "<tab key=\"t" + std::to_string(i) + "\"><ctl id=\"34\" value=\"50\"/></tab>";
    }
    strStyle += "</style>";
    // All of these blocks aim at t0 but ask for sensors ZZ0 to ZZ39999, which the detail does not
    // hold. If one of them applied by mistake, t0 would be missing at the front.
    std::string strDiversity;
    for (int i = 0; i < nTabs; ++i) {
        strDiversity +=
            "<block sensor=\"ZZ" + std::to_string(i) + "\"><Delete tab_key=\"t0\"/></block>";
    }
    // The one matching block comes last and deletes t39999, so it takes effect only if the whole
    // diversity text was read.
    strDiversity +=
        "<block sensor=\"AB1234\"><Delete tab_key=\"t" + std::to_string(nTabs - 1) + "\"/></block>";
    ASSERT_GT(strStyle.size() + strDiversity.size(), 2u * 1024 * 1024);

    const Keys vecKeys = tabKeys(merge(strStyle, strDiversity));
    // Must hold before front() and back() are used, which need a non-empty vector. Of 40000 tabs
    // 39999 remain, t0 to t39998.
    ASSERT_EQ(static_cast<size_t>(nTabs - 1), vecKeys.size());
    EXPECT_EQ("t0", vecKeys.front());
    EXPECT_EQ("t" + std::to_string(nTabs - 2), vecKeys.back());
}

// The single operation, on a document the test holds.
class UpdateTabTest : public ::testing::Test {
protected:
    // Each test starts from a fresh BASE_STYLE and a new tab with the key zoom.
    void SetUp() override
    {
        m_objDoc.Parse(BASE_STYLE, nullptr, TIXML_ENCODING_UTF8);
        m_objNewTab.SetAttribute("key", "zoom");
    }
    // Applies one operation to m_objDoc and lists the keys, each followed by a space, hence the
    // trailing space in the expected texts. The document is not reset between calls, so within a
    // test each call builds on the one before.
    std::string keysAfter(const char* p_szOperation, const char* p_szTabKey,
                          const TiXmlElement* p_pNewTab)
    {
        EXPECT_EQ(0, updateStyleTab(&m_objDoc, p_szOperation, p_szTabKey, p_pNewTab));
        std::string strKeys;
        for (const std::string& strKey : tabKeys(printed())) {
            strKeys += strKey + " ";
        }
        return strKeys;
    }
    std::string printed()
    {
        TiXmlPrinter objPrinter;
        m_objDoc.Accept(&objPrinter);
        return objPrinter.Str();
    }

    // The debug switch, the machine file and the error log stay under a scratch root.
    ScratchRoot m_objRoot;
    TiXmlDocument m_objDoc;
    // An ordinary member, not a heap object: the document must take a copy of it and never own it.
    // The tests pass the same element several times and find it in the document twice.
    TiXmlElement m_objNewTab{"tab"};
};

// The calls build on each other. Modify turns exposure into a second zoom next to the one just
// added, and Delete then removes one zoom and not both. The last call shows that Delete pays no
// attention to a new tab passed along.
TEST_F(UpdateTabTest, OperationsOnTheFoundTab)
{
    EXPECT_EQ("image exposure zoom light ", keysAfter("AddAfter", "exposure", &m_objNewTab));
    EXPECT_EQ("image zoom zoom light ", keysAfter("Modify", "exposure", &m_objNewTab));
    EXPECT_EQ("image zoom light ", keysAfter("Delete", "zoom", nullptr));
    EXPECT_EQ("image zoom ", keysAfter("Delete", "light", &m_objNewTab));
}

TEST_F(UpdateTabTest, NothingChangesWithoutATargetOrANewTab)
{
    // The key lists would miss a change inside a tab, so the whole printed document is compared at
    // the end as well.
    const std::string strBefore = printed();
    EXPECT_EQ("image exposure light ", keysAfter("Modify", "lens", &m_objNewTab));
    EXPECT_EQ("image exposure light ", keysAfter("Modify", nullptr, &m_objNewTab));
    EXPECT_EQ("image exposure light ", keysAfter("AddAfter", "image", nullptr));
    EXPECT_EQ("image exposure light ", keysAfter(nullptr, "image", &m_objNewTab));
    EXPECT_EQ("image exposure light ", keysAfter("Rename", "image", &m_objNewTab));
    EXPECT_EQ(strBefore, printed());
}

TEST(UpdateTab, DocumentWithoutRootOrTabsIsReported)
{
    ScratchRoot objRoot;  // the failed checks are logged under it
    const char* const szCheck =
        "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())";
    TiXmlElement objTab("tab");
    TiXmlDocument objEmpty;
    TiXmlDocument objNoTabs;
    // Unlike the empty document, this one has a root, but no tab below it.
    objNoTabs.Parse("<style/>", nullptr, TIXML_ENCODING_UTF8);
    testing::internal::CaptureStdout();
    // An empty document, a null one and a root without tabs each give one report and the result 0,
    // which makes the three counted below.
    EXPECT_EQ(0, updateStyleTab(&objEmpty, "Delete", "image", &objTab));
    EXPECT_EQ(0, updateStyleTab(nullptr, "Delete", "image", &objTab));
    EXPECT_EQ(0, updateStyleTab(&objNoTabs, "AddAfter", "image", &objTab));
    EXPECT_EQ(3, assertionCount(testing::internal::GetCapturedStdout(), szCheck));
    // AddAfter and Delete also leave both documents as they were: no root and no first tab is
    // created.
    EXPECT_EQ(nullptr, objEmpty.RootElement());
    EXPECT_EQ(nullptr, objNoTabs.RootElement()->FirstChildElement());
}

}  // namespace
