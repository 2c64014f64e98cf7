// The reaper thread: drops the last references to parsed trees, in the order given.
#include "private/reaper.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace sorvane {

namespace {

struct Release {
    GDestroyNotify release;
    gpointer data;
};

struct Reaper {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable idle;
    std::deque<Release> queue;
    bool busy = false;
};

gpointer run(gpointer data) noexcept {
    auto *reaper = static_cast<Reaper *>(data);
    std::unique_lock<std::mutex> lock(reaper->lock);
    for (;;) {
        reaper->work.wait(lock, [&] { return !reaper->queue.empty(); });
        Release next = reaper->queue.front();
        reaper->queue.pop_front();
        reaper->busy = true;
        lock.unlock();
        next.release(next.data);
        lock.lock();
        reaper->busy = false;
        if (reaper->queue.empty()) reaper->idle.notify_all();
    }
    return nullptr;
}

// Made once and never destroyed: the thread waits on it until the process ends, and
// what is still queued then stays reachable from here.
Reaper *instance() noexcept {
    static Reaper *reaper = [] {
        auto *made = new Reaper();
        GError *error = nullptr;
        GThread *thread = g_thread_try_new("sorvane-reaper", run, made, &error);
        if (!thread) g_error("reaper: can't create the reaper thread: %s", error->message);
        g_thread_unref(thread);
        return made;
    }();
    return reaper;
}

} // namespace

void reap(GDestroyNotify release, gpointer data) noexcept {
    Reaper *reaper = instance();
    {
        std::lock_guard<std::mutex> lock(reaper->lock);
        reaper->queue.push_back({release, data});
    }
    reaper->work.notify_one();
}

void reaper_wait_idle() noexcept {
    Reaper *reaper = instance();
    std::unique_lock<std::mutex> lock(reaper->lock);
    reaper->idle.wait(lock, [&] { return reaper->queue.empty() && !reaper->busy; });
}

} // namespace sorvane
