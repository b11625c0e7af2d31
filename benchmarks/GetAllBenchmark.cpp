// getAllParameters beside its floor: the library's own encoder of the current table.
#include "benchmarks/BenchSupport.h"
#include "storage/SensorKeyVal.h"

namespace {

bench::BenchController* g_pCtl = nullptr;
int g_nReports = 0;

void getAllOnce(void*)
{
    std::string strText;
    g_pCtl->getAllParameters(strText);
    benchmark::DoNotOptimize(strText.data());
}

void floorOnce(void*)
{
    std::string strText;
    keyval_st2str(strText, g_pCtl->m_ppUserKeyVal[g_pCtl->m_nCurScheme], g_pCtl->m_nKeyValSum);
    benchmark::DoNotOptimize(strText.data());
    bench::reportFloor(g_nReports);
}

void countReports()
{
    g_nReports = bench::reportsOf(&getAllOnce, nullptr);
}

void BM_GetAllParameters(benchmark::State& state)
{
    for (auto _ : state)
        getAllOnce(nullptr);
    sim::clearCalls();
}
BENCHMARK(BM_GetAllParameters)->Unit(benchmark::kMicrosecond);

void BM_GetAllParametersFloor(benchmark::State& state)
{
    for (auto _ : state)
        floorOnce(nullptr);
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
          "the library's own encoder of the current table, one system call per report",
          &g_nReports}},
        &once, g_pCtl, &countReports);
}
