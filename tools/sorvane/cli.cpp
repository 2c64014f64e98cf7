/*
 * Turns a command's arguments into options, paths and buffers, loads them into a completion
 * engine, and offers the helpers that print the answers. A query passes through prepare_query,
 * which checks the input, and then index_for_query, which adds the files, runs the index and
 * applies the unsaved buffers on top. Index blocks in a main loop until the engine signals the end
 * of parsing. While an Index lives, descriptor 2 points at /dev/null, so the tool's own messages
 * go through the duplicate held by error_stream.
 */
#include "cli.hpp"

#include <glib/gstdio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "../common/projectfiles.hpp"

namespace sorvane::cli {

namespace {

struct OptionContextFree {
    void operator()(GOptionContext *context) const noexcept { g_option_context_free(context); }
};

// Takes over the array and frees it. Null, the value of an option that was not given, makes an
// empty list.
std::vector<std::string> take_strings(gchar **strings) {
    std::vector<std::string> out;
    for (gchar **s = strings; s && *s; ++s) out.emplace_back(*s);
    g_strfreev(strings);
    return out;
}

// The returned pointers are borrowed: they hold only as long as the list keeps its items. A null
// list, or one of another class, reads as empty.
template <typename T> std::vector<T *> items_of(ValaList *list) {
    std::vector<T *> out;
    // The model's lists are all array lists; their slots are read in place, so owning
    // and pointing lists are read alike, without taking references.
    if (!list || !VALA_IS_ARRAY_LIST(list)) return out;
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    int n = vala_collection_get_size(reinterpret_cast<ValaCollection *>(list));
    for (int i = 0; i < n; ++i) out.push_back(static_cast<T *>(array->_items[i]));
    return out;
}

int list_length(ValaList *list) {
    return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0;
}

// Worked out on first use and then kept, so the paths made by model_path stay comparable for the
// whole run.
const std::string &working_directory() {
    static const std::string cwd = [] {
        Str dir(g_get_current_dir());
        Str clean(g_canonicalize_filename(dir.get(), nullptr));
        return std::string(clean.get());
    }();
    return cwd;
}

SorvaneSourceItem *new_item(const std::string &path, const char *content) {
    SorvaneSourceType type = sorvane_source_item_get_source_type(path.c_str());
    // A file named on the command line with an unusual extension is read as Vala.
    if (type == SORVANE_SOURCE_TYPE_UNKNOWN) type = SORVANE_SOURCE_TYPE_VALA;
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), type);
    // Null stays null here: items made by run carry no text, while those made by apply get their
    // own copy of the buffer.
    item->content = g_strdup(content);
    return item;
}

// The list takes its own reference to each item added, so callers drop theirs right after adding.
ValaList *new_item_list() {
    return reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_SOURCE_ITEM, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_item_ref),
        sorvane_source_item_unref, g_direct_equal));
}

// A short read of zero bytes means either the end or an error; ferror tells the two apart.
bool read_all(FILE *stream, std::string &text) {
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, n);
    return !std::ferror(stream);
}

} // namespace

// Installed by error_stream, so GLib's messages still reach the user while descriptor 2 points at
// /dev/null.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField *fields, gsize n_fields,
                           gpointer) noexcept {
    const char *domain = nullptr;
    for (gsize i = 0; i < n_fields; ++i)
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char *>(fields[i].value);
    // Applies the same filter as GLib's default writer: debug and info messages are dropped unless
    // their domain was asked for, for example through G_MESSAGES_DEBUG.
    if (g_log_writer_default_would_drop(level, domain)) return G_LOG_WRITER_HANDLED;
    FILE *stream = error_stream();
    Str line(g_log_writer_format_fields(level, fields, n_fields,
                                        g_log_writer_supports_color(fileno(stream))));
    std::fprintf(stream, "%s\n", line.get());
    std::fflush(stream);
    return G_LOG_WRITER_HANDLED;
}

// The first call makes the duplicate, so it must come before Index moves descriptor 2; a later
// duplicate would lead to /dev/null as well. The static initialiser also keeps to GLib's rule that
// the log writer is set only once.
FILE *error_stream() {
    static FILE *stream = [] {
        int fd = dup(STDERR_FILENO);
        FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        // Without a duplicate, stderr itself is used and GLib keeps its default writer.
        if (!f) return stderr;
        g_log_set_writer_func(write_log, nullptr, nullptr);
        return f;
    }();
    return stream;
}

// Prints "sorvane: NAME: message" and returns 2, for use as an exit status. Callers that report
// failure as a bool ignore the result.
int fail(const Command &command, const char *format, ...) {
    va_list args;
    va_start(args, format);
    Str message(g_strdup_vprintf(format, args));
    va_end(args);
    // Pushes out results already printed, so they come before the message when both streams go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(error_stream(), "sorvane: %s: %s\n", command.name, message.get());
    std::fflush(error_stream());
    return 2;
}

// Offers only the options whose bit is set in command.options; any other is refused as unknown.
// The variables for options that are not offered keep their null or false values, which read as
// not given.
bool parse_command_line(const Command &command, int argc, char **argv, Options &options,
                        std::vector<std::string> &arguments) {
    gchar **packages = nullptr, **vapidirs = nullptr, **projects = nullptr, **buffers = nullptr;
    gchar *filter = nullptr;
    gboolean json = FALSE;
    std::vector<GOptionEntry> entries;
    if (command.options & kPackageOptions) {
        entries.push_back({"pkg", 0, 0, G_OPTION_ARG_STRING_ARRAY, &packages,
                           "Index the binding of package NAME and those it depends on "
                           "(repeatable)",
                           "NAME"});
        entries.push_back({"vapidir", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &vapidirs,
                           "Look for package bindings in DIR as well (repeatable)", "DIR"});
    }
    if (command.options & kProjectOption)
        entries.push_back({"project", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &projects,
                           "Index every .vala, .gs and .vapi file below DIR too (repeatable)",
                           "DIR"});
    if (command.options & kBufferOption)
        entries.push_back({"buffer", 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &buffers,
                           "Use the text of TEXTFILE (- for standard input) as the unsaved "
                           "text of FILE (repeatable)",
                           "FILE=TEXTFILE"});
    if (command.options & kJsonOption)
        entries.push_back({"json", 0, 0, G_OPTION_ARG_NONE, &json, "Print JSON", nullptr});
    if (command.options & kFilterOption)
        entries.push_back({"filter", 0, 0, G_OPTION_ARG_STRING, &filter,
                           "Only the symbols whose full name contains NAME", "NAME"});
    // The zeroed entry marks the end of the array for GOption.
    entries.push_back({});

    // The usage line GOption prints starts with the program name.
    Str title(g_strdup_printf("sorvane %s", command.name));
    g_set_prgname(title.get());
    std::unique_ptr<GOptionContext, OptionContextFree> context(
        g_option_context_new(command.parameters));
    g_option_context_set_summary(context.get(), command.summary);
    if (command.description) g_option_context_set_description(context.get(), command.description);
    g_option_context_add_main_entries(context.get(), entries.data(), nullptr);
    GError *error = nullptr;
    // With --help this call prints the help text and ends the process. Otherwise it takes the
    // options out of argv, leaving the program name and the plain arguments.
    bool ok = g_option_context_parse(context.get(), &argc, &argv, &error);
    g_set_prgname("sorvane");

    // Taken over before ok is tested, so the arrays are freed on both paths.
    options.packages = take_strings(packages);
    options.vapidirs = take_strings(vapidirs);
    options.projects = take_strings(projects);
    options.buffers = take_strings(buffers);
    options.json = json;
    if (filter) options.filter = filter;
    g_free(filter);
    if (!ok) {
        fail(command, "%s (see 'sorvane %s --help')", error->message, command.name);
        g_error_free(error);
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        // A leading "--" only ends the options: "-- -odd.vala" gives the single argument
        // -odd.vala. A "--" further on is kept as an argument.
        if (i == 1 && std::strcmp(argv[i], "--") == 0) continue;
        arguments.emplace_back(argv[i]);
    }
    return true;
}

// Gives each file one spelling, as paths are compared as text from here on. With /src/app as the
// working directory, lib/../main.vala becomes main.vala and /src/app/main.vala does too. Symbolic
// links are not resolved, so a file reached through a link keeps a second name.
std::string model_path(const std::string &path) {
    Str absolute(g_canonicalize_filename(path.c_str(), working_directory().c_str()));
    std::string clean(absolute.get());
    const std::string &cwd = working_directory();
    if (clean == cwd) return ".";
    // The slash after the prefix must be there: for /src/app, the path /src/app2/x.vala is outside
    // and stays absolute.
    if (cwd != "/" && clean.size() > cwd.size() && clean.compare(0, cwd.size(), cwd) == 0 &&
        clean[cwd.size()] == '/')
        return clean.substr(cwd.size() + 1);
    return clean;
}

bool is_readable_file(const std::string &path) {
    return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && g_access(path.c_str(), R_OK) == 0;
}

bool parse_position(const std::string &text, Position &position) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::string line = text.substr(0, colon), column = text.substr(colon + 1);
    guint64 l = 0, c = 0;
    // Plain decimal digits only: no sign, no spaces, no second colon.
    for (const std::string *part : {&line, &column})
        if (part->empty() || part->find_first_not_of("0123456789") != std::string::npos)
            return false;
    // The upper bound makes the casts to int below lossless; a larger number fails instead of
    // wrapping.
    if (!g_ascii_string_to_unsigned(line.c_str(), 10, 0, G_MAXINT, &l, nullptr) ||
        !g_ascii_string_to_unsigned(column.c_str(), 10, 0, G_MAXINT, &c, nullptr))
        return false;
    position.line = int(l);
    position.column = int(c);
    return true;
}

bool position_in_text(const std::string &text, const Position &position, std::string &why) {
    if (position.line < 1 || position.column < 1) {
        why = "lines and columns count from 1";
        return false;
    }
    // The text after the last newline is a line too (empty when the text ends with one):
    // an editor puts the cursor there.
    size_t start = 0;
    int line = 1;
    while (line < position.line) {
        size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            Str message(g_strdup_printf("line %d is past the end (the text has %d lines)",
                                        position.line, line));
            why = message.get();
            return false;
        }
        start = newline + 1;
        ++line;
    }
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The carriage return of a CRLF line end is not a column.
    if (end > start && text[end - 1] == '\r') --end;
    // Counts characters within the given bytes, so an accented letter stored in two bytes takes
    // one column.
    long characters = g_utf8_strlen(text.data() + start, gssize(end - start));
    if (position.column > characters + 1) {
        Str message(g_strdup_printf("column %d is past the end of line %d (it has %ld characters)",
                                    position.column, position.line, characters));
        why = message.get();
        return false;
    }
    return true;
}

bool read_buffers(const Command &command, const Options &options, std::vector<Buffer> &buffers) {
    bool stdin_taken = false;
    for (const std::string &argument : options.buffers) {
        // Splits at the first equals sign, so "a.vala=x=y" means file a.vala with its text in x=y.
        // Either side being empty is an error.
        size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size()) {
            fail(command, "malformed --buffer '%s', expected FILE=TEXTFILE", argument.c_str());
            return false;
        }
        // The path takes the model form, so that it compares equal to the query's path and
        // replaces the same file in the engine.
        Buffer buffer{model_path(argument.substr(0, equals)), {}};
        std::string source = argument.substr(equals + 1);
        if (source == "-") {
            // Standard input can be read through only once; a second buffer would find it already
            // at its end.
            if (stdin_taken) {
                fail(command, "only one --buffer can read standard input");
                return false;
            }
            stdin_taken = true;
            if (!read_all(stdin, buffer.text)) {
                fail(command, "cannot read the buffer of %s from standard input",
                     buffer.path.c_str());
                return false;
            }
        } else {
            gchar *contents = nullptr;
            gsize length = 0;
            GError *error = nullptr;
            if (!g_file_get_contents(source.c_str(), &contents, &length, &error)) {
                fail(command, "cannot read buffer file %s: %s", source.c_str(), error->message);
                g_error_free(error);
                return false;
            }
            // Copies by length, so a null byte inside the file reaches the check below instead of
            // hiding what follows it.
            buffer.text.assign(contents, length);
            g_free(contents);
        }
        // A null byte is refused because apply hands the text on as a C string, which would end
        // there.
        if (!g_utf8_validate(buffer.text.data(), gssize(buffer.text.size()), nullptr) ||
            buffer.text.find('\0') != std::string::npos) {
            fail(command, "the buffer of %s is not UTF-8 text", buffer.path.c_str());
            return false;
        }
        // A later buffer for the same file replaces an earlier one, as in an editor.
        for (Buffer &earlier : buffers)
            if (earlier.path == buffer.path) earlier.path.clear();
        buffers.push_back(std::move(buffer));
    }
    // An empty path marks a replaced buffer. Real entries have a path, as model_path gives "."
    // even for the working directory.
    std::erase_if(buffers, [](const Buffer &b) { return b.path.empty(); });
    return true;
}

// A buffer wins over the file on disk. The path must be in the form model_path gives, since the
// comparison is by text.
bool text_of(const std::string &path, const std::vector<Buffer> &buffers, std::string &text) {
    for (const Buffer &buffer : buffers) {
        if (buffer.path == path) {
            text = buffer.text;
            return true;
        }
    }
    gchar *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return false;
    text.assign(contents, length);
    g_free(contents);
    return true;
}

// ---- the index --------------------------------------------------------------------------

Index::Index(const Options &options)
    : options_(options), engine_(sorvane_completion_engine_new("sorvane")),
      loop_(g_main_loop_new(nullptr, FALSE)) {
    error_stream();  // the tool's own standard error, made before the descriptor moves
    // From here on, what the library writes straight to descriptor 2 is discarded, until the
    // destructor points it back. If /dev/null cannot be opened, the descriptor stays as it is.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    // The tool answers from everything the model can infer, as editors do.
    sorvane_completion_engine_set_extended_inference(engine_, TRUE);
    // Both handlers get this as their data, so the object must stay at its address until the
    // destructor disconnects them.
    g_signal_connect(engine_, "file-parsed", G_CALLBACK(on_file_parsed), this);
    g_signal_connect(engine_, "end-parsing", G_CALLBACK(on_end_parsing), this);
    for (const std::string &dir : options.vapidirs)
        sorvane_completion_engine_add_vapi_dir(engine_, dir.c_str());
}

Index::~Index() {
    // Comes first, so that no signal sent during the teardown reaches an object that is being
    // destroyed.
    g_signal_handlers_disconnect_by_data(engine_, this);
    // The tool ends with its index: the model can go with the process instead of symbol
    // by symbol (a sixth of an index run on the compiler's sources). Its teardown shows
    // nothing but its traces, so it runs when they are shown, and for a second index.
    static SorvaneCodeDom *kept_until_exit = nullptr;  // still reachable at exit, not leaked
    // The extra reference keeps the model alive past the engine's release below. Only one model is
    // kept this way; a second index frees its own.
    if (!kept_until_exit && g_log_writer_default_would_drop(G_LOG_LEVEL_INFO, "Sorvane"))
        kept_until_exit = static_cast<SorvaneCodeDom *>(sorvane_code_dom_ref(codedom()));
    g_object_unref(engine_);  // joins the parser thread: nothing prints after this
    g_main_loop_unref(loop_);
    // Flushed while the descriptor still points at /dev/null; text left in the buffer would
    // otherwise show up on the terminal afterwards.
    std::fflush(stderr);
    dup2(fileno(error_stream()), STDERR_FILENO);
}

// queued_ answers whether a path is known and files_ keeps the order of adding. A file that is
// both named and found in a folder is queued once.
void Index::add_file(const std::string &path) {
    if (queued_.insert(path).second) files_.push_back(path);
}

// False means that the search found no binding; whether that is an error is up to the caller.
bool Index::add_package(const std::string &package) {
    // Borrowed pointers into options_, ended by a null that the length leaves out: two folders
    // make three slots and a length of 2.
    std::vector<gchar *> dirs;
    for (const std::string &dir : options_.vapidirs) dirs.push_back(const_cast<gchar *>(dir.c_str()));
    dirs.push_back(nullptr);
    ValaList *paths = sorvane_utils_get_package_paths(package.c_str(), nullptr, dirs.data(),
                                                       int(dirs.size()) - 1);
    if (!paths) return false;
    // Kept as the search gives them (absolute), the form in which the engine queues the
    // glib bindings itself.
    for (const char *path : items_of<const char>(paths)) add_file(path);
    // Released after the loop, because items_of hands out the list's own strings.
    vala_iterable_unref(paths);
    return true;
}

bool Index::add_folder(const Command &command, const std::string &dir) {
    if (!g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) {
        fail(command, "%s is not a folder", dir.c_str());
        return false;
    }
    std::vector<std::string> found;
    GError *error = nullptr;
    if (!project::collect_source_files(dir.c_str(), found, &error)) {
        fail(command, "cannot read folder %s: %s", dir.c_str(), error->message);
        g_error_free(error);
        return false;
    }
    // The packages the project's build names, as the language server loads them. Not
    // every build dependency has a binding (a C library, "threads"): those are skipped.
    for (const std::string &package : project::find_packages(dir.c_str())) add_package(package);
    // Found paths start with the folder's name, such as ./a.vala below ".". The model form makes
    // that a.vala, the same as when the file is named directly.
    for (const std::string &path : found) add_file(model_path(path));
    return true;
}

// Stops at the first failure, after its message is printed. A package asked for by option must
// exist, unlike those that add_folder picks up from the build files.
bool Index::add_project_and_packages(const Command &command) {
    for (const std::string &dir : options_.projects)
        if (!add_folder(command, model_path(dir))) return false;
    for (const std::string &package : options_.packages) {
        if (!add_package(package)) {
            fail(command, "package %s not found%s", package.c_str(),
                 options_.vapidirs.empty() ? "" : " (also looked in the --vapidir folders)");
            return false;
        }
    }
    return true;
}

void Index::run() {
    // The engine queues the glib bindings itself on its first call: the run waits for
    // them as well.
    for (const char *package : {"glib-2.0", "gobject-2.0"}) {
        if (ValaList *paths = sorvane_utils_get_package_paths(package, nullptr, nullptr, 0)) {
            // Entered in queued_ only: they count towards the progress total without this call
            // handing them to the engine.
            for (const char *path : items_of<const char>(paths)) queued_.insert(path);
            vala_iterable_unref(paths);
        }
    }
    ValaList *items = new_item_list();
    for (const std::string &path : files_) {
        SorvaneSourceItem *item = new_item(path, nullptr);
        vala_collection_add(reinterpret_cast<ValaCollection *>(items), item);
        sorvane_source_item_unref(item);
    }
    // Progress is shown only on a terminal, so redirected output gets no control characters.
    progress_ = isatty(fileno(error_stream()));
    // Set only here, while queue sets finished_ each time it ends. The total in stats therefore
    // runs from this point to the end of the last apply.
    started_ = g_get_monotonic_time();
    queue(items);
    if (progress_) show_progress(true);
    // Switched off so that a later apply prints no progress line.
    progress_ = false;
    vala_iterable_unref(items);
}

// Without buffers nothing is queued, and finished_ keeps the time at which run ended.
void Index::apply(const std::vector<Buffer> &buffers) {
    if (buffers.empty()) return;
    ValaList *items = new_item_list();
    for (const Buffer &buffer : buffers) {
        SorvaneSourceItem *item = new_item(buffer.path, buffer.text.c_str());
        vala_collection_add(reinterpret_cast<ValaCollection *>(items), item);
        sorvane_source_item_unref(item);
    }
    queue(items);
    vala_iterable_unref(items);
}

void Index::queue(ValaList *items) {
    // Cleared before queueing, as the end signal may arrive during the call itself. Quitting a
    // loop that is not yet running has no lasting effect, so starting it after that signal would
    // wait without end.
    ended_ = false;
    sorvane_completion_engine_queue_sources(engine_, items, FALSE);
    if (!ended_) g_main_loop_run(loop_);
    finished_ = g_get_monotonic_time();
}

void Index::on_file_parsed(SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *path,
                           SorvaneParseResult *, gpointer data) noexcept {
    auto *self = static_cast<Index *>(data);
    // Counts a path once, when it is first merged, and only if it is in queued_. The merged count
    // can thus not exceed the total shown beside it.
    if (path && self->queued_.count(path) && self->merged_.insert(path).second && self->progress_)
        self->show_progress(false);
}

void Index::on_end_parsing(SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                           gpointer data) noexcept {
    auto *self = static_cast<Index *>(data);
    self->ended_ = true;
    g_main_loop_quit(self->loop_);
}

void Index::show_progress(bool done) {
    // One line, rewritten in place; erased once the run is over.
    FILE *stream = error_stream();
    // Goes back to the start of the line and erases to its end, so nothing of the counter is left.
    if (done)
        std::fputs("\r\033[K", stream);
    else
        std::fprintf(stream, "\rindexing: %zu of %zu files merged", merged_.size(), queued_.size());
    std::fflush(stream);
}

namespace {

void count_types(SorvaneSymbol *symbol, IndexStats &stats, std::set<SorvaneSymbol *> &seen) {
    // A symbol reached by a second way is not counted again, and a cycle cannot make the recursion
    // run on.
    if (!seen.insert(symbol).second) return;
    auto count = [&](SorvaneDataType *type) {
        if (!type) return;
        // Counts uses rather than distinct types: a method with three int parameters adds three,
        // plus one for its return type if it has one.
        ++stats.data_types;
        if (sorvane_data_type_get_unresolved(type)) ++stats.unresolved;
    };
    for (SorvaneDataType *type : items_of<SorvaneDataType>(sorvane_symbol_get_base_types(symbol)))
        count(type);
    count(sorvane_symbol_get_return_type(symbol));
    for (SorvaneDataType *type : items_of<SorvaneDataType>(sorvane_symbol_get_parameters(symbol)))
        count(type);
    for (SorvaneDataType *type :
         items_of<SorvaneDataType>(sorvane_symbol_get_local_variables(symbol)))
        count(type);
    for (SorvaneSymbol *child : items_of<SorvaneSymbol>(sorvane_symbol_get_children(symbol)))
        count_types(child, stats, seen);
}

} // namespace

IndexStats Index::stats() const {
    IndexStats stats;
    SorvaneCodeDom *dom = codedom();
    stats.files = list_length(sorvane_code_dom_get_source_files(dom));
    stats.symbols = vala_map_get_size(reinterpret_cast<ValaMap *>(dom->symbols));
    std::set<SorvaneSymbol *> seen;
    if (SorvaneSymbol *root = sorvane_code_dom_get_root(dom)) count_types(root, stats, seen);
    sorvane_completion_engine_get_timings(engine_, &stats.parse, &stats.merge, &stats.resolve);
    // The clock runs in microseconds: a difference of 2500000 gives 2.5 seconds. The cast comes
    // first, so the fraction is kept.
    stats.total = double(finished_ - started_) / G_USEC_PER_SEC;
    return stats;
}

// Folders are searched like --project folders, build packages included. Messages show the argument
// as it was typed, not its model form. An empty list is an error.
bool add_paths(const Command &command, Index &index, const std::vector<std::string> &paths) {
    if (paths.empty()) {
        fail(command, "missing PATH argument (see 'sorvane %s --help')", command.name);
        return false;
    }
    for (const std::string &argument : paths) {
        std::string path = model_path(argument);
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            if (!index.add_folder(command, path)) return false;
        } else if (is_readable_file(path)) {
            index.add_file(path);
        } else {
            fail(command, "cannot read %s", argument.c_str());
            return false;
        }
    }
    return true;
}

// Fills query step by step and stops at the first problem, so on failure it may be half filled.
// Everything is checked before any indexing starts.
bool prepare_query(const Command &command, const Options &options,
                   const std::vector<std::string> &arguments, bool with_position, Query &query) {
    size_t expected = with_position ? 2 : 1;
    if (arguments.size() != expected) {
        fail(command, "%s (see 'sorvane %s --help')",
             arguments.size() < expected
                 ? (arguments.empty() ? "missing FILE argument" : "missing LINE:COL argument")
                 : "too many arguments",
             command.name);
        return false;
    }
    if (with_position && !parse_position(arguments[1], query.position)) {
        fail(command, "malformed position '%s', expected LINE:COL", arguments[1].c_str());
        return false;
    }
    // Comes before the text is fetched, because a buffer for the queried file takes the place of
    // what is on disk.
    if (!read_buffers(command, options, query.buffers)) return false;
    query.path = model_path(arguments[0]);
    for (const Buffer &buffer : query.buffers) query.has_buffer |= buffer.path == query.path;
    // A file an editor has not saved yet exists only as its buffer.
    if ((!query.has_buffer && !is_readable_file(query.path)) ||
        !text_of(query.path, query.buffers, query.text)) {
        fail(command, "cannot read %s", arguments[0].c_str());
        return false;
    }
    std::string why;
    // Checked against the buffer's text when there is one, since that is the text the position
    // refers to.
    if (with_position && !position_in_text(query.text, query.position, why)) {
        fail(command, "position %s is outside %s: %s", arguments[1].c_str(), arguments[0].c_str(),
             why.c_str());
        return false;
    }
    return true;
}

bool index_for_query(const Command &command, const Query &query, Index &index) {
    // A file that exists only as a buffer is not added here; it enters the model through apply.
    if (is_readable_file(query.path)) index.add_file(query.path);
    if (!index.add_project_and_packages(command)) return false;
    index.run();
    // Applied after the run, so that for a file that also exists on disk the unsaved text is
    // handed over last.
    index.apply(query.buffers);
    return true;
}

// ---- output -------------------------------------------------------------------------------

const char *kind_name(SorvaneMemberType kind) {
    // The class reference is kept for good, so the returned names stay valid for the caller.
    static auto *klass = static_cast<GEnumClass *>(g_type_class_ref(SORVANE_TYPE_MEMBER_TYPE));
    GEnumValue *value = g_enum_get_value(klass, kind);
    return value ? value->value_nick : "unknown";
}

// An empty path takes the first place the symbol is declared; otherwise the one in that file
// counts. Zero means that no place was found.
int declaration_line(SorvaneSymbol *symbol, const std::string &path) {
    SorvaneSourceReference *reference = nullptr;
    if (path.empty()) {
        auto references = items_of<SorvaneSourceReference>(sorvane_symbol_get_source_references(symbol));
        if (!references.empty()) reference = references.front();
    } else {
        reference = sorvane_symbol_lookup_source_reference_filename(symbol, path.c_str());
    }
    return reference ? sorvane_source_reference_get_first_line(reference) : 0;
}

// Turns "<b>List</b>&lt;int&gt;" into "List<int>". Null gives an empty string.
std::string plain_text(const char *markup) {
    std::string out;
    if (!markup) return out;
    // The model's texts are markup: tags such as <b> around names, and "<", ">" and "&"
    // escaped.
    for (const char *p = markup; *p; ++p) {
        if (*p == '<') {
            const char *end = std::strchr(p, '>');
            // A tag that is never closed ends the output here, dropping the rest.
            if (!end) break;
            p = end;
            continue;
        }
        static const struct {
            const char *entity, *text;
        } entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}};
        bool replaced = false;
        for (const auto &e : entities) {
            size_t n = std::strlen(e.entity);
            if (std::strncmp(p, e.entity, n) == 0) {
                out += e.text;
                // One less than the entity's length, because the loop's own step adds the last
                // one. Going on behind the entity also means that "&amp;lt;" becomes "&lt;" and is
                // not decoded twice.
                p += n - 1;
                replaced = true;
                break;
            }
        }
        // Ordinary characters end up here, and so does an ampersand that starts none of the listed
        // entities.
        if (!replaced) out += *p;
    }
    return out;
}

// Takes over the node and releases it, so the caller must not use it afterwards.
void print_json(JsonNode *node) {
    JsonGenerator *generator = json_generator_new();
    json_generator_set_pretty(generator, TRUE);
    json_generator_set_indent(generator, 2);
    json_generator_set_root(generator, node);
    Str text(json_generator_to_data(generator, nullptr));
    std::printf("%s\n", text.get());
    g_object_unref(generator);
    json_node_unref(node);
}

} // namespace sorvane::cli
