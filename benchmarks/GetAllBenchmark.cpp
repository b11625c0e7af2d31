// getAllParameters beside its floor: the image-algorithm library's correction of the current
// table (the same calls the path makes) and the library's own encoder of it.
#include <vector>

#include "benchmarks/BenchSupport.h"
#include "interfaces/ia_ioctrl.h"
#include "storage/SensorKeyVal.h"

namespace {

// Set by runOnWarmChannel before the ready hook runs and null again after uinit, so the functions
// below may use it only in between.
bench::BenchController* g_pCtl = nullptr;
// Stays 0 until the ready hook counts; main hands over its address because the pair list is built
// before that.
int g_nReports = 0;
// The rows of the commands the correction names, found once the channel is up: the floor
// makes the library calls without looking for their rows.
std::vector<u32> g_vecCorrectedRows;

int channelIndex()
{
    // The id is one above the library's channel number: id 1 gives channel 0.
    return g_pCtl->m_nCameraID - 1;
}

void getAllOnce(void*)
{
    std::string strText;
    g_pCtl->getAllParameters(strText);
    benchmark::DoNotOptimize(strText.data());
}

void floorOnce(void*)
{
    KeyVal* pTable = g_pCtl->m_ppUserKeyVal[g_pCtl->m_nCurScheme];
    ia_dynamic_params_cmds_st stCommands = {};
    ia_ioctrl_v2(channelIndex(), IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCommands);
    // The library gets the address of the live table's value, so a value it changes is what the
    // encoder below writes out.
    for (u32 nRow : g_vecCorrectedRows) {
        ia_ioctrl_v2(channelIndex(), static_cast<ia_cmd_e>(pTable[nRow].key),
                     IA_CMD_OPT_CORRECT_PARAM, &pTable[nRow].value);
    }
    std::string strText;
    keyval_st2str(strText, g_pCtl->m_ppUserKeyVal[g_pCtl->m_nCurScheme], g_pCtl->m_nKeyValSum);
    benchmark::DoNotOptimize(strText.data());
    bench::reportFloor(g_nReports);
}

void findCorrectedRowsAndCountReports()
{
    const KeyVal* pTable = g_pCtl->m_ppUserKeyVal[g_pCtl->m_nCurScheme];
    ia_dynamic_params_cmds_st stCommands = {};
    ia_ioctrl_v2(channelIndex(), IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stCommands);
    // The list starts zeroed, so a call that leaves it untouched yields no rows; the second bound
    // stops the loop should the library's count exceed the maximum.
    for (int i = 0; i < stCommands.cmd_cnt && i < IA_DYNAMIC_CMD_MAX; ++i) {
        for (u32 nRow = 0; nRow < g_pCtl->m_nKeyValSum; ++nRow) {
            if (pTable[nRow].key == static_cast<u32>(stCommands.cmd_list[i])) {
                g_vecCorrectedRows.push_back(nRow);
                // The first matching row is enough; a command without a row adds nothing, so the
                // floor makes no call for it.
                break;
            }
        }
    }
    // Runs the path once for real, so it needs the channel up.
    g_nReports = bench::reportsOf(&getAllOnce, nullptr);
}

void BM_GetAllParameters(benchmark::State& state)
{
    for (auto _ : state)
        getAllOnce(nullptr);
    // Emptied after the loop, outside the timing, in the floor's benchmark too.
    sim::clearCalls();
}
BENCHMARK(BM_GetAllParameters)->Unit(benchmark::kMicrosecond);

void BM_GetAllParametersFloor(benchmark::State& state)
{
    for (auto _ : state)
        floorOnce(nullptr);
    sim::clearCalls();
}
BENCHMARK(BM_GetAllParametersFloor)->Unit(benchmark::kMicrosecond);

void once(bool p_bFloor)
{
    bench::countedRun(p_bFloor, &getAllOnce, &floorOnce);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::runOnWarmChannel(
        argc, argv,
        {{"getAllParameters", "BM_GetAllParameters", "BM_GetAllParametersFloor",
          "the correction's library calls, the library's own encoder of the current table, one "
          "system call per report",
          &g_nReports}},
        &once, g_pCtl, &findCorrectedRowsAndCountReports);
}
