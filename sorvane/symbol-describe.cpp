// The texts that describe a symbol: its declaration line (plain, and with the member name
// in bold markup), its information text with a translated kind heading, and its access
// and binding words. Everything is built on request; nothing is cached.
#include "sorvane.h"

#include <cstring>

#include "private/check.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;

namespace {

const char *access_word(unsigned access) noexcept {
    switch (access) {
    case SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE: return "private";
    case SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL: return "internal";
    case SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED: return "protected";
    case SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC: return "public";
    default: return "unknown";
    }
}

const char *binding_word(unsigned binding) noexcept {
    switch (binding) {
    case SORVANE_MEMBER_BINDING_INSTANCE: return "";
    case SORVANE_MEMBER_BINDING_CLASS: return "class";
    case SORVANE_MEMBER_BINDING_STATIC: return "static";
    default: return "unknown";
    }
}

// Members show their name in bold in the markup declaration.
bool is_member_kind(unsigned member_type) noexcept {
    switch (member_type) {
    case SORVANE_MEMBER_TYPE_FIELD:
    case SORVANE_MEMBER_TYPE_PROPERTY:
    case SORVANE_MEMBER_TYPE_SIGNAL:
    case SORVANE_MEMBER_TYPE_CREATION_METHOD:
    case SORVANE_MEMBER_TYPE_CONSTRUCTOR:
    case SORVANE_MEMBER_TYPE_METHOD:
    case SORVANE_MEMBER_TYPE_DELEGATE:
        return true;
    default:
        return false;
    }
}

// Kinds that are called, and so always show their parameter list.
bool is_callable_kind(unsigned member_type) noexcept {
    switch (member_type) {
    case SORVANE_MEMBER_TYPE_SIGNAL:
    case SORVANE_MEMBER_TYPE_CREATION_METHOD:
    case SORVANE_MEMBER_TYPE_METHOD:
    case SORVANE_MEMBER_TYPE_DELEGATE:
        return true;
    default:
        return false;
    }
}

void append(GString *out, const char *text) noexcept {
    if (text) g_string_append(out, text);
}

void append_type(GString *out, SorvaneDataType *type) noexcept {
    GStr text(sorvane_data_type_get_description(type));
    append(out, text.get());
}

// Descriptions of a list of data types joined by `separator`. Joining (rather than
// cutting a trailing separator) keeps a present but empty list from eating into the
// text before it.
void append_types(GString *out, const DataTypeList &types, const char *separator) noexcept {
    bool first = true;
    for (SorvaneDataType *type : view<SorvaneDataType>(types)) {
        if (!first) g_string_append(out, separator);
        first = false;
        append_type(out, type);
    }
}

// The first child named "new", whatever its kind (the class's default constructor).
SorvaneSymbol *default_constructor(SorvaneSymbol *self) noexcept {
    for (SorvaneSymbol *child : view<SorvaneSymbol>(self->priv->children)) {
        const char *name = child->priv->name;
        if (name && std::strcmp(name, "new") == 0) return child;
    }
    return nullptr;
}

gchar *build_description(SorvaneSymbol *self, bool markup) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    GString *out = g_string_sized_new(64);

    if (p->member_type != SORVANE_MEMBER_TYPE_ENUM_VALUE) {
        g_string_append(out, access_word(p->access));
        g_string_append_c(out, ' ');
        const char *binding = binding_word(self->binding);
        if (*binding) {
            g_string_append(out, binding);
            g_string_append_c(out, ' ');
        }
    }
    if (p->return_type) {
        if (p->member_type == SORVANE_MEMBER_TYPE_CONSTRUCTOR) {
            g_string_append(out, "constructor: ");
        } else {
            append_type(out, p->return_type);
            g_string_append_c(out, ' ');
        }
    }
    const char *display_name = sorvane_symbol_get_display_name(self);
    if (markup && is_member_kind(p->member_type)) {
        g_string_append(out, "<b>");
        append(out, display_name);
        g_string_append(out, "</b>");
    } else {
        append(out, display_name);
    }
    if (ValaList *type_parameters = p->generic_type_arguments()) {
        g_string_append(out, "&lt;");
        bool first = true;
        for (SorvaneSymbol *parameter : view<SorvaneSymbol>(type_parameters)) {
            if (!first) g_string_append(out, ", ");
            first = false;
            append(out, parameter->priv->name);
        }
        g_string_append(out, "&gt;");
    }
    bool parentheses = p->parameters || is_callable_kind(p->member_type);
    if (parentheses) g_string_append(out, " (");
    append_types(out, p->parameters, ", ");
    if (parentheses) g_string_append_c(out, ')');
    if (p->base_types) {
        g_string_append(out, " : ");
        append_types(out, p->base_types, ", ");
    }
    return g_string_free(out, FALSE);
}

} // namespace

gchar *sorvane_symbol_get_access_string(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return g_strdup(access_word(self->priv->access));
}

gchar *sorvane_symbol_get_binding_string(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return g_strdup(binding_word(self->binding));
}

gchar *sorvane_symbol_get_description(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return build_description(self, false);
}

gchar *sorvane_symbol_get_markup_description(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return build_description(self, true);
}

gchar *sorvane_symbol_get_info(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return sorvane_symbol_build_info(self);
}

gchar *sorvane_symbol_build_info(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SorvaneSymbolPrivate *p = self->priv;

    // A class is introduced by its default constructor, which shows how to create one.
    if (p->member_type == SORVANE_MEMBER_TYPE_CLASS)
        if (SorvaneSymbol *constructor = default_constructor(self))
            return sorvane_symbol_build_info(constructor);

    GString *generic_part = g_string_new(nullptr);
    if (ValaList *type_parameters = p->generic_type_arguments()) {
        g_string_append(generic_part, "&lt;");
        bool first = true;
        for (SorvaneSymbol *parameter : view<SorvaneSymbol>(type_parameters)) {
            if (!first) g_string_append(generic_part, ", ");
            first = false;
            GStr text(sorvane_symbol_get_description(parameter));
            append(generic_part, text.get());
        }
        g_string_append(generic_part, "&gt;");
    }

    // Up to two parameters stay on the declaration line; more get a line each.
    int n = list_size(p->parameters);
    bool one_per_line = n > 2;
    GString *parameter_part = g_string_new(nullptr);
    append_types(parameter_part, p->parameters, one_per_line ? ",\n" : ", ");

    GStr kind(sorvane_utils_symbols_get_symbol_type_description(
        static_cast<SorvaneMemberType>(p->member_type)));
    GStr return_text;
    if (p->return_type) {
        if (p->member_type == SORVANE_MEMBER_TYPE_CREATION_METHOD)
            kind.reset(g_strdup(g_dgettext("kelbo", "Class")));
        else
            return_text.reset(sorvane_data_type_get_description(p->return_type));
    }

    const char *display_name = sorvane_symbol_get_display_name(self);
    if (!display_name) display_name = "";
    gchar *text = g_strdup_printf("%s: %s\n\n%s%s<b>%s</b> %s (%s%s)", kind ? kind.get() : "",
                                  display_name, return_text ? return_text.get() : "",
                                  one_per_line ? "\n" : " ", display_name, generic_part->str,
                                  one_per_line ? "\n" : "", parameter_part->str);
    g_string_free(generic_part, TRUE);
    g_string_free(parameter_part, TRUE);

    // Only callables keep the parentheses: for the others the last three characters go,
    // which for a symbol without parameters are the blank and the two parentheses.
    if (!is_callable_kind(p->member_type)) {
        std::size_t length = std::strlen(text);
        text[length >= 3 ? length - 3 : 0] = '\0';
    }
    return text;
}
