// Shared parts of the benchmarks: a warm sample camera, the marks the counters look for, and
// the run that prints each path beside its floor.
#pragma once

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "diag/SensorDebug.h"
#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "tests/common/SensorTestSupport.h"

namespace bench {

// Camera paths of the sample camera the benchmarks bring up.
const char* const kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const kSensorConfigDir = "/hd1/moduleConfig/sensorConfig";
const char* const kStyleFile = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char* const kDiversityFile =
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
const char* const kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";
const int kSchemeSum = 4;

// Schemes of the channel the benchmarks bring up: SENSOR_BENCH_SCHEMES when set (bench.sh
// measures init at several counts), else kSchemeSum.
inline int schemeSum()
{
    const char* szSchemes = std::getenv("SENSOR_BENCH_SCHEMES");
    const int nSchemes = szSchemes != nullptr ? std::atoi(szSchemes) : 0;
    return nSchemes > 0 ? nSchemes : kSchemeSum;
}

// A controller whose internals the benchmarks arrange and read.
class BenchController : public TestController {
public:
    using ISensorController::switch_to;
    // Stops the sensor thread, whose passes would otherwise run beside the measured calls.
    void freezeThread() { m_pSensorThread->stop(); }
    // Takes and releases the lock every host operation holds, and does nothing else.
    void holdHostLockOnly() { HostLock objLock(this, __FILE__, __LINE__); }
};

inline std::string schemeFile(int p_nChannel, int p_nScheme)
{
    return "/mnt/mtd/code/config_file/sensor" + std::to_string(p_nChannel) + "_" +
           std::to_string(p_nScheme) + ".cfg";
}

inline ModuleConfigure moduleConfigure()
{
    ModuleConfigure objModule;
    objModule.setModuleId(7);
    objModule.setDetail("(max_scheme=" + std::to_string(schemeSum()) + ")(lensId=1)");
    objModule.setParameters("(fps=25)");
    return objModule;
}

// The bundled sample camera in a scratch root, brought up once so that every file exists: the
// state of every boot after the first.
class WarmCamera {
public:
    static constexpr int kSettleMilliseconds = 2100;

    WarmCamera()
    {
        sim::reset();
        hosttest::clearAll();
        hosttest::setWaitScale(0);
        std::filesystem::create_directories(m_objRoot.path(kSensorConfigDir));
        std::filesystem::copy(std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig",
                              m_objRoot.path(kSensorConfigDir),
                              std::filesystem::copy_options::recursive);
        for (const char* szDir : {"/tmp", "/mnt/mtd/code/config_file", "/mnt/mtd/log"})
            std::filesystem::create_directories(m_objRoot.path(szDir));
        m_objRoot.writeFile(kMachineFile,
                            "[machine]\ndeviceType=1\nhardwareModel=SIM-IPC\nhardwareCode=0001\n");
        BenchController objFirst;
        objFirst.init(moduleConfigure());
        objFirst.uinit();
        sim::clearCalls();
        // A camera boots long after the files were last written; file times a moment old are
        // treated as possibly still changing, and would make every boot look at more.
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMilliseconds));
    }

    const ScratchRoot& root() const { return m_objRoot; }

    // The files a warm boot reads: styles, machine file, scheme files and the version.
    std::vector<std::string> bootFiles() const
    {
        std::vector<std::string> vecFiles = {kStyleFile, kDiversityFile, kMachineFile,
                                             kVersionFile};
        for (int i = 0; i < schemeSum(); ++i)
            vecFiles.push_back(schemeFile(1, i));
        for (std::string& strFile : vecFiles)
            strFile = m_objRoot.path(strFile);
        return vecFiles;
    }

private:
    ScratchRoot m_objRoot;
};

// Reads a whole file with nothing but open, its length, one read and close: the least a boot
// can do per file.
inline size_t readWhole(const std::string& p_strPath, std::vector<char>& p_vecBuffer)
{
    int nFd = ::open(p_strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return 0;
    struct stat stInfo;
    size_t nTotal = 0;
    if (::fstat(nFd, &stInfo) == 0) {
        p_vecBuffer.resize(static_cast<size_t>(stInfo.st_size) + 1);
        ssize_t nRead = ::read(nFd, p_vecBuffer.data(), static_cast<size_t>(stInfo.st_size));
        nTotal = nRead > 0 ? static_cast<size_t>(nRead) : 0;
    }
    ::close(nFd);
    return nTotal;
}

// Replays library calls as recorded by the simulator, each with a record as large as any.
inline void replayCalls(const std::vector<SimIaCall>& p_vecCalls)
{
    for (const SimIaCall& stCall : p_vecCalls) {
        union {
            int nValue;
            ia_dynamic_params_cmds_st stCmds;
            ia_dynamic_params_attr_st stAttr;
            int arrWords[128];
        } uRecord;
        std::memset(&uRecord, 0, sizeof(uRecord));
        for (size_t i = 0; i < stCall.words.size() && i < 128; ++i)
            uRecord.arrWords[i] = stCall.words[i];
        if (stCall.words.empty())
            uRecord.nValue = stCall.value;
        benchmark::DoNotOptimize(ia_ioctrl_v2(stCall.channel, stCall.cmd, stCall.opt, &uRecord));
    }
}

// The least a report costs while the debug switch is exact: one non-blocking system call (here
// an empty watch queue asked for its length, as a report's look does). Every floor makes one
// per report its path makes.
inline void reportFloor(int p_nReports)
{
    static const int s_nFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (int i = 0; i < p_nReports; ++i) {
        int nQueued = 0;
        benchmark::DoNotOptimize(ioctl(s_nFd, FIONREAD, &nQueued));
        benchmark::DoNotOptimize(nQueued);
    }
}

// Reports made by one run of p_pfn(p_pArg) in the calling thread (its looks at the switch),
// the number of report system calls its floor makes.
inline std::atomic<int> g_nLooksCounted{0};
inline pthread_t g_objCountingThread;
inline void countLook(int)
{
    if (pthread_equal(pthread_self(), g_objCountingThread))
        g_nLooksCounted.fetch_add(1, std::memory_order_relaxed);
}
inline int reportsOf(void (*p_pfn)(void*), void* p_pArg)
{
    g_objCountingThread = pthread_self();
    g_nLooksCounted = 0;
    sensorObserveLooks(&countLook);
    p_pfn(p_pArg);
    sensorObserveLooks(nullptr);
    return g_nLooksCounted.load();
}

// Marks around one measured run, found by the system-call counter of scripts/bench.sh in the
// trace: a close of a descriptor that cannot exist, one number per mark. They stand outside
// the functions the instruction counter collects in, so they cost the counts nothing.
inline void mark(int p_nMark)
{
    ::close(-p_nMark);
}
const int kMarkPathBegin = 1001;
const int kMarkPathEnd = 1002;
const int kMarkFloorBegin = 1003;
const int kMarkFloorEnd = 1004;

// Keeps the time per iteration of every run, for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& p_vecRuns) override
    {
        benchmark::ConsoleReporter::ReportRuns(p_vecRuns);
        // One iteration's time in nanoseconds; with repetitions, their median.
        for (const Run& stRun : p_vecRuns) {
            if (stRun.error_occurred)
                continue;
            const double dNanoseconds = stRun.GetAdjustedRealTime() * 1e9 /
                                        benchmark::GetTimeUnitMultiplier(stRun.time_unit);
            if (stRun.run_type == Run::RT_Iteration &&
                m_setMedians.count(stRun.run_name.str()) == 0)
                m_mapTimes[stRun.run_name.str()] = dNanoseconds;
            else if (stRun.run_type == Run::RT_Aggregate && stRun.aggregate_name == "median") {
                m_mapTimes[stRun.run_name.str()] = dNanoseconds;
                m_setMedians.insert(stRun.run_name.str());
            }
        }
    }
    // Nanoseconds per iteration.
    double time(const std::string& p_strName) const
    {
        auto it = m_mapTimes.find(p_strName);
        return it == m_mapTimes.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_mapTimes;
    std::set<std::string> m_setMedians;
};

// One line per path: "RESULT <path> time=<ns> floor=<ns> ratio=<x> | <floor's definition>",
// which bench.sh collects.
struct PathPair {
    const char* szPath;
    const char* szMeasured;
    const char* szFloor;
    std::string strFloorDefinition;
    // Reports of one run of the path, which the floor makes system calls for; shown after the
    // definition when given.
    const int* pReports = nullptr;
};

// A figure that is no path of its own but explains one: "REFERENCE <label> time=<ns>"
// (a program measuring bytes prints "bytes=<n>" itself).
struct Reference {
    const char* szLabel;
    const char* szBenchmark;
};

// The program's main: "--once=path" or "--once=floor" runs the measured operation (or its
// floor) once between marks, for the instruction and system-call counters; otherwise the
// benchmarks run and the ratio lines follow, then the reference lines.
inline int runMain(int argc, char** argv, const std::vector<PathPair>& p_vecPairs,
                   void (*p_pfnOnce)(bool p_bFloor),
                   const std::vector<Reference>& p_vecReferences = {})
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once=path") == 0 || std::strcmp(argv[i], "--once=floor") == 0) {
            p_pfnOnce(std::strcmp(argv[i], "--once=floor") == 0);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    // The library writes to standard output; the figures go to standard error.
    RatioReporter objReporter;
    objReporter.SetOutputStream(&std::cerr);
    objReporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&objReporter);
    for (const PathPair& stPair : p_vecPairs) {
        double dTime = objReporter.time(stPair.szMeasured);
        double dFloor = objReporter.time(stPair.szFloor);
        if (dTime <= 0 || dFloor <= 0)
            continue;
        const std::string strReports =
            stPair.pReports != nullptr ? " (" + std::to_string(*stPair.pReports) + ")" : "";
        std::fprintf(stderr, "RESULT %s time=%.1fns floor=%.1fns ratio=%.2f | %s%s\n",
                     stPair.szPath, dTime, dFloor, dTime / dFloor,
                     stPair.strFloorDefinition.c_str(), strReports.c_str());
    }
    for (const Reference& stReference : p_vecReferences) {
        double dTime = objReporter.time(stReference.szBenchmark);
        if (dTime > 0)
            std::fprintf(stderr, "REFERENCE %s time=%.1fns\n", stReference.szLabel, dTime);
    }
    benchmark::Shutdown();
    return 0;
}

// runMain on one warm channel, brought up (its sensor thread held) before and taken down after;
// p_pCtl points at it meanwhile for the benchmarks' bodies, and p_pfnReady, when given, runs
// once it is up.
inline int runOnWarmChannel(int argc, char** argv, const std::vector<PathPair>& p_vecPairs,
                            void (*p_pfnOnce)(bool p_bFloor), BenchController*& p_pCtl,
                            void (*p_pfnReady)() = nullptr,
                            const std::vector<Reference>& p_vecReferences = {})
{
    WarmCamera objCamera;
    BenchController objCtl;
    objCtl.init(moduleConfigure());
    objCtl.freezeThread();
    p_pCtl = &objCtl;
    if (p_pfnReady != nullptr)
        p_pfnReady();
    int nRet = runMain(argc, argv, p_vecPairs, p_pfnOnce, p_vecReferences);
    objCtl.uinit();
    p_pCtl = nullptr;
    return nRet;
}

}  // namespace bench

// The operations the instruction counters collect: valgrind's callgrind counts only inside
// these (--toggle-collect), so set-up and tear-down stay out of the figures; under qemu-user the
// plugin of benchmarks/qemu/ counts the same calls, from the first instruction to the return.
// That plugin finds the return as the instruction after the call, so these are called (never
// jumped to as a caller's last act).
extern "C" __attribute__((noipa)) inline void sensor_bench_measured(void (*p_pfn)(void*),
                                                                    void* p_pArg)
{
    p_pfn(p_pArg);
}
extern "C" __attribute__((noipa)) inline void sensor_bench_floor(void (*p_pfn)(void*), void* p_pArg)
{
    p_pfn(p_pArg);
}

namespace bench {

// One counted run of the path or of its floor, between the system-call counter's marks.
inline void countedOnce(bool p_bFloor, void (*p_pfn)(void*), void* p_pArg)
{
    mark(p_bFloor ? kMarkFloorBegin : kMarkPathBegin);
    if (p_bFloor)
        sensor_bench_floor(p_pfn, p_pArg);
    else
        sensor_bench_measured(p_pfn, p_pArg);
    mark(p_bFloor ? kMarkFloorEnd : kMarkPathEnd);
}

// Runs p_pfn(p_pArg) once per iteration, emptying the simulator's call log every
// p_nCallsPerClear iterations so that its growth weighs alike on every side measured.
inline void runClearingCalls(benchmark::State& state, void (*p_pfn)(void*), void* p_pArg,
                             int p_nCallsPerClear)
{
    int n = 0;
    for (auto _ : state) {
        p_pfn(p_pArg);
        if (++n % p_nCallsPerClear == 0)
            sim::clearCalls();
    }
}

// One counted run of a path or of its floor, after a few runs of both, so that the caches and
// the library's lazily built state are alike for the two.
inline void countedRun(bool p_bFloor, void (*p_pfnPath)(void*), void (*p_pfnFloor)(void*))
{
    for (int i = 0; i < 4; ++i) {
        p_pfnPath(nullptr);
        p_pfnFloor(nullptr);
    }
    countedOnce(p_bFloor, p_bFloor ? p_pfnFloor : p_pfnPath, nullptr);
}

}  // namespace bench
