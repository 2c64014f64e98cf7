// Type parameters, specialized copies and deep copies of symbols.
//
// A generic symbol owns its type parameters (generic_type_arguments) and the copies the
// resolver specializes from it (specialized_symbols). A specialized copy points at its
// parent like any member, but no children list holds it: its generic symbol does.
#include <utility>

#include "sorvane.h"

#include "private/check.hpp"
#include "private/datatype.hpp"
#include "private/list.hpp"
#include "private/slices.hpp"
#include "private/symbol.hpp"

namespace {

using sorvane::list_size;
using sorvane::symbol_notify;
using sorvane::view;

// Takes a reference for the length of an operation that may drop the list's, unless
// the symbol is already being finalised (its list entries are gone by then, and a
// finalising object must not be revived).
class HoldSymbol {
public:
    explicit HoldSymbol(SorvaneSymbol *symbol) noexcept
        : symbol_(symbol->priv->finalizing ? nullptr : symbol) {
        if (symbol_) g_object_ref(symbol_);
    }
    ~HoldSymbol() {
        if (symbol_) g_object_unref(symbol_);
    }
    HoldSymbol(const HoldSymbol &) = delete;
    HoldSymbol &operator=(const HoldSymbol &) = delete;

private:
    SorvaneSymbol *symbol_;
};

// Binding a data type of `holder` to `target` outside the resolver still has to be
// recorded as a resolution link, or the binding would outlive `target`.
void link_binding(SorvaneSymbol *holder, SorvaneSymbol *target) noexcept {
    if (target && target != holder &&
        target != reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID))
        sorvane_symbol_add_resolved_target(target, holder);
}

bool names_type(SorvaneDataType *type, const char *generic_type_name) noexcept {
    return type && g_strcmp0(type->priv->type_name, generic_type_name) == 0;
}

// A variable typed by the type parameter takes the concrete type's name and symbol and
// keeps its own name: a parameter `T item` of a list of strings reads `string item`.
void substitute_variable(SorvaneSymbol *holder, SorvaneDataType *variable,
                         SorvaneDataType *type) noexcept {
    sorvane_data_type_set_type_name(variable, type->priv->type_name);
    sorvane_data_type_set_symbol(variable, type->priv->symbol);
    link_binding(holder, type->priv->symbol);
}

void substitute_return_type(SorvaneSymbol *holder, SorvaneDataType *type) noexcept {
    sorvane_symbol_set_return_type(holder, type);
    link_binding(holder, type->priv->symbol);
}

// Replaces the type parameter named `generic_type_name` by `type` in the return types,
// parameters and variables of `symbol` and of its members.
void resolve_generic_type(SorvaneSymbol *symbol, const char *generic_type_name,
                          SorvaneDataType *type) noexcept {
    SORVANE_RETURN_IF_FAIL(symbol != NULL);
    SORVANE_RETURN_IF_FAIL(generic_type_name != NULL);
    SORVANE_RETURN_IF_FAIL(type != NULL);
    SorvaneSymbolPrivate *priv = symbol->priv;

    if (names_type(priv->return_type, generic_type_name)) substitute_return_type(symbol, type);
    for (SorvaneSymbol *child : view<SorvaneSymbol>(priv->children)) {
        if (names_type(child->priv->return_type, generic_type_name))
            substitute_return_type(child, type);
        for (SorvaneDataType *par : view<SorvaneDataType>(child->priv->parameters))
            if (names_type(par, generic_type_name)) substitute_variable(child, par, type);
        if (child->priv->children) resolve_generic_type(child, generic_type_name, type);
    }
    for (SorvaneDataType *variable : view<SorvaneDataType>(priv->local_variables))
        if (names_type(variable, generic_type_name)) substitute_variable(symbol, variable, type);
    for (SorvaneDataType *par : view<SorvaneDataType>(priv->parameters))
        if (names_type(par, generic_type_name)) substitute_variable(symbol, par, type);
}

// Appends `symbol` to the symbol list of `file` without registering it in the code
// DOM: a copy shares its original's table entry.
void list_in_file(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept {
    ValaList *symbols = sorvane_source_file_get_symbols(file);
    if (!symbols) {
        symbols = sorvane::new_pointer_list();
        sorvane_source_file_set_symbols(file, symbols);
        vala_iterable_unref(symbols);
    }
    sorvane::list_add(symbols, symbol);
    sorvane::note_file_listing(symbol);
    symbol->priv->file_slot = sorvane::list_size(symbols) - 1;
}

// A member of the copy takes the binding its original has, where the copy's data type
// is still the unbound copy of that original's (the type parameter substitution left
// it alone).
void adopt_binding(SorvaneSymbol *holder, SorvaneDataType *copied, SorvaneDataType *original,
                   std::vector<SorvaneDataType *> *bound) noexcept {
    if (!copied || !original || copied->priv->symbol || !original->priv->symbol) return;
    if (g_strcmp0(copied->priv->type_name, original->priv->type_name) != 0) return;
    sorvane_data_type_set_symbol(copied, original->priv->symbol);
    if (bound) bound->push_back(copied);
    link_binding(holder, original->priv->symbol);
    const sorvane::DataTypeList &copied_args = copied->priv->generic_types();
    const sorvane::DataTypeList &original_args = original->priv->generic_types();
    for (int i = 0; i < copied_args.size() && i < original_args.size(); i++)
        adopt_binding(holder, copied_args.at(i), original_args.at(i), bound);
}

void adopt_list_bindings(SorvaneSymbol *holder, const sorvane::DataTypeList &copied,
                         const sorvane::DataTypeList &original,
                         std::vector<SorvaneDataType *> *bound) noexcept {
    for (int i = 0; i < copied.size() && i < original.size(); i++)
        adopt_binding(holder, copied.at(i), original.at(i), bound);
}

// The member `c` of a copy takes the bindings of `o`, the original's member at its place,
// and so do its own members.
void adopt_member(SorvaneSymbol *c, SorvaneSymbol *o, std::vector<SorvaneDataType *> *bound) noexcept {
    // Statement bodies hold nothing a member of the copy is completed with.
    if (g_strcmp0(c->priv->name, o->priv->name) != 0 || !c->priv->name || c->priv->name[0] == '!')
        return;
    adopt_binding(c, c->priv->return_type, o->priv->return_type, bound);
    adopt_list_bindings(c, c->priv->parameters, o->priv->parameters, bound);
    adopt_list_bindings(c, c->priv->base_types, o->priv->base_types, bound);
    if (c->priv->children) sorvane_symbol_adopt_member_bindings(c, o, bound);
}

} // namespace

void sorvane_symbol_adopt_member_bindings(SorvaneSymbol *copy, SorvaneSymbol *original,
                                          std::vector<SorvaneDataType *> *bound) noexcept {
    SORVANE_RETURN_IF_FAIL(copy != NULL);
    SORVANE_RETURN_IF_FAIL(original != NULL);
    const sorvane::SymbolList &copied = copy->priv->children;
    const sorvane::SymbolList &originals = original->priv->children;
    if (copied.size() != originals.size()) return;
    for (int i = 0; i < copied.size(); i++) adopt_member(copied.at(i), originals.at(i), bound);
}

bool sorvane::symbol_adopt_member_bindings_step(SorvaneSymbol *copy, SorvaneSymbol *original,
                                                int *next, std::vector<SorvaneDataType *> *bound,
                                                SliceBudget &budget) noexcept {
    const sorvane::SymbolList &copied = copy->priv->children;
    const sorvane::SymbolList &originals = original->priv->children;
    if (copied.size() != originals.size()) return true;
    while (*next < copied.size()) {
        const int i = (*next)++;
        adopt_member(copied.at(i), originals.at(i), bound);
        if (budget.spent() && *next < copied.size()) return false;
    }
    return true;
}

namespace {

// Specialization by a list of types, of either kind of list.
template <typename Types> void specialize_with(SorvaneSymbol *self, const Types &types) noexcept {
    ValaList *arguments = self->priv->generic_type_arguments();
    for (int i = 0; i < types.size() && i < list_size(arguments); i++) {
        auto *argument = sorvane::list_at<SorvaneSymbol>(arguments, i);
        auto *type = types[i];
        sorvane::GStr key(sorvane_symbol_get_fully_qualified_name(argument));
        const char *generic_type_name = key ? key.get() : argument->priv->name;
        resolve_generic_type(self, generic_type_name, type);
        // The merger writes a type parameter as the source does, by its plain name
        // ("G", not "Demo.Bag.G"), so members typed by it are found under that name too.
        if (type && argument->priv->name && g_strcmp0(argument->priv->name, generic_type_name) != 0)
            resolve_generic_type(self, argument->priv->name, type);
        // resolve_generic_type has reported a missing type; there is nothing to
        // rename the parameter to.
        if (!type) continue;
        sorvane_symbol_set_name(argument, type->priv->type_name);
        substitute_return_type(argument, type);
    }
}

// A specialization copies whole classes, members and all, on a load's main loop. Nobody
// can hold the copy or anything in it before it is handed out, so the notifications of
// their setters are skipped until then: the copy and every symbol below it are built
// quiet, and speak up together at the end.
SorvaneSymbol *copy_quietly(SorvaneSymbol *self) noexcept {
    SorvaneSymbolPrivate *priv = self->priv;
    SorvaneSymbol *copy = sorvane::symbol_new_quiet_like(self);

    sorvane_symbol_set_parent(copy, priv->parent);
    if (priv->return_type) {
        SorvaneDataType *type = sorvane_data_type_copy(priv->return_type);
        sorvane_symbol_set_return_type(copy, type);
        sorvane_data_type_unref(type);
    }
    sorvane_symbol_set_access(copy, static_cast<SorvaneSymbolAccessibility>(priv->access));
    copy->binding = self->binding;
    copy->is_virtual = self->is_virtual;
    copy->is_abstract = self->is_abstract;
    copy->overrides = self->overrides;
    // A signal copy already holds the shared signal type from its construction.
    if (priv->symbol_type() != copy->priv->symbol_type())
        sorvane_symbol_set_symbol_type(copy, priv->symbol_type());
    copy->static_child_count = self->static_child_count;
    copy->creation_method_child_count = self->creation_method_child_count;

    for (SorvaneSymbol *child : view<SorvaneSymbol>(priv->children)) {
        SorvaneSymbol *child_copy = copy_quietly(child);
        sorvane_symbol_add_child(copy, child_copy);
        g_object_unref(child_copy);
    }
    for (SorvaneSourceReference *reference : priv->source_references) {
        sorvane_symbol_add_source_reference(copy, reference);
        if (SorvaneSourceFile *file = sorvane_source_reference_get_file(reference))
            list_in_file(file, copy);
    }
    using AddFn = void (*)(SorvaneSymbol *, SorvaneDataType *);
    const std::pair<const sorvane::DataTypeList *, AddFn> members[] = {
        {&priv->parameters, sorvane_symbol_add_parameter},
        {&priv->local_variables, sorvane_symbol_add_local_variable},
        {&priv->base_types, sorvane_symbol_add_base_type},
    };
    for (const auto &[list, add] : members) {
        for (SorvaneDataType *type : *list) {
            SorvaneDataType *type_copy = sorvane_data_type_copy(type);
            add(copy, type_copy);
            sorvane_data_type_unref(type_copy);
        }
    }
    for (SorvaneSymbol *argument : view<SorvaneSymbol>(priv->generic_type_arguments())) {
        SorvaneSymbol *argument_copy = copy_quietly(argument);
        sorvane_symbol_add_generic_type_argument(copy, argument_copy);
        g_object_unref(argument_copy);
    }
    return copy;
}

// Lets a copy made by copy_quietly, and everything in it, notify again.
void speak_up(SorvaneSymbol *copy) noexcept {
    copy->priv->quiet = false;
    for (SorvaneSymbol *child : copy->priv->children) speak_up(child);
    for (SorvaneSymbol *argument : view<SorvaneSymbol>(copy->priv->generic_type_arguments()))
        speak_up(argument);
}

} // namespace

extern "C" {

ValaList *sorvane_symbol_get_generic_type_arguments(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->generic_type_arguments();
}

gboolean sorvane_symbol_get_has_generic_type_arguments(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->generic_type_arguments() != nullptr;
}

void sorvane_symbol_set_generic_type_arguments(SorvaneSymbol *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // A symbol without type parameters gets no side record for an absent list.
    if (value || self->priv->rare_) {
        if (value) vala_iterable_ref(value);
        ValaList *old = std::exchange(self->priv->rare().generic_type_arguments, value);
        if (old) vala_iterable_unref(old);
    }
    symbol_notify(self, sorvane::SYMBOL_PROP_GENERIC_TYPE_ARGUMENTS);
}

void sorvane_symbol_add_generic_type_argument(SorvaneSymbol *self, SorvaneSymbol *sym) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(sym != NULL);
    if (G_UNLIKELY(sym == self)) {
        SORVANE_FAIL_CHECK(__func__, "sym != self");
        return;
    }
    // An ancestor held by its descendant would own itself, and the parent chain would
    // become a cycle that the fully qualified name never leaves.
    for (SorvaneSymbol *s = self->priv->parent; s; s = s->priv->parent) {
        if (G_UNLIKELY(s == sym)) {
            SORVANE_FAIL_CHECK(__func__, "sym is not an ancestor of self");
            return;
        }
    }
    if (!self->priv->generic_type_arguments()) {
        ValaList *list = sorvane::new_symbol_list();
        sorvane_symbol_set_generic_type_arguments(self, list);
        vala_iterable_unref(list);
    }
    sorvane::list_add(self->priv->generic_type_arguments(), sym);
    sorvane_symbol_set_is_generic_type_argument(sym, TRUE);
    sorvane_symbol_set_parent(sym, self);
}

void sorvane_symbol_remove_generic_type_argument(SorvaneSymbol *self,
                                                 SorvaneSymbol *sym) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(sym != NULL);
    if (G_UNLIKELY(sym == self)) {
        SORVANE_FAIL_CHECK(__func__, "sym != self");
        return;
    }
    ValaList *list = self->priv->generic_type_arguments();
    if (!list) return;
    HoldSymbol hold(sym);
    bool removed = vala_collection_remove(reinterpret_cast<ValaCollection *>(list), sym);
    // Only a symbol that was one of our type parameters loses us as its parent; a
    // child of ours passed here by mistake keeps its place in the tree.
    if (removed && sym->priv->parent == self) sorvane_symbol_set_parent(sym, nullptr);
    if (list_size(list) == 0) sorvane_symbol_set_generic_type_arguments(self, nullptr);
}

gboolean sorvane_symbol_get_is_generic_type_argument(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->is_generic_type_argument;
}

void sorvane_symbol_set_is_generic_type_argument(SorvaneSymbol *self, gboolean value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->is_generic_type_argument = value != FALSE;
    symbol_notify(self, sorvane::SYMBOL_PROP_IS_GENERIC_TYPE_ARGUMENT);
}

SorvaneSymbol *sorvane_symbol_get_generic_type_argument(SorvaneSymbol *self,
                                                        const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    // The type parameters of every enclosing symbol are in scope.
    for (SorvaneSymbol *s = self; s; s = s->priv->parent)
        for (SorvaneSymbol *argument : view<SorvaneSymbol>(s->priv->generic_type_arguments()))
            if (g_strcmp0(argument->priv->name, name) == 0)
                return static_cast<SorvaneSymbol *>(g_object_ref(argument));
    return nullptr;
}

SorvaneSymbol *sorvane_symbol_get_generic_parent(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->generic_parent();
}

void sorvane_symbol_set_generic_parent(SorvaneSymbol *self, SorvaneSymbol *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (value || self->priv->rare_) self->priv->rare().generic_parent = value;
    if (value) self->priv->specialized = true;
    symbol_notify(self, sorvane::SYMBOL_PROP_GENERIC_PARENT);
}

gboolean sorvane_symbol_get_has_specialized_symbols(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->specialized_symbols() != nullptr;
}

void sorvane_symbol_add_specialized_symbol(SorvaneSymbol *self, SorvaneSymbol *item) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // A null entry would sit in the list for good and break every walk over the copies.
    SORVANE_RETURN_IF_FAIL(item != NULL);
    if (G_UNLIKELY(item == self)) {
        SORVANE_FAIL_CHECK(__func__, "item != self");
        return;
    }
    sorvane::list_add_lazily(self->priv->rare().specialized_symbols, item,
                             sorvane::new_symbol_list);
    sorvane_symbol_set_generic_parent(item, self);
}

void sorvane_symbol_remove_specialized_symbol(SorvaneSymbol *self, SorvaneSymbol *item) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(item != NULL);
    if (G_UNLIKELY(item == self)) {
        SORVANE_FAIL_CHECK(__func__, "item != self");
        return;
    }
    HoldSymbol hold(item);
    if (self->priv->rare_)
        sorvane::list_remove_and_drop_if_empty(self->priv->rare_->specialized_symbols, item);
    // Cleared even when the list did not hold it: a generic parent outlived by its
    // copy would leave the copy pointing into freed memory.
    if (item->priv->generic_parent() == self) sorvane_symbol_set_generic_parent(item, nullptr);
}

void sorvane_symbol_specialize_generic_symbol(SorvaneSymbol *self, ValaList *types) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(types != NULL);
    specialize_with(self, sorvane::view<SorvaneDataType>(types));
}

SorvaneSymbol *sorvane_symbol_copy(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SorvaneSymbol *copy = copy_quietly(self);
    speak_up(copy);
    return copy;
}

} // extern "C"

void sorvane::symbol_specialize(SorvaneSymbol *self, const DataTypeList &types) noexcept {
    specialize_with(self, types);
}
