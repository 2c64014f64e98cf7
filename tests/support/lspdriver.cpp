#include "lspdriver.hpp"

#include <dlfcn.h>

#include <glib/gstdio.h>
#include <json-glib/json-glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "server.hpp"

// The server hands an edited text to the engine 150 ms after the last key, and the
// engine waits 250 ms before it takes the first result of a run: courtesies to an editor
// that is still typing. Here they would only make every script sleep, so every timeout
// fires at once; the order of events stays the same.
extern "C" GSource *g_timeout_source_new(guint) {
    using Real = GSource *(*)(guint);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_timeout_source_new"));
    return real(0);
}

extern "C" guint g_timeout_add_full(gint priority, guint, GSourceFunc function, gpointer data,
                                    GDestroyNotify notify) {
    using Real = guint (*)(gint, guint, GSourceFunc, gpointer, GDestroyNotify);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_timeout_add_full"));
    return real(priority, 0, function, data, notify);
}

namespace lspdriver {

using lsp::GStr;

namespace {

std::string folder;  // the project, made by setup()
// One engine for every run, with the bindings merged once; what a run leaves in its
// model is removed after it.
SorvaneCompletionEngine *engine = nullptr;
std::set<std::string> engine_files; // what the model holds between runs
std::string critical; // the first critical GLib logged during a run

const char *const project_files[][2] = {
    {"a.vala",
     "// Shelf \xf0\x9f\x93\x9a of books\n"
     "namespace Shelf {\n"
     "    /** A book on the shelf. */\n"
     "    public class Book : Object {\n"
     "        public string title { get; set; default = \"\xc3\xa9t\xc3\xa9\"; }\n"
     "        public int pages;\n"
     "        public Book (string title) { this.title = title; }\n"
     "        public string describe () {\n"
     "            var text = @\"$title: $pages\";\r\n"
     "            return text;\r\n"
     "        }\n"
     "    }\n"
     "    public enum Kind { NOVEL, ATLAS }\n"
     "}\n"},
    {"b.vala",
     "using Shelf;\n"
     "\n"
     "int main () {\n"
     "    var book = new Book (\"\"\"\n"
     "verbatim \xf0\x9f\x98\x80 title\"\"\");\n"
     "    book.pages = 3;\n"
     "    stdout.printf (\"%s\\n\", book.describe ());\n"
     "    return 0;\n"
     "}\n"},
    // Not UTF-8: a project file written in Latin-1.
    {"d.vala",
     "/** Caf\xe9 \xab livre \xbb */\n"
     "public class Livre : Object {\n"
     "    public string titre = \"\xe9t\xe9\";\n"
     "    public void lire () { var l = new Livre (); l. }\n"
     "}\n"},
    {"c.gs",
     "[indent=4]\n"
     "class Note : Object\n"
     "    prop text : string\n"
     "    def shout () : string\n"
     "        return text.up ()\n"
     "init\n"
     "    var n = new Note ()\n"
     "    print n.shout ()\n"},
};

void on_log(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer) {
    // A critical is a programming error, but for the one the engine logs on purpose for
    // a buffer that has no file on disk.
    if (!(level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) || !critical.empty()) return;
    if (!domain && g_str_has_prefix(message, "sourcefile:64:")) return;
    critical = std::string(domain ? domain : "") + ": " + message;
    // For a replay: the stack of the critical, from where it is logged.
    if (g_getenv("LSPDRIVER_ABORT")) {
        std::fprintf(stderr, "%s\n", critical.c_str());
        std::abort();
    }
}

GLogWriterOutput on_structured_log(GLogLevelFlags level, const GLogField *fields, gsize n, gpointer) {
    const char *domain = nullptr, *message = "";
    for (gsize i = 0; i < n; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char *>(fields[i].value);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char *>(fields[i].value);
    }
    on_log(domain, level, message, nullptr);
    return G_LOG_WRITER_HANDLED;
}

std::string uri_of(const char *name) {
    GStr path(g_build_filename(folder.c_str(), name, nullptr));
    GStr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    return uri.get();
}

// %A, %B, %G, %N and %% in a record.
std::string substitute(const std::string &in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        switch (in[++i]) {
        case 'A': out += uri_of("a.vala"); break;
        case 'B': out += uri_of("b.vala"); break;
        case 'G': out += uri_of("c.gs"); break;
        case 'D': out += uri_of("d.vala"); break;
        case 'N': out += uri_of("none.vala"); break;
        case '%': out += '%'; break;
        default: out += '%', out += in[i];
        }
    }
    return out;
}

// Whether a record could name a folder for the server to index, on its own or with the
// bytes written before it.
bool names_a_folder(const std::string &tail, const std::string &record) {
    static const char *const words[] = {"root", "Root", "orkspaceFolder", "\\u00", "\\U00"};
    std::string text = tail + record;
    for (const char *w : words) {
        for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1))
            if (at + std::strlen(w) > tail.size()) return true;
    }
    return false;
}

JsonNode *parse_json(const std::string &text) {
    g_autoptr(JsonParser) parser = json_parser_new();
    if (!json_parser_load_from_data(parser, text.data(), gssize(text.size()), nullptr)) return nullptr;
    JsonNode *root = json_parser_get_root(parser);
    return root ? json_node_copy(root) : nullptr;
}

// What a message the driver sends is, as the server will read it: read with the
// server's own reading of a body (which json-glib's parser alone would not match, and
// would leak with on a malformed one).
struct Sent {
    enum Kind { other, request, notification } kind = other;
    GVariant *id = nullptr; // the request's
    ~Sent() {
        if (id) g_variant_unref(id);
    }
};

void classify(const std::string &body, Sent &out) {
    GVariant *message = json_gvariant_deserialize_data(body.data(), gssize(body.size()), nullptr, nullptr);
    if (!message) return;
    g_variant_ref_sink(message);
    if (g_variant_is_of_type(message, G_VARIANT_TYPE_VARDICT)) {
        GVariant *method = g_variant_lookup_value(message, "method", nullptr);
        GVariant *id = g_variant_lookup_value(message, "id", nullptr);
        bool named = method && g_variant_is_of_type(method, G_VARIANT_TYPE_STRING);
        bool good_id = id && (g_variant_is_of_type(id, G_VARIANT_TYPE_INT64) ||
                              g_variant_is_of_type(id, G_VARIANT_TYPE_STRING) ||
                              g_variant_is_of_type(id, G_VARIANT_TYPE_DOUBLE));
        bool null_id = !id || (g_variant_is_of_type(id, G_VARIANT_TYPE_MAYBE) && g_variant_n_children(id) == 0);
        if (named && good_id) {
            out.kind = Sent::request;
            out.id = g_variant_ref(id);
        } else if (named && null_id) {
            out.kind = Sent::notification;
        }
        if (method) g_variant_unref(method);
        if (id) g_variant_unref(id);
    }
    g_variant_unref(message);
}

bool same_id(JsonNode *a, GVariant *b) {
    if (!a || !b || !JSON_NODE_HOLDS_VALUE(a)) return false;
    GType ta = json_node_get_value_type(a);
    if (g_variant_is_of_type(b, G_VARIANT_TYPE_STRING))
        return ta == G_TYPE_STRING && std::strcmp(json_node_get_string(a), g_variant_get_string(b, nullptr)) == 0;
    if (ta == G_TYPE_STRING) return false;
    if (g_variant_is_of_type(b, G_VARIANT_TYPE_INT64))
        return ta == G_TYPE_INT64 ? json_node_get_int(a) == g_variant_get_int64(b)
                                  : json_node_get_double(a) == double(g_variant_get_int64(b));
    return json_node_get_double(a) == g_variant_get_double(b);
}

void wait_idle() {
    while (sorvane_completion_engine_get_is_parsing(engine)) g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

std::set<std::string> files_of_model() {
    std::set<std::string> out;
    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(engine);
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    int n = files ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(files)) : 0;
    for (int i = 0; i < n; ++i) {
        auto *file = static_cast<SorvaneSourceFile *>(vala_list_get(files, i));
        out.insert(sorvane_source_file_get_filename(file));
        sorvane_source_file_unref(file);
    }
    return out;
}

// Takes out of the shared model whatever a run put in.
void forget_run() {
    wait_idle();
    for (const std::string &path : files_of_model())
        if (!engine_files.count(path)) sorvane_completion_engine_remove_source_filename(engine, path.c_str());
    wait_idle();
}

// What the client writes, as the server's input: a stream whose reads block until the
// driver adds bytes or closes it. GIO runs those reads in its worker threads; the feed
// knows when one waits on an empty buffer, which is when the server has taken in
// everything written so far.
struct Feed {
    std::mutex lock;
    std::condition_variable more;
    std::string bytes;
    size_t at = 0;
    bool closed = false;
    int waiting = 0; // reads blocked on an empty buffer

    void add(const std::string &b) {
        std::lock_guard<std::mutex> hold(lock);
        bytes.erase(0, at);
        at = 0;
        bytes += b;
        more.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> hold(lock);
        closed = true;
        more.notify_all();
    }
    bool drained() {
        std::lock_guard<std::mutex> hold(lock);
        return at == bytes.size() && waiting > 0;
    }
    gssize read(void *buffer, gsize count) {
        std::unique_lock<std::mutex> hold(lock);
        while (at == bytes.size() && !closed) {
            ++waiting;
            // The main loop may be asleep waiting for this.
            g_main_context_wakeup(nullptr);
            more.wait(hold);
            --waiting;
        }
        gsize n = std::min(count, gsize(bytes.size() - at));
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return gssize(n);
    }
};

Feed *feed = nullptr; // the current run's

struct FeedStream {
    GInputStream parent;
};
struct FeedStreamClass {
    GInputStreamClass parent;
};

GType feed_stream_get_type();
G_DEFINE_TYPE(FeedStream, feed_stream, G_TYPE_INPUT_STREAM)

void feed_stream_init(FeedStream *) {}

void feed_stream_class_init(FeedStreamClass *klass) {
    G_INPUT_STREAM_CLASS(klass)->read_fn = [](GInputStream *, void *buffer, gsize count, GCancellable *,
                                               GError **) noexcept -> gssize { return feed->read(buffer, count); };
    G_INPUT_STREAM_CLASS(klass)->close_fn = [](GInputStream *, GCancellable *, GError **) noexcept -> gboolean {
        feed->close();
        return TRUE;
    };
}

// A position or range in an answer: lines and characters at least 0, a range's start
// not after its end, and a symbol's name inside its declaration (editors refuse an
// outline otherwise).
bool position_of(JsonNode *node, gint64 &line, gint64 &character) {
    if (!node || !JSON_NODE_HOLDS_OBJECT(node)) return false;
    JsonObject *o = json_node_get_object(node);
    JsonNode *l = json_object_get_member(o, "line"), *c = json_object_get_member(o, "character");
    if (!l || !c || !JSON_NODE_HOLDS_VALUE(l) || !JSON_NODE_HOLDS_VALUE(c) ||
        json_node_get_value_type(l) != G_TYPE_INT64 || json_node_get_value_type(c) != G_TYPE_INT64)
        return false;
    line = json_node_get_int(l);
    character = json_node_get_int(c);
    return line >= 0 && character >= 0;
}

using Span = std::pair<std::pair<gint64, gint64>, std::pair<gint64, gint64>>;

bool range_of(JsonNode *node, Span &out) {
    if (!node || !JSON_NODE_HOLDS_OBJECT(node)) return false;
    JsonObject *o = json_node_get_object(node);
    return position_of(json_object_get_member(o, "start"), out.first.first, out.first.second) &&
           position_of(json_object_get_member(o, "end"), out.second.first, out.second.second) &&
           out.first <= out.second;
}

bool sound_ranges(JsonNode *node, std::string &where) {
    if (!node) return true;
    if (JSON_NODE_HOLDS_ARRAY(node)) {
        JsonArray *a = json_node_get_array(node);
        for (guint i = 0, n = json_array_get_length(a); i < n; ++i)
            if (!sound_ranges(json_array_get_element(a, i), where)) return false;
        return true;
    }
    if (!JSON_NODE_HOLDS_OBJECT(node)) return true;
    JsonObject *o = json_node_get_object(node);
    Span range, selection;
    bool has_range = json_object_has_member(o, "range");
    if (has_range && !range_of(json_object_get_member(o, "range"), range)) {
        where = "a range";
        return false;
    }
    if (json_object_has_member(o, "selectionRange")) {
        if (!range_of(json_object_get_member(o, "selectionRange"), selection) || !has_range ||
            selection.first < range.first || range.second < selection.second) {
            where = "a symbol's selectionRange";
            return false;
        }
    }
    JsonObjectIter it;
    JsonNode *member;
    json_object_iter_init(&it, o);
    while (json_object_iter_next(&it, nullptr, &member))
        if (!sound_ranges(member, where)) return false;
    return true;
}

class Run {
public:
    Run() {
        s_.loop = g_main_loop_new(nullptr, FALSE);
        feed = &feed_;
        auto *in = static_cast<GInputStream *>(g_object_new(feed_stream_get_type(), nullptr));
        s_.input = jsonrpc_input_stream_new(in);
        g_object_unref(in);
        s_.output = g_memory_output_stream_new_resizable();
        s_.engine = sorvane::Ref<SorvaneCompletionEngine>::retain(engine);
        lsp::start_reading(s_);
    }

    ~Run() {
        feed_.close();
        lsp::stop_workspace(s_);
        lsp::close_documents(s_);
        g_signal_handlers_disconnect_by_data(engine, &s_);
        s_.engine = nullptr;
        g_object_unref(s_.input);
        g_object_unref(s_.output);
        g_main_loop_unref(s_.loop);
        // What the server's teardown left to run (cancelled reads, freed sources).
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {}
        forget_run();
    }

    bool play(const std::string &script, std::string &fault);

private:
    bool stopped() const { return s_.exiting; }
    // Until the server is initialized, a record that could name a folder is skipped.
    bool guarded(const std::string &record) const {
        return s_.phase == lsp::Phase::waiting && names_a_folder(tail_, record);
    }
    void write_bytes(const std::string &bytes);
    bool settle(std::string &fault);
    bool wait_for_engine(std::string &fault);
    bool read_frames(std::string &fault, std::vector<JsonNode *> &responses);
    bool message(const std::string &body, std::string &fault);
    bool lines_follow_texts(std::string &fault);
    void initialize(int flags);

    lsp::Server s_;
    Feed feed_;
    size_t read_offset_ = 0;  // of the output the driver has read
    std::string tail_;        // the last bytes written
    bool framing_lost_ = false; // raw bytes went out: later messages may be read as part of them
    bool rooted_ = false;
    gint64 next_id_ = 900000;
};

void Run::write_bytes(const std::string &bytes) {
    if (stopped()) return;
    feed_.add(bytes);
    tail_ = (tail_ + bytes.substr(bytes.size() > 32 ? bytes.size() - 32 : 0));
    if (tail_.size() > 32) tail_.erase(0, tail_.size() - 32);
}

// Runs the loop until the server has taken in everything written and answered it (or
// has stopped reading).
bool Run::settle(std::string &fault) {
    for (int round = 0; round < 1000000; ++round) {
        if (g_main_context_iteration(nullptr, FALSE)) continue;
        if (stopped() || feed_.drained()) return true;
        // A read is under way in a worker thread: wait for it.
        g_main_context_iteration(nullptr, TRUE);
    }
    fault = "the server keeps its loop busy without reading";
    return false;
}

bool Run::wait_for_engine(std::string &fault) {
    if (!s_.engine) return true;
    auto busy = [&] {
        if (sorvane_completion_engine_get_is_parsing(s_.engine.get())) return true;
        for (auto &[path, doc] : s_.documents)
            if (doc.requeue_id) return true;
        return false;
    };
    for (int round = 0; round < 1000000 && !stopped(); ++round) {
        if (!busy()) return settle(fault);
        g_main_context_iteration(nullptr, TRUE);
    }
    if (stopped()) return true;
    fault = "the engine never finishes";
    return false;
}

// Reads the frames written since the last call: each must have a sound header and a
// body of UTF-8 JSON. Responses (messages without a method) are handed out.
bool Run::read_frames(std::string &fault, std::vector<JsonNode *> &responses) {
    auto *out = G_MEMORY_OUTPUT_STREAM(s_.output);
    const char *data = static_cast<const char *>(g_memory_output_stream_get_data(out));
    size_t size = g_memory_output_stream_get_data_size(out);
    static const char header[] = "Content-Length: ";
    while (read_offset_ < size) {
        const char *p = data + read_offset_;
        size_t left = size - read_offset_;
        if (left < sizeof header - 1 || std::memcmp(p, header, sizeof header - 1) != 0) {
            fault = "a frame without a Content-Length header";
            return false;
        }
        const char *end = static_cast<const char *>(memmem(p, left, "\r\n\r\n", 4));
        if (!end) {
            fault = "a frame header without its blank line";
            return false;
        }
        std::string digits(p + sizeof header - 1, end);
        char *stop = nullptr;
        unsigned long long length = std::strtoull(digits.c_str(), &stop, 10);
        size_t body_at = size_t(end + 4 - data);
        if (digits.empty() || *stop || length > size - body_at) {
            fault = "a frame whose length is not its body's";
            return false;
        }
        std::string body(data + body_at, length);
        read_offset_ = body_at + length;
        if (!g_utf8_validate(body.data(), gssize(body.size()), nullptr)) {
            fault = "a frame that is not UTF-8: " + body.substr(0, 200);
            return false;
        }
        JsonNode *root = parse_json(body);
        if (!root || !JSON_NODE_HOLDS_OBJECT(root)) {
            if (root) json_node_unref(root);
            fault = "a frame that is not a JSON object: " + body.substr(0, 200);
            return false;
        }
        JsonObject *o = json_node_get_object(root);
        if (g_strcmp0(json_object_get_string_member_with_default(o, "jsonrpc", ""), "2.0") != 0) {
            json_node_unref(root);
            fault = "a frame without \"jsonrpc\": \"2.0\": " + body.substr(0, 200);
            return false;
        }
        std::string where;
        if (!sound_ranges(root, where)) {
            json_node_unref(root);
            fault = where + " out of shape: " + body.substr(0, 400);
            return false;
        }
        if (json_object_has_member(o, "method")) json_node_unref(root);
        else responses.push_back(root);
    }
    return true;
}

bool Run::message(const std::string &body, std::string &fault) {
    Sent sent;
    bool checked = !framing_lost_ && !stopped();
    if (checked) classify(body, sent);
    write_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    if (!settle(fault)) return false;
    std::vector<JsonNode *> responses;
    bool ok = read_frames(fault, responses);
    if (ok && checked && sent.kind == Sent::request && !(stopped() && responses.empty())) {
        // One answer, with the request's id; a body the server refuses to read at all
        // gets a parse error without one.
        bool right = responses.size() == 1;
        if (right) {
            JsonObject *o = json_node_get_object(responses[0]);
            JsonNode *id = json_object_get_member(o, "id");
            JsonObject *error = json_object_has_member(o, "error") ? json_object_get_object_member(o, "error") : nullptr;
            bool parse_error = error && json_object_get_int_member_with_default(error, "code", 0) == lsp::PARSE_ERROR;
            right = same_id(id, sent.id) || (id && JSON_NODE_HOLDS_NULL(id) && parse_error);
        }
        if (!right) {
            fault = "a request got " + std::to_string(responses.size()) + " answers: " + body.substr(0, 300);
            ok = false;
        }
    } else if (ok && checked && sent.kind == Sent::notification && !responses.empty()) {
        // A notification that could not be read at all is the one exception.
        JsonObject *o = json_node_get_object(responses[0]);
        JsonNode *id = json_object_get_member(o, "id");
        if (responses.size() > 1 || !id || !JSON_NODE_HOLDS_NULL(id)) {
            fault = "a notification was answered: " + body.substr(0, 300);
            ok = false;
        }
    }
    for (JsonNode *r : responses) json_node_unref(r);
    return ok;
}

void Run::initialize(int flags) {
    std::string params = "{\"processId\":null,\"capabilities\":{";
    params += "\"textDocument\":{\"documentSymbol\":{\"hierarchicalDocumentSymbolSupport\":";
    params += (flags & 1) ? "true" : "false";
    params += "}},\"window\":{\"workDoneProgress\":";
    params += (flags & 2) ? "true" : "false";
    params += "}}";
    if (flags & 4) params += ",\"initializationOptions\":{\"textDocumentSync\":\"full\"}";
    if ((flags & 8) && !rooted_) params += ",\"rootUri\":\"" + uri_of("") + "\"";
    rooted_ = true;
    params += "}";
    std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(next_id_++) +
                       ",\"method\":\"initialize\",\"params\":" + params + "}";
    write_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    body = "{\"jsonrpc\":\"2.0\",\"method\":\"initialized\",\"params\":{}}";
    write_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Every open document's line index, kept through its edits, must be the one its text
// gives now.
bool Run::lines_follow_texts(std::string &fault) {
    for (auto &[path, doc] : s_.documents) {
        if (!doc.index) continue;
        lsp::TextIndex fresh(doc.text);
        bool same = fresh.line_count() == doc.index->line_count();
        for (int n = 0; same && n < fresh.line_count(); ++n) same = fresh.line(n) == doc.index->line(n);
        if (!same) {
            fault = "the line index of " + path + " no longer follows its text";
            return false;
        }
    }
    return true;
}

bool Run::play(const std::string &script, std::string &fault) {
    static const std::string separator = "\n%%\n";
    for (size_t at = 0; at <= script.size() && !stopped();) {
        size_t next = script.find(separator, at);
        if (next == std::string::npos) next = script.size();
        std::string record = script.substr(at, next - at);
        at = next + separator.size();
        if (record.empty()) continue;
        std::string rest = record.substr(1);
        bool ok = true;
        switch (record[0]) {
        case 'I':
            initialize(rest.empty() || !g_ascii_isdigit(rest[0]) ? 0 : (rest[0] - '0'));
            ok = settle(fault);
            break;
        case 'M':
            if (!guarded(rest)) ok = message(substitute(rest), fault);
            break;
        case 'R':
            if (!guarded(rest)) {
                write_bytes(substitute(rest));
                framing_lost_ = true;
                ok = settle(fault);
            }
            break;
        case 'W':
            ok = wait_for_engine(fault);
            break;
        default:
            break;
        }
        if (ok) {
            std::vector<JsonNode *> responses;
            ok = read_frames(fault, responses);
            for (JsonNode *r : responses) json_node_unref(r);
        }
        if (ok) ok = lines_follow_texts(fault);
        if (!ok) return false;
        if (!critical.empty()) {
            fault = "a critical was logged: " + critical;
            return false;
        }
    }
    // The client goes away: the server must notice and end.
    feed_.close();
    for (int round = 0; round < 1000000 && !stopped(); ++round) g_main_context_iteration(nullptr, TRUE);
    while (!s_.frames.empty()) g_main_context_iteration(nullptr, TRUE);
    std::vector<JsonNode *> responses;
    bool ok = read_frames(fault, responses);
    for (JsonNode *r : responses) json_node_unref(r);
    if (ok && !critical.empty()) {
        fault = "a critical was logged: " + critical;
        ok = false;
    }
    return ok;
}

} // namespace

void setup() {
    g_log_set_default_handler(on_log, nullptr);
    g_log_set_writer_func(on_structured_log, nullptr, nullptr);
    // One folder for every process (the fuzz target's jobs, the suite), made once and
    // never removed: a job that crashes cannot clean up after itself, and the files never
    // change, so a rewrite would only wake the other servers' file monitors.
    GStr made(g_build_filename(g_get_tmp_dir(), "sorvane-lsp-script-project", nullptr));
    g_mkdir_with_parents(made.get(), 0700);
    GStr real(realpath(made.get(), nullptr));
    if (!real) std::abort();
    folder = real.get();
    for (const auto &file : project_files) {
        GStr path(g_build_filename(folder.c_str(), file[0], nullptr));
        gchar *contents = nullptr;
        bool same = g_file_get_contents(path.get(), &contents, nullptr, nullptr) && std::strcmp(contents, file[1]) == 0;
        g_free(contents);
        if (!same) g_file_set_contents(path.get(), file[1], -1, nullptr);
    }
    engine = sorvane_completion_engine_new("lsp");
    wait_idle();
    engine_files = files_of_model();
}

bool run(const uint8_t *data, size_t size, std::string &fault) {
    critical.clear();
    Run r;
    return r.play(std::string(reinterpret_cast<const char *>(data), size), fault);
}

} // namespace lspdriver
