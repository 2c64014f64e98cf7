// The compiler as the oracle: libvala checks the whole project (as valac would), and
// every member access written in its sources is put to the library loaded with the same
// files in an engine. For `recv.name` with a plain identifier receiver, the receiver's
// type as the name-and-path query gives it must be the one the compiler bound; every bare
// name the compiler bound must be offered by the visible-symbol query at its place (and,
// where the library has the completion call, by that call too).
//
//   bench-compiler-oracle [--project NAME] [--plain] [--out FILE] [--show N]
//
// --plain leaves the engine's "extended-inference" switch off (it is on by default here,
// as in the tools). The disagreements go to FILE (default oracle-disagreements.txt),
// grouped by cause, one "file:line  expected  got" line each.
#include "corpus.hpp"

#include <set>

using namespace corpus;

namespace {

// Reduces a compiler type text to a coarse shape, so disagreements fall into a few causes instead
// of one per type. "array of string" becomes "array", "static GLib.File" becomes "type or
// namespace" and "GLib.File" becomes "typed". Other texts in parentheses pass through whole, since
// they name a kind of type that has no symbol.
std::string shape(const std::string &t) {
    if (t.rfind("array of ", 0) == 0) return "array";
    if (t == "type parameter" || t == "pointer" || t == "null" || t == "(none)") return t;
    if (t.rfind("static ", 0) == 0) return "type or namespace";
    if (t.rfind("(", 0) == 0) return t;
    return "typed";
}

// Collects report lines under a cause text. Lines keep the order in which they were added, so
// within a cause they follow the order of the compiler's accesses.
struct Groups {
    std::map<std::string, std::vector<std::string>> by_cause;
    void add(const std::string &cause, const std::string &line) { by_cause[cause].push_back(line); }
    // Writes every cause, largest first. The limit applies to the lines under each cause, not to
    // the causes: with 50 lines and a limit of 40, the heading still says 50 and the list ends in
    // "... 10 more".
    void write(FILE *out, const char *title, size_t show) const {
        std::vector<std::pair<size_t, std::string>> order;
        size_t total = 0;
        for (auto &[cause, lines] : by_cause) order.emplace_back(lines.size(), cause), total += lines.size();
        // Sorting through reverse iterators gives descending order: highest count first, and equal
        // counts by cause in reverse alphabetical order.
        std::sort(order.rbegin(), order.rend());
        fprintf(out, "## %s: %zu\n\n", title, total);
        for (auto &[n, cause] : order) {
            fprintf(out, "### %s (%zu)\n", cause.c_str(), n);
            const auto &lines = by_cause.at(cause);
            for (size_t i = 0; i < lines.size() && i < show; ++i) fprintf(out, "%s\n", lines[i].c_str());
            if (lines.size() > show) fprintf(out, "... %zu more\n", lines.size() - show);
            fprintf(out, "\n");
        }
    }
    // The console version gives counts without the lines, and stops after the 12 largest causes.
    void summary(const char *title) const {
        std::vector<std::pair<size_t, std::string>> order;
        for (auto &[cause, lines] : by_cause) order.emplace_back(lines.size(), cause);
        std::sort(order.rbegin(), order.rend());
        printf("  %s, by cause:\n", title);
        for (size_t i = 0; i < order.size() && i < 12; ++i)
            printf("    %5zu  %s\n", order[i].first, order[i].second.c_str());
    }
};

// The slash added to the root keeps a sibling directory whose name merely starts with the root's
// from matching. A path outside the corpus comes back unchanged.
std::string relative(const std::string &path) {
    std::string root = corpus_dir() + "/";
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
}

#ifdef SORVANE_TYPE_COMPLETION
// Whether the completion call, with the cursor at the end of the name as written,
// offers the name.
bool completion_offers(SorvaneCodeDom *dom, const std::string &path, const FileText &ft, const Access &a) {
    // This is the offset one past the last byte of the name, where the cursor stands once the name
    // is typed out.
    size_t end = a.name_offset + a.name.size();
    // The call counts lines from 0 while line_of counts from 1, hence the subtraction. The column
    // is already 0-based and in characters, so it differs from the byte column in an access when
    // non-ASCII text comes earlier on the line.
    SorvaneCompletion *c = sorvane_code_dom_complete(dom, nullptr, path.c_str(), ft.text.c_str(),
                                                     ft.line_of(end) - 1, ft.char_column(end));
    // No completion at all counts as a name not offered.
    if (!c) return false;
    GPtrArray *cands = sorvane_completion_get_candidates(c);
    bool found = false;
    for (guint i = 0; cands && i < cands->len && !found; ++i)
        found = a.name == sorvane_completion_candidate_get_name(
                              static_cast<SorvaneCompletionCandidate *>(g_ptr_array_index(cands, i)));
    g_object_unref(c);
    return found;
}

// The receiver's type as the completion layer sees it: what identify says the receiver
// denotes (a variable's type, a member's type, or a type or namespace itself).
std::string completion_receiver_type(SorvaneCodeDom *dom, const std::string &path, const FileText &ft, const Access &a) {
    // One byte past the start puts the cursor inside the receiver, or right after it when it is
    // one letter long. An access starts with an ASCII letter or underscore, so this cannot split a
    // UTF-8 character.
    size_t at = a.begin_offset + 1;
    SorvaneCompletionCandidate *c = sorvane_code_dom_identify(dom, nullptr, path.c_str(), ft.text.c_str(),
                                                              ft.line_of(at) - 1, ft.char_column(at));
    if (!c) return "(nothing)";
    std::string got = "(no type)";
    SorvaneDataType *t = sorvane_completion_candidate_get_data_type(c);
    SorvaneSymbol *s = sorvane_completion_candidate_get_symbol(c);
    // The candidate's own data type wins. Only without one is the symbol asked: a type or
    // namespace stands for itself, which matches the compiler's "static X" once the prefix is
    // removed, and any other symbol gives its return type.
    if (!t && s) {
        switch (sorvane_symbol_get_member_type(s)) {
        case SORVANE_MEMBER_TYPE_NAMESPACE: case SORVANE_MEMBER_TYPE_CLASS: case SORVANE_MEMBER_TYPE_STRUCT:
        case SORVANE_MEMBER_TYPE_INTERFACE: case SORVANE_MEMBER_TYPE_ENUM: case SORVANE_MEMBER_TYPE_ERROR_DOMAIN:
        case SORVANE_MEMBER_TYPE_DELEGATE:
            got = fq(s);
            break;
        default:
            t = sorvane_symbol_get_return_type(s);
        }
    }
    // A type that exists but has no symbol reads "(unbound)", which keeps it apart from "(no
    // type)", where neither the candidate nor its symbol had one.
    if (t) got = sorvane_data_type_get_symbol(t) ? fq(sorvane_data_type_get_symbol(t)) : "(unbound)";
    // Released only now, after the names needed from it have been copied into a std::string.
    g_object_unref(c);
    return got;
}
#endif

} // namespace

// Exits with 2 for bad arguments or an empty project and with 1 when the report file cannot be
// opened. Disagreements do not change the exit status: a completed run returns 0.
int main(int argc, char **argv) {
    // Line buffering makes each progress line appear at once even when the output goes to a pipe
    // or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string name = "vala-compiler", out_path = "oracle-disagreements.txt";
    bool plain = false;
    size_t show = 40;
    // An option that needs a value but comes last fails its i + 1 test and falls through to the
    // usage message.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--project" && i + 1 < argc) name = argv[++i];
        else if (a == "--plain") plain = true;
        else if (a == "--out" && i + 1 < argc) out_path = argv[++i];
        else if (a == "--show" && i + 1 < argc) show = size_t(atoi(argv[++i]));
        else {
            fprintf(stderr, "usage: %s [--project NAME] [--plain] [--out FILE] [--show N]\n", argv[0]);
            return 2;
        }
    }
    Project p = project(name);
    // Listing a missing directory just yields no files, so an empty list covers both a wrong
    // project name and a project without sources.
    if (p.files.empty()) {
        fprintf(stderr, "no sources under %s/%s\n", corpus_dir().c_str(), name.c_str());
        return 2;
    }
    // The library's own messages about the corpus are not what this measures.
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MASK), [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
    // GLib keeps handlers per log domain, so the one for the null domain above does not cover
    // messages logged under "Sorvane".
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK), [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);

    // The check must be on: without it the accesses carry no expected types, kinds or bound flags,
    // and there would be nothing to compare.
    Compiled compiled = compile(p, true);
    printf("%s: %zu files; compiler: parse %.0f ms, check %.0f ms, %d errors\n", name.c_str(), p.files.size(),
           compiled.parse_ms, compiled.check_ms, compiled.errors);
    size_t listed = 0;
    for (const std::string &f : compiled.files_with_errors)
        if (listed++ < 5) printf("  syntax errors in %s\n", relative(f).c_str());

    Engine engine;
    // Set before the load, so that the whole project goes in with the switch already in its chosen
    // state.
    bool has_switch = engine.set_extended_inference(!plain);
    double t0 = now_ms();
    // Blocks in the main loop until the engine signals the end of parsing. The queries below rely
    // on that, and the time printed includes it.
    engine.load(p);
    printf("engine: loaded in %.0f ms; extended-inference %s\n", now_ms() - t0,
           has_switch ? (plain ? "off" : "on") : "(no such switch in this build)");
    SorvaneCodeDom *dom = engine.dom();

    // Each file is read once, on first use. Inserting into a std::map leaves references to its
    // other elements valid, so the ones handed out stay good as it grows.
    std::map<std::string, FileText> texts;
    auto text = [&](const std::string &f) -> const FileText & {
        auto it = texts.find(f);
        if (it == texts.end()) it = texts.emplace(f, FileText(read_file(f))).first;
        return it->second;
    };

    // Skipped receivers are counted apart and stay out of recv_total, so they do not lower the
    // percentage.
    size_t recv_total = 0, recv_agree = 0, recv_skipped = 0;
    size_t bare_total = 0, bare_offered = 0;
    size_t member_total = 0, member_offered = 0, bare_completed = 0, recv_identified = 0;
    Groups identify_groups, recv_groups, bare_groups, member_groups, bare_completion_groups;
    double q0 = now_ms();
    for (const Access &a : compiled.accesses) {
        std::string where = relative(a.file) + ":" + std::to_string(a.line);
        if (!a.receiver.empty()) {
            if (a.expected_type == "(none)" || a.expected_type.empty()) {
                ++recv_skipped; // the compiler itself bound nothing
                continue;
            }
            ++recv_total;
            // The place passed is that of the member name, not of the receiver. Both are on one
            // line, because the recorder accepts only spaces and tabs around the dot.
            std::string got = library_receiver_type(dom, a.file, a.receiver, a.line, a.column);
            std::string expected = a.expected_type;
            // A type or namespace named as the receiver: the library answers with it.
            std::string want = expected.rfind("static ", 0) == 0 ? expected.substr(7) : expected;
            // The two texts must be equal in full, so "GLib.File" against "File" is a
            // disagreement.
            if (got == want) {
                ++recv_agree;
            } else {
                // A finished cause reads, for example, "local receiver, typed: library has nothing
                // (type name unbound)".
                std::string cause = a.receiver_kind + " receiver, " + shape(expected) + ": " +
                                    (got == "(nothing)" ? "library has nothing" : "library has another type");
                std::string detail;
                // Only locals and parameters are looked up as variables in the model. The extra
                // lookup shows whether the variable is missing there, has no bound type, or is
                // bound to something else.
                if (a.receiver_kind == "local" || a.receiver_kind == "parameter") {
                    Variable v = library_variable(dom, a.file, a.receiver, a.line, a.column);
                    cause += " (" + v.cause() + ")";
                    detail = "  [library: " + v.describe() + "]";
                }
                if (a.receiver == "this") cause = "this: " + cause;
                recv_groups.add(cause, where + "  " + a.receiver + "." + a.name + "  expected " + expected +
                                           "  got " + got + detail);
            }
#ifdef SORVANE_TYPE_COMPLETION
            // Asked whether or not the first query agreed. The suffix on the cause tells misses of
            // identify alone from those where both queries differ from the compiler.
            std::string seen = completion_receiver_type(dom, a.file, text(a.file), a);
            if (seen == want) ++recv_identified;
            else
                identify_groups.add(a.receiver_kind + " receiver, " + shape(expected) +
                                        (got == want ? " (name-and-path agrees)" : " (name-and-path differs too)"),
                                    where + "  " + a.receiver + "." + a.name + "  expected " + expected + "  got " + seen);
            ++member_total;
            if (completion_offers(dom, a.file, text(a.file), a)) ++member_offered;
            else
                member_groups.add(a.receiver_kind + " receiver, " + shape(expected) +
                                      (got == want ? " (type agrees)" : " (type differs)"),
                                  where + "  " + a.receiver + "." + a.name + "  receiver " + expected);
#endif
        } else if (a.bound && a.name != "this") {
            ++bare_total;
            bool offered = library_visible(dom, a.file, a.name, a.line, a.column);
            if (offered) ++bare_offered;
            // Built even when the name is offered, because the completion groups below use it too.
            // The library's part is added only when the visible-symbol query missed the name.
            std::string cause = a.symbol_kind;
            if (!a.symbol_type.empty()) cause += " of " + shape(a.symbol_type) + " type";
            std::string detail;
            if (!offered && (a.symbol_kind == "local" || a.symbol_kind == "parameter")) {
                Variable v = library_variable(dom, a.file, a.name, a.line, a.column);
                cause += " (library: " + v.cause() + ")";
                detail = "  [library: " + v.describe() + "]";
            }
            if (!offered)
                bare_groups.add(cause, where + "  " + a.name + "  expected " + a.symbol_kind +
                                           (a.symbol_type.empty() ? "" : " " + a.symbol_type) + "  got not offered" +
                                           detail);
#ifdef SORVANE_TYPE_COMPLETION
            if (completion_offers(dom, a.file, text(a.file), a)) ++bare_completed;
            else
                bare_completion_groups.add(cause, where + "  " + a.name + "  expected " + a.symbol_kind +
                                                      (a.symbol_type.empty() ? "" : " " + a.symbol_type));
#endif
        }
    }
    // Covers the whole loop: the queries, the extra variable lookups behind the causes and the
    // reading of source texts.
    double queries_ms = now_ms() - q0;
    (void)text;

    // An empty total gives 0.0 rather than a division by zero; 3 of 4 gives 75.0.
    auto pct = [](size_t n, size_t d) { return d ? 100.0 * double(n) / double(d) : 0.0; };
    printf("receiver types (recv.name, plain identifier receiver): %zu of %zu agree with the compiler: %.1f %% "
           "(target 99 %%); %zu more the compiler left untyped\n",
           recv_agree, recv_total, pct(recv_agree, recv_total), recv_skipped);
    printf("bare names offered by the visible-symbol query: %zu of %zu: %.1f %% (target 99 %%)\n", bare_offered,
           bare_total, pct(bare_offered, bare_total));
#ifdef SORVANE_TYPE_COMPLETION
    // Identify runs once for each receiver counted in recv_total, so the two receiver percentages
    // share a denominator and can be compared directly.
    printf("receiver types as identify gives them: %zu of %zu agree: %.1f %%\n", recv_identified, recv_total,
           pct(recv_identified, recv_total));
    printf("completion call, cursor at the end of the name: member names %zu of %zu: %.1f %%; bare names %zu of "
           "%zu: %.1f %%\n",
           member_offered, member_total, pct(member_offered, member_total), bare_completed, bare_total,
           pct(bare_completed, bare_total));
#else
    printf("completion call: not in this build of the library\n");
#endif
    printf("queries: %.0f ms in all\n", queries_ms);
    recv_groups.summary("receiver disagreements");
    bare_groups.summary("bare names not offered");

    // Opened only after the figures are printed, so a path that cannot be written loses the
    // detailed lists but not the results on the console.
    FILE *out = fopen(out_path.c_str(), "w");
    if (!out) {
        fprintf(stderr, "cannot write %s\n", out_path.c_str());
        return 1;
    }
    // "absent" marks a library without the switch, where --plain made no difference.
    fprintf(out, "# %s: disagreements with the compiler (extended-inference %s)\n\n", name.c_str(),
            has_switch ? (plain ? "off" : "on") : "absent");
    recv_groups.write(out, "receiver types", show);
    bare_groups.write(out, "bare names not offered by the visible-symbol query", show);
#ifdef SORVANE_TYPE_COMPLETION
    identify_groups.write(out, "receiver types as identify gives them", show);
    member_groups.write(out, "member names not offered by the completion call", show);
    bare_completion_groups.write(out, "bare names not offered by the completion call", show);
#endif
    fclose(out);
    printf("disagreements written to %s\n", out_path.c_str());
    return 0;
}
