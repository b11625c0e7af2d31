// A difference switch between two schemes, k of N rows differing, beside its floor: one pass
// over the rows comparing the two tables and the k library calls. Run for growing N, the ratio
// stays flat when the switch is linear in the rows.
#include <algorithm>

#include "benchmarks/BenchSupport.h"
#include "sim/SimProfile.h"

namespace {

// Rows of the tables the switch is measured on, up to the largest table a style can give
// (101 tabs of 128 controls); one row in ten differs while the map has keys of plain commands
// the sensor takes two values for, the other rows hold keys of their own that never differ.
const int kRowCounts[] = {18, 72, 400, 1600, 12928};
const u32 kDifferEvery = 10;
// Keys of the rows that never differ: in range, and far from every key of the map.
const u32 kFillerKeyBase = 0x40000000u;
// Switches between two clearings of the simulator's call log.
const int kCallsPerClear = 1024;

struct SwitchSetup {
    bench::BenchController objCtl;
    u32 nRows = 0;
    u32 nDiffering = 0;
    int nScheme = 0;
    // The scheme the floor last went to: its own, so that runs of both sides in turn leave
    // each switching between the two schemes.
    int nFloorScheme = 0;
    // Reports of one switch, for which the floor makes its system calls.
    int nReports = 0;
    // The library command of each row, which the floor sends.
    std::vector<int> vecCmds;
};

// Two values the simulated sensor of channel 1 takes for p_nCmd, its own default first, so that
// both sides send accepted commands only: a refused one would add a failure report, logged and
// far costlier than the switch, to every switch. False for a command of the lens, whose moves
// take time, and for one without two such values.
bool twoAllowedValues(const SimChannelProfile& p_stSensor, int p_nCmd, int& p_nFirst, int& p_nOther)
{
    if (!p_stSensor.knows(p_nCmd) || p_stSensor.axisAt(p_nCmd) != nullptr ||
        p_stSensor.axisMovedBy(p_nCmd) != nullptr || p_stSensor.autofocusOf(p_nCmd) != nullptr)
        return false;
    const int nDefault = p_stSensor.defaultOf(p_nCmd);
    if (!p_stSensor.allows(p_nCmd, nDefault))
        return false;
    std::vector<int> vecCandidates = {nDefault + 1, nDefault - 1, 0, 1};
    if (const ia_dynamic_params_attr_st* pRange = p_stSensor.rangeOf(p_nCmd))
        vecCandidates.insert(vecCandidates.end(), pRange->item,
                             pRange->item + std::min(std::max(pRange->items_cnt, 0),
                                                     static_cast<int>(IA_DYNAMIC_ITEM_MAX)));
    for (int nOther : vecCandidates) {
        if (nOther != nDefault && p_stSensor.allows(p_nCmd, nOther)) {
            p_nFirst = nDefault;
            p_nOther = nOther;
            return true;
        }
    }
    return false;
}

// Tables of N rows (at most what the map holds of such keys), each a key the map carries out
// with a plain library command, holding values the sensor takes.
void layOut(SwitchSetup& p_stSetup, u32 p_nRows)
{
    bench::BenchController& objCtl = p_stSetup.objCtl;
    objCtl.buildKeyCmdMap();
    SimProfile stProfile;
    std::string strError;
    sim::channelCount();
    loadSimProfile(sim::profilePath(), stProfile, strError);
    const SimChannelProfile& stSensor = stProfile.vecChannels.front();
    std::vector<KeyVal> vecSendable;
    std::vector<KeyVal> vecOthers;
    std::vector<int> vecSendableCmds;
    for (u32 i = 0; i < objCtl.m_nKeyCmdSum; ++i) {
        const keycmd& stRow = objCtl.m_pKeyCmdMap[i];
        int nFirst = 0;
        int nOther = 0;
        if (stRow.pHandler == &ISensorController::doIaCmd && stRow.nKey < 8000 &&
            twoAllowedValues(stSensor, static_cast<int>(stRow.nIaCmd), nFirst, nOther)) {
            vecSendable.push_back(KeyVal{stRow.nKey, nFirst});
            vecOthers.push_back(KeyVal{stRow.nKey, nOther});
            vecSendableCmds.push_back(static_cast<int>(stRow.nIaCmd));
        }
    }
    std::vector<KeyVal> vecRows(p_nRows);
    std::vector<bool> vecDiffers(p_nRows, false);
    p_stSetup.vecCmds.assign(p_nRows, 0);
    size_t nSendable = 0;
    for (u32 i = 0; i < p_nRows; ++i) {
        if (i % kDifferEvery == 0 && nSendable < vecSendable.size()) {
            vecRows[i] = vecSendable[nSendable];
            p_stSetup.vecCmds[i] = vecSendableCmds[nSendable];
            vecDiffers[i] = true;
            ++nSendable;
        } else {
            vecRows[i] = KeyVal{kFillerKeyBase + i, 0};
        }
    }
    objCtl.layoutTables(2, vecRows.data(), p_nRows);
    for (u32 s = 0; s < 2; ++s)
        std::copy(vecRows.begin(), vecRows.end(), objCtl.m_ppUserKeyVal[s]);
    nSendable = 0;
    for (u32 i = 0; i < p_nRows; ++i) {
        if (vecDiffers[i])
            objCtl.m_ppUserKeyVal[1][i] = vecOthers[nSendable++];
    }
    objCtl.m_nCurScheme = 0;
    p_stSetup.nRows = p_nRows;
    p_stSetup.nDiffering = static_cast<u32>(nSendable);
}

void switchOnce(void* p_pSetup)
{
    SwitchSetup& stSetup = *static_cast<SwitchSetup*>(p_pSetup);
    stSetup.nScheme = 1 - stSetup.nScheme;
    stSetup.objCtl.switch_to(stSetup.nScheme, false);
}

// The least a difference switch does: compare every row with the scheme left, send those that
// differ.
void floorOnce(void* p_pSetup)
{
    SwitchSetup& stSetup = *static_cast<SwitchSetup*>(p_pSetup);
    const int nFrom = stSetup.nFloorScheme;
    stSetup.nFloorScheme = 1 - stSetup.nFloorScheme;
    KeyVal* pTo = stSetup.objCtl.m_ppUserKeyVal[stSetup.nFloorScheme];
    const KeyVal* pFrom = stSetup.objCtl.m_ppUserKeyVal[nFrom];
    for (u32 i = 0; i < stSetup.nRows; ++i) {
        if (pTo[i].value != pFrom[i].value)
            benchmark::DoNotOptimize(
                ia_ioctrl_v2(0, stSetup.vecCmds[i], IA_CMD_OPT_SET, &pTo[i].value));
    }
    bench::reportFloor(stSetup.nReports);
}

// The reports of a switch each way, the same both ways.
void countReports(SwitchSetup& p_stSetup)
{
    switchOnce(&p_stSetup);
    switchOnce(&p_stSetup);
    p_stSetup.nReports =
        (bench::reportsOf(&switchOnce, &p_stSetup) + bench::reportsOf(&switchOnce, &p_stSetup)) / 2;
}

// The loop both sides run, on tables of state.range(0) rows.
void runSwitches(benchmark::State& state, void (*p_pfnOnce)(void*))
{
    SwitchSetup stSetup;
    layOut(stSetup, static_cast<u32>(state.range(0)));
    countReports(stSetup);
    state.counters["differing"] = stSetup.nDiffering;
    state.counters["reports"] = stSetup.nReports;
    bench::runClearingCalls(state, p_pfnOnce, &stSetup, kCallsPerClear);
    stSetup.objCtl.releaseTables();
    sim::clearCalls();
}

void BM_SchemeSwitch(benchmark::State& state)
{
    runSwitches(state, &switchOnce);
}

void BM_SchemeSwitchFloor(benchmark::State& state)
{
    runSwitches(state, &floorOnce);
}

void rowArgs(benchmark::internal::Benchmark* p_pBench)
{
    for (int nRows : kRowCounts)
        p_pBench->Arg(nRows);
}
BENCHMARK(BM_SchemeSwitch)->Apply(rowArgs);
BENCHMARK(BM_SchemeSwitchFloor)->Apply(rowArgs);

void once(bool p_bFloor)
{
    SwitchSetup stSetup;
    layOut(stSetup, kRowCounts[sizeof(kRowCounts) / sizeof(kRowCounts[0]) - 1]);
    countReports(stSetup);
    for (int i = 0; i < 4; ++i) {
        switchOnce(&stSetup);
        floorOnce(&stSetup);
    }
    bench::countedOnce(p_bFloor, p_bFloor ? &floorOnce : &switchOnce, &stSetup);
    stSetup.objCtl.releaseTables();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    std::vector<bench::PathPair> vecPairs;
    static std::vector<std::string> s_vecNames;
    for (int nRows : kRowCounts) {
        s_vecNames.push_back("scheme switch, " + std::to_string(nRows) + " rows");
        s_vecNames.push_back("BM_SchemeSwitch/" + std::to_string(nRows));
        s_vecNames.push_back("BM_SchemeSwitchFloor/" + std::to_string(nRows));
    }
    const std::string strFloor =
        "compare the two tables row by row, one library call per differing row (1 in 10, at most "
        "the map's sendable keys), one system call per report";
    for (size_t i = 0; i < s_vecNames.size(); i += 3)
        vecPairs.push_back({s_vecNames[i].c_str(), s_vecNames[i + 1].c_str(),
                            s_vecNames[i + 2].c_str(), strFloor});
    return bench::runMain(argc, argv, vecPairs, &once);
}
