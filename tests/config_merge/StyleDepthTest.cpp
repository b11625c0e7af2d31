// How deep a style text can make TinyXML nest: the bound the loader judges by never falls below
// the depth of the tree TinyXML builds, whatever the text, and a text past the limit is refused
// before TinyXML recurses into it.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/config_merge/MergeTestSupport.h"

namespace {

// Far beyond what the stack takes: each of these crashed the process by recursion.
const int kHostileLevels = 60000;
// Small enough for TinyXML to parse the text safely, so its own depth can be compared.
const int kMeasuredLevels = 40;

std::string repeated(const std::string& p_strPiece, int p_nTimes)
{
    std::string strOut;
    for (int i = 0; i < p_nTimes; ++i)
        strOut += p_strPiece;
    return strOut;
}

// The depth of the element tree below a node (the node itself not counted).
int treeDepth(const TiXmlNode* p_pNode)
{
    int nDeepest = 0;
    for (const TiXmlNode* pChild = p_pNode->FirstChild(); pChild != nullptr;
         pChild = pChild->NextSibling()) {
        if (pChild->ToElement() != nullptr)
            nDeepest = std::max(nDeepest, 1 + treeDepth(pChild));
    }
    return nDeepest;
}

// TinyXML's own depth for a text, in both encodings a caller may give it. Elements stay in
// the tree when the parse fails below them, so this is the deepest its recursion went.
int tinyXmlDepth(const std::string& p_strText)
{
    int nDeepest = 0;
    for (TiXmlEncoding eEncoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        std::string strPadded = p_strText + std::string(StyleDocument::kSpareNuls, '\0');
        TiXmlDocument objDoc;
        objDoc.Parse(strPadded.c_str(), nullptr, eEncoding);
        nDeepest = std::max(nDeepest, treeDepth(&objDoc));
    }
    return nDeepest;
}

// A prefix after which TinyXML reads a run of start tags while a reader that disagrees with it
// on one point believes itself inside something that swallows them.
struct DisguisedNesting {
    const char* szName;
    std::string strPrefix;
};

const DisguisedNesting kDisguises[] = {
    // The quote is taken into the UTF-8 character, so the value runs on.
    {"LeadByteBeforeClosingQuote", "<a b='\xc3''>"},
    {"LeadByteBeforeClosingDoubleQuote", "<a b=\"\xe4\xb8\"\">"},
    // A tag that is no element ends at its first '>', quotes or not.
    {"QuoteInsideNonElementTag", "<a>< \"x>"},
    {"QuoteInsideDoctype", "<a><!DOCTYPE x '>"},
    {"QuoteInsideProcessingInstruction", "<a><?pi '>"},
    // A numeric entity runs to the next ';', over the closing quote.
    {"EntityOverClosingQuote", "<a b='&#x' c='x;'>"},
    // A lead byte in text swallows the '<' of an end tag.
    {"LeadByteSwallowsEndTags", "<a>" + repeated("<e>\xc3</e>", 200)},
    // End tags inside places TinyXML reads over.
    {"EndTagsInComment", "<a><!--" + repeated("</e>", 200) + "-->"},
    {"EndTagsInCdata", "<a><![CDATA[" + repeated("</e>", 200) + "]]>"},
    {"EndTagsInAttribute", "<a b='" + repeated("</e>", 200) + "'>"},
    {"EndTagsInDeclaration", "<?xml version='" + repeated("</e>", 200) + "'?><a>"},
    // End tags before any element are read over at the top level.
    {"StrayEndTagsFirst", repeated("</e>", 200) + "<a>"},
};

class DisguisedNestingTest : public ::testing::TestWithParam<DisguisedNesting> {};

TEST_P(DisguisedNestingTest, BoundIsNeverBelowTinyXmlsOwnDepth)
{
    const std::string strText = GetParam().strPrefix + repeated("<e>", kMeasuredLevels);
    const int nActual = tinyXmlDepth(strText);
    ASSERT_GE(nActual, kMeasuredLevels) << "the text no longer nests in TinyXML";
    EXPECT_GE(StyleDocument::nestingBound(strText.c_str(), 1 << 20), nActual);
}

TEST_P(DisguisedNestingTest, DeepTextIsRefusedWithoutParsing)
{
    const std::string strText = GetParam().strPrefix + repeated("<e>", kHostileLevels);
    for (StyleDocument::OnParseError eMode : {StyleDocument::KeepParsed, StyleDocument::Discard}) {
        StyleDocument objDoc(eMode);
        EXPECT_FALSE(objDoc.LoadMem(strText.c_str(), TIXML_ENCODING_UTF8));
        EXPECT_EQ(nullptr, objDoc.FirstChild());
    }
}

// The merge reads the style and the style-diversity text; neither may take the process down.
TEST_P(DisguisedNestingTest, MergeSurvivesItInEitherDocument)
{
    ScratchRoot objRoot;
    objRoot.makeParent("/tmp/merge_style_ch1.xml");
    const std::string strDeep = GetParam().strPrefix + repeated("<e>", kHostileLevels);
    const std::string strPlain = "<style><tab key=\"image\"><ctl id=\"34\"/></tab></style>";
    for (bool bDeepStyle : {true, false}) {
        ModuleConfig stModule = mergetest::moduleWithDetail("(sensor=AB1234)");
        mergetest::MallocText objStyle(bDeepStyle ? strDeep : strPlain);
        std::string strDiversity = bDeepStyle ? std::string("<block/>") : strDeep;
        testing::internal::CaptureStdout();
        mergeStyle(1, &stModule, objStyle.address(), &strDiversity[0]);
        testing::internal::GetCapturedStdout();
        // Nothing of the deep text is passed on; a deep diversity leaves the style as it was.
        const std::string strMerged = objStyle.get() != nullptr ? objStyle.get() : "";
        EXPECT_EQ(std::string::npos, strMerged.find("<e>"));
        if (!bDeepStyle) {
            EXPECT_EQ((std::vector<std::string>{"image"}), mergetest::tabKeys(strMerged));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DisguisedNestingTest, ::testing::ValuesIn(kDisguises),
                         [](const ::testing::TestParamInfo<DisguisedNesting>& p_stInfo) {
                             return std::string(p_stInfo.param.szName);
                         });

std::string sampleText(const char* p_szRelative)
{
    std::ifstream objIn(std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig/" + p_szRelative,
                        std::ios::binary);
    std::stringstream objText;
    objText << objIn.rdbuf();
    return objText.str();
}

// For a well-formed document every reading agrees: the bound is its depth, so real styles are
// judged by what they are and never refused for readings TinyXML does not take.
TEST(StyleDepthTest, BoundOfWellFormedDocumentsIsTheirDepth)
{
    for (const char* szSample :
         {"style/Style.xml", "style/Style_dome.xml", "style/Style_Thermal.xml",
          "styleDiversity/StyleDiversity.xml", "styleDiversity/StyleDiversity_dome.xml",
          "styleDiversity/StyleDiversity_Thermal.xml"}) {
        const std::string strText = sampleText(szSample);
        ASSERT_FALSE(strText.empty()) << szSample;
        EXPECT_EQ(tinyXmlDepth(strText), StyleDocument::nestingBound(strText.c_str(), 1 << 20))
            << szSample;
    }
    // Every construct at once, as deep as a style may be (the last self-closed element adds
    // the last level).
    const std::string strLimit = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- </x> -->" +
                                 repeated(
                                     "<e a=\"\xe4\xb8\xad\" b='&amp;'>text&#x4e2d;<![CDATA[<]]>"
                                     "<self/>",
                                     StyleDocument::kMaxDepth - 1) +
                                 repeated("</e>", StyleDocument::kMaxDepth - 1);
    EXPECT_EQ(StyleDocument::kMaxDepth, StyleDocument::nestingBound(strLimit.c_str(), 1 << 20));
    StyleDocument objAtLimit;
    EXPECT_TRUE(objAtLimit.LoadMem(strLimit.c_str(), TIXML_ENCODING_UTF8));
    EXPECT_EQ(StyleDocument::kMaxDepth, treeDepth(&objAtLimit));
    const std::string strPastLimit = "<f>" + strLimit + "</f>";
    StyleDocument objPastLimit;
    EXPECT_FALSE(objPastLimit.LoadMem(strPastLimit.c_str(), TIXML_ENCODING_UTF8));
}

// A text with no more element openings than the limit is taken without the whole bound being
// worked out; one past it, in any form a reading can open an element by, is still refused.
TEST(StyleDepthTest, OneOpeningPastTheLimitIsRefusedInEveryForm)
{
    struct Opening {
        const char* szName;
        std::string strOpen;
    };
    const Opening kOpenings[] = {
        {"letter", "<e>"},
        {"underscore", "<_>"},
        {"past ASCII", "<\xc3\xa9>"},
        {"attribute", "<e a='1'>"},
        // Not a letter in the C locale, an element where the locale says so.
        {"digit", "<1>"},
    };
    for (const Opening& stOpening : kOpenings) {
        // Instructions, comments, CDATA and other "<!" tags between the levels open nothing.
        const std::string strBetween = "<?pi?><!-- c --><![CDATA[x]]><!X>";
        const std::string strAtLimit = repeated(stOpening.strOpen, StyleDocument::kMaxDepth);
        const std::string strPastLimit = strAtLimit + strBetween + stOpening.strOpen;
        StyleDocument objPast(StyleDocument::KeepParsed);
        EXPECT_FALSE(objPast.LoadMem(strPastLimit.c_str(), TIXML_ENCODING_UTF8))
            << stOpening.szName;
        EXPECT_EQ(nullptr, objPast.FirstChild()) << stOpening.szName;
        // At the limit TinyXML parses what it can (unclosed, so the parse fails), keeping it.
        StyleDocument objAt(StyleDocument::KeepParsed);
        objAt.LoadMem((strAtLimit + strBetween).c_str(), TIXML_ENCODING_UTF8);
        if (stOpening.strOpen != "<1>") {
            EXPECT_EQ(StyleDocument::kMaxDepth, treeDepth(&objAt)) << stOpening.szName;
        }
    }
}

}  // namespace
