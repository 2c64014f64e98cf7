// Indexing a whole project against libvala's own parse of the same files, in one run.
//
//   bench-index-project [--extended] [--fifths N] [--top N] [--census OUT] [--marks OUT]
//                       [--files-from LIST] FILE... [--then FILE...]
//
// LIST holds one path a line, queued before the FILEs (a heap profiler records the
// command line and refuses a long one).
//
// First parses the same files with libvala alone (through our parser, which adds only
// the context setup), with the glib bindings every engine adds, as the floor; then loads
// every file into one completion engine the way an editor opening a project does (queue
// them all, let the main loop merge and resolve until "end-parsing"). Prints one block of
// figures:
//   - parse: the floor (apart: libvala's parse, the freeing of each tree, the files
//     alone and the added bindings); load: queueing to "end-parsing"; merge and resolve: the sums of
//     the engine's own timed steps; destroy: dropping the engine and its model; each
//     with its ratio to the floor;
//   - the longest single main-loop dispatch of the load, the number over 50 ms and the
//     N longest (--top, default 5) with the main thread's CPU time in each and its first
//     and last trace;
//   - peak resident memory (the floor's parse holds one tree at a time, so the peak is
//     the load's), the heap
//     the finished model holds and that heap per symbol of the symbol table;
//   - with --fifths N: the first N files split into five equal parts in queue order,
//     merge-and-resolve milliseconds per file in each (the parts should cost the same
//     when the work is linear) and the last part against the first;
//   - with --census OUT: writes the loaded model to OUT (each file's symbols in order with
//     their bindings, the unresolved list in order) and every message and trace of the
//     load without its timings and addresses, so that two builds can be compared with diff;
//     Under callgrind, the statistics are dumped as each fifth's last file is merged
//     (`callgrind_annotate` of dumps 1 to 5 then gives each fifth's instructions);
//   - with --marks OUT: writes to OUT, for each merge, the monotonic clock's seconds when
//     it was done and the path, so that a profile recorded on that clock
//     (`perf record -k CLOCK_MONOTONIC`) can be cut where each part of the files ends;
//   - the files after --then are merged again once the others are loaded, as editor
//     buffers holding the text on disk (a re-merge that happens in every run, where a
//     file queued twice is merged twice only when the parser thread took the first one
//     before the second was queued). The load ends when they are merged too.
//   - --extended turns the engine's "extended-inference" switch on before anything is
//     queued, as the command-line tool and the language server do.
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(label) ((void)(label))
#endif

#include "model-lines.hpp"
#ifdef SORVANE_BENCH_EXHAUSTIVE
#include "private/symbolresolver.hpp"
#endif

namespace {

GThread *main_thread = nullptr;
std::map<std::string, double> merge_seconds;   // by path
std::map<std::string, double> resolve_seconds; // by the path merged just before
std::string last_merged;
std::vector<std::string> dispatch_traces;  // of the dispatch under way
int top_count = 5;                         // how many of the longest dispatches to show
std::vector<std::string> log_lines;        // with --census: every main-thread message and trace
bool keep_log = false;

// A trace or message without what differs between two runs of the same load: the
// seconds a step took and the addresses of objects.
std::string steady(const char *message) {
    std::string out = message;
    std::size_t done = out.rfind(" done ");
    if (done != std::string::npos) out.erase(done + 5);
    for (std::size_t at; (at = out.find("0x")) != std::string::npos;) {
        std::size_t end = at + 2;
        while (end < out.size() && std::isxdigit(static_cast<unsigned char>(out[end]))) ++end;
        out.replace(at, end - at, "ADDR");
    }
    return out;
}

// Every symbol each file lists, in order, with the binding of each of its data types,
// copies included; then the unresolved list in order.
void write_census(SorvaneCodeDom *dom, const char *path) {
    using namespace model_lines;
    FILE *out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        return;
    }
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    for (int i = 0; i < size_of(files); ++i) {
        auto *file = item<SorvaneSourceFile>(files, i);
        std::fprintf(out, "file %s\n", sorvane_source_file_get_filename(file));
        ValaList *directives = sorvane_source_file_get_using_directives(file);
        for (int j = 0; j < size_of(directives); ++j) {
            std::string line;
            describe(item<SorvaneDataType>(directives, j), line);
            std::fprintf(out, "  using %s\n", line.c_str());
        }
        ValaList *symbols = sorvane_source_file_get_symbols(file);
        for (int j = 0; j < size_of(symbols); ++j) {
            SorvaneSymbol *s = item<SorvaneSymbol>(symbols, j);
            std::string owner = "  " + std::to_string(int(sorvane_symbol_get_member_type(s))) + " " +
                                fqn(s) + (in_copy(s) ? " (copy)" : "");
            std::fprintf(out, "%s\n", owner.c_str());
            for_each_data_type(s, [&](const char *kind, SorvaneDataType *t) {
                std::string line;
                describe(t, line);
                std::fprintf(out, "    %s %s\n", kind, line.c_str());
            });
        }
    }
    ValaList *unresolved = dom->unresolved_symbols;
    for (int i = 0; i < size_of(unresolved); ++i)
        std::fprintf(out, "unresolved %s\n", fqn(item<SorvaneSymbol>(unresolved, i)).c_str());
    for (const std::string &line : log_lines) std::fprintf(out, "log %s\n", line.c_str());
    std::fclose(out);
}

// "completionengine:435: engine %s: merging source %s done %g %s"
// "completionengine:452: engine %s: resolving ast done %g"
FILE *marks = nullptr;
// The last path of each fifth (see --fifths), and how many of them were merged.
std::vector<std::string> fifth_ends;
std::size_t fifths_done = 0;

void collect(const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
    if (g_thread_self() != main_thread) return;
    dispatch_traces.emplace_back(message);
    if (keep_log) log_lines.push_back(steady(message));
    static const char merged[] = "completionengine:435: engine bench: merging source ";
    static const char resolved[] = "completionengine:452: engine bench: resolving ast done ";
    if (std::strncmp(message, merged, sizeof merged - 1) == 0) {
        std::string rest = message + sizeof merged - 1;
        std::size_t done = rest.rfind(" done ");
        if (done == std::string::npos) return;
        last_merged = rest.substr(0, done);
        merge_seconds[last_merged] += std::atof(rest.c_str() + done + 6);
        if (marks)
            std::fprintf(marks, "%.6f %s\n", g_get_monotonic_time() / 1e6, last_merged.c_str());
        if (fifths_done < fifth_ends.size() && last_merged == fifth_ends[fifths_done]) {
            char label[32];
            std::snprintf(label, sizeof label, "fifth %zu", ++fifths_done);
            CALLGRIND_DUMP_STATS_AT(label);
        }
    } else if (std::strncmp(message, resolved, sizeof resolved - 1) == 0) {
        resolve_seconds[last_merged] += std::atof(message + sizeof resolved - 1);
    }
}

double now() { return g_get_monotonic_time() / 1e6; }

// The CPU time of the calling thread: a dispatch far longer than it waited for the
// machine (preempted) or on a lock, not for its own work.
double thread_cpu() {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double heap_mib() { return mallinfo2().uordblks / 1048576.0; }

double peak_rss_mib() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The parse of every file through our parser, and separately the time each tree then
// takes to free, which a parse run in a process of its own pays too.
struct Floor {
    double parse = 0, free = 0;
    double total() const { return parse + free; }
};

Floor parse_all(const std::vector<std::string> &files, std::vector<double> *each = nullptr) {
    Floor floor;
    for (const std::string &path : files) {
        double t = now();
        SorvaneSourceType type = sorvane_source_item_get_source_type(path.c_str());
        if (type == SORVANE_SOURCE_TYPE_UNKNOWN) type = SORVANE_SOURCE_TYPE_VALA;
        SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), type);
        SorvaneParser *parser = sorvane_parser_new_with_source(item);
        SorvaneParseResult *result = sorvane_parser_parse(parser);
        double parsed = now();
        vala_report_unref(result);
        g_object_unref(parser);
        sorvane_source_item_unref(item);
        floor.parse += parsed - t;
        floor.free += now() - parsed;
        if (each) each->push_back(now() - t);
    }
    return floor;
}

// The glib bindings that every engine parses besides the files it is given, found as the
// engine finds them (gobject's list holds glib's again): those not among the files.
std::vector<std::string> added_bindings(const std::vector<std::string> &files) {
    std::vector<std::string> added;
    for (const char *package : {"glib-2.0", "gobject-2.0"}) {
        ValaList *paths = sorvane_utils_get_package_paths(package, nullptr, nullptr, 0);
        if (!paths) continue;
        for (int i = 0; i < vala_collection_get_size(reinterpret_cast<ValaCollection *>(paths)); ++i) {
            auto *path = static_cast<char *>(vala_list_get(paths, i));
            gchar *canonical = g_canonicalize_filename(path, nullptr);
            bool given = std::find(added.begin(), added.end(), path) != added.end();
            for (const std::string &file : files) {
                gchar *other = g_canonicalize_filename(file.c_str(), nullptr);
                given = given || std::strcmp(canonical, other) == 0;
                g_free(other);
            }
            if (!given) added.push_back(path);
            g_free(canonical);
            g_free(path);
        }
        vala_iterable_unref(paths);
    }
    return added;
}

struct Load {
    double wall = 0, busy = 0, thread_parse = 0, destroy = 0, longest_ms = 0, heap_before = 0, heap_after = 0;
    std::vector<std::string> longest_traces;
    // The longest dispatches, longest first, each with the first and last trace it wrote
    // (the text starts with the main thread's CPU time in it).
    std::vector<std::pair<double, std::string>> top;
    int over_50ms = 0;
    int symbols = 0, unresolved = 0;
};

Load load(const std::vector<std::string> &files, const std::vector<std::string> &then,
          const char *census_path, bool extended) {
    Load out;
    out.heap_before = heap_mib();
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("bench");
    if (extended) sorvane_completion_engine_set_extended_inference(engine, TRUE);
    bool ended = false;
    g_signal_connect(engine, "end-parsing",
                     G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                                    bool *done) { *done = true; }),
                     &ended);
    double start = now();
    for (const std::string &path : files)
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), nullptr,
                                                   g_str_has_suffix(path.c_str(), ".vapi"), FALSE);
    GMainContext *context = g_main_context_default();
    std::vector<GPollFD> fds(16);
    bool then_queued = then.empty();
    while (!ended || !then_queued) {
        if (ended) {
            // The files to merge again, as editor buffers holding their text on disk: a
            // buffer is always merged again, so the re-merge happens in every run.
            for (const std::string &path : then) {
                gchar *text = nullptr;
                if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) continue;
                sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), text, FALSE, FALSE);
                g_free(text);
            }
            then_queued = true;
            ended = false;
        }
        gint priority = 0, timeout = 0, n;
        g_main_context_acquire(context);
        g_main_context_prepare(context, &priority);
        while ((n = g_main_context_query(context, priority, &timeout, fds.data(),
                                         gint(fds.size()))) > gint(fds.size()))
            fds.resize(n);
        g_poll(fds.data(), n, timeout);
        double before = now();
        if (g_main_context_check(context, priority, fds.data(), n)) {
            dispatch_traces.clear();
            const double cpu_before = thread_cpu();
            g_main_context_dispatch(context);
            double ms = (now() - before) * 1000;
            const double cpu_ms = (thread_cpu() - cpu_before) * 1000;
            out.busy += ms / 1000;
            if (ms > out.longest_ms) {
                out.longest_ms = ms;
                out.longest_traces = dispatch_traces;
            }
            if (ms > 50) ++out.over_50ms;
            if (int(out.top.size()) < top_count || ms > out.top.back().first) {
                char cpu[32];
                std::snprintf(cpu, sizeof cpu, "(cpu %5.1f)  ", cpu_ms);
                std::string what = std::string(cpu) + "(no trace)";
                if (!dispatch_traces.empty()) {
                    what = cpu + dispatch_traces.front();
                    for (auto t = dispatch_traces.rbegin(); t != dispatch_traces.rend() - 1; ++t)
                        if (t->rfind("symbolresolver:111", 0) != 0) {
                            what += "\n                             ... " + *t;
                            break;
                        }
                }
                out.top.emplace_back(ms, what);
                std::sort(out.top.begin(), out.top.end(),
                          [](const auto &a, const auto &b) { return a.first > b.first; });
                if (int(out.top.size()) > top_count) out.top.pop_back();
            }
        }
        g_main_context_release(context);
    }
    out.wall = now() - start;
    sorvane_completion_engine_get_timings(engine, &out.thread_parse, nullptr, nullptr);
    SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(engine);
    out.symbols = vala_map_get_size(reinterpret_cast<ValaMap *>(codedom->symbols));
    out.unresolved =
        vala_collection_get_size(reinterpret_cast<ValaCollection *>(codedom->unresolved_symbols));
    out.heap_after = heap_mib();
    if (census_path) write_census(codedom, census_path);
    double t = now();
    g_object_unref(engine);
    out.destroy = now() - t;
    return out;
}

} // namespace

int main(int argc, char **argv) {
#ifdef SORVANE_BENCH_EXHAUSTIVE
    // Built as bench-index-project-exhaustive: every run visits every leftover and
    // every miss scans the table, as the resolver does without its shortcuts.
    sorvane::set_exhaustive_resolution(true);
#endif
    int fifths = 0;
    bool extended = false;
    const char *census_path = nullptr;
    std::vector<std::string> files, then;
    bool after_then = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fifths") == 0 && i + 1 < argc) {
            fifths = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--files-from") == 0 && i + 1 < argc) {
            gchar *text = nullptr;
            if (!g_file_get_contents(argv[++i], &text, nullptr, nullptr)) {
                std::fprintf(stderr, "bench-index-project: cannot read %s\n", argv[i]);
                return 2;
            }
            gchar **lines = g_strsplit(text, "\n", -1);
            for (gchar **l = lines; *l; ++l)
                if (**l) files.push_back(*l);
            g_strfreev(lines);
            g_free(text);
        } else if (std::strcmp(argv[i], "--census") == 0 && i + 1 < argc) {
            census_path = argv[++i];
            keep_log = true;
        } else if (std::strcmp(argv[i], "--marks") == 0 && i + 1 < argc) {
            marks = std::fopen(argv[++i], "w");
            if (!marks) {
                std::fprintf(stderr, "bench-index-project: cannot write %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc) {
            top_count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--extended") == 0) {
            extended = true;
        } else if (std::strcmp(argv[i], "--then") == 0) {
            after_then = true;
        } else {
            (after_then ? then : files).push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench-index-project [--extended] [--fifths N] [--top N] "
                             "[--census OUT] [--marks OUT] [--files-from LIST] FILE... [--then FILE...]\n");
        return 2;
    }
    main_thread = g_thread_self();
    if (fifths >= 5 && fifths <= int(files.size()))
        for (int k = 1; k <= 5; ++k) fifth_ends.push_back(files[fifths * k / 5 - 1]);
    g_log_set_handler("Sorvane", G_LOG_LEVEL_INFO, collect, nullptr);
    // libvala's own diagnostics about the sources are not ours to print; ours go to the
    // census's log.
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING),
                      [](const gchar *, GLogLevelFlags, const gchar *message, gpointer) {
                          if (keep_log && g_thread_self() == main_thread)
                              log_lines.push_back(steady(message));
                      },
                      nullptr);

    // The floor is measured first, on a fresh heap as a separate parse run has it: after
    // a load, the same parse runs in a heap fragmented by the model just freed, and took
    // 1.1-1.5 times as long (twice as long after the large project). The first pass
    // warms the file cache; the load then reads from the same warm cache. The floor
    // parses what the load parses: the files and the glib bindings every engine adds.
    const std::vector<std::string> added = added_bindings(files);
    std::vector<double> parse_each;
    Floor bindings_floor;
    parse_all(added);
    parse_all(files);
    bindings_floor = parse_all(added);
    const Floor files_floor = parse_all(files, &parse_each);
    const double parse = bindings_floor.total() + files_floor.total();
    Load l = load(files, then, census_path, extended);
    double rss = peak_rss_mib();
    double merge = 0, resolve = 0;
    for (const auto &[path, s] : merge_seconds) merge += s;
    for (const auto &[path, s] : resolve_seconds) resolve += s;

    std::printf("files            %zu (and the glib bindings the engine adds)%s\n", files.size(),
                extended ? ", extended inference on" : "");
    std::printf("symbols          %d in the table, %d with unresolved types\n", l.symbols,
                l.unresolved);
    std::printf("parse (floor)    %.3f s  (libvala's parse %.3f s, then freeing each tree %.3f s;\n"
                "                 the files alone %.3f s, the %zu added bindings %.3f s)\n",
                parse, bindings_floor.parse + files_floor.parse, bindings_floor.free + files_floor.free,
                files_floor.total(), added.size(), bindings_floor.total());
    std::printf("load             %.3f s  ratio %.2f\n", l.wall, l.wall / parse);
    std::printf("  main loop busy %.3f s  ratio %.2f (the rest waits for the parser thread)\n",
                l.busy, l.busy / parse);
    std::printf("  parser thread  %.3f s  ratio %.2f (its work on each file, not its waits for room)\n",
                l.thread_parse, l.thread_parse / parse);
    std::printf("  merge          %.3f s  ratio %.2f\n", merge, merge / parse);
    std::printf("  resolve        %.3f s  ratio %.2f\n", resolve, resolve / parse);
    std::printf("destroy          %.3f s  ratio %.2f\n", l.destroy, l.destroy / parse);
    std::printf("longest dispatch %.1f ms\n", l.longest_ms);
    for (const std::string &t : l.longest_traces)
        if (t.rfind("symbolresolver:111", 0) != 0) std::printf("    it did: %s\n", t.c_str());
    std::printf("  dispatches over 50 ms: %d; the %d longest:\n", l.over_50ms, top_count);
    for (const auto &[ms, first] : l.top) std::printf("    %7.1f ms  %s\n", ms, first.c_str());
    std::printf("peak RSS         %.1f MiB\n", rss);
    std::printf("model heap       %.1f MiB, %.0f bytes per symbol\n", l.heap_after - l.heap_before,
                (l.heap_after - l.heap_before) * 1048576.0 / std::max(1, l.symbols));
    if (fifths >= 5 && fifths <= int(files.size())) {
        std::printf("per file, by fifth of the first %d files (merge+resolve ms | parse ms):\n",
                    fifths);
        double first = 0;
        for (int k = 0; k < 5; ++k) {
            int from = fifths * k / 5, to = fifths * (k + 1) / 5;
            double work = 0, floor = 0;
            for (int i = from; i < to; ++i) {
                work += merge_seconds[files[i]] + resolve_seconds[files[i]];
                floor += parse_each[i];
            }
            double per_file = work * 1000 / (to - from);
            if (k == 0) first = per_file;
            std::printf("  %d/5  %.2f | %.2f\n", k + 1, per_file, floor * 1000 / (to - from));
        }
        double last = 0;
        {
            int from = fifths * 4 / 5;
            for (int i = from; i < fifths; ++i)
                last += merge_seconds[files[i]] + resolve_seconds[files[i]];
            last = last * 1000 / (fifths - from);
        }
        std::printf("  last fifth / first fifth %.2f\n", last / first);
    }
    if (marks) std::fclose(marks);
    return 0;
}
