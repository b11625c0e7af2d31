// A difference switch between two schemes, k of N rows differing, beside its floor: one pass
// over the rows comparing the two tables and the k library calls. Run for growing N, the ratio
// stays flat when the switch is linear in the rows.
#include <algorithm>

#include "benchmarks/BenchSupport.h"

namespace {

// Rows of the tables the switch is measured on, and one row in ten differing.
const int kRowCounts[] = {25, 50, 100};
const u32 kDifferEvery = 10;

struct SwitchSetup {
    bench::BenchController objCtl;
    u32 nRows = 0;
    int nScheme = 0;
};

// Tables of N rows, each a key the map carries out with a plain library command (the map has
// more than the largest N of them).
void layOut(SwitchSetup& p_stSetup, u32 p_nRows)
{
    bench::BenchController& objCtl = p_stSetup.objCtl;
    objCtl.buildKeyCmdMap();
    std::vector<KeyVal> vecRows;
    for (u32 i = 0; i < objCtl.m_nKeyCmdSum && vecRows.size() < p_nRows; ++i) {
        const keycmd& stRow = objCtl.m_pKeyCmdMap[i];
        if (stRow.pHandler == &ISensorController::doIaCmd && stRow.nKey < 8000)
            vecRows.push_back(KeyVal{stRow.nKey, 0});
    }
    p_nRows = static_cast<u32>(vecRows.size());
    objCtl.layoutTables(2, vecRows.data(), p_nRows);
    for (u32 s = 0; s < 2; ++s)
        std::copy(vecRows.begin(), vecRows.end(), objCtl.m_ppUserKeyVal[s]);
    for (u32 i = 0; i < p_nRows; i += kDifferEvery)
        objCtl.m_ppUserKeyVal[1][i].value = 1;
    objCtl.m_nCurScheme = 0;
    p_stSetup.nRows = p_nRows;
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
    const int nFrom = stSetup.nScheme;
    stSetup.nScheme = 1 - stSetup.nScheme;
    KeyVal* pTo = stSetup.objCtl.m_ppUserKeyVal[stSetup.nScheme];
    const KeyVal* pFrom = stSetup.objCtl.m_ppUserKeyVal[nFrom];
    for (u32 i = 0; i < stSetup.nRows; ++i) {
        if (pTo[i].value != pFrom[i].value)
            benchmark::DoNotOptimize(
                ia_ioctrl_v2(0, static_cast<int>(pTo[i].key), IA_CMD_OPT_SET, &pTo[i].value));
    }
}

void BM_SchemeSwitch(benchmark::State& state)
{
    SwitchSetup stSetup;
    layOut(stSetup, static_cast<u32>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        switchOnce(&stSetup);
        if (++n % 1024 == 0)
            sim::clearCalls();
    }
    stSetup.objCtl.releaseTables();
    sim::clearCalls();
}

void BM_SchemeSwitchFloor(benchmark::State& state)
{
    SwitchSetup stSetup;
    layOut(stSetup, static_cast<u32>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        floorOnce(&stSetup);
        if (++n % 1024 == 0)
            sim::clearCalls();
    }
    stSetup.objCtl.releaseTables();
    sim::clearCalls();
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
    layOut(stSetup, kRowCounts[2]);
    for (int i = 0; i < 4; ++i)
        switchOnce(&stSetup);
    if (p_bFloor)
        sensor_bench_floor(&floorOnce, &stSetup);
    else
        sensor_bench_measured(&switchOnce, &stSetup);
    stSetup.objCtl.releaseTables();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    std::vector<bench::PathPair> vecPairs;
    static std::vector<std::string> s_vecNames;
    for (int nRows : kRowCounts) {
        s_vecNames.push_back("scheme switch, " + std::to_string(nRows) + " rows, " +
                             std::to_string((nRows + kDifferEvery - 1) / kDifferEvery) +
                             " differing");
        s_vecNames.push_back("BM_SchemeSwitch/" + std::to_string(nRows));
        s_vecNames.push_back("BM_SchemeSwitchFloor/" + std::to_string(nRows));
    }
    for (size_t i = 0; i < s_vecNames.size(); i += 3)
        vecPairs.push_back(
            {s_vecNames[i].c_str(), s_vecNames[i + 1].c_str(), s_vecNames[i + 2].c_str()});
    return bench::runMain(argc, argv, vecPairs, &once);
}
