// The node of the code model: identity, the parent/children tree with its two child
// counters, the member lists, the resolution links and the teardown that unlinks a
// symbol from every other object of the model before it is freed.
#include "sorvane.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "private/check.hpp"
#include "private/codedom.hpp"
#include "private/datatype.hpp"
#include "private/list.hpp"
#include "private/object.hpp"
#include "private/ref.hpp"
#include "private/shared-string.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/symbol.hpp"
#include "private/symbolresolver.hpp"

using namespace sorvane;

SorvaneVoidType *sorvane_symbol_VOID = nullptr;
SorvaneEllipsisType *sorvane_symbol_ELLIPSIS = nullptr;

namespace sorvane {

GParamSpec *symbol_pspecs[SYMBOL_N_PROPS];

ValaList *new_symbol_list() noexcept {
    return new_owning_list(SORVANE_TYPE_SYMBOL, reinterpret_cast<GBoxedCopyFunc>(g_object_ref),
                           g_object_unref);
}

ValaList *new_data_type_list() noexcept {
    return new_owning_list(SORVANE_TYPE_DATA_TYPE,
                           reinterpret_cast<GBoxedCopyFunc>(sorvane_data_type_ref),
                           sorvane_data_type_unref);
}

SymbolRare::~SymbolRare() {
    g_free(std::exchange(display_name, nullptr));
    if (SorvaneDataType *t = std::exchange(symbol_type, nullptr)) sorvane_data_type_unref(t);
    list_clear(specialized_symbols);
    list_clear(generic_type_arguments);
    generic_parent = nullptr;
}

// Counts renames and moves of symbols that have a keyed symbol at or below them. Symbols
// live on the main thread, but the counter is shared by every code DOM of the process.
std::atomic<unsigned> rename_epoch{0};

void note_rename() noexcept { rename_epoch.fetch_add(1, std::memory_order_relaxed); }

unsigned symbol_rename_epoch() noexcept { return rename_epoch.load(std::memory_order_relaxed); }

void symbol_note_keyed(SorvaneSymbol *symbol) noexcept {
    for (SorvaneSymbol *s = symbol; s && !s->priv->keyed_below; s = s->priv->parent)
        s->priv->keyed_below = true;
}

// Whether a symbol at or below `symbol` has a table entry now. The symbols of a file that
// goes leave the table before they leave their parents, so their moves leave no key
// stale and need not make the next run visit every leftover.
bool key_at_or_below(SorvaneSymbol *symbol) noexcept {
    SorvaneSymbolPrivate *p = symbol->priv;
    if (p->keyed) return true;
    if (!p->keyed_below) return false;
    for (SorvaneSymbol *child : p->children)
        if (key_at_or_below(child)) return true;
    for (SorvaneSymbol *argument : view<SorvaneSymbol>(p->generic_type_arguments()))
        if (key_at_or_below(argument)) return true;
    return false;
}

} // namespace sorvane

void _SorvaneSymbolPrivate::release() noexcept {
    // The order in which a finalised symbol lets go of what it owns.
    if (rare_) {
        g_free(std::exchange(rare_->display_name, nullptr));
        if (SorvaneDataType *t = std::exchange(rare_->symbol_type, nullptr))
            sorvane_data_type_unref(t);
    }
    children.clear();
    if (rare_) list_clear(rare_->specialized_symbols);
    shared_free(std::exchange(name, nullptr));
    if (SorvaneDataType *t = std::exchange(return_type, nullptr)) sorvane_data_type_unref(t);
    source_references.clear();
    parameters.clear();
    local_variables.clear();
    base_types.clear();
    delete std::exchange(rare_, nullptr);
    parent = nullptr;
}

_SorvaneSymbolPrivate::~_SorvaneSymbolPrivate() { release(); }

namespace sorvane {

ValaList *new_source_reference_list() noexcept {
    return new_owning_list(SORVANE_TYPE_SOURCE_REFERENCE,
                           reinterpret_cast<GBoxedCopyFunc>(sorvane_source_reference_ref),
                           sorvane_source_reference_unref);
}

} // namespace sorvane

namespace {

// The link lists of the members of specialized copies come and go by the ten thousand
// while a project loads (a copy made, then released when its holder binds anew), and a
// libvala array list costs as much to make and free as the symbol it sits on. An emptied
// one nobody else holds is kept for the next link instead. Main loop only, like the
// symbols; each thread keeps its own all the same. Symbols may still die after the
// thread's own objects are destroyed (a model dropped from a static at exit): the lists
// then go as they come.
struct LinkLists {
    static constexpr std::size_t kKept = 4096;
    static constexpr int kLongest = 16;
    std::vector<ValaList *> free;
};

thread_local LinkLists *link_lists = nullptr;
thread_local bool link_lists_gone = false;

struct LinkListsReaper {
    ~LinkListsReaper() {
        if (LinkLists *lists = std::exchange(link_lists, nullptr)) {
            for (ValaList *list : lists->free) vala_iterable_unref(list);
            delete lists;
        }
        link_lists_gone = true;
    }
};
thread_local LinkListsReaper link_lists_reaper;

LinkLists *kept_link_lists() noexcept {
    if (G_UNLIKELY(!link_lists) && !link_lists_gone) {
        (void)&link_lists_reaper;  // registers its destructor for this thread
        link_lists = new LinkLists();
    }
    return link_lists;
}

ValaList *new_link_list() noexcept {
    LinkLists *lists = kept_link_lists();
    if (!lists || lists->free.empty()) return new_pointer_list();
    ValaList *list = lists->free.back();
    lists->free.pop_back();
    return list;
}

// Lets go of a link list (the field becomes absent), keeping it when it is one of ours: a
// short pointing list that nobody else holds.
void drop_link_list(ValaList *&field) noexcept {
    ValaList *list = std::exchange(field, nullptr);
    if (!list) return;
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    LinkLists *lists = kept_link_lists();
    if (!lists || lists->free.size() >= LinkLists::kKept || !is_plain_array_list(list) ||
        g_atomic_int_get(&reinterpret_cast<ValaIterable *>(list)->ref_count) != 1 ||
        array->_items_length1 > LinkLists::kLongest ||
        vala_iterable_get_element_type(reinterpret_cast<ValaIterable *>(list)) != G_TYPE_POINTER) {
        vala_iterable_unref(list);
        return;
    }
    // A pointing list owns nothing: its slots are only cleared.
    for (int i = 0; i < array->_size; ++i) array->_items[i] = nullptr;
    array->_size = 0;
    lists->free.push_back(list);
}

} // namespace

namespace {

// Keeps a symbol alive for the length of an operation that may drop the last list
// reference to it. A symbol being finalised is not held: it is going away whatever
// happens, and the object system forbids new references to it.
class SymbolHold {
public:
    explicit SymbolHold(SorvaneSymbol *s) noexcept
        : p_(s && !s->priv->finalizing ? static_cast<SorvaneSymbol *>(g_object_ref(s))
                                       : nullptr) {}
    ~SymbolHold() {
        if (p_) g_object_unref(p_);
    }
    SymbolHold(const SymbolHold &) = delete;
    SymbolHold &operator=(const SymbolHold &) = delete;

private:
    SorvaneSymbol *p_;
};

// A source reference held for the length of one operation.
class ReferenceHold {
public:
    explicit ReferenceHold(SorvaneSourceReference *r) noexcept
        : p_(static_cast<SorvaneSourceReference *>(sorvane_source_reference_ref(r))) {}
    ~ReferenceHold() { sorvane_source_reference_unref(p_); }
    ReferenceHold(const ReferenceHold &) = delete;
    ReferenceHold &operator=(const ReferenceHold &) = delete;

private:
    SorvaneSourceReference *p_;
};

// True when `candidate` is `self` or one of its ancestors. Refusing those as children
// (and descendants as parents) keeps the parent chain acyclic, so the fully qualified
// name and the counter propagation always reach the root.
bool is_self_or_ancestor(SorvaneSymbol *self, SorvaneSymbol *candidate) noexcept {
    for (SorvaneSymbol *s = self; s; s = s->priv->parent)
        if (s == candidate) return true;
    return false;
}


// Unbinds `type` and, recursively, its type arguments from `target`; true when one of
// them was bound to it. Type arguments nest (HashTable<string, List<Foo>>), and each of
// them may point at the dying target.
//
// With `released` given, a type whose type argument was unbound loses its own binding
// too, and that binding is added to `released`: the container was looked up, or
// specialized, for an argument that is gone, and only binding it again as a whole binds
// the argument again. Its link to the old target is the caller's to drop.
template <typename Match>
bool unbind_matching(SorvaneDataType *type, const Match &match,
                     std::vector<SorvaneSymbol *> *released) noexcept {
    if (!type) return false;
    bool hit = false;
    for (SorvaneDataType *g : data_type_generic_types(type))
            hit = unbind_matching(g, match, released) || hit;
    SorvaneSymbol *bound = sorvane_data_type_get_symbol(type);
    if (match(type, bound)) {
        if (!bound) return true; // an unbound type argument: its container is bound again
        sorvane_data_type_set_symbol(type, nullptr);
        data_type_restore_written_name(type);
        if (released) released->push_back(bound);
        return true;
    }
    if (hit && bound && released) {
        sorvane_data_type_set_symbol(type, nullptr);
        data_type_restore_written_name(type);
        released->push_back(bound);
    }
    return hit;
}

// Unbinds `type` when one of the dotted parts of its name is `member`.
bool unbind_through(SorvaneDataType *type, const char *member,
                    std::vector<SorvaneSymbol *> *released) noexcept {
    const size_t length = strlen(member);
    return unbind_matching(
        type,
        [member, length](SorvaneDataType *t, SorvaneSymbol *bound) {
            const char *name = sorvane_data_type_get_type_name(t);
            if (!bound || !name) return false;
            for (const char *part = name;; ) {
                const char *dot = strchr(part, '.');
                size_t n = dot ? size_t(dot - part) : strlen(part);
                if (n == length && strncmp(part, member, n) == 0) return true;
                if (!dot) return false;
                part = dot + 1;
            }
        },
        released);
}

bool unbind_from(SorvaneDataType *type, SorvaneSymbol *target,
                 std::vector<SorvaneSymbol *> *released = nullptr) noexcept {
    return unbind_matching(
        type, [target](SorvaneDataType *, SorvaneSymbol *bound) { return bound && bound == target; },
        released);
}

// True when one of the symbol's data types, or one of their type arguments, is bound to
// `target`.
bool type_bound_to(SorvaneDataType *type, SorvaneSymbol *target) noexcept {
    if (!type) return false;
    if (sorvane_data_type_get_symbol(type) == target) return true;
    for (SorvaneDataType *g : data_type_generic_types(type))
            if (type_bound_to(g, target)) return true;
    return false;
}

bool bound_to(SorvaneSymbol *self, SorvaneSymbol *target) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    if (type_bound_to(p->return_type, target) || type_bound_to(p->symbol_type(), target))
        return true;
    for (DataTypeList *list : {&p->parameters, &p->local_variables, &p->base_types})
        for (SorvaneDataType *type : *list)
            if (type_bound_to(type, target)) return true;
    return false;
}

// A specialized copy is made for the data types bound to it and is kept by nothing else
// but its generic symbol's list: once the last of them lets go, it goes. Without this
// every re-merge of a file would leave its copies behind on generic symbols of other
// files.
// Copies that kept referrers, all of them inside copies: perhaps only a cycle of copies
// holds them, which the end of the resolver run checks. Not owning: a copy leaves the set
// in its teardown. All models live on the main thread, so one set serves them. Each
// keeps the number of its entry: the release takes them in that order, not in the
// order of their addresses, so that the model does not depend on the heap.
struct CycleCandidates {
    std::unordered_map<SorvaneSymbol *, std::uint64_t> entered;
    std::uint64_t next = 0;
    void insert(SorvaneSymbol *copy) { entered.try_emplace(copy, next++); }
    void erase(SorvaneSymbol *copy) { entered.erase(copy); }
};
CycleCandidates &cycle_candidates() {
    static CycleCandidates c;
    return c;
}
SorvaneSymbol *copy_enclosing(SorvaneSymbol *symbol) noexcept;
void release_unused_copy(SorvaneSymbol *copy) noexcept {
    // Asked of every target a link leaves, copy or not: a common type's long referrer
    // list is not read for it.
    SorvaneSymbol *generic = copy->priv->generic_parent();
    if (copy->priv->finalizing || !generic) return;
    if (copy->resolved_targets) {
        // Held by copies only: perhaps a cycle among copies (checked at the run's end).
        for (SorvaneSymbol *r : view<SorvaneSymbol>(copy->resolved_targets))
            if (r && !copy_enclosing(r)) return;
        cycle_candidates().insert(copy);
        return;
    }
    if (generic->priv->finalizing) return;
    sorvane_symbol_remove_specialized_symbol(generic, copy);
}

// The specialized copy a symbol is, or is a member of; null outside any copy.
SorvaneSymbol *copy_enclosing(SorvaneSymbol *symbol) noexcept {
    for (SorvaneSymbol *s = symbol; s; s = s->priv->parent)
        if (s->priv->generic_parent()) return s;
    return nullptr;
}

// The code DOM whose tables a symbol is entered in through its files, or null.
SorvaneCodeDom *code_dom_of(SorvaneSymbol *symbol) noexcept {
    for (SorvaneSourceReference *ref : symbol->priv->source_references)
        if (SorvaneSourceFile *file = sorvane_source_reference_get_file(ref))
            if (SorvaneCodeDom *codedom = sorvane_source_file_get_codedom(file)) return codedom;
    return nullptr;
}

void unbind_if_resolved(SorvaneDataType *type) noexcept {
    if (type && !sorvane_data_type_get_unresolved(type)) sorvane_data_type_set_symbol(type, nullptr);
}

// The data-type list family: parameters, local variables and base types.
// The first addition makes the list (one notification of `prop`); the removal that
// empties it drops it (another).
void data_type_list_add(SorvaneSymbol *self, DataTypeList &list, SymbolProp prop,
                        SorvaneDataType *item) noexcept {
    bool first = !list.present();
    list.add(item);
    if (first) symbol_notify(self, prop);
}

void data_type_list_remove(SorvaneSymbol *self, DataTypeList &list, SymbolProp prop,
                           SorvaneDataType *item) noexcept {
    if (!list.present()) return;
    list.remove(item);
    if (list.empty()) {
        list.clear();
        symbol_notify(self, prop);
    }
}

// Releases a list of symbols detached from a dying symbol. A symbol that only the list
// held is finalised while its back pointer still names the dying symbol (so its own
// teardown computes its full name and leaves the code DOM's table correctly); one that
// somebody else keeps alive is out of the model from now on, and loses the back
// pointer that would otherwise point into freed memory.
// `owned` holds one reference per listing; a symbol listed twice is released once.
// The symbols of `owned` (a reference each) once each: the references of the repeats are
// dropped.
std::vector<SorvaneSymbol *> once_each(std::vector<SorvaneSymbol *> owned) noexcept {
    // A symbol is listed twice only by a caller that added it twice: look for a repeat
    // in a sorted copy first, which costs no allocation per entry, and keep the list as
    // it is when there is none.
    if (owned.size() < 2) return owned;
    if (owned.size() == 2) {
        if (owned[0] != owned[1]) return owned;
    } else {
        std::vector<SorvaneSymbol *> sorted(owned);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return owned;
    }
    std::vector<SorvaneSymbol *> held;
    std::vector<SorvaneSymbol *> extra;
    std::unordered_set<SorvaneSymbol *> seen;
    held.reserve(owned.size());
    for (SorvaneSymbol *s : owned) (seen.insert(s).second ? held : extra).push_back(s);
    for (SorvaneSymbol *s : extra) g_object_unref(s);
    return held;
}

// Drops the reference on `s`, a child (or with `copies`, a copy) detached from `self`.
void release_one_detached(SorvaneSymbol *self, SorvaneSymbol *s, bool copies) noexcept {
    if (g_atomic_int_get(&G_OBJECT(s)->ref_count) > 1) {
        if (copies) {
            if (s->priv->generic_parent() == self) sorvane_symbol_set_generic_parent(s, nullptr);
            // A copy is listed by no parent: nothing would clear this pointer later.
            sorvane_symbol_set_parent(s, nullptr);
        } else if (s->priv->parent == self) {
            sorvane_symbol_set_parent(s, nullptr);
            // Its specialized copies share its parent without being listed here.
            for (SorvaneSymbol *copy : view<SorvaneSymbol>(s->priv->specialized_symbols()))
                if (copy->priv->parent == self) sorvane_symbol_set_parent(copy, nullptr);
        }
    }
    g_object_unref(s);
}

// ---- the object frame ----------------------------------------------------------------

struct PropDef {
    SymbolProp id;
    const char *name;
    char kind; // s: symbol, l: list, d: data type, t: string, b: boolean, i: integer,
               // m: member type, a: access flags
    bool writable;
};

constexpr PropDef prop_table[] = {
    {SYMBOL_PROP_PARENT, "parent", 's', true},
    {SYMBOL_PROP_CHILDREN, "children", 'l', false},
    {SYMBOL_PROP_RESOLVED_TARGETS, "resolved-targets", 'l', false},
    {SYMBOL_PROP_GENERIC_PARENT, "generic-parent", 's', true},
    {SYMBOL_PROP_NAME, "name", 't', false},
    {SYMBOL_PROP_FULLY_QUALIFIED_NAME, "fully-qualified-name", 't', false},
    {SYMBOL_PROP_RETURN_TYPE, "return-type", 'd', true},
    {SYMBOL_PROP_MEMBER_TYPE, "member-type", 'm', true},
    {SYMBOL_PROP_SOURCE_REFERENCES, "source-references", 'l', true},
    {SYMBOL_PROP_PARAMETERS, "parameters", 'l', true},
    {SYMBOL_PROP_LOCAL_VARIABLES, "local-variables", 'l', true},
    {SYMBOL_PROP_BASE_TYPES, "base-types", 'l', true},
    {SYMBOL_PROP_GENERIC_TYPE_ARGUMENTS, "generic-type-arguments", 'l', true},
    {SYMBOL_PROP_IS_GENERIC_TYPE_ARGUMENT, "is-generic-type-argument", 'b', true},
    {SYMBOL_PROP_ACCESS, "access", 'a', true},
    {SYMBOL_PROP_IS_ROOT, "is-root", 'b', false},
    {SYMBOL_PROP_SYMBOL_TYPE, "symbol-type", 'd', false},
    {SYMBOL_PROP_STATIC_CHILD_COUNT, "static-child-count", 'i', true},
    {SYMBOL_PROP_CREATION_METHOD_CHILD_COUNT, "creation-method-child-count", 'i', true},
    {SYMBOL_PROP_HAS_CHILDREN, "has-children", 'b', false},
    {SYMBOL_PROP_HAS_RESOLVED_TARGETS, "has-resolved-targets", 'b', false},
    {SYMBOL_PROP_HAS_PARAMETERS, "has-parameters", 'b', false},
    {SYMBOL_PROP_HAS_GENERIC_TYPE_ARGUMENTS, "has-generic-type-arguments", 'b', false},
    {SYMBOL_PROP_HAS_LOCAL_VARIABLES, "has-local-variables", 'b', false},
    {SYMBOL_PROP_HAS_BASE_TYPES, "has-base-types", 'b', false},
    {SYMBOL_PROP_HAS_SOURCE_REFERENCES, "has-source-references", 'b', false},
    {SYMBOL_PROP_HAS_STATIC_CHILD, "has-static-child", 'b', false},
    {SYMBOL_PROP_HAS_CREATION_METHOD_CHILD, "has-creation-method-child", 'b', false},
    {SYMBOL_PROP_IS_STATIC, "is-static", 'b', false},
    {SYMBOL_PROP_DESCRIPTION, "description", 't', false},
    {SYMBOL_PROP_MARKUP_DESCRIPTION, "markup-description", 't', false},
    {SYMBOL_PROP_INFO, "info", 't', false},
    {SYMBOL_PROP_DISPLAY_NAME, "display-name", 't', true},
    {SYMBOL_PROP_ACCESS_STRING, "access-string", 't', false},
    {SYMBOL_PROP_BINDING_STRING, "binding-string", 't', false},
    {SYMBOL_PROP_HAS_SPECIALIZED_SYMBOLS, "has-specialized-symbols", 'b', false},
};
static_assert(std::size(prop_table) == SYMBOL_N_PROPS - 1, "one entry per property");

GParamSpec *make_pspec(const PropDef &p) noexcept {
    switch (p.kind) {
    case 's': return props::object(p.name, SORVANE_TYPE_SYMBOL, p.writable);
    case 'l': return props::fundamental(p.name, vala_param_spec_iterable, VALA_TYPE_LIST, p.writable);
    case 'd':
        return props::fundamental(p.name, sorvane_param_spec_data_type, SORVANE_TYPE_DATA_TYPE,
                                  p.writable);
    case 't': return props::string(p.name, p.writable);
    case 'b': return props::boolean(p.name, p.writable);
    case 'i': return props::integer(p.name, p.writable);
    case 'm': return props::enumeration(p.name, SORVANE_TYPE_MEMBER_TYPE, p.writable);
    case 'a': return props::flag_set(p.name, SORVANE_TYPE_SYMBOL_ACCESSIBILITY, p.writable);
    }
    return nullptr;
}

void get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec) noexcept {
    auto *self = reinterpret_cast<SorvaneSymbol *>(object);
    switch (id) {
    case SYMBOL_PROP_PARENT: g_value_set_object(value, sorvane_symbol_get_parent(self)); break;
    case SYMBOL_PROP_CHILDREN: vala_value_set_iterable(value, sorvane_symbol_get_children(self)); break;
    case SYMBOL_PROP_RESOLVED_TARGETS:
        vala_value_set_iterable(value, sorvane_symbol_get_resolved_targets(self));
        break;
    case SYMBOL_PROP_GENERIC_PARENT:
        g_value_set_object(value, sorvane_symbol_get_generic_parent(self));
        break;
    case SYMBOL_PROP_NAME: g_value_set_string(value, sorvane_symbol_get_name(self)); break;
    case SYMBOL_PROP_FULLY_QUALIFIED_NAME:
        g_value_take_string(value, sorvane_symbol_get_fully_qualified_name(self));
        break;
    case SYMBOL_PROP_RETURN_TYPE:
        sorvane_value_set_data_type(value, sorvane_symbol_get_return_type(self));
        break;
    case SYMBOL_PROP_MEMBER_TYPE: g_value_set_enum(value, sorvane_symbol_get_member_type(self)); break;
    case SYMBOL_PROP_SOURCE_REFERENCES:
        vala_value_set_iterable(value, sorvane_symbol_get_source_references(self));
        break;
    case SYMBOL_PROP_PARAMETERS: vala_value_set_iterable(value, sorvane_symbol_get_parameters(self)); break;
    case SYMBOL_PROP_LOCAL_VARIABLES:
        vala_value_set_iterable(value, sorvane_symbol_get_local_variables(self));
        break;
    case SYMBOL_PROP_BASE_TYPES: vala_value_set_iterable(value, sorvane_symbol_get_base_types(self)); break;
    case SYMBOL_PROP_GENERIC_TYPE_ARGUMENTS:
        vala_value_set_iterable(value, sorvane_symbol_get_generic_type_arguments(self));
        break;
    case SYMBOL_PROP_IS_GENERIC_TYPE_ARGUMENT:
        g_value_set_boolean(value, sorvane_symbol_get_is_generic_type_argument(self));
        break;
    case SYMBOL_PROP_ACCESS: g_value_set_flags(value, sorvane_symbol_get_access(self)); break;
    case SYMBOL_PROP_IS_ROOT: g_value_set_boolean(value, sorvane_symbol_get_is_root(self)); break;
    case SYMBOL_PROP_SYMBOL_TYPE:
        sorvane_value_set_data_type(value, sorvane_symbol_get_symbol_type(self));
        break;
    case SYMBOL_PROP_STATIC_CHILD_COUNT:
        g_value_set_int(value, sorvane_symbol_get_static_child_count(self));
        break;
    case SYMBOL_PROP_CREATION_METHOD_CHILD_COUNT:
        g_value_set_int(value, sorvane_symbol_get_creation_method_child_count(self));
        break;
    case SYMBOL_PROP_HAS_CHILDREN: g_value_set_boolean(value, sorvane_symbol_get_has_children(self)); break;
    case SYMBOL_PROP_HAS_RESOLVED_TARGETS:
        g_value_set_boolean(value, sorvane_symbol_get_has_resolved_targets(self));
        break;
    case SYMBOL_PROP_HAS_PARAMETERS:
        g_value_set_boolean(value, sorvane_symbol_get_has_parameters(self));
        break;
    case SYMBOL_PROP_HAS_GENERIC_TYPE_ARGUMENTS:
        g_value_set_boolean(value, sorvane_symbol_get_has_generic_type_arguments(self));
        break;
    case SYMBOL_PROP_HAS_LOCAL_VARIABLES:
        g_value_set_boolean(value, sorvane_symbol_get_has_local_variables(self));
        break;
    case SYMBOL_PROP_HAS_BASE_TYPES:
        g_value_set_boolean(value, sorvane_symbol_get_has_base_types(self));
        break;
    case SYMBOL_PROP_HAS_SOURCE_REFERENCES:
        g_value_set_boolean(value, sorvane_symbol_get_has_source_references(self));
        break;
    case SYMBOL_PROP_HAS_STATIC_CHILD:
        g_value_set_boolean(value, sorvane_symbol_get_has_static_child(self));
        break;
    case SYMBOL_PROP_HAS_CREATION_METHOD_CHILD:
        g_value_set_boolean(value, sorvane_symbol_get_has_creation_method_child(self));
        break;
    case SYMBOL_PROP_IS_STATIC: g_value_set_boolean(value, sorvane_symbol_get_is_static(self)); break;
    case SYMBOL_PROP_DESCRIPTION: g_value_take_string(value, sorvane_symbol_get_description(self)); break;
    case SYMBOL_PROP_MARKUP_DESCRIPTION:
        g_value_take_string(value, sorvane_symbol_get_markup_description(self));
        break;
    case SYMBOL_PROP_INFO: g_value_take_string(value, sorvane_symbol_get_info(self)); break;
    case SYMBOL_PROP_DISPLAY_NAME: g_value_set_string(value, sorvane_symbol_get_display_name(self)); break;
    case SYMBOL_PROP_ACCESS_STRING:
        g_value_take_string(value, sorvane_symbol_get_access_string(self));
        break;
    case SYMBOL_PROP_BINDING_STRING:
        g_value_take_string(value, sorvane_symbol_get_binding_string(self));
        break;
    case SYMBOL_PROP_HAS_SPECIALIZED_SYMBOLS:
        g_value_set_boolean(value, sorvane_symbol_get_has_specialized_symbols(self));
        break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec) noexcept {
    auto *self = reinterpret_cast<SorvaneSymbol *>(object);
    auto list = [value] { return static_cast<ValaList *>(vala_value_get_iterable(value)); };
    switch (id) {
    case SYMBOL_PROP_PARENT:
        sorvane_symbol_set_parent(self, static_cast<SorvaneSymbol *>(g_value_get_object(value)));
        break;
    case SYMBOL_PROP_GENERIC_PARENT:
        sorvane_symbol_set_generic_parent(self,
                                          static_cast<SorvaneSymbol *>(g_value_get_object(value)));
        break;
    case SYMBOL_PROP_RETURN_TYPE:
        sorvane_symbol_set_return_type(
            self, static_cast<SorvaneDataType *>(sorvane_value_get_data_type(value)));
        break;
    case SYMBOL_PROP_MEMBER_TYPE:
        sorvane_symbol_set_member_type(self, static_cast<SorvaneMemberType>(g_value_get_enum(value)));
        break;
    case SYMBOL_PROP_SOURCE_REFERENCES: sorvane_symbol_set_source_references(self, list()); break;
    case SYMBOL_PROP_PARAMETERS: sorvane_symbol_set_parameters(self, list()); break;
    case SYMBOL_PROP_LOCAL_VARIABLES: sorvane_symbol_set_local_variables(self, list()); break;
    case SYMBOL_PROP_BASE_TYPES: sorvane_symbol_set_base_types(self, list()); break;
    case SYMBOL_PROP_GENERIC_TYPE_ARGUMENTS: sorvane_symbol_set_generic_type_arguments(self, list()); break;
    case SYMBOL_PROP_IS_GENERIC_TYPE_ARGUMENT:
        sorvane_symbol_set_is_generic_type_argument(self, g_value_get_boolean(value));
        break;
    case SYMBOL_PROP_ACCESS:
        sorvane_symbol_set_access(self,
                                  static_cast<SorvaneSymbolAccessibility>(g_value_get_flags(value)));
        break;
    case SYMBOL_PROP_STATIC_CHILD_COUNT:
        sorvane_symbol_set_static_child_count(self, g_value_get_int(value));
        break;
    case SYMBOL_PROP_CREATION_METHOD_CHILD_COUNT:
        sorvane_symbol_set_creation_method_child_count(self, g_value_get_int(value));
        break;
    case SYMBOL_PROP_DISPLAY_NAME: sorvane_symbol_set_display_name(self, g_value_get_string(value)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

struct SymbolFrame {
    using Instance = SorvaneSymbol;
    using Class = SorvaneSymbolClass;
    using Private = SorvaneSymbolPrivate;
    static constexpr const char *type_name = "SorvaneSymbol";
    static GType parent_type() noexcept { return G_TYPE_OBJECT; }

    static void class_init(Class *klass) noexcept {
        GObjectClass *object_class = G_OBJECT_CLASS(klass);
        object_class->get_property = get_property;
        object_class->set_property = set_property;
        symbol_pspecs[SYMBOL_PROP_0] = nullptr;
        for (const PropDef &p : prop_table) symbol_pspecs[p.id] = make_pspec(p);
        g_object_class_install_properties(object_class, SYMBOL_N_PROPS, symbol_pspecs);
        // The shared void symbol is itself a symbol: create it only once this class is
        // complete enough to build instances of a subclass.
        sorvane_symbol_VOID = sorvane_void_type_new();
        sorvane_symbol_ELLIPSIS = sorvane_ellipsis_type_new();
    }

    static void init(Instance *self) noexcept {
        self->resolved_targets = nullptr;
        self->resolve_targets = nullptr;
        self->binding = SORVANE_MEMBER_BINDING_INSTANCE;
        self->is_virtual = FALSE;
        self->is_abstract = FALSE;
        self->overrides = FALSE;
        self->static_child_count = 0;
        self->creation_method_child_count = 0;
    }

    static void finalize(Instance *self) noexcept {
        self->priv->finalizing = true;
        sorvane_symbol_destroy_thyself(self);
        symbol_forget_holes(self->resolved_targets);
        drop_link_list(self->resolved_targets);
        drop_link_list(self->resolve_targets);
        self->priv->release();
    }
};

using Frame = ObjectFrame<SymbolFrame>;

// The construction of a symbol once its instance exists. Nobody holds the symbol yet:
// its first setters have no one to notify. Every symbol of the model is made here, two
// notifications each. A copy shares its original's name (`shared`).
SorvaneSymbol *init_symbol(SorvaneSymbol *self, const char *name, SorvaneMemberType member_type,
                           char *shared = nullptr) noexcept {
    self->priv->quiet = true;
    if (shared)
        self->priv->name = shared_ref(shared);
    else
        sorvane_symbol_set_name(self, name);
    sorvane_symbol_set_member_type(self, member_type);
    if (member_type == SORVANE_MEMBER_TYPE_SIGNAL) {
        // Every signal shares the one predefined type that leads to connect/disconnect.
        SorvaneUtilsSymbolsPredefinedSymbols *predefined = sorvane_utils_symbols_get_predefined();
        if (predefined) {
            sorvane_symbol_set_symbol_type(self, predefined->signal_type);
            sorvane_utils_symbols_predefined_symbols_unref(predefined);
        }
    }
    return self;
}

} // namespace

// ---- construction and identity ---------------------------------------------------------

GType sorvane_symbol_get_type(void) { return Frame::type(); }

SorvaneSymbol *sorvane_symbol_construct(GType object_type, const gchar *name,
                                        SorvaneMemberType member_type) {
    SorvaneSymbol *self = init_symbol(Frame::create(object_type), name, member_type);
    self->priv->quiet = false;
    return self;
}

SorvaneSymbol *sorvane_symbol_new(const gchar *name, SorvaneMemberType member_type) {
    return sorvane_symbol_construct(SORVANE_TYPE_SYMBOL, name, member_type);
}

SorvaneSymbol *sorvane::symbol_new_quiet(const char *name, SorvaneMemberType member_type) noexcept {
    return init_symbol(Frame::create(SORVANE_TYPE_SYMBOL), name, member_type);
}

SorvaneSymbol *sorvane::symbol_new_quiet_like(SorvaneSymbol *original) noexcept {
    SorvaneSymbolPrivate *p = original->priv;
    return init_symbol(Frame::create(SORVANE_TYPE_SYMBOL), p->name,
                       static_cast<SorvaneMemberType>(p->member_type), p->name);
}

void sorvane_symbol_set_name(SorvaneSymbol *self, const gchar *value) noexcept {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (self->priv->keyed_below && g_strcmp0(self->priv->name, value) != 0 && key_at_or_below(self))
        note_rename();
    char *copy = shared_strdup(value);
    shared_free(std::exchange(self->priv->name, copy));
    symbol_notify(self, SYMBOL_PROP_NAME);
}

void sorvane_symbol_set_symbol_type(SorvaneSymbol *self, SorvaneDataType *value) noexcept {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (!value && !self->priv->symbol_type()) return;
    if (value) sorvane_data_type_ref(value);
    if (SorvaneDataType *old = std::exchange(self->priv->rare().symbol_type, value))
        sorvane_data_type_unref(old);
}

const gchar *sorvane_symbol_get_name(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->name;
}

const gchar *sorvane_symbol_get_display_name(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    const char *display = self->priv->display_name();
    return display ? display : self->priv->name;
}

void sorvane_symbol_set_display_name(SorvaneSymbol *self, const gchar *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // A null display name on a symbol that never had one needs no side record.
    if (value || self->priv->display_name()) {
        char *copy = g_strdup(value);
        g_free(std::exchange(self->priv->rare().display_name, copy));
    }
    symbol_notify(self, SYMBOL_PROP_DISPLAY_NAME);
}

gchar *sorvane_symbol_get_fully_qualified_name(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    // Walk up to the first ancestor below the root (a parent without a name ends the
    // chain), then join the names from the top down.
    // Every symbol added to a file computes its name here: the lengths measured on the
    // way up are kept for the way down (a chain deeper than the buffer measures again).
    constexpr int kept = 16;
    gsize lengths[kept];
    SorvaneSymbol *top = self;
    gsize length = 0;
    int parts = 0;
    for (;;) {
        const char *n = top->priv->name;
        gsize len = n ? strlen(n) : sizeof "(null)" - 1;
        if (parts < kept) lengths[parts] = len;
        length += len;
        ++parts;
        SorvaneSymbol *p = top->priv->parent;
        if (!p || !p->priv->name) break;
        top = p;
    }
    if (parts == 1) {
        const char *n = self->priv->name;
        return n ? static_cast<gchar *>(g_memdup2(n, length + 1)) : nullptr;
    }

    gchar *result = static_cast<gchar *>(g_malloc(length + parts));
    gchar *end = result + length + parts - 1;
    *end = '\0';
    int part = 0;
    for (SorvaneSymbol *s = self;; s = s->priv->parent, ++part) {
        const char *n = s->priv->name ? s->priv->name : "(null)";
        gsize len = part < kept ? lengths[part] : strlen(n);
        end -= len;
        memcpy(end, n, len);
        if (s == top) break;
        *--end = '.';
    }
    return result;
}

void sorvane::symbol_append_full_name(SorvaneSymbol *symbol, std::string &out) noexcept {
    // The same chain as above: up to the first ancestor whose parent has no name.
    SorvaneSymbol *top = symbol;
    while (top->priv->parent && top->priv->parent->priv->name) top = top->priv->parent;
    const std::size_t start = out.size();
    std::size_t length = 0;
    for (SorvaneSymbol *s = symbol;; s = s->priv->parent) {
        const char *n = s->priv->name;
        length += (n ? std::strlen(n) : sizeof "(null)" - 1) + (s == top ? 0 : 1);
        if (s == top) break;
    }
    out.resize(start + length);
    char *end = out.data() + start + length;
    for (SorvaneSymbol *s = symbol;; s = s->priv->parent) {
        const char *n = s->priv->name ? s->priv->name : "(null)";
        std::size_t len = std::strlen(n);
        end -= len;
        std::memcpy(end, n, len);
        if (s == top) break;
        *--end = '.';
    }
}

gboolean sorvane_symbol_get_is_root(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->name == nullptr;
}

SorvaneMemberType sorvane_symbol_get_member_type(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, SORVANE_MEMBER_TYPE_NONE);
    return static_cast<SorvaneMemberType>(self->priv->member_type);
}

void sorvane_symbol_set_member_type(SorvaneSymbol *self, SorvaneMemberType value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->member_type = static_cast<std::uint8_t>(value);
    symbol_notify(self, SYMBOL_PROP_MEMBER_TYPE);
}

SorvaneSymbolAccessibility sorvane_symbol_get_access(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, SorvaneSymbolAccessibility(0));
    return static_cast<SorvaneSymbolAccessibility>(self->priv->access);
}

void sorvane_symbol_set_access(SorvaneSymbol *self, SorvaneSymbolAccessibility value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->access = static_cast<std::uint8_t>(value);
    symbol_notify(self, SYMBOL_PROP_ACCESS);
}

gboolean sorvane_symbol_get_is_static(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return symbol_is_static(self);
}

// ---- the tree ---------------------------------------------------------------------------

SorvaneSymbol *sorvane_symbol_get_parent(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->parent;
}

// sorvane_symbol_set_parent once its checks passed.
static void assign_parent(SorvaneSymbol *self, SorvaneSymbol *value) noexcept {
    if (self->priv->keyed_below && self->priv->parent != value) {
        if (key_at_or_below(self)) note_rename();
        if (value) symbol_note_keyed(value);
    }
    self->priv->parent = value;
    symbol_notify(self, SYMBOL_PROP_PARENT);
}

void sorvane_symbol_set_parent(SorvaneSymbol *self, SorvaneSymbol *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (G_UNLIKELY(value == self)) {
        SORVANE_FAIL_CHECK("sorvane_symbol_set_parent", "value != self");
        return;
    }
    if (G_UNLIKELY(value && is_self_or_ancestor(value, self))) {
        SORVANE_FAIL_CHECK("sorvane_symbol_set_parent", "value is not a descendant of self");
        return;
    }
    assign_parent(self, value);
}

ValaList *sorvane_symbol_get_children(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->children.list();
}

gboolean sorvane_symbol_get_has_children(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return !self->priv->children.empty();
}

static bool has_static_part(SorvaneSymbol *s) noexcept {
    return symbol_is_static(s) || s->static_child_count > 0;
}

static bool has_creation_method_part(SorvaneSymbol *s) noexcept {
    return s->priv->member_type == SORVANE_MEMBER_TYPE_CREATION_METHOD ||
           s->creation_method_child_count > 0;
}

// What a new child adds to its parent's counts of static and creation-method children.
static void count_new_child(SorvaneSymbol *self, SorvaneSymbol *child) noexcept {
    if (has_static_part(child))
        sorvane_symbol_set_static_child_count(self, self->static_child_count + 1);
    if (has_creation_method_part(child))
        sorvane_symbol_set_creation_method_child_count(self, self->creation_method_child_count + 1);
}

void sorvane_symbol_add_child(SorvaneSymbol *self, SorvaneSymbol *child) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(child != NULL);
    if (G_UNLIKELY(child == self)) {
        SORVANE_FAIL_CHECK("sorvane_symbol_add_child", "child != self");
        return;
    }
    if (G_UNLIKELY(is_self_or_ancestor(self, child))) {
        SORVANE_FAIL_CHECK("sorvane_symbol_add_child", "child is not an ancestor of self");
        return;
    }
    self->priv->children.add(child);
    sorvane_symbol_set_parent(child, self);
    count_new_child(self, child);
}

void sorvane::symbol_add_new_child(SorvaneSymbol *self, SorvaneSymbol *child) noexcept {
    self->priv->children.add(child);
    assign_parent(child, self);
    count_new_child(self, child);
}

void sorvane_symbol_remove_child(SorvaneSymbol *self, SorvaneSymbol *child) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(child != NULL);
    SymbolHold hold(child);
    self->priv->children.remove(child);
    if (child->priv->parent == self) sorvane_symbol_set_parent(child, nullptr);
    if (self->priv->children.empty()) self->priv->children.clear();
    if (self->static_child_count > 0 && has_static_part(child))
        sorvane_symbol_set_static_child_count(self, self->static_child_count - 1);
    if (self->creation_method_child_count > 0 && has_creation_method_part(child))
        sorvane_symbol_set_creation_method_child_count(self, self->creation_method_child_count - 1);
}

gint sorvane_symbol_get_static_child_count(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, 0);
    return self->static_child_count;
}

void sorvane_symbol_set_static_child_count(SorvaneSymbol *self, gint value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    gint old = std::exchange(self->static_child_count, value);
    if (SorvaneSymbol *parent = self->priv->parent)
        sorvane_symbol_set_static_child_count(parent, parent->static_child_count + (value - old));
    symbol_notify(self, SYMBOL_PROP_STATIC_CHILD_COUNT);
}

gboolean sorvane_symbol_get_has_static_child(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->static_child_count > 0;
}

gint sorvane_symbol_get_creation_method_child_count(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, 0);
    return self->creation_method_child_count;
}

void sorvane_symbol_set_creation_method_child_count(SorvaneSymbol *self, gint value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    gint old = std::exchange(self->creation_method_child_count, value);
    if (SorvaneSymbol *parent = self->priv->parent)
        sorvane_symbol_set_creation_method_child_count(
            parent, parent->creation_method_child_count + (value - old));
    symbol_notify(self, SYMBOL_PROP_CREATION_METHOD_CHILD_COUNT);
}

gboolean sorvane_symbol_get_has_creation_method_child(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->creation_method_child_count > 0;
}

// ---- return type and symbol type -------------------------------------------------------

SorvaneDataType *sorvane_symbol_get_return_type(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->return_type;
}

void sorvane_symbol_set_return_type(SorvaneSymbol *self, SorvaneDataType *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (value) sorvane_data_type_ref(value);
    if (SorvaneDataType *old = std::exchange(self->priv->return_type, value))
        sorvane_data_type_unref(old);
    symbol_notify(self, SYMBOL_PROP_RETURN_TYPE);
}

SorvaneDataType *sorvane_symbol_get_symbol_type(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SorvaneDataType *own = self->priv->symbol_type();
    return own ? own : self->priv->return_type;
}

// ---- parameters, local variables, base types ----------------------------------------------

ValaList *sorvane_symbol_get_parameters(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->parameters.list();
}

gboolean sorvane_symbol_get_has_parameters(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->parameters.present();
}

void sorvane_symbol_set_parameters(SorvaneSymbol *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->parameters.set(value);
    symbol_notify(self, SYMBOL_PROP_PARAMETERS);
}

void sorvane_symbol_add_parameter(SorvaneSymbol *self, SorvaneDataType *par) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(par != NULL);
    data_type_list_add(self, self->priv->parameters, SYMBOL_PROP_PARAMETERS, par);
}

void sorvane_symbol_remove_parameter(SorvaneSymbol *self, SorvaneDataType *par) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(par != NULL);
    data_type_list_remove(self, self->priv->parameters, SYMBOL_PROP_PARAMETERS, par);
}

ValaList *sorvane_symbol_get_local_variables(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->local_variables.list();
}

gboolean sorvane_symbol_get_has_local_variables(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->local_variables.present();
}

void sorvane_symbol_set_local_variables(SorvaneSymbol *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->local_variables.set(value);
    symbol_notify(self, SYMBOL_PROP_LOCAL_VARIABLES);
}

void sorvane_symbol_add_local_variable(SorvaneSymbol *self, SorvaneDataType *variable) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(variable != NULL);
    data_type_list_add(self, self->priv->local_variables, SYMBOL_PROP_LOCAL_VARIABLES, variable);
}

void sorvane_symbol_remove_local_variable(SorvaneSymbol *self, SorvaneDataType *variable) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(variable != NULL);
    data_type_list_remove(self, self->priv->local_variables, SYMBOL_PROP_LOCAL_VARIABLES,
                          variable);
}

ValaList *sorvane_symbol_get_base_types(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->base_types.list();
}

gboolean sorvane_symbol_get_has_base_types(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->base_types.present();
}

void sorvane_symbol_set_base_types(SorvaneSymbol *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->base_types.set(value);
    symbol_notify(self, SYMBOL_PROP_BASE_TYPES);
}

void sorvane_symbol_add_base_type(SorvaneSymbol *self, SorvaneDataType *type) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(type != NULL);
    data_type_list_add(self, self->priv->base_types, SYMBOL_PROP_BASE_TYPES, type);
}

void sorvane_symbol_remove_base_type(SorvaneSymbol *self, SorvaneDataType *type) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(type != NULL);
    data_type_list_remove(self, self->priv->base_types, SYMBOL_PROP_BASE_TYPES, type);
}

// ---- source references -------------------------------------------------------------------

ValaList *sorvane_symbol_get_source_references(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->source_references.list();
}

gboolean sorvane_symbol_get_has_source_references(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->source_references.present();
}

void sorvane_symbol_set_source_references(SorvaneSymbol *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // The old references are what the teardown would have followed to the files that
    // list this symbol; those files must now learn of its end another way.
    ValaList *old = self->priv->source_references.list();
    if (old) vala_iterable_ref(old);
    self->priv->source_references.set(value);
    if (old && !self->priv->finalizing)
        for (SorvaneSourceReference *r : view<SorvaneSourceReference>(old))
            if (SorvaneSourceFile *file = sorvane_source_reference_get_file(r))
                source_file_reference_dropped(file, self);
    if (old) vala_iterable_unref(old);
    symbol_notify(self, SYMBOL_PROP_SOURCE_REFERENCES);
}

void sorvane_symbol_add_source_reference(SorvaneSymbol *self, SorvaneSourceReference *reference) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(reference != NULL);
    // Every symbol of a merge comes here once with no list yet: nothing was dropped, so
    // the reference is installed directly and only the notification of the setter is kept.
    bool first = !self->priv->source_references.present();
    self->priv->source_references.add(reference);
    if (first) symbol_notify(self, SYMBOL_PROP_SOURCE_REFERENCES);
}

void sorvane_symbol_remove_source_reference(SorvaneSymbol *self, SorvaneSourceReference *reference) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(reference != NULL);
    // The list may hold the last reference, and the file is read after the removal.
    ReferenceHold hold(reference);
    SorvaneSourceFile *file = sorvane_source_reference_get_file(reference);

    SourceReferenceList &refs = self->priv->source_references;
    bool present = refs.present();
    if (present) refs.remove(reference);
    if (present && refs.empty()) {
        sorvane_symbol_set_source_references(self, nullptr);
        if (file) sorvane_source_file_remove_symbol_from_codedom(file, self);
    }
    if (file) source_file_unlist_symbol(file, self);
    if (ValaList *copies = self->priv->specialized_symbols())
        for (SorvaneSymbol *copy : view<SorvaneSymbol>(copies))
            sorvane_symbol_remove_source_reference(copy, reference);
}

SorvaneSourceReference *sorvane_symbol_lookup_source_reference_filename(SorvaneSymbol *self,
                                                                        const gchar *filename) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    for (SorvaneSourceReference *r : self->priv->source_references) {
        SorvaneSourceFile *file = sorvane_source_reference_get_file(r);
        const char *name = file ? sorvane_source_file_get_filename(file) : nullptr;
        if (name && strcmp(name, filename) == 0) return r;
    }
    return nullptr;
}

SorvaneSourceReference *sorvane_symbol_lookup_source_reference_sourcefile(SorvaneSymbol *self,
                                                                          SorvaneSourceFile *source) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(source != NULL, nullptr);
    for (SorvaneSourceReference *r : self->priv->source_references)
        if (sorvane_source_reference_get_file(r) == source)
            return static_cast<SorvaneSourceReference *>(sorvane_source_reference_ref(r));
    return nullptr;
}

// ---- resolution links ---------------------------------------------------------------------


ValaList *sorvane_symbol_get_resolved_targets(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return symbol_referrers(self);
}

gboolean sorvane_symbol_get_has_resolved_targets(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->resolved_targets != nullptr;
}

// True when `item` is in `list`, searching from the end: a link being added again is
// usually the one added last, and the referrer lists of common types are long.
static bool contains_from_end(ValaList *list, gpointer item) noexcept {
    if (!list) return false;
    gpointer *slots = reinterpret_cast<ValaArrayList *>(list)->_items;
    for (int i = list_size(list) - 1; i >= 0; --i)
        if (slots[i] == item) return true;
    return false;
}

void sorvane_symbol_add_resolved_target(SorvaneSymbol *self, SorvaneSymbol *resolve_target) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(resolve_target != NULL);
    if (G_UNLIKELY(resolve_target == self)) {
        SORVANE_FAIL_CHECK("sorvane_symbol_add_resolved_target", "resolve_target != self");
        return;
    }
    // Links come in pairs, so the referrer's short list of targets tells whether the
    // pair exists; the target's long list of referrers is searched only to confirm.
    if (!identity_contains(resolve_target->resolve_targets, self)) {
        list_add_lazily(self->resolved_targets, resolve_target, new_link_list);
        list_add_lazily(resolve_target->resolve_targets, self, new_link_list);
    } else if (!contains_from_end(self->resolved_targets, resolve_target)) {
        list_add_lazily(self->resolved_targets, resolve_target, new_link_list);
    }
}

// Takes a link out of one side's list (absent once empty). A link is listed once, so the
// search may start from either end, and it looks from both at once: a file merged again
// is bound last, so when its symbols go they sit at the end of the long referrer lists of
// the types they were bound to (a common type has thousands of referrers), while a model
// torn down in the order it was built drops the first links first.
static void remove_link(ValaList *&list, gpointer item) noexcept {
    int at = unique_index_of(list, item);
    if (at >= 0) vala_list_remove_at(list, at);
    if (list && list_size(list) == 0) drop_link_list(list);
}

// ---- referrer lists in a bulk removal -----------------------------------------------------
//
// The referrer lists of common types (`bool`, `int`, `string`) collect every user of the
// type in the project: tens of thousands in a large one. A challenge, a copy refresh or a
// teardown drops links from the middle of them, and each removal would search and move
// half the list. Inside a BulkRemovalScope a removal from a long referrer list leaves a
// null hole instead, and the scope's end closes each list up once, from its first hole,
// in order. A list whose holes have grown to its size is dropped at once, as an emptied
// list is. The library's readers pass over the holes; the public getter closes the list
// up first, and so does a release of the target's referrers, which walks it in slices.
namespace {

// Shorter lists are searched and moved at once, as outside a bulk removal.
constexpr int kBulkReferrers = 256;

struct HoledList {
    int holes = 0;
    int first_hole = INT_MAX;
    // Slots looked at by searches from the ends. Once that passes two passes over the
    // list, the slots are indexed by referrer (which costs about eight passes), so that a
    // scope dropping many links from one list pays for a few passes over it. A scope that
    // searches a long list at all mostly goes on to search it many times (the members of
    // a released copy, bound to the same common types): waiting for eight passes before
    // indexing cost twice as much as the indexes did.
    long scanned = 0;
    // Open addressing by referrer, holding slot numbers (kNoSlot: empty); empty until
    // built. The referrer is read from its slot: an indexed slot that became a hole
    // matches nothing, and the probe goes past it. Slots from `indexed` on were appended
    // after the index was built and are searched from the end.
    // An entry also tells how many times the list had been closed up when it was made
    // (see closings).
    std::vector<int> index;
    int index_bits = 0;
    int indexed = 0;
    int entries = 0;  // filled entries, some of them left by referrers that went since
    // The holes of each closing up since the index was built, in ascending order: a slot
    // of an entry made before a closing moved down by the holes below it then. Moving
    // the entries instead cost more than indexing the list anew.
    std::vector<std::vector<int>> closings;
    // Built in this scope from the list as it is, so that a referrer it does not find is
    // not in the list. A kept index is checked instead (see kept_indexes).
    bool exact = false;
    // The slot of the last referrer found. Links made together (the members of a copy,
    // bound one after the other) sit side by side and mostly go together: the slots
    // around it are looked at first. Slots keep their numbers until the scope ends.
    int last = -1;
};

// How far from the last slot found a search looks first, each way.
constexpr int kNearLast = 16;

// An empty index entry. Not -1: a fill of one repeated byte becomes a memset, whose
// string instruction instruction-counting profilers count byte by byte.
constexpr int kNoSlot = INT_MIN;
// An entry is its slot, with the closings made before it in the top bits; a longer list
// is not indexed, and an index is built anew after so many closings.
constexpr int kSlotBits = 24;
constexpr int kMostClosings = 8;

int entry_for(const HoledList &h, int slot) noexcept {
    return slot | int(h.closings.size() << kSlotBits);
}

// Where the slot of an entry is now.
int entry_slot(const HoledList &h, int entry) noexcept {
    int slot = entry & ((1 << kSlotBits) - 1);
    for (std::size_t c = std::size_t(entry) >> kSlotBits; c < h.closings.size(); ++c) {
        const std::vector<int> &holes = h.closings[c];
        slot -= int(std::lower_bound(holes.begin(), holes.end(), slot) - holes.begin());
    }
    return slot;
}


// The lists with holes, each holding a reference; null while no scope is open.
std::unordered_map<ValaList *, HoledList> *holed_lists = nullptr;

// The indexes of long lists, kept from the end of one scope to the next: a common type's
// referrer list grows with the project, and indexing it anew in every scope cost each
// merge more than the last. Each holds a reference to its list, so that its address
// names no other list while kept; a list only the index still holds is dropped as a scope
// ends. The index is trusted only where it is checked: a slot it gives must hold the
// referrer, and a referrer it does not find is looked for in the whole list, so a list
// changed by other means is still searched right. Kept by the thread that closed the
// first scope (the main loop's): a symbol dying on another thread finds none. Never
// destroyed (see spare_indexes).
std::unordered_map<ValaList *, HoledList> *kept_indexes(bool keeping = false) noexcept {
    static std::unordered_map<ValaList *, HoledList> *kept = nullptr;
    static GThread *owner = nullptr;
    if (G_UNLIKELY(!owner) && keeping) {
        owner = g_thread_self();
        kept = new std::unordered_map<ValaList *, HoledList>();
    }
    return owner && g_thread_self() == owner ? kept : nullptr;
}

// The indexes of closed scopes, kept for the next ones: a long list's index is too large
// for the allocator's free lists, and fresh pages for each scope cost more than filling
// the index does. Main loop only, as the scopes are. Never destroyed: a model dropped
// from a static at exit may still close scopes after the statics have gone.
std::vector<std::vector<int>> &spare_indexes() noexcept {
    static auto *spare = new std::vector<std::vector<int>>();
    return *spare;
}
constexpr std::size_t kSpareIndexSlots = std::size_t(1) << 20;  // 4 MiB in all

void retire_index(HoledList &h) noexcept {
    if (h.index.capacity() == 0) return;
    std::vector<std::vector<int>> &spare = spare_indexes();
    std::size_t kept = 0;
    for (const std::vector<int> &v : spare) kept += v.capacity();
    if (kept + h.index.capacity() <= kSpareIndexSlots) spare.push_back(std::move(h.index));
    h.index = {};
}

std::size_t index_hash(gconstpointer item, int bits) noexcept {
    return std::size_t((guint64(reinterpret_cast<guintptr>(item)) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

void index_slot(HoledList &h, gpointer item, int slot) noexcept {
    const std::size_t mask = h.index.size() - 1;
    std::size_t at = index_hash(item, h.index_bits);
    while (h.index[at] >= 0) at = (at + 1) & mask;
    h.index[at] = entry_for(h, slot);
    ++h.entries;
}

void build_index(HoledList &h, gpointer *slots, int size) noexcept {
    int bits = 4;
    while ((std::size_t(1) << bits) < std::size_t(size) * 2) ++bits;
    h.index_bits = bits;
    if (h.index.empty()) {
        std::vector<std::vector<int>> &spare = spare_indexes();
        if (!spare.empty()) {
            h.index = std::move(spare.back());
            spare.pop_back();
        }
    }
    h.index.assign(std::size_t(1) << bits, kNoSlot);
    h.entries = 0;
    h.closings.clear();
    for (int i = 0; i < size; ++i)
        if (slots[i]) index_slot(h, slots[i], i);
    h.indexed = size;
    h.exact = true;
}

// Takes up the index kept for `list`, if any, and enters the slots appended since; built
// anew once the entries of departed referrers would make up half of it.
void take_kept_index(HoledList &h, ValaList *list) noexcept {
    auto *indexes = kept_indexes();
    if (!indexes) return;
    auto &kept = *indexes;
    auto it = kept.find(list);
    if (it == kept.end()) return;
    h.index = std::move(it->second.index);
    h.index_bits = it->second.index_bits;
    h.indexed = it->second.indexed;
    h.entries = it->second.entries;
    h.closings = std::move(it->second.closings);
    h.exact = false;
    kept.erase(it);
    vala_iterable_unref(list);  // the kept index's reference; the holed list holds its own
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    const int size = array->_size;
    if (h.indexed > size || std::size_t(h.entries + (size - h.indexed)) * 2 > h.index.size() ||
        h.entries > 2 * h.indexed || h.closings.size() >= std::size_t(kMostClosings)) {
        build_index(h, array->_items, size);
        return;
    }
    for (int i = h.indexed; i < size; ++i)
        if (array->_items[i]) index_slot(h, array->_items[i], i);
    h.indexed = size;
}

// Keeps the index of a list whose holes were just closed up, for the next scope.
void keep_index(ValaList *list, HoledList &h) noexcept {
    if (h.index.empty()) return;
    auto *kept = kept_indexes(true);
    if (!kept) return;
    auto [it, fresh] = kept->try_emplace(list);
    if (fresh) vala_iterable_ref(list);
    HoledList &k = it->second;
    retire_index(k);
    k.index = std::move(h.index);
    k.index_bits = h.index_bits;
    k.indexed = h.indexed;
    k.entries = h.entries;
    k.closings = std::move(h.closings);
    h.index = {};
    h.closings.clear();
}

void forget_kept_index(ValaList *list) noexcept {
    auto *indexes = kept_indexes();
    if (!indexes || indexes->empty()) return;
    auto &kept = *indexes;
    auto it = kept.find(list);
    if (it == kept.end()) return;
    retire_index(it->second);
    kept.erase(it);
    vala_iterable_unref(list);
}

// Drops the kept indexes of lists nobody else holds any more, every so many scopes: a
// look at each costs more than the little memory such a list keeps meanwhile.
void sweep_kept_indexes() noexcept {
    static unsigned scopes = 0;
    if (++scopes % 64 != 0) return;
    auto *indexes = kept_indexes();
    if (!indexes) return;
    auto &kept = *indexes;
    for (auto it = kept.begin(); it != kept.end();) {
        ValaList *list = it->first;
        if (g_atomic_int_get(&reinterpret_cast<ValaIterable *>(list)->ref_count) == 1) {
            retire_index(it->second);
            it = kept.erase(it);
            vala_iterable_unref(list);
        } else {
            ++it;
        }
    }
}

int search_referrer(HoledList &h, gpointer *slots, int size, gpointer item) noexcept;

// The slot holding `item`, or -1. A link is listed once, so whichever search finds it
// finds the same slot.
int find_referrer(HoledList &h, gpointer *slots, int size, gpointer item) noexcept {
    if (h.last >= 0 && h.index.empty()) {
        const int from = MAX(0, h.last - kNearLast), to = MIN(size - 1, h.last + kNearLast);
        for (int d = 1; h.last + d <= to || h.last - d >= from; ++d) {
            if (h.last + d <= to && slots[h.last + d] == item) return h.last += d;
            if (h.last - d >= from && slots[h.last - d] == item) return h.last -= d;
        }
        h.scanned += to - from;
    }
    const int at = search_referrer(h, slots, size, item);
    if (at >= 0) h.last = at;
    return at;
}

// The slot holding `item`, or -1: by the index (kept from an earlier scope, or built once
// searches from the ends have cost two passes over the list).
int search_referrer(HoledList &h, gpointer *slots, int size, gpointer item) noexcept {
    if (h.index.empty() && h.scanned >= 2L * size && size < (1 << kSlotBits))
        build_index(h, slots, size);
    if (!h.index.empty()) {
        const std::size_t mask = h.index.size() - 1;
        for (std::size_t at = index_hash(item, h.index_bits); h.index[at] >= 0; at = (at + 1) & mask) {
            const int slot = entry_slot(h, h.index[at]);
            if (slot < size && slots[slot] == item) return slot;
        }
        // A referrer dropped and linked again sits in the appended slots.
        for (int i = size - 1; i >= h.indexed; --i)
            if (slots[i] == item) return i;
        if (h.exact) return -1;
        // Not where the kept index says: the list was changed outside a scope, or the
        // referrer is not in it. The whole list tells, and a list the index no longer
        // describes is indexed again.
        for (int i = 0; i < h.indexed && i < size; ++i) {
            if (slots[i] == item) {
                build_index(h, slots, size);
                return i;
            }
        }
        return -1;
    }
    for (int i = 0, j = size - 1; i <= j; ++i, --j) {
        if (slots[j] == item) {
            h.scanned += 2 * (i + 1);
            return j;
        }
        if (slots[i] == item) {
            h.scanned += 2 * i + 1;
            return i;
        }
    }
    h.scanned += size;
    return -1;
}

// Closes the holes; an index notes where they were, and how many of its slots are left.
void close_up(ValaList *list, HoledList &h) noexcept {
    if (!h.index.empty()) {
        auto *array = reinterpret_cast<ValaArrayList *>(list);
        std::vector<int> holes;
        for (int i = h.first_hole; i < array->_size; ++i)
            if (!array->_items[i]) holes.push_back(i);
        const int indexed = MIN(h.indexed, array->_size);
        h.indexed = indexed - int(std::lower_bound(holes.begin(), holes.end(), indexed) - holes.begin());
        if (!holes.empty()) h.closings.push_back(std::move(holes));
    }
    list_close_up(list, h.first_hole, [](gpointer, int) {});
}

void settle(ValaList *list) noexcept {
    if (G_LIKELY(!holed_lists) || !list) return;
    auto it = holed_lists->find(list);
    if (it == holed_lists->end()) return;
    close_up(list, it->second);
    keep_index(list, it->second);
    holed_lists->erase(it);
    vala_iterable_unref(list);
}

// Drops `referrer` from a target's referrer list (absent once empty).
void remove_referrer(ValaList *&list, gpointer referrer) noexcept {
    // The exhaustive resolution moves every removal at once, so that comparing it with
    // the normal mode checks the holes too.
    if (!holed_lists || !list || list_size(list) < kBulkReferrers || exhaustive_resolution()) {
        settle(list);
        // The removal moves the slots after it.
        if (list) forget_kept_index(list);
        remove_link(list, referrer);
        return;
    }
    auto [it, fresh] = holed_lists->try_emplace(list);
    HoledList &h = it->second;
    if (fresh) {
        vala_iterable_ref(list);
        take_kept_index(h, list);
    }
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    int at = find_referrer(h, array->_items, array->_size, referrer);
    if (at < 0) return;
    array->_items[at] = nullptr;
    h.first_hole = MIN(h.first_hole, at);
    if (++h.holes < array->_size) return;
    // Every link gone: the list goes, as it does when a removal empties it.
    array->_size = 0;
    retire_index(h);
    holed_lists->erase(it);
    vala_iterable_unref(list);
    list_clear(list);
}

} // namespace

// A dying symbol's referrer list is not closed up.
void sorvane::symbol_forget_holes(ValaList *referrers) noexcept {
    if (!referrers) return;
    forget_kept_index(referrers);
    if (G_LIKELY(!holed_lists) || list_size(referrers) < kBulkReferrers) return;
    auto it = holed_lists->find(referrers);
    if (it == holed_lists->end()) return;
    retire_index(it->second);
    holed_lists->erase(it);
    vala_iterable_unref(referrers);
}

void sorvane::symbol_begin_bulk_links() noexcept {
    if (!holed_lists) holed_lists = new std::unordered_map<ValaList *, HoledList>();
}

void sorvane::symbol_end_bulk_links() noexcept {
    std::unordered_map<ValaList *, HoledList> *lists = std::exchange(holed_lists, nullptr);
    if (!lists) return;
    for (auto &[list, h] : *lists) {
        close_up(list, h);
        keep_index(list, h);
        vala_iterable_unref(list);
    }
    delete lists;
    sweep_kept_indexes();
}

ValaList *sorvane::symbol_referrers(SorvaneSymbol *target) noexcept {
    settle(target->resolved_targets);
    return target->resolved_targets;
}

void sorvane_symbol_remove_resolved_target(SorvaneSymbol *self, SorvaneSymbol *resolve_target) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(resolve_target != NULL);
    // Both sides are cleared even when this side's list is missing, so the teardown's
    // loop over its targets always makes progress.
    remove_referrer(self->resolved_targets, resolve_target);
    remove_link(resolve_target->resolve_targets, self);
}

void sorvane_symbol_unresolve_symbols_of_target(SorvaneSymbol *self, SorvaneSymbol *target) noexcept {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(target != NULL);
    SorvaneSymbolPrivate *p = self->priv;
    unbind_from(p->return_type, target);
    for (DataTypeList *list : {&p->parameters, &p->local_variables, &p->base_types})
        for (SorvaneDataType *type : *list) unbind_from(type, target);
    unbind_from(p->symbol_type(), target);
}

namespace {

// The symbols bound to `target`, held: unbinding them changes the list being read.
std::vector<Ref<SorvaneSymbol>> held_referrers(SorvaneSymbol *target) {
    std::vector<Ref<SorvaneSymbol>> out;
    for (SorvaneSymbol *r : view<SorvaneSymbol>(target->resolved_targets))
        if (r) out.push_back(Ref<SorvaneSymbol>::retain(r));
    return out;
}

void refresh_copy(SorvaneSymbol *copy, std::unordered_set<SorvaneSymbol *> &seen) noexcept {
    if (copy->priv->finalizing || !seen.insert(copy).second) return;
    SymbolHold hold(copy);
    std::vector<Ref<SorvaneSymbol>> referrers = held_referrers(copy);
    for (const Ref<SorvaneSymbol> &ref : referrers) {
        SorvaneSymbol *r = ref.get();
        if (r->priv->finalizing) continue;
        // A copy bound to this one (its base copy, or a member's type) was made from
        // it: it is made again with it.
        if (SorvaneSymbol *outer = copy_enclosing(r)) {
            refresh_copy(outer, seen);
            continue;
        }
        sorvane_symbol_unresolve_symbols_of_target(r, copy);
        sorvane_symbol_remove_resolved_target(copy, r);
        if (SorvaneCodeDom *codedom = code_dom_of(r)) code_dom_requeue_symbol(codedom, r);
    }
    release_unused_copy(copy);
}

// Calls `f` for the copy and every symbol below it (members, type parameters).
template <typename F> void each_in_copy(SorvaneSymbol *s, F &&f) {
    f(s);
    for (SorvaneSymbol *c : view<SorvaneSymbol>(s->priv->children)) each_in_copy(c, f);
    for (SorvaneSymbol *a : view<SorvaneSymbol>(s->priv->generic_type_arguments())) each_in_copy(a, f);
}

// Of a group of copies, those that nothing outside the group holds, directly or through
// a live copy of the group (a member bound to its own copy, or two copies bound to each
// other, would never lose their last referrer): the links among them are cut, so that
// they go.
// `order` lists the group's copies in the order they were found.
void release_cycles(const std::unordered_set<SorvaneSymbol *> &group,
                    const std::vector<SorvaneSymbol *> &order) noexcept {
    std::unordered_set<SorvaneSymbol *> live;
    std::vector<SorvaneSymbol *> work;
    auto in_group = [&](SorvaneSymbol *r) -> SorvaneSymbol * {
        SorvaneSymbol *c = copy_enclosing(r);
        return c && group.count(c) ? c : nullptr;
    };
    auto attached = [](SorvaneSymbol *c) { return !c->priv->finalizing && c->priv->generic_parent(); };
    for (SorvaneSymbol *c : order) {
        if (!attached(c)) continue;
        bool held = false;
        each_in_copy(c, [&](SorvaneSymbol *s) {
            for (SorvaneSymbol *r : view<SorvaneSymbol>(s->resolved_targets))
                if (r && !in_group(r)) held = true;
        });
        for (SorvaneSymbol *own : view<SorvaneSymbol>(c->priv->specialized_symbols()))
            if (!group.count(own)) held = true;
        if (held && live.insert(c).second) work.push_back(c);
    }
    while (!work.empty()) {
        SorvaneSymbol *c = work.back();
        work.pop_back();
        auto mark = [&](SorvaneSymbol *d) {
            if (d && group.count(d) && attached(d) && live.insert(d).second) work.push_back(d);
        };
        each_in_copy(c, [&](SorvaneSymbol *s) {
            for (SorvaneSymbol *t : view<SorvaneSymbol>(s->resolve_targets)) mark(in_group(t));
        });
        mark(copy_enclosing(c->priv->generic_parent()));
    }
    std::vector<Ref<SorvaneSymbol>> dead;
    for (SorvaneSymbol *c : order)
        if (attached(c) && !live.count(c)) dead.push_back(Ref<SorvaneSymbol>::retain(c));
    std::unordered_set<SorvaneSymbol *> dead_set;
    for (auto &d : dead) dead_set.insert(d.get());
    for (auto &d : dead) {
        each_in_copy(d.get(), [&](SorvaneSymbol *s) {
            std::vector<SorvaneSymbol *> cut;
            for (SorvaneSymbol *r : view<SorvaneSymbol>(s->resolved_targets)) {
                if (!r) continue;
                SorvaneSymbol *rc = copy_enclosing(r);
                if (rc && dead_set.count(rc)) cut.push_back(r);
            }
            for (SorvaneSymbol *r : cut) {
                sorvane_symbol_unresolve_symbols_of_target(r, s);
                sorvane_symbol_remove_resolved_target(s, r);
            }
        });
    }
    for (auto &d : dead) release_unused_copy(d.get());
}

} // namespace

std::vector<Ref<SorvaneSymbol>> sorvane::symbol_release_copy_cycles() noexcept {
    std::vector<std::pair<std::uint64_t, SorvaneSymbol *>> entered;
    for (auto [c, number] : cycle_candidates().entered) entered.emplace_back(number, c);
    cycle_candidates().entered.clear();
    std::sort(entered.begin(), entered.end());
    std::vector<Ref<SorvaneSymbol>> candidates;
    for (auto [number, c] : entered) candidates.push_back(Ref<SorvaneSymbol>::retain(c));
    if (candidates.empty()) return candidates;
    std::unordered_set<SorvaneSymbol *> group;
    std::vector<SorvaneSymbol *> order;  // the group as found
    std::vector<SorvaneSymbol *> work;
    auto join = [&](SorvaneSymbol *c) {
        if (!group.insert(c).second) return;
        order.push_back(c);
        work.push_back(c);
    };
    for (auto &c : candidates)
        if (!c->priv->finalizing && c->priv->generic_parent()) join(c.get());
    while (!work.empty()) {
        SorvaneSymbol *c = work.back();
        work.pop_back();
        each_in_copy(c, [&](SorvaneSymbol *s) {
            for (SorvaneSymbol *r : view<SorvaneSymbol>(s->resolved_targets))
                if (SorvaneSymbol *rc = r ? copy_enclosing(r) : nullptr)
                    if (!rc->priv->finalizing) join(rc);
        });
        for (SorvaneSymbol *own : view<SorvaneSymbol>(c->priv->specialized_symbols())) join(own);
    }
    std::vector<Ref<SorvaneSymbol>> holds;
    for (SorvaneSymbol *c : order) holds.push_back(Ref<SorvaneSymbol>::retain(c));
    release_cycles(group, order);
    holds.insert(holds.end(), std::make_move_iterator(candidates.begin()),
                 std::make_move_iterator(candidates.end()));
    return holds;
}

void sorvane::symbol_release_referrers(SorvaneSymbol *target) noexcept {
    if (!target->resolved_targets || target->priv->finalizing) return;
    SymbolHold hold(target);
    std::vector<Ref<SorvaneSymbol>> referrers = held_referrers(target);
    std::unordered_set<SorvaneSymbol *> seen;
    for (const Ref<SorvaneSymbol> &ref : referrers) {
        SorvaneSymbol *r = ref.get();
        if (r->priv->finalizing) continue;
        if (SorvaneSymbol *outer = copy_enclosing(r)) {
            refresh_copy(outer, seen);
            continue;
        }
        SorvaneSymbolPrivate *rp = r->priv;
        sorvane_symbol_unresolve_symbols_of_target(r, target);
        if (target->priv->name) {
            unbind_through(rp->return_type, target->priv->name, nullptr);
            for (DataTypeList *list : {&rp->parameters, &rp->local_variables, &rp->base_types})
                for (SorvaneDataType *type : *list) unbind_through(type, target->priv->name, nullptr);
        }
        sorvane_symbol_remove_resolved_target(target, r);
        if (SorvaneCodeDom *codedom = code_dom_of(r)) code_dom_requeue_symbol(codedom, r);
    }
}

sorvane::CopyRefresh::CopyRefresh(SorvaneSymbol *generic) noexcept {
    for (SorvaneSymbol *s = generic; s; s = s->priv->parent)
        for (SorvaneSymbol *copy : view<SorvaneSymbol>(s->priv->specialized_symbols()))
            copies_.push_back(Ref<SorvaneSymbol>::retain(copy));
}

bool sorvane::CopyRefresh::step(SliceBudget &budget) noexcept {
    // The copies that go sit at the end of long file lists (a binding file's): they
    // leave holes there, closed up once at the end of the step (or of the caller's
    // scope), as in a challenge.
    BulkRemovalScope removals;
    while (next_ < copies_.size()) {
        refresh_copy(copies_[next_++].get(), seen_);
        if (budget.spent()) return false;
    }
    // The copies left without referrers go as their holds are dropped, in order.
    while (released_ < copies_.size()) {
        copies_[released_++] = nullptr;
        if (budget.spent() && released_ < copies_.size()) return false;
    }
    return true;
}

void sorvane::symbol_refresh_copies(SorvaneSymbol *generic) noexcept {
    CopyRefresh refresh(generic);
    SliceBudget budget = SliceBudget::unlimited();
    refresh.step(budget);
}

namespace {

// The bound data types of `self` written with no name: such a type reads as the
// symbol's own type (a `var` whose initializer the model cannot follow), and is unbound
// with it.
void unbind_stand_ins(SorvaneSymbol *self, std::vector<SorvaneSymbol *> *released) noexcept {
    auto unnamed = [](SorvaneDataType *type, SorvaneSymbol *bound) {
        const char *written = data_type_written_name(type);
        return bound && written && written[0] == '\0';
    };
    SorvaneSymbolPrivate *p = self->priv;
    for (DataTypeList *list : {&p->parameters, &p->local_variables})
        for (SorvaneDataType *type : *list) unbind_matching(type, unnamed, released);
}

// Drops the links of `self` to the symbols its unbinding released, where nothing of it
// is bound to them any more (a copy left without referrers goes).
void drop_released(SorvaneSymbol *self, std::vector<SorvaneSymbol *> &released) noexcept {
    // Once each, in the order they were released (not by address: the order in which
    // copies go reaches the model).
    if (released.size() > 1) {
        std::unordered_set<SorvaneSymbol *> seen;
        released.erase(std::remove_if(released.begin(), released.end(),
                                      [&seen](SorvaneSymbol *s) { return !seen.insert(s).second; }),
                       released.end());
    }
    // Held for the loop: releasing one copy may release another (its base copy).
    std::vector<Ref<SorvaneSymbol>> holds;
    for (SorvaneSymbol *old : released)
        if (!old->priv->finalizing) holds.push_back(Ref<SorvaneSymbol>::retain(old));
    for (SorvaneSymbol *old : released) {
        if (old->priv->finalizing || bound_to(self, old) || !identity_contains(self->resolve_targets, old))
            continue;
        sorvane_symbol_remove_resolved_target(old, self);
        release_unused_copy(old);
    }
}

} // namespace

bool sorvane_symbol_unbind_name(SorvaneSymbol *self, const char *name) noexcept {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, false);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, false);
    SorvaneSymbolPrivate *p = self->priv;
    const size_t length = strlen(name);
    // Written with the name, or bound to a symbol of that name through a member's type
    // (`var p = parse ()` binds p to what parse returns).
    auto written_with = [name, length](SorvaneDataType *type, SorvaneSymbol *bound) {
        const char *written = sorvane_data_type_get_type_name(type);
        if (written && strncmp(written, name, length) == 0 &&
            (written[length] == '\0' || written[length] == '.'))
            return true;
        return bound && g_strcmp0(bound->priv->name, name) == 0;
    };
    std::vector<SorvaneSymbol *> released;
    SorvaneDataType *own = sorvane_symbol_get_symbol_type(self);
    const bool own_was_bound = own && sorvane_data_type_get_symbol(own);
    bool hit = unbind_matching(p->return_type, written_with, &released);
    for (DataTypeList *list : {&p->parameters, &p->local_variables, &p->base_types})
        for (SorvaneDataType *type : *list)
            hit = unbind_matching(type, written_with, &released) || hit;
    if (own_was_bound && !sorvane_data_type_get_symbol(own)) unbind_stand_ins(self, &released);
    drop_released(self, released);
    return hit;
}

std::vector<SorvaneSymbol *> sorvane::symbol_unbind_paths_through(
    SorvaneSymbol *member, const std::function<void(SorvaneSymbol *)> &before) noexcept {
    std::vector<SorvaneSymbol *> holders;
    std::unordered_set<SorvaneSymbol *> seen{member};
    std::vector<SorvaneSymbol *> work{member};
    while (!work.empty()) {
        SorvaneSymbol *through = work.back();
        work.pop_back();
        const char *name = through->priv->name;
        if (!name || !through->resolved_targets || through->priv->finalizing) continue;
        for (const Ref<SorvaneSymbol> &ref : held_referrers(through)) {
            SorvaneSymbol *r = ref.get();
            // A copy's members take their original's bindings.
            if (r->priv->finalizing || copy_enclosing(r) || !seen.insert(r).second) continue;
            SorvaneSymbolPrivate *rp = r->priv;
            SorvaneDataType *own = sorvane_symbol_get_symbol_type(r);
            const bool own_was_bound = own && sorvane_data_type_get_symbol(own);
            before(r);
            std::vector<SorvaneSymbol *> released;
            bool hit = unbind_through(rp->return_type, name, &released);
            for (DataTypeList *list : {&rp->parameters, &rp->local_variables, &rp->base_types})
                for (SorvaneDataType *type : *list) hit = unbind_through(type, name, &released) || hit;
            if (!hit) continue;
            if (own_was_bound && !sorvane_data_type_get_symbol(own)) {
                unbind_stand_ins(r, &released);
                work.push_back(r);
            }
            drop_released(r, released);
            holders.push_back(r);
        }
    }
    return holders;
}

// ---- a symbol's referrers, as it goes -------------------------------------------------------

sorvane::ReferrerRelease::ReferrerRelease(SorvaneSymbol *target) noexcept
    : target_(target), referrers_(symbol_referrers(target)) {
    if (referrers_) vala_iterable_ref(referrers_);
}

sorvane::ReferrerRelease::~ReferrerRelease() {
    SliceBudget budget = SliceBudget::unlimited();
    step(budget);
}

// Unbinds the data types of `r` bound to the target (or through it, by its name), and
// puts `r` back where the next run binds it again.
void sorvane::ReferrerRelease::release(SorvaneSymbol *r) noexcept {
    SorvaneSymbol *self = target_;
    SorvaneSymbolPrivate *p = self->priv;
    std::vector<SorvaneSymbol *> &released = released_;
    released.clear();
    SorvaneSymbolPrivate *rp = r->priv;
    bool unbound = unbind_from(rp->return_type, self, &released);
    for (DataTypeList *list : {&rp->parameters, &rp->local_variables, &rp->base_types})
        for (SorvaneDataType *type : *list)
            unbound = unbind_from(type, self, &released) || unbound;
    unbound = unbind_from(rp->symbol_type(), self, &released) || unbound;
    // A path through this member (`expr.type_reference` bound to the type the member
    // holds) is bound to that type, not to the member: it is unbound by the member's name
    // in it.
    if (!unbound && p->name && !is_self_or_ancestor(r, self)) {
        unbound = unbind_through(rp->return_type, p->name, &released);
        for (DataTypeList *list : {&rp->parameters, &rp->local_variables, &rp->base_types})
            for (SorvaneDataType *type : *list)
                unbound = unbind_through(type, p->name, &released) || unbound;
    }
    remove_link(r->resolve_targets, self);
    if (!unbound || rp->finalizing || is_self_or_ancestor(r, self)) return;
    if (SorvaneCodeDom *codedom = code_dom_of(r)) {
        // A member of a specialized copy is never visited (its data types are the unbound
        // copies of its original's): it takes its original's new binding.
        SorvaneSymbol *copy = copy_enclosing(r);
        if (!copy || copy == r)
            code_dom_requeue_symbol(codedom, r);
        else if (!copy->priv->finalizing)
            code_dom_readopt_copy(codedom, copy);
    }
    for (SorvaneSymbol *old : released)
        if (old != self && !rp->finalizing && !old->priv->finalizing)
            links_.emplace_back(static_cast<SorvaneSymbol *>(g_object_ref(r)),
                                static_cast<SorvaneSymbol *>(g_object_ref(old)));
}

bool sorvane::ReferrerRelease::step(SliceBudget &budget) noexcept {
    if (referrers_) {
        while (walked_ < std::size_t(list_size(referrers_))) {
            // A hole: a link dropped meanwhile in a bulk removal.
            if (auto *r = list_at<SorvaneSymbol>(referrers_, int(walked_++))) release(r);
            if (budget.spent() && walked_ < std::size_t(list_size(referrers_))) return false;
        }
        vala_iterable_unref(std::exchange(referrers_, nullptr));
    }
    // Containers unbound for their type arguments drop their links once the walk is
    // done: a specialized copy that loses its last referrer that way goes, and its
    // teardown must not run while the referrer list is being walked.
    while (checked_ < links_.size()) {
        auto [r, old] = links_[checked_++];
        if (!r->priv->finalizing && !old->priv->finalizing && !bound_to(r, old) &&
            identity_contains(r->resolve_targets, old)) {
            sorvane_symbol_remove_resolved_target(old, r);
            release_unused_copy(old);
        }
        if (budget.spent() && checked_ < links_.size()) return false;
    }
    while (dropped_ < links_.size()) {
        auto [r, old] = links_[dropped_++];
        g_object_unref(old);
        g_object_unref(r);
        if (budget.spent() && dropped_ < links_.size()) return false;
    }
    links_.clear();
    return true;
}

// ---- teardown -----------------------------------------------------------------------------

namespace {

// The first steps of a symbol's teardown (see sorvane_symbol_destroy_thyself).
void leave_books_and_files(SorvaneSymbol *self) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    cycle_candidates().erase(self);

    // The code DOM's books of late bindings name the symbol until it leaves its table,
    // which the first step normally does; one that can no longer reach it through a
    // file is taken off here.
    if (p->late_bound)
        if (SorvaneCodeDom *codedom = code_dom_of(self)) code_dom_forget_late_bindings(codedom, self);

    // 1. Leave every file that declares the symbol (and with the last one, the code
    //    DOM's tables).
    while (int before = p->source_references.size()) {
        SorvaneSourceReference *ref = p->source_references.at(0);
        ReferenceHold hold(ref);
        SorvaneSourceFile *file = sorvane_source_reference_get_file(ref);
        if (file && !sorvane_source_file_get_has_symbols(file)) {
            GStr name(sorvane_symbol_get_fully_qualified_name(self));
            g_critical("symbol:148: %s belong to source %p but it isn't listed in its symbol table. "
                       "Leak?",
                       name.get(), static_cast<void *>(file));
        }
        sorvane_symbol_remove_source_reference(self, ref);
        if (G_UNLIKELY(p->source_references.size() >= before)) {
            // Something put the reference back: drop the list so the loop ends.
            SORVANE_FAIL_CHECK("sorvane_symbol_destroy_thyself",
                               "source_references == NULL || size < previous size");
            sorvane_symbol_set_source_references(self, nullptr);
        }
    }
}

// Steps 3 to 5.
void leave_targets(SorvaneSymbol *self) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    // 3. Targets: leave the referrer lists of the symbols this one is bound to; a
    //    specialized copy left without referrers goes with it.
    while (list_size(self->resolve_targets) > 0) {
        SorvaneSymbol *target = list_at<SorvaneSymbol>(self->resolve_targets, 0);
        SymbolHold hold(target);
        sorvane_symbol_remove_resolved_target(target, self);
        release_unused_copy(target);
    }

    // 4. Type parameters no longer point here.
    for (SorvaneSymbol *a : view<SorvaneSymbol>(p->generic_type_arguments())) {
        sorvane_symbol_unresolve_symbols_of_target(a, self);
        sorvane_symbol_set_parent(a, nullptr);
    }

    // 5. Own bindings. The shared signal type stays bound: every other signal of every
    //    model still leads through it to connect and disconnect. So do, in a specialized
    //    copy, the data types its members and type parameters share with the data type
    //    the copy was made for (its type arguments, substituted for the type
    //    parameters): their other holders are still bound through them. That holds as
    //    well for a copy already released from its generic symbol (the base copy of a
    //    copy whose generic symbol went first).
    bool in_copy = p->is_generic_type_argument;
    for (SorvaneSymbol *s = self; s && !in_copy; s = s->priv->parent) in_copy = s->priv->specialized;
    auto unbind_own = [in_copy](SorvaneDataType *type) {
        if (type && in_copy && g_atomic_int_get(&type->ref_count) > 1) return;
        unbind_if_resolved(type);
    };
    unbind_own(p->return_type);
    for (DataTypeList *list : {&p->parameters, &p->local_variables, &p->base_types})
        for (SorvaneDataType *type : *list) unbind_own(type);
    SorvaneDataType *own_type = p->symbol_type();
    SorvaneUtilsSymbolsPredefinedSymbols *predefined = sorvane_utils_symbols__predefined;
    if (!(predefined && own_type == predefined->signal_type)) unbind_if_resolved(own_type);
}

// Step 6: the children, detached, each with a reference.
std::vector<SorvaneSymbol *> take_children(SorvaneSymbol *self) noexcept {
    std::vector<SorvaneSymbol *> detached;
    self->priv->children.take(detached);
    return once_each(std::move(detached));
}

// Step 7: the specialized copies, taken off the symbol, each with a reference.
std::vector<SorvaneSymbol *> take_copies(SorvaneSymbol *self) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    std::vector<SorvaneSymbol *> detached;
    if (p->rare_)
        if (ValaList *copies = std::exchange(p->rare_->specialized_symbols, nullptr)) {
            for (SorvaneSymbol *s : view<SorvaneSymbol>(copies))
                detached.push_back(static_cast<SorvaneSymbol *>(g_object_ref(s)));
            vala_iterable_unref(copies);
        }
    return once_each(std::move(detached));
}

// Steps 8 and 9.
void leave_generic_and_parent(SorvaneSymbol *self) noexcept {
    SorvaneSymbolPrivate *p = self->priv;
    // 8. Leave the generic symbol this one was copied from.
    if (SorvaneSymbol *generic = p->generic_parent())
        if (sorvane_symbol_get_has_specialized_symbols(generic))
            sorvane_symbol_remove_specialized_symbol(generic, self);

    // 9. Leave the parent.
    if (SorvaneSymbol *parent = p->parent) {
        if (!p->is_generic_type_argument) {
            if (parent->priv->children.present()) sorvane_symbol_remove_child(parent, self);
        } else if (parent->priv->generic_type_arguments()) {
            sorvane_symbol_remove_generic_type_argument(parent, self);
        }
    }
}

} // namespace

void sorvane_symbol_destroy_thyself(SorvaneSymbol *self) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    // A file's teardown did all of this already, in slices (see SymbolTeardown).
    if (self->priv->torn_down) return;
    leave_books_and_files(self);
    // 2. Referrers: unbind their data types from this symbol. A referrer that stays in
    //    the model goes back on the unresolved list, so that the next resolver run binds
    //    it to whatever now carries the name (the new version of a re-merged file); one
    //    that dies with this symbol (a member of it) does not. A file's teardown may
    //    have done this already, in slices (see source_file_teardown_step).
    {
        SliceBudget budget = SliceBudget::unlimited();
        ReferrerRelease(self).step(budget);
    }

    leave_targets(self);
    // 6. Children: detached first, so that a child finalised now finds no list here.
    for (SorvaneSymbol *child : take_children(self)) release_one_detached(self, child, false);
    // 7. Specialized copies, the same way.
    for (SorvaneSymbol *copy : take_copies(self)) release_one_detached(self, copy, true);
    leave_generic_and_parent(self);
}

// ---- a symbol's teardown in slices ------------------------------------------------------------

bool sorvane::symbol_tears_down_ahead(SorvaneSymbol *symbol) noexcept {
    SorvaneSymbolPrivate *p = symbol->priv;
    return !p->finalizing && !p->is_generic_type_argument && !copy_enclosing(symbol) &&
           (symbol->resolved_targets || p->specialized_symbols() || p->children.present());
}

sorvane::SymbolTeardown::SymbolTeardown(Ref<SorvaneSymbol> symbol) noexcept
    : symbol_(std::move(symbol)) {
    SorvaneSymbol *self = symbol_.get();
    // As in its finalization, from here on: nothing takes a reference on it or hears of
    // its properties.
    self->priv->finalizing = true;
    leave_books_and_files(self);
    referrers_.emplace(self);
}

sorvane::SymbolTeardown::~SymbolTeardown() {
    SliceBudget budget = SliceBudget::unlimited();
    step(budget);
}

bool sorvane::SymbolTeardown::step(SliceBudget &budget) noexcept {
    SorvaneSymbol *self = symbol_.get();
    if (self->priv->torn_down) return true;
    if (referrers_) {
        if (!referrers_->step(budget)) return false;
        referrers_.reset();
        leave_targets(self);
        members_ = take_children(self);
        if (budget.spent() && !members_.empty()) return false;
    }
    // The children, then the copies, one at a time: each may be a whole class.
    while (true) {
        while (next_ < members_.size()) {
            release_one_detached(self, members_[next_++], copies_);
            if (budget.spent() && next_ < members_.size()) return false;
        }
        if (copies_) break;
        copies_ = true;
        members_ = take_copies(self);
        next_ = 0;
        if (members_.empty()) break;
    }
    leave_generic_and_parent(self);
    self->priv->torn_down = true;
    return true;
}
