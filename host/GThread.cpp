// GThread: runs its body in a loop on its own std::thread between start and stop.
#include "interfaces/GThread.h"

namespace {

// The GThread whose loop runs on this thread, so that stop() called from inside the body
// can tell that it must not wait for itself.
thread_local const GThread* t_pCurrentThread = nullptr;

}  // namespace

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
        return true;
    }
    // Requested under the lock, so that a start() running at the same moment cannot clear
    // the request and leave this call joining a loop that was never asked to end.
    std::lock_guard<std::mutex> guard(m_objControl);
    m_bStopRequested.store(true);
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
    m_objOnStart();
    while (!m_bStopRequested.load()) {
        m_objBody();
        // A body that returns at once (waits scaled to nothing) must not starve other threads.
        std::this_thread::yield();
    }
    m_objOnStop();
    t_pCurrentThread = nullptr;
    m_bRunning.store(false);
}
