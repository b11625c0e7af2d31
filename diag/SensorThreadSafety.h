// Lock annotations that clang's thread-safety analysis (-Wthread-safety) checks at compile time;
// every other compiler sees nothing. The test command compiles the library with clang and
// these warnings as errors, so that a member a lock guards is never touched without it.
#pragma once

#if defined(__clang__)
#define SENSOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SENSOR_THREAD_ANNOTATION(x)
#endif

// A type whose objects are a lock; the text names it in the compiler's messages.
#define SENSOR_CAPABILITY(name) SENSOR_THREAD_ANNOTATION(capability(name))
// A scope object that takes a lock in its constructor and gives it back in its destructor.
#define SENSOR_SCOPED_CAPABILITY SENSOR_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only while the lock is held.
#define SENSOR_GUARDED_BY(lock) SENSOR_THREAD_ANNOTATION(guarded_by(lock))
// A function the caller must call with the lock(s) held.
#define SENSOR_REQUIRES(...) SENSOR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function the caller must call without the lock(s): it takes them itself.
#define SENSOR_EXCLUDES(...) SENSOR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that returns with the lock(s) held, or gives them back.
#define SENSOR_ACQUIRE(...) SENSOR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define SENSOR_RELEASE(...) SENSOR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that holds the lock(s) on return exactly when it returns the given value.
#define SENSOR_TRY_ACQUIRE(...) SENSOR_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function whose locking the analysis cannot follow; the site says why in one line.
#define SENSOR_NO_THREAD_SAFETY_ANALYSIS SENSOR_THREAD_ANNOTATION(no_thread_safety_analysis)
