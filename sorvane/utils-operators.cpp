// The texts of the expression operators, as default values of parameters show them.
#include "sorvane.h"

#include <iterator>

namespace {

// A value libvala may add later has no text of ours: show its registered nick, and
// its number when even the type system does not know it.
gchar *enum_nick(GType type, int value) {
    auto *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
    const GEnumValue *known = g_enum_get_value(klass, value);
    gchar *text = known ? g_strdup(known->value_nick) : g_strdup_printf("%d", value);
    g_type_class_unref(klass);
    return text;
}

constexpr const char *binary_texts[] = {
    "",   "+",  "-", "*",  "/",  "%",  "<<", ">>", "<",  ">",  "<=",
    ">=", "==", "!=", "&", "|", "^", "&&", "||", "in", "??",
};

constexpr const char *unary_texts[] = {"", "+", "-", "!", "~", "++", "--", "ref", "out"};

} // namespace

gchar *sorvane_utils_binary_operator_to_string(ValaBinaryOperator op) {
    auto index = static_cast<unsigned>(op);
    if (index < std::size(binary_texts)) return g_strdup(binary_texts[index]);
    return enum_nick(vala_binary_operator_get_type(), op);
}

gchar *sorvane_utils_unary_operator_to_string(ValaUnaryOperator op) {
    auto index = static_cast<unsigned>(op);
    if (index < std::size(unary_texts)) return g_strdup(unary_texts[index]);
    return enum_nick(vala_unary_operator_get_type(), op);
}
