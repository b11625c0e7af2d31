// GThread: runs its body in a loop on its own std::thread between start and stop.
#include "interfaces/GThread.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "host/HostThreadWait.h"

namespace {

// The GThread whose loop runs on this thread, so that stop() called from inside the body
// can tell that it must not wait for itself.
thread_local const GThread* t_pCurrentThread = nullptr;

// What a loop's waits listen to: set by stop(), it ends the wait at once.
struct StopSignal {
    std::mutex objMutex;
    std::condition_variable objWake;
    bool bStop = false;
};

thread_local StopSignal* t_pStopSignal = nullptr;

// The running loops' signals by thread object (interfaces/GThread.h has no room for one).
std::mutex g_objSignalsMutex;
std::map<const GThread*, StopSignal*> g_mapSignals;

void raise(StopSignal& p_objSignal)
{
    {
        std::lock_guard<std::mutex> objLock(p_objSignal.objMutex);
        p_objSignal.bStop = true;
    }
    p_objSignal.objWake.notify_all();
}

// The loop's signal, known to stop() from the loop's start to its end.
class SignalRegistration {
public:
    SignalRegistration(const GThread* p_pThread, StopSignal& p_objSignal,
                       const std::atomic<bool>& p_bStopRequested)
        : m_pThread(p_pThread)
    {
        std::lock_guard<std::mutex> objLock(g_objSignalsMutex);
        g_mapSignals[p_pThread] = &p_objSignal;
        // A stop requested before the signal was known must not be missed.
        if (p_bStopRequested.load())
            raise(p_objSignal);
        t_pStopSignal = &p_objSignal;
    }
    ~SignalRegistration()
    {
        std::lock_guard<std::mutex> objLock(g_objSignalsMutex);
        g_mapSignals.erase(m_pThread);
        t_pStopSignal = nullptr;
    }
    SignalRegistration(const SignalRegistration&) = delete;
    SignalRegistration& operator=(const SignalRegistration&) = delete;

private:
    const GThread* m_pThread;
};

void raiseFor(const GThread* p_pThread)
{
    std::lock_guard<std::mutex> objLock(g_objSignalsMutex);
    auto found = g_mapSignals.find(p_pThread);
    if (found != g_mapSignals.end())
        raise(*found->second);
}

}  // namespace

namespace hostthread {

void waitUnlessStopped(INT64 p_nMicros)
{
    StopSignal* pSignal = t_pStopSignal;
    if (pSignal == nullptr) {
        std::this_thread::sleep_for(std::chrono::microseconds(p_nMicros));
        return;
    }
    std::unique_lock<std::mutex> objLock(pSignal->objMutex);
    pSignal->objWake.wait_for(objLock, std::chrono::microseconds(p_nMicros),
                              [pSignal] { return pSignal->bStop; });
}

}  // namespace hostthread

GThread::GThread(const function<int>& body, const std::string& name, const function<int>& onStart,
                 const function<int>& onStop)
    : m_objBody(body),
      m_strName(name),
      m_objOnStart(onStart),
      m_objOnStop(onStop),
      m_bStopRequested(false),
      m_bRunning(false)
{
}

GThread::~GThread()
{
    stop();
    // Only reached with a joinable thread when the body destroyed its own thread object; the
    // loop then ends on its own and must not be joined from itself.
    if (m_objThread.joinable())
        m_objThread.detach();
}

bool GThread::start()
{
    std::lock_guard<std::mutex> guard(m_objControl);
    if (m_bRunning.load())
        return false;
    // A loop that ended because its body asked it to leaves a finished thread behind.
    if (m_objThread.joinable())
        m_objThread.join();
    m_bStopRequested.store(false);
    m_bRunning.store(true);
    try {
        m_objThread = std::thread(&GThread::loop, this);
    } catch (...) {
        m_bRunning.store(false);
        return false;
    }
    return true;
}

bool GThread::stop()
{
    if (t_pCurrentThread == this) {
        m_bStopRequested.store(true);
        // The body's own waits after this request end at once.
        if (t_pStopSignal != nullptr)
            raise(*t_pStopSignal);
        return true;
    }
    // Requested under the lock, so that a start() running at the same moment cannot clear
    // the request and leave this call joining a loop that was never asked to end.
    std::lock_guard<std::mutex> guard(m_objControl);
    m_bStopRequested.store(true);
    // The loop may be asleep between passes: the request ends that sleep.
    raiseFor(this);
    if (m_objThread.joinable())
        m_objThread.join();
    return true;
}

bool GThread::isRunning() const
{
    return m_bRunning.load();
}

int GThread::emptyFun()
{
    return 0;
}

void GThread::loop()
{
    t_pCurrentThread = this;
    {
        StopSignal objSignal;
        SignalRegistration objRegistration(this, objSignal, m_bStopRequested);
        m_objOnStart();
        while (!m_bStopRequested.load()) {
            m_objBody();
            // A body that returns at once (waits scaled to nothing) must not starve others.
            std::this_thread::yield();
        }
        m_objOnStop();
    }
    t_pCurrentThread = nullptr;
    m_bRunning.store(false);
}
