// initialize, initialized, shutdown and exit; the capabilities the server declares.
#include "server.hpp"

namespace lsp {

namespace {

// Connected to the engine's "file-parsed" signal, with the Server as user data. Diagnostics go out
// before the file is counted as progress. It is noexcept because an exception must not unwind
// through GObject's C frames.
void on_file_parsed(SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *path,
                    SorvaneParseResult *result, gpointer data) noexcept {
    auto *s = static_cast<Server *>(data);
    on_file_parsed_for_diagnostics(*s, path, result);
    on_file_parsed_for_progress(*s, path);
}

void on_end_parsing(SorvaneCompletionEngine *, SorvaneCompletionEngine *, gpointer data) noexcept {
    on_end_parsing_for_progress(*static_cast<Server *>(data));
}

// The root folder: rootUri, else the first workspace folder, else rootPath.
std::string root_of(GVariant *params) {
    std::string uri;
    // A rootUri given as a string settles the matter: if it is no file URI the root is empty, and
    // the folders and rootPath are not tried.
    if (string_member(params, "rootUri", uri)) return path_of_uri(uri);
    g_autoptr(GVariant) folders = member(params, "workspaceFolders");
    if (folders && g_variant_is_of_type(folders, G_VARIANT_TYPE("av")) && g_variant_n_children(folders) > 0) {
        g_autoptr(GVariant) boxed = g_variant_get_child_value(folders, 0);
        g_autoptr(GVariant) first = g_variant_get_variant(boxed);
        if (string_member(first, "uri", uri)) return path_of_uri(uri);
    }
    std::string path;
    // A relative path is passed over, since it would be resolved against the server's own working
    // directory.
    if (string_member(params, "rootPath", path) && g_path_is_absolute(path.c_str())) {
        GStr canonical(g_canonicalize_filename(path.c_str(), nullptr));
        return canonical.get();
    }
    // With an empty root, under_root refuses every path, so only open documents get diagnostics.
    return {};
}

// Walks down from "capabilities" by each name but the last, then reads the last as a boolean. For
// {"window", "workDoneProgress"} it descends once and reads the flag there. A missing step or
// another type gives false; the path must hold at least one name.
bool client_flag(GVariant *params, std::initializer_list<const char *> path) {
    g_autoptr(GVariant) node = member(params, "capabilities");
    auto it = path.begin();
    for (; node && it + 1 != path.end(); ++it) {
        // The child is fetched before its parent is released, and node then owns the child, so the
        // automatic cleanup frees just the node reached last.
        GVariant *next = member(node, *it);
        g_variant_unref(node);
        node = next;
    }
    bool value = false;
    return node && bool_member(node, *it, value) && value;
}

GVariant *capabilities(bool full_sync) {
    return Object()
        .put("textDocumentSync", Object()
                                     .put("openClose", true)
                                     // Incremental unless asked otherwise; a change without
                                     // a range replaces the whole text either way.
                                     .put("change", full_sync ? 1 : 2)
                                     .put("save", Object().put("includeText", false).end())
                                     .end())
        .put("completionProvider", Object()
                                       .put("triggerCharacters", Array().add(".").end())
                                       .put("resolveProvider", true)
                                       .end())
        .put("hoverProvider", true)
        .put("definitionProvider", true)
        .put("documentSymbolProvider", true)
        .end();
}

} // namespace

void handle_initialize(Server &s, GVariant *id, GVariant *params) {
    s.root = root_of(params);
    s.progress.supported = client_flag(params, {"window", "workDoneProgress"});
    s.client_hierarchical_symbols =
        client_flag(params, {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
    // {"initializationOptions": {"textDocumentSync": "full"}} asks for whole texts.
    g_autoptr(GVariant) options = member(params, "initializationOptions");
    std::string sync;
    // Only the exact string "full" switches to whole texts; any other value or none leaves changes
    // incremental.
    s.full_sync = options && string_member(options, "textDocumentSync", sync) && sync == "full";

    // A server may be handed its engine beforehand: a test that plays many sessions
    // keeps one, with the bindings merged once.
    if (!s.engine) s.engine = sorvane::adopt(sorvane_completion_engine_new("lsp"));
    // The completion layer's fuller inference (var types from casts, ...).
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(s.engine.get()), "extended-inference"))
        g_object_set(s.engine.get(), "extended-inference", TRUE, nullptr);
    // Connected before start_workspace, so that parses it sets off are seen. The handlers keep a
    // bare pointer to s, which must stay valid while they are connected.
    g_signal_connect(s.engine.get(), "file-parsed", G_CALLBACK(on_file_parsed), &s);
    g_signal_connect(s.engine.get(), "end-parsing", G_CALLBACK(on_end_parsing), &s);

    // Diagnostics are dropped in any other phase, so this has to be set before parsing starts.
    s.phase = Phase::running;
    send_result(s, id,
                Object()
                    .put("capabilities", capabilities(s.full_sync))
                    .put("serverInfo", Object().put("name", "sorvane-lsp").put("version", PACKAGE_VERSION).end())
                    .end());
    // Comes after the response, because the protocol restricts what a server may send before it
    // has answered initialize.
    start_workspace(s);
}

// Nothing is left to do: handle_initialize has already started the workspace.
void handle_initialized(Server &, GVariant *) {}

void handle_shutdown(Server &s, GVariant *id, GVariant *) {
    // Set before stop_workspace, so that diagnostics from parses still finishing are no longer
    // published; handle_exit also reads it.
    s.phase = Phase::shut_down;
    stop_workspace(s);
    send_result(s, id, nullptr);
}

// The protocol asks for exit status 0 only when shutdown came first, and 1 otherwise.
void handle_exit(Server &s, GVariant *) { finish(s, s.phase == Phase::shut_down ? 0 : 1); }

// Matches a client's answer to a request of the server through outgoing, which maps ids to method
// names. An unknown id is ignored, and so is a second answer, as the first removes the entry.
void handle_response(Server &s, GVariant *message) {
    gint64 id = 0;
    if (!int_member(message, "id", id)) return;
    auto it = s.outgoing.find(id);
    if (it == s.outgoing.end()) return;
    // Moved out first, since erasing the entry destroys the string it holds.
    std::string method = std::move(it->second);
    s.outgoing.erase(it);
    // "*" accepts a value of any type and nullptr fetches nothing: only the presence of "error"
    // matters.
    bool ok = !g_variant_lookup(message, "error", "*", nullptr);
    if (method == "window/workDoneProgress/create") on_progress_created(s, ok);
}

} // namespace lsp
