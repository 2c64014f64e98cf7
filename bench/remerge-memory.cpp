// What re-merging one file costs in memory: loads a project of the corpus into one engine,
// then queues one file's text as a live buffer N times (each a valid edit: a comment with
// the edit's number is appended), waiting for "end-parsing" after each, and prints the
// resident memory and the size of the model (symbols in the tree, specialized copies,
// the unresolved list) after the load and every STEP edits. A model that keeps what each
// re-merge leaves behind grows in every column; one that frees it stays flat.
//
//   bench-remerge-memory [--project NAME] [--file RELATIVE-PATH] [--edits N] [--step S]
//                        [--bindings PREFIX] [--every-file yes]
//
// With --every-file yes, each source file of the project (not the .vapi) is queued once
// as a buffer instead, in order: a pass over the whole project.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sorvane/sorvane.h>

#include "corpus.hpp"
#include "model-lines.hpp"

namespace {

using namespace model_lines;

void ignore_log(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}


// The symbols of the tree, and what the files list: every symbol with a reference into a
// file, specialized copies and their members included (a copy is listed in the files of
// its generic symbol, not in a parent's children). Copies carry their generic parent.
struct Census {
    long symbols = 0;
    long listed = 0;
    long copies = 0;
    int unresolved = 0;
};

void count_tree(SorvaneSymbol *s, Census &c) {
    ++c.symbols;
    ValaList *children = sorvane_symbol_get_children(s);
    for (int i = 0; i < size_of(children); ++i) count_tree(item<SorvaneSymbol>(children, i), c);
}

// Every binding of the symbols the files declare (specialized copies left out), one line
// each, sorted: two models that bind alike give the same lines.
std::vector<std::string> bindings(SorvaneCodeDom *dom) {
    std::vector<std::string> out;
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    for (int i = 0; i < size_of(files); ++i) {
        ValaList *symbols = sorvane_source_file_get_symbols(item<SorvaneSourceFile>(files, i));
        for (int j = 0; j < size_of(symbols); ++j) {
            SorvaneSymbol *s = item<SorvaneSymbol>(symbols, j);
            if (in_copy(s)) continue;
            std::string owner = fqn(s);
            for_each_data_type(s, [&](const char *kind, SorvaneDataType *t) {
                std::string line = owner + " " + kind + " ";
                describe(t, line);
                out.push_back(line);
            });
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void write_lines(const char *path, const std::vector<std::string> &lines) {
    FILE *f = std::fopen(path, "w");
    if (!f) return;
    for (const std::string &l : lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
}

Census census(SorvaneCodeDom *dom) {
    Census c;
    count_tree(sorvane_code_dom_get_root(dom), c);
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    for (int i = 0; i < size_of(files); ++i) {
        ValaList *symbols = sorvane_source_file_get_symbols(item<SorvaneSourceFile>(files, i));
        c.listed += size_of(symbols);
        for (int j = 0; j < size_of(symbols); ++j)
            if (sorvane_symbol_get_generic_parent(item<SorvaneSymbol>(symbols, j))) ++c.copies;
    }
    c.unresolved = size_of(dom->unresolved_symbols);
    return c;
}

} // namespace

int main(int argc, char **argv) {
    std::string project_name = "vala-compiler";
    std::string file = "vala/valasymbol.vala";
    int edits = 200, step = 50;
    std::string bindings_prefix;
    bool every_file = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--project") project_name = argv[i + 1];
        else if (flag == "--file") file = argv[i + 1];
        else if (flag == "--edits") edits = std::atoi(argv[i + 1]);
        else if (flag == "--step") step = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--bindings") bindings_prefix = argv[i + 1];
        else if (flag == "--every-file") every_file = std::string(argv[i + 1]) == "yes";
    }
    Steps steps;
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), Steps::count, &steps);
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING |
                                              G_LOG_LEVEL_CRITICAL), ignore_log, nullptr);

    corpus::Project project = corpus::project(project_name);
    std::string path = corpus::corpus_dir() + "/" + project_name + "/" + file;
    std::string text = corpus::read_file(path);
    if (project.files.empty() || text.empty()) {
        std::fprintf(stderr, "no project %s or no file %s\n", project_name.c_str(), path.c_str());
        return 1;
    }

    corpus::Engine engine;
    engine.load(project);
    std::printf("%6s %10s %10s %9s %9s %8s %10s\n", "edits", "rss KiB", "peak KiB", "symbols",
                "listed", "copies", "unresolved");
    auto report = [&](int n) {
        long now, peak;
        rss(&now, &peak);
        Census c = census(sorvane_completion_engine_get_codedom(engine.engine));
        std::printf("%6d %10ld %10ld %9ld %9ld %8ld %10d\n", n, now, peak, c.symbols, c.listed,
                    c.copies, c.unresolved);
        std::fflush(stdout);
    };
    // With --bindings PREFIX, the bindings after the load and after the last edit go to
    // PREFIX.before and PREFIX.after (the same lines when the edits left them as they were).
    auto dump = [&](const char *suffix) {
        if (bindings_prefix.empty()) return;
        write_lines((bindings_prefix + suffix).c_str(),
                    bindings(sorvane_completion_engine_get_codedom(engine.engine)));
    };
    report(0);
    dump(".before");
    double start = corpus::now_ms();
    steps.counting = true;
    if (every_file) {
        // Every source of the project merged once more from a buffer, one after the other,
        // as a user opening and saving each file would.
        int n = 0;
        for (const std::string &source : project.files) {
            if (g_str_has_suffix(source.c_str(), ".vapi")) continue;
            engine.queue_buffer(source, corpus::read_file(source) + "// edit\n");
            engine.wait();
            if (++n % step == 0) report(n);
        }
        edits = n;
        report(n);
    }
    for (int n = 1; !every_file && n <= edits; ++n) {
        engine.queue_buffer(path, text + "// edit " + std::to_string(n) + "\n");
        engine.wait();
        if (n % step == 0 || n == edits) report(n);
    }
    dump(".after");
    const int n = std::max(1, edits);
    std::printf("%d edits of %s: %.1f ms per edit (removal %.1f, merge %.1f, resolve %.1f)\n",
                edits, every_file ? "every file" : file.c_str(), (corpus::now_ms() - start) / n,
                steps.remove * 1000 / n, steps.merge * 1000 / n, steps.resolve * 1000 / n);
    return 0;
}
