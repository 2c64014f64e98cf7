// The soak: one engine on a project of the corpus, then CYCLES edits as a user makes
// them. Each cycle picks a source file and a token of it at random (fixed seed), and
// replaces that token by another name of the file (seven times in ten), inserts a
// comment token at the end of its line (two in ten), or deletes it (one in ten, which
// mostly leaves a syntax error, as some replacements do); the buffer is queued,
// "end-parsing" awaited, and completion asked at the edit. An edit that left errors is
// kept out of the model (the engine keeps the buffer's previous version), and the next
// edit of that file starts from the last text the model took.
//
// It prints the resident memory after the load, every STEP cycles and at the end, with
// the time per cycle of the last STEP cycles, what the engine's removal, merge and
// resolver run took of it, and the size of the unresolved list. It then compares the
// model with a fresh engine given the same final texts: every symbol the files list with
// its kind and every binding of its data types must be the same. Exit status 1 when they
// differ (the differing lines go to soak-diff.txt). Last, both engines run PROBE more
// cycles (default 300, the same edits on each, in turns of ten cycles): a soaked engine
// slower than the fresh one carries cost from the edits it took.
//
//   bench-soak [--project NAME] [--cycles N] [--step S] [--seed N] [--keep DIR] [--probe N]
//
// --keep DIR writes the project with its final texts to DIR/NAME, so that a difference
// can be looked at again without the soak (SORVANE_CORPUS=DIR for the other benchmarks).
//
// The engine's 250 ms pause before the first result of a run is an editor courtesy;
// here it would only add sleep to every cycle, so the timeouts it asks for fire at once.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <time.h>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "corpus.hpp"
#include "model-lines.hpp"

extern "C" GSource *g_timeout_source_new(guint) {
    using Real = GSource *(*)(guint);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_timeout_source_new"));
    return real(0);
}

namespace {

using namespace model_lines;

void ignore_log(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

long rss_kib() {
    long now, peak;
    rss(&now, &peak);
    return now;
}

struct Token {
    size_t begin, end;
};

// The identifiers of a text (outside nothing: comments and strings hold some too, which
// is as a user's edits go).
std::vector<Token> identifiers(const std::string &text) {
    std::vector<Token> out;
    for (size_t i = 0; i < text.size();) {
        if (corpus::is_ident_start(text[i]) && (i == 0 || !corpus::is_ident_char(text[i - 1]))) {
            size_t j = i;
            while (j < text.size() && corpus::is_ident_char(text[j])) ++j;
            out.push_back({i, j});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

const std::set<std::string> &keywords() {
    static const std::set<std::string> k = {
        "abstract", "as", "async", "base", "break", "case", "catch", "class", "const",
        "construct", "continue", "default", "delegate", "delete", "do", "dynamic", "else",
        "enum", "ensures", "errordomain", "extern", "false", "finally", "for", "foreach",
        "get", "if", "in", "inline", "interface", "internal", "is", "lock", "namespace",
        "new", "null", "out", "override", "owned", "params", "private", "protected",
        "public", "ref", "requires", "return", "set", "signal", "sizeof", "static",
        "struct", "switch", "this", "throw", "throws", "true", "try", "typeof", "unowned",
        "using", "value", "var", "virtual", "void", "weak", "while", "yield", "with"};
    return k;
}

// One edit cycle on `engine`: a file and a token of it at random, the edit, the buffer
// queued, "end-parsing" awaited, completion asked at the edit. False when the edit left
// syntax errors (the model kept the file's previous text; `accepted` keeps it too).
bool edit_cycle(corpus::Engine &engine, std::map<std::string, bool> &had_errors,
                const std::vector<std::string> &sources, std::map<std::string, std::string> &accepted,
                std::mt19937 &rng) {
    const std::string &path = sources[rng() % sources.size()];
    auto it = accepted.find(path);
    std::string base = it != accepted.end() ? it->second : corpus::read_file(path);
    std::vector<Token> tokens = identifiers(base);
    if (tokens.empty()) return true;
    Token t = tokens[rng() % tokens.size()];
    Token other = tokens[rng() % tokens.size()];
    std::string name = base.substr(other.begin, other.end - other.begin);
    if (keywords().count(name)) name = "soak_name";
    std::string text = base;
    size_t cursor = t.begin;
    switch (rng() % 10) {
    case 0: text.erase(t.begin, t.end - t.begin); break;                        // delete
    case 1: case 2: {  // insert: a comment token at the end of the token's line
        size_t eol = text.find('\n', t.end);
        if (eol == std::string::npos) eol = text.size();
        text.insert(eol, " // " + name);
        cursor = eol + 4;
        break;
    }
    default: text.replace(t.begin, t.end - t.begin, name); break;               // replace
    }
    had_errors.erase(path);
    engine.queue_buffer(path, text);
    engine.wait();
    bool kept = true;
    if (had_errors.count(path) && had_errors[path]) kept = false;
    else if (had_errors.count(path)) accepted[path] = text;

    corpus::FileText ft(text);
    int line = ft.line_of(cursor) - 1;
    SorvaneCompletion *c = sorvane_code_dom_complete(engine.dom(), nullptr, path.c_str(), text.c_str(),
                                                     line, ft.char_column(cursor));
    if (c) g_object_unref(c);
    return kept;
}

// Notes, per path, whether the engine's last result for it had syntax errors.
void watch_errors(corpus::Engine &engine, std::map<std::string, bool> &had_errors) {
    g_signal_connect(engine.engine, "file-parsed",
                     G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *path,
                                    SorvaneParseResult *result, std::map<std::string, bool> *out) {
                         (*out)[path] = size_of(result->errors) > 0;
                     }),
                     &had_errors);
}

// PROBE more cycles (their own seed) from the same texts: the time per cycle of an engine
// that took every edit against one loaded with the final texts tells a cost that grows
// with the edits made from one that grows with what the texts became. Both engines take
// the same edits, in turns of a few cycles, so that a machine busier in one half of the
// probe than in the other weighs on both alike.
struct Probe {
    corpus::Engine &engine;
    std::map<std::string, bool> &had_errors;
    std::map<std::string, std::string> accepted;
    std::mt19937 rng{7};
    double ms = 0;
    double cpu_ms = 0;  // the main thread's: the engine's own work, without the parse
    void run(const std::vector<std::string> &sources, int cycles) {
        double start = corpus::now_ms(), cpu_start = thread_cpu_ms();
        for (int i = 0; i < cycles; ++i) edit_cycle(engine, had_errors, sources, accepted, rng);
        ms += corpus::now_ms() - start;
        cpu_ms += thread_cpu_ms() - cpu_start;
    }
    static double thread_cpu_ms() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }
};

void probe(Probe &soaked, Probe &fresh, const std::vector<std::string> &sources, int cycles) {
    constexpr int turn = 10;
    for (int done = 0; done < cycles; done += turn) {
        const int n = std::min(turn, cycles - done);
        soaked.run(sources, n);
        fresh.run(sources, n);
    }
}

} // namespace

int main(int argc, char **argv) {
    std::string project_name = "vala-compiler";
    int cycles = 10000, step = 500;
    unsigned seed = 13;
    std::string keep;
    int probe_cycles = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--project") project_name = argv[i + 1];
        else if (flag == "--cycles") cycles = std::atoi(argv[i + 1]);
        else if (flag == "--step") step = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--seed") seed = unsigned(std::atol(argv[i + 1]));
        else if (flag == "--keep") keep = argv[i + 1];
        else if (flag == "--probe") probe_cycles = std::atoi(argv[i + 1]);
    }
    Steps steps;
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), Steps::count, &steps);
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                      ignore_log, nullptr);

    corpus::Project project = corpus::project(project_name);
    std::vector<std::string> sources;
    for (const std::string &f : project.files)
        if (g_str_has_suffix(f.c_str(), ".vala")) sources.push_back(f);
    if (sources.empty()) {
        std::fprintf(stderr, "no sources in project %s\n", project_name.c_str());
        return 2;
    }

    double t0 = corpus::now_ms();
    auto *engine = new corpus::Engine();
    engine->set_extended_inference(true);
    // What the last result said of each buffer: errors mean the model kept the old text.
    std::map<std::string, bool> had_errors;
    watch_errors(*engine, had_errors);
    engine->load(project);
    steps.counting = true;
    std::printf("loaded %zu files in %.1f s, rss %ld KiB\n", project.files.size(),
                (corpus::now_ms() - t0) / 1000, rss_kib());

    std::mt19937 rng(seed);
    std::map<std::string, std::string> accepted;  // the last text the model took, per edited file
    long rss_at_1000 = 0;
    int refused = 0;
    double window_start = corpus::now_ms();
    Steps window_steps = steps;
    int done = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle, ++done) {
        refused += edit_cycle(*engine, had_errors, sources, accepted, rng) ? 0 : 1;
        if (cycle == 1000) rss_at_1000 = rss_kib();
        if (cycle % step == 0) {
            // The time of the last STEP cycles, so that a cost growing with the edits
            // shows; and what the engine's steps took of it.
            const double ms = (corpus::now_ms() - window_start) / step;
            std::printf("cycle %6d  rss %8ld KiB  refused %5d  %6.1f ms/cycle  (removal %5.1f, "
                        "merge %5.1f, resolve %5.1f)  unresolved %d\n",
                        cycle, rss_kib(), refused, ms, (steps.remove - window_steps.remove) * 1000 / step,
                        (steps.merge - window_steps.merge) * 1000 / step,
                        (steps.resolve - window_steps.resolve) * 1000 / step,
                        size_of(engine->dom()->unresolved_symbols));
            std::fflush(stdout);
            window_start = corpus::now_ms();
            window_steps = steps;
        }
    }
    long rss_end = rss_kib();
    std::printf("cycles %d, refused (syntax errors) %d, rss after 1000 %ld KiB, at the end %ld KiB",
                done, refused, rss_at_1000, rss_end);
    if (rss_at_1000 > 0)
        std::printf(" (%+.1f %%)", 100.0 * double(rss_end - rss_at_1000) / double(rss_at_1000));
    std::printf("\n");

    if (!keep.empty()) {
        std::string from = corpus::corpus_dir() + "/" + project_name, to = keep + "/" + project_name;
        for (const std::string &f : project.files) {
            std::string target = to + f.substr(from.size());
            gchar *dir = g_path_get_dirname(target.c_str());
            g_mkdir_with_parents(dir, 0755);
            g_free(dir);
            auto it = accepted.find(f);
            std::string text = it != accepted.end() ? it->second : corpus::read_file(f);
            g_file_set_contents(target.c_str(), text.data(), gssize(text.size()), nullptr);
        }
    }

    // The same final texts, given to a fresh engine at once.
    std::vector<std::string> soaked = file_census(engine->dom());
    corpus::Engine fresh;
    fresh.set_extended_inference(true);
    std::map<std::string, bool> fresh_errors;
    watch_errors(fresh, fresh_errors);
    std::vector<std::string> bindings = corpus::Engine::package_files(project), plain;
    for (const std::string &f : project.files) {
        if (g_str_has_suffix(f.c_str(), ".vapi")) bindings.push_back(f);
        else if (!accepted.count(f)) plain.push_back(f);
    }
    fresh.queue_files(bindings, true);
    fresh.queue_files(plain, false);
    for (const auto &[path, text] : accepted) fresh.queue_buffer(path, text);
    fresh.wait();
    std::vector<std::string> reference = file_census(fresh.dom());

    std::vector<std::string> only_soaked, only_fresh;
    std::set_difference(soaked.begin(), soaked.end(), reference.begin(), reference.end(),
                        std::back_inserter(only_soaked));
    std::set_difference(reference.begin(), reference.end(), soaked.begin(), soaked.end(),
                        std::back_inserter(only_fresh));
    std::printf("census: %zu lines; %zu only in the soaked model, %zu only in the fresh one\n",
                soaked.size(), only_soaked.size(), only_fresh.size());
    if (probe_cycles > 0) {
        Probe on_soaked{*engine, had_errors, accepted}, on_fresh{fresh, fresh_errors, accepted};
        probe(on_soaked, on_fresh, sources, probe_cycles);
        std::printf("%d more cycles from the final texts: %.1f ms/cycle on the soaked engine, %.1f on "
                    "a fresh one (ratio %.2f); main thread CPU %.1f against %.1f ms/cycle (ratio %.2f)\n",
                    probe_cycles, on_soaked.ms / probe_cycles, on_fresh.ms / probe_cycles,
                    on_fresh.ms > 0 ? on_soaked.ms / on_fresh.ms : 0.0, on_soaked.cpu_ms / probe_cycles,
                    on_fresh.cpu_ms / probe_cycles, on_fresh.cpu_ms > 0 ? on_soaked.cpu_ms / on_fresh.cpu_ms : 0.0);
    }
    delete engine;
    if (only_soaked.empty() && only_fresh.empty()) return 0;
    if (FILE *f = std::fopen("soak-diff.txt", "w")) {
        for (const std::string &l : only_soaked) std::fprintf(f, "- %s\n", l.c_str());
        for (const std::string &l : only_fresh) std::fprintf(f, "+ %s\n", l.c_str());
        std::fclose(f);
    }
    return 1;
}
