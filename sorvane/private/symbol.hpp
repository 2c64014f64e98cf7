// The symbol's private part, shared by the symbol's modules (symbol.cpp,
// symbol-lookup.cpp, symbol-generics.cpp, symbol-describe.cpp).
//
// A model of the GLib, GObject, GIO and GTK bindings holds tens of thousands of
// symbols, so the private part is kept small: the fields every symbol uses sit in
// the record itself; those only a few symbols carry (a display name, the signal
// type, type parameters, specialized copies, the generic parent) sit in a side
// record that is allocated on the first write. Read them through the accessors
// below (null when the side record is absent); write them through rare().
//
// Owned fields are raw pointers released by the destructor, which the object frame
// runs when the symbol is finalised (after the teardown has unlinked it).
#pragma once

#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <glib-object.h>
#include "sorvane.h"

#include "list.hpp"
#include "ref.hpp"

namespace sorvane {

struct SymbolRare {
    char *display_name = nullptr;               // owned copy
    SorvaneDataType *symbol_type = nullptr;     // owned reference (signals only)
    ValaList *specialized_symbols = nullptr;    // owns its elements
    ValaList *generic_type_arguments = nullptr; // owns its elements
    SorvaneSymbol *generic_parent = nullptr;    // not owned

    SymbolRare() noexcept = default;
    SymbolRare(const SymbolRare &) = delete;
    SymbolRare &operator=(const SymbolRare &) = delete;
    ~SymbolRare();
};

// Property ids, numbered from 1 in the order of the property table.
enum SymbolProp : unsigned {
    SYMBOL_PROP_0,
    SYMBOL_PROP_PARENT,
    SYMBOL_PROP_CHILDREN,
    SYMBOL_PROP_RESOLVED_TARGETS,
    SYMBOL_PROP_GENERIC_PARENT,
    SYMBOL_PROP_NAME,
    SYMBOL_PROP_FULLY_QUALIFIED_NAME,
    SYMBOL_PROP_RETURN_TYPE,
    SYMBOL_PROP_MEMBER_TYPE,
    SYMBOL_PROP_SOURCE_REFERENCES,
    SYMBOL_PROP_PARAMETERS,
    SYMBOL_PROP_LOCAL_VARIABLES,
    SYMBOL_PROP_BASE_TYPES,
    SYMBOL_PROP_GENERIC_TYPE_ARGUMENTS,
    SYMBOL_PROP_IS_GENERIC_TYPE_ARGUMENT,
    SYMBOL_PROP_ACCESS,
    SYMBOL_PROP_IS_ROOT,
    SYMBOL_PROP_SYMBOL_TYPE,
    SYMBOL_PROP_STATIC_CHILD_COUNT,
    SYMBOL_PROP_CREATION_METHOD_CHILD_COUNT,
    SYMBOL_PROP_HAS_CHILDREN,
    SYMBOL_PROP_HAS_RESOLVED_TARGETS,
    SYMBOL_PROP_HAS_PARAMETERS,
    SYMBOL_PROP_HAS_GENERIC_TYPE_ARGUMENTS,
    SYMBOL_PROP_HAS_LOCAL_VARIABLES,
    SYMBOL_PROP_HAS_BASE_TYPES,
    SYMBOL_PROP_HAS_SOURCE_REFERENCES,
    SYMBOL_PROP_HAS_STATIC_CHILD,
    SYMBOL_PROP_HAS_CREATION_METHOD_CHILD,
    SYMBOL_PROP_IS_STATIC,
    SYMBOL_PROP_DESCRIPTION,
    SYMBOL_PROP_MARKUP_DESCRIPTION,
    SYMBOL_PROP_INFO,
    SYMBOL_PROP_DISPLAY_NAME,
    SYMBOL_PROP_ACCESS_STRING,
    SYMBOL_PROP_BINDING_STRING,
    SYMBOL_PROP_HAS_SPECIALIZED_SYMBOLS,
    SYMBOL_N_PROPS
};

// Bumped whenever a symbol that is, or has below it, a symbol entered in a symbol table
// is renamed or moved, so that the code DOM knows when its keys may be stale.
unsigned symbol_rename_epoch() noexcept;
// Marks `symbol` and its ancestors as having a keyed symbol below them.
void symbol_note_keyed(SorvaneSymbol *symbol) noexcept;

// Appends the fully qualified name of `symbol` to `out`, as
// sorvane_symbol_get_fully_qualified_name would give it (a missing name reads "(null)"),
// without allocating when `out` has room: the resolver builds a key this way for every
// scope of every name it looks up.
void symbol_append_full_name(SorvaneSymbol *symbol, std::string &out) noexcept;

// The installed specifications, filled by the class initialisation.
extern GParamSpec *symbol_pspecs[SYMBOL_N_PROPS];

// A symbol's own lists are SlimLists (list.hpp). The library reads them through the
// accessors below, never through the public getters, which turn them into array lists
// for good.

} // namespace sorvane

struct _SorvaneSymbolPrivate {
    SorvaneSymbol *parent = nullptr;          // not owned
    char *name = nullptr;                     // owned shared string; null for the root
    SorvaneDataType *return_type = nullptr;   // owned reference
    sorvane::SymbolList children;
    sorvane::SourceReferenceList source_references;
    sorvane::DataTypeList parameters;
    sorvane::DataTypeList local_variables;
    sorvane::DataTypeList base_types;
    sorvane::SymbolRare *rare_ = nullptr;     // owned; see above
    std::uint8_t member_type = SORVANE_MEMBER_TYPE_NONE;
    std::uint8_t access = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL;
    bool is_generic_type_argument = false;
    // Set once this symbol or one below it (by the parent chain) has been entered in a
    // symbol table: renaming or moving it may then leave a table key stale.
    bool keyed_below = false;
    // Set while the symbol itself has an entry in its code DOM's table (codedom.cpp).
    bool keyed = false;
    // Set while the symbol is being finalised: nothing may take a reference on it or
    // notify its properties any more.
    bool finalizing = false;
    // Set once the teardown is done, ahead of the finalization (see SymbolTeardown).
    bool torn_down = false;
    // Set while the code DOM keeps the symbol among the referrers bound through a using
    // directive or the GLib fallback (codedom.cpp).
    bool late_bound = false;
    // Set for good once the symbol is made a specialized copy of a generic symbol: a copy
    // released from its generic symbol is still a copy when it dies.
    bool specialized = false;
    // Set while sorvane_symbol_copy builds the symbol: nobody else can hold it yet, so
    // its setters have no one to notify.
    bool quiet = false;
    // How many slots of source files' symbol lists hold the symbol, all files together;
    // stops counting at 255. Only a symbol counted more than once can be listed twice
    // in one file (see source_file_unlist_symbol).
    std::uint8_t file_listings = 0;
    // Where the symbol was last put in a source file's symbol list (appended, or moved
    // by a close-up): a removal in bulk checks that slot before searching (see
    // source_file_unlist_symbol). Only a hint: other removals move the list under it, and
    // a symbol listed in several files keeps the slot of one. Fits beside the flags.
    std::int32_t file_slot = -1;

    _SorvaneSymbolPrivate() noexcept = default;
    _SorvaneSymbolPrivate(const _SorvaneSymbolPrivate &) = delete;
    _SorvaneSymbolPrivate &operator=(const _SorvaneSymbolPrivate &) = delete;
    ~_SorvaneSymbolPrivate();

    // Readers of the rarely present fields.
    const char *display_name() const noexcept { return rare_ ? rare_->display_name : nullptr; }
    SorvaneDataType *symbol_type() const noexcept { return rare_ ? rare_->symbol_type : nullptr; }
    ValaList *specialized_symbols() const noexcept {
        return rare_ ? rare_->specialized_symbols : nullptr;
    }
    ValaList *generic_type_arguments() const noexcept {
        return rare_ ? rare_->generic_type_arguments : nullptr;
    }
    SorvaneSymbol *generic_parent() const noexcept {
        return rare_ ? rare_->generic_parent : nullptr;
    }

    // The side record for writing, created on first use.
    sorvane::SymbolRare &rare() noexcept {
        if (!rare_) rare_ = new sorvane::SymbolRare();
        return *rare_;
    }
    // Releases all owned fields (idempotent).
    void release() noexcept;
};

namespace sorvane {

// Notifies a property of a live symbol. A symbol being finalised emits nothing: the
// object system would take a reference on it to dispatch the notification.
// Every setter of every symbol passes through here, so the instance is handed over as
// the GObject it starts with instead of through a checked cast; `self` is a symbol by
// type already.
inline void symbol_notify(SorvaneSymbol *self, SymbolProp prop) noexcept {
    if (!self->priv->finalizing && !self->priv->quiet)
        g_object_notify_by_pspec(&self->parent_instance, symbol_pspecs[prop]);
}

// A symbol's lists, for reading inside the library.
inline SymbolList &symbol_children(SorvaneSymbol *self) noexcept { return self->priv->children; }
inline SourceReferenceList &symbol_source_references(SorvaneSymbol *self) noexcept {
    return self->priv->source_references;
}
inline DataTypeList &symbol_parameters(SorvaneSymbol *self) noexcept {
    return self->priv->parameters;
}
inline DataTypeList &symbol_local_variables(SorvaneSymbol *self) noexcept {
    return self->priv->local_variables;
}
inline DataTypeList &symbol_base_types(SorvaneSymbol *self) noexcept {
    return self->priv->base_types;
}

// True for a symbol whose binding has the static bit.
inline bool symbol_is_static(const SorvaneSymbol *self) noexcept {
    return (self->binding & SORVANE_MEMBER_BINDING_STATIC) != 0;
}

// The generic symbol (or one enclosing it) bound a data type anew since copies of it were
// made: every holder bound to such a copy, or to a copy made from one, is unbound and
// goes back on the unresolved list, so that it gets a copy of the symbol as it is now;
// the old copies, left without referrers, go.
void symbol_refresh_copies(SorvaneSymbol *generic) noexcept;
// Releases the copies that only cycles of copies still hold: the links among them are
// cut, and each goes as a copy without referrers does. Returns the holds that keep them
// until then, in the order they are to be dropped: a large copy takes a while to go, and
// the caller lets them go a budget at a time.
std::vector<Ref<SorvaneSymbol>> symbol_release_copy_cycles() noexcept;

class SliceBudget;

// The same, a budget at a time (a generic type that thousands of holders use has as many
// copies): the copies are refreshed in the order symbol_refresh_copies takes them.
class CopyRefresh {
public:
    explicit CopyRefresh(SorvaneSymbol *generic) noexcept;
    // True once every copy is refreshed.
    bool step(SliceBudget &budget) noexcept;

private:
    std::vector<Ref<SorvaneSymbol>> copies_;  // held until the end: no address is reused
    std::size_t next_ = 0;
    std::size_t released_ = 0;
    std::unordered_set<SorvaneSymbol *> seen_;
};

// Unbinds the referrers of `target` from it, as its teardown does first, a budget at a
// time: a fundamental type of a binding file has tens of thousands. The target must stay
// alive until the release is done.
class ReferrerRelease {
public:
    explicit ReferrerRelease(SorvaneSymbol *target) noexcept;
    ~ReferrerRelease();  // does what is left in one go
    ReferrerRelease(const ReferrerRelease &) = delete;
    ReferrerRelease &operator=(const ReferrerRelease &) = delete;
    // True once done.
    bool step(SliceBudget &budget) noexcept;

private:
    void release(SorvaneSymbol *referrer) noexcept;

    SorvaneSymbol *target_;
    ValaList *referrers_;  // held for the walk
    std::size_t walked_ = 0;
    std::vector<SorvaneSymbol *> released_;
    // Links of referrers to copies they no longer hold, each end with a reference.
    std::vector<std::pair<SorvaneSymbol *, SorvaneSymbol *>> links_;
    std::size_t checked_ = 0;
    std::size_t dropped_ = 0;
};

// The teardown of a symbol that only `symbol` still holds (a file's teardown took it out
// of the model), done before its finalization and a budget at a time: a fundamental type
// of a binding file has tens of thousands of referrers, a generic one hundreds of copies.
// The steps and their order are those of sorvane_symbol_destroy_thyself; its referrers
// let go of it, then its children and its copies go one at a time. Dropping the hold
// then only frees it.
class SymbolTeardown {
public:
    explicit SymbolTeardown(Ref<SorvaneSymbol> symbol) noexcept;
    ~SymbolTeardown();  // does what is left in one go
    SymbolTeardown(const SymbolTeardown &) = delete;
    SymbolTeardown &operator=(const SymbolTeardown &) = delete;
    // True once done.
    bool step(SliceBudget &budget) noexcept;

private:
    Ref<SorvaneSymbol> symbol_;
    std::optional<ReferrerRelease> referrers_;
    std::vector<SorvaneSymbol *> members_;  // children, then copies: a reference each
    std::size_t next_ = 0;
    bool copies_ = false;
};
// True for a symbol worth taking down that way, and that may be: not one made for a
// specialized copy, whose teardown follows its copy's.
bool symbol_tears_down_ahead(SorvaneSymbol *symbol) noexcept;

// A slot of a source file's symbol list took or let go of the symbol.
inline void note_file_listing(SorvaneSymbol *symbol) noexcept {
    std::uint8_t &n = symbol->priv->file_listings;
    if (n < 255) ++n;
}
inline void note_file_unlisting(SorvaneSymbol *symbol) noexcept {
    std::uint8_t &n = symbol->priv->file_listings;
    if (n > 0 && n < 255) --n;
}

// While a BulkRemovalScope is open, links dropped from long referrer lists leave holes
// there, closed up when the outermost scope ends (symbol.cpp).
void symbol_begin_bulk_links() noexcept;
void symbol_end_bulk_links() noexcept;
void symbol_forget_holes(ValaList *referrers) noexcept;
// The symbols bound to `target` (its `resolved_targets`), with any holes closed up, for
// a reader that hands the list out or walks it across slices; other readers pass over
// the holes (null slots).
ValaList *symbol_referrers(SorvaneSymbol *target) noexcept;

// `target` lost its table entry to a namesake: what was bound to it, or through it, is
// unbound and goes back on the unresolved list, to find what the name holds now.
void symbol_release_referrers(SorvaneSymbol *target) noexcept;
// Unbinds the data types of `member`'s referrers whose path runs through it (`e.inner`
// bound to the type the member `inner` holds), after the member's own type was unbound:
// they read that type, and must take what it binds to next. Returns those referrers (to
// be visited again), and theirs in turn when one was itself such a member. `before` is
// called with each such referrer just before it is unbound.
std::vector<SorvaneSymbol *> symbol_unbind_paths_through(
    SorvaneSymbol *member, const std::function<void(SorvaneSymbol *)> &before) noexcept;
} // namespace sorvane

// Internal operations of the symbol, shared by its modules.

namespace sorvane {
// sorvane_symbol_new for a symbol whose setters notify nobody until its quiet flag is
// cleared (a symbol under construction: a specialized copy, a merged symbol until it
// joins its parent).
SorvaneSymbol *symbol_new_quiet(const char *name, SorvaneMemberType member_type) noexcept;
// The same with the name (shared) and member type of `original`.
SorvaneSymbol *symbol_new_quiet_like(SorvaneSymbol *original) noexcept;
// sorvane_symbol_add_child for a symbol made just now that nothing can reach yet (no
// parent, no children): it can be no ancestor of `self`, so the walks up the tree that
// refuse a cycle are left out.
void symbol_add_new_child(SorvaneSymbol *self, SorvaneSymbol *child) noexcept;
// sorvane_symbol_specialize_generic_symbol with the type arguments of a data type.
void symbol_specialize(SorvaneSymbol *self, const DataTypeList &types) noexcept;
} // namespace sorvane

// Renames the symbol (generic specialisation); notifies "name".
void sorvane_symbol_set_name(SorvaneSymbol *self, const gchar *value) noexcept;
// Shares `value` as the symbol's own type (copying); takes a reference, no notification.
void sorvane_symbol_set_symbol_type(SorvaneSymbol *self, SorvaneDataType *value) noexcept;
// Unbinds the symbol's data types whose written name starts with the segment `name`, or
// that are bound to a symbol of that name (and
// the containers of such type arguments), so that the next resolver run binds them
// afresh; drops the links nothing is bound through any more. True when one was unbound.
// The symbol's own type going unbound takes along the data types that stand for it (a
// local whose initializer tells nothing reads as its method's type).
bool sorvane_symbol_unbind_name(SorvaneSymbol *self, const char *name) noexcept;
// Gives the members of a specialized copy (recursively) the bindings of the original's
// members where the copy's data types are still unbound copies of them: the resolver
// visits the copy itself, not its members.
// `bound`, when given, receives every data type this binds.
void sorvane_symbol_adopt_member_bindings(SorvaneSymbol *copy, SorvaneSymbol *original,
                                          std::vector<SorvaneDataType *> *bound = nullptr) noexcept;
namespace sorvane {
class SliceBudget;
// The same a member of the copy at a time, from the member `*next` on: a copy of a large
// class has hundreds. True once every member has adopted; `*next` tells how far it came.
bool symbol_adopt_member_bindings_step(SorvaneSymbol *copy, SorvaneSymbol *original, int *next,
                                       std::vector<SorvaneDataType *> *bound,
                                       SliceBudget &budget) noexcept;
} // namespace sorvane
// Clears every binding of the symbol's data types to `target`.
void sorvane_symbol_unresolve_symbols_of_target(SorvaneSymbol *self,
                                                SorvaneSymbol *target) noexcept;
