// Descriptions of symbols and data types are markup-escaped for the editor's labels;
// listings want them as plain text again.
#include "sorvane.h"

#include "private/check.hpp"

gchar *sorvane_utils_unescape_xml_string(const gchar *text) {
    SORVANE_RETURN_VAL_IF_FAIL(text != NULL, nullptr);
    static const struct {
        const char *entity;
        char plain;
    } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}};
    GString *out = g_string_new(text);
    for (const auto &e : entities) {
        GString *next = g_string_sized_new(out->len);
        const char *rest = out->str;
        while (const char *hit = strstr(rest, e.entity)) {
            g_string_append_len(next, rest, hit - rest);
            g_string_append_c(next, e.plain);
            rest = hit + strlen(e.entity);
        }
        g_string_append(next, rest);
        g_string_free(out, TRUE);
        out = next;
    }
    return g_string_free(out, FALSE);
}
