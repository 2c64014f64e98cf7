// Limits on the JSON the server reads.
//
// jsonrpc-glib turns each message body into a GVariant with json-glib, whose parser and
// converter recurse once per level of nesting: a body of a few hundred thousand '['
// overflows the stack and takes the server, and the editor's session with it. No
// message of the protocol nests more than a few levels, so a body nested deeper than
// kMaxJsonNesting is refused before json-glib sees it, as a parse error of that message;
// so is a body that is no UTF-8, a "\u" escape of half a surrogate pair or an escape JSON
// does not have: json-glib turns each into a string that is no UTF-8, which GLib's
// GVariant then refuses with criticals and no error.
//
// The server defines json_gvariant_deserialize_data, the one entry jsonrpc-glib reads
// messages through; the dynamic linker binds jsonrpc-glib's call to this definition,
// which checks the text, parses it and converts it to a GVariant with json-glib.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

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

enum class Fault { none, too_deep, lone_surrogate, not_utf8, bad_escape };

// What json-glib cannot take of a JSON text: nesting of arrays and objects deeper than
// kMaxJsonNesting, bytes that are no UTF-8, a "\u" escape of half a surrogate pair, or an
// escape JSON does not have (json-glib reads "\214" as an octal byte). json-glib would
// make each of the last three a string that is no UTF-8, which the conversion to
// GVariant then trips over.
Fault check(const char *text, size_t length, std::vector<size_t> &nuls) {
    // json-glib takes the bytes of a string as they come, and GVariant refuses a string
    // that is no UTF-8 with criticals and no error.
    if (!g_utf8_validate_len(text, length, nullptr)) return Fault::not_utf8;
    int depth = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < length && text[i] != '"'; ++i) {
                if (text[i] != '\\') continue;
                if (++i >= length) break; // unterminated: json-glib refuses it
                if (text[i] != 'u') {
                    if (!text[i] || !std::strchr("\"\\/bfnrt", text[i])) return Fault::bad_escape;
                    continue;
                }
                int unit = i + 4 < length ? hex4(text + i + 1) : -1;
                if (unit < 0) return Fault::bad_escape;
                if (unit == 0) nuls.push_back(i + 1);
                if (unit >= 0xDC00 && unit <= 0xDFFF) return Fault::lone_surrogate;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    bool paired = i + 10 < length && text[i + 5] == '\\' && text[i + 6] == 'u' &&
                                  hex4(text + i + 7) >= 0xDC00 && hex4(text + i + 7) <= 0xDFFF;
                    if (!paired) return Fault::lone_surrogate;
                    i += 6;
                }
                i += 4;
            }
        } else if (c == '\'') {
            // json-glib also takes single-quoted strings, as they are, without escapes.
            for (++i; i < length && text[i] != '\''; ++i) {}
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return Fault::too_deep;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return Fault::none;
}

// JSON has no infinities, but json-glib reads a number too large for a double as one,
// and writes it back as "inf.0", which is no JSON: a request echoed back (an id, a
// completion item) would break the client's reading of every later message.
bool finite(JsonNode *node) {
    switch (json_node_get_node_type(node)) {
    case JSON_NODE_VALUE:
        return json_node_get_value_type(node) != G_TYPE_DOUBLE || std::isfinite(json_node_get_double(node));
    case JSON_NODE_ARRAY: {
        JsonArray *array = json_node_get_array(node);
        for (guint i = 0, n = json_array_get_length(array); i < n; ++i)
            if (!finite(json_array_get_element(array, i))) return false;
        return true;
    }
    case JSON_NODE_OBJECT: {
        JsonObjectIter it;
        JsonNode *member;
        json_object_iter_init(&it, json_node_get_object(node));
        while (json_object_iter_next(&it, nullptr, &member))
            if (!finite(member)) return false;
        return true;
    }
    default:
        return true;
    }
}

} // namespace

extern "C" GVariant *json_gvariant_deserialize_data(const gchar *json, gssize length, const gchar *signature,
                                                    GError **error) {
    size_t size = !json ? 0 : length < 0 ? strlen(json) : size_t(length);
    std::vector<size_t> nuls;
    switch (json ? check(json, size, nuls) : Fault::none) {
    case Fault::too_deep:
        g_set_error(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_PARSE, "nested deeper than %d levels",
                    kMaxJsonNesting);
        return nullptr;
    case Fault::lone_surrogate:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                            "a \\u escape holds half a surrogate pair");
        return nullptr;
    case Fault::bad_escape:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                            "a string holds an escape JSON does not have");
        return nullptr;
    case Fault::not_utf8:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA, "the message is not UTF-8");
        return nullptr;
    case Fault::none:
        break;
    }
    // GVariant's strings end at a NUL: a text holding "\u0000" would be cut short there,
    // and every later edit of it would land elsewhere than the client's. It is read as
    // U+FFFD instead, as long in UTF-16 as the NUL, so positions after it still agree.
    std::string replaced;
    if (!nuls.empty()) {
        replaced.assign(json, size);
        for (size_t at : nuls) replaced.replace(at, 4, "fffd");
        json = replaced.c_str();
        length = gssize(replaced.size());
    }
    // Parsed here rather than by json-glib's own function, which keeps its parser when
    // the text is not JSON: a client sending garbage would grow the server without end.
    GError *inner = nullptr;
    GVariant *value = nullptr;
    JsonParser *parser = json_parser_new_immutable();
    if (json_parser_load_from_data(parser, json ? json : "", json ? length : 0, &inner)) {
        JsonNode *root = json_parser_get_root(parser);
        if (!root) inner = g_error_new_literal(JSON_PARSER_ERROR, JSON_PARSER_ERROR_PARSE, "the message is empty");
        else if (!finite(root))
            inner = g_error_new_literal(JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                                        "a number is too large for a double");
        else value = json_gvariant_deserialize(root, signature, &inner);
    }
    g_object_unref(parser);
    // Whatever else fails the conversion to GVariant fails without an error.
    if (!value && !inner)
        inner = g_error_new_literal(JSON_PARSER_ERROR, JSON_PARSER_ERROR_INVALID_DATA,
                                    "the message does not convert to a GVariant");
    if (inner) g_propagate_error(error, inner);
    return value;
}
