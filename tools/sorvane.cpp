// sorvane: the library's command-line front end.
//
//   sorvane parse FILE...    parse each file and print its diagnostics
//   sorvane load FILE...     load the files into a completion engine and print what each
//                            declares
//   sorvane dump FILE...     load the files likewise and print the dump of the code model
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
    "                  warnings and notes\n"
    "  load FILE...    load the files (and the glib bindings) into a completion engine,\n"
    "                  then print the types and namespaces each file declares\n"
    "  dump FILE...    load the files as load does, then print the whole code model:\n"
    "                  every symbol with its places, the locals and the source files\n";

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

// Every FILE must be a readable regular file; says which one is not.
bool readable(const char *command, int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        if (!g_file_test(argv[i], G_FILE_TEST_IS_REGULAR) || g_access(argv[i], R_OK) != 0) {
            std::fprintf(stderr, "sorvane: %s: cannot read %s\n", command, argv[i]);
            return false;
        }
    }
    return true;
}

// Syntax errors are output, not failures: the status says only whether every file was
// read.
int command_parse(int argc, char **argv) {
    if (argc < 1) return usage("parse: missing FILE argument");
    if (!readable("parse", argc, argv)) return 2;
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

bool declares_scope(SorvaneSymbol *symbol) {
    switch (sorvane_symbol_get_member_type(symbol)) {
    case SORVANE_MEMBER_TYPE_NAMESPACE:
    case SORVANE_MEMBER_TYPE_CLASS:
    case SORVANE_MEMBER_TYPE_STRUCT:
    case SORVANE_MEMBER_TYPE_INTERFACE:
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN:
    case SORVANE_MEMBER_TYPE_DELEGATE:
        return true;
    default:
        return false;
    }
}

int depth_of(SorvaneSymbol *symbol) {
    int depth = 0;
    for (SorvaneSymbol *p = sorvane_symbol_get_parent(symbol); p && !sorvane_symbol_get_is_root(p);
         p = sorvane_symbol_get_parent(p))
        ++depth;
    return depth;
}

// Runs the engine the way an editor does: queue, let the main loop merge and resolve,
// and hand the engine back once "end-parsing" says the work is done.
SorvaneCompletionEngine *load_engine(int argc, char **argv) {
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("sorvane");
    gulong handler =
        g_signal_connect_swapped(engine, "end-parsing", G_CALLBACK(g_main_loop_quit), loop);
    for (int i = 0; i < argc; ++i) {
        gboolean is_vapi = g_str_has_suffix(argv[i], ".vapi");
        sorvane_completion_engine_queue_sourcefile(engine, argv[i], nullptr, is_vapi, FALSE);
    }
    g_main_loop_run(loop);
    // The engine outlives the loop here.
    g_signal_handler_disconnect(engine, handler);
    g_main_loop_unref(loop);
    return engine;
}

int command_load(int argc, char **argv) {
    if (argc < 1) return usage("load: missing FILE argument");
    if (!readable("load", argc, argv)) return 2;
    SorvaneCompletionEngine *engine = load_engine(argc, argv);

    SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(engine);
    for (int i = 0; i < argc; ++i) {
        SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(codedom, argv[i]);
        std::printf("%s\n", argv[i]);
        ValaList *symbols = file ? sorvane_source_file_get_symbols(file) : nullptr;
        int n = symbols ? size_of(symbols) : 0;
        for (int j = 0; j < n; ++j) {
            // The file's list holds borrowed symbols.
            auto *symbol = static_cast<SorvaneSymbol *>(vala_list_get(symbols, j));
            if (declares_scope(symbol)) {
                char *description = sorvane_symbol_get_description(symbol);
                std::printf("%*s%s\n", 2 + 2 * depth_of(symbol), "", description);
                g_free(description);
            }
        }
        if (file) sorvane_source_file_unref(file);
    }
    int files = size_of(sorvane_code_dom_get_source_files(codedom));
    int table = vala_map_get_size(reinterpret_cast<ValaMap *>(codedom->symbols));
    int unresolved = size_of(codedom->unresolved_symbols);
    std::printf("%d files in the model (with the glib bindings), %d symbols, %d with unresolved "
                "types\n",
                files, table, unresolved);
    g_object_unref(engine);
    return 0;
}

int command_dump(int argc, char **argv) {
    if (argc < 1) return usage("dump: missing FILE argument");
    if (!readable("dump", argc, argv)) return 2;
    SorvaneCompletionEngine *engine = load_engine(argc, argv);
    SorvaneAstDumper *dumper = sorvane_ast_dumper_new();
    sorvane_ast_dumper_dump(dumper, sorvane_completion_engine_get_codedom(engine), nullptr);
    vala_code_visitor_unref(dumper);
    g_object_unref(engine);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage("missing COMMAND");
    const char *command = argv[1];
    if (std::strcmp(command, "parse") == 0) return command_parse(argc - 2, argv + 2);
    if (std::strcmp(command, "load") == 0) return command_load(argc - 2, argv + 2);
    if (std::strcmp(command, "dump") == 0) return command_dump(argc - 2, argv + 2);
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    char *message = g_strdup_printf("unknown command '%s'", command);
    int status = usage(message);
    g_free(message);
    return status;
}
