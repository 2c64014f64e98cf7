// What the commands of the sorvane tool share: their options, error reports, positions,
// live buffers, and the indexing run that loads a project into a completion engine.
#pragma once

#include <sorvane/sorvane.h>

#include <json-glib/json-glib.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorvane::cli {

struct Freer {
    void operator()(void *p) const noexcept { g_free(p); }
};
using Str = std::unique_ptr<char, Freer>;

// The options a command accepts, as a set of these bits.
enum OptionBits : unsigned {
    kPackageOptions = 1 << 0,  // --pkg, --vapidir
    kProjectOption = 1 << 1,   // --project
    kBufferOption = 1 << 2,    // --buffer
    kJsonOption = 1 << 3,      // --json
    kFilterOption = 1 << 4,    // --filter
};

struct Options {
    std::vector<std::string> packages;
    std::vector<std::string> vapidirs;
    std::vector<std::string> projects;
    std::vector<std::string> buffers;  // FILE=TEXTFILE, as given
    std::string filter;
    bool json = false;
};

struct Command;
using Run = int (*)(const Command &command, const Options &options,
                    const std::vector<std::string> &arguments);

struct Command {
    const char *name;
    const char *parameters;  // shown after the options in the usage line
    const char *summary;     // one line, for `sorvane --help`
    const char *description; // shown by `sorvane COMMAND --help`
    unsigned options;
    Run run;
};

// Standard error as the tool writes to it: its messages, the progress line and GLib's
// log messages. While an index exists, file descriptor 2 itself leads nowhere: libvala
// prints the syntax errors of each file it parses there, which `sorvane parse` shows on
// request and which must not bury an answer (a buffer being typed rarely parses).
// Called first thing in main.
FILE *error_stream();

// Every failure of the tool ends here: "sorvane: COMMAND: MESSAGE" on one line of
// standard error. Returns the exit status for a failure, 2.
int fail(const Command &command, const char *format, ...) G_GNUC_PRINTF(2, 3);

// Parses the command's options out of argv (argv[0] is the command's name) and leaves
// the other arguments in `arguments`. `--help` prints the command's help and exits.
// Returns false when the command line is wrong, having said why.
bool parse_command_line(const Command &command, int argc, char **argv, Options &options,
                        std::vector<std::string> &arguments);

// The one form a path takes in the model and in what the tool prints: relative to the
// working directory when it lies below it, absolute otherwise, without "." or ".."
// parts, so that a file named two ways is one file.
std::string model_path(const std::string &path);

bool is_readable_file(const std::string &path);

// A cursor as editors show it: 1-based line, 1-based column counted in characters.
struct Position {
    int line = 0;
    int column = 0;
};

// "LINE:COL" with two positive decimal numbers.
bool parse_position(const std::string &text, Position &position);

// Whether the position lies in the text: on one of its lines, at most one column past
// the line's last character. Otherwise sets `why`.
bool position_in_text(const std::string &text, const Position &position, std::string &why);

// A live buffer: the text an editor has for `path`, which may differ from the disk.
struct Buffer {
    std::string path;  // in model form
    std::string text;
};

// Reads the --buffer arguments. Returns false, having said why, when one is malformed,
// unreadable or not UTF-8 text.
bool read_buffers(const Command &command, const Options &options, std::vector<Buffer> &buffers);

// The text of `path` as the command sees it: its buffer if it has one, else the file.
bool text_of(const std::string &path, const std::vector<Buffer> &buffers, std::string &text);

struct IndexStats {
    int files = 0;
    int symbols = 0;
    int data_types = 0;
    int unresolved = 0;
    double parse = 0, merge = 0, resolve = 0, total = 0;
};

// One completion engine loaded as an editor would load a project: the files and folders
// added, the packages with their dependencies, merged and resolved on the main loop.
class Index {
public:
    explicit Index(const Options &options);
    ~Index();
    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    // A file to index, in model form.
    void add_file(const std::string &path);
    // Every source file below a folder, and the packages its build names. False (having
    // said why) when it is no folder.
    bool add_folder(const Command &command, const std::string &dir);
    // A package's binding files with those of its dependencies; false when not found.
    bool add_package(const std::string &package);
    // The --project folders, then the packages of --pkg. False (having said why) when a
    // folder cannot be read or a package is not found.
    bool add_project_and_packages(const Command &command);

    // Queues everything added and runs the main loop until the engine has merged and
    // resolved it all. Shows progress on standard error when that is a terminal.
    void run();
    // Hands the buffers to the engine as an editor sends live text, and waits for them.
    void apply(const std::vector<Buffer> &buffers);

    SorvaneCompletionEngine *engine() const { return engine_; }
    SorvaneCodeDom *codedom() const { return sorvane_completion_engine_get_codedom(engine_); }
    IndexStats stats() const;

private:
    static void on_file_parsed(SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                               const char *path, SorvaneParseResult *, gpointer self) noexcept;
    static void on_end_parsing(SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                               gpointer self) noexcept;
    void queue(ValaList *items);
    void show_progress(bool done);

    const Options &options_;
    SorvaneCompletionEngine *engine_;
    GMainLoop *loop_;
    std::vector<std::string> files_;
    std::set<std::string> queued_;   // what the run waits for, the glib bindings included
    std::set<std::string> merged_;
    bool progress_ = false;
    bool ended_ = false;
    gint64 started_ = 0;
    gint64 finished_ = 0;
};

// index and dump: each argument a file or a folder. False (having said why) when one
// is neither, or cannot be read.
bool add_paths(const Command &command, Index &index, const std::vector<std::string> &paths);

// What complete, info and outline ask about: one file, maybe a position in it, maybe
// live buffers.
struct Query {
    std::string path;  // in model form
    std::string text;  // its buffer, or its text on disk
    bool has_buffer = false;
    Position position;
    std::vector<Buffer> buffers;
};

// Checks the arguments (FILE, and LINE:COL when `with_position`), reads the buffers and
// the file's text, and checks the position against it. False (having said why) on any
// fault: nothing has been indexed yet then.
bool prepare_query(const Command &command, const Options &options,
                   const std::vector<std::string> &arguments, bool with_position, Query &query);
// Indexes the file of the query, the --project folders and the packages, then applies
// the buffers. False (having said why) when a folder or package is not found.
bool index_for_query(const Command &command, const Query &query, Index &index);

// A symbol kind by its short name: "class", "method", "enum-value", ...
const char *kind_name(SorvaneMemberType kind);

// The line of the symbol's first declaration in `path` (any file when `path` is empty),
// 1-based; 0 when unknown.
int declaration_line(SorvaneSymbol *symbol, const std::string &path);

// A description or information text as the model gives it, markup ("void <b>add</b>",
// "Func&lt;G&gt;"), in plain text ("void add", "Func<G>").
std::string plain_text(const char *markup);

// Prints the node as JSON on standard output and takes it over.
void print_json(JsonNode *node);

} // namespace sorvane::cli
