// Whether a project's model depends on the order its files arrive in: the project is
// loaded by one engine with its sources in their sorted order, then by others with the
// sources shuffled (one per seed), and every model's census (each symbol the files list
// and every binding of its data types) is compared with the first. The differing lines
// of each seed go to merge-order-diff-SEED.txt; exit status 1 when any differs.
//
//   bench-merge-order [--project NAME] [--seeds N] [--last FILE]... [--extended yes|no]
//
// --last FILE (a path relative to the project) queues that source after all the others,
// as an editor does with a buffer opened after the project was indexed.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "corpus.hpp"
#include "model-lines.hpp"

// The engine's pause before the first result of a run only adds sleep here.
extern "C" GSource *g_timeout_source_new(guint) {
    using Real = GSource *(*)(guint);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_timeout_source_new"));
    return real(0);
}

namespace {

void ignore_log(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

std::vector<std::string> load(const corpus::Project &project, std::vector<std::string> sources,
                              const std::vector<std::string> &last, bool extended) {
    corpus::Engine engine;
    engine.set_extended_inference(extended);
    std::vector<std::string> bindings = corpus::Engine::package_files(project);
    std::vector<std::string> later;
    for (auto it = sources.begin(); it != sources.end();) {
        if (g_str_has_suffix(it->c_str(), ".vapi")) {
            bindings.push_back(*it);
            it = sources.erase(it);
        } else if (std::find(last.begin(), last.end(), *it) != last.end()) {
            later.push_back(*it);
            it = sources.erase(it);
        } else {
            ++it;
        }
    }
    engine.queue_files(bindings, true);
    engine.queue_files(sources, false);
    engine.wait();
    if (!later.empty()) {
        engine.queue_files(later, false);
        engine.wait();
    }
    return model_lines::file_census(engine.dom());
}

} // namespace

int main(int argc, char **argv) {
    std::string project_name = "vala-compiler";
    int seeds = 3;
    bool extended = true;
    std::vector<std::string> last;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--project") project_name = argv[i + 1];
        else if (flag == "--seeds") seeds = std::atoi(argv[i + 1]);
        else if (flag == "--last") last.push_back(argv[i + 1]);
        else if (flag == "--extended") extended = std::string(argv[i + 1]) != "no";
    }
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), ignore_log, nullptr);
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                      ignore_log, nullptr);

    corpus::Project project = corpus::project(project_name);
    for (std::string &l : last) l = corpus::corpus_dir() + "/" + project_name + "/" + l;
    std::vector<std::string> reference = load(project, project.files, {}, extended);
    std::printf("sorted order: %zu census lines\n", reference.size());
    int differing = 0;
    for (int seed = 0; seed <= seeds; ++seed) {
        std::vector<std::string> files = project.files;
        if (seed > 0) std::shuffle(files.begin(), files.end(), std::mt19937(unsigned(seed)));
        else if (last.empty()) continue;
        std::vector<std::string> got = load(project, files, last, extended);
        std::vector<std::string> only_got, only_reference;
        std::set_difference(got.begin(), got.end(), reference.begin(), reference.end(),
                            std::back_inserter(only_got));
        std::set_difference(reference.begin(), reference.end(), got.begin(), got.end(),
                            std::back_inserter(only_reference));
        std::printf("seed %d%s: %zu lines differ (%zu only here, %zu only in the sorted order)\n", seed,
                    seed == 0 ? " (sorted, with --last)" : "", only_got.size() + only_reference.size(),
                    only_got.size(), only_reference.size());
        if (only_got.empty() && only_reference.empty()) continue;
        ++differing;
        std::string name = "merge-order-diff-" + std::to_string(seed) + ".txt";
        if (FILE *f = std::fopen(name.c_str(), "w")) {
            for (const std::string &l : only_got) std::fprintf(f, "- %s\n", l.c_str());
            for (const std::string &l : only_reference) std::fprintf(f, "+ %s\n", l.c_str());
            std::fclose(f);
        }
    }
    return differing ? 1 : 0;
}
