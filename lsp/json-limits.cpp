// Limits on the JSON the server reads.
//
// jsonrpc-glib turns each message body into a GVariant with json-glib, whose parser and
// converter recurse once per level of nesting: a body of a few hundred thousand '['
// overflows the stack and takes the server, and the editor's session with it. No
// message of the protocol nests more than a few levels, so a body nested deeper than
// kMaxJsonNesting is refused before json-glib sees it, as a parse error of that message;
// so is a body that is not strict JSON (see check() for what json-glib does with the rest).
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

enum class Fault { none, too_deep, lone_surrogate, not_utf8, bad_escape, not_json };

// A string from its opening quote at t[i]; i ends past the closing one. A "\u0000"
// escape's digits are listed in nuls.
Fault read_string(const char *t, size_t n, size_t &i, std::vector<size_t> &nuls) {
    for (++i; i < n; ++i) {
        auto c = static_cast<unsigned char>(t[i]);
        if (c == '"') {
            ++i;
            return Fault::none;
        }
        if (c < 0x20) return Fault::not_json;
        if (c != '\\') continue;
        if (++i >= n) return Fault::not_json;
        if (t[i] != 'u') {
            if (!std::strchr("\"\\/bfnrt", t[i]) || !t[i]) return Fault::bad_escape;
            continue;
        }
        int unit = i + 4 < n ? hex4(t + i + 1) : -1;
        if (unit < 0) return Fault::bad_escape;
        if (unit == 0) nuls.push_back(i + 1);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Fault::lone_surrogate;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            int low = i + 10 < n && t[i + 5] == '\\' && t[i + 6] == 'u' ? hex4(t + i + 7) : -1;
            if (low < 0xDC00 || low > 0xDFFF) return Fault::lone_surrogate;
            i += 6;
        }
        i += 4;
    }
    return Fault::not_json;
}

// A number from t[i], as JSON writes them; i ends past it.
bool read_number(const char *t, size_t n, size_t &i) {
    auto digits = [&] {
        size_t from = i;
        while (i < n && g_ascii_isdigit(t[i])) ++i;
        return i > from;
    };
    if (t[i] == '-') ++i;
    if (i < n && t[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n && t[i] == '.' && (++i, !digits())) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return true;
}

// Whether a text is JSON that json-glib takes as it is meant. json-glib is lenient, and
// some of what it lets through goes wrong: it reads "\214" as an octal byte and makes a
// string of half a surrogate pair, strings that are no UTF-8 (which GVariant then refuses
// with criticals and no error); it takes single-quoted strings, bare words and trailing
// text; and it keeps nodes it built before a syntax error, so every malformed message
// grew the server. Only strict JSON reaches it, nested at most kMaxJsonNesting deep.
Fault check(const char *t, size_t n, std::vector<size_t> &nuls) {
    if (!g_utf8_validate_len(t, n, nullptr)) return Fault::not_utf8;
    std::vector<char> open; // the enclosing '{' and '['
    enum { value, value_or_close, key, key_or_close, colon, after } want = value;
    size_t i = 0;
    for (;;) {
        while (i < n && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
        if (want == after) {
            if (open.empty()) return i == n ? Fault::none : Fault::not_json;
            if (i == n) return Fault::not_json;
            char c = t[i++];
            if (c == ',') want = open.back() == '{' ? key : value;
            else if (c == (open.back() == '{' ? '}' : ']')) open.pop_back();
            else return Fault::not_json;
            continue;
        }
        if (i == n) return Fault::not_json;
        char c = t[i];
        if (want == colon) {
            if (c != ':') return Fault::not_json;
            ++i;
            want = value;
        } else if ((want == value_or_close && c == ']') || (want == key_or_close && c == '}')) {
            ++i;
            open.pop_back();
            want = after;
        } else if (want == key || want == key_or_close) {
            if (c != '"') return Fault::not_json;
            if (Fault f = read_string(t, n, i, nuls); f != Fault::none) return f;
            want = colon;
        } else if (c == '{' || c == '[') {
            if (open.size() >= size_t(kMaxJsonNesting)) return Fault::too_deep;
            open.push_back(c);
            ++i;
            want = c == '{' ? key_or_close : value_or_close;
        } else if (c == '"') {
            if (Fault f = read_string(t, n, i, nuls); f != Fault::none) return f;
            want = after;
        } else if (c == '-' || g_ascii_isdigit(c)) {
            if (!read_number(t, n, i)) return Fault::not_json;
            want = after;
        } else {
            bool word = false;
            for (const char *w : {"true", "false", "null"}) {
                size_t len = std::strlen(w);
                if (n - i >= len && std::memcmp(t + i, w, len) == 0) {
                    i += len;
                    word = true;
                    break;
                }
            }
            if (!word) return Fault::not_json;
            want = after;
        }
    }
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
    case Fault::not_json:
        g_set_error_literal(error, JSON_PARSER_ERROR, JSON_PARSER_ERROR_PARSE, "the message is not JSON");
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
