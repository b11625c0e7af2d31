// Warm init (every file exists) beside its floor: reading the eight files a boot needs, parsing
// the style and its diversity document once each, and the same library calls.
#include <tinyxml.h>

#include "benchmarks/BenchSupport.h"

namespace {

// Points at main's local camera, and must be set before bootFloor asks it for the file list.
bench::WarmCamera* g_pCamera = nullptr;
std::vector<SimIaCall> g_vecBootCalls;
int g_nBootReports = 0;

// What a warm init cannot do without: the files, one parse of each document, the calls.
void bootFloor(void*)
{
    // Kept between runs, so its memory is reused once it has grown to the largest file.
    static std::vector<char> s_vecBuffer;
    std::vector<std::string> vecFiles = g_pCamera->bootFiles();
    for (size_t i = 0; i < vecFiles.size(); ++i) {
        size_t nLen = bench::readWhole(vecFiles[i], s_vecBuffer);
        // bootFiles lists the style and the diversity document first, so this index test depends
        // on that order.
        if (i < 2) {
            // The copy ends the text at nLen; the reused buffer may still hold bytes of an earlier
            // file after it.
            std::string strText(s_vecBuffer.data(), nLen);
            TiXmlDocument objDoc;
            objDoc.Parse(strText.c_str(), nullptr, TIXML_ENCODING_UTF8);
            benchmark::DoNotOptimize(objDoc.RootElement());
        }
    }
    bench::replayCalls(g_vecBootCalls);
    bench::reportFloor(g_nBootReports);
}

void warmInit(void* p_pController)
{
    static_cast<bench::BenchController*>(p_pController)->init(bench::moduleConfigure());
}

// The calls of one warm init, replayed by the floor.
void recordBootCalls()
{
    sim::clearCalls();
    bench::BenchController objCtl;
    objCtl.init(bench::moduleConfigure());
    // Copied before uinit, so calls made by the teardown are not replayed.
    g_vecBootCalls = sim::calls();
    objCtl.uinit();
    sim::clearCalls();
    // Reports are counted over a separate init on a fresh controller, like the one recorded above.
    bench::BenchController objCounted;
    g_nBootReports = bench::reportsOf(&warmInit, &objCounted);
    objCounted.uinit();
    sim::clearCalls();
}

void BM_WarmInit(benchmark::State& state)
{
    for (auto _ : state) {
        bench::BenchController objCtl;
        objCtl.init(bench::moduleConfigure());
        // Teardown and emptying the log stay out of the time, and each init starts with an empty
        // log.
        state.PauseTiming();
        objCtl.uinit();
        sim::clearCalls();
        state.ResumeTiming();
    }
    state.counters["library_calls"] = static_cast<double>(g_vecBootCalls.size());
}
BENCHMARK(BM_WarmInit)->Unit(benchmark::kMicrosecond);

void BM_WarmInitFloor(benchmark::State& state)
{
    for (auto _ : state) {
        bootFloor(nullptr);
        state.PauseTiming();
        sim::clearCalls();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarmInitFloor)->Unit(benchmark::kMicrosecond);

void once(bool p_bFloor)
{
    // countedRun does not fit here: it passes a null argument, which warmInit would use as its
    // controller, and repeats the path first.
    if (p_bFloor) {
        bench::countedOnce(true, &bootFloor, nullptr);
        return;
    }
    bench::BenchController objCtl;
    bench::countedOnce(false, &warmInit, &objCtl);
    objCtl.uinit();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::WarmCamera objCamera;
    g_pCamera = &objCamera;
    // Needs the camera's files in place, and must precede the texts below, which quote its counts.
    recordBootCalls();
    std::fprintf(stderr, "library calls of a warm init: %zu, reports: %d\n", g_vecBootCalls.size(),
                 g_nBootReports);
    // A named string, since PathPair keeps only the pointer and runMain prints it at the end.
    const std::string strPath = "warm init, schemes=" + std::to_string(bench::schemeSum());
    // Four fixed files plus one per scheme: 4 schemes give 8.
    const std::string strFloor =
        "read the " + std::to_string(g_pCamera->bootFiles().size()) +
        " files (open, length, read, close), parse style and diversity once, the same " +
        std::to_string(g_vecBootCalls.size()) + " library calls, one system call per report (" +
        std::to_string(g_nBootReports) + ")";
    return bench::runMain(argc, argv,
                          {{strPath.c_str(), "BM_WarmInit", "BM_WarmInitFloor", strFloor}}, &once);
}
