// One node of a query's answer: a symbol of the model and the items found under it.
//
// An item holds a reference on its symbol, so an answer the editor still shows stays
// safe to read after the model changed under it (a merge or a file removal); the symbol
// may then be detached from the tree, but it is never freed memory. The parent is a
// plain back pointer: parents own their children, not the other way round.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/fundamental.hpp"
#include "private/query.hpp"

using namespace sorvane;

struct _SorvaneResultItemPrivate {
    ValaList *children = nullptr;        // owns its items
    Ref<SorvaneSymbol> symbol;
    SorvaneResultItem *parent = nullptr; // not owned

    ~_SorvaneResultItemPrivate() { list_clear(children); }
};

namespace {

struct ResultItemFrame {
    using Instance = SorvaneResultItem;
    using Class = SorvaneResultItemClass;
    using Private = SorvaneResultItemPrivate;
    static constexpr const char *type_name = "SorvaneResultItem";
    static constexpr const char *type_macro = "SORVANE_TYPE_RESULT_ITEM";

    static void init(SorvaneResultItem *self) noexcept {
        self->priv->children = new_result_item_list();
    }

    // A child the caller still holds outlives this item: it must not point back at
    // freed memory, so it becomes a top item.
    static void finalize(SorvaneResultItem *self) noexcept {
        for (SorvaneResultItem *child : view<SorvaneResultItem>(self->priv->children))
            if (child->priv->parent == self) child->priv->parent = nullptr;
    }
};

using Frame = Fundamental<ResultItemFrame>;

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_result_item, sorvane_, result_item)

SorvaneResultItem *sorvane_result_item_construct(GType object_type) {
    return Frame::create(object_type);
}

SorvaneResultItem *sorvane_result_item_new(void) {
    return sorvane_result_item_construct(SORVANE_TYPE_RESULT_ITEM);
}

void sorvane_result_item_add_result_item(SorvaneResultItem *self, SorvaneResultItem *item) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(item != NULL);
    list_add_lazily(self->priv->children, item, new_result_item_list);
}

SorvaneSymbol *sorvane_result_item_get_symbol(SorvaneResultItem *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->symbol.get();
}

void sorvane_result_item_set_symbol(SorvaneResultItem *self, SorvaneSymbol *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->symbol = retain(value);
}

SorvaneResultItem *sorvane_result_item_get_parent(SorvaneResultItem *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->parent;
}

void sorvane_result_item_set_parent(SorvaneResultItem *self, SorvaneResultItem *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->parent = value;
}

ValaList *sorvane_result_item_get_children(SorvaneResultItem *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->children;
}

void sorvane_result_item_set_children(SorvaneResultItem *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (value) vala_iterable_ref(value);
    list_clear(self->priv->children);
    self->priv->children = value;
}
