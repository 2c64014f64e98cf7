// sorvane parse FILE...: each file's diagnostics, as the parser reports them.
#include <cstdio>

#include "commands.hpp"

namespace sorvane::cli {

namespace {

int size_of(ValaList *lines) {
    return lines ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(lines)) : 0;
}

void print_lines(ValaList *lines) {
    for (int i = 0; i < size_of(lines); ++i) {
        Str line(static_cast<char *>(vala_list_get(lines, i)));
        std::fputs(line.get(), stdout);
    }
}

} // namespace

// Syntax errors are output, not failures: the status says only whether every file was
// read.
int run_parse(const Command &command, const Options &, const std::vector<std::string> &files) {
    if (files.empty()) return fail(command, "missing FILE argument (see 'sorvane parse --help')");
    for (const std::string &file : files)
        if (!is_readable_file(file)) return fail(command, "cannot read %s", file.c_str());
    int errors = 0, warnings = 0;
    for (const std::string &file : files) {
        // Files are read by the library; an explicit kind keeps unusual extensions
        // parseable as Vala.
        SorvaneSourceType type = sorvane_source_item_get_source_type(file.c_str());
        if (type == SORVANE_SOURCE_TYPE_UNKNOWN) type = SORVANE_SOURCE_TYPE_VALA;
        SorvaneSourceItem *item = sorvane_source_item_new(file.c_str(), type);
        SorvaneParser *parser = sorvane_parser_new_with_source(item);
        SorvaneParseResult *result = sorvane_parser_parse(parser);
        print_lines(result->errors);
        print_lines(result->warnings);
        print_lines(result->notes);
        errors += size_of(result->errors);
        warnings += size_of(result->warnings);
        vala_report_unref(result);
        g_object_unref(parser);
        sorvane_source_item_unref(item);
    }
    std::printf("%zu files, %d errors, %d warnings\n", files.size(), errors, warnings);
    return 0;
}

} // namespace sorvane::cli
