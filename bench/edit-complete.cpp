// Edit, then complete, as a user typing in an editor: at sites drawn with a fixed seed,
// the name after the cursor is cut out of the buffer, the buffer is queued to the engine
// as a live buffer, "end-parsing" is awaited, and the completion call is asked at the
// cursor. Then the file's own text is queued again (the user typed the name back).
//
//   bench-edit-complete [--project NAME]... [--sites N] [--seed S] [--misses FILE] [--show N] [--group N]
//                       [--pass on|off|remerge] [--repeat N]
//
// Sites: member sites are a name after `recv.` with a plain identifier receiver, cut
// whole; scope sites are a bare name in a method body, cut after its first two letters.
// On vala-compiler they are drawn from codegen/ and ccode/ only. Each project runs with
// the engine's "extended-inference" switch on, then off, then once more with the switch
// on after every file of the project was queued again as a buffer of its own text.
#include "corpus.hpp"

#include <random>
#include <set>

using namespace corpus;

namespace {

struct Site {
    const Access *access;
    bool member;
    std::string path;
    std::string original;
    std::string edited;
    size_t cursor;      // byte offset in the edited text
    int line;           // 0-based
    int column;         // 0-based, characters
};

struct Outcome {
    bool found = false;
    int rank = -1;      // 0-based position of the expected name among the candidates
    size_t candidates = 0;
    double ms = 0;
    std::string first;  // the first few candidates, for the misses list
    std::vector<std::string> names;
    std::vector<int> groups; // the layer's rank group of each candidate
};

// How often `word` occurs in `text` as a whole identifier.
int occurrences(const std::string &text, const std::string &word) {
    int n = 0;
    if (word.empty()) return 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool start = at == 0 || !is_ident_char(text[at - 1]);
        bool end = at + word.size() >= text.size() || !is_ident_char(text[at + word.size()]);
        n += start && end;
    }
    return n;
}

// The expected name's rank if, within each of the layer's rank groups, the candidates
// were ordered by how often the buffer already uses them (most first; ties keep the
// layer's order): what a "words of the buffer" boost inside the groups would give.
int rank_with_buffer_words(const Outcome &o, const Site &s) {
    auto group = [&](size_t i) { return i < o.groups.size() ? o.groups[i] : 0; };
    int mine = occurrences(s.edited, s.access->name);
    int my_group = group(size_t(o.rank));
    int before = 0;
    for (size_t i = 0; i < o.names.size(); ++i) {
        if (int(i) == o.rank) continue;
        if (group(i) != my_group) {
            before += group(i) < my_group;
            continue;
        }
        int n = occurrences(s.edited, o.names[i]);
        if (n > mine || (n == mine && int(i) < o.rank)) ++before;
    }
    return before;
}

std::vector<Site> draw(const Project &p, const Compiled &parsed, size_t per_kind, unsigned seed) {
    std::vector<const Access *> member, scope;
    for (const Access &a : parsed.accesses) {
        if (!a.in_body || parsed.files_with_errors.count(a.file)) continue;
        if (p.name == "vala-compiler" && a.file.find("/codegen/") == std::string::npos &&
            a.file.find("/ccode/") == std::string::npos)
            continue;
        if (!a.receiver.empty()) member.push_back(&a);
        else if (a.name.size() >= 3 && a.name != "this" && a.name != "self" && a.name != "base" &&
                 a.name != "super")
            scope.push_back(&a);
    }
    std::mt19937 rng(seed);
    std::vector<Site> sites;
    std::map<std::string, std::string> texts;
    for (auto *list : {&member, &scope}) {
        std::shuffle(list->begin(), list->end(), rng);
        if (list->size() > per_kind) list->resize(per_kind);
        for (const Access *a : *list) {
            auto it = texts.find(a->file);
            if (it == texts.end()) it = texts.emplace(a->file, read_file(a->file)).first;
            Site s;
            s.access = a;
            s.member = list == &member;
            s.path = a->file;
            s.original = it->second;
            size_t typed = s.member ? 0 : 2;
            s.cursor = a->name_offset + typed;
            s.edited = s.original;
            s.edited.erase(s.cursor, a->name.size() - typed);
            FileText ft(s.edited);
            s.line = ft.line_of(s.cursor) - 1;
            s.column = ft.char_column(s.cursor);
            sites.push_back(std::move(s));
        }
    }
    return sites;
}

#ifdef SORVANE_TYPE_COMPLETION
// --dump FILE: every answer in full, to compare two builds with cmp.
FILE *dump = nullptr;

void dump_answer(SorvaneCompletion *c, const Site &s) {
    fprintf(dump, "%s:%d:%d prefix '%s' at %d member %d receiver '%s'\n", s.path.c_str(), s.line,
            s.column, sorvane_completion_get_prefix(c), sorvane_completion_get_prefix_column(c),
            sorvane_completion_get_is_member_access(c) ? 1 : 0,
            sorvane_completion_get_receiver(c) ? sorvane_completion_get_receiver(c) : "");
    GPtrArray *cands = sorvane_completion_get_candidates(c);
    for (guint i = 0; cands && i < cands->len; ++i) {
        auto *k = static_cast<SorvaneCompletionCandidate *>(g_ptr_array_index(cands, i));
        const char *d = sorvane_completion_candidate_get_description(k);
        const char *f = sorvane_completion_candidate_get_file(k);
        fprintf(dump, "  %s %d %d %s | %s:%d:%d\n", sorvane_completion_candidate_get_name(k),
                int(sorvane_completion_candidate_get_kind(k)), sorvane_completion_candidate_get_rank(k),
                d ? d : "", f ? f : "", sorvane_completion_candidate_get_line(k),
                sorvane_completion_candidate_get_column(k));
    }
}

Outcome ask(SorvaneCodeDom *dom, const Site &s) {
    Outcome o;
    double t0 = now_ms();
    SorvaneCompletion *c = sorvane_code_dom_complete(dom, nullptr, s.path.c_str(), s.edited.c_str(), s.line, s.column);
    o.ms = now_ms() - t0;
    if (!c) return o;
    if (dump) dump_answer(c, s);
    GPtrArray *cands = sorvane_completion_get_candidates(c);
    o.candidates = cands ? cands->len : 0;
    for (guint i = 0; i < o.candidates; ++i) {
        const char *n = sorvane_completion_candidate_get_name(
            static_cast<SorvaneCompletionCandidate *>(g_ptr_array_index(cands, i)));
        if (i < 5) o.first += std::string(i ? " " : "") + (n ? n : "(null)");
        if (!o.found && n && s.access->name == n) o.found = true, o.rank = int(i);
        o.names.push_back(n ? n : "");
        o.groups.push_back(sorvane_completion_candidate_get_rank(
            static_cast<SorvaneCompletionCandidate *>(g_ptr_array_index(cands, i))));
    }
    g_object_unref(c);
    return o;
}
#else
// Without the completion call: the queries a plug-in would chain by hand (the receiver's
// type by name-and-path, then its members and those of its base types; or the symbol at
// the cursor, then the visible symbols matching the typed prefix).
void members_of(SorvaneSymbol *type, std::vector<std::string> &names, int depth) {
    if (!type || depth > 12) return;
    if (ValaList *children = sorvane_symbol_get_children(type)) {
        int n = vala_collection_get_size(VALA_COLLECTION(children));
        for (int i = 0; i < n; ++i) {
            auto *c = static_cast<SorvaneSymbol *>(vala_list_get(children, i));
            names.push_back(sorvane_symbol_get_name(c) ? sorvane_symbol_get_name(c) : "");
            g_object_unref(c);
        }
    }
    if (ValaList *bases = sorvane_symbol_get_base_types(type)) {
        int n = vala_collection_get_size(VALA_COLLECTION(bases));
        for (int i = 0; i < n; ++i) {
            auto *t = static_cast<SorvaneDataType *>(vala_list_get(bases, i));
            members_of(sorvane_data_type_get_symbol(t), names, depth + 1);
            sorvane_data_type_unref(t);
        }
    }
}

Outcome ask(SorvaneCodeDom *dom, const Site &s) {
    Outcome o;
    std::vector<std::string> names;
    FileText ft(s.edited);
    int byte_column = ft.byte_column(s.cursor);
    double t0 = now_ms();
    if (s.member) {
        SorvaneQueryOptions *options = sorvane_query_options_standard();
        SorvaneQueryResult *r = sorvane_code_dom_get_symbol_type_for_name_and_path(
            dom, options, s.access->receiver.c_str(), s.path.c_str(), s.line, byte_column);
        if (r && !sorvane_query_result_get_is_empty(r)) {
            auto *item = static_cast<SorvaneResultItem *>(vala_list_get(sorvane_query_result_get_children(r), 0));
            members_of(sorvane_result_item_get_symbol(item), names, 0);
            sorvane_result_item_unref(item);
        }
        if (r) sorvane_query_result_unref(r);
        sorvane_query_options_unref(options);
    } else if (SorvaneSymbol *at = sorvane_code_dom_lookup_symbol_at(dom, s.path.c_str(), s.line, byte_column)) {
        std::string prefix = s.access->name.substr(0, 2);
        ValaList *list = sorvane_code_dom_lookup_visible_symbols_from_symbol(
            dom, at, prefix.c_str(), SORVANE_COMPARE_MODE_START_WITH, SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE);
        int n = list ? vala_collection_get_size(VALA_COLLECTION(list)) : 0;
        for (int i = 0; i < n; ++i) {
            auto *c = static_cast<SorvaneSymbol *>(vala_list_get(list, i));
            names.push_back(sorvane_symbol_get_name(c) ? sorvane_symbol_get_name(c) : "");
            g_object_unref(c);
        }
        if (list) vala_iterable_unref(list);
        g_object_unref(at);
    }
    o.ms = now_ms() - t0;
    o.candidates = names.size();
    o.names = names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < 5) o.first += (i ? " " : "") + names[i];
        if (!o.found && names[i] == s.access->name) o.found = true, o.rank = int(i);
    }
    return o;
}
#endif

struct Figures {
    size_t member = 0, member_found = 0, scope = 0, scope_found = 0, scope_top5 = 0, scope_top5_buffer = 0;
    std::vector<double> ms;
    std::vector<std::string> misses;
    std::vector<std::pair<double, std::string>> slowest; // the calls that took longest
};

std::string relative(const std::string &path) {
    std::string root = corpus_dir() + "/";
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

// Sites are taken in groups of distinct files: the group's edits go to the engine in one
// batch (after the previous group's files were given their own text back), so that one
// wait for "end-parsing" serves the whole group. An edit inside a method body changes
// nothing another file can see, so the sites of a group do not disturb each other.
int repeat = 1;

void run_sites(Engine &engine, const std::vector<const Site *> &sites, size_t group_size, Figures &f) {
    std::vector<const Site *> previous;
    for (size_t next = 0; next < sites.size() || !previous.empty();) {
        std::vector<const Site *> group;
        std::set<std::string> files;
        while (next < sites.size() && group.size() < group_size && !files.count(sites[next]->path)) {
            files.insert(sites[next]->path);
            group.push_back(sites[next++]);
        }
        // The user typed the names back: those buffers are the files' own text again.
        for (const Site *s : previous)
            if (!files.count(s->path)) engine.queue_buffer(s->path, s->original);
        for (const Site *s : group) engine.queue_buffer(s->path, s->edited);
        engine.wait();
        for (const Site *sp : group) {
            const Site &s = *sp;
            Outcome o = ask(engine.dom(), s);
            // On a busy machine the fastest of a few identical calls is the call's own cost.
            for (int r = 1; r < repeat; ++r) o.ms = std::min(o.ms, ask(engine.dom(), s).ms);
            f.ms.push_back(o.ms);
            f.slowest.emplace_back(o.ms, relative(s.path) + ":" + std::to_string(s.line + 1) + ":" +
                                             std::to_string(s.column + 1) + "  " + (s.member ? "member " : "scope ") +
                                             (s.member ? s.access->receiver + "." : "") + s.access->name + "  " +
                                             std::to_string(o.candidates) + " candidates");
            (s.member ? f.member : f.scope)++;
            if (o.found) (s.member ? f.member_found : f.scope_found)++;
            if (!s.member && o.found && o.rank < 5) f.scope_top5++;
            if (!s.member && o.found && rank_with_buffer_words(o, s) < 5) f.scope_top5_buffer++;
            if (!o.found || (!s.member && o.rank >= 5)) {
                std::string type;
                if (s.member) {
                    FileText ft(s.edited);
                    type = "; receiver type " + library_receiver_type(engine.dom(), s.path, s.access->receiver,
                                                                      s.line + 1, ft.byte_column(s.cursor));
                }
                char line[1024];
                snprintf(line, sizeof line, "%s:%d:%d  %s  %s%s%s  %s (%zu candidates: %s%s)%s",
                         relative(s.path).c_str(), s.line + 1, s.column + 1, s.member ? "member" : "scope",
                         s.member ? s.access->receiver.c_str() : "", s.member ? "." : "", s.access->name.c_str(),
                         o.found ? ("rank " + std::to_string(o.rank + 1)).c_str() : "missing", o.candidates,
                         o.first.c_str(), o.candidates > 5 ? " ..." : "", type.c_str());
                f.misses.push_back(line);
            }
        }
        previous = group;
    }
}

// The Genie corpus is a set of programs, each its own file, several declaring the same
// names: each program is opened alone (queued from disk, its sites asked, then removed),
// in one engine that keeps the glib bindings loaded.
void run_standalone(Engine &engine, const Project &p, const std::vector<Site> &sites, size_t group_size, bool remerge,
                    Figures &f) {
    engine.queue_files(Engine::package_files(p), true);
    std::map<std::string, std::vector<const Site *>> by_file;
    for (const Site &s : sites) by_file[s.path].push_back(&s);
    for (auto &[path, file_sites] : by_file) {
        engine.queue_files({path}, false);
        engine.wait();
        if (remerge) {
            engine.queue_buffer(path, file_sites.front()->original);
            engine.wait();
        }
        run_sites(engine, file_sites, group_size, f);
        sorvane_completion_engine_remove_source_filename(engine.engine, path.c_str());
    }
}

double pct(size_t n, size_t d) { return d ? 100.0 * double(n) / double(d) : 0.0; }

void print(const char *label, const Figures &f) {
    printf("  %-26s member %5.1f %% (%zu/%zu)  scope %5.1f %% (%zu/%zu)  scope top-5 %5.1f %% "
           "(by buffer use: %.1f %%)  latency ms p50 %.2f p95 %.2f p99 %.2f max %.2f\n",
           label, pct(f.member_found, f.member), f.member_found, f.member, pct(f.scope_found, f.scope),
           f.scope_found, f.scope, pct(f.scope_top5, f.scope), pct(f.scope_top5_buffer, f.scope), percentile(f.ms, 0.5), percentile(f.ms, 0.95),
           percentile(f.ms, 0.99), f.ms.empty() ? 0 : *std::max_element(f.ms.begin(), f.ms.end()));
}

} // namespace

int main(int argc, char **argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> names;
    size_t per_kind = 200, show = 1000, group = 16;
    int only_pass = -1;
    unsigned seed = 9;
    std::string misses_path = "edit-complete-misses.txt";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--project" && i + 1 < argc) names.push_back(argv[++i]);
        else if (a == "--sites" && i + 1 < argc) per_kind = size_t(atoi(argv[++i]));
        else if (a == "--seed" && i + 1 < argc) seed = unsigned(atoi(argv[++i]));
        else if (a == "--misses" && i + 1 < argc) misses_path = argv[++i];
        else if (a == "--show" && i + 1 < argc) show = size_t(atoi(argv[++i]));
#ifdef SORVANE_TYPE_COMPLETION
        else if (a == "--dump" && i + 1 < argc) dump = fopen(argv[++i], "w");
#endif
        else if (a == "--group" && i + 1 < argc) group = std::max(1, atoi(argv[++i]));
        else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, atoi(argv[++i]));
        else if (a == "--pass" && i + 1 < argc) {
            std::string v = argv[++i];
            only_pass = v == "on" ? 0 : v == "off" ? 1 : v == "remerge" ? 2 : -2;
            if (only_pass == -2) {
                fprintf(stderr, "--pass takes on, off or remerge\n");
                return 2;
            }
        }
        else {
            fprintf(stderr, "usage: %s [--project NAME]... [--sites N] [--seed S] [--misses FILE] [--show N] [--group N] [--pass on|off|remerge] [--repeat N] [--dump FILE]\n",
                    argv[0]);
            return 2;
        }
    }
    if (names.empty()) names = {"vala-compiler", "valadoc", "genie"};
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MASK), [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK), [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
#ifdef SORVANE_TYPE_COMPLETION
    printf("asking sorvane_code_dom_complete; %zu sites per kind, seed %u\n", per_kind, seed);
#else
    printf("this build has no completion call: asking the name-and-path and visible-symbol queries instead; "
           "%zu sites per kind, seed %u\n", per_kind, seed);
#endif
    FILE *misses = fopen(misses_path.c_str(), "w");
    for (const std::string &name : names) {
        Project p = project(name);
        if (p.files.empty()) {
            fprintf(stderr, "no sources under %s/%s\n", corpus_dir().c_str(), name.c_str());
            return 2;
        }
        Compiled parsed = compile(p, false);
        std::vector<Site> sites = draw(p, parsed, per_kind, seed);
        printf("%s: %zu files (%zu with syntax errors, no sites there), %zu sites\n", name.c_str(), p.files.size(),
               parsed.files_with_errors.size(), sites.size());
        for (const std::string &f : parsed.files_with_errors) printf("  syntax errors in %s\n", relative(f).c_str());
        for (int pass = 0; pass < 3; ++pass) {
            if (only_pass >= 0 && pass != only_pass) continue;
            bool extended = pass != 1;
            Engine engine;
            bool has_switch = engine.set_extended_inference(extended);
            if (pass == 1 && !has_switch) continue; // the same run again: nothing to compare
            bool standalone = name == "genie";
            double t0 = now_ms();
            if (!standalone) engine.load(p);
            double load_ms = now_ms() - t0;
            const char *label = pass == 0 ? "extended-inference on" : pass == 1 ? "extended-inference off"
                                                                                 : "after re-merging all";
            if (pass == 2 && !standalone) {
                // Every file of the project merged once more from a buffer of its own text.
                for (const std::string &f : p.files)
                    if (!g_str_has_suffix(f.c_str(), ".vapi")) engine.queue_buffer(f, read_file(f));
                engine.wait();
            }
            double t1 = now_ms();
            Figures f;
            if (standalone) {
                run_standalone(engine, p, sites, group, pass == 2, f);
            } else {
                std::vector<const Site *> all;
                for (const Site &s : sites) all.push_back(&s);
                run_sites(engine, all, group, f);
            }
            print(label, f);
            printf("  %-26s (load %.0f ms, sites %.0f ms)\n", "", load_ms, now_ms() - t1);
            if (misses) {
                fprintf(misses, "## %s, %s: %zu misses (a scope site ranked past 5 counts here too)\n\n",
                        name.c_str(), label, f.misses.size());
                for (size_t i = 0; i < f.misses.size() && i < show; ++i) fprintf(misses, "%s\n", f.misses[i].c_str());
                std::sort(f.slowest.rbegin(), f.slowest.rend());
                fprintf(misses, "\nslowest calls:\n");
                for (size_t i = 0; i < f.slowest.size() && i < 10; ++i)
                    fprintf(misses, "%7.2f ms  %s\n", f.slowest[i].first, f.slowest[i].second.c_str());
                fprintf(misses, "\n");
            }
        }
    }
    if (misses) fclose(misses);
    printf("misses written to %s\n", misses_path.c_str());
    return 0;
}
