// Calls into GLib that are thread-safe behind a lock ThreadSanitizer cannot see.
//
// GLib guards a main context with a mutex built directly on futexes, which the
// sanitizer does not intercept: two parser threads attaching their results handlers to
// the default main context at the same moment look to it like a race on the context's
// own tables (inside g_source_attach's hash-table growth). A ScopeBehindUnseenLock hides
// the memory accesses made during its life from the sanitizer; locks, threads and atomics
// are still followed. Outside a ThreadSanitizer build it is nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define SORVANE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SORVANE_TSAN 1
#endif
#endif

#ifdef SORVANE_TSAN
extern "C" {
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

namespace sorvane {

struct ScopeBehindUnseenLock {
#ifdef SORVANE_TSAN
    ScopeBehindUnseenLock() noexcept {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~ScopeBehindUnseenLock() {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    ScopeBehindUnseenLock() noexcept = default;
#endif
    ScopeBehindUnseenLock(const ScopeBehindUnseenLock &) = delete;
    ScopeBehindUnseenLock &operator=(const ScopeBehindUnseenLock &) = delete;
};

} // namespace sorvane
