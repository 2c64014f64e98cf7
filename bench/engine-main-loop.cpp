// How long the library holds the editor's main loop: loads the glib, gobject, gio and
// gtk4 bindings through one engine and times every main-loop dispatch until
// "end-parsing". The figure that matters is the longest single dispatch; the target is
// 50 ms. Every dispatch that runs a callback of the engine (results handler, merge
// slice, pipeline step) is counted; the poll wait is not.
//
//   bench-engine-main-loop [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

namespace {

// Engine traces go to the "Sorvane" domain; the benchmark keeps those of the dispatch
// under way, to name what the longest one did.
// The parser thread traces too: only the main thread's traces belong to a dispatch, and
// only the main thread touches the list.
std::vector<std::string> dispatch_traces;
GThread *main_thread = nullptr;
void collect(const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
    if (g_thread_self() == main_thread) dispatch_traces.emplace_back(message);
}

struct Run {
    double longest_ms = 0, total_ms = 0, wall_s = 0;
    size_t dispatches = 0;
    double p99_ms = 0;
    // The longest dispatch in which a merge came to its end (the merger's last callback).
    double longest_merge_end_ms = 0;
    std::vector<std::string> longest_traces;
};

Run load_once() {
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("bench");
    bool ended = false;
    g_signal_connect(engine, "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, bool *done) {
        *done = true;
    }), &ended);
    ValaList *paths = reinterpret_cast<ValaList *>(vala_array_list_new(
        G_TYPE_STRING, reinterpret_cast<GBoxedCopyFunc>(g_strdup), g_free, g_str_equal));
    for (const char *name : {"gio-2.0.vapi", "gtk4.vapi"}) {
        char *path = g_build_filename("/usr/share/vala-0.56/vapi", name, nullptr);
        vala_collection_add(reinterpret_cast<ValaCollection *>(paths), path);
        g_free(path);
    }

    GMainContext *context = g_main_context_default();
    std::vector<double> times;
    std::vector<std::string> longest;
    double longest_merge_end = 0;
    gint64 start = g_get_monotonic_time();
    // glib-2.0 and gobject-2.0 come in front of these by themselves.
    sorvane_completion_engine_queue_sourcefiles(engine, paths, nullptr, TRUE, FALSE);
    std::vector<GPollFD> fds(16);
    while (!ended) {
        gint priority = 0, timeout = 0;
        g_main_context_acquire(context);
        g_main_context_prepare(context, &priority);
        gint n;
        while ((n = g_main_context_query(context, priority, &timeout, fds.data(), gint(fds.size()))) > gint(fds.size()))
            fds.resize(n);
        g_poll(fds.data(), n, timeout);
        gint64 before = g_get_monotonic_time();
        if (g_main_context_check(context, priority, fds.data(), n)) {
            dispatch_traces.clear();
            g_main_context_dispatch(context);
            double ms = (g_get_monotonic_time() - before) / 1000.0;
            for (const std::string &t : dispatch_traces)
                if (t.rfind("completionengine:435", 0) == 0) longest_merge_end = std::max(longest_merge_end, ms);
            if (times.empty() || ms > *std::max_element(times.begin(), times.end()))
                longest.swap(dispatch_traces);
            times.push_back(ms);
        }
        g_main_context_release(context);
    }
    Run run;
    run.wall_s = (g_get_monotonic_time() - start) / 1e6;
    run.dispatches = times.size();
    run.longest_traces = longest;
    run.longest_merge_end_ms = longest_merge_end;
    for (double t : times) run.total_ms += t;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        run.longest_ms = times.back();
        run.p99_ms = times[std::min(times.size() - 1, size_t(times.size() * 0.99))];
    }
    vala_iterable_unref(paths);
    g_object_unref(engine);
    return run;
}

} // namespace

int main(int argc, char **argv) {
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    main_thread = g_thread_self();
    g_log_set_handler("Sorvane", G_LOG_LEVEL_INFO, collect, nullptr);
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        Run r = load_once();
        worst = std::max(worst, r.longest_ms);
        printf("run %d: longest dispatch %.1f ms (longest ending a merge %.1f ms), p99 %.1f ms, "
               "%zu dispatches, %.0f ms in callbacks, %.2f s until end-parsing\n",
               i + 1, r.longest_ms, r.longest_merge_end_ms, r.p99_ms, r.dispatches, r.total_ms,
               r.wall_s);
        for (const std::string &t : r.longest_traces)
            if (t.rfind("symbolresolver:111", 0) != 0) printf("    longest did: %s\n", t.c_str());
    }
    printf("longest main-loop callback over %d runs: %.1f ms (target: 50 ms) %s\n", runs, worst,
           worst <= 50 ? "ok" : "OVER");
    return 0;
}
