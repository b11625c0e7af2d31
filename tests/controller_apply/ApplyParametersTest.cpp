// Tests of applying parameters: the per-record rules, the entries and the named setters.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

#include "host/HostTestControls.h"
#include "tests/controller_apply/ApplyTestSupport.h"

using namespace applytest;

namespace {

// These two fill the option field of the expected calls, so a test can tell a value sent to the
// library from a query made to it.
const int kSet = IA_CMD_OPT_SET;
const int kGet = IA_CMD_OPT_GET;

// Maps the camera path into the scratch root and reads the file in binary, so the bytes can be
// compared with KeyVal rows. A file that cannot be opened yields an empty string, which is how the
// mirror tests below show that nothing was written.
std::string fileBytes(const ScratchRoot& p_objRoot, const char* p_szCameraPath)
{
    std::ifstream in(p_objRoot.path(p_szCameraPath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ApplyTest, BrightnessTextIsSentOnChannelZeroStoredAndFlushed)
{
    // The first argument is the number of user schemes and the second the current one. The factory
    // table follows the user schemes, so here schemes 0 and 1 are user tables and table 2 is the
    // factory table.
    layout(2, 0);
    EXPECT_EQ(0, m_pCtl->setParameters(std::string("(34,60)"), true));
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(0, vecCalls[0].channel);
    EXPECT_EQ((Sent{34, kSet, 60}), sent()[0]);
    EXPECT_EQ(60, cached(0, 34));
    EXPECT_EQ(50, cached(1, 34));
    EXPECT_EQ(50, cached(2, 34));

    // Only flush writes the file: scheme 0's rows, 8 bytes each, 34 = 60 in row 5.
    m_objRoot.makeParent(kScheme0File);
    // Storing a value changes the table in memory alone; the file gets the whole table of the
    // current scheme, not just the changed row.
    EXPECT_EQ(0, m_pCtl->flush());
    std::string strFile = fileBytes(m_objRoot, kScheme0File);
    ASSERT_EQ(defaultRows().size() * sizeof(KeyVal), strFile.size());
    KeyVal stRow5;
    // Row 5 starts at byte 40. The size assertion above ends the test on a shorter file, so this
    // copy stays inside the string, and memcpy avoids any assumption about the alignment of the
    // string's buffer.
    memcpy(&stRow5, strFile.data() + 5 * sizeof(KeyVal), sizeof(stRow5));
    EXPECT_EQ(34u, stRow5.key);
    EXPECT_EQ(60, stRow5.value);
}

// The save flag decides two things: whether a value equal to the stored one is skipped, and
// whether the value is stored after it was carried out. The four cases are the combinations of
// that flag with an equal and a changed value, from a stored 50.
TEST_F(ApplyTest, UnchangedValuesAreSkippedOnlyWhenSaving)
{
    struct Case {
        bool bSave;
        int nValue;
        bool bSent;
        int nCachedAfter;
    };
    const Case cases[] = {
        {true, 50, false, 50},  // same as scheme 0: nothing happens
        {false, 50, true, 50},  // forced: carried out, cache untouched
        {false, 70, true, 50},  // forced: carried out, nothing stored
        {true, 70, true, 70},   // changed: carried out and stored
    };
    layout(1, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bSave << "/" << k.nValue);
        // Each case starts from a stored 50 and an empty call record, whatever the case before it
        // left behind.
        setCached(0, 34, 50);
        sim::clearCalls();
        EXPECT_EQ(0, m_pCtl->setParameter(34, k.nValue, k.bSave));
        std::vector<Sent> vecExpected;
        if (k.bSent)
            vecExpected.push_back({34, kSet, k.nValue});
        EXPECT_EQ(vecExpected, sent());
        EXPECT_EQ(k.nCachedAfter, cached(0, 34));
    }
}

TEST_F(ApplyTest, OneNewlineFollowsTheLastRecordAndNoneAFailure)
{
    layout(1, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m_pCtl->setParameter(34, 70, true));
    EXPECT_EQ("\n", testing::internal::GetCapturedStdout());

    // The injected -3 is the library's result. The entry does not pass it on but answers with the
    // negated key, -34. The value is 80 because a repeated 70 would be skipped as unchanged and
    // the handler would not run.
    sim::injectResult(34, kSet, -3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(-34, m_pCtl->setParameter(34, 80, true));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// Key 8000 set in scheme 0 acts on the whole controller: the value goes into scheme 0 as given,
// the other user schemes get the same mode or 0, and the two flags follow the value. With 7,
// scheme 0 holds 7, schemes 1 to 3 hold 0 and both flags are off.
TEST_F(ApplyTest, SchemeModeInSchemeZeroSetsTheFlagsAndTheOtherSchemes)
{
    struct Case {
        int nValue;
        int nOthers;
        bool bByTime;
        bool bByDN;
    };
    // The order matters because the tables are laid out once for all cases: 7 has to clear the
    // flag that 2 set, and 0 the one that 1 set. Sorted by value, the cases would not show both
    // flags being cleared.
    const Case cases[] = {
        {2, 2, false, true}, {7, 0, false, false}, {1, 1, true, false}, {0, 0, false, false}};
    layout(4, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nValue);
        EXPECT_EQ(0, m_pCtl->setParameter(8000, k.nValue, true));
        EXPECT_EQ(k.nValue, cached(0, 8000));
        // Tables 1 to 3 are the remaining user schemes; table 4 is the factory table and is
        // checked on its own.
        for (u32 s = 1; s < 4; ++s)
            EXPECT_EQ(k.nOthers, cached(s, 8000)) << "scheme " << s;
        EXPECT_EQ(0, cached(4, 8000)) << "the factory table keeps its mode";
        EXPECT_EQ(k.bByTime, m_pCtl->m_bSchemeByTime.load());
        EXPECT_EQ(k.bByDN, m_pCtl->m_bSchemeByDN.load());
    }
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ApplyTest, SchemeModeInAnotherSchemeIsOnlyStored)
{
    layout(4, 2);
    // The flag is preset against the value sent: in scheme 0 a mode of 1 would turn m_bSchemeByDN
    // off and m_bSchemeByTime on, so any such side effect shows in the checks below.
    m_pCtl->m_bSchemeByDN = true;
    EXPECT_EQ(0, m_pCtl->setParameter(8000, 1, true));
    EXPECT_EQ(1, cached(2, 8000));
    for (u32 s : {0u, 1u, 3u, 4u})
        EXPECT_EQ(0, cached(s, 8000)) << "scheme " << s;
    EXPECT_TRUE(m_pCtl->m_bSchemeByDN.load());
    EXPECT_FALSE(m_pCtl->m_bSchemeByTime.load());
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ApplyTest, ScheduleAndPlaceholderKeysAreOnlyStored)
{
    layout(1, 0);
    // For these keys a forced set has no effect at all: nothing is sent and, as nothing is saved,
    // the 9 is lost while the entry still answers 0.
    for (u32 nKey : {8001u, 8002u, 8003u, 8004u, 10u, 11u, 13u}) {
        SCOPED_TRACE(nKey);
        EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(nKey), 7, true));
        EXPECT_EQ(7, cached(0, nKey));
        EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(nKey), 9, false));
        EXPECT_EQ(7, cached(0, nKey));
    }
    EXPECT_TRUE(sim::calls().empty());
}

// Two keys share one setting, and the light type in row 224 decides which of them is in force. The
// other is dropped, yet the entry answers 0. The key in force is sent with the command of the
// pair's first key, and its value lands in both rows. With type 2, key 168 set to 1 sends command
// 161 and leaves 161 and 168 at 1, while key 161 changes nothing.
TEST_F(ApplyTest, LightTypePairsCarryOutTheKeyInForceThroughTheFirstKeysRow)
{
    struct Case {
        int nLightType;
        int nKey;
        int nValue;
        std::vector<Sent> vecSent;
        u32 nFirst;
        u32 nSecond;
        int nFirstAfter;
        int nSecondAfter;
    };
    // The command sent need not be the first key's number: 171 and 174 send 169 and 172, and 204
    // goes through the row of 173, which sends 171. A command may therefore equal the key of
    // another pair.
    const Case cases[] = {
        {2, 161, 1, {}, 161, 168, 0, 0},
        {2, 168, 1, {{161, kSet, 1}}, 161, 168, 1, 1},
        {0, 175, 3, {}, 171, 175, 0, 0},
        {0, 171, 3, {{169, kSet, 3}}, 171, 175, 3, 3},
        {1, 163, 20, {{163, kSet, 20}}, 163, 200, 20, 20},
        {2, 200, 20, {{163, kSet, 20}}, 163, 200, 20, 20},
        {2, 201, 5, {{165, kSet, 5}}, 165, 201, 5, 5},  // no map row: 165's row serves
        {0, 202, 5, {}, 167, 202, 0, 0},
        {0, 174, 9, {{172, kSet, 9}}, 174, 205, 9, 9},
        {2, 204, 4, {{171, kSet, 4}}, 173, 204, 4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.nLightType << " key " << k.nKey);
        // Fresh tables are needed because cases share pairs. With the rows of the case before, 200
        // set to 20 would find 20 already stored and be skipped. The record of calls must also be
        // empty once layout returns, as nothing here clears it.
        m_pCtl->releaseTables();
        layout(1, 0);
        setCached(0, 224, k.nLightType);
        EXPECT_EQ(0, m_pCtl->setParameter(k.nKey, k.nValue, true));
        EXPECT_EQ(k.vecSent, sent());
        EXPECT_EQ(k.nFirstAfter, cached(0, k.nFirst));
        EXPECT_EQ(k.nSecondAfter, cached(0, k.nSecond));
    }
}

TEST_F(ApplyTest, FailedSecondPairKeyReturnsTheFirstKeyAndKeepsTheCopy)
{
    layout(1, 0);
    setCached(0, 224, 2);
    sim::injectResult(161, kSet, -1);
    // The caller passed 168 but gets -161, since the record was carried out under the pair's first
    // key. After this failure the two rows differ, 161 at 1 and 168 at 0, until a later set brings
    // them together.
    EXPECT_EQ(-161, m_pCtl->setParameter(168, 1, true));
    EXPECT_EQ(1, cached(0, 161)) << "the partner copy is made before the handler runs";
    EXPECT_EQ(0, cached(0, 168)) << "the failed record itself is not stored";
}

TEST_F(ApplyTest, PairCopiesAreSkippedWhileNoSchemeIsCurrent)
{
    layout(2, -1);
    // A snapshot of all tables shows a stray write wherever it lands, not just in the rows of the
    // keys used here.
    std::vector<KeyVal> vecBefore = allTables();
    EXPECT_EQ(0, m_pCtl->setParameter(171, 3, true));
    // Without a current scheme there is no row 224 to read, so the light type counts as 0. That
    // puts 171 in force and leaves 168 out, and both calls answer 0.
    EXPECT_EQ(0, m_pCtl->setParameter(168, 1, true));  // light type 0 without a scheme: dropped
    EXPECT_EQ((std::vector<Sent>{{169, kSet, 3}}), sent());
    EXPECT_EQ(vecBefore, allTables()) << "no table was written";
}

TEST_F(ApplyTest, PairCopyReachesTheFactoryTableWhileItIsCurrent)
{
    // With two user schemes index 2 is the factory table, so this makes the factory table current.
    layout(2, 2);
    // The entry answers 0 although its own row is not stored. The partner copy takes another way
    // than the store and is not refused, which leaves 175 at 3 and 171 at 0.
    EXPECT_EQ(0, m_pCtl->setParameter(171, 3, true));
    EXPECT_EQ((std::vector<Sent>{{169, kSet, 3}}), sent());
    EXPECT_EQ(3, cached(2, 175)) << "the partner row takes the copy";
    EXPECT_EQ(0, cached(2, 171)) << "the factory table refuses the store itself";
    EXPECT_EQ(0, cached(0, 175));
    EXPECT_EQ(0, cached(1, 175));
}

TEST_F(ApplyTest, LightTypeSetEarlierInTheArrayDecidesOnlyWhenSaved)
{
    layout(1, 0);
    // Records are applied one by one, and each sees the rows the earlier ones stored. Saved, 224
    // holds 2 by the time 168 is looked at, so 168 is in force and goes out as command 161.
    KeyVal arrSaved[] = {{224, 2}, {168, 1}};
    EXPECT_EQ(0, m_pCtl->setParameters(arrSaved, 2, true));
    EXPECT_EQ((std::vector<Sent>{{224, kSet, 2}, {161, kSet, 1}}), sent());
    EXPECT_EQ(1, cached(0, 161));
    EXPECT_EQ(1, cached(0, 168));

    m_pCtl->releaseTables();
    layout(1, 0);
    // Forced, the 2 for 224 is sent but its row keeps the default, under which 168 is not in
    // force. The second record is dropped without an error.
    KeyVal arrForced[] = {{224, 2}, {168, 1}};
    EXPECT_EQ(0, m_pCtl->setParameters(arrForced, 2, false));
    EXPECT_EQ((std::vector<Sent>{{224, kSet, 2}}), sent());
    EXPECT_EQ(0, cached(0, 161));
    EXPECT_EQ(0, cached(0, 168));
}

// While the power is limited, the strengths of 163 and 167 may add up to 100 at most. With 70 in
// the partner's row, 30 passes at exactly 100 and 40 is refused at 110, before anything is sent
// for that record.
TEST_F(ApplyTest, InfraredBudgetRefusesStrengthsAboveOneHundred)
{
    struct Case {
        bool bLimited;
        u32 nPartner;
        int nPartnerVal;
        std::vector<KeyVal> vecRecords;
        int nResult;
        std::vector<Sent> vecSent;
    };
    // A refusal answers with the negated key of the array's first record, not of the refused one:
    // (34,60)(163,40) gives -34, although 34 was sent and it is 163 that broke the budget. The
    // result does not tell a caller where the array stopped.
    const Case cases[] = {
        {true, 167, 70, {{163, 40}}, -163, {}},
        {true, 167, 70, {{163, 30}}, 0, {{163, kSet, 30}}},
        {true, 167, 70, {{34, 60}, {163, 40}}, -34, {{34, kSet, 60}}},
        {true, 167, 50, {{163, -100}}, -163, {}},  // -50 as unsigned is far above 100
        {true, 163, 20, {{167, 90}}, -167, {}},
        {true, 167, -1, {{163, 200}}, 0, {{163, kSet, 200}}},  // -1 counts as unknown
        {false, 167, 70, {{163, 40}}, 0, {{163, kSet, 40}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "partner " << k.nPartner << "=" << k.nPartnerVal);
        m_pCtl->releaseTables();
        layout(1, 0);
        m_pCtl->m_bisLimitedIrPower = k.bLimited;
        setCached(0, k.nPartner, k.nPartnerVal);
        // The entry takes records it may write to, as a handler can adjust a value, so it gets a
        // copy and the case stays constant.
        std::vector<KeyVal> vecRecords = k.vecRecords;
        EXPECT_EQ(k.nResult, m_pCtl->setParameters(vecRecords.data(),
                                                   static_cast<u32>(vecRecords.size()), true));
        EXPECT_EQ(k.vecSent, sent());
        u32 nKey = vecRecords.back().key;
        // A refused record leaves its row at the default of 0. The value is read back from the
        // copy, so the check holds the row against what the entry left in the record.
        EXPECT_EQ(k.nResult == 0 ? vecRecords.back().value : 0, cached(0, nKey));
    }
}

// When the table has no row for the partner key, its strength is queried from the library and
// takes part in the same sum: 80 and 40 make 120 and are refused, 60 and 40 make 100 and pass. If
// the query fails, the budget is not applied and the set goes ahead.
TEST_F(ApplyTest, InfraredBudgetAsksTheLibraryForAPartnerTheTableLacks)
{
    struct Case {
        int nKey;
        int nPartner;
        bool bQueryFails;
        int nLibraryVal;
        int nResult;
        const char* szLine;
    };
    const Case cases[] = {
        {163, 167, false, 80, -163, "### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n"},
        {167, 163, false, 80, -167, "### KEY_IR_MANUAL_STRG_NEAR doIaCmd sucess\n"},
        {163, 167, false, 60, 0, "### KEY_IR_MANUAL_STRG_FAR doIaCmd sucess\n"},
        {163, 167, true, 80, 0, "### KEY_IR_MANUAL_STRG_FAR doIaCmd error\n"},
        {167, 163, true, 80, 0, "### KEY_IR_MANUAL_STRG_NEAR doIaCmd error\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nKey << (k.bQueryFails ? " failing" : ""));
        std::vector<KeyVal> vecRows;
        // Leaving the partner's row out of the layout forces the query; with the row present its
        // value would be used instead.
        for (const KeyVal& stRow : defaultRows()) {
            if (stRow.key != static_cast<u32>(k.nPartner))
                vecRows.push_back(stRow);
        }
        m_pCtl->releaseTables();
        layout(1, 0, vecRows);
        // Drops the query failure a previous case injected, so that a case without one gets a real
        // answer.
        sim::clearInjections();
        m_pCtl->m_bisLimitedIrPower = true;
        sim::setValue(0, k.nPartner, k.nLibraryVal);
        if (k.bQueryFails)
            sim::injectResult(k.nPartner, kGet, -2);
        testing::internal::CaptureStdout();
        EXPECT_EQ(k.nResult, m_pCtl->setParameter(k.nKey, 40, true));
        std::string strOut = testing::internal::GetCapturedStdout();
        // The search needs an exact match, so the expected text keeps the spelling the controller
        // prints.
        EXPECT_NE(std::string::npos, strOut.find(k.szLine)) << strOut;
        std::vector<Sent> vecSent = sent();
        ASSERT_FALSE(vecSent.empty());
        // The query has to come first, since the set depends on its answer. A refused strength
        // leaves the query as the single call; a permitted one adds the set, which makes two.
        EXPECT_EQ(k.nPartner, vecSent[0].cmd);
        EXPECT_EQ(kGet, vecSent[0].opt);
        EXPECT_EQ(k.nResult == 0 ? 2u : 1u, vecSent.size());
        // The failed query is reported on the console but does not reach the caller, who gets 0
        // from the set that follows.
        if (k.bQueryFails) {
            EXPECT_NE(std::string::npos, strOut.find("[sensor assert]")) << strOut;
            EXPECT_NE(std::string::npos,
                      strOut.find("get key(" + std::to_string(k.nPartner) + ") val from 2a err"))
                << strOut;
        }
    }
}

// While the schemes follow day and night, sharing runs one way. Scheme 0 carries a value out and
// copies it to scheme 1, so 12 lands in both. Scheme 1 stores it for itself and sends nothing, so
// its 10 leaves scheme 0 at 30.
TEST_F(ApplyTest, DayNightSettingsAreSharedByTheDayAndNightSchemes)
{
    layout(2, 1);
    m_pCtl->m_bSchemeByDN = true;
    EXPECT_EQ(0, m_pCtl->setParameter(145, 10, true));
    EXPECT_TRUE(sim::calls().empty()) << "the night scheme does not carry them out";
    EXPECT_EQ(10, cached(1, 145));
    EXPECT_EQ(30, cached(0, 145));

    m_pCtl->m_nCurScheme = 0;
    EXPECT_EQ(0, m_pCtl->setParameter(145, 12, true));
    EXPECT_EQ((std::vector<int>{145}), sentCmds());
    EXPECT_EQ(12, cached(0, 145));
    EXPECT_EQ(12, cached(1, 145));

    // Forced: carried out and copied into scheme 1, scheme 0 keeps its value.
    sim::clearCalls();
    EXPECT_EQ(0, m_pCtl->setParameter(144, 2, false));
    EXPECT_EQ((std::vector<Sent>{{144, kSet, 2}}), sent());
    EXPECT_EQ(0, cached(0, 144));
    // The copy into scheme 1 does not depend on the save flag. After a forced set the two schemes
    // therefore disagree: 2 in scheme 1 and 0 in scheme 0.
    EXPECT_EQ(2, cached(1, 144));
}

// The tables and the current scheme are those of the test above, but m_bSchemeByDN is not switched
// on. Scheme 1 then sends the value itself and scheme 0 gets no part of it.
TEST_F(ApplyTest, DayNightSettingsAreOrdinaryWhenSchemesDoNotFollowDayAndNight)
{
    layout(2, 1);
    EXPECT_EQ(0, m_pCtl->setParameter(144, 2, true));
    EXPECT_EQ((std::vector<Sent>{{144, kSet, 2}}), sent());
    EXPECT_EQ(2, cached(1, 144));
    EXPECT_EQ(0, cached(0, 144));
}

TEST_F(ApplyTest, ThermalChannelCarriesOutItsFourKeysDirectly)
{
    struct Case {
        int nKey;
        std::vector<int> vecLibrary;
        std::vector<std::pair<int, int>> vecNotes;
    };
    // All four keys notify the video module, but just 2384 and 2416 also call the library. For
    // 8201 and 8217 an empty list of library calls is the expected outcome.
    const Case cases[] = {
        {2384, {2384}, {{2384, 1}}},
        {2416, {2416}, {{2416, 1}}},
        {8201, {}, {{8201, 1}}},
        {8217, {}, {{8217, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nKey);
        m_pCtl->releaseTables();
        layout(1, 0);
        m_pCtl->m_bThermal = true;
        m_objVideo.clearNotifications();
        sim::clearInjections();
        EXPECT_EQ(0, m_pCtl->setParameter(k.nKey, 1, true));
        EXPECT_EQ(k.vecLibrary, sentCmds());
        EXPECT_EQ(k.vecNotes, notified(m_objVideo));
        EXPECT_EQ(1, cached(0, k.nKey));

        // The direct call's result does not count: refused, the value is still stored.
        sim::clearCalls();
        // Both routes are made to refuse, so neither can hide a failure of the other. The value
        // changes to 2 because a second 1 would be skipped as unchanged.
        sim::injectResult(k.nKey, kSet, -4);
        m_objVideo.refuseKey(k.nKey, -9);
        EXPECT_EQ(0, m_pCtl->setParameter(k.nKey, 2, true));
        EXPECT_EQ(2, cached(0, k.nKey));
        // A result of 0 takes the refusal back, so it does not outlast its case in the video
        // module the cases share.
        m_objVideo.refuseKey(k.nKey, 0);
    }
}

TEST_F(ApplyTest, ThermalKeysOnAnOrdinaryChannelGoThroughTheMap)
{
    layout(1, 0);
    sim::injectResult(2384, kSet, -4);
    // Through the map the library's result counts: the set fails and nothing is stored. The video
    // module is still told of the new value, so a notification does not prove that the library
    // accepted it.
    EXPECT_EQ(-2384, m_pCtl->setParameter(2384, 1, true));
    EXPECT_EQ(0, cached(0, 2384));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2384, 1}}), notified(m_objVideo));

    m_objVideo.clearNotifications();
    sim::clearCalls();
    // On an ordinary channel 8201 is a plain library command without a notification, the reverse
    // of its handling on a thermal channel.
    EXPECT_EQ(0, m_pCtl->setParameter(8201, 1, true));
    EXPECT_EQ((std::vector<Sent>{{8201, kSet, 1}}), sent());
    EXPECT_TRUE(m_objVideo.notifications().empty());
}

// Any result other than 0 stops the array, a positive 3 included, and the entry answers with the
// negated key of the failing record. There is no rollback: 34 stays sent and stored, 2337 keeps
// its old value and 2353 is not reached.
TEST_F(ApplyTest, FailingHandlerStopsTheArrayAtItsRecord)
{
    struct Case {
        int nInjected;
        bool bReported;
    };
    const Case cases[] = {{-1, true}, {-4, true}, {-5, true}, {-9, false}, {3, false}};
    // The level is the same for all cases, so a missing report comes from the library's result and
    // not from suppressed output.
    setDebugLevel(6);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nInjected);
        m_pCtl->releaseTables();
        layout(1, 0);
        sim::clearInjections();
        sim::injectResult(2337, kSet, k.nInjected);
        KeyVal arrRecords[] = {{34, 60}, {2337, 70}, {2353, 80}};
        testing::internal::CaptureStdout();
        EXPECT_EQ(-2337, m_pCtl->setParameters(arrRecords, 3, true));
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ((std::vector<int>{34, 2337}), sentCmds());
        EXPECT_EQ(60, cached(0, 34));
        EXPECT_EQ(50, cached(0, 2337));
        EXPECT_EQ(50, cached(0, 2353));
        std::string strReport =
            "set KEY_SATURATION (2337,70) func:&ISensorController::doIaCmd "
            "ia_cmd:2337 ~~~failed ia_ret=" +
            std::to_string(k.nInjected) + "\n";
        EXPECT_EQ(k.bReported, strOut.find(strReport) != std::string::npos) << strOut;
        EXPECT_EQ(k.bReported, strOut.find("[sensor err]") != std::string::npos);
    }
}

TEST_F(ApplyTest, UnknownKeyIsReportedAndSentAsItsOwnCommand)
{
    layout(1, 0);
    setDebugLevel(6);
    sim::setValue(0, 7, 0);  // a sensor that has a command 7 of its own
    testing::internal::CaptureStdout();
    // The entry answers 0 because the sensor took the command. That the table has no row for key
    // 7, and so nothing was stored, shows in the trace alone.
    EXPECT_EQ(0, m_pCtl->setParameter(7, 5, true));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<Sent>{{7, kSet, 5}}), sent());
    // Each piece is searched for by itself, so other output may stand between them. The last two
    // end at "line:" to stay independent of the line number that follows.
    const char* const arrExpected[] = {
        "-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)   ~~~Assertion failed.\n",
        "p_pKeyval[0].key(7)",
        "\33[0m\33[32mnot find (7) \n\33[0m",
        "\33[0m\33[31m====================== set unknow key (7,5) "
        "func:ISensorController::doIaCmd ia_cmd:7 =====================\n\33[0m",
        "SET_KEY_VAL FAILED, m_nCurScheme(0), p_pKeyval[0].key(7), p_pKeyval[0].value(5),  "
        "maybe jixin\n",
        // The reports name the routine the field knows, whichever step of it made them.
        "[sensor assert] file:ISensorController.cpp fun:setParameters line:",
        "[sensor dbg] file:ISensorController.cpp fun:setParameters line:",
    };
    for (const char* szExpected : arrExpected)
        EXPECT_NE(std::string::npos, strOut.find(szExpected)) << szExpected << "\n" << strOut;
}

TEST_F(ApplyTest, UnknownKeyRefusedByTheSensorIsNotStored)
{
    layout(1, 0);
    // Nothing gives the simulator a command 7 here, so it answers SIM_IA_ERR_COMMAND. The caller
    // sees the negated key instead of that code.
    EXPECT_EQ(-7, m_pCtl->setParameter(7, 5, true));
    EXPECT_EQ((std::vector<Sent>{{7, kSet, 5}}), sent());
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(SIM_IA_ERR_COMMAND, vecCalls[0].result);
    int nValue = 0;
    EXPECT_FALSE(sim::getStoredValue(0, 7, nValue));
}

// Keys count from 1 and stay below 2^31: key 0 would answer success for a refusal (-0), the
// others a positive number, and the smallest int no negative at all. Each is refused before
// anything is sent or stored, whether the sensor would take the number or refuse it, and
// even where the table holds it.
TEST_F(ApplyTest, KeysOutOfRangeAreRefusedWithoutACallOrAStore)
{
    const int arrKeys[] = {0, -1, -34, INT_MIN};
    std::vector<KeyVal> vecRows = defaultRows();
    // Keys are unsigned in the tables, so the cast wraps the negative ones: -1 becomes 4294967295
    // and INT_MIN becomes 2147483648. Their rows hold 3, which differs from the 7 sent below, so a
    // set cannot pass as unchanged.
    for (int nKey : arrKeys)
        vecRows.push_back({static_cast<u32>(nKey), 3});
    layout(1, 0, vecRows);
    const std::vector<KeyVal> vecBefore = allTables();
    for (bool bSensorTakesIt : {true, false}) {
        for (int nKey : arrKeys) {
            SCOPED_TRACE(testing::Message() << "key " << nKey << (bSensorTakesIt ? " taken" : ""));
            sim::clearInjections();
            if (bSensorTakesIt)
                sim::setValue(0, nKey, 0);
            else
                sim::injectResult(nKey, kSet, SIM_IA_ERR_COMMAND);
            KeyVal arrRecord[] = {{static_cast<u32>(nKey), 7}};
            std::string strText = "(" + std::to_string(nKey) + ",7)";
            // The refusal is a fixed -1 for each of these keys rather than a negated key. The
            // single record, the text and the array are tried, and the forced way too, because the
            // range rule has to hold for all of them.
            EXPECT_EQ(-1, m_pCtl->setParameter(nKey, 7, true));
            EXPECT_EQ(-1, m_pCtl->setParameter(nKey, 7, false));
            EXPECT_EQ(-1, m_pCtl->setParameters(strText, true));
            EXPECT_EQ(-1, m_pCtl->setParameters(arrRecord, 1, true));
            EXPECT_EQ(7, arrRecord[0].value);
        }
    }
    sim::clearInjections();
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_TRUE(m_objVideo.notifications().empty());
    EXPECT_EQ(vecBefore, allTables());

    // In an array the records before the refused one are applied, those after it untouched.
    KeyVal arrRecords[] = {{34, 60}, {0, 7}, {2337, 61}};
    // The answer is -1 although the first record was applied, so a caller cannot take it to mean
    // that nothing changed.
    EXPECT_EQ(-1, m_pCtl->setParameters(arrRecords, 3, true));
    EXPECT_EQ((std::vector<Sent>{{34, kSet, 60}}), sent());
    EXPECT_EQ(60, cached(0, 34));
    EXPECT_EQ(50, cached(0, 2337));
}

TEST_F(ApplyTest, TracesOfAppliedRecordsNeedALevelAboveFive)
{
    layout(1, 0);
    sim::setValue(0, 7, 0);  // a sensor that has a command 7 of its own
    // First without a level switch, then at level 5.
    for (bool bLevelFive : {false, true}) {
        SCOPED_TRACE(bLevelFive ? "level 5" : "no level");
        // The level is not set back within the test, so the pass without one has to come first.
        // Level 5 is the boundary: the same traces do appear in the tests that use level 6.
        if (bLevelFive)
            setDebugLevel(5);
        testing::internal::CaptureStdout();
        // The same value can be sent in both passes because the table has no row for key 7, and so
        // there is no stored value to skip against.
        EXPECT_EQ(0, m_pCtl->setParameter(7, 5, true));
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, strOut.find("~~~Assertion failed."))
            << "assertions always show";
        EXPECT_EQ(std::string::npos, strOut.find("not find"));
        EXPECT_EQ(std::string::npos, strOut.find("======================"));
        EXPECT_EQ(std::string::npos, strOut.find("SET_KEY_VAL FAILED"));
    }
}

TEST_F(ApplyTest, RedTraceShowsTheRowAndAtMostThirtyTwoCharactersOfItsName)
{
    layout(1, 0);
    setDebugLevel(6);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m_pCtl->setParameter(34, 60, true));
    EXPECT_EQ(0, m_pCtl->setParameter(8104, 1, true));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("\33[0m\33[31m====================== set KEY_BRIGHTNESS (34,60) "
                          "func:&ISensorController::doIaCmd ia_cmd:34 =====================\n"))
        << strOut;
    // The name is cut after 32 characters, which here falls on the underscore behind VISION; the
    // shorter KEY_BRIGHTNESS above is printed whole.
    EXPECT_NE(std::string::npos,
              strOut.find("====================== set KEY_MIXSTREAM_THERMAL_TO_VISION_ (8104,1) "
                          "func:&ISensorController::doIoCrtl ia_cmd:8104 "))
        << strOut;
    // The member is static and thus shared by all controllers. After the two sets it holds the
    // command of the second.
    EXPECT_EQ(8104, ISensorController::m_nPassKeycmd.load());
}

TEST_F(ApplyTest, HandlerAdjustingTheValueChangesTheCallersRecordAndTheStore)
{
    layout(1, 0);
    // With this flag off, a request to set 2368 to 1 is turned into 0 and nothing is sent. The
    // change goes through the pointer into the caller's array, so the record no longer holds what
    // was asked for.
    m_pCtl->m_bShowWDRFalg = false;
    KeyVal arrRecords[] = {{2368, 1}};
    EXPECT_EQ(0, m_pCtl->setParameters(arrRecords, 1, true));
    EXPECT_EQ(0, arrRecords[0].value);
    EXPECT_EQ(0, cached(0, 2368));
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ApplyTest, KeyMissingFromTheTableIsCarriedOutButNotStored)
{
    std::vector<KeyVal> vecRows = defaultRows();
    layout(1, 0, vecRows);
    std::vector<KeyVal> vecBefore = allTables();
    // Success means that the value was carried out, not that it was kept: without a row for 2528
    // there is nowhere to store it, and the entry does not add one.
    EXPECT_EQ(0, m_pCtl->setParameter(2528, 3, true));  // a map key the style left out
    EXPECT_EQ((std::vector<Sent>{{2528, kSet, 3}}), sent());
    EXPECT_EQ(vecBefore, allTables());

    // The factory table current: carried out, the store is refused.
    m_pCtl->m_nCurScheme = 1;
    sim::clearCalls();
    EXPECT_EQ(0, m_pCtl->setParameter(34, 70, true));
    EXPECT_EQ((std::vector<Sent>{{34, kSet, 70}}), sent());
    EXPECT_EQ(50, cached(1, 34));
}

TEST_F(ApplyTest, TextEntryAppliesNoMoreGroupsThanTheScratchTableHolds)
{
    // Four rows give the scratch table room for four groups. Of the thousand in the text the first
    // four are applied, and the rest are dropped while the entry still answers 0.
    std::vector<KeyVal> vecRows = {{34, 0}, {2337, 0}, {2353, 0}, {2321, 0}};
    layout(1, 0, vecRows);
    std::string strText;
    for (int i = 1; i <= 1000; ++i)
        strText += "(34," + std::to_string(i) + ")";
    EXPECT_EQ(0, m_pCtl->setParameters(strText, true));
    EXPECT_EQ((std::vector<Sent>{{34, kSet, 1}, {34, kSet, 2}, {34, kSet, 3}, {34, kSet, 4}}),
              sent());
    EXPECT_EQ(4, cached(0, 34));
}

TEST_F(ApplyTest, TextEntryDecodesEveryGroupInOrder)
{
    layout(1, 0);
    EXPECT_EQ(0, m_pCtl->setParameters(std::string("xx(34,60)yy(2337,-1)zz"), true));
    // Characters outside the parentheses are passed over, and a negative value is taken as it
    // stands. A text without any group, such as the empty one below, counts as success.
    EXPECT_EQ((std::vector<Sent>{{34, kSet, 60}, {2337, kSet, -1}}), sent());
    EXPECT_EQ(-1, cached(0, 2337));
    sim::clearCalls();
    EXPECT_EQ(0, m_pCtl->setParameters(std::string(""), true));
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ApplyTest, EntriesOnAControllerWithoutTablesOrMapFailWithoutCalls)
{
    KeyVal arrRecords[] = {{34, 1}};
    int nValue = 1;
    // The entries answer with either an int or a bool, so each is wrapped to yield true on
    // success. No layout has run yet, so neither tables nor a map exist.
    const std::function<bool()> arrEntries[] = {
        [&] { return m_pCtl->setParameter(34, 1, true) == 0; },
        [&] { return m_pCtl->setParameters(std::string("(34,1)(2337,2)"), true) == 0; },
        [&] { return m_pCtl->setParameters(arrRecords, 1, false) == 0; },
        [&] { return m_pCtl->setParameters(nullptr, 1, true) == 0; },
        [&] { return m_pCtl->setMirrorMode(1); },
        [&] { return m_pCtl->setWDRSwitch(nValue); },
        [&] { return m_pCtl->setLightType(1); },
        [&] { return m_pCtl->setIRSwitch(0); },
    };
    for (size_t i = 0; i < sizeof(arrEntries) / sizeof(arrEntries[0]); ++i)
        EXPECT_FALSE(arrEntries[i]()) << "entry " << i;
    EXPECT_TRUE(sim::calls().empty());

    // Tables without a map are not enough either.
    std::vector<KeyVal> vecRows = defaultRows();
    // The tables are laid out directly instead of through the layout helper, which leaves the map
    // unbuilt. A current scheme is then set, so the missing map is what remains to make the set
    // fail.
    ASSERT_TRUE(m_pCtl->layoutTables(1, vecRows.data(), static_cast<u32>(vecRows.size())));
    m_pCtl->m_nCurScheme = 0;
    sim::clearCalls();
    EXPECT_NE(0, m_pCtl->setParameter(34, 1, true));
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ApplyTest, NamedSettersSetAndStoreTheirKeys)
{
    typedef std::function<bool(ISensorController&, int)> Setter;
    // Adapts the setters that take an int by reference to the common form. The lambda's own
    // parameter v serves as the variable they need, so a value they adjust is not seen by the
    // test.
    auto ref = [](bool (ISensorController::*pSetter)(int&)) {
        return Setter([pSetter](ISensorController& c, int v) { return (c.*pSetter)(v); });
    };
    struct Case {
        const char* szName;
        Setter fnSetter;
        int nKey;
    };
    const Case cases[] = {
        {"setMirrorMode", [](ISensorController& c, int v) { return c.setMirrorMode(v); }, 2384},
        {"setDNMode", [](ISensorController& c, int v) { return c.setDNMode(v); }, 144},
        {"setWDRSwitch", ref(&ISensorController::setWDRSwitch), 2368},
        {"setHLCSwitch", ref(&ISensorController::setHLCSwitch), 112},
        {"setBLCSwitch", ref(&ISensorController::setBLCSwitch), 128},
        {"setDefogSwitch", ref(&ISensorController::setDefogSwitch), 2400},
        {"setWDRStrength", ref(&ISensorController::setWDRStrength), 2369},
        {"setHLCStrength", ref(&ISensorController::setHLCStrength), 113},
        {"setBLCStrength", ref(&ISensorController::setBLCStrength), 130},
        {"setDefogStrength", ref(&ISensorController::setDefogStrength), 2401},
        {"set2DSwitch", ref(&ISensorController::set2DSwitch), 2304},
        {"set3DSwitch", ref(&ISensorController::set3DSwitch), 2308},
        {"set2DMode", ref(&ISensorController::set2DMode), 2305},
        {"set3DMode", ref(&ISensorController::set3DMode), 2309},
        {"set2DAutoMaxStrength", ref(&ISensorController::set2DAutoMaxStrength), 2306},
        {"set3DAutoMaxStrength", ref(&ISensorController::set3DAutoMaxStrength), 2312},
        {"set2DManualMaxStrength", ref(&ISensorController::set2DManualMaxStrength), 2307},
        {"set3DManualMaxStrength", ref(&ISensorController::set3DManualMaxStrength), 2313},
        {"setBeaway", ref(&ISensorController::setBeaway), 2385},
    };
    layout(1, 0);
    // setMirrorMode writes the scheme's file and answers false if that fails, so the directory has
    // to exist before the loop reaches it.
    m_objRoot.makeParent(kScheme0File);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.szName);
        sim::clearCalls();
        sim::clearInjections();
        EXPECT_TRUE(k.fnSetter(*m_pCtl, 3));
        std::vector<Sent> vecSent = sent();
        // Looks for the expected call among all that were made, which leaves a setter free to send
        // others beside it.
        EXPECT_NE(vecSent.end(), std::find(vecSent.begin(), vecSent.end(), Sent{k.nKey, kSet, 3}));
        EXPECT_EQ(3, cached(0, static_cast<u32>(k.nKey)));

        // Refused by both the library and the video module, so that every handler fails.
        sim::injectResult(k.nKey, kSet, -5);
        m_objVideo.refuseKey(k.nKey, -5);
        // The value has to differ from the stored 3; an equal one would be skipped, and the setter
        // would answer true without running its handler.
        EXPECT_FALSE(k.fnSetter(*m_pCtl, 4));
        EXPECT_EQ(3, cached(0, static_cast<u32>(k.nKey)));
        m_objVideo.refuseKey(k.nKey, 0);
    }
}

TEST_F(ApplyTest, MirrorSetterFlushesTheScheme)
{
    layout(1, 0);
    m_objRoot.makeParent(kScheme0File);
    EXPECT_TRUE(m_pCtl->setMirrorMode(1));
    std::string strFile = fileBytes(m_objRoot, kScheme0File);
    ASSERT_EQ(defaultRows().size() * sizeof(KeyVal), strFile.size());
    // The file is a plain image of the scheme's table in memory, row after row with no header, so
    // the two can be compared byte for byte.
    EXPECT_EQ(0, memcmp(strFile.data(), m_pCtl->m_ppUserKeyVal[0], strFile.size()));
    EXPECT_EQ(1, cached(0, 2384));

    // A refused mirror setting writes nothing.
    std::remove(m_objRoot.path(kScheme0File).c_str());
    sim::injectResult(2384, kSet, -1);
    EXPECT_FALSE(m_pCtl->setMirrorMode(0));
    EXPECT_TRUE(fileBytes(m_objRoot, kScheme0File).empty());

    // Other setters never write the file.
    int nValue = 2;
    EXPECT_TRUE(m_pCtl->setHLCSwitch(nValue));
    EXPECT_TRUE(fileBytes(m_objRoot, kScheme0File).empty());
}

// The mirror is applied and in the table whenever the set succeeded; only a file that was to
// be written and did not land makes the setter fail. A window that keeps flush from writing
// is no such file.
TEST_F(ApplyTest, MirrorSetterFailsOnlyWhenItsFileDidNotLand)
{
    struct Case {
        const char* szName;
        int nStartHour, nEndHour;  // the current scheme's window
        bool bWriteFails;
        bool bAnswer;
        bool bWritten;
    };
    const Case cases[] = {
        {"window 00:00-24:00, written", 0, 24, false, true, true},
        {"start 25:00 (505)", 25, 24, false, true, false},
        {"end 25:00 (506)", 0, 25, false, true, false},
        {"start not before end (507)", 22, 6, false, true, false},
        {"the file write fails", 0, 24, true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.szName);
        m_pCtl->releaseTables();
        layout(2, 0);
        setCached(0, 8001, k.nStartHour);
        setCached(0, 8003, k.nEndHour);
        m_objRoot.makeParent(kScheme0File);
        // The first case leaves a file behind, which would pass for a write in the cases that
        // expect none.
        std::remove(m_objRoot.path(kScheme0File).c_str());
        if (k.bWriteFails)
            hosttest::limitWrites(0);
        // The check must not leave the test, as an ASSERT would, because the write limit still has
        // to be lifted on the next line.
        EXPECT_EQ(k.bAnswer, m_pCtl->setMirrorMode(1));
        hosttest::clearWriteLimit();
        EXPECT_EQ((std::vector<Sent>{{2384, kSet, 1}}), sent());
        EXPECT_EQ(1, cached(0, 2384));
        // A missing file and an empty one both read as an empty string, so a file that was created
        // but received no bytes counts as not written.
        EXPECT_EQ(k.bWritten, !fileBytes(m_objRoot, kScheme0File).empty());
    }
}
