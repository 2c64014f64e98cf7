// A type as written in a source, reduced to a plain type name with modifier flags, and
// optionally bound to the symbol it names.
#include "sorvane.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "private/check.hpp"
#include "private/datatype.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/shared-string.hpp"

using namespace sorvane;

sorvane::DataTypeRare::~DataTypeRare() {
    g_free(default_expression);
    shared_free(written_type_name);
    if (source_reference) sorvane_source_reference_unref(source_reference);
}

const sorvane::DataTypeList _SorvaneDataTypePrivate::no_types;

namespace {
// Directives are changed on the main thread, but a model may be dropped elsewhere.
std::atomic<unsigned> directive_change_count{0};
}

unsigned sorvane::directive_changes() noexcept {
    return directive_change_count.load(std::memory_order_relaxed);
}

void sorvane::note_directive_changed() noexcept {
    directive_change_count.fetch_add(1, std::memory_order_relaxed);
}

void sorvane::data_type_mark_directive(SorvaneDataType *type) noexcept {
    type->priv->set(DATA_TYPE_DIRECTIVE, true);
}

_SorvaneDataTypePrivate::~_SorvaneDataTypePrivate() {
    shared_free(type_name);
    shared_free(name);
    delete rare_;
}

SORVANE_FUNDAMENTAL_DEFINE(DataTypeFrame, sorvane_data_type, sorvane_, data_type)

namespace {

bool is_numeric_word(std::string_view part) noexcept {
    return part == "int" || part == "float" || part == "double";
}

// A name made only of the words int, float and double joined by dots stands for one
// number type: the first word, unless that is int and a float or double follows. The
// result is a view into `value`; nothing is allocated.
std::string_view simplify_numeric(std::string_view value) noexcept {
    if (value.find('.') == std::string_view::npos) return value;
    std::string_view result;
    bool have_result = false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = value.find('.', start);
        std::string_view part =
            value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!is_numeric_word(part)) return value;
        if (!have_result) {
            result = part;
            have_result = true;
        } else if (result == "int" && part != "int") {
            result = part;
        }
        if (end == std::string_view::npos) return result;
        start = end + 1;
    }
}

// Walks the modifiers of a simplified name: calls `flag(byte)` for each modifier byte at
// depth 0 and `keep(byte)` for each byte that belongs to the plain name. Everything
// inside brackets or angle brackets is dropped.
template <typename Flag, typename Keep>
void scan_modifiers(std::string_view name, Flag flag, Keep keep) noexcept {
    int depth = 0;
    for (char c : name) {
        if (depth == 0) {
            switch (c) {
            case '*': case '?': case '!':
                flag(c);
                break;
            case '[': case '<':
                flag(c);
                depth = 1;
                break;
            default:
                keep(c);
            }
        } else if (c == '[' || c == '<') {
            ++depth;
        } else if (c == ']' || c == '>') {
            --depth;
        }
    }
}

// True when `type` is `self` or holds it somewhere among its type arguments: adding it
// would make the type its own argument, a reference cycle that descriptions and copies
// would follow without end.
bool contains_type(SorvaneDataType *type, SorvaneDataType *self) noexcept {
    if (type == self) return true;
    for (SorvaneDataType *arg : view<SorvaneDataType>(type->priv->generic_types()))
        if (contains_type(arg, self)) return true;
    return false;
}

// Appends the descriptions of a list of data types, separated by ", ".
void append_descriptions(GString *out, const DataTypeList &types) noexcept;

void append_description(GString *out, SorvaneDataType *self) noexcept {
    SorvaneDataTypePrivate *p = self->priv;
    if (p->has(DATA_TYPE_ELLIPSIS)) {
        g_string_append(out, "...");
        return;
    }
    if (p->has(DATA_TYPE_OUT))
        g_string_append(out, "out ");
    else if (p->has(DATA_TYPE_REF))
        g_string_append(out, "ref ");
    if (p->has(DATA_TYPE_DYNAMIC)) g_string_append(out, "dynamic ");
    if (p->symbol) {
        GStr fqn(sorvane_symbol_get_fully_qualified_name(p->symbol));
        g_string_append(out, fqn ? fqn.get() : "(null)");
    } else {
        g_string_append(out, p->type_name ? p->type_name : "(null)");
        g_string_append_c(out, '!');
    }
    if (p->has(DATA_TYPE_POINTER)) g_string_append_c(out, '*');
    if (p->has(DATA_TYPE_ARRAY)) g_string_append(out, "[]");
    if (const DataTypeList &args = p->generic_types(); args.present()) {
        g_string_append(out, "&lt;");
        append_descriptions(out, args);
        g_string_append(out, "&gt;");
    }
    if (p->has(DATA_TYPE_NULLABLE)) g_string_append_c(out, '?');
    if (p->name && *p->name) {
        g_string_append_c(out, ' ');
        g_string_append(out, p->name);
    }
    const char *expr = p->default_expression();
    if (expr && *expr) {
        g_string_append(out, " = ");
        g_string_append(out, expr);
    }
}

void append_descriptions(GString *out, const DataTypeList &types) noexcept {
    bool first = true;
    for (SorvaneDataType *type : types) {
        if (!first) g_string_append(out, ", ");
        first = false;
        append_description(out, type);
    }
}

} // namespace

SorvaneDataType *sorvane_data_type_construct(GType object_type, const gchar *type_name,
                                             const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(type_name != NULL, nullptr);
    SorvaneDataType *self = DataTypeFrame::create(object_type);
    self->priv->name = shared_strdup(name);
    sorvane_data_type_set_type_name(self, type_name);
    return self;
}

SorvaneDataType *sorvane_data_type_new(const gchar *type_name, const gchar *name) {
    return sorvane_data_type_construct(SORVANE_TYPE_DATA_TYPE, type_name, name);
}

void sorvane_data_type_set_type_name(SorvaneDataType *self, const gchar *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SorvaneDataTypePrivate *p = self->priv;
    if (G_UNLIKELY(p->has(DATA_TYPE_DIRECTIVE))) note_directive_changed();
    if (G_UNLIKELY(value == nullptr)) {
        SORVANE_FAIL_CHECK(__func__, "type_name != NULL");
        shared_free(std::exchange(p->type_name, nullptr));
        return;
    }

    // The merger reduces every type it meets, so this runs once per data type of the
    // model: the reduction reads the name in place in one pass, writing the plain name
    // into a buffer on the stack (or, for a very long name, straight into the result),
    // and allocates only the result, not even that when it is the name already stored.
    std::string_view simplified = simplify_numeric(value);
    if (value[std::strcspn(value, "*?![<")] == '\0') {
        // No modifier: the plain name is the simplified one, and no flag changes.
        if (p->type_name && std::string_view(p->type_name) == simplified) return;
        shared_free(std::exchange(p->type_name, shared_strndup(simplified.data(), simplified.size())));
        return;
    }
    char local[256];
    char *out = simplified.size() < sizeof local
                    ? local
                    : static_cast<char *>(g_malloc(simplified.size() + 1));
    std::uint16_t flags = p->flags;
    std::size_t length = 0;
    scan_modifiers(
        simplified,
        [&](char c) {
            switch (c) {
            case '*': flags |= DATA_TYPE_POINTER; break;
            case '?': flags |= DATA_TYPE_NULLABLE; break;
            case '!': flags &= std::uint16_t(~DATA_TYPE_NULLABLE); break;
            case '[': flags |= DATA_TYPE_ARRAY; break;
            case '<': flags |= DATA_TYPE_GENERIC; break;
            }
        },
        [&](char c) { out[length++] = c; });
    out[length] = '\0';
    p->flags = flags;

    if (p->type_name && std::strcmp(p->type_name, out) == 0) {
        if (out != local) g_free(out);
        return;
    }
    char *reduced = shared_strndup(out, length);
    if (out != local) g_free(out);
    shared_free(std::exchange(p->type_name, reduced));
}

const gchar *sorvane_data_type_get_type_name(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->type_name;
}

SorvaneSymbol *sorvane_data_type_get_symbol(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->symbol;
}

void sorvane_data_type_set_symbol(SorvaneDataType *self, SorvaneSymbol *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SorvaneDataTypePrivate *p = self->priv;
    if (G_UNLIKELY(p->has(DATA_TYPE_DIRECTIVE)) && !value && p->symbol) note_directive_changed();
    p->symbol = value;
}

const gchar *sorvane_data_type_get_name(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->name;
}

void sorvane_data_type_set_name(SorvaneDataType *self, const gchar *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    shared_free(std::exchange(self->priv->name, shared_strdup(value)));
}

#define SORVANE_DATA_TYPE_FLAG_ACCESSORS(prop, bit)                                     \
    gboolean sorvane_data_type_get_##prop(SorvaneDataType *self) {                      \
        SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);                                \
        return self->priv->has(bit);                                                    \
    }                                                                                   \
    void sorvane_data_type_set_##prop(SorvaneDataType *self, gboolean value) {          \
        SORVANE_RETURN_IF_FAIL(self != NULL);                                           \
        if (G_UNLIKELY(self->priv->has(DATA_TYPE_DIRECTIVE))) note_directive_changed(); \
        self->priv->set(bit, value);                                                    \
    }

SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_array, DATA_TYPE_ARRAY)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_pointer, DATA_TYPE_POINTER)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_generic, DATA_TYPE_GENERIC)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_nullable, DATA_TYPE_NULLABLE)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_out, DATA_TYPE_OUT)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_ref, DATA_TYPE_REF)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_dynamic, DATA_TYPE_DYNAMIC)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_ellipsis, DATA_TYPE_ELLIPSIS)
SORVANE_DATA_TYPE_FLAG_ACCESSORS(is_iterator, DATA_TYPE_ITERATOR)

#undef SORVANE_DATA_TYPE_FLAG_ACCESSORS

const gchar *sorvane_data_type_get_default_expression(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->default_expression();
}

void sorvane_data_type_set_default_expression(SorvaneDataType *self, const gchar *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (!value && !self->priv->rare_) return;
    g_free(std::exchange(self->priv->rare().default_expression, g_strdup(value)));
}

SorvaneSourceReference *sorvane_data_type_get_source_reference(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->source_reference();
}

void sorvane_data_type_set_source_reference(SorvaneDataType *self, SorvaneSourceReference *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (!value && !self->priv->rare_) return;
    if (value) sorvane_source_reference_ref(value);
    SorvaneSourceReference *old = std::exchange(self->priv->rare().source_reference, value);
    if (old) sorvane_source_reference_unref(old);
}

ValaList *sorvane_data_type_get_generic_types(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->rare_ ? self->priv->rare_->generic_types.list() : nullptr;
}

void sorvane_data_type_set_generic_types(SorvaneDataType *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    for (SorvaneDataType *type : view<SorvaneDataType>(value)) {
        if (G_UNLIKELY(contains_type(type, self))) {
            SORVANE_FAIL_CHECK(__func__, "type != self");
            return;
        }
    }
    if (!value && !self->priv->rare_) return;
    self->priv->rare().generic_types.set(value);
}

gboolean sorvane_data_type_get_has_generic_types(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->generic_types().present();
}

void sorvane_data_type_add_generic_type(SorvaneDataType *self, SorvaneDataType *type) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(type != NULL);
    if (G_UNLIKELY(contains_type(type, self))) {
        SORVANE_FAIL_CHECK(__func__, "type != self");
        return;
    }
    self->priv->rare().generic_types.add(type);
}

void sorvane_data_type_remove_generic_type(SorvaneDataType *self, SorvaneDataType *type) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(type != NULL);
    if (!self->priv->rare_) return;
    // The list may hold the last reference to `type`; the caller's keeps it alive.
    self->priv->rare_->generic_types.remove(type);
}

gboolean sorvane_data_type_get_unresolved(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    SorvaneDataTypePrivate *p = self->priv;
    return p->type_name != nullptr && p->symbol == nullptr && !p->has(DATA_TYPE_GENERIC);
}

gchar *sorvane_data_type_get_description(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    GString *out = g_string_sized_new(32);
    append_description(out, self);
    return g_string_free(out, FALSE);
}

SorvaneDataType *sorvane_data_type_copy(SorvaneDataType *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SorvaneDataTypePrivate *p = self->priv;
    // A copy takes the stored name and all nine flags as they are, so reducing the name
    // again would only be overwritten: the fields are copied directly. The copy is never
    // bound.
    SorvaneDataType *copy = DataTypeFrame::create(SORVANE_TYPE_DATA_TYPE);
    SorvaneDataTypePrivate *c = copy->priv;
    c->type_name = shared_ref(p->type_name);
    c->name = shared_ref(p->name);
    // A copy is nobody's using directive.
    c->flags = std::uint16_t(p->flags & ~DATA_TYPE_DIRECTIVE);
    sorvane_data_type_set_default_expression(copy, p->default_expression());
    for (SorvaneDataType *arg : view<SorvaneDataType>(p->generic_types())) {
        SorvaneDataType *arg_copy = sorvane_data_type_copy(arg);
        c->rare().generic_types.add(arg_copy);
        sorvane_data_type_unref(arg_copy);
    }
    sorvane_data_type_set_source_reference(copy, p->source_reference());
    return copy;
}
