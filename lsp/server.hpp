// sorvane-lsp: the state one server keeps, and the entry points of each concern.
//
// One server talks to one client over stdin and stdout. Everything runs on the GLib main
// loop the completion engine needs: requests are answered from the loop's default
// priority, while the engine merges at low priority between them.
#pragma once

#include <sorvane/sorvane.h>

#include <jsonrpc-glib.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "positions.hpp"
#include "private/ref.hpp"

namespace sorvane {
SORVANE_REF_TRAITS(SorvaneCompletion, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(SorvaneCompletionCandidate, g_object_ref, g_object_unref);
} // namespace sorvane

namespace lsp {

using sorvane::GStr;
using sorvane::Ref;

// JSON-RPC and protocol error codes.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
};

enum class Phase { waiting, running, shut_down };

// One open document: the client's text, kept current through every change.
struct Document {
    std::string uri;
    gint64 version = 0;
    std::string text;
    std::unique_ptr<TextIndex> index; // rebuilt lazily after each change
    guint requeue_id = 0;             // pending hand-over of the text to the engine
    bool handed_over = false;         // the engine got a buffer text of it (not the disk's)
    gint64 queued_version = 0;        // the version last handed over

    const TextIndex &lines();
};

struct Progress {
    std::string token;
    bool supported = false; // the client said it takes work-done progress
    bool created = false;   // the client answered the create request
    bool begun = false;
    bool ended = false;
    bool indexing = false;  // the engine is still on the initial indexing run
    int queued = 0;
    int merged = 0;
    std::set<std::string> pending; // queued paths not yet parsed
    gint64 last_report = 0;
};

struct Server {
    JsonrpcInputStream *input = nullptr;
    GOutputStream *output = nullptr;
    std::deque<std::string> frames; // written one after the other; the front is being written
    GMainLoop *loop = nullptr;
    Phase phase = Phase::waiting;
    int exit_status = 1;
    bool exiting = false;
    gint64 next_request_id = 1;
    std::map<gint64, std::string> outgoing; // id -> method of our requests to the client
    gint64 unreadable_reported = 0;         // when the user was last told of a message lost

    Ref<SorvaneCompletionEngine> engine;
    std::string root; // absolute folder, empty without one
    std::vector<std::string> packages;
    std::map<std::string, Document> documents; // by path
    std::set<std::string> with_diagnostics;    // paths whose last published list was not empty
    std::vector<GFileMonitor *> monitors;
    std::set<std::string> watched_folders;
    Progress progress;
    bool client_hierarchical_symbols = true;
    bool full_sync = false; // the client asked for whole texts (initializationOptions)
    // The last completion request, which completionItem/resolve asks again: a list
    // kept instead would hold symbols the model may free meanwhile.
    struct {
        std::string path, text;
        int line = 0, column = 0;
        gint64 generation = 0;
    } last_completion;
};

// ---- protocol.cpp: messages in and out ----------------------------------------------
void start_reading(Server &s);
void send_result(Server &s, GVariant *id, GVariant *result);
// The same with a result already written as JSON text (see JsonText).
void send_result_json(Server &s, GVariant *id, const std::string &result);
void send_error(Server &s, GVariant *id, int code, const char *message);
void send_notification(Server &s, const char *method, GVariant *params);
void send_request(Server &s, const char *method, GVariant *params);
void finish(Server &s, int status); // ends the main loop once the writes are out

// Reading params: each returns false (or null) when the member is missing or of another
// type, so handlers can answer InvalidParams.
GVariant *member(GVariant *object, const char *key); // new reference or null
bool string_member(GVariant *object, const char *key, std::string &out);
bool int_member(GVariant *object, const char *key, gint64 &out);
bool bool_member(GVariant *object, const char *key, bool &out);
GVariant *null_value();
// A JSON string; bytes that are no UTF-8 (a parse error quoting half a character, a file
// on disk in another encoding) become U+FFFD, as the client must get UTF-8.
GVariant *text_value(const char *text);

// Building results: a JSON object (a{sv}) or array (av).
class Object {
public:
    Object() { g_variant_builder_init(&b_, G_VARIANT_TYPE_VARDICT); }
    ~Object() { if (!ended_) g_variant_builder_clear(&b_); }
    Object &put(const char *key, GVariant *value) {
        g_variant_builder_add(&b_, "{sv}", key, value);
        return *this;
    }
    Object &put(const char *key, const char *value) { return put(key, text_value(value)); }
    Object &put(const char *key, const std::string &value) { return put(key, value.c_str()); }
    Object &put(const char *key, gint64 value) { return put(key, g_variant_new_int64(value)); }
    Object &put(const char *key, int value) { return put(key, g_variant_new_int64(value)); }
    Object &put(const char *key, bool value) { return put(key, g_variant_new_boolean(value)); }
    GVariant *end() {
        ended_ = true;
        return g_variant_builder_end(&b_);
    }

private:
    GVariantBuilder b_;
    bool ended_ = false;
};

class Array {
public:
    Array() { g_variant_builder_init(&b_, G_VARIANT_TYPE("av")); }
    ~Array() { if (!ended_) g_variant_builder_clear(&b_); }
    Array &add(GVariant *value) {
        g_variant_builder_add(&b_, "v", value);
        return *this;
    }
    Array &add(const char *value) { return add(text_value(value)); }
    GVariant *end() {
        ended_ = true;
        return g_variant_builder_end(&b_);
    }

private:
    GVariantBuilder b_;
    bool ended_ = false;
};

// JSON text written directly, for results too large to go through GVariant and
// json-glib at the speed of typing (completion lists). The caller keeps the shape right:
// key() before each member's value, commas are placed by the writer.
class JsonText {
public:
    JsonText &begin_object() { return open('{'); }
    JsonText &end_object() { return close('}'); }
    JsonText &begin_array() { return open('['); }
    JsonText &end_array() { return close(']'); }
    JsonText &key(const char *k) {
        comma();
        string_value(k);
        out_ += ':';
        after_key_ = true;
        return *this;
    }
    JsonText &value(const char *v) {
        comma();
        if (v) string_value(v);
        else out_ += "null";
        return *this;
    }
    JsonText &value(const std::string &v) { return value(v.c_str()); }
    JsonText &value(gint64 v) {
        comma();
        out_ += std::to_string(v);
        return *this;
    }
    JsonText &value(bool v) {
        comma();
        out_ += v ? "true" : "false";
        return *this;
    }
    JsonText &raw(const std::string &json) {
        comma();
        out_ += json;
        return *this;
    }
    const std::string &str() const { return out_; }

private:
    JsonText &open(char c) {
        comma();
        out_ += c;
        first_ = true;
        return *this;
    }
    JsonText &close(char c) {
        out_ += c;
        first_ = false;
        return *this;
    }
    void comma() {
        if (after_key_) after_key_ = false;
        else if (!first_ && !out_.empty()) out_ += ',';
        first_ = false;
    }
    void string_value(const char *v);

    std::string out_;
    bool first_ = true;
    bool after_key_ = false;
};

// ---- lifecycle.cpp ----------------------------------------------------------------
void handle_initialize(Server &s, GVariant *id, GVariant *params);
void handle_initialized(Server &s, GVariant *params);
void handle_shutdown(Server &s, GVariant *id, GVariant *params);
void handle_exit(Server &s, GVariant *params);
void handle_response(Server &s, GVariant *message);

// ---- workspace.cpp ----------------------------------------------------------------
void start_workspace(Server &s);
void handle_did_change_watched_files(Server &s, GVariant *params);
void on_file_parsed_for_progress(Server &s, const char *path);
void on_end_parsing_for_progress(Server &s);
void on_progress_created(Server &s, bool ok);
void stop_workspace(Server &s);

// ---- documents.cpp ----------------------------------------------------------------
void handle_did_open(Server &s, GVariant *params);
void handle_did_change(Server &s, GVariant *params);
void handle_did_save(Server &s, GVariant *params);
void handle_did_close(Server &s, GVariant *params);
void close_documents(Server &s);
// The path a file: URI names, made absolute; empty for other URIs.
std::string path_of_uri(const std::string &uri);
std::string uri_of_path(const std::string &path);

// A document's text and line index for a request: the open document's, or the file's
// on disk when it was never opened. Null when neither exists.
struct Text {
    std::string path;
    std::string uri;
    const std::string *text = nullptr;
    const TextIndex *lines = nullptr;
    std::string owned_text;
    std::unique_ptr<TextIndex> owned_lines;
};
// Reads params.textDocument.uri; on failure answers the request with an error and
// returns false.
bool text_for_request(Server &s, GVariant *id, GVariant *params, Text &out);
// Reads params.position into a line and a UTF-16 column, clamped into the text.
bool position_for_request(Server &s, GVariant *id, GVariant *params, const Text &text,
                          int &line, int &utf16_column);
// The text of any file, for positions in files other than the request's.
bool text_of_path(Server &s, const std::string &path, Text &out);

// ---- diagnostics.cpp --------------------------------------------------------------
void on_file_parsed_for_diagnostics(Server &s, const char *path, SorvaneParseResult *result);
void clear_diagnostics(Server &s, const std::string &path);

// ---- one file per request family --------------------------------------------------
void handle_completion(Server &s, GVariant *id, GVariant *params);
void handle_completion_resolve(Server &s, GVariant *id, GVariant *params);
void handle_hover(Server &s, GVariant *id, GVariant *params);
void handle_definition(Server &s, GVariant *id, GVariant *params);
void handle_document_symbol(Server &s, GVariant *id, GVariant *params);

// Logs a line to standard error, prefixed with the program's name.
void log(const char *format, ...) G_GNUC_PRINTF(1, 2);

} // namespace lsp
