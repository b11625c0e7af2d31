// Heap peak of one channel's warm init beside its data: the scheme tables and the style text the
// controller keeps. Every allocation of the program goes through the counting allocator below.
// A reference beside them: the bytes of the generic style's TinyXML tree by itself, which any
// init that parses the style as one document holds at its peak.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <tinyxml.h>
#include <vector>

#include "benchmarks/BenchSupport.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long> g_nLive{0};
std::atomic<long> g_nPeak{0};

void noteGrowth(long p_nDelta)
{
    long nLive = g_nLive.fetch_add(p_nDelta) + p_nDelta;
    long nPeak = g_nPeak.load();
    while (nLive > nPeak && !g_nPeak.compare_exchange_weak(nPeak, nLive)) {
    }
}

}  // namespace

// The program's own allocator entries take precedence over the C library's, so these count
// every byte the library, TinyXML and the C++ runtime take.
extern "C" void* malloc(size_t n)
{
    void* p = __libc_malloc(n);
    if (p != nullptr)
        noteGrowth(static_cast<long>(malloc_usable_size(p)));
    return p;
}
extern "C" void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    if (p != nullptr)
        noteGrowth(static_cast<long>(malloc_usable_size(p)));
    return p;
}
extern "C" void* realloc(void* p, size_t n)
{
    long nOld = p != nullptr ? static_cast<long>(malloc_usable_size(p)) : 0;
    void* pNew = __libc_realloc(p, n);
    if (pNew != nullptr)
        noteGrowth(static_cast<long>(malloc_usable_size(pNew)) - nOld);
    else if (n == 0 && p != nullptr)
        noteGrowth(-nOld);
    return pNew;
}
extern "C" void free(void* p)
{
    if (p != nullptr)
        noteGrowth(-static_cast<long>(malloc_usable_size(p)));
    __libc_free(p);
}

namespace {

struct HeapFigures {
    long nPeak = 0;
    long nData = 0;
};

// Peak above what was live before init, and the data init keeps.
HeapFigures measureInit()
{
    HeapFigures stFigures;
    bench::BenchController objCtl;
    long nBefore = g_nLive.load();
    g_nPeak.store(nBefore);
    objCtl.init(bench::moduleConfigure());
    stFigures.nPeak = g_nPeak.load() - nBefore;
    const long nTableBytes = static_cast<long>(objCtl.m_stSysConf.nSchemeSum + 1) *
                             static_cast<long>(objCtl.m_nKeyValSum) *
                             static_cast<long>(sizeof(KeyVal));
    const long nStyleBytes = objCtl.m_stSysConf.szUIStyle != nullptr
                                 ? static_cast<long>(std::strlen(objCtl.m_stSysConf.szUIStyle) + 1)
                                 : 0;
    stFigures.nData = nTableBytes + nStyleBytes;
    objCtl.uinit();
    sim::clearCalls();
    return stFigures;
}

// Bytes live while the parsed tree of the camera's generic style exists, beyond its text.
long styleTreeBytes(const std::string& p_strStyleFile)
{
    std::vector<char> vecText;
    const size_t nLen = bench::readWhole(p_strStyleFile, vecText);
    if (nLen == 0)
        return 0;
    vecText[nLen] = '\0';
    const long nBefore = g_nLive.load();
    TiXmlDocument objDoc;
    objDoc.Parse(vecText.data(), nullptr, TIXML_ENCODING_UTF8);
    return objDoc.Error() ? 0 : g_nLive.load() - nBefore;
}

void BM_InitHeapPeak(benchmark::State& state)
{
    HeapFigures stFigures;
    for (auto _ : state)
        stFigures = measureInit();
    state.counters["peak_bytes"] = static_cast<double>(stFigures.nPeak);
    state.counters["data_bytes"] = static_cast<double>(stFigures.nData);
}
BENCHMARK(BM_InitHeapPeak)->Iterations(20)->Unit(benchmark::kMicrosecond);

void once(bool)
{
    measureInit();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    measureInit();  // the C library's and the host's first-use buffers stay out of the figure
    int nRet = bench::runMain(argc, argv, {}, &once);
    HeapFigures stFigures = measureInit();
    // What the library must hold at once: the generic style's whole tree (the merged text is
    // TinyXML's print of it) beside the tables and the texts it keeps.
    const long nTree = styleTreeBytes(objCamera.root().path(bench::kStyleFile));
    const long nFloor = stFigures.nData + std::max(nTree, 0L);
    std::fprintf(stderr,
                 "RESULT heap peak of init bytes=%ld data=%ld ratio=%.2f | the generic style's "
                 "TinyXML tree (%ld), the scheme tables and kept texts (%ld)\n",
                 stFigures.nPeak, nFloor,
                 nFloor > 0 ? static_cast<double>(stFigures.nPeak) / nFloor : 0.0, nTree,
                 stFigures.nData);
    return nRet;
}
