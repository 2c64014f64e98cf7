// Binds the using directives and the data types of the code model to the symbols they
// name, and specializes generic types written with concrete arguments.
//
// A run is driven by the code DOM's unresolved list. Every name goes through the symbol
// table by key: the whole name first, then part by part through the enclosing generic
// parameters, the enclosing types and namespaces, the file's using directives and GLib.
//
// Erroneous sources are common in an editor (the user is typing), so every recursion here
// is guarded: a symbol is never visited again while its own visit is running (a field
// whose type names itself through a dotted path), a generic symbol is never specialized
// again while its own specialization is running (generic base types deriving from each
// other), and the nesting of both is capped so that no chain can exhaust the stack.
#include "sorvane.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "private/check.hpp"
#include "private/fundamental.hpp"
#include "private/codedom.hpp"
#include "private/datatype.hpp"
#include "private/leftovers.hpp"
#include "private/list.hpp"
#include "private/reaper.hpp"
#include "private/ref.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/symbol.hpp"
#include "private/symbolresolver.hpp"

using namespace sorvane;


struct _SorvaneSymbolResolverPrivate {
    Ref<SorvaneCodeDom> codedom;
};

namespace {

struct SymbolResolverFrame {
    using Instance = SorvaneSymbolResolver;
    using Class = SorvaneSymbolResolverClass;
    using Private = SorvaneSymbolResolverPrivate;
    static constexpr const char *type_name = "SorvaneSymbolResolver";
    static constexpr const char *type_macro = "SORVANE_TYPE_SYMBOL_RESOLVER";
};

using Frame = Fundamental<SymbolResolverFrame>;

SorvaneSymbol *void_symbol() noexcept { return reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID); }

bool unresolved(SorvaneDataType *type) noexcept { return sorvane_data_type_get_unresolved(type); }

bool has_type_arguments(SorvaneDataType *type) noexcept {
    return !data_type_generic_types(type).empty();
}

// A type written with type arguments (Gee.List<string>): the "<" marks it generic, so it
// never counts as unresolved and stays off the unresolved list's books. It is bound all
// the same when the name resolves, so that its members and its element type can be
// completed; a type that only names a type parameter (T) has no arguments and stays as it is.
bool unbound_with_arguments(SorvaneDataType *type) noexcept {
    return sorvane_data_type_get_type_name(type) && !sorvane_data_type_get_symbol(type) &&
           sorvane_data_type_get_is_generic(type) && has_type_arguments(type);
}

// A container bound to a type that takes no type arguments of its own (so binding it
// again makes no copy), with a type argument still unbound: a type argument that went
// with a copy, or one that waits for a member's type. Binding the container again binds
// its arguments.
bool waits_for_arguments(SorvaneDataType *type) noexcept {
    SorvaneSymbol *bound = sorvane_data_type_get_symbol(type);
    if (!bound || sorvane_symbol_get_generic_parent(bound) || !has_type_arguments(type)) return false;
    ValaList *arguments = sorvane_symbol_get_generic_type_arguments(bound);
    if (arguments && list_size(arguments) == int(data_type_generic_types(type).size())) return false;
    for (SorvaneDataType *g : data_type_generic_types(type))
        if (unresolved(g)) return true;
    return false;
}

bool needs_binding(SorvaneDataType *type) noexcept {
    return unresolved(type) || unbound_with_arguments(type);
}

std::string fqn_of(SorvaneSymbol *symbol) {
    GStr fqn(sorvane_symbol_get_fully_qualified_name(symbol));
    return fqn ? std::string(fqn.get()) : std::string();
}

bool is_scope_kind(SorvaneMemberType type) noexcept {
    return type == SORVANE_MEMBER_TYPE_CLASS || type == SORVANE_MEMBER_TYPE_NAMESPACE ||
           type == SORVANE_MEMBER_TYPE_INTERFACE || type == SORVANE_MEMBER_TYPE_STRUCT;
}

// Links `referrer` (the symbol whose data type was bound) to `target`, so that the
// target's teardown unbinds the referrer's data types and no pointer outlives it.
void record(SorvaneSymbol *target, SorvaneSymbol *referrer) noexcept {
    if (!target || !referrer || target == referrer || target == void_symbol()) return;
    sorvane_symbol_add_resolved_target(target, referrer);
}

// A chain of nested visits and specializations deeper than this is left unresolved for
// the run; real code nests a handful of levels.
constexpr int max_nesting = 200;

// What one top-level visit read: the keys it probed, the data types whose binding it
// read and the symbols whose files it read, and whether a guard cut it short (its
// outcome then depends on where it ran, not only on the model).
//
// Some cuts only say that the visit read something while it was changing: a symbol
// whose own visit was running further up (a method whose body calls it), or a
// variable's type name put back as written and replaced again. Such a visit is
// `unsettled`. One that in the end leaves every binding and name as it found them and
// makes no copy has left the model as it was, so its next visit from that model would
// run just as it did: it may sleep like any other (`changed` tells which it was).
struct Reads {
    ProbedKeys keys;
    std::vector<const void *> objects;
    bool cut = false;
    bool unsettled = false;
    bool changed = false;
    void clear() {
        keys.clear();
        objects.clear();
        cut = false;
        unsettled = false;
        changed = false;
    }
    // Whether the memo may put the visit's symbol to sleep.
    bool may_sleep() const noexcept { return !cut && (!unsettled || !changed); }
};

// What a top-level visit changed, as it found it first, so that its end can tell
// whether it changed anything at all. A copy made, or bindings a copy's member took
// over, count as changes outright.
class ChangeJournal {
public:
    void clear() {
        bindings_.clear();
        names_.clear();
        changed_ = false;
    }
    // Before `type`'s binding changes.
    void binding(SorvaneDataType *type) {
        if (changed_) return;
        // A visit that binds this much is no idle one.
        if (bindings_.size() >= 4096) changed_ = true;
        else bindings_.emplace_back(type, sorvane_data_type_get_symbol(type));
    }
    // Before `type`'s name or its kept written name changes.
    void name(SorvaneDataType *type) {
        if (changed_) return;
        for (const Name &n : names_)
            if (n.type == type) return;
        if (names_.size() >= 256) {
            changed_ = true;
            return;
        }
        const char *kept = data_type_written_name(type);
        const char *name = sorvane_data_type_get_type_name(type);
        names_.push_back({type, name ? name : "", name != nullptr, kept != name,
                          kept != name && kept ? kept : ""});
    }
    void mark() noexcept { changed_ = true; }
    bool changed() {
        if (changed_) return true;
        // Each data type as it was before its first change.
        std::stable_sort(bindings_.begin(), bindings_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 0; i < bindings_.size(); ++i) {
            const auto &[type, old] = bindings_[i];
            if (i > 0 && bindings_[i - 1].first == type) continue;
            if (sorvane_data_type_get_symbol(type) != old) return true;
        }
        for (const Name &n : names_) {
            const char *kept = data_type_written_name(n.type);
            const char *name = sorvane_data_type_get_type_name(n.type);
            if ((name != nullptr) != n.has_name || (name && n.name != name)) return true;
            if ((kept != name) != n.has_kept || (kept != name && n.kept != (kept ? kept : "")))
                return true;
        }
        return false;
    }

private:
    struct Name {
        SorvaneDataType *type;
        std::string name;
        bool has_name;
        bool has_kept;
        std::string kept;
    };
    std::vector<std::pair<SorvaneDataType *, SorvaneSymbol *>> bindings_;
    std::vector<Name> names_;
    bool changed_ = false;
};

// What a symbol's data types (and their type arguments) are bound to, in order. A
// binding to a specialized copy reads as none: a copy released and made again may take
// the old one's address.
void note_bindings(SorvaneDataType *type, std::vector<Ref<SorvaneSymbol>> &out) {
    if (!type) return;
    SorvaneSymbol *b = sorvane_data_type_get_symbol(type);
    out.push_back(b && !sorvane_symbol_get_generic_parent(b) ? Ref<SorvaneSymbol>::retain(b)
                                                              : Ref<SorvaneSymbol>());
    for (SorvaneDataType *g : data_type_generic_types(type)) note_bindings(g, out);
}

std::vector<Ref<SorvaneSymbol>> bindings_of(SorvaneSymbol *symbol) {
    std::vector<Ref<SorvaneSymbol>> out;
    note_bindings(sorvane_symbol_get_return_type(symbol), out);
    for (const DataTypeList *list : {&symbol_parameters(symbol), &symbol_local_variables(symbol),
                                     &symbol_base_types(symbol)})
        for (SorvaneDataType *type : *list) note_bindings(type, out);
    return out;
}

bool copied_above(SorvaneSymbol *symbol) {
    for (SorvaneSymbol *s = symbol; s; s = sorvane_symbol_get_parent(s))
        if (sorvane_symbol_get_has_specialized_symbols(s)) return true;
    return false;
}

// A challenged symbol inside a generic one, with what it was bound to before: the
// generic symbol's copies are made again only if the symbol binds otherwise now.
struct ChallengedCopies {
    Ref<SorvaneSymbol> symbol;
    std::vector<Ref<SorvaneSymbol>> before;
};

// ---- the end of a pass, in stages ---------------------------------------------------------
//
// Each stage takes its items in order and can stop after any of them, once the slice's
// budget is spent, and go on from there in the next slice.

// The copies made in the pass take their originals' bindings over, then the copies the
// code DOM lists as having lost a binding since they were made take those of their
// generic symbols. What they bind is collected in `bound`.
class AdoptBindings {
public:
    // A copy made in this pass from `original`.
    void add(Ref<SorvaneSymbol> copy, Ref<SorvaneSymbol> original) {
        made_.emplace_back(std::move(copy), std::move(original));
    }
    // True once every copy has adopted. The copies are held until drop_holds(): the
    // caller reads the data types in `bound` first.
    bool step(SorvaneCodeDom *codedom, SliceBudget &budget, std::vector<SorvaneDataType *> &bound) {
        // A copy of a large class adopts a member at a time.
        while (next_made_ < made_.size()) {
            auto &[copy, original] = made_[next_made_];
            if (!symbol_adopt_member_bindings_step(copy.get(), original.get(), &member_, &bound, budget))
                return false;
            ++next_made_;
            member_ = 0;
            if (budget.spent()) return false;
        }
        // Taken once per pass: what the refreshes below list waits for the next one.
        if (!readopt_taken_) {
            made_.clear();
            next_made_ = 0;
            taking_.emplace(codedom);
            readopt_taken_ = true;
        }
        if (taking_) {
            if (!taking_->step(budget, readopt_)) return false;
            taking_.reset();
        }
        while (next_readopt_ < readopt_.size()) {
            SorvaneSymbol *copy = readopt_[next_readopt_].get();
            if (SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(copy))
                if (!symbol_adopt_member_bindings_step(copy, generic, &member_, &bound, budget))
                    return false;
            ++next_readopt_;
            member_ = 0;
            if (budget.spent()) return false;
        }
        return true;
    }
    void drop_holds() { readopt_.clear(); }
    void end_pass() {
        next_readopt_ = 0;
        readopt_taken_ = false;
    }

private:
    std::vector<std::pair<Ref<SorvaneSymbol>, Ref<SorvaneSymbol>>> made_;
    std::size_t next_made_ = 0;
    bool readopt_taken_ = false;
    std::optional<ReadoptTake> taking_;
    std::vector<Ref<SorvaneSymbol>> readopt_;
    std::size_t next_readopt_ = 0;
    int member_ = 0;  // of the copy adopting now
};

// Generic symbols whose copies are made again, in the order of the stage's items. A
// generic type that thousands of holders use has as many copies: they are made again a
// budget at a time.
template <typename Item> class RefreshStage {
public:
    bool pending() const { return refreshing_ || next_ < items_.size(); }
    // True once done; `*refreshed` is set when some copies were made again. `pick` names
    // the generic symbol an item refreshes, or none. A slice spent on an item that
    // refreshes nothing returns only if work is left, here or in a stage after this one
    // (`more_after`).
    template <typename Pick>
    bool step(SliceBudget &budget, bool more_after, bool *refreshed, Pick &&pick) {
        while (pending()) {
            if (refreshing_) {
                if (!refreshing_->step(budget)) return false;
                refreshing_.reset();
                continue;
            }
            if (SorvaneSymbol *generic = pick(items_[next_++])) {
                refreshing_.emplace(generic);
                *refreshed = true;
                continue;
            }
            if (budget.spent() && (next_ < items_.size() || more_after)) return false;
        }
        items_.clear();
        next_ = 0;
        return true;
    }

protected:
    std::vector<Item> items_;

private:
    std::size_t next_ = 0;
    std::optional<CopyRefresh> refreshing_;
};

// Challenged symbols inside generic ones, from the run's challenges: a symbol bound as
// before leaves the copies as they were, since a copy made now would come out the same.
class ChallengedRefresh : public RefreshStage<ChallengedCopies> {
public:
    void take(std::vector<ChallengedCopies> challenged) { items_ = std::move(challenged); }
    bool step(SliceBudget &budget, bool more_after, bool *refreshed) {
        return RefreshStage::step(budget, more_after, refreshed, [](ChallengedCopies &c) {
            SorvaneSymbol *symbol = c.symbol.get();
            return sorvane_symbol_get_has_source_references(symbol) && bindings_of(symbol) != c.before
                       ? symbol
                       : nullptr;
        });
    }
};

// Generic symbols whose base types bound after copies of them were made. Each is
// refreshed once per run: generic base types deriving from each other would make each
// other's copies again for ever.
class StaleRefresh : public RefreshStage<Ref<SorvaneSymbol>> {
public:
    // The pass's stale symbols, taken once at its end.
    void take(std::vector<Ref<SorvaneSymbol>> &stale) {
        if (taken_) return;
        items_ = std::exchange(stale, {});
        taken_ = true;
    }
    bool step(SliceBudget &budget, bool *refreshed) {
        return RefreshStage::step(budget, false, refreshed, [this](Ref<SorvaneSymbol> &generic) {
            if (!sorvane_symbol_get_has_specialized_symbols(generic.get()) ||
                !refreshed_.insert(generic.get()).second)
                return static_cast<SorvaneSymbol *>(nullptr);
            holds_.push_back(generic);
            return generic.get();
        });
    }
    void end_pass() { taken_ = false; }

private:
    bool taken_ = false;
    std::unordered_set<SorvaneSymbol *> refreshed_;
    std::vector<Ref<SorvaneSymbol>> holds_;  // so that no address is reused
};

// The copies that only cycles of copies still held, released once per pass: the holds
// that keep them until the stage ends are let go of in order, a budget at a time, since
// each that was the last takes a whole copy down with it.
class CycleRelease {
public:
    bool pending() const { return next_ < holds_.size(); }
    bool step(SliceBudget &budget) {
        if (!taken_) {
            holds_ = symbol_release_copy_cycles();
            taken_ = true;
        }
        while (next_ < holds_.size()) {
            holds_[next_++] = nullptr;
            if (budget.spent() && next_ < holds_.size()) return false;
        }
        holds_.clear();
        next_ = 0;
        return true;
    }
    void end_pass() { taken_ = false; }

private:
    bool taken_ = false;
    std::vector<Ref<SorvaneSymbol>> holds_;
    std::size_t next_ = 0;
};

class Run {
public:
    Run(SorvaneCodeDom *codedom, LeftoverMemo &memo) noexcept
        : codedom_(codedom), root_(sorvane_code_dom_get_root(codedom)), memo_(memo) {}

    bool visit_symbol(SorvaneSymbol *symbol);
    // Ends a pass of the run: the members of the copies made in it take their
    // originals' bindings, then those of the copies that lost a binding since; then the
    // copies of challenged and stale generic symbols are made again, and the copies that
    // only cycles of copies hold are released. True once done;
    // `*read` then tells whether a leftover had read one of those data types unbound (a
    // sleeping one, or one of `read_in_pass` that this pass visited): its visit would
    // turn out otherwise now. Each slice tells the memo what it bound before it returns,
    // while the data types surely live.
    bool finish(SliceBudget &budget, const std::unordered_set<const void *> &read_in_pass,
                bool *read) {
        std::vector<SorvaneDataType *> bound;
        const bool adopted = adopt_.step(codedom_, budget, bound);
        // Leftovers that read these data types unbound see them bound now.
        for (SorvaneDataType *type : bound)
            read_ = memo_.changed(type) || read_in_pass.count(type) || read_;
        if (!adopted) return false;
        adopt_.drop_holds();
        // The holders of stale copies go back on the list, for the next pass.
        stale_.take(stale_copies_);
        // One bulk removal for the slice's refreshes, closed before it returns: each would
        // otherwise index the same long binding-file list again.
        std::optional<BulkRemovalScope> removals;
        if (challenged_.pending() || stale_.pending() || cycles_.pending()) removals.emplace();
        if (!challenged_.step(budget, stale_.pending(), &read_)) return false;
        if (!stale_.step(budget, &read_)) return false;
        if (!cycles_.step(budget)) return false;
        adopt_.end_pass();
        stale_.end_pass();
        cycles_.end_pass();
        *read = std::exchange(read_, false);
        return true;
    }
    // Challenged symbols whose copies wait for the first pass's end (see ChallengedCopies).
    void defer_refreshes(std::vector<ChallengedCopies> challenged) {
        challenged_.take(std::move(challenged));
    }
    bool challenge_finds_alike(SorvaneSymbol *referrer, const char *name);
    // A visit from the unresolved list, with what it reads recorded in `reads`.
    bool visit_recorded(SorvaneSymbol *symbol, Reads &reads) {
        reads_ = &reads;
        top_ = symbol;
        journal_.clear();
        bool all = visit_symbol(symbol);
        // The exhaustive mode never lets an unsettled visit sleep, so that the census
        // checks the ones that do.
        reads.changed = reads.unsettled && (exhaustive_resolution() || journal_.changed());
        reads_ = nullptr;
        top_ = nullptr;
        return all;
    }

private:
    struct Nesting {
        explicit Nesting(Run &run) noexcept : run_(run) { ++run_.nesting_; }
        ~Nesting() { --run_.nesting_; }
        Run &run_;
    };

    SorvaneSymbol *lookup_key(const char *key, std::size_t length) noexcept {
        if (reads_) reads_->keys.add(key);
        if (late_) probe(key, length);
        return static_cast<SorvaneSymbol *>(
            vala_map_get(reinterpret_cast<ValaMap *>(codedom_->symbols), key));
    }
    SorvaneSymbol *lookup_key(const char *key) noexcept {
        return lookup_key(key, late_ ? std::strlen(key) : 0);
    }
    void read(const void *object) {
        if (reads_ && object) reads_->objects.push_back(object);
    }
    // The binding of `type`, as a visit reads it.
    SorvaneSymbol *bound(SorvaneDataType *type) {
        read(type);
        return sorvane_data_type_get_symbol(type);
    }
    bool is_unresolved(SorvaneDataType *type) {
        read(type);
        return unresolved(type);
    }
    bool wants_binding(SorvaneDataType *type) {
        read(type);
        return needs_binding(type);
    }
    void cut() {
        if (reads_) reads_->cut = true;
    }
    // A read of something the visit was changing (see Reads).
    void unsettle() {
        if (reads_) reads_->unsettled = true;
    }
    // Every binding a run makes goes through here, so that the leftovers that read the
    // symbol whose data type changed are visited again.
    // A variable takes the name of the type its path leads to; under a new name its
    // next visit looks up other keys than this one did, so this one is remembered only
    // when the name ends as it began (see Reads).
    void rename_type(SorvaneDataType *type, const char *name) {
        if (g_strcmp0(sorvane_data_type_get_type_name(type), name) != 0) {
            unsettle();
            if (reads_) journal_.name(type);
        }
        sorvane_data_type_set_type_name(type, name);
    }
    void set_binding(SorvaneDataType *type, SorvaneSymbol *target) {
        if (sorvane_data_type_get_symbol(type) != target) {
            if (reads_) journal_.binding(type);
            memo_.changed(type);
        }
        sorvane_data_type_set_symbol(type, target);
    }
    SorvaneSymbol *lookup_key(const std::string &key) noexcept { return lookup_key(key.c_str(), key.size()); }

    void bind(SorvaneSymbol *symbol, SorvaneDataType *type, bool *all);
    void bind_local_variable(SorvaneSymbol *symbol, SorvaneDataType *variable, bool *all);
    SorvaneSymbol *resolve_type(SorvaneSymbol *symbol, SorvaneDataType *type,
                                SorvaneSymbol *owner, SorvaneSymbol **member = nullptr);
    SorvaneSymbol *resolve_type_name(SorvaneSymbol *symbol, const char *type_name,
                                     SorvaneSymbol **member, SorvaneSymbol *owner);
    SorvaneSymbol *resolve_type_name_part(SorvaneSymbol *symbol, const char *name);
    SorvaneSymbol *specialized_member(SorvaneSymbol *type, const char *name);
    bool finds_nothing(SorvaneSymbol *symbol, const char *type_name);
    bool rebinds_alike(SorvaneSymbol *referrer, SorvaneDataType *type, const char *name,
                       std::size_t length, bool *touched, bool inside = false);
    SorvaneSymbol *type_step(SorvaneSymbol *symbol);
    bool adopt_into_copy_member(SorvaneSymbol *symbol);
    static void note_unbound_arguments(SorvaneDataType *type, std::vector<std::string> &names,
                                       bool inside) {
        if (!type) return;
        const char *name = sorvane_data_type_get_type_name(type);
        // A container written with arguments counts as bound even when its name found
        // nothing yet: it waits for its name like an argument does.
        if (name && (inside ? unresolved(type) : unbound_with_arguments(type))) {
            const char *dot = std::strchr(name, '.');
            names.emplace_back(name, dot ? size_t(dot - name) : std::strlen(name));
        }
        bool bound = sorvane_data_type_get_symbol(type) != nullptr;
        for (SorvaneDataType *g : data_type_generic_types(type))
            note_unbound_arguments(g, names, inside || bound);
    }
    static void note_unbound_arguments(SorvaneSymbol *symbol, std::vector<std::string> &names) {
        note_unbound_arguments(sorvane_symbol_get_return_type(symbol), names, false);
        for (const DataTypeList *list : {&symbol_parameters(symbol),
                                         &symbol_local_variables(symbol),
                                         &symbol_base_types(symbol)})
            for (SorvaneDataType *type : *list)
                note_unbound_arguments(type, names, false);
    }
    SorvaneSymbol *late_hit(SorvaneSymbol *entry, const char *name) {
        if (late_) late_->emplace_back(name);
        return entry;
    }
    void note_taken_from(SorvaneSymbol *member, const char *name, const char *written);
    std::vector<LateNote> late_notes(const std::vector<std::string> &names, std::size_t probed_from,
                                     std::size_t any_from) const;
    SorvaneSymbol *specialize_generic_symbol(SorvaneDataType *type, SorvaneSymbol *symbol);

    SorvaneCodeDom *codedom_;
    SorvaneSymbol *root_;
    LeftoverMemo &memo_;
    Reads *reads_ = nullptr;
    SorvaneSymbol *top_ = nullptr;
    // The visits running, outermost first: each ends before the one that began it.
    std::vector<SorvaneSymbol *> visiting_;
    bool is_visiting(SorvaneSymbol *symbol) const noexcept {
        return std::find(visiting_.begin(), visiting_.end(), symbol) != visiting_.end();
    }
    std::vector<std::string> specializing_;
    // The key being built by resolve_type_name_part, kept so that its room is reused.
    std::string key_;
    int nesting_ = 0;
    // The names the running visit bound through a using directive or GLib.
    std::vector<std::string> *late_ = nullptr;
    // A lookup of the running resolution reached a member whose type is not bound (yet).
    bool blocked_ = false;
    // The keys the running visits probed, the inner ones' after the outer ones' (each
    // visit reads from where it began), and the late names of theirs that may yield
    // under any key.
    // One text, each key ending in a NUL, and where each begins: no allocation per key.
    std::string probed_;
    std::vector<std::uint32_t> probed_at_;
    void probe(const char *key, std::size_t length) {
        probed_at_.push_back(std::uint32_t(probed_.size()));
        probed_.append(key, length + 1);  // with its NUL
    }
    void probe(const std::string &key) { probe(key.c_str(), key.size()); }
    std::vector<std::string> late_any_;
    AdoptBindings adopt_;
    // Generic symbols whose base types bound after copies of them were made.
    std::vector<Ref<SorvaneSymbol>> stale_copies_;
    StaleRefresh stale_;
    ChallengedRefresh challenged_;
    CycleRelease cycles_;
    bool read_ = false;
    ChangeJournal journal_;  // of the running top-level visit
};

bool Run::visit_symbol(SorvaneSymbol *symbol) {
    // A visit already running further up the stack: its data types are being bound right
    // now, and asking again would only loop.
    if (is_visiting(symbol)) {
        unsettle();
        return false;
    }
    if (nesting_ >= max_nesting) {
        cut();
        return false;
    }
    // Visited from inside another visit, it may change there: its own next visit from
    // the list must not be skipped.
    if (symbol != top_) memo_.wake(symbol);
    visiting_.push_back(symbol);
    Nesting nesting(*this);
    std::vector<std::string> late;
    std::vector<std::string> *outer_late = std::exchange(late_, &late);
    const std::size_t probed_from = probed_at_.size();
    const std::size_t any_from = late_any_.size();

    bool all = true;
    // Copies made while a base type of their generic symbol was unbound lack what it
    // brings: they are made again at the end of the pass if it binds now.
    int unbound_bases = 0;
    const bool has_copies = sorvane_symbol_get_has_specialized_symbols(symbol) &&
                            !sorvane_symbol_get_generic_parent(symbol);
    if (has_copies)
        for (SorvaneDataType *type : symbol_base_types(symbol))
            unbound_bases += !sorvane_data_type_get_symbol(type);
    for (SorvaneDataType *type : symbol_base_types(symbol))
        bind(symbol, type, &all);
    if (unbound_bases) {
        int still = 0;
        for (SorvaneDataType *type : symbol_base_types(symbol))
            still += !sorvane_data_type_get_symbol(type);
        if (still < unbound_bases) stale_copies_.push_back(Ref<SorvaneSymbol>::retain(symbol));
    }
    if (SorvaneDataType *type = sorvane_symbol_get_return_type(symbol)) bind(symbol, type, &all);
    for (SorvaneDataType *type : symbol_parameters(symbol))
        bind(symbol, type, &all);
    for (SorvaneDataType *type :
         symbol_local_variables(symbol))
        bind_local_variable(symbol, type, &all);

    // A nearer symbol of such a name may be merged later; the code DOM keeps the symbol
    // on its books so that it is bound again then. So does a type argument left
    // unbound in a bound container (its type is merged later), which no visit would
    // look at again: the container counts as bound.
    const size_t noted = late.size();
    note_unbound_arguments(symbol, late);
    // Such a container may also wait for a path through a member whose type binds with
    // a later file (its name found a member whose type named nothing yet): it waits for
    // every name its visit looked up, as a leftover on the list would.
    if (late.size() > noted && symbol == top_ && reads_) {
        std::vector<std::string> probed;
        reads_->keys.for_each([&](std::string_view key) {
            probed.emplace_back(LeftoverMemo::short_name(key));
        });
        std::sort(probed.begin(), probed.end());
        probed.erase(std::unique(probed.begin(), probed.end()), probed.end());
        late.insert(late.end(), probed.begin(), probed.end());
    }
    late_ = outer_late;
    if (!late.empty())
        code_dom_note_late_bindings(codedom_, symbol, late_notes(late, probed_from, any_from));
    visiting_.pop_back();
    if (visiting_.empty()) {
        probed_.clear();
        probed_at_.clear();
        late_any_.clear();
    }
    return all;
}

// A binding taken from `member`'s data type (written `written`) as bound to a symbol
// called `name` yields when the member's does: the member's filings for that name serve
// here too, with the whole name that every lookup probes first. Where the member's
// binding was not made by a lookup of that name from where it stands (a dotted path, a
// copy that takes its original's, a visit still running), any key of the name may do.
void Run::note_taken_from(SorvaneSymbol *member, const char *name, const char *written) {
    probe(name, std::strlen(name));
    bool any = !member || is_visiting(member) || (written && std::strchr(written, '.'));
    for (SorvaneSymbol *s = member; s && !any; s = sorvane_symbol_get_parent(s))
        any = sorvane_symbol_get_generic_parent(s) != nullptr;
    if (!any) {
        std::vector<std::string> keys;
        any = code_dom_late_keys(codedom_, member, name, keys) == LateNote::Any;
        for (const std::string &key : keys) probe(key);
    }
    if (any) late_any_.emplace_back(name);
}

// The late names of a visit, in the order first noted, each with the keys under which
// a nearer symbol of that name could arrive: the keys of that name the visit (and those
// nested in it) probed. A name none of them probed may yield under any key.
std::vector<LateNote> Run::late_notes(const std::vector<std::string> &names, std::size_t probed_from,
                                      std::size_t any_from) const {
    // A visit notes a handful of names: they are looked for one by one.
    std::vector<LateNote> notes;
    auto find = [&notes](std::string_view name) -> LateNote * {
        for (LateNote &note : notes)
            if (note.name == name) return &note;
        return nullptr;
    };
    for (const std::string &name : names)
        if (!find(name)) notes.push_back({name, false, {}});
    for (std::size_t i = any_from; i < late_any_.size(); ++i)
        if (LateNote *note = find(late_any_[i])) note->any = true;
    for (std::size_t i = probed_from; i < probed_at_.size(); ++i) {
        const char *key = probed_.data() + probed_at_[i];
        LateNote *note = find(LeftoverMemo::short_name(key));
        if (!note || note->any) continue;
        if (std::find(note->keys.begin(), note->keys.end(), key) == note->keys.end())
            note->keys.emplace_back(key);
    }
    for (LateNote &note : notes) {
        if (note.keys.empty()) note.any = true;
        if (note.any) {
            note.keys.clear();
        } else if (std::find(note.keys.begin(), note.keys.end(), note.name) == note.keys.end()) {
            note.keys.push_back(note.name);
        }
    }
    return notes;
}

void Run::bind(SorvaneSymbol *symbol, SorvaneDataType *type, bool *all) {
    if (is_unresolved(type)) {
        set_binding(type, resolve_type(symbol, type, symbol));
        *all = *all && !unresolved(type);
    } else if (unbound_with_arguments(type) || waits_for_arguments(type)) {
        // Bound where the name resolves, but what it counts as stays as it was.
        set_binding(type, resolve_type(symbol, type, symbol));
    }
}

void Run::bind_local_variable(SorvaneSymbol *symbol, SorvaneDataType *variable, bool *all) {
    if (!is_unresolved(variable)) {
        if (unbound_with_arguments(variable) || waits_for_arguments(variable))
            set_binding(variable, resolve_type(symbol, variable, symbol));
        return;
    }
    // A foreach variable whose element type did not bind (the member's container was
    // not bound yet, say) holds the element's name now, which means nothing where the
    // variable is: it is looked up again as written, as a first visit would.
    if (reads_) journal_.name(variable);
    if (data_type_restore_written_name(variable)) unsettle();
    // A variable whose path ends at a member holding a generic container (a method
    // returning Gee.List<Item>) keeps that member, so that the container's name, or for
    // a foreach its element type, can be taken from the member's type below.
    SorvaneSymbol *member = nullptr;
    SorvaneSymbol *resolved = resolve_type(symbol, variable, symbol, &member);
    if (member && resolved != member) {
        record(member, symbol);
        resolved = member;
    }
    set_binding(variable, resolved);
    if (resolved) {
        if (SorvaneDataType *rt = sorvane_symbol_get_return_type(resolved)) {
            if (reads_) journal_.name(variable);
            data_type_remember_written_name(variable);
            rename_type(variable, sorvane_data_type_get_type_name(rt));
            if (sorvane_data_type_get_is_iterator(variable)) {
                const DataTypeList &generics = data_type_generic_types(rt);
                if (generics.size() == 1) {
                    SorvaneDataType *item = generics.at(0);
                    rename_type(variable, sorvane_data_type_get_type_name(item));
                    SorvaneSymbol *element = bound(item);
                    set_binding(variable, element);
                    record(element, symbol);
                    // The element's binding is the member's: when a nearer type of that
                    // name arrives and the member is bound again, so is the variable.
                    if (element && late_) {
                        const char *name = sorvane_data_type_get_type_name(item);
                        const char *dot = name ? std::strchr(name, '.') : nullptr;
                        if (name) {
                            late_->emplace_back(name, dot ? size_t(dot - name) : std::strlen(name));
                            note_taken_from(resolved, late_->back().c_str(), name);
                        }
                    }
                }
            }
        }
    }
    *all = *all && !unresolved(variable);
}

// The symbol `type`, written inside `symbol`, denotes (borrowed: every symbol returned is
// held by the model's tree or by its generic symbol's copies). `owner` is the symbol that
// holds the data type; it differs from `symbol` for type arguments, which are looked up
// from the container. `member`, when given, receives the member a dotted path ends at if
// that member's type is written with type arguments.
SorvaneSymbol *Run::resolve_type(SorvaneSymbol *symbol, SorvaneDataType *type,
                                 SorvaneSymbol *owner, SorvaneSymbol **member) {
    const char *type_name = sorvane_data_type_get_type_name(type);
    if (type_name == nullptr) {
        SORVANE_FAIL_CHECK("resolve_type", "type_name != NULL");
        return nullptr;
    }
    SorvaneSymbol *result = resolve_type_name(symbol, type_name, member, owner);
    if (!result && std::strchr(type_name, '.')) {
        SorvaneSymbol *entry = lookup_key(type_name);
        if (entry && entry != symbol) result = entry;
    }
    if (!result) return nullptr;

    if (has_type_arguments(type)) {
        const DataTypeList &generics = data_type_generic_types(type);
        ValaList *arguments = sorvane_symbol_get_generic_type_arguments(result);
        if (arguments && list_size(arguments) == list_size(generics)) {
            // The type arguments themselves are bound first, from where they are written:
            // the specialized copy shares these objects as return types and takes their
            // symbols over for its parameters and variables.
            for (SorvaneDataType *g : view<SorvaneDataType>(generics))
                if (wants_binding(g)) set_binding(g, resolve_type(owner, g, owner));
            for (int i = 0; i < list_size(generics); i++) {
                SorvaneSymbol *argument = list_at<SorvaneSymbol>(arguments, i);
                GStr fqn(sorvane_symbol_get_fully_qualified_name(argument));
                const char *argument_name = fqn ? fqn.get() : sorvane_symbol_get_name(argument);
                if (g_strcmp0(sorvane_data_type_get_type_name(generics.at(i)),
                              argument_name) != 0) {
                    result = specialize_generic_symbol(type, result);
                    break;
                }
            }
        } else {
            for (SorvaneDataType *g : view<SorvaneDataType>(generics)) {
                if (!wants_binding(g)) continue;
                const bool was_blocked = std::exchange(blocked_, false);
                SorvaneSymbol *found = unresolved(g) ? resolve_type(result, g, owner) : nullptr;
                const bool blocked = std::exchange(blocked_, was_blocked);
                if (found) {
                    record(found, owner);
                } else if (owner != result && !blocked) {
                    // Names the container cannot see are looked up where they are written.
                    // One it sees through a member whose type is not bound yet waits for
                    // that type instead.
                    found = resolve_type(owner, g, owner);
                }
                set_binding(g, found);
            }
        }
    }

    if (result != void_symbol()) record(result, symbol);
    return result;
}

SorvaneSymbol *Run::resolve_type_name(SorvaneSymbol *symbol, const char *type_name,
                                      SorvaneSymbol **member, SorvaneSymbol *owner) {
    if (member) *member = nullptr;
    if (std::strcmp(type_name, "void") == 0 || std::strcmp(type_name, "...") == 0)
        return symbol == void_symbol() ? nullptr : void_symbol();

    // Remembers the last member of the path when its type carries type arguments.
    auto note_member = [&](SorvaneSymbol *x) {
        if (!member || sorvane_symbol_get_member_type(x) == SORVANE_MEMBER_TYPE_DELEGATE) return;
        SorvaneDataType *held = sorvane_symbol_get_symbol_type(x);
        *member = held && has_type_arguments(held) ? x : nullptr;
    };

    SorvaneSymbol *candidate = nullptr;
    bool stepped = false; // the candidate is the type a member holds or returns
    SorvaneSymbol *stepped_from = nullptr;  // the member it went through last
    auto step = [&](SorvaneSymbol *x) {
        SorvaneSymbol *to = type_step(x);
        stepped = to != x;
        if (!to) blocked_ = true;
        // What the path leads to depends on the member it went through: the member's
        // teardown (its file merged again) must unbind the holder too.
        if (stepped) {
            record(x, owner);
            stepped_from = x;
        }
        return to;
    };
    if (SorvaneSymbol *entry = lookup_key(type_name); entry && entry != symbol) {
        note_member(entry);
        candidate = step(entry);
    } else {
        // The parts are cut in a copy of the name (the visits below may rename the
        // type), in place: most names are one short part, which the copy holds inline.
        std::string parts(type_name);
        const char *end = parts.data() + parts.size();
        std::replace(parts.begin(), parts.end(), '.', '\0');
        SorvaneSymbol *current = symbol;
        for (const char *part = parts.data(); !parts.empty() && part <= end;) {
            const char *next = part + std::strlen(part) + 1;
            SorvaneSymbol *own = part != parts.data() ? specialized_member(current, part) : nullptr;
            current = own ? own : resolve_type_name_part(current, part);
            if (!current) break;
            if (next > end) note_member(current);
            current = step(current);
            if (!current) break;
            part = next;
        }
        if (current) {
            bool last = stepped;
            candidate = step(current);
            stepped = stepped || last;
        }
    }
    if (member && *member) {
        candidate = *member;
    } else if (stepped && candidate && late_) {
        // Taken from a member's binding, which a nearer type merged later may replace:
        // the variable is bound again then, with it.
        const char *name = sorvane_symbol_get_name(candidate);
        if (name && name[0] != '!' && !sorvane_symbol_get_is_generic_type_argument(candidate)) {
            late_->emplace_back(name);
            SorvaneDataType *held = stepped_from ? sorvane_symbol_get_symbol_type(stepped_from) : nullptr;
            note_taken_from(stepped_from, name, held ? sorvane_data_type_get_type_name(held) : nullptr);
        }
    }
    return candidate == symbol ? nullptr : candidate;
}

// A path that has stepped into a specialized copy (field_bag, of type Bag<Item>) goes on
// among the copy's own members, which read Item: the symbol table knows the copy only by
// its generic symbol's name, and would lead back to members that still read G.
SorvaneSymbol *Run::specialized_member(SorvaneSymbol *type, const char *name) {
    if (!sorvane_symbol_get_generic_parent(type)) return nullptr;
    SorvaneSymbol *member = sorvane_symbol_lookup_child(type, name);
    // Borrowed: the copy holds its members.
    if (member) g_object_unref(member);
    return member;
}

SorvaneSymbol *Run::resolve_type_name_part(SorvaneSymbol *symbol, const char *name) {
    read(symbol);  // its files' using directives are read below
    // 1. Generic parameters in scope.
    for (SorvaneSymbol *s = symbol; s && s != root_; s = sorvane_symbol_get_parent(s)) {
        const char *s_name = sorvane_symbol_get_name(s);
        if (s_name && s_name[0] == '!') continue;
        for (SorvaneSymbol *argument :
             view<SorvaneSymbol>(sorvane_symbol_get_generic_type_arguments(s))) {
            // Sources name a type parameter plainly ("G"); a qualified name may reach
            // here from a specialization.
            if (g_strcmp0(sorvane_symbol_get_name(argument), name) == 0) return argument;
            GStr fqn(sorvane_symbol_get_fully_qualified_name(argument));
            if (g_strcmp0(fqn.get(), name) == 0) return argument;
        }
    }
    // 2. Enclosing types and namespaces, innermost first. A namespace spans files: one
    //    that has no such symbol yet may get one with a later file, which is nearer than
    //    what an outer scope holds now. (A type's own members come with its file.)
    bool passed_namespace = false;
    for (SorvaneSymbol *s = symbol; s && s != root_; s = sorvane_symbol_get_parent(s)) {
        SorvaneMemberType kind = sorvane_symbol_get_member_type(s);
        if (!is_scope_kind(kind)) continue;
        key_.clear();
        symbol_append_full_name(s, key_);
        key_.append(1, '.').append(name);
        SorvaneSymbol *entry = lookup_key(key_);
        if (entry && entry != symbol) return passed_namespace ? late_hit(entry, name) : entry;
        passed_namespace = passed_namespace || kind == SORVANE_MEMBER_TYPE_NAMESPACE;
    }
    // 3. Using directives of the files that declare the symbol.
    for (SorvaneSourceReference *reference : symbol_source_references(symbol)) {
        SorvaneSourceFile *file = sorvane_source_reference_get_file(reference);
        if (!file || !sorvane_source_file_get_has_using_directives(file)) continue;
        for (SorvaneDataType *directive :
             view<SorvaneDataType>(sorvane_source_file_get_using_directives(file))) {
            const char *used = sorvane_data_type_get_type_name(directive);
            if (unresolved(directive)) {
                // Probed once it binds: a symbol entered there is nearer than GLib's.
                if (late_ && used) {
                    key_.assign(used).append(1, '.').append(name);
                    probe(key_);
                }
                continue;
            }
            key_.assign(used ? used : "(null)").append(1, '.').append(name);
            SorvaneSymbol *entry = lookup_key(key_);
            if (entry && entry != symbol) return late_hit(entry, name);
        }
    }
    // 4. GLib, which every file sees.
    key_.assign("GLib.").append(name);
    SorvaneSymbol *entry = lookup_key(key_);
    return entry && entry != symbol ? late_hit(entry, name) : nullptr;
}

// A challenge by `name` unbinds every data type of the referrer written with that name
// (and the containers holding one as an argument) and visits the referrer again. True
// when that visit can only bind them as they are bound now, and has nothing else to
// bind: the caller may then leave the referrer, its bindings and its copies as they are.
// Read without binding or noting anything (outside any visit, the lookups note nothing).
bool Run::challenge_finds_alike(SorvaneSymbol *referrer, const char *name) {
    const std::size_t length = std::strlen(name);
    bool touched = false;
    // A local variable may take its type from a member's: its visit is not followed here.
    for (SorvaneDataType *type : symbol_local_variables(referrer))
        if (!rebinds_alike(referrer, type, name, length, &touched) || touched) return false;
    if (!rebinds_alike(referrer, sorvane_symbol_get_return_type(referrer), name, length, &touched))
        return false;
    for (const DataTypeList *list : {&symbol_parameters(referrer), &symbol_base_types(referrer)})
        for (SorvaneDataType *type : *list)
            if (!rebinds_alike(referrer, type, name, length, &touched)) return false;
    return true;
}

// One data type of such a referrer and its arguments (`touched` is set when the challenge
// would unbind it). A bound one is looked up by its whole name first, and where that key
// holds a type nothing nearer can win: it binds to that type again, or for a container to
// a copy of it made with the same arguments. An argument left unbound in a bound container
// stays so if its lookup still finds nothing. Any other shape says false, as does
// anything still to bind that the challenge would not touch.
bool Run::rebinds_alike(SorvaneSymbol *referrer, SorvaneDataType *type, const char *name,
                        std::size_t length, bool *touched, bool inside) {
    if (!type) return true;
    bool inner = false;
    SorvaneSymbol *bound = sorvane_data_type_get_symbol(type);
    for (SorvaneDataType *g : data_type_generic_types(type))
        if (!rebinds_alike(referrer, g, name, length, &inner, bound != nullptr)) return false;
    *touched = *touched || inner;
    const char *written = sorvane_data_type_get_type_name(type);
    const bool named = written && std::strncmp(written, name, length) == 0 &&
                       (written[length] == '\0' || written[length] == '.');
    const bool by_member = bound && g_strcmp0(sorvane_symbol_get_name(bound), name) == 0;
    if (!named && !by_member && !(inner && bound)) return bound || !needs_binding(type);
    if (!named || data_type_written_name(type) != written) return false;
    *touched = true;
    if (!bound) return inside && !has_type_arguments(type) && finds_nothing(referrer, written);
    SorvaneSymbol *entry = lookup_key(written);
    if (!entry || entry == referrer) return false;
    if (sorvane_symbol_get_member_type(entry) != SORVANE_MEMBER_TYPE_DELEGATE &&
        sorvane_symbol_get_symbol_type(entry))
        return false;  // a member: the path goes on to the type it holds
    if (!has_type_arguments(type)) return bound == entry;
    ValaList *arguments = sorvane_symbol_get_generic_type_arguments(entry);
    if (!arguments || list_size(arguments) != list_size(data_type_generic_types(type))) return false;
    return bound == entry || sorvane_symbol_get_generic_parent(bound) == entry;
}

// Whether resolve_type would find nothing for `type_name` from `symbol`; false also
// where it would first have to visit a member whose type is still to bind.
bool Run::finds_nothing(SorvaneSymbol *symbol, const char *type_name) {
    if (std::strcmp(type_name, "void") == 0 || std::strcmp(type_name, "...") == 0) return false;
    if (lookup_key(type_name)) return false;
    std::string parts(type_name);
    const char *end = parts.data() + parts.size();
    std::replace(parts.begin(), parts.end(), '.', '\0');
    SorvaneSymbol *current = symbol;
    for (const char *part = parts.data(); part <= end;) {
        const char *next = part + std::strlen(part) + 1;
        SorvaneSymbol *own = part != parts.data() ? specialized_member(current, part) : nullptr;
        current = own ? own : resolve_type_name_part(current, part);
        if (!current) return true;
        if (sorvane_symbol_get_member_type(current) != SORVANE_MEMBER_TYPE_DELEGATE) {
            if (SorvaneDataType *held = sorvane_symbol_get_symbol_type(current)) {
                if (needs_binding(held)) return false;
                current = sorvane_data_type_get_symbol(held);
                if (!current) return true;
            }
        }
        part = next;
    }
    return false;
}

// A field, property, variable or method in a dotted path stands for the type it holds or
// returns, so that the next part is looked up inside that type.
//
// A delegate is a type whose return type describes its calls, not what it holds: a
// parameter of type GLib.Func is the delegate, not void.
SorvaneSymbol *Run::type_step(SorvaneSymbol *symbol) {
    if (sorvane_symbol_get_member_type(symbol) == SORVANE_MEMBER_TYPE_DELEGATE) return symbol;
    SorvaneDataType *type = sorvane_symbol_get_symbol_type(symbol);
    if (!type) return symbol;
    if (wants_binding(type) && !adopt_into_copy_member(symbol)) visit_symbol(symbol);
    return bound(type);
}

// A member of a specialized copy is never visited: it takes the bindings of its
// original, as the end of the run would give it, so that a path through it reads the
// same whether it runs before that or after. False when `symbol` lies in no copy.
bool Run::adopt_into_copy_member(SorvaneSymbol *symbol) {
    // Most symbols lie in no copy: that is settled by the parent chain alone, before any
    // child list (a namespace's holds hundreds) is searched.
    SorvaneSymbol *copy = nullptr;
    for (SorvaneSymbol *s = symbol; s; s = sorvane_symbol_get_parent(s)) {
        if (sorvane_symbol_get_generic_parent(s)) {
            copy = s;
            break;
        }
    }
    if (!copy || copy == symbol) return false;
    std::vector<int> path;  // child indices from the copy down to `symbol`
    for (SorvaneSymbol *s = symbol; s != copy; s = sorvane_symbol_get_parent(s)) {
        // The children are read in place: asking for the public lists would make one
        // for every symbol on the way, on every visit.
        int index = sorvane_symbol_get_parent(s)->priv->children.index_of(s);
        if (index < 0) return false;
        path.push_back(index);
    }
    SorvaneSymbol *original = sorvane_symbol_get_generic_parent(copy);
    SorvaneSymbol *copy_parent = copy;
    for (size_t i = path.size(); i-- > 1;) {
        const auto &children = original->priv->children;
        if (path[i] >= children.size()) return true;
        original = children.at(path[i]);
        copy_parent = copy_parent->priv->children.at(path[i]);
    }
    const auto &children = original->priv->children;
    if (path[0] >= children.size()) return true;
    SorvaneSymbol *member = children.at(path[0]);
    if (g_strcmp0(sorvane_symbol_get_name(member), sorvane_symbol_get_name(symbol)) != 0) return true;
    SorvaneDataType *own = sorvane_symbol_get_symbol_type(member);
    if (own && wants_binding(own)) visit_symbol(member);
    std::vector<SorvaneDataType *> adopted;
    sorvane_symbol_adopt_member_bindings(copy_parent, original, &adopted);
    if (!adopted.empty()) journal_.mark();
    for (SorvaneDataType *type : adopted) memo_.changed(type);
    return true;
}

SorvaneSymbol *Run::specialize_generic_symbol(SorvaneDataType *type, SorvaneSymbol *symbol) {
    std::string name = fqn_of(symbol);
    // Specializing a symbol while its own specialization runs further up the stack means
    // its generic base types lead back to it: the copy would never be finished.
    for (const std::string &running : specializing_) {
        if (running == name) {
            GStr description(sorvane_symbol_get_description(symbol));
            g_critical("symbolresolver:317: Skipping same name reference cycle: %s",
                       description.get());
            cut();
            return symbol;
        }
    }
    if (nesting_ >= max_nesting) {
        cut();
        return symbol;
    }
    Nesting nesting(*this);
    specializing_.push_back(name);

    // A generic symbol whose base types are not bound yet (merged again, its own visit
    // still to come) is visited first, so that its copies are made with its bases and
    // need not all be made again once it binds them (a whole pass of their holders).
    for (SorvaneDataType *base : symbol_base_types(symbol)) {
        if (!sorvane_data_type_get_symbol(base)) {
            visit_symbol(symbol);
            break;
        }
    }

    journal_.mark();
    Ref<SorvaneSymbol> copy = adopt(sorvane_symbol_copy(symbol));
    visit_symbol(copy.get());
    symbol_specialize(copy.get(), data_type_generic_types(type));
    visit_symbol(copy.get());
    // The copy's members take the bindings of their originals over once the run has
    // visited those too (a file merged in the same run may hold them).
    adopt_.add(copy, Ref<SorvaneSymbol>::retain(symbol));

    for (SorvaneDataType *base : symbol_base_types(copy.get())) {
        if (unresolved(base)) continue;
        SorvaneSymbol *target = sorvane_data_type_get_symbol(base);
        if (!target || !sorvane_symbol_get_has_generic_type_arguments(target)) continue;
        if (target == symbol) {
            GStr description(sorvane_symbol_get_description(symbol));
            g_critical("symbolresolver:313: Skipping same instance reference cycle: %s %s",
                       description.get(), sorvane_data_type_get_type_name(base));
            cut();
        } else if (fqn_of(target) == name) {
            GStr description(sorvane_symbol_get_description(target));
            g_critical("symbolresolver:317: Skipping same name reference cycle: %s",
                       description.get());
            cut();
        } else {
            SorvaneSymbol *specialized = specialize_generic_symbol(type, target);
            set_binding(base, specialized);
            // The copy now refers to the new specialization: link them, so the copy is
            // unbound when that specialization goes.
            record(specialized, copy.get());
        }
    }

    sorvane_symbol_add_specialized_symbol(symbol, copy.get());
    specializing_.pop_back();
    return copy.get();
}

// A namespace that goes away (its last file removed) clears the directives bound to it;
// a directive holds no link the symbol's teardown would follow.
// The directives under such a watch (main thread only), so that a file can tell the
// resolver's bindings from any other.
std::unordered_set<SorvaneDataType *> &watched_directives() {
    static std::unordered_set<SorvaneDataType *> watched;
    return watched;
}

void directive_target_gone(gpointer data, GObject *) noexcept {
    auto *directive = static_cast<SorvaneDataType *>(data);
    watched_directives().erase(directive);
    sorvane_data_type_set_symbol(directive, nullptr);
    sorvane_data_type_unref(directive);
}

// True when a directive that failed in an earlier run bound in this one.
//
// The memo's set of failed directives is made anew from this run's failures: the
// directives of every re-merged file die with it, and a set that kept them would grow
// with every edit.
//
// A bound directive stays bound until its binding is undone, so only the files the code
// DOM knows may hold an unbound one are looked at, in registry order as a walk of the
// whole registry would meet them; the exhaustive mode walks it all. (A directive put
// into a file's public list by hand, not through the file's functions, is not noted:
// the next run that walks every file meets it.)
bool resolve_using_directives(SorvaneCodeDom *codedom, LeftoverMemo &memo) {
    bool late = false;
    std::unordered_set<SorvaneDataType *> failed;
    std::vector<SorvaneSourceFile *> left;
    auto retry = [&](SorvaneSourceFile *file) {
        if (!sorvane_source_file_get_has_using_directives(file)) return;
        bool unbound = false;
        for (SorvaneDataType *directive :
             view<SorvaneDataType>(sorvane_source_file_get_using_directives(file))) {
            if (!unresolved(directive)) continue;
            const char *type_name = sorvane_data_type_get_type_name(directive);
            SorvaneSymbol *target = sorvane_code_dom_lookup(codedom, type_name);
            if (target) {
                if (memo.failed_directives.erase(directive)) late = true;
                sorvane_data_type_set_symbol(directive, target);
                g_object_weak_ref(G_OBJECT(target), directive_target_gone,
                                  sorvane_data_type_ref(directive));
                watched_directives().insert(directive);
                g_object_unref(target);
            } else {
                unbound = true;
                failed.insert(directive);
                g_message("symbolresolver:54: file %s - can't resolve using directive: %s",
                          sorvane_source_file_get_filename(file), type_name);
            }
        }
        if (unbound) left.push_back(file);
    };
    std::vector<SorvaneSourceFile *> noted;
    const bool some = !exhaustive_resolution() && code_dom_directive_files(codedom, noted);
    if (some) {
        for (SorvaneSourceFile *file : noted) retry(file);
    } else {
        for (SorvaneSourceFile *file :
             view<SorvaneSourceFile>(sorvane_code_dom_get_source_files(codedom)))
            retry(file);
    }
    code_dom_keep_directive_files(codedom, std::move(left), !some);
    memo.failed_directives.swap(failed);
    return late;
}

// Whether `type` or one of its type arguments is still to bind, though it counts as
// bound (a container written with arguments, or an argument inside a bound one).
bool still_to_bind(SorvaneDataType *type, bool inside) noexcept {
    if (!type) return false;
    if (inside ? unresolved(type) : unbound_with_arguments(type)) return true;
    bool bound = sorvane_data_type_get_symbol(type) != nullptr;
    for (SorvaneDataType *g : data_type_generic_types(type))
        if (still_to_bind(g, inside || bound)) return true;
    return false;
}

bool waits_for_binding(SorvaneSymbol *symbol) noexcept {
    if (still_to_bind(sorvane_symbol_get_return_type(symbol), false)) return true;
    for (ValaList *list : {sorvane_symbol_get_parameters(symbol), sorvane_symbol_get_local_variables(symbol),
                           sorvane_symbol_get_base_types(symbol)})
        for (SorvaneDataType *type : view<SorvaneDataType>(list))
            if (still_to_bind(type, false)) return true;
    return false;
}

// The first unresolved data type of a leftover symbol, for the report.
GStr leftover_detail(SorvaneSymbol *symbol) {
    SorvaneDataType *own = sorvane_symbol_get_symbol_type(symbol);
    if (own && unresolved(own))
        return GStr(g_strdup_printf("symbol_type: %s", sorvane_data_type_get_type_name(own)));
    struct {
        const DataTypeList *list;
        const char *format;
    } lists[] = {
        {&symbol_parameters(symbol), "parameter: %s"},
        {&symbol_local_variables(symbol), "variable: %s"},
        {&symbol_base_types(symbol), "base_type: %s"},
    };
    for (const auto &entry : lists)
        for (SorvaneDataType *type : *entry.list)
            if (unresolved(type))
                return GStr(g_strdup_printf(entry.format, sorvane_data_type_get_type_name(type)));
    return nullptr;
}

void report_leftovers(ValaList *unresolved_symbols) {
    int n = MIN(list_size(unresolved_symbols), 5);
    if (n == 0) return;
    sorvane_utils_trace("symbolresolver:68: (symbol resolver): dumping first %d", n);
    for (int i = 0; i < n; i++) {
        SorvaneSymbol *symbol = list_at<SorvaneSymbol>(unresolved_symbols, i);
        SourceReferenceList &references = symbol_source_references(symbol);
        SorvaneSourceReference *reference = references.empty() ? nullptr : references.at(0);
        SorvaneSourceFile *file = reference ? sorvane_source_reference_get_file(reference) : nullptr;
        GStr name(sorvane_symbol_get_fully_qualified_name(symbol));
        GStr detail = leftover_detail(symbol);
        sorvane_utils_trace("symbolresolver:111: \tname: %s %s (%s, line %d)", name.get(),
                            detail.get(), file ? sorvane_source_file_get_filename(file) : nullptr,
                            reference ? sorvane_source_reference_get_first_line(reference) : 0);
    }
}

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_symbol_resolver, sorvane_, symbol_resolver)

SorvaneSymbolResolver *sorvane_symbol_resolver_construct(GType object_type) {
    return Frame::create(object_type);
}

SorvaneSymbolResolver *sorvane_symbol_resolver_new(void) {
    return sorvane_symbol_resolver_construct(SORVANE_TYPE_SYMBOL_RESOLVER);
}

void sorvane_symbol_resolver_resolve(SorvaneSymbolResolver *self, SorvaneCodeDom *codedom) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(codedom != NULL);
    std::unique_ptr<ResolverRun> run = symbol_resolver_start(self, codedom);
    SliceBudget budget = SliceBudget::unlimited();
    while (!run->step(budget)) {
    }
}

// ---- a run in slices ----------------------------------------------------------------------
//
// A run goes through its steps in order: the using directives, the challenges of late
// bindings, the passes over the unresolved list (each visits, then lets the copies take
// their originals' bindings) and the report. Each of the long steps can stop after any item and go on
// from there in the next slice. Between slices the editor may query the model, which is
// then partly resolved as it is partly merged during a merge, or remove a file. So a
// slice boundary holds nothing that a removal could leave dangling: the symbols still
// to be visited, and those resolved that are still to leave the list, are dropped once
// they leave the model (the code DOM reports each departure); everything else the run
// keeps across slices is held by reference.

struct sorvane::ResolverRun::State {
    enum class Phase { Start, Challenge, Visit, Finish, Done };

    explicit State(SorvaneCodeDom *dom) noexcept
        : codedom(Ref<SorvaneCodeDom>::retain(dom)), memo(code_dom_leftovers(dom)) {
        code_dom_watch_departures(dom, &departed);
    }
    ~State() {
        // A run given up in a pass: the listings it had still to look at stay awake.
        if (!memo.all_awake()) {
            auto &awake = memo.awake_listings();
            awake.insert(awake.end(), queue.begin() + std::ptrdiff_t(queued), queue.end());
            for (; !woken_in_pass.empty(); woken_in_pass.pop()) awake.push_back(woken_in_pass.top());
        }
        code_dom_unwatch_departures(codedom.get(), &departed);
    }

    bool challenge(SliceBudget &budget);
    void begin_visits();
    void take_pass();
    bool visit(SliceBudget &budget);
    void take_woken(bool starting);
    bool next_listing(std::uint64_t *number);
    bool more();

    Ref<SorvaneCodeDom> codedom;
    LeftoverMemo &memo;
    Phase phase = Phase::Start;
    bool late_directive = false;
    // Held until every challenge is done: unbinding one may release a specialized copy
    // that is itself among the referrers.
    std::vector<std::pair<Ref<SorvaneSymbol>, LateNote>> challenged;
    std::size_t challenged_done = 0;
    std::vector<ChallengedCopies> challenged_copies;
    std::size_t released = 0;  // holds dropped after the challenges
    std::optional<Run> run;
    // Reads the model for the challenges without a visit running: its lookups note nothing.
    std::optional<Run> dry;
    Run &dry_run() {
        if (!dry) dry.emplace(codedom.get(), memo);
        return *dry;
    }
    bool report = false;  // the run visited; it ends with the counts and leftovers
    bool full = false;
    // A leftover visited before a copy's members took their originals' bindings (its
    // path went on into a copy made earlier in the run, whose originals were visited
    // later) would bind otherwise in the next run: the leftovers are visited again
    // until no such reading is left, so that the outcome does not depend on where on
    // the list the originals are. A pass visits again what the last one woke; a few
    // passes settle what real code has.
    static constexpr int max_passes = 4;
    int pass = 0;
    std::unordered_set<const void *> read_in_pass;
    // A pass looks at the listings the unresolved list held as it began, in list order,
    // and visits each whose symbol is still listed and (past a full run's first pass)
    // not asleep. It walks every one when the memo cannot tell which are awake (and in
    // exhaustive mode); otherwise only the awake ones, with those woken on the way.
    bool walk_all = false;
    std::vector<std::uint64_t> queue;  // listing numbers, ascending
    std::size_t queued = 0;            // how many of them the pass has taken
    // Listings woken during the pass, still ahead of it.
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> woken_in_pass;
    std::uint64_t pass_end = 0;  // the first listing made after the pass began
    std::uint64_t at = 0;        // the listing the pass took last
    std::vector<SorvaneSymbol *> woken;       // scratch
    std::vector<std::uint64_t> listings;      // scratch
    std::unordered_set<SorvaneSymbol *> departed;  // left the model since the pass began
    std::vector<SorvaneSymbol *> done;             // resolved, to leave the list after the pass
    bool removing = false;     // the pass has looked at its listings; `done` is leaving
    std::size_t removed = 0;   // how many of `done` (sorted) have left
    Reads reads;
};

// Names bound through a using directive or GLib yield to a nearer symbol merged since:
// the referrers of such a name are unbound from it and visited again.
bool sorvane::ResolverRun::State::challenge(SliceBudget &budget) {
    // Challenges release specialized copies, listed at the end of long file lists. A
    // slice closes its scope before the editor sees the lists again.
    BulkRemovalScope removals;
    while (challenged_done < challenged.size()) {
        const auto &[referrer, note] = challenged[challenged_done++];
        const std::string &name = note.name;
        // Most challenges come from a namespace entered again with one more of its files,
        // and find what they hold: such a referrer keeps its bindings and its copies, and
        // goes back on the books as its visit would file it. The exhaustive mode takes
        // every challenge, so that the census checks this against the visit.
        const bool filed = note.any || !note.keys.empty();
        if (filed && !exhaustive_resolution() &&
            sorvane_symbol_get_has_source_references(referrer.get()) &&
            dry_run().challenge_finds_alike(referrer.get(), name.c_str())) {
            code_dom_note_late_bindings(codedom.get(), referrer.get(), {note});
        } else if (sorvane_symbol_get_has_source_references(referrer.get())) {  // else gone from the model
            // One still holding an unbound container or type argument is visited again in
            // any case: what it waits for may have come with this name.
            const bool copied = !sorvane_symbol_get_generic_parent(referrer.get()) &&
                                copied_above(referrer.get());
            std::vector<Ref<SorvaneSymbol>> before;
            if (copied) before = bindings_of(referrer.get());
            SorvaneDataType *own = sorvane_symbol_get_symbol_type(referrer.get());
            const bool own_was_bound = own && sorvane_data_type_get_symbol(own);
            bool unbound = sorvane_symbol_unbind_name(referrer.get(), name.c_str());
            if (unbound || waits_for_binding(referrer.get()))
                code_dom_requeue_symbol(codedom.get(), referrer.get());
            // Copies of a generic symbol (or of one enclosing it) that binds otherwise
            // hold what it was bound to before: they are made again once its visit shows
            // that (most challenges find the same symbol again).
            if (unbound && copied) challenged_copies.push_back({referrer, std::move(before)});
            // What went through the member to its type reads that type again.
            if (own_was_bound && !sorvane_data_type_get_symbol(own)) {
                std::unordered_map<SorvaneSymbol *, std::vector<Ref<SorvaneSymbol>>> held;
                auto note = [&held](SorvaneSymbol *holder) {
                    if (!sorvane_symbol_get_generic_parent(holder) && copied_above(holder))
                        held.emplace(holder, bindings_of(holder));
                };
                for (SorvaneSymbol *holder : symbol_unbind_paths_through(referrer.get(), note)) {
                    if (!sorvane_symbol_get_has_source_references(holder)) continue;
                    code_dom_requeue_symbol(codedom.get(), holder);
                    auto it = held.find(holder);
                    if (it != held.end())
                        challenged_copies.push_back({Ref<SorvaneSymbol>::retain(holder), std::move(it->second)});
                }
            }
        }
        if (budget.spent() && challenged_done < challenged.size()) return false;
    }
    // Dropping the holds may release thousands of copies: in slices too, in the order
    // the list would drop them.
    while (released < challenged.size()) {
        challenged[released++].first = nullptr;
        if (budget.spent() && released < challenged.size()) return false;
    }
    challenged.clear();
    return true;
}

void sorvane::ResolverRun::State::begin_visits() {
    SorvaneCodeDom *dom = codedom.get();
    ValaList *list = dom->unresolved_symbols;
    run.emplace(dom, memo);
    run->defer_refreshes(std::exchange(challenged_copies, {}));
    if (list_size(list) == 0) return;
    report = true;
    sorvane_utils_trace("symbolresolver:62: (symbol resolver): symbols to resolve %d",
                        list_size(list));
    // A leftover whose visit can turn out no differently from its last one is not
    // visited (see leftovers.hpp); a run after a change the memo cannot follow visits
    // every one and starts the memo over.
    const unsigned epoch = symbol_rename_epoch();
    full = exhaustive_resolution() || !memo.valid() || memo.epoch != epoch || late_directive;
    if (full) memo.start_full_run();
    memo.epoch = epoch;
    take_pass();
}

void sorvane::ResolverRun::State::take_pass() {
    read_in_pass.clear();
    // Only what leaves the model from here on can be among the symbols taken now. The
    // copies a challenge or refresh releases by the thousand are all in the set, and
    // freeing its nodes one by one would hold the main loop: the reaper thread frees
    // a large one.
    if (departed.size() > 4096)
        reap([](gpointer set) noexcept { delete static_cast<std::unordered_set<SorvaneSymbol *> *>(set); },
             new std::unordered_set<SorvaneSymbol *>(std::move(departed)));
    departed = {};
    SorvaneCodeDom *dom = codedom.get();
    const bool followed = code_dom_check_listings(dom);
    pass_end = code_dom_next_listing(dom);
    at = 0;
    queued = 0;
    woken_in_pass = {};
    walk_all = exhaustive_resolution() || (full && pass == 0) || !followed || memo.all_awake();
    if (walk_all) {
        memo.begin_walk();
        queue = code_dom_listing_numbers(dom);
        return;
    }
    queue = std::move(memo.awake_listings());
    memo.awake_listings().clear();
    take_woken(true);
    std::sort(queue.begin(), queue.end());
    queue.erase(std::unique(queue.begin(), queue.end()), queue.end());
}

// The listings of the symbols woken since the last look: those still ahead of the pass
// join it (`starting`: its queue, which is sorted next), the others wait for the next.
void sorvane::ResolverRun::State::take_woken(bool starting) {
    if (!memo.has_woken()) return;
    memo.take_woken(woken);
    listings.clear();
    for (SorvaneSymbol *symbol : woken) code_dom_listings_of(codedom.get(), symbol, listings);
    for (std::uint64_t number : listings) {
        if (at < number && number < pass_end) {
            if (starting) queue.push_back(number);
            else woken_in_pass.push(number);
        } else {
            memo.awake_listings().push_back(number);
        }
    }
}

// The next listing the pass looks at; false once there is none.
bool sorvane::ResolverRun::State::next_listing(std::uint64_t *number) {
    if (!walk_all && memo.all_awake()) {
        // The memo forgot which are awake: the rest of the pass walks every listing.
        walk_all = true;
        woken_in_pass = {};
        std::vector<std::uint64_t> rest;
        for (std::uint64_t n : code_dom_listing_numbers(codedom.get()))
            if (at < n && n < pass_end) rest.push_back(n);
        queue = std::move(rest);
        queued = 0;
    }
    if (!walk_all) take_woken(false);
    while (true) {
        std::uint64_t next = 0;
        if (queued < queue.size()) next = queue[queued];
        if (!woken_in_pass.empty() && (next == 0 || woken_in_pass.top() < next)) {
            next = woken_in_pass.top();
            woken_in_pass.pop();
        } else if (next != 0) {
            ++queued;
        } else {
            return false;
        }
        if (next <= at) continue;  // taken already
        at = next;
        *number = next;
        return true;
    }
}

// Whether the pass may have a listing left to look at.
bool sorvane::ResolverRun::State::more() {
    if (!walk_all) take_woken(false);
    return queued < queue.size() || !woken_in_pass.empty() || (!walk_all && memo.all_awake());
}

bool sorvane::ResolverRun::State::visit(SliceBudget &budget) {
    std::uint64_t number;
    while (!removing && next_listing(&number)) {
        // Taken off the list between two slices (its file removed): it may be gone.
        SorvaneSymbol *symbol = code_dom_listing(codedom.get(), number);
        if (symbol && !((pass > 0 || !full) && memo.asleep(symbol))) {
            reads.clear();
            if (run->visit_recorded(symbol, reads)) {
                done.push_back(symbol);
                // Its first listing leaves the list at the end of the pass.
                if (code_dom_listed_once(codedom.get(), symbol)) symbol = nullptr;
            } else {
                read_in_pass.insert(reads.objects.begin(), reads.objects.end());
                if (reads.may_sleep()) memo.sleep(symbol, reads.keys, reads.objects);
            }
        }
        // Still awake: the next pass or run looks at it again.
        if (symbol && !memo.all_awake() && !memo.asleep(symbol))
            memo.awake_listings().push_back(number);
        if (budget.spent() && more()) return false;
    }
    // After a large file the pass may have resolved tens of thousands: they leave the
    // list a budget at a time.
    if (!removing) {
        removing = true;
        removed = 0;
        std::sort(done.begin(), done.end());  // repeats as runs
    }
    if (!code_dom_remove_resolved(codedom.get(), done, &removed, departed, budget)) return false;
    removing = false;
    done.clear();
    queue.clear();
    queued = 0;
    return true;
}

sorvane::ResolverRun::ResolverRun(SorvaneCodeDom *codedom) noexcept
    : state_(std::make_unique<State>(codedom)) {}

sorvane::ResolverRun::~ResolverRun() = default;

bool sorvane::ResolverRun::step(SliceBudget &budget) noexcept {
    State &s = *state_;
    SorvaneCodeDom *dom = s.codedom.get();
    while (true) {
        switch (s.phase) {
        case State::Phase::Start:
            s.late_directive = resolve_using_directives(dom, s.memo);
            for (auto &[referrer, note] : code_dom_take_challenged(dom))
                s.challenged.emplace_back(Ref<SorvaneSymbol>::retain(referrer), std::move(note));
            s.phase = State::Phase::Challenge;
            break;
        case State::Phase::Challenge:
            if (!s.challenge(budget)) return false;
            s.begin_visits();
            s.phase = s.report ? State::Phase::Visit : State::Phase::Finish;
            if (budget.spent()) return false;
            break;
        case State::Phase::Visit:
            if (!s.visit(budget)) return false;
            s.phase = State::Phase::Finish;
            break;
        case State::Phase::Finish: {
            bool read = false;
            if (!s.run->finish(budget, s.read_in_pass, &read)) return false;
            if (s.report && read && ++s.pass < State::max_passes) {
                s.take_pass();
                s.phase = State::Phase::Visit;
                if (budget.spent()) return false;
                break;
            }
            s.run.reset();
            s.phase = State::Phase::Done;
            if (s.report) {
                ValaList *list = dom->unresolved_symbols;
                sorvane_utils_trace("symbolresolver:64: (symbol resolver): unresolved symbol after "
                                    "resolve process %d",
                                    list_size(list));
                report_leftovers(list);
            }
            return true;
        }
        case State::Phase::Done:
            return true;
        }
    }
}

std::unique_ptr<sorvane::ResolverRun> sorvane::symbol_resolver_start(SorvaneSymbolResolver *self,
                                                                     SorvaneCodeDom *codedom) noexcept {
    self->priv->codedom = Ref<SorvaneCodeDom>::retain(codedom);
    return std::make_unique<ResolverRun>(codedom);
}

namespace {
bool exhaustive = false;
}

void sorvane::set_exhaustive_resolution(bool on) noexcept { exhaustive = on; }
bool sorvane::exhaustive_resolution() noexcept { return exhaustive; }

void sorvane::release_using_directive_binding(SorvaneDataType *directive) noexcept {
    SorvaneSymbol *target = sorvane_data_type_get_symbol(directive);
    if (!target || watched_directives().erase(directive) == 0) return;
    sorvane_data_type_set_symbol(directive, nullptr);
    // The watch holds a reference on the directive; dropping the watch drops it.
    g_object_weak_unref(G_OBJECT(target), directive_target_gone, directive);
    sorvane_data_type_unref(directive);
}
