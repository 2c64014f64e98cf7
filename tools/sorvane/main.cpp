// sorvane: the library's command-line tool. This file only dispatches to the commands;
// each lives in a file of its own, and what they share is in cli.cpp.
#include <clocale>
#include <cstdio>
#include <cstring>

#include "commands.hpp"

using namespace sorvane::cli;

namespace {

// The option mask shared by complete, info and outline, which all look into one file against an
// indexed project.
constexpr unsigned kQueryOptions = kPackageOptions | kProjectOption | kBufferOption | kJsonOption;

// The usage text, the help lookup and the dispatch in main all walk this table, so an entry here
// is enough to make a command known to them. Its order is the order of the listing, and names are
// matched exactly, without abbreviations.
const Command commands[] = {
    {"index", "PATH...", "Index files and folders and print the size of the model",
     "Queues each FILE and every .vala, .gs and .vapi file below each folder (hidden\n"
     "folders and build folders are skipped), plus the named packages, and prints one\n"
     "line: the files, symbols and unresolved data types of the model and the time spent.",
     kPackageOptions, run_index},
    {"complete", "FILE LINE:COL", "List what can be typed at a position",
     "Indexes FILE and the --project folders, then prints the completion candidates at\n"
     "LINE:COL (1-based, the column counted in characters), best first: name, kind and\n"
     "description, one per line.",
     kQueryOptions, run_complete},
    {"info", "FILE LINE:COL", "Describe the identifier at a position",
     "Indexes FILE and the --project folders, then prints the symbol the identifier at\n"
     "LINE:COL denotes: its name and kind, its description, where it is declared and its\n"
     "information text. Exits with 1 when nothing is known there.",
     kQueryOptions, run_info},
    {"outline", "FILE", "Print the symbols a file declares",
     "Indexes FILE and the --project folders, then prints the symbols FILE declares as an\n"
     "indented tree, each with its kind and the line of its declaration.",
     kQueryOptions, run_outline},
    {"dump", "PATH...", "Print the whole code model",
     "Indexes the files and folders as index does, then prints every symbol of the model\n"
     "(the glib bindings' too) with the lines where it is declared, the local variables\n"
     "and the source files. With --filter, only the symbols whose full name contains\n"
     "NAME, one per line after its full name.",
     kPackageOptions | kFilterOption, run_dump},
    {"parse", "FILE...", "Print the diagnostics of each file",
     "Parses each Vala, Genie or .vapi file on its own and prints its errors, warnings\n"
     "and notes, then a count. Syntax errors are output, not failures.",
     0, run_parse},
};

// Names are padded to nine columns and parameters to fourteen; a longer one would push its summary
// out of line.
void print_usage(FILE *stream) {
    std::fputs("Usage:\n  sorvane COMMAND [OPTION…] ARGUMENT…\n\nCommands:\n", stream);
    for (const Command &command : commands)
        std::fprintf(stream, "  %-9s %-14s %s\n", command.name, command.parameters, command.summary);
    std::fputs("\nOptions:\n"
               "  -h, --help      Show this help\n"
               "  --version       Print the version\n"
               "\n'sorvane COMMAND --help' (or 'sorvane help COMMAND') shows a command's options.\n",
               stream);
}

// The format must hold exactly one %s, because the argument is always passed on; a message without
// one ends in %s and gets an empty string. Returns 2 so that main can return the call itself as
// the exit status.
int usage_error(const char *format, const char *argument) {
    FILE *stream = error_stream();
    std::fputs("sorvane: ", stream);
    std::fprintf(stream, format, argument);
    std::fputs(" (see 'sorvane --help')\n", stream);
    std::fflush(stream);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // This call must come first: it sets every category from the environment, numbers included,
    // and would undo the next one. Under a locale with decimal commas, index would then print
    // 0,25s instead of 0.25s.
    std::setlocale(LC_ALL, "");
    // Numbers print the same in every locale: scripts read them.
    std::setlocale(LC_NUMERIC, "C");
    g_set_prgname("sorvane");
    error_stream();
    if (argc < 2) return usage_error("missing COMMAND%s", "");
    const char *name = argv[1];
    // Only the bare word help looks at a following command name; --help and -h in first place
    // print the general usage whatever follows.
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 ||
        std::strcmp(name, "help") == 0) {
        // "sorvane help COMMAND" is "sorvane COMMAND --help".
        if (std::strcmp(name, "help") == 0 && argc > 2) {
            // Built in the shape the normal dispatch passes: the command name first, then its
            // arguments, then a closing null. For "sorvane help index" it holds index and --help,
            // hence the count of 2.
            char *help_argv[] = {argv[2], const_cast<char *>("--help"), nullptr};
            for (const Command &command : commands)
                if (std::strcmp(command.name, argv[2]) == 0) {
                    Options options;
                    std::vector<std::string> arguments;
                    parse_command_line(command, 2, help_argv, options, arguments);
                    return 2;  // not reached: --help exits
                }
            return usage_error("unknown command '%s'", argv[2]);
        }
        // Requested help goes to standard output with status 0, whereas a usage error goes to the
        // error stream with 2.
        print_usage(stdout);
        return 0;
    }
    if (std::strcmp(name, "--version") == 0 || std::strcmp(name, "-V") == 0) {
        std::printf("sorvane %s\n", SORVANE_VERSION);
        return 0;
    }
    // Has to follow the help and version checks, whose options start with a dash too.
    if (name[0] == '-') return usage_error("unknown option '%s'", name);
    // No table entry is called load, so without this test it would end as an unknown command, with
    // no hint at its replacements.
    if (std::strcmp(name, "load") == 0)
        return usage_error("'%s' is gone: 'sorvane index' loads files and folders, "
                           "'sorvane outline FILE' lists what a file declares",
                           name);
    for (const Command &command : commands) {
        if (std::strcmp(command.name, name) != 0) continue;
        Options options;
        std::vector<std::string> arguments;
        // Dropping the program name makes the command name the first element: "sorvane info a.vala
        // 3:7" passes 3 of its 4 words, starting at info.
        if (!parse_command_line(command, argc - 1, argv + 1, options, arguments)) return 2;
        // The command's result becomes the exit status of the process, such as the 1 of info when
        // nothing is known.
        return command.run(command, options, arguments);
    }
    return usage_error("unknown command '%s'", name);
}
