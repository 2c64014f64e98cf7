// A source to be parsed: a path, its kind and, for a live buffer, its text.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/fundamental.hpp"
#include "private/ref.hpp"

using namespace sorvane;

// Holds one source to parse and settles its kind when it is built: an explicit kind is kept, while
// AUTO is resolved from the path's suffix. Construction logs bad input but still returns an item.
// A copy goes through the same constructor, then gets its own duplicate of the text.
struct _SorvaneSourceItemPrivate {
    GStr path;
};

namespace {

struct SourceItemFrame {
    using Instance = SorvaneSourceItem;
    using Class = SorvaneSourceItemClass;
    using Private = SorvaneSourceItemPrivate;
    static constexpr const char *type_name = "SorvaneSourceItem";
    static constexpr const char *type_macro = "SORVANE_TYPE_SOURCE_ITEM";

    static void finalize(SorvaneSourceItem *self) noexcept {
        g_free(self->content);
        // g_free accepts NULL, but the unref function does not, so an item without a context needs
        // this test.
        if (self->context) vala_code_context_unref(self->context);
    }
};

using Frame = Fundamental<SourceItemFrame>;

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_source_item, sorvane_, source_item)

SorvaneSourceType sorvane_source_item_get_source_type(const gchar *path) {
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, SORVANE_SOURCE_TYPE_AUTO);
    // The match is case-sensitive and looks only at the end: "lib/foo.vapi" gives VAPI, "FOO.VALA"
    // gives UNKNOWN.
    if (g_str_has_suffix(path, ".vapi")) return SORVANE_SOURCE_TYPE_VAPI;
    if (g_str_has_suffix(path, ".gs")) return SORVANE_SOURCE_TYPE_GENIE;
    if (g_str_has_suffix(path, ".vala")) return SORVANE_SOURCE_TYPE_VALA;
    return SORVANE_SOURCE_TYPE_UNKNOWN;
}

SorvaneSourceItem *sorvane_source_item_construct(GType object_type, const gchar *path,
                                                 SorvaneSourceType source_type) {
    SorvaneSourceItem *self = Frame::create(object_type);
    if (path == nullptr && source_type == SORVANE_SOURCE_TYPE_AUTO)
        g_critical("sourceitem:54: You have to specified either a path or a source_type");
    // g_strdup returns NULL for NULL, so an item with an explicit kind may have no path.
    self->priv->path.reset(g_strdup(path));
    // An explicit kind beats the suffix: "a.vapi" passed with VALA stays VALA.
    if (source_type != SORVANE_SOURCE_TYPE_AUTO) {
        self->source_type = source_type;
    } else {
        self->source_type = sorvane_source_item_get_source_type(path);
        if (self->source_type == SORVANE_SOURCE_TYPE_UNKNOWN)
            g_critical("sourceitem:61: Cannot determine the source type");
    }
    return self;
}

SorvaneSourceItem *sorvane_source_item_new(const gchar *path, SorvaneSourceType source_type) {
    return sorvane_source_item_construct(SORVANE_TYPE_SOURCE_ITEM, path, source_type);
}

// The string still belongs to the item; callers must not free it.
const gchar *sorvane_source_item_get_path(SorvaneSourceItem *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->path.get();
}

SorvaneSourceItem *sorvane_source_item_copy(SorvaneSourceItem *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    // The stored kind is passed on, so a copied UNKNOWN is not AUTO and is neither resolved nor
    // logged again.
    SorvaneSourceItem *copy = sorvane_source_item_new(self->priv->path.get(), self->source_type);
    // Each item frees its own content in finalize, so sharing the pointer would free it twice.
    copy->content = g_strdup(self->content);
    copy->is_glib = self->is_glib;
    return copy;
}
