// The id-driven element functions of the style adaptation and their shared tree walk.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "tests/config_style/StyleTestSupport.h"

using namespace styletest;

namespace {

// Controls with id 50 in three tabs; the second holds a nested control of the same id and the
// last has no value.
const char* const kTwoMatches =
    "<style>"
    "<tab key=\"a\"><combo id=\"50\" value=\"1\"><item index=\"1\"/></combo></tab>"
    "<tab key=\"b\"><group><combo id=\"50\" value=\"2\"><item index=\"2\"/>"
    "<slider id=\"50\" value=\"7\"/></combo></group></tab>"
    "<tab key=\"c\"><slider id=\"50\"/></tab>"
    "</style>";

// Adds nothing to StyleTest. The tests under this name call the element functions directly on a
// parsed tree, so no simulated sensor command or range takes part.
class DnaElementTest : public StyleTest {};

TEST_F(DnaElementTest, ValueReaderEndsWithTheLastMatchOutsideOtherMatches)
{
    // The walk goes in document order, so the 1 of tab a is stored first and then overwritten by
    // the 2 of tab b.
    std::unique_ptr<TiXmlDocument> pDoc = parse(kTwoMatches);
    int nValue = -1;
    // The result is 0 with or without a match, so only the output parameter tells what was found.
    EXPECT_EQ(0, getDnaValbyCmdId(pDoc->RootElement(), 50, nValue));
    // The nested 7 is inside a match and never read; the last control has no value.
    EXPECT_EQ(2, nValue);
}

TEST_F(DnaElementTest, ValueReaderLeavesTheValueWhenNothingMatches)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(slider(34, 50)));
    // 42 occurs nowhere in the style. It survives only if a miss writes nothing; a reader that
    // reset its output to 0 first would fail here.
    int nValue = 42;
    EXPECT_EQ(0, getDnaValbyCmdId(pDoc->RootElement(), 35, nValue));
    EXPECT_EQ(42, nValue);
    // A null root counts as a tree without matches: result 0 and the output untouched.
    EXPECT_EQ(0, getDnaValbyCmdId(nullptr, 34, nValue));
    EXPECT_EQ(42, nValue);
}

TEST_F(DnaElementTest, IdsAreReadTheWayAtoiReadsThem)
{
    // atoi stops at the first character that is not a digit, so id 49abc reads as 49 and value 12x
    // as 12, while junk has no digits and reads as 0.
    std::unique_ptr<TiXmlDocument> pDoc =
        parse("<style><a id=\"49abc\" value=\"12x\"/><b id=\"junk\" value=\"9\"/></style>");
    int nValue = -1;
    getDnaValbyCmdId(pDoc->RootElement(), 49, nValue);
    EXPECT_EQ(12, nValue);
    // Asking for 0 therefore finds the junk id. The root has no id at all and must not count as 0:
    // a match there would end the descent and leave nValue at 12.
    getDnaValbyCmdId(pDoc->RootElement(), 0, nValue);
    EXPECT_EQ(9, nValue);
}

TEST_F(DnaElementTest, NodeFinderKeepsTheLastOuterMatch)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(kTwoMatches);
    TiXmlElement* pNode = nullptr;
    // Unlike the value reader, the finder counts a match without a value, so the slider of tab c
    // wins.
    EXPECT_EQ(0, getNodebyCmdId(pDoc->RootElement(), 50, pNode));
    ASSERT_NE(nullptr, pNode);
    // All matches share id 50, so the key of the parent tab is what tells them apart.
    EXPECT_STREQ("c", pNode->Parent()->ToElement()->Attribute("key"));

    // Starts as the root instead of null, so that a finder which clears its output on a miss would
    // be noticed.
    TiXmlElement* pUntouched = pDoc->RootElement();
    EXPECT_EQ(0, getNodebyCmdId(pDoc->RootElement(), 999, pUntouched));
    EXPECT_EQ(pDoc->RootElement(), pUntouched);
}

TEST_F(DnaElementTest, TheRootItselfCanBeTheMatch)
{
    // The root is tested before its children. Its 3 is taken, and the 4 below it lies inside a
    // match and is not read.
    std::unique_ptr<TiXmlDocument> pDoc =
        parse("<style id=\"8\" value=\"3\"><a id=\"8\" value=\"4\"/></style>");
    int nValue = 0;
    getDnaValbyCmdId(pDoc->RootElement(), 8, nValue);
    EXPECT_EQ(3, nValue);
}

TEST_F(DnaElementTest, DeleteNodeRemovesAChildButNeverTheRoot)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(slider(34, 50) + slider(35, 50)));
    TiXmlElement* pRoot = pDoc->RootElement();
    // The first level below the root is the tab, the second its first control, here 34.
    TiXmlElement* pFirst = pRoot->FirstChildElement()->FirstChildElement();

    // A null on either side gives -1 and leaves both controls in place.
    EXPECT_EQ(-1, DeleteNode(nullptr, pFirst));
    EXPECT_EQ(-1, DeleteNode(pRoot, nullptr));
    EXPECT_EQ(2u, choices(pRoot->FirstChildElement()).size());

    // The first argument is the root, not the direct parent, and the control two levels down still
    // goes. Afterwards the checks search by id and no longer touch pFirst.
    EXPECT_EQ(0, DeleteNode(pRoot, pFirst));
    EXPECT_EQ(nullptr, control(*pDoc, 34));
    EXPECT_NE(nullptr, control(*pDoc, 35));

    // Asking to delete the root also returns 0, as a real removal does, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(0, DeleteNode(pRoot, pRoot));
    EXPECT_EQ(pRoot, pDoc->RootElement());
}

TEST_F(DnaElementTest, ModifySwapsTheEnableListOfHighlightAndBacklight)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(
        "<style><tab key=\"e\"><combo id=\"112\" enable_list=\"x\"/>"
        "<combo id=\"128\" enable_list=\"y\"/><combo id=\"34\" enable_list=\"z\"/></tab></style>");
    // Each of the two ids gets the other one as its enable_list: 112 turns x into 128, and 128
    // turns y into 112. Id 34 is neither, so its z stays although the result is 0 as well.
    EXPECT_EQ(0, ModifyNodebyCmdId(pDoc->RootElement(), 112));
    EXPECT_EQ(0, ModifyNodebyCmdId(pDoc->RootElement(), 128));
    EXPECT_EQ(0, ModifyNodebyCmdId(pDoc->RootElement(), 34));
    EXPECT_STREQ("128", control(*pDoc, 112)->Attribute("enable_list"));
    EXPECT_STREQ("112", control(*pDoc, 128)->Attribute("enable_list"));
    EXPECT_STREQ("z", control(*pDoc, 34)->Attribute("enable_list"));
}

TEST_F(DnaElementTest, ModifyActsOnEveryOuterMatchOnly)
{
    std::unique_ptr<TiXmlDocument> pDoc =
        parse("<style><a id=\"112\"><b id=\"112\"/></a><c id=\"112\"/></style>");
    // No control has an enable_list yet, so here the attribute is added and not replaced.
    ModifyNodebyCmdId(pDoc->RootElement(), 112);
    // controls also returns nested matches, in document order: a, b, c. Index 1 is the b inside a,
    // which the walk does not enter.
    std::vector<const TiXmlElement*> vecFound = controls(*pDoc, 112);
    ASSERT_EQ(3u, vecFound.size());
    EXPECT_STREQ("128", vecFound[0]->Attribute("enable_list"));
    EXPECT_EQ(nullptr, vecFound[1]->Attribute("enable_list"));
    EXPECT_STREQ("128", vecFound[2]->Attribute("enable_list"));
}

TEST_F(DnaElementTest, CustomListTakesTheControlsOwnChoices)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(
        style("<combo id=\"49\" value=\"205\"><item index=\"10\"/><label/><item index=\"20\"/>"
              "<item index=\"30\"/></combo>"));
    // The record starts with four entries so that leftovers would show: the count has to become 3,
    // not stay 4 or grow to 7.
    ia_dynamic_params_attr_st stRange = listRange(7, {1, 2, 3, 4});
    // The label has no index and is skipped without ending the list. doDnaStyle treats the same
    // child as an error.
    EXPECT_EQ(0, doCustomizeStyle(pDoc->RootElement(), 49, &stRange));
    EXPECT_EQ(3, stRange.items_cnt);
    EXPECT_EQ(10, stRange.item[0]);
    EXPECT_EQ(20, stRange.item[1]);
    EXPECT_EQ(30, stRange.item[2]);
    EXPECT_EQ(10, stRange.min_val);
    EXPECT_EQ(30, stRange.max_val);
    // The customizing step rewrites the list and its bounds but leaves default_val to the caller.
    EXPECT_EQ(7, stRange.default_val);
}

TEST_F(DnaElementTest, CustomListOfAControlWithoutChoicesIsEmpty)
{
    // A slider has no item children, so nothing is collected and the two old entries stop
    // counting.
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(slider(49, 205)));
    ia_dynamic_params_attr_st stRange = listRange(7, {5, 6});
    EXPECT_EQ(0, doCustomizeStyle(pDoc->RootElement(), 49, &stRange));
    // The count is the sign of an empty list; a max_val of 0 could just as well come from a real
    // choice.
    EXPECT_EQ(0, stRange.items_cnt);
    EXPECT_EQ(0, stRange.max_val);
    // With nothing appended the first entry still holds what it held.
    EXPECT_EQ(5, stRange.min_val);
}

TEST_F(DnaElementTest, CustomListKeepsAtMostSixtyFourChoices)
{
    std::string strChoices;
    // Each index equals its position, so the last entry that fits holds the capacity itself and
    // can be compared with the constant below.
    for (int i = 1; i <= 100; ++i)
        strChoices += "<item index=\"" + std::to_string(i) + "\"/>";
    std::unique_ptr<TiXmlDocument> pDoc =
        parse(style("<combo id=\"49\" value=\"201\">" + strChoices + "</combo>"));
    ia_dynamic_params_attr_st stRange = {};
    EXPECT_EQ(0, doCustomizeStyle(pDoc->RootElement(), 49, &stRange));
    EXPECT_EQ(IA_DYNAMIC_ITEM_MAX, stRange.items_cnt);
    EXPECT_EQ(1, stRange.min_val);
    // A 100 here would mean that choices beyond the capacity still moved the upper bound.
    EXPECT_EQ(IA_DYNAMIC_ITEM_MAX, stRange.max_val);
}

TEST_F(DnaElementTest, AdaptingWritesTheDefaultAndDropsDisallowedChoices)
{
    // The value 9 becomes the default 3, and 0, 4 and 5 are dropped. 4 and 5 are neighbours, so a
    // loop that lost its place after a removal would leave 5 behind.
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(combo(2369, 9, {0, 1, 2, 3, 4, 5})));
    ia_dynamic_params_attr_st stRange = listRange(3, {1, 2, 3});
    EXPECT_EQ(0, doDnaStyle(pDoc->RootElement(), 2369, &stRange));
    EXPECT_EQ("3", valueOf(control(*pDoc, 2369)));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), choices(control(*pDoc, 2369)));
}

// Only the first items_cnt entries count, whatever the rest of the record holds.
TEST_F(DnaElementTest, AdaptingLooksOnlyAtTheCountedItems)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(combo(768, 0, {0, 1, 2})));
    ia_dynamic_params_attr_st stRange = listRange(0, {0, 1, 2});
    // The array still holds 1 and 2 behind the count, and both must be ignored.
    stRange.items_cnt = 1;
    doDnaStyle(pDoc->RootElement(), 768, &stRange);
    EXPECT_EQ((std::vector<std::string>{"0"}), choices(control(*pDoc, 768)));
}

TEST_F(DnaElementTest, AChoiceWithoutIndexStopsTheWholeWalk)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(
        "<style><tab key=\"a\"><combo id=\"50\" value=\"0\"><item index=\"9\"/><label/>"
        "<item index=\"8\"/></combo></tab>"
        "<tab key=\"b\">" +
        combo(50, 0, {1, 9}) + "</tab></style>");
    ia_dynamic_params_attr_st stRange = listRange(1, {1});
    // The default is written before the choices are filtered, so a control that fails halfway
    // already has its new value.
    EXPECT_EQ(-1, doDnaStyle(pDoc->RootElement(), 50, &stRange));

    std::vector<const TiXmlElement*> vecFound = controls(*pDoc, 50);
    ASSERT_EQ(2u, vecFound.size());
    // The first control lost its disallowed 9, kept what follows the label, and the second
    // control was never reached.
    EXPECT_EQ("1", valueOf(vecFound[0]));
    // The dash stands for the label, the child without an index. The 8 is not allowed either but
    // comes after the stop.
    EXPECT_EQ((std::vector<std::string>{"-", "8"}), choices(vecFound[0]));
    EXPECT_EQ("0", valueOf(vecFound[1]));
    EXPECT_EQ((std::vector<std::string>{"1", "9"}), choices(vecFound[1]));
}

TEST_F(DnaElementTest, AdaptingActsOnEveryMatchingControl)
{
    std::unique_ptr<TiXmlDocument> pDoc =
        parse("<style><tab key=\"a\">" + combo(50, 0, {1, 2, 4}) + "</tab><tab key=\"b\"><group>" +
              combo(50, 0, {2, 3}) + "</group></tab></style>");
    ia_dynamic_params_attr_st stRange = listRange(2, {1, 2});
    EXPECT_EQ(0, doDnaStyle(pDoc->RootElement(), 50, &stRange));
    std::vector<const TiXmlElement*> vecFound = controls(*pDoc, 50);
    ASSERT_EQ(2u, vecFound.size());
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), choices(vecFound[0]));
    // Filtering only removes: 1 is allowed too, but this control never offered it, so it is not
    // added.
    EXPECT_EQ((std::vector<std::string>{"2"}), choices(vecFound[1]));
    EXPECT_EQ("2", valueOf(vecFound[0]));
    EXPECT_EQ("2", valueOf(vecFound[1]));
}

TEST_F(DnaElementTest, NullArgumentsGiveAClearResult)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(combo(50, 0, {1})));
    ia_dynamic_params_attr_st stRange = listRange(1, {1});
    // A null tree means nothing to do and gives 0, while a null range is an error and gives -1.
    EXPECT_EQ(0, doDnaStyle(nullptr, 50, &stRange));
    EXPECT_EQ(-1, doDnaStyle(pDoc->RootElement(), 50, nullptr));
    EXPECT_EQ(0, doCustomizeStyle(nullptr, 50, &stRange));
    EXPECT_EQ(-1, doCustomizeStyle(pDoc->RootElement(), 50, nullptr));
    EXPECT_EQ(0, ModifyNodebyCmdId(nullptr, 112));
    // The null range is noticed before anything is written, so the control keeps its 0.
    EXPECT_EQ("0", valueOf(control(*pDoc, 50)));
}

}  // namespace
