// Tests that a key's catalogue traits drive the rules of applying and reading: a table of keys
// with the effects each must show (day/night sharing, light pairs, infrared budget, infrared
// keys hidden without infrared), each effect checked through the public entries.
#include <set>

#include "controller/SensorKeyCatalogue.h"
#include "tests/controller_apply/ApplyTestSupport.h"

using namespace applytest;

namespace {

// What a key does beyond being carried out by its map row and stored.
struct KeyEffects {
    u32 nKey;
    bool bDayNightShared;
    u32 nLightPartner;   // 0: not in a light pair
    bool bIntelligent;   // the intelligent-mode key of its pair
    u32 nBudgetPartner;  // 0: no infrared budget
    bool bHiddenWithoutIr;
};

const KeyEffects kKeyEffects[] = {
    // key   shared  pair  intell budget hidden
    {144, true, 0, false, 0, false},  // day/night mode
    {145, true, 0, false, 0, false},  // day-to-night threshold
    {146, true, 0, false, 0, false},  // night-to-day threshold
    {149, true, 0, false, 0, false},  // day/night times
    {150, true, 0, false, 0, false},
    {151, true, 0, false, 0, false},
    {152, true, 0, false, 0, false},
    {154, false, 0, false, 0, false},   // sensitivity: each scheme its own
    {34, false, 0, false, 0, false},    // brightness: no rule at all
    {160, false, 0, false, 0, true},    // infrared switch
    {161, false, 168, false, 0, true},  // infrared mode
    {168, false, 161, true, 0, false},
    {163, false, 200, false, 167, true},  // near infrared strength
    {200, false, 163, true, 0, false},
    {165, false, 201, false, 0, true},  // medium infrared strength
    {201, false, 165, true, 0, false},
    {167, false, 202, false, 163, true},  // far infrared strength
    {202, false, 167, true, 0, false},
    {171, false, 175, false, 0, false},  // white light mode
    {175, false, 171, true, 0, false},
    {172, false, 203, false, 0, false},  // white light strengths
    {203, false, 172, true, 0, false},
    {173, false, 204, false, 0, false},
    {204, false, 173, true, 0, false},
    {174, false, 205, false, 0, false},
    {205, false, 174, true, 0, false},
    {162, false, 0, false, 0, false},  // automatic infrared strength: no pair, no budget
    {170, false, 0, false, 0, false},  // white light switch
};

// Every table row the tests below need: the fixture's rows and those of the listed keys.
std::vector<KeyVal> rowsWithListedKeys()
{
    std::vector<KeyVal> vecRows = defaultRows();
    std::set<u32> setKeys;
    for (const KeyVal& stRow : vecRows)
        setKeys.insert(stRow.key);
    for (const KeyEffects& k : kKeyEffects) {
        if (setKeys.insert(k.nKey).second)
            vecRows.push_back({k.nKey, 0});
    }
    return vecRows;
}

// The command a key's own map row sends.
int commandOf(u32 p_nKey)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_nKey);
    return pInfo == nullptr ? -1 : static_cast<int>(pInfo->nIaCmd);
}

class KeyTraitsTest : public ApplyTest {};

}  // namespace

TEST(KeyTraits, CatalogueRowsCarryTheListedTraits)
{
    for (const KeyEffects& k : kKeyEffects) {
        SCOPED_TRACE(k.nKey);
        const SensorKeyInfo* pInfo = findSensorKeyInfo(k.nKey);
        ASSERT_NE(nullptr, pInfo);
        EXPECT_EQ(k.bDayNightShared, sensorKeyHas(pInfo, SENSOR_KEY_DAY_NIGHT_SHARED));
        EXPECT_EQ(k.nLightPartner, pInfo->nPairKey);
        EXPECT_EQ(k.bIntelligent, sensorKeyHas(pInfo, SENSOR_KEY_LIGHT_INTELLIGENT));
        EXPECT_EQ(k.nBudgetPartner, pInfo->nBudgetKey);
        EXPECT_EQ(k.bHiddenWithoutIr, sensorKeyHas(pInfo, SENSOR_KEY_HIDDEN_WITHOUT_IR));
    }
}

// With schemes following day/night, a shared key set in the night scheme is only stored, and
// one set in the day scheme is carried out and handed on to the night scheme.
TEST_F(KeyTraitsTest, DayNightSharingFollowsTheTrait)
{
    // 1 is a value that every key's list or range in the sensor's profile allows.
    for (const KeyEffects& k : kKeyEffects) {
        if (k.nLightPartner != 0)
            continue;  // the pair rule decides those
        SCOPED_TRACE(k.nKey);
        m_pCtl->releaseTables();
        layout(2, 1, rowsWithListedKeys());
        m_pCtl->m_bSchemeByDN = true;
        EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(k.nKey), 1, true));
        EXPECT_EQ(k.bDayNightShared, sim::calls().empty());
        EXPECT_EQ(1, cached(1, k.nKey));

        setCached(1, k.nKey, 0);
        m_pCtl->m_nCurScheme = 0;
        sim::clearCalls();
        EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(k.nKey), 1, true));
        EXPECT_FALSE(sim::calls().empty());
        EXPECT_EQ(1, cached(0, k.nKey));
        EXPECT_EQ(k.bDayNightShared ? 1 : 0, cached(1, k.nKey));
    }
}

// The key in force under the light type is carried out through the ordinary key's row and
// copied into its partner; the other key of the pair is dropped.
TEST_F(KeyTraitsTest, LightPairsFollowThePartnerFields)
{
    for (const KeyEffects& k : kKeyEffects) {
        if (k.nLightPartner == 0)
            continue;
        for (int nLightType : {0, 2}) {
            SCOPED_TRACE(testing::Message() << k.nKey << " under light type " << nLightType);
            m_pCtl->releaseTables();
            layout(1, 0, rowsWithListedKeys());
            setCached(0, 224, nLightType);
            EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(k.nKey), 5, true));
            bool bInForce = k.bIntelligent == (nLightType == 2);
            u32 nOrdinary = k.bIntelligent ? k.nLightPartner : k.nKey;
            std::vector<Sent> vecWanted;
            if (bInForce)
                vecWanted.push_back({commandOf(nOrdinary), IA_CMD_OPT_SET, 5});
            EXPECT_EQ(vecWanted, sent());
            EXPECT_EQ(bInForce ? 5 : 0, cached(0, k.nKey));
            EXPECT_EQ(bInForce ? 5 : 0, cached(0, k.nLightPartner));
        }
    }
}

// With limited infrared power, a strength whose budget partner already holds 70 cannot take 40.
TEST_F(KeyTraitsTest, InfraredBudgetFollowsThePartnerField)
{
    for (const KeyEffects& k : kKeyEffects) {
        SCOPED_TRACE(k.nKey);
        m_pCtl->releaseTables();
        layout(1, 0, rowsWithListedKeys());
        m_pCtl->m_bisLimitedIrPower = true;
        // Every other listed key at 70, so that a wrong partner would be refused as well.
        for (const KeyEffects& o : kKeyEffects) {
            if (o.nKey != k.nKey)
                setCached(0, o.nKey, 70);
        }
        int nWanted = k.nBudgetPartner != 0 ? -static_cast<int>(k.nKey) : 0;
        // 40 with its partner at 70 exceeds the budget; a key without one gets a value its
        // list or range in the sensor's profile allows.
        int nValue = k.nBudgetPartner != 0 ? 40 : 1;
        EXPECT_EQ(nWanted, m_pCtl->setParameter(static_cast<int>(k.nKey), nValue, true));
        // Intelligent-mode keys are dropped under light type 0 and reach nothing anyway.
        if (!k.bIntelligent) {
            EXPECT_EQ(k.nBudgetPartner == 0, !sim::calls().empty());
        }
        if (k.nBudgetPartner != 0) {
            setCached(0, k.nBudgetPartner, 60);
            EXPECT_EQ(0, m_pCtl->setParameter(static_cast<int>(k.nKey), 40, true));
            EXPECT_EQ(40, cached(0, k.nKey));
        }
    }
}

// A key the table lacks is asked of the library, unless it is an infrared key a style
// without infrared leaves out: that one reads as not fitted.
TEST_F(KeyTraitsTest, InfraredKeysTheTableLacksReadAsNotFitted)
{
    for (const KeyEffects& k : kKeyEffects) {
        SCOPED_TRACE(k.nKey);
        std::vector<KeyVal> vecRows;
        for (const KeyVal& stRow : rowsWithListedKeys()) {
            if (stRow.key != k.nKey)
                vecRows.push_back(stRow);
        }
        m_pCtl->releaseTables();
        layout(1, 0, vecRows);
        sim::setValue(0, static_cast<int>(k.nKey), 3);
        int nVal = 0;
        EXPECT_TRUE(m_pCtl->getParameter(static_cast<int>(k.nKey), nVal));
        EXPECT_EQ(k.bHiddenWithoutIr ? -1 : 3, nVal);
        EXPECT_EQ(k.bHiddenWithoutIr, sim::calls().empty());
    }
}
