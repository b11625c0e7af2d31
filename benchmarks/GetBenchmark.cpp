// getParameter of a cached key beside its floor: the host lock and a read of the key's row.
#include "benchmarks/BenchSupport.h"

namespace {

const int kBrightness = 34;
bench::BenchController* g_pCtl = nullptr;
OVMutex g_objFloorMutex;
u32 g_nBrightnessRow = 0;

void getOnce(void*)
{
    int nValue = 0;
    g_pCtl->getParameter(kBrightness, nValue);
    benchmark::DoNotOptimize(nValue);
}

void floorOnce(void*)
{
    g_objFloorMutex.Lock(__FILE__, __LINE__);
    int nValue = g_pCtl->m_ppUserKeyVal[g_pCtl->m_nCurScheme][g_nBrightnessRow].value;
    g_objFloorMutex.Unlock();
    benchmark::DoNotOptimize(nValue);
}

void BM_GetParameterCached(benchmark::State& state)
{
    for (auto _ : state)
        getOnce(nullptr);
}
BENCHMARK(BM_GetParameterCached);

void BM_GetParameterFloor(benchmark::State& state)
{
    for (auto _ : state)
        floorOnce(nullptr);
}
BENCHMARK(BM_GetParameterFloor);

void once(bool p_bFloor)
{
    for (int i = 0; i < 4; ++i)
        getOnce(nullptr), floorOnce(nullptr);
    if (p_bFloor)
        sensor_bench_floor(&floorOnce, nullptr);
    else
        sensor_bench_measured(&getOnce, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    bench::BenchController objCtl;
    objCtl.init(bench::moduleConfigure());
    objCtl.freezeThread();
    g_pCtl = &objCtl;
    for (u32 i = 0; i < objCtl.m_nKeyValSum; ++i) {
        if (objCtl.m_pFctKeyVal[i].key == static_cast<u32>(kBrightness)) {
            g_nBrightnessRow = i;
            break;
        }
    }
    int nRet = bench::runMain(
        argc, argv, {{"getParameter cached", "BM_GetParameterCached", "BM_GetParameterFloor"}},
        &once);
    objCtl.uinit();
    return nRet;
}
