// Reading a loaded model back as text, for the benchmarks that compare two models or
// watch one over many edits: list access, names, how a data type is bound, and the
// process's resident memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sorvane/sorvane.h>

namespace model_lines {

// Seconds the engine's traces give for the steps of its merges, summed while `counting`:
// the removal of a file's old version (the teardown of its symbols included), the merge
// and the resolver run. Install `count` as the handler of the library's log domain.
struct Steps {
    double remove = 0, merge = 0, resolve = 0;
    bool counting = false;

    static void count(const gchar *, GLogLevelFlags, const gchar *message, gpointer data) {
        auto *steps = static_cast<Steps *>(data);
        if (!steps->counting || !message) return;
        const char *done = std::strstr(message, " done ");
        if (!done) return;
        double s = std::atof(done + 6);
        if (std::strncmp(message, "completionengine:423:", 21) == 0) steps->remove += s;
        else if (std::strncmp(message, "completionengine:435:", 21) == 0) steps->merge += s;
        else if (std::strncmp(message, "completionengine:452:", 21) == 0) steps->resolve += s;
    }
};

inline int size_of(ValaList *list) {
    return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0;
}

template <typename T> T *item(ValaList *list, int i) {
    return static_cast<T *>(reinterpret_cast<ValaArrayList *>(list)->_items[i]);
}

inline std::string fqn(SorvaneSymbol *s) {
    if (!s) return "(none)";
    gchar *n = sorvane_symbol_get_fully_qualified_name(s);
    std::string out = n ? n : "(null)";
    g_free(n);
    return out;
}

// Whether the symbol is, or lies inside, a specialized copy.
inline bool in_copy(SorvaneSymbol *s) {
    for (; s; s = sorvane_symbol_get_parent(s))
        if (sorvane_symbol_get_generic_parent(s)) return true;
    return false;
}

// "name=target" for a data type and its type arguments: "unbound" when it has no
// symbol, "copy:GENERIC" when it is bound to a specialized copy.
inline void describe(SorvaneDataType *t, std::string &out) {
    const char *name = sorvane_data_type_get_type_name(t);
    out += name ? name : "?";
    out += "=";
    SorvaneSymbol *b = sorvane_data_type_get_symbol(t);
    if (!b) out += "unbound";
    else if (SorvaneSymbol *g = sorvane_symbol_get_generic_parent(b)) out += "copy:" + fqn(g);
    else out += fqn(b);
    ValaList *args = sorvane_data_type_get_generic_types(t);
    for (int i = 0; i < size_of(args); ++i) {
        out += i ? "," : "<";
        describe(item<SorvaneDataType>(args, i), out);
        if (i + 1 == size_of(args)) out += ">";
    }
}

// Calls `visit (kind, type)` for each data type a symbol holds: its return and symbol
// types, then its parameters, locals and base types, in the model's order.
template <typename Visit> void for_each_data_type(SorvaneSymbol *s, Visit &&visit) {
    if (SorvaneDataType *t = sorvane_symbol_get_return_type(s)) visit("return", t);
    if (SorvaneDataType *t = sorvane_symbol_get_symbol_type(s)) visit("type", t);
    for (auto [kind, list] : {std::pair<const char *, ValaList *>{"param", sorvane_symbol_get_parameters(s)},
                              {"local", sorvane_symbol_get_local_variables(s)},
                              {"base", sorvane_symbol_get_base_types(s)}})
        for (int k = 0; k < size_of(list); ++k)
            if (auto *t = item<SorvaneDataType>(list, k)) visit(kind, t);
}

// Per file, each symbol it lists (kind, name, line) and each binding of its data types,
// sorted: two models that hold and bind alike give the same lines.
inline std::vector<std::string> file_census(SorvaneCodeDom *dom) {
    std::vector<std::string> out;
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    for (int i = 0; i < size_of(files); ++i) {
        auto *file = item<SorvaneSourceFile>(files, i);
        std::string where = sorvane_source_file_get_filename(file);
        ValaList *symbols = sorvane_source_file_get_symbols(file);
        for (int j = 0; j < size_of(symbols); ++j) {
            SorvaneSymbol *s = item<SorvaneSymbol>(symbols, j);
            if (!s || in_copy(s)) continue;
            std::string owner = where + " " + std::to_string(int(sorvane_symbol_get_member_type(s))) + " " + fqn(s);
            out.push_back(owner);
            for_each_data_type(s, [&](const char *kind, SorvaneDataType *t) {
                std::string line = owner + " " + kind + " ";
                describe(t, line);
                out.push_back(line);
            });
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Resident and peak resident memory of the process, in KiB.
inline void rss(long *now, long *peak) {
    *now = *peak = 0;
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) *now = std::atol(line + 6);
        if (std::strncmp(line, "VmHWM:", 6) == 0) *peak = std::atol(line + 6);
    }
    std::fclose(f);
}

} // namespace model_lines
