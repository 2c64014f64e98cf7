// The answer of a query: a forest of result items, and the count of the items made for
// it (which a caller can compare with what it shows to see how much was filtered out).
#include "sorvane.h"

#include "private/check.hpp"
#include "private/fundamental.hpp"
#include "private/query.hpp"

using namespace sorvane;

// Keeps the list of a query's top items and makes new items on request. Making an item and listing
// it are separate steps: sorvane_query_result_new_result_item ties it to its symbol and parent and
// counts it, and sorvane_query_result_add_result_item puts it in the list. An item made but not
// added therefore still counts, and adding one leaves the count alone.
struct _SorvaneQueryResultPrivate {
    ValaList *children = nullptr; // owns its items

    ~_SorvaneQueryResultPrivate() { list_clear(children); }
};

namespace {

struct QueryResultFrame {
    using Instance = SorvaneQueryResult;
    using Class = SorvaneQueryResultClass;
    using Private = SorvaneQueryResultPrivate;
    static constexpr const char *type_name = "SorvaneQueryResult";
    static constexpr const char *type_macro = "SORVANE_TYPE_QUERY_RESULT";

    static void init(SorvaneQueryResult *self) noexcept {
        self->priv->children = new_result_item_list();
    }
};

using Frame = Fundamental<QueryResultFrame>;

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_query_result, sorvane_, query_result)

SorvaneQueryResult *sorvane_query_result_construct(GType object_type) {
    return Frame::create(object_type);
}

SorvaneQueryResult *sorvane_query_result_new(void) {
    return sorvane_query_result_construct(SORVANE_TYPE_QUERY_RESULT);
}

// The result keeps no hold on the new item; the reference goes to the caller, who decides whether
// to list it.
SorvaneResultItem *sorvane_query_result_new_result_item(SorvaneQueryResult *self,
                                                         SorvaneResultItem *parent,
                                                         SorvaneSymbol *symbol) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(symbol != NULL, nullptr);
    SorvaneResultItem *item = sorvane_result_item_new();
    sorvane_result_item_set_symbol(item, symbol);
    sorvane_result_item_set_parent(item, parent);
    self->items_created++;
    return item;
}

void sorvane_query_result_add_result_item(SorvaneQueryResult *self, SorvaneResultItem *item) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(item != NULL);
    // The list can be null after sorvane_query_result_set_children was given null, so the factory
    // goes along for making a new one.
    list_add_lazily(self->priv->children, item, new_result_item_list);
}

// Returns the result's own list without taking a reference for the caller; a later
// sorvane_query_result_set_children lets go of it.
ValaList *sorvane_query_result_get_children(SorvaneQueryResult *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->children;
}

void sorvane_query_result_set_children(SorvaneQueryResult *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // The reference is taken before the old list is let go: if value is the current list and this
    // is its last hold, the other order would free it first.
    if (value) vala_iterable_ref(value);
    list_clear(self->priv->children);
    self->priv->children = value;
}

gboolean sorvane_query_result_get_is_empty(SorvaneQueryResult *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return list_size(self->priv->children) == 0;
}
