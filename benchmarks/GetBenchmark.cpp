// getParameter of a cached key beside its floor: the host's mutex taken and released as the
// host offers it, the key's row found by the plainest hash lookup, a read of the row and the
// report's system call. References beside them: what the host lock costs by itself (beyond the
// floor's mutex and guard it has the gate the sensor pass tries and the holder's thread), and
// what asking the debug switch's watch costs a report (its queue's length, or a read of it).
#include <ctime>
#include <sys/inotify.h>
#include <vector>

#include "benchmarks/BenchSupport.h"

namespace {

const int kBrightness = 34;
bench::BenchController* g_pCtl = nullptr;
OVMutex g_objFloorMutex;
int g_nReports = 0;

// The floor's key lookup: twice as many slots as the factory table has rows, multiplicative
// hashing, linear probing; built once, and asked only for keys it holds.
struct FloorKeyTable {
    std::vector<std::pair<u32, u32>> vecSlots;  // (key, row); key 0 is an empty slot
    u32 nMask = 0;
    u32 nShift = 32;
};
FloorKeyTable g_stFloorKeys;
const u32 kFloorHashFactor = 0x9E3779B1u;  // 2^32 divided by the golden ratio

u32 floorSlotOf(u32 p_nKey)
{
    u32 nSlot = (p_nKey * kFloorHashFactor) >> g_stFloorKeys.nShift;
    while (g_stFloorKeys.vecSlots[nSlot].first != p_nKey &&
           g_stFloorKeys.vecSlots[nSlot].first != 0)
        nSlot = (nSlot + 1) & g_stFloorKeys.nMask;
    return nSlot;
}

void buildFloorKeys(const KeyVal* p_pRows, u32 p_nRows)
{
    u32 nSlots = 2;
    g_stFloorKeys.nShift = 31;
    while (nSlots < 2 * p_nRows) {
        nSlots *= 2;
        --g_stFloorKeys.nShift;
    }
    g_stFloorKeys.nMask = nSlots - 1;
    g_stFloorKeys.vecSlots.assign(nSlots, {0, 0});
    for (u32 i = p_nRows; i-- > 0;)
        g_stFloorKeys.vecSlots[floorSlotOf(p_pRows[i].key)] = {p_pRows[i].key, i};
}

void getOnce(void*)
{
    int nValue = 0;
    g_pCtl->getParameter(kBrightness, nValue);
    benchmark::DoNotOptimize(nValue);
}

void floorOnce(void*)
{
    // The key comes in as the path's does, as a value the compiler cannot know.
    u32 nKey = kBrightness;
    benchmark::DoNotOptimize(nKey);
    int nValue = 0;
    g_objFloorMutex.Lock(__FILE__, __LINE__);
    {
        const std::pair<u32, u32>* pSlots = g_stFloorKeys.vecSlots.data();
        u32 nSlot = (nKey * kFloorHashFactor) >> g_stFloorKeys.nShift;
        while (pSlots[nSlot].first != nKey)
            nSlot = (nSlot + 1) & g_stFloorKeys.nMask;
        // The scheme is read as the path reads it.
        const int nScheme = g_pCtl->m_nCurScheme.load(std::memory_order_acquire);
        nValue = g_pCtl->m_ppUserKeyVal[nScheme][pSlots[nSlot].second].value;
        // The host's only release of its mutex is this scope guard.
        OVMutexManager objRelease(&g_objFloorMutex);
    }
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

// The floor's key table, built once the channel is up, over the rows every table shares.
void prepareFloor()
{
    buildFloorKeys(g_pCtl->m_pFctKeyVal, g_pCtl->m_nKeyValSum);
    g_nReports = bench::reportsOf(&getOnce, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::runOnWarmChannel(
        argc, argv,
        {{"getParameter cached", "BM_GetParameterCached", "BM_GetParameterFloor",
          "the host's mutex and its guard, a hash lookup of the row, a read of it, one system call "
          "per report",
          &g_nReports},
         {"getParameter cached, lone call", "BM_GetParameterLone/iterations:200",
          "BM_GetParameterLoneFloor/iterations:200", "the same after the caches were evicted",
          &g_nReports}},
        &once, g_pCtl, &prepareFloor,
        {{"reference: the host lock alone", "BM_HostLockAlone"},
         {"reference: one monotonic clock reading", "BM_MonotonicClockRead"},
         {"reference: an empty watch queue's length", "BM_EmptyWatchLength"},
         {"reference: a read of an empty watch queue", "BM_EmptyWatchRead"}});
}
