// getParameter of a cached key beside its floor: one mutex, a read of the key's row and the
// report's system call. References beside them: what the host lock costs by itself (beyond the
// floor's one mutex it has the gate the sensor pass tries), and what asking the debug switch's
// watch costs a report (its queue's length, or a read of it).
#include <ctime>
#include <sys/inotify.h>
#include <vector>

#include "benchmarks/BenchSupport.h"

namespace {

const int kBrightness = 34;
bench::BenchController* g_pCtl = nullptr;
OVMutex g_objFloorMutex;
u32 g_nBrightnessRow = 0;
int g_nReports = 0;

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
    bench::reportFloor(g_nReports);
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

// A lone call finds nothing of its own in the caches: before each one (untimed) a buffer
// larger than the last-level cache is written over, line by line.
const size_t kEvictBytes = 64u << 20;
const size_t kCacheLine = 64;
const int kLoneCalls = 200;

void evictCaches()
{
    static std::vector<char> s_vecBuffer(kEvictBytes);
    static char s_cFill = 0;
    ++s_cFill;
    for (size_t i = 0; i < s_vecBuffer.size(); i += kCacheLine)
        s_vecBuffer[i] = s_cFill;
    benchmark::ClobberMemory();
}

void runLone(benchmark::State& state, void (*p_pfnOnce)(void*))
{
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        p_pfnOnce(nullptr);
    }
}

void BM_GetParameterLone(benchmark::State& state)
{
    runLone(state, &getOnce);
}
BENCHMARK(BM_GetParameterLone)->Iterations(kLoneCalls);

void BM_GetParameterLoneFloor(benchmark::State& state)
{
    runLone(state, &floorOnce);
}
BENCHMARK(BM_GetParameterLoneFloor)->Iterations(kLoneCalls);

void BM_HostLockAlone(benchmark::State& state)
{
    for (auto _ : state)
        g_pCtl->holdHostLockOnly();
}
BENCHMARK(BM_HostLockAlone);

// A clock reading, beside the watch's system call: what a report looking at the time instead
// would cost at least.
void BM_MonotonicClockRead(benchmark::State& state)
{
    timespec stNow;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &stNow);
        benchmark::DoNotOptimize(stNow);
    }
}
BENCHMARK(BM_MonotonicClockRead);

void BM_EmptyWatchLength(benchmark::State& state)
{
    for (auto _ : state)
        bench::reportFloor(1);
}
BENCHMARK(BM_EmptyWatchLength);

void BM_EmptyWatchRead(benchmark::State& state)
{
    const int nFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    char arrBuffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(read(nFd, arrBuffer, sizeof(arrBuffer)));
    close(nFd);
}
BENCHMARK(BM_EmptyWatchRead);

void once(bool p_bFloor)
{
    bench::countedRun(p_bFloor, &getOnce, &floorOnce);
}

// The row of the key the floor reads, found once the channel is up.
void findBrightnessRow()
{
    for (u32 i = 0; i < g_pCtl->m_nKeyValSum; ++i) {
        if (g_pCtl->m_pFctKeyVal[i].key == static_cast<u32>(kBrightness)) {
            g_nBrightnessRow = i;
            break;
        }
    }
    g_nReports = bench::reportsOf(&getOnce, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::runOnWarmChannel(
        argc, argv,
        {{"getParameter cached", "BM_GetParameterCached", "BM_GetParameterFloor",
          "one mutex, a read of the row, one system call per report", &g_nReports},
         {"getParameter cached, lone call", "BM_GetParameterLone/iterations:200",
          "BM_GetParameterLoneFloor/iterations:200", "the same after the caches were evicted",
          &g_nReports}},
        &once, g_pCtl, &findBrightnessRow,
        {{"reference: the host lock alone", "BM_HostLockAlone"},
         {"reference: one monotonic clock reading", "BM_MonotonicClockRead"},
         {"reference: an empty watch queue's length", "BM_EmptyWatchLength"},
         {"reference: a read of an empty watch queue", "BM_EmptyWatchRead"}});
}
