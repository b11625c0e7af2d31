// Host thread and the reference-counted callable type that carries its body and hooks.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>

#include "interfaces/OVRuntimeError.h"
#include "interfaces/SensorTypes.h"

// Shared counter of a SafePointer family. It remembers which object it guards so that a
// pointer attached to the wrong counter is caught instead of freeing a stranger's object.
class RefCountManager {
public:
    explicit RefCountManager(const void* guarded) : m_pGuarded(guarded), m_nCount(1) {}

    bool guards(const void* object) const { return m_pGuarded == object; }
    bool lock()
    {
        m_mutex.lock();
        return true;
    }
    void unlock() { m_mutex.unlock(); }
    // Called with the lock held; a counter that already reached zero refuses.
    bool increment()
    {
        if (m_nCount <= 0)
            return false;
        ++m_nCount;
        return true;
    }
    // Called with the lock held; returns the count left.
    int decrement() { return --m_nCount; }

private:
    const void* m_pGuarded;
    int m_nCount;
    std::mutex m_mutex;
};

template <typename T>
class SafePointer {
public:
    explicit SafePointer(T* raw) : m_pRaw(raw), m_pRef(nullptr)
    {
        if (raw == nullptr)
            report("Construct from NULL original pointer");
        m_pRef = new RefCountManager(raw);
    }

    SafePointer(const SafePointer& other) : m_pRaw(other.m_pRaw), m_pRef(other.m_pRef)
    {
        if (m_pRaw == nullptr)
            report("Construct from NULL <T>pointer");
        incReference();
    }

    SafePointer& operator=(const SafePointer& other)
    {
        if (this != &other) {
            SafePointer copy(other);
            swap(copy);
        }
        return *this;
    }

    ~SafePointer() noexcept(false) { decReference(); }

    T* operator->() const { return m_pRaw; }
    T& operator*() const { return *m_pRaw; }
    T* get() const { return m_pRaw; }

private:
    [[noreturn]] void report(const char* message) const
    {
        std::string text = std::string("SafePointer Report:") + typeid(T).name() + " " + message;
        std::printf("%s\n", text.c_str());
        throw OVRuntimeError(text);
    }

    void incReference()
    {
        if (m_pRef == nullptr)
            report("Already destructed 1");
        if (!m_pRef->lock())
            report("Already destructed 2");
        if (!m_pRef->guards(m_pRaw)) {
            m_pRef->unlock();
            throw OVRuntimeError(std::string("not valid pointer in inc_reference "));
        }
        if (!m_pRef->increment()) {
            m_pRef->unlock();
            report("Already destructed 3");
        }
        m_pRef->unlock();
    }

    void decReference()
    {
        if (m_pRef == nullptr)
            return;
        m_pRef->lock();
        if (!m_pRef->guards(m_pRaw)) {
            m_pRef->unlock();
            throw OVRuntimeError(std::string("not valid pointer in dec_reference"));
        }
        int left = m_pRef->decrement();
        m_pRef->unlock();
        if (left == 0) {
            delete m_pRaw;
            delete m_pRef;
        }
        m_pRaw = nullptr;
        m_pRef = nullptr;
    }

    void swap(SafePointer& other)
    {
        std::swap(m_pRaw, other.m_pRaw);
        std::swap(m_pRef, other.m_pRef);
    }

    T* m_pRaw;
    RefCountManager* m_pRef;
};

// Target of a function<R>: something that can be called without arguments.
template <typename R>
class function_base {
public:
    virtual ~function_base() {}
    virtual R call() = 0;
};

// A member function of an object, bound for a call without arguments.
template <typename R, typename C>
class bind_funcobj0 {
public:
    bind_funcobj0(R (C::*method)(), C* object) : m_pMethod(method), m_pObject(object) {}
    R operator()() const { return (m_pObject->*m_pMethod)(); }

private:
    R (C::*m_pMethod)();
    C* m_pObject;
};

// Wraps any callable object (or plain function pointer) as a function_base.
template <typename R, typename F>
class function_obj : public function_base<R> {
public:
    explicit function_obj(const F& callable) : m_objCallable(callable) {}
    R call() override { return m_objCallable(); }

private:
    F m_objCallable;
};

// Copyable callable; copies share one target through SafePointer.
template <typename R>
class function {
public:
    explicit function(function_base<R>* target) : m_pTarget(target) {}
    R operator()() const { return m_pTarget->call(); }

private:
    SafePointer<function_base<R>> m_pTarget;
};

// Builds a function<R> from a plain function such as GThread::emptyFun.
template <typename R>
function<R> make_function(R (*plain)())
{
    return function<R>(new function_obj<R, R (*)()>(plain));
}

// Builds a function<R> calling object->method().
template <typename R, typename C>
function<R> make_function(R (C::*method)(), C* object)
{
    return function<R>(
        new function_obj<R, bind_funcobj0<R, C>>(bind_funcobj0<R, C>(method, object)));
}

// A thread that calls its body again and again between start and stop.
class OV_HOST_API GThread {
public:
    GThread(const function<int>& body, const std::string& name, const function<int>& onStart,
            const function<int>& onStop);
    ~GThread();
    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    // Runs the start hook and then the body in a loop on a new thread; false if already running.
    bool start();
    // Asks the loop to end and returns once the body no longer runs; then runs the stop hook.
    // Safe to call when not running, and from inside the body (it then does not wait).
    bool stop();
    bool isRunning() const;
    const std::string& getName() const { return m_strName; }

    // Hook that does nothing.
    static int emptyFun();

private:
    void loop();

    function<int> m_objBody;
    std::string m_strName;
    function<int> m_objOnStart;
    function<int> m_objOnStop;
    std::thread m_objThread;
    std::atomic<bool> m_bStopRequested;
    std::atomic<bool> m_bRunning;
    std::mutex m_objControl;
};
