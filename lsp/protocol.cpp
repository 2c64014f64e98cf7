// Messages in and out: the framing, the dispatch of each message to its handler, and the
// replies. Messages are read with jsonrpc-glib's input stream (Content-Length framing,
// json-glib parsing into GVariant) and written as frames of JSON text in order.
//
// jsonrpc-glib's client drops the connection at the first message it cannot parse; an
// editor expects the server to survive a bad message, so the server reads with the
// input stream itself: a body that is not JSON gets a ParseError reply, a bad header is
// logged and reading resumes at the next "Content-Length:" header.
#include "server.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lsp {

void log(const char *format, ...) {
    va_list args;
    va_start(args, format);
    GStr text(g_strdup_vprintf(format, args));
    va_end(args);
    std::fprintf(stderr, "sorvane-lsp: %s\n", text.get());
}

// ---- reading params ----------------------------------------------------------------

GVariant *member(GVariant *object, const char *key) {
    // Returns a new reference that the caller must release, or null when object is null or not a
    // JSON object, when the key is absent, or when its value is null. Callers therefore cannot
    // tell a null member from a missing one.
    if (!object || !g_variant_is_of_type(object, G_VARIANT_TYPE_VARDICT)) return nullptr;
    GVariant *value = g_variant_lookup_value(object, key, nullptr);
    // JSON null arrives as an empty maybe.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_MAYBE) && g_variant_n_children(value) == 0) {
        g_variant_unref(value);
        return nullptr;
    }
    return value;
}

// On false, out keeps its value, so a caller can set a default first; int_member and bool_member
// do the same.
bool string_member(GVariant *object, const char *key, std::string &out) {
    g_autoptr(GVariant) value = member(object, key);
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return false;
    out = g_variant_get_string(value, nullptr);
    return true;
}

bool int_member(GVariant *object, const char *key, gint64 &out) {
    g_autoptr(GVariant) value = member(object, key);
    if (!value) return false;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) {
        out = g_variant_get_int64(value);
        return true;
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) {
        double d = g_variant_get_double(value);
        // d != d catches NaN, and the bounds keep the conversion to gint64 defined. What passes is
        // cut toward zero: 3.7 becomes 3.
        if (d != d || d < -1e15 || d > 1e15) return false;
        out = gint64(d);
        return true;
    }
    return false;
}

bool bool_member(GVariant *object, const char *key, bool &out) {
    g_autoptr(GVariant) value = member(object, key);
    if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return false;
    out = g_variant_get_boolean(value);
    return true;
}

// The counterpart of the test in member: an empty maybe is how JSON null looks as a GVariant, and
// it is written out as null.
GVariant *null_value() { return g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr); }

GVariant *text_value(const char *text) {
    // A GVariant string must be valid UTF-8, so invalid bytes are replaced in a copy before the
    // value is built.
    if (g_utf8_validate(text, -1, nullptr)) return g_variant_new_string(text);
    GStr valid(g_utf8_make_valid(text, -1));
    return g_variant_new_string(valid.get());
}

// ---- writing -----------------------------------------------------------------------

namespace {

// Called from finish and after each write, so the loop ends at whichever comes last, the decision
// to exit or the last queued frame. Replies queued before the exit are thus still written.
void maybe_quit(Server &s) {
    if (s.exiting && s.frames.empty()) g_main_loop_quit(s.loop);
}

void write_front(Server &s);

// Runs when the front frame is written or has failed. Only then may the frame be popped, since the
// write reads its bytes in place; the next one is started from here, which keeps one write in
// progress at a time. After a failure the remaining frames are still tried in turn until the queue
// is empty and the loop can end.
void on_written(GObject *stream, GAsyncResult *result, gpointer data) noexcept {
    auto *s = static_cast<Server *>(data);
    g_autoptr(GError) error = nullptr;
    if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, &error)) {
        static bool reported = false;
        if (!reported) log("cannot write to the client: %s", error->message);
        reported = true;
        // Nobody is listening any more: stop once the rest has failed too.
        s->exiting = true;
    }
    s->frames.pop_front();
    if (!s->frames.empty()) write_front(*s);
    maybe_quit(*s);
}

// The stream does not copy the bytes, so the front frame must stay unchanged in the queue until
// on_written. The queue must not be empty.
void write_front(Server &s) {
    const std::string &frame = s.frames.front();
    g_output_stream_write_all_async(s.output, frame.data(), frame.size(), G_PRIORITY_DEFAULT, nullptr, on_written,
                                    &s);
}

// One message, framed: the header, then the JSON text.
void write_json(Server &s, const std::string &json) {
    // The length counts bytes, not characters: a body of "é" in its quotes has 4. The body `{}`
    // becomes "Content-Length: 2", an empty line and `{}`.
    std::string frame = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n";
    frame += json;
    s.frames.push_back(std::move(frame));
    // A size of 1 means no write was under way; otherwise on_written gets to this frame in its
    // turn.
    if (s.frames.size() == 1) write_front(s);
}

std::string json_of(GVariant *value) {
    JsonNode *node = json_gvariant_serialize(value);
    GStr text(json_to_string(node, FALSE));
    json_node_unref(node);
    return text.get();
}

void write(Server &s, GVariant *message) {
    // Takes over a freshly built, floating message and releases it on return; the queue holds only
    // the text.
    g_autoptr(GVariant) owned = g_variant_ref_sink(message);
    write_json(s, json_of(owned));
}

// A dictionary value has to be wrapped in a variant, and an error for a message whose id could not
// be read carries a null id.
GVariant *id_or_null(GVariant *id) { return id ? g_variant_new_variant(id) : g_variant_new_variant(null_value()); }

} // namespace

// id must not be null here, unlike in send_error. A null result is written as JSON null, because a
// successful reply has to have a result member.
void send_result(Server &s, GVariant *id, GVariant *result) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "jsonrpc", g_variant_new_string("2.0"));
    g_variant_builder_add(&b, "{sv}", "id", id);
    g_variant_builder_add(&b, "{sv}", "result", result ? result : null_value());
    write(s, g_variant_builder_end(&b));
}

// Splices in result as it stands, so it must already be one complete JSON value; id goes through
// json_of, which quotes a string id and leaves a number bare. Id 7 and result [] give
// {"jsonrpc":"2.0","id":7,"result":[]}.
void send_result_json(Server &s, GVariant *id, const std::string &result) {
    std::string json = "{\"jsonrpc\":\"2.0\",\"id\":" + json_of(id) + ",\"result\":";
    json += result;
    json += '}';
    write_json(s, json);
}

// Appends v as a quoted JSON string. The holder stays null when v is already valid UTF-8;
// otherwise it owns the repaired copy that v then points to, so it has to live until the loop is
// done.
void JsonText::string_value(const char *v) {
    GStr valid(g_utf8_validate(v, -1, nullptr) ? nullptr : g_utf8_make_valid(v, -1));
    if (valid) v = valid.get();
    out_ += '"';
    for (const char *p = v; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                g_snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out_ += escaped;
            } else {
                // Bytes from 0x80 up pass unchanged, since the output is itself UTF-8.
                out_ += char(c);
            }
        }
    }
    out_ += '"';
}

void send_error(Server &s, GVariant *id, int code, const char *message) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "jsonrpc", g_variant_new_string("2.0"));
    // Built by hand because id_or_null has already wrapped the value in the variant that the
    // "{sv}" format would add.
    g_variant_builder_add_value(&b, g_variant_new_dict_entry(g_variant_new_string("id"), id_or_null(id)));
    g_variant_builder_add(&b, "{sv}", "error",
                          Object().put("code", code).put("message", message).end());
    write(s, g_variant_builder_end(&b));
}

void send_notification(Server &s, const char *method, GVariant *params) {
    write(s, Object().put("jsonrpc", "2.0").put("method", method).put("params", params).end());
}

// Numbers the server's own requests and keeps the method under that id, since a reply carries the
// id but not the method.
void send_request(Server &s, const char *method, GVariant *params) {
    gint64 id = s.next_request_id++;
    s.outgoing[id] = method;
    write(s, Object().put("jsonrpc", "2.0").put("id", id).put("method", method).put("params", params).end());
}

// The status is set before maybe_quit, which may stop the loop at once; with frames still queued,
// on_written stops it later.
void finish(Server &s, int status) {
    s.exit_status = status;
    s.exiting = true;
    maybe_quit(s);
}

// ---- dispatch ----------------------------------------------------------------------

namespace {

using RequestHandler = void (*)(Server &, GVariant *id, GVariant *params);
using NotificationHandler = void (*)(Server &, GVariant *params);

struct RequestEntry {
    const char *method;
    RequestHandler handler;
};
struct NotificationEntry {
    const char *method;
    NotificationHandler handler;
};

// Names are matched exactly, and a request is known only through its row here. The phase rules in
// dispatch_request recognise initialize by its handler, not by its name.
const RequestEntry requests[] = {
    {"initialize", handle_initialize},
    {"shutdown", handle_shutdown},
    {"textDocument/completion", handle_completion},
    {"completionItem/resolve", handle_completion_resolve},
    {"textDocument/hover", handle_hover},
    {"textDocument/definition", handle_definition},
    {"textDocument/documentSymbol", handle_document_symbol},
};

// These handlers get no id, as a notification is never answered.
const NotificationEntry notifications[] = {
    {"initialized", handle_initialized},
    {"exit", handle_exit},
    {"textDocument/didOpen", handle_did_open},
    {"textDocument/didChange", handle_did_change},
    {"textDocument/didSave", handle_did_save},
    {"textDocument/didClose", handle_did_close},
    {"workspace/didChangeWatchedFiles", handle_did_change_watched_files},
};

// Sends the request to its handler if the phase allows it. The lookup comes first, so an unknown
// method gets METHOD_NOT_FOUND in whatever phase.
void dispatch_request(Server &s, const std::string &method, GVariant *id, GVariant *params) {
    const RequestEntry *entry = nullptr;
    for (const RequestEntry &e : requests)
        if (method == e.method) entry = &e;
    if (!entry) {
        GStr text(g_strdup_printf("unknown method '%s'", method.c_str()));
        send_error(s, id, METHOD_NOT_FOUND, text.get());
        return;
    }
    if (s.phase == Phase::waiting && entry->handler != handle_initialize) {
        send_error(s, id, SERVER_NOT_INITIALIZED, "the server is not initialized yet");
        return;
    }
    // Stands before the shutdown test, so a second initialize gets this answer even after
    // shutdown.
    if (s.phase != Phase::waiting && entry->handler == handle_initialize) {
        send_error(s, id, INVALID_REQUEST, "the server is already initialized");
        return;
    }
    if (s.phase == Phase::shut_down) {
        send_error(s, id, INVALID_REQUEST, "the server is shutting down");
        return;
    }
    // SORVANE_LSP_TIMING=1 logs what each request cost the server (the benchmark reads it).
    static const bool timing = g_getenv("SORVANE_LSP_TIMING") != nullptr;
    // The measured time is that of the handler's call alone, in microseconds, divided by 1000 for
    // the log.
    gint64 start = timing ? g_get_monotonic_time() : 0;
    entry->handler(s, id, params);
    if (timing) log("timing %s %.3f ms", method.c_str(), double(g_get_monotonic_time() - start) / 1000.0);
}

void dispatch_notification(Server &s, const std::string &method, GVariant *params) {
    for (const NotificationEntry &e : notifications) {
        if (method != e.method) continue;
        // Before initialize only exit counts; after shutdown, likewise.
        if (s.phase != Phase::running && e.handler != handle_exit) return;
        e.handler(s, params);
        return;
    }
    // Unknown notifications ($/cancelRequest, $/setTrace, ...) are ignored.
}

// Sorts a message by its members: a method with an id is a request, a method without one a
// notification, and an id with a result or error but no method a reply to a request of the
// server's own. An id of null reads as no id.
void dispatch(Server &s, GVariant *message) {
    if (!g_variant_is_of_type(message, G_VARIANT_TYPE_VARDICT)) {
        send_error(s, nullptr, INVALID_REQUEST, "a message must be a JSON object");
        return;
    }
    g_autoptr(GVariant) id = member(message, "id");
    // Whole numbers arrive as int64 and others as double. An id of another type cannot be echoed,
    // so the error goes out with a null id.
    if (id && !g_variant_is_of_type(id, G_VARIANT_TYPE_INT64) &&
        !g_variant_is_of_type(id, G_VARIANT_TYPE_STRING) &&
        !g_variant_is_of_type(id, G_VARIANT_TYPE_DOUBLE)) {
        send_error(s, nullptr, INVALID_REQUEST, "the id must be a number or a string");
        return;
    }
    std::string method;
    bool has_method = string_member(message, "method", method);
    g_autoptr(GVariant) params = member(message, "params");
    if (!has_method) {
        // Looked up again without a type to tell a method of the wrong type from one that is
        // absent.
        g_autoptr(GVariant) any_method = member(message, "method");
        if (any_method) {
            send_error(s, id, INVALID_REQUEST, "the method must be a string");
        } else if (id && (g_variant_lookup(message, "result", "*", nullptr) ||
                          g_variant_lookup(message, "error", "*", nullptr))) {
            // The test above asks only whether the key exists; member would take a result of null,
            // which is a normal reply, for a missing one.
            handle_response(s, message);
        } else {
            send_error(s, id, INVALID_REQUEST, "a message needs a method");
        }
        return;
    }
    if (params && !g_variant_is_of_type(params, G_VARIANT_TYPE_VARDICT) &&
        !g_variant_is_of_type(params, G_VARIANT_TYPE("av"))) {
        // A notification with bad params is dropped silently, as there is no id to answer.
        if (id) send_error(s, id, INVALID_PARAMS, "params must be an object or an array");
        return;
    }
    if (id) dispatch_request(s, method, id, params);
    else dispatch_notification(s, method, params);
}

void read_next(Server &s);

// After a bad header the stream stands somewhere inside the rest of that message: skip
// to the next header the client writes.
void resync(Server &s);

void on_filled(GObject *stream, GAsyncResult *result, gpointer data) noexcept {
    auto *s = static_cast<Server *>(data);
    g_autoptr(GError) error = nullptr;
    gssize n = g_buffered_input_stream_fill_finish(G_BUFFERED_INPUT_STREAM(stream), result, &error);
    // 0 is the end of the input and -1 a failed read; neither leaves anything to search.
    if (n <= 0) {
        log("client disconnected");
        finish(*s, 1);
        return;
    }
    // Searches again from the start of the buffer, where the kept tail now joins the new bytes.
    resync(*s);
}

void resync(Server &s) {
    static const char header[] = "Content-Length:";
    const size_t header_len = sizeof header - 1;
    auto *buffered = G_BUFFERED_INPUT_STREAM(s.input);
    gsize available = 0;
    auto *data = static_cast<const char *>(g_buffered_input_stream_peek_buffer(buffered, &available));
    // Adding on the left avoids an unsigned wrap when fewer bytes than a header are buffered.
    for (gsize i = 0; i + header_len <= available; ++i) {
        if (std::memcmp(data + i, header, header_len) == 0) {
            // Skips up to the header but not over it, since the next read has to parse it.
            if (i) g_input_stream_skip(G_INPUT_STREAM(s.input), i, nullptr, nullptr);
            read_next(s);
            return;
        }
    }
    // Keep a tail that may be the start of a header.
    if (available > header_len)
        g_input_stream_skip(G_INPUT_STREAM(s.input), available - header_len, nullptr, nullptr);
    // The kept tail is 15 bytes, the header's length: of 40 bytes without a header, 25 are
    // skipped. The search goes on in on_filled.
    g_buffered_input_stream_fill_async(buffered, -1, G_PRIORITY_DEFAULT, nullptr, on_filled, &s);
}

// A message the server could not read may have been a change to a document, whose copy
// here is then out of step with the client's: the user is told, once in a while (a
// client that keeps sending such messages would otherwise fill the screen).
void report_unreadable(Server &s, const char *why) {
    constexpr gint64 quiet_us = 10 * G_USEC_PER_SEC;
    gint64 now = g_get_monotonic_time();
    gint64 &last = s.unreadable_reported;
    // last is 0 until the first notice and moves only when one is shown, so suppressed ones do not
    // prolong the silence: after a notice at 100 s, one at 105 s is dropped and one at 111 s is
    // shown.
    if (s.phase != Phase::running || (last && now - last < quiet_us)) return;
    last = now;
    GStr text(g_strdup_printf("sorvane-lsp could not read a message from the editor (%s). If it changed a "
                              "document, close and reopen that document.",
                              why));
    // Type 2 is a warning in the protocol.
    send_notification(s, "window/showMessage", Object().put("type", 2).put("message", text.get()).end());
}

// Handles the outcome of one read and decides how reading goes on: at the next message if the
// framing held, through resync if the header was bad, and not at all once the client is gone.
void on_message(GObject *stream, GAsyncResult *result, gpointer data) noexcept {
    auto *s = static_cast<Server *>(data);
    g_autoptr(GVariant) message = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!jsonrpc_input_stream_read_message_finish(JSONRPC_INPUT_STREAM(stream), result, &message, &error)) {
        if (!error) {
            // A failure jsonrpc-glib gives no reason for (json-limits.cpp names the known
            // ones): the framing was sound, so the next message follows.
            log("malformed message");
            send_error(*s, nullptr, PARSE_ERROR, "the message could not be read");
            report_unreadable(*s, "the message could not be read");
            read_next(*s);
        } else if (error->domain == JSON_PARSER_ERROR) {
            log("malformed message: %s", error->message);
            send_error(*s, nullptr, PARSE_ERROR, error->message);
            report_unreadable(*s, error->message);
            // The bad body was read in full by its stated length, so the stream already stands at
            // the next header.
            read_next(*s);
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA)) {
            log("bad message header: %s", error->message);
            send_error(*s, nullptr, PARSE_ERROR, error->message);
            report_unreadable(*s, error->message);
            // Without a usable length the end of this message is unknown, so a plain read could
            // start in the middle of its body.
            resync(*s);
        } else {
            // End of input or a broken pipe: the client is gone.
            if (!s->exiting) {
                log("client disconnected");
                // Skipped when the server is already exiting, so that a status set earlier is
                // kept.
                finish(*s, 1);
            }
        }
        return;
    }
    dispatch(*s, message);
    // The next read starts only after the handler has returned, so messages are handled one at a
    // time in the order they came, and none is read after exit.
    if (!s->exiting) read_next(*s);
}

void read_next(Server &s) { jsonrpc_input_stream_read_message_async(s.input, nullptr, on_message, &s); }

} // namespace

// Needs s.input in place and returns at once; from then on each callback starts the next read
// while the main loop runs, so s has to outlive the loop.
void start_reading(Server &s) { read_next(s); }

} // namespace lsp
