// Run-time checks of the host services: what the library relies on each one to do. Each check
// prints one line naming the service; a thread that does not stop or a lock that is not
// released ends the run at once, as nothing after it could be trusted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "conformance/ConformanceHostServices.h"
#include "conformance/ConformanceReport.h"

namespace conformance {

namespace {

// How long the kit waits for a service that should answer at once before it counts as
// hanging: far beyond any sound implementation, even under an emulator on a loaded machine.
const auto kHangBound = std::chrono::seconds(20);
// How long another thread may take to get a mutex that nobody holds: the thread's start and
// one uncontended lock, seconds beyond what they take under an emulator.
const auto kFreeLockBound = std::chrono::seconds(5);
// How long each call of the slow thread body lasts, so that a stop that does not wait for
// the body returns while the body still runs.
const auto kSlowBody = std::chrono::milliseconds(200);

// Reads through the standard library instead of OVFile, so a service's output is judged
// independently of the service. A file that cannot be opened gives an empty text.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte offset of a member reached through an inline accessor, as the library's code sees it.
template <typename C, typename M>
std::ptrdiff_t offsetIn(const C& object, const M& member)
{
    // Holds only for accessors that return a reference to the member itself. An accessor returning
    // a copy would yield the distance to a temporary, which does not match the mirror's offset.
    return reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object);
}

// The members the inline accessors of the installed headers read, in their order: a host
// class must keep them where these mirrors have them.
struct ModuleConfigureMirror {
    int nModuleId;
    std::string strDetail;
    std::string strParameters;
};
struct MachineInfoMirror {
    int nDeviceType;
    std::string strHardwareModel;
    std::string strHardwareCode;
};
struct GThreadNameMirror {
    function<int> objBody;
    std::string strName;
};

// Stores known values through the setters, then finds them again either as raw bytes at the
// mirror's offset or by comparing the address an accessor returns. This catches reordered members,
// which the compile-time size and alignment checks let through.
void checkLayouts()
{
    const char* kService = "layout";
    ModuleConfigure objModule;
    objModule.setModuleId(0x5a17);
    objModule.setDetail("(max_scheme=4)");
    objModule.setParameters("p");
    int nId = 0;
    // The id is copied out as bytes because the mirror is a different type: reading it through a
    // cast pointer would break the aliasing rules.
    std::memcpy(
        &nId,
        reinterpret_cast<const char*>(&objModule) + offsetof(ModuleConfigureMirror, nModuleId),
        sizeof nId);
    check(nId == 0x5a17 &&
              offsetIn(objModule, objModule.getDetail()) ==
                  static_cast<std::ptrdiff_t>(offsetof(ModuleConfigureMirror, strDetail)) &&
              offsetIn(objModule, objModule.getParameters()) ==
                  static_cast<std::ptrdiff_t>(offsetof(ModuleConfigureMirror, strParameters)),
          "ModuleConfigure", "module id, detail and parameters where the library reads them");

    MachineInfo objInfo;
    objInfo.setDeviceType(DeviceType(DeviceType::THERMAL_DEVICE));
    int nType = 0;
    std::memcpy(&nType,
                reinterpret_cast<const char*>(&objInfo) + offsetof(MachineInfoMirror, nDeviceType),
                sizeof nType);
    check(nType == DeviceType::THERMAL_DEVICE &&
              offsetIn(objInfo, objInfo.getHardwareModel()) ==
                  static_cast<std::ptrdiff_t>(offsetof(MachineInfoMirror, strHardwareModel)) &&
              offsetIn(objInfo, objInfo.getHardwareCode()) ==
                  static_cast<std::ptrdiff_t>(offsetof(MachineInfoMirror, strHardwareCode)),
          "MachineInfo", "device type, hardware model and code where the library reads them");

    OrvaneTime objTime(7, 250000);
    // A long is 8 bytes on x86-64 and 4 on armhf, so two of them match OrvaneTime's expected 16
    // and 8 bytes.
    long anFields[2] = {0, 0};
    std::memcpy(anFields, &objTime, sizeof anFields);
    check(anFields[0] == 7 && anFields[1] == 250000 && objTime.getSeconds() == 7 &&
              objTime.getMicroseconds() == 250000,
          "OrvaneTime", "seconds, then microseconds, as two longs");

    // Each field gets a different value, 1 to 4, so two swapped fields show up as a mismatch
    // instead of passing unnoticed.
    LimitedFramesWDRModeParam objWdr;
    objWdr.setLimitFramesModeId(1);
    objWdr.setLimitWdr(2);
    objWdr.setLDCSupport(3);
    objWdr.setLDCSwitch(4);
    int anWdr[4] = {0, 0, 0, 0};
    std::memcpy(anWdr, &objWdr, sizeof anWdr);
    AVStreamParam objStream;
    objStream.setVideoEncoderType(5);
    objStream.setVideoHeight(1080);
    int anStream[2] = {0, 0};
    std::memcpy(anStream, &objStream, sizeof anStream);
    SensorZoomFocusParam objLens;
    objLens.setLockZoomFocusEnable(true);
    bool bLock = false;
    std::memcpy(&bLock, &objLens, sizeof bLock);
    check(anWdr[0] == 1 && anWdr[1] == 2 && anWdr[2] == 3 && anWdr[3] == 4 && anStream[0] == 5 &&
              anStream[1] == 1080 && bLock,
          kService, "video-module and lens records field by field in the declared order");
}

// The write half runs first and leaves the known text on disk for the read half. If the file
// cannot be created or reopened the function returns early, since the later checks would only
// repeat that failure.
void checkFile(const std::string& p_strScratch)
{
    const char* kService = "OVFile";
    const std::string strPath = p_strScratch + "/ovfile.txt";
    // Three lines without a final line end: 5 + 1 + 6 + 1 + 4 = 17 bytes, the length expected from
    // write and getLength below.
    const std::string strText = "first\nsecond\nlast";
    {
        OVFile objFile;
        // The parent directory is missing as well, and no mode is passed, so this also exercises
        // the default mode of open.
        check(objFile.open((p_strScratch + "/missing/none").c_str()) == 0, kService,
              "open of a missing file for reading gives 0");
        bool bOpen = objFile.open(strPath.c_str(), OVFile::modeWrite | OVFile::modeTruncate) != 0;
        check(bOpen, kService, "open with modeWrite | modeTruncate creates a missing file");
        if (!bOpen)
            return;
        check(objFile.write(strText.data(), static_cast<int>(strText.size())) ==
                  static_cast<int>(strText.size()),
              kService, "write returns the bytes written");
        // Closed before the read-back, because the host may buffer writes until then.
        objFile.close();
    }
    check(readAll(strPath) == strText, kService, "what write wrote is in the file after close");
    {
        OVFile objFile;
        objFile.open(strPath.c_str(), OVFile::modeWrite | OVFile::modeTruncate);
        // One byte over the 17 already there: without truncation the file would read "xirst"
        // followed by the old remaining lines.
        objFile.write("x", 1);
        objFile.close();
    }
    check(readAll(strPath) == "x", kService, "modeWrite | modeTruncate empties an existing file");
    {
        // Puts the three lines back, as the truncation check left just "x" in the file.
        OVFile objFile;
        objFile.open(strPath.c_str(), OVFile::modeWrite | OVFile::modeTruncate);
        objFile.write(strText.data(), static_cast<int>(strText.size()));
        objFile.close();
    }
    OVFile objFile;
    if (!check(objFile.open(strPath.c_str(), OVFile::modeRead) != 0, kService,
               "open with modeRead (1) opens an existing file"))
        return;
    check(OVFile::modeRead == 1, kService, "modeRead is 1");
    check(objFile.getLength() == static_cast<INT64>(strText.size()), kService,
          "getLength gives the file's length in bytes");
    char acBuffer[6] = {0};
    // The comparison takes an explicit length of 5, so it does not depend on read adding a
    // terminator.
    check(objFile.read(acBuffer, 5) == 5 && std::string(acBuffer, 5) == "first", kService,
          "read returns the bytes read, from the start of the file");
    objFile.close();
    // Reopening returns to the start of the file; the read above had moved the position to byte 5.
    objFile.open(strPath.c_str(), OVFile::modeRead);
    std::string strFirst = objFile.ReadOneLine();
    // The vector starts with one element to tell appending from replacing: ReadLines must return
    // 2, the lines it added, while the size becomes 3.
    std::vector<std::string> vecLines(1, "kept");
    int nRead = objFile.ReadLines(vecLines);
    check(strFirst == "first", kService, "ReadOneLine gives a line without its line end");
    check(nRead == 2 && vecLines.size() == 3 && vecLines[0] == "kept" && vecLines[1] == "second" &&
              vecLines[2] == "last",
          kService, "ReadLines appends every remaining line, the last without a line end too");
    objFile.close();
    objFile.open(strPath.c_str(), OVFile::modeRead);
    // Three calls use up the three lines, which puts the next call at the end of the file.
    objFile.ReadOneLine();
    objFile.ReadOneLine();
    objFile.ReadOneLine();
    // Two calls in a row, as a reader that loops until an empty line relies on the end state being
    // stable.
    check(objFile.ReadOneLine().empty() && objFile.ReadOneLine().empty(), kService,
          "ReadOneLine gives an empty text at the end of the file, again and again");
    objFile.close();
}

void checkLogger(const std::string& p_strScratch)
{
    const std::string strPath = p_strScratch + "/logger.log";
    OVLogger objLogger;
    bool bInit = objLogger.init(strPath, 10240, 3);
    objLogger.writeLog("SENSOR", "conformance entry one");
    objLogger.writeLog("SENSOR", "conformance entry two");
    // The file is read while the logger still exists, so an entry must have reached the file by
    // the time writeLog returns; one held in a buffer until destruction fails here.
    std::string strLog = readAll(strPath);
    check(bInit && strLog.find("conformance entry one") != std::string::npos &&
              strLog.find("conformance entry two") != std::string::npos,
          "OVLogger", "init(path, 10240, 3), then writeLog appends each entry to the file");
}

// The mutex and its guard: two threads counting under it lose no increment, and the guard's
// end releases the lock, for another thread to take.
void checkMutex()
{
    const char* kService = "OVMutexManager";
    OVMutex objMutex;
    const int kRounds = 20000;
    long nCounter = 0;
    auto count = [&]() {
        for (int i = 0; i < kRounds; ++i) {
            // Lock acquires the mutex and the guard then takes over a mutex already held, its part
            // being the unlock at the end of scope. A guard that locked again on construction
            // would hang here if the mutex is not recursive.
            objMutex.Lock(__FILE__, __LINE__);
            OVMutexManager objGuard(&objMutex);
            // Read and write apart, so that two threads inside at once lose increments.
            volatile long nSeen = nCounter;
            // Example of a lost update: both threads read 5 and both store 6, so two rounds add
            // one and the final total falls short.
            nCounter = nSeen + 1;
        }
    };

    // The hand-over is signalled with standard primitives, so the wait can time out even if
    // OVMutex itself is stuck.
    std::mutex objWait;
    std::condition_variable objDone;
    bool bTaken = false;
    {
        objMutex.Lock(__FILE__, __LINE__);
        OVMutexManager objGuard(&objMutex);
    }
    // Another thread must now get the lock the guard released.
    std::thread objTaker([&]() {
        objMutex.Lock(__FILE__, __LINE__);
        OVMutexManager objGuard(&objMutex);
        // Taken while the OVMutex is held, which proves the lock was obtained before bTaken is
        // set. Locals end in reverse order, so objWait is released before the guard unlocks the
        // OVMutex.
        std::lock_guard<std::mutex> lock(objWait);
        bTaken = true;
        objDone.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(objWait);
        // The predicate covers spurious wake-ups and a taker that finished before the wait began.
        // On a timeout the taker is still blocked in Lock, so a join would hang; that is why this
        // ends in fatal and not in a failed check.
        if (!objDone.wait_for(lock, kFreeLockBound, [&]() { return bTaken; }))
            fatal(kService,
                  "the lock is still held after the guard's scope ended: "
                  "~OVMutexManager must unlock the mutex");
    }
    objTaker.join();
    check(true, kService, "the guard's end releases the mutex for another thread");

    // Counting comes after the release check, because with a guard that does not unlock, the
    // second round of count would block for good.
    std::thread objOther(count);
    count();
    objOther.join();
    // Both threads run 20000 rounds, so 40000 is expected. Reading nCounter without the lock is
    // fine once the join has completed.
    check(nCounter == 2L * kRounds, "OVMutex", "Lock excludes: two threads lost no increment");
}

// The thread: hooks around a body called again and again, and a stop that returns only once
// the body no longer runs.
struct ThreadProbe {
    // Guards the plain counters and flags below. The two atomics are also accessed outside it,
    // since checkThread must look at bInBody without waiting for the body.
    std::mutex objLock;
    std::condition_variable objChanged;
    int nCalls = 0;
    int nStarts = 0;
    int nStops = 0;
    bool bStartedFirst = false;
    std::atomic<bool> bSlow{false};
    std::atomic<bool> bInBody{false};
    bool bSlowEntered = false;

    int body()
    {
        // Set before anything else and cleared as the last step, so the flag spans the whole call,
        // the slow sleep included.
        bInBody = true;
        {
            std::lock_guard<std::mutex> lock(objLock);
            // Evaluated on the first call alone: a start hook that has not run yet (0) or ran
            // twice (2) leaves the flag false.
            if (nCalls == 0)
                bStartedFirst = nStarts == 1;
            ++nCalls;
            if (bSlow)
                bSlowEntered = true;
            objChanged.notify_all();
        }
        // The sleep happens after objLock is released, so checkThread can see bSlowEntered and
        // call stop while this call is still in progress.
        if (bSlow)
            std::this_thread::sleep_for(kSlowBody);
        bInBody = false;
        return 0;
    }
    int onStart()
    {
        std::lock_guard<std::mutex> lock(objLock);
        ++nStarts;
        return 0;
    }
    int onStop()
    {
        std::lock_guard<std::mutex> lock(objLock);
        ++nStops;
        return 0;
    }
};

void checkThread()
{
    const char* kService = "GThread";
    check(GThread::emptyFun() == 0, kService, "emptyFun returns 0");
    // Declared before objThread and therefore destroyed after it: the thread's callables hold a
    // pointer to this object, which must outlive them.
    ThreadProbe probe;
    GThread objThread(make_function(&ThreadProbe::body, &probe), "conformance",
                      make_function(&ThreadProbe::onStart, &probe),
                      make_function(&ThreadProbe::onStop, &probe));
    check(objThread.stop(), kService, "stop before start returns true");
    check(objThread.start(), kService, "start returns true");
    {
        std::unique_lock<std::mutex> lock(probe.objLock);
        // Three calls rule out a thread that runs its body once and ends. Waiting releases
        // objLock, without which the body could not get in to count.
        if (!probe.objChanged.wait_for(lock, kHangBound, [&]() { return probe.nCalls >= 3; }))
            fatal(kService, "the body was not called again and again after start");
        // Still under objLock from the wait, so reading the flag does not race with the body.
        check(probe.bStartedFirst, kService, "the start hook runs once, before the body");
    }
    // Set before waiting for bSlowEntered, so that stop is called just after a slow call began,
    // with most of its 200 ms still ahead.
    probe.bSlow = true;
    {
        std::unique_lock<std::mutex> lock(probe.objLock);
        if (!probe.objChanged.wait_for(lock, kHangBound, [&]() { return probe.bSlowEntered; }))
            fatal(kService, "the body stopped being called");
    }
    bool bStopped = objThread.stop();
    // A stop that merely signals the thread returns within those 200 ms and finds the flag still
    // true. Going on would let the body use a probe that is about to be destroyed.
    if (probe.bInBody)
        fatal(kService, "stop returned while the body was still running: it must wait for it");
    int nCallsAtStop = 0;
    {
        std::lock_guard<std::mutex> lock(probe.objLock);
        // Kept as the baseline for the second start: with 7 calls at this point, the restarted
        // loop has to reach at least 8.
        nCallsAtStop = probe.nCalls;
        // Exactly one stop hook also means that the stop before the first start must not have run
        // it.
        check(bStopped && probe.nStops == 1, kService,
              "stop returns true once the body no longer runs, after the stop hook");
    }
    // A second start runs the loop again: the library stops and starts its thread on each
    // uinit and init.
    probe.bSlow = false;
    check(objThread.start(), kService, "start after stop returns true");
    {
        std::unique_lock<std::mutex> lock(probe.objLock);
        if (!probe.objChanged.wait_for(lock, kHangBound,
                                       [&]() { return probe.nCalls > nCallsAtStop; }))
            fatal(kService, "the body was not called after the second start");
    }
    // Stopped explicitly so that the wait for the body can be checked once more before probe and
    // objThread go out of scope.
    objThread.stop();
    if (probe.bInBody)
        fatal(kService, "the second stop returned while the body was still running");
}

void checkTimeAndStrings(const std::string& p_strScratch)
{
    // A wait of 1000 microseconds, 1 ms. There is no check line for it: the call just has to link
    // and return.
    OrvaneTime::wait(OrvaneTime(0, 1000));
    OVSystemTime stNow = OVDeviceTime::getCurrentTime();
    // The ranges also pin down the numbering: months run from 1 to 12, so a host that copies
    // tm_mon without adding 1 fails in January.
    check(stNow.wHour < 24 && stNow.wMinute < 60 && stNow.wMonth >= 1 && stNow.wMonth <= 12 &&
              stNow.wDay >= 1 && stNow.wDay <= 31,
          "OVDeviceTime", "getCurrentTime gives a local time, hour and minute in range");

    std::vector<std::string> vecPieces(1, "kept");
    // "a,,b" gives three pieces, "a", an empty one and "b", behind the element already present,
    // hence a size of 4. Dropping the empty piece would shift the fields that follow it.
    StringHandler::split("a,,b", vecPieces, ",");
    check(vecPieces.size() == 4 && vecPieces[0] == "kept" && vecPieces[1] == "a" &&
              vecPieces[2].empty() && vecPieces[3] == "b",
          "StringHandler", "split appends the pieces between separators, empty ones included");
    // Extraction stops at the first character that does not fit, so "-7x" gives -7, and text with
    // no leading number gives 0 without throwing.
    check(StringHandler::str2type<int>("42") == 42 && StringHandler::str2type<int>("-7x") == -7 &&
              StringHandler::str2type<int>("none") == 0,
          "StringHandler", "str2type<int> reads as stream extraction does");

    const std::string strMarker = p_strScratch + "/sy_system.done";
    // The path is in single quotes so that a scratch directory with spaces reaches touch as one
    // argument.
    int nResult = sy_system(("touch '" + strMarker + "'").c_str(), 30);
    struct stat stMarker;
    // The marker file is checked along with the result, so a host function that returns 0 without
    // running the command does not pass.
    check(nResult == 0 && ::stat(strMarker.c_str(), &stMarker) == 0, "sy_system",
          "runs the command through the shell and returns 0 when it succeeded");
    // Any non-zero result will do: hosts may return the raw wait status or the decoded exit code
    // 3.
    check(sy_system("exit 3", 30) != 0, "sy_system", "a failing command gives a non-zero result");
}

void checkParsers(const std::string& p_strScratch)
{
    std::vector<ModuleConfigure> vecModules;
    // The vector is checked as well as the result, since a parser that fails but leaves a partial
    // entry behind would hand its caller a bogus module.
    check(
        !ModuleConfigureParser::parse(p_strScratch + "/missing.xml", "model", "code", vecModules) &&
            vecModules.empty(),
        "ModuleConfigureParser", "parse of a missing file is false and adds nothing");
    MachineInfo objInfo;
    check(!SystemInfoParser::parseMachineInfo(p_strScratch + "/missing.ini", objInfo),
          "SystemInfoParser", "parseMachineInfo of a missing file is false");
}

}  // namespace

// A failed check is just counted, so the later groups still run and one pass reports all of them;
// fatal alone cuts the run short. The groups share nothing but the scratch directory, where each
// uses file names of its own. The caller reads failures() afterwards to decide whether to start
// the channel.
void checkServices(const std::string& p_strScratch)
{
    checkLayouts();
    checkFile(p_strScratch);
    checkLogger(p_strScratch);
    checkMutex();
    checkThread();
    checkTimeAndStrings(p_strScratch);
    checkParsers(p_strScratch);
}

}  // namespace conformance
