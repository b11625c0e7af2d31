// Fixture of the apply and lens tests: scratch root, fresh simulator, a controller with tables.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimIa.h"
#include "sim/SimVideoStreamModule.h"
#include "tests/common/SensorTestHelpers.h"
#include "tests/common/SensorTestSupport.h"

namespace applytest {

const char* const kDebugSwitchFile = "/tmp/Debug.sign";
// Scheme 0's parameter file of channel 1.
const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";
// Marks a key that a table does not hold.
const int kNoRow = -999999;

// A table as the style documents lay it out: the scheme keys first (mode 0, window
// 00:00 to 24:00), then every key the tests apply.
inline std::vector<KeyVal> defaultRows()
{
    return {{8000, 0},  {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0},  {34, 50},  {2337, 50},
            {2353, 50}, {16, 0},   {49, 400}, {144, 0},   {145, 30},  {146, 60}, {149, 18},
            {160, 0},   {161, 0},  {163, 0},  {165, 0},   {167, 0},   {168, 0},  {170, 0},
            {171, 0},   {172, 0},  {173, 0},  {174, 0},   {175, 0},   {200, 0},  {201, 0},
            {202, 0},   {203, 0},  {204, 0},  {205, 0},   {224, 0},   {2384, 0}, {2385, 0},
            {2416, 0},  {8201, 0}, {8217, 0}, {2368, 0},  {2369, 50}, {112, 0},  {113, 50},
            {128, 0},   {130, 50}, {2400, 0}, {2401, 50}, {2304, 1},  {2305, 0}, {2306, 50},
            {2307, 50}, {2308, 1}, {2309, 0}, {2312, 50}, {2313, 50}, {10, 0},   {11, 0},
            {13, 0},    {8104, 0}};
}

// One library call reduced to what the tests compare.
struct Sent {
    int cmd;
    int opt;
    int value;
    bool operator==(const Sent& o) const
    {
        return cmd == o.cmd && opt == o.opt && value == o.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "{" << s.cmd << "," << s.opt << "," << s.value << "}";
}

// Every call that reached the simulated library, in order (channel checked separately).
inline std::vector<Sent> sent()
{
    std::vector<Sent> vecSent;
    for (const SimIaCall& stCall : sim::calls())
        vecSent.push_back({stCall.cmd, stCall.opt, stCall.value});
    return vecSent;
}

inline std::vector<int> sentCmds()
{
    std::vector<int> vecCmds;
    for (const SimIaCall& stCall : sim::calls())
        vecCmds.push_back(stCall.cmd);
    return vecCmds;
}

inline std::vector<std::pair<int, int>> notified(const SimVideoStreamModule& p_objVideo)
{
    std::vector<std::pair<int, int>> vecNotes;
    for (const SimVideoStreamModule::Notification& stNote : p_objVideo.notifications())
        vecNotes.push_back({stNote.key, stNote.value});
    return vecNotes;
}

class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        setshowBeawayFalg(true);
        m_pCtl.reset(new TestController());
        m_pCtl->setVideoStreamModule(&m_objVideo);
    }
    void TearDown() override
    {
        m_pCtl->releaseTables();
        m_pCtl.reset();
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
    }

    // S user tables and the factory table, all holding p_vecRows, the map, and the current
    // scheme; nothing reaches the library while arranging.
    void layout(u32 p_nSchemeSum, int p_nCurScheme,
                const std::vector<KeyVal>& p_vecRows = defaultRows())
    {
        ASSERT_TRUE(m_pCtl->layoutTables(p_nSchemeSum, p_vecRows.data(),
                                         static_cast<u32>(p_vecRows.size())));
        for (u32 s = 0; s < p_nSchemeSum; ++s) {
            for (size_t r = 0; r < p_vecRows.size(); ++r)
                m_pCtl->m_ppUserKeyVal[s][r] = p_vecRows[r];
        }
        m_pCtl->buildKeyCmdMap();
        m_pCtl->m_nCurScheme = p_nCurScheme;
        sim::clearCalls();
    }

    // The value of key in table p_nScheme, read straight from the table.
    int cached(u32 p_nScheme, u32 p_nKey) const
    {
        const KeyVal* pTable = m_pCtl->m_ppUserKeyVal[p_nScheme];
        for (u32 r = 0; r < m_pCtl->m_nKeyValSum; ++r) {
            if (pTable[r].key == p_nKey)
                return pTable[r].value;
        }
        return kNoRow;
    }

    void setCached(u32 p_nScheme, u32 p_nKey, int p_nValue)
    {
        KeyVal* pTable = m_pCtl->m_ppUserKeyVal[p_nScheme];
        for (u32 r = 0; r < m_pCtl->m_nKeyValSum; ++r) {
            if (pTable[r].key == p_nKey) {
                pTable[r].value = p_nValue;
                return;
            }
        }
        ADD_FAILURE() << "no row for key " << p_nKey;
    }

    // Every table, the factory one included, as one list of rows.
    std::vector<KeyVal> allTables() const
    {
        u32 nRows = (m_pCtl->m_stSysConf.nSchemeSum + 1) * m_pCtl->m_nKeyValSum;
        const KeyVal* pBlock = m_pCtl->m_ppUserKeyVal[0];
        return std::vector<KeyVal>(pBlock, pBlock + nRows);
    }

    // Debug level and abort switch of the reports, through the switch file.
    void setDebugLevel(int p_nLevel, int p_nAbort = 0)
    {
        m_objRoot.makeParent(kDebugSwitchFile);
        std::ofstream(m_objRoot.path(kDebugSwitchFile), std::ios::trunc) << p_nLevel << "\n"
                                                                         << p_nAbort << "\n";
    }

    ScratchRoot m_objRoot;
    SimVideoStreamModule m_objVideo;
    std::unique_ptr<TestController> m_pCtl;
};

}  // namespace applytest
