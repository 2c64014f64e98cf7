/*
 * Puts a fixed round of queries to a code DOM for one place and releases every answer without
 * looking at it, so what a run shows is whether the queries survive. The queries that start from a
 * symbol or a typed name run only when a symbol is found at the place, with the name cut out of
 * the text by the two local helpers. The position lookup needs only a known file, and the outline,
 * completion and identification run regardless.
 */
#include "probe.hpp"

#include <cctype>

namespace probe {

namespace {

// The dotted expression that ends before `offset` of the line, as a user types it
// before asking for members: "a.b.c" in "x = a.b.c|".
std::string expression_before(const std::string &line, size_t offset) {
    // An offset past the end is cut to the line's length. For "x = a.b.c" and offset 9 the walk
    // goes back from 9 to 4, stopping at the space, and gives "a.b.c".
    size_t end = std::min(offset, line.size());
    size_t start = end;
    while (start > 0) {
        // Unsigned, because isalnum is undefined for the negative values a plain char may hold for
        // non-ASCII bytes.
        unsigned char c = line[start - 1];
        if (!std::isalnum(c) && c != '_' && c != '.') break;
        --start;
    }
    return line.substr(start, end - start);
}

std::string line_of(const std::string &text, int line) {
    size_t start = 0;
    for (int l = 0; l < line; ++l) {
        size_t next = text.find('\n', start);
        if (next == std::string::npos) return std::string();
        start = next + 1;
    }
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

void ask_everything(SorvaneCodeDom *codedom, const char *path, const std::string &text, int line,
                    int column) {
    if (SorvaneSymbol *at = sorvane_code_dom_lookup_symbol_at(codedom, path, line, column)) {
        // Column 10 becomes offset 9. Columns of 0 or less become 0, since a negative value cast
        // to size_t would turn into a huge offset.
        std::string name = expression_before(line_of(text, line), column > 0 ? size_t(column - 1) : 0);
        size_t dot = name.rfind('.');
        std::string last = dot == std::string::npos ? name : name.substr(dot + 1);
        ValaList *all = sorvane_code_dom_lookup_visible_symbols_from_symbol(
            codedom, at, nullptr, SORVANE_COMPARE_MODE_START_WITH, SORVANE_CASE_SENSITIVENESS_AUTO);
        if (all) vala_iterable_unref(all);
        ValaList *named = sorvane_code_dom_lookup_visible_symbols_from_symbol(
            codedom, at, last.c_str(), SORVANE_COMPARE_MODE_START_WITH,
            SORVANE_CASE_SENSITIVENESS_CASE_INSENSITIVE);
        if (named) vala_iterable_unref(named);
        // Released only now because both lookups above start from it.
        g_object_unref(at);

        if (!name.empty()) {
            SorvaneQueryOptions *options = sorvane_query_options_standard();
            if (SorvaneQueryResult *r = sorvane_code_dom_get_symbol_for_name_and_path(
                    codedom, options, name.c_str(), path, line, column))
                sorvane_query_result_unref(r);
            if (SorvaneQueryResult *r = sorvane_code_dom_get_symbol_type_for_name_and_path(
                    codedom, options, name.c_str(), path, line, column))
                sorvane_query_result_unref(r);
            sorvane_query_options_unref(options);
        }
    }
    if (SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(codedom, path)) {
        if (SorvaneSymbol *s =
                sorvane_code_dom_get_symbol_for_source_and_position(codedom, file, line, column))
            g_object_unref(s);
        sorvane_source_file_unref(file);
    }
    SorvaneQueryOptions *options = sorvane_query_options_standard();
    if (SorvaneQueryResult *outline = sorvane_code_dom_get_symbols_for_path(codedom, options, path))
        sorvane_query_result_unref(outline);
    sorvane_query_options_unref(options);

    if (SorvaneCompletion *c =
            sorvane_code_dom_complete(codedom, nullptr, path, text.c_str(), line, column - 1))
        g_object_unref(c);
    if (SorvaneCompletionCandidate *c =
            sorvane_code_dom_identify(codedom, nullptr, path, text.c_str(), line, column - 1))
        g_object_unref(c);
}

void dump_quietly(SorvaneCodeDom *codedom) {
    // The print handler is process-wide, so the previous one is put back at the end; otherwise
    // later g_print output would vanish too. The dump still formats all its text, which is the
    // part being exercised.
    GPrintFunc previous = g_set_print_handler([](const gchar *) {});
    SorvaneAstDumper *dumper = sorvane_ast_dumper_new();
    sorvane_ast_dumper_dump(dumper, codedom, nullptr);
    vala_code_visitor_unref(dumper);
    g_set_print_handler(previous);
}

} // namespace probe
