// sorvane dump PATH...: the whole code model as the library's dumper lists it, or the
// symbols whose full name contains --filter's text.
#include <cstdio>
#include <cstring>
#include <set>

#include "commands.hpp"

namespace sorvane::cli {

namespace {

void dump_matching(SorvaneAstDumper *dumper, SorvaneSymbol *symbol, const std::string &filter,
                   std::set<SorvaneSymbol *> &seen, int &matches) {
    if (!seen.insert(symbol).second) return;
    if (!sorvane_symbol_get_is_root(symbol)) {
        Str name(sorvane_symbol_get_fully_qualified_name(symbol));
        if (name && std::strstr(name.get(), filter.c_str())) {
            // The dumper's own line (description and places) after the full name, which
            // the description alone does not give.
            Str line(sorvane_ast_dumper_create_symbol_dump_info(dumper, symbol, FALSE));
            std::printf("%s  %s\n", name.get(), line.get());
            ++matches;
        }
    }
    ValaList *children = sorvane_symbol_get_children(symbol);
    int n = children ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(children)) : 0;
    for (int i = 0; i < n; ++i) {
        // Children are held by the list; the reference vala_list_get adds is dropped
        // once the subtree is done.
        auto *child = static_cast<SorvaneSymbol *>(vala_list_get(children, i));
        dump_matching(dumper, child, filter, seen, matches);
        g_object_unref(child);
    }
}

} // namespace

int run_dump(const Command &command, const Options &options,
             const std::vector<std::string> &paths) {
    Index index(options);
    if (!add_paths(command, index, paths) || !index.add_project_and_packages(command)) return 2;
    index.run();
    SorvaneAstDumper *dumper = sorvane_ast_dumper_new();
    if (options.filter.empty()) {
        sorvane_ast_dumper_dump(dumper, index.codedom(), nullptr);
    } else {
        std::set<SorvaneSymbol *> seen;
        int matches = 0;
        dump_matching(dumper, sorvane_code_dom_get_root(index.codedom()), options.filter, seen,
                      matches);
        std::printf("%d symbols match '%s'\n", matches, options.filter.c_str());
    }
    vala_code_visitor_unref(dumper);
    return 0;
}

} // namespace sorvane::cli
