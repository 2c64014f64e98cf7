// sorvane: the library's command-line front end.
//
//   sorvane parse FILE...    parse each file and print its diagnostics
#include <sorvane/sorvane.h>

#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>

namespace {

const char usage_text[] =
    "usage: sorvane COMMAND [ARGUMENT...]\n"
    "\n"
    "commands:\n"
    "  parse FILE...   parse each Vala, Genie or .vapi file and print its errors,\n"
    "                  warnings and notes\n";

int usage(const char *message) {
    if (message) std::fprintf(stderr, "sorvane: %s\n", message);
    std::fputs(usage_text, stderr);
    return 2;
}

void print_lines(ValaList *lines) {
    int n = vala_collection_get_size(reinterpret_cast<ValaCollection *>(lines));
    for (int i = 0; i < n; ++i) {
        char *line = static_cast<char *>(vala_list_get(lines, i));
        std::fputs(line, stdout);
        g_free(line);
    }
}

int size_of(ValaList *lines) {
    return vala_collection_get_size(reinterpret_cast<ValaCollection *>(lines));
}

// Syntax errors are output, not failures: the status says only whether every file was
// read.
int command_parse(int argc, char **argv) {
    if (argc < 1) return usage("parse: missing FILE argument");
    for (int i = 0; i < argc; ++i) {
        if (!g_file_test(argv[i], G_FILE_TEST_IS_REGULAR) || g_access(argv[i], R_OK) != 0) {
            std::fprintf(stderr, "sorvane: parse: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    int errors = 0, warnings = 0;
    for (int i = 0; i < argc; ++i) {
        // Files are read by the library; an explicit kind keeps unusual extensions
        // parseable as Vala.
        SorvaneSourceType type = sorvane_source_item_get_source_type(argv[i]);
        if (type == SORVANE_SOURCE_TYPE_UNKNOWN) type = SORVANE_SOURCE_TYPE_VALA;
        SorvaneSourceItem *item = sorvane_source_item_new(argv[i], type);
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
    std::printf("%d files, %d errors, %d warnings\n", argc, errors, warnings);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage("missing COMMAND");
    const char *command = argv[1];
    if (std::strcmp(command, "parse") == 0) return command_parse(argc - 2, argv + 2);
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    char *message = g_strdup_printf("unknown command '%s'", command);
    int status = usage(message);
    g_free(message);
    return status;
}
