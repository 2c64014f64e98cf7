// Limits on the JSON the server reads.
//
// jsonrpc-glib turns each message body into a GVariant with json-glib, whose parser and
// converter recurse once per level of nesting: a body of a few hundred thousand '['
// overflows the stack and takes the server, and the editor's session with it. No
// message of the protocol nests more than a few levels, so a body nested deeper than
// kMaxJsonNesting is refused before json-glib sees it, as a parse error of that message;
// so is a body that is no UTF-8, or a "\u" escape of half a surrogate pair: json-glib
// turns either into a string that is no UTF-8, which GLib's GVariant then refuses with
// criticals and no error.
//
// The server defines json_gvariant_deserialize_data, the one entry jsonrpc-glib reads
// messages through; the dynamic linker binds jsonrpc-glib's call to this definition,
// which checks the text, parses it and converts it to a GVariant with json-glib.
#include <cstring>

#include <json-glib/json-glib.h>

namespace {

constexpr int kMaxJsonNesting = 512;

int hex4(const char *p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        int d = g_ascii_xdigit_value(p[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

enum class Fault { none, too_deep, lone_surrogate, not_utf8 };

// What json-glib cannot take of a JSON text: nesting of arrays and objects deeper than
// kMaxJsonNesting, or a "\u" escape of half a surrogate pair (json-glib decodes it into a
// string that is no UTF-8, which the conversion to GVariant then trips over).
Fault check(const char *text, size_t length) {
    // json-glib takes the bytes of a string as they come, and GVariant refuses a string
    // that is no UTF-8 with criticals and no error.
    if (!g_utf8_validate_len(text, length, nullptr)) return Fault::not_utf8;
    int depth = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < length && text[i] != '"'; ++i) {
                if (text[i] != '\\') continue;
                if (++i >= length || text[i] != 'u' || i + 4 >= length) continue;
                int unit = hex4(text + i + 1);
                if (unit >= 0xDC00 && unit <= 0xDFFF) return Fault::lone_surrogate;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    bool paired = i + 10 < length && text[i + 5] == '\\' && text[i + 6] == 'u' &&
                                  hex4(text + i + 7) >= 0xDC00 && hex4(text + i + 7) <= 0xDFFF;
                    if (!paired) return Fault::lone_surrogate;
                    i += 6;
                }
                i += 4;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return Fault::too_deep;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return Fault::none;
}

} // namespace

extern "C" GVariant *json_gvariant_deserialize_data(const gchar *json, gssize length, const gchar *signature,
                                                    GError **error) {
    size_t size = !json ? 0 : length < 0 ? strlen(json) : size_t(length);
    switch (json ? check(json, size) : Fault::none) {
    case Fault::too_deep:
        g_set_error(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_PARSE, "nested deeper than %d levels",
                    kMaxJsonNesting);
        return nullptr;
    case Fault::lone_surrogate:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                            "a \\u escape holds half a surrogate pair");
        return nullptr;
    case Fault::not_utf8:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA, "the message is not UTF-8");
        return nullptr;
    case Fault::none:
        break;
    }
    // Parsed here rather than by json-glib's own function, which keeps its parser when
    // the text is not JSON: a client sending garbage would grow the server without end.
    GError *inner = nullptr;
    GVariant *value = nullptr;
    JsonParser *parser = json_parser_new_immutable();
    if (json_parser_load_from_data(parser, json ? json : "", json ? length : 0, &inner)) {
        if (JsonNode *root = json_parser_get_root(parser)) value = json_gvariant_deserialize(root, signature, &inner);
        else inner = g_error_new_literal(JSON_PARSER_ERROR, JSON_PARSER_ERROR_PARSE, "the message is empty");
    }
    g_object_unref(parser);
    // Whatever else fails the conversion to GVariant fails without an error.
    if (!value && !inner)
        inner = g_error_new_literal(JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                                    "the message does not convert to a GVariant");
    if (inner) g_propagate_error(error, inner);
    return value;
}
