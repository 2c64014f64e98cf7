// The code model of one engine: the root of the symbol tree, the registry of source
// files, the table from fully qualified names to symbols and the unresolved list.
//
// The table's values are weak: they keep no symbol alive, and no entry may outlive its
// symbol, because the resolver and the queries read the public table directly. Three
// pieces make that hold without a weak reference per symbol:
//  - a symbol enters the table through a file it is declared in, and its teardown
//    removes its last source reference, which takes it out of the table again;
//  - the table's keys live in a side index from symbol to key, so that removal takes
//    out the symbol's own entry even when its name changed since it was entered (a
//    surviving child whose namespace was destroyed), and never another symbol's entry
//    that happens to carry the same name (two files declaring the same class);
//  - a symbol listed in a file without a reference into it, whose teardown would not
//    find the file, is watched by that file (source file.cpp) and buried here when it
//    dies: its entry leaves the table and is remembered by key and address only, so
//    that lookup can report it as the dangling entry it would have been.
#include "sorvane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "private/check.hpp"
#include "private/codedom.hpp"
#include "private/fundamental.hpp"
#include "private/leftovers.hpp"
#include "private/list.hpp"
#include "private/probed-slots.hpp"
#include "private/ref.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/datatype.hpp"
#include "private/symbol.hpp"
#include "private/symbolresolver.hpp"

using namespace sorvane;


namespace {

struct DeadEntry {
    GStr key;
    const void *address; // never dereferenced
};

// A flat table of one value per symbol, probed by the symbol's address (linear probing,
// deletion by backward shift), at most half full: every symbol of a merge passes
// through the code DOM's two such tables, where a general-purpose hash table would
// allocate a node for each.
template <typename Value> class BySymbol {
public:
    Value *find(const SorvaneSymbol *symbol) noexcept {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = slots_.home(address(symbol)); slots_[i].symbol; i = slots_.next(i))
            if (slots_[i].symbol == symbol) return &slots_[i].value;
        return nullptr;
    }
    const Value *find(const SorvaneSymbol *symbol) const noexcept {
        return const_cast<BySymbol *>(this)->find(symbol);
    }
    // Enters `value` for `symbol`, which has no entry.
    Value &insert(const SorvaneSymbol *symbol, const Value &value) noexcept {
        slots_.make_room(1, 2);
        std::size_t i = slots_.home(address(symbol));
        while (slots_[i].symbol) i = slots_.next(i);
        slots_.occupy(i, {symbol, value});
        return slots_[i].value;
    }
    // Removes the entry of `symbol` and hands its value over; false when it has none.
    bool take(const SorvaneSymbol *symbol, Value *value) noexcept {
        if (slots_.empty()) return false;
        for (std::size_t i = slots_.home(address(symbol)); slots_[i].symbol; i = slots_.next(i))
            if (slots_[i].symbol == symbol) {
                *value = slots_[i].value;
                slots_.release(i);
                return true;
            }
        return false;
    }
    // Empties the table; `drop` sees every value first (to free what it owns).
    template <typename Drop> void clear(Drop &&drop) noexcept {
        slots_.clear([&](Slot &slot) { drop(slot.value); });
    }
    bool empty() const noexcept { return slots_.empty(); }

private:
    struct Slot {
        const SorvaneSymbol *symbol = nullptr;
        Value value{};
    };
    static std::uint64_t address(const SorvaneSymbol *symbol) noexcept {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(symbol));
    }
    struct Traits {
        static bool used(const Slot &slot) noexcept { return slot.symbol; }
        static std::uint64_t home_key(const Slot &slot) noexcept { return address(slot.symbol); }
    };

    ProbedSlots<Slot, Traits> slots_;
};

// Looks up a table of keys by the text of a key, without a copy of it.
struct KeyTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// The side index: symbol -> its key in `symbols`, owning the key strings.
class KeyIndex {
public:
    KeyIndex() noexcept = default;
    KeyIndex(const KeyIndex &) = delete;
    KeyIndex &operator=(const KeyIndex &) = delete;
    ~KeyIndex() { clear(); }

    // Enters `key` (taken over) for `symbol`, which has no entry.
    void insert(const SorvaneSymbol *symbol, char *key) noexcept { keys_.insert(symbol, key); }
    // Removes the entry of `symbol` and hands its key over; null when it has none.
    char *take(const SorvaneSymbol *symbol) noexcept {
        char *key = nullptr;
        keys_.take(symbol, &key);
        return key;
    }
    // The key of `symbol`, or null.
    const char *find(const SorvaneSymbol *symbol) const noexcept {
        char *const *key = keys_.find(symbol);
        return key ? *key : nullptr;
    }
    // Frees every key and empties the index.
    void clear() noexcept {
        keys_.clear([](char *key) { g_free(key); });
    }

private:
    BySymbol<char *> keys_;
};

// The books of the unresolved list's symbols, by symbol, as every symbol of a merge is
// listed.
class ListedIndex {
public:
    struct Books {
        int count = 0;
        std::uint64_t first = 0;
    };

    Books *find(const SorvaneSymbol *symbol) noexcept { return books_.find(symbol); }
    const Books *find(const SorvaneSymbol *symbol) const noexcept { return books_.find(symbol); }
    std::size_t count(const SorvaneSymbol *symbol) const noexcept { return find(symbol) ? 1 : 0; }
    // The books of `symbol`, empty ones entered if it has none.
    Books &operator[](const SorvaneSymbol *symbol) noexcept {
        if (Books *books = find(symbol)) return *books;
        return books_.insert(symbol, {});
    }
    void erase(const SorvaneSymbol *symbol) noexcept {
        Books gone;
        books_.take(symbol, &gone);
    }
    void clear() noexcept {
        books_.clear([](Books &) {});
    }

private:
    BySymbol<Books> books_;
};

// The symbols entered under dotted keys, by a hash of their keys' last part, for the
// whole-name challenge (see challenge_by_whole_name), which tells apart the names that
// share a hash by their keys. A flat table of one slot per hash (linear probing,
// deletion by backward shift): a slot holds its only symbol in place, or an array of
// them. Many symbols share a last part (every class's `accept`, and every copy of a
// project under another namespace), so a slot per symbol would make each entry probe
// past all its namesakes, and the cost of an entry would grow with the model.
class NameIndex {
public:
    NameIndex() noexcept = default;
    NameIndex(const NameIndex &) = delete;
    NameIndex &operator=(const NameIndex &) = delete;
    ~NameIndex() { clear(); }

    static std::uint32_t hash(std::string_view name) noexcept {
        return static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
    }

    void insert(std::uint32_t h, const SorvaneSymbol *symbol) noexcept {
        slots_.make_room(3, 4);
        std::size_t i = slots_.home(h);
        while (slots_[i].count && slots_[i].hash != h) i = slots_.next(i);
        Slot &slot = slots_[i];
        if (slot.count == 0) {
            slots_.occupy(i, {h, 1, {symbol}});
        } else if (slot.count == 1) {
            auto **many = static_cast<const SorvaneSymbol **>(g_malloc(2 * sizeof(symbol)));
            many[0] = slot.one;
            many[1] = symbol;
            slot.many = many;
            slot.count = 2;
        } else {
            // The array's capacity is the next power of two of its count.
            if ((slot.count & (slot.count - 1)) == 0)
                slot.many = static_cast<const SorvaneSymbol **>(
                    g_realloc(slot.many, 2 * std::size_t(slot.count) * sizeof(symbol)));
            slot.many[slot.count++] = symbol;
        }
    }

    void erase(std::uint32_t h, const SorvaneSymbol *symbol) noexcept {
        if (slots_.empty()) return;
        std::size_t i = slots_.home(h);
        while (slots_[i].hash != h || !slots_[i].count) {
            if (!slots_[i].count) return;
            i = slots_.next(i);
        }
        Slot &slot = slots_[i];
        if (slot.count == 1) {
            if (slot.one != symbol) return;
            slots_.release(i);
            return;
        }
        // In no order: the last one takes the place of the one that goes.
        std::uint32_t at = slot.count;
        while (at > 0 && slot.many[at - 1] != symbol) --at;
        if (at == 0) return;
        slot.many[at - 1] = slot.many[--slot.count];
        if (slot.count == 1) {
            const SorvaneSymbol *only = slot.many[0];
            g_free(slot.many);
            slot.one = only;
        }
    }

    // Calls `f` with every symbol entered under hash `h`.
    template <typename F> void each(std::uint32_t h, F &&f) const {
        if (slots_.empty()) return;
        for (std::size_t i = slots_.home(h); slots_[i].count; i = slots_.next(i)) {
            const Slot &slot = slots_[i];
            if (slot.hash != h) continue;
            if (slot.count == 1) {
                f(const_cast<SorvaneSymbol *>(slot.one));
            } else {
                // `f` only reads: the array stays as it is.
                for (std::uint32_t k = 0; k < slot.count; ++k)
                    f(const_cast<SorvaneSymbol *>(slot.many[k]));
            }
            return;
        }
    }

    void clear() noexcept {
        slots_.clear([](Slot &slot) {
            if (slot.count > 1) g_free(slot.many);
        });
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t count = 0;  // 0: free
        union {
            const SorvaneSymbol *one = nullptr;
            const SorvaneSymbol **many;  // when count > 1
        };
    };
    struct Traits {
        static bool used(const Slot &slot) noexcept { return slot.count; }
        static std::uint64_t home_key(const Slot &slot) noexcept { return slot.hash; }
    };

    ProbedSlots<Slot, Traits> slots_; // at most three quarters full
};

// The registered files by name and by place, for the look-up every merge makes and for
// the resolver's directive step. The list is public and may be set or changed from
// outside: the index keeps the list it was taken from and a copy of its slots, and is
// taken again when they differ (a comparison of pointers, with no visit to each file),
// or when some file was renamed or destroyed since (a destroyed file's address may come
// back as another file's).
class FileIndex {
public:
    // Makes the index describe `list`; false when it cannot (not a plain array list).
    bool refresh(ValaList *list) {
        if (!list || !is_plain_array_list(list)) {
            forget();
            return false;
        }
        auto *array = reinterpret_cast<ValaArrayList *>(list);
        const auto size = std::size_t(array->_size);
        if (list == list_ && taken_ && generation_ == source_file_generation() &&
            size == slots_.size() &&
            (size == 0 || std::memcmp(array->_items, slots_.data(), size * sizeof(gpointer)) == 0))
            return true;
        take(list);
        return true;
    }
    // The first file of that name (after a refresh).
    SorvaneSourceFile *find(const char *filename) const noexcept {
        auto it = by_name_.find(std::string_view(filename));
        return it == by_name_.end() ? nullptr : it->second;
    }
    // The slot of `file`, or -1 (after a refresh).
    int place(SorvaneSourceFile *file) const noexcept {
        auto it = places_.find(file);
        return it == places_.end() ? -1 : it->second;
    }
    // `file`, just created, was appended to `list`, which the index described just
    // before (it may have been created for it).
    void appended(ValaList *list, SorvaneSourceFile *file) {
        if (!taken_ || (list != list_ && !slots_.empty())) {
            forget();
            return;
        }
        list_ = list;
        generation_ = source_file_generation();
        note_owner(file, slots_.empty());
        places_.emplace(file, int(slots_.size()));
        slots_.push_back(file);
        if (const char *name = sorvane_source_file_get_filename(file))
            by_name_.try_emplace(std::string(name), file);
    }
    void forget() noexcept { taken_ = false; }
    // Counts the times the index was taken anew: what was known of the files listed
    // before may not hold for those listed now.
    unsigned version() const noexcept { return version_; }
    // Whether every file is listed once, with its back pointer naming `codedom`.
    bool plain(SorvaneCodeDom *codedom) const noexcept {
        return !repeats_ && !mixed_ && (slots_.empty() || owner_ == codedom);
    }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };

    void take(ValaList *list) {
        auto *array = reinterpret_cast<ValaArrayList *>(list);
        list_ = list;
        generation_ = source_file_generation();
        slots_.assign(array->_items, array->_items + array->_size);
        by_name_.clear();
        places_.clear();
        repeats_ = false;
        mixed_ = false;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            auto *file = static_cast<SorvaneSourceFile *>(slots_[i]);
            if (!file) {
                repeats_ = true;  // nothing to tell the directive step about a hole
                continue;
            }
            if (!places_.emplace(file, int(i)).second) repeats_ = true;
            note_owner(file, i == 0);
            if (const char *name = sorvane_source_file_get_filename(file))
                by_name_.try_emplace(std::string(name), file);
        }
        taken_ = true;
        ++version_;
    }

    void note_owner(SorvaneSourceFile *file, bool first) noexcept {
        SorvaneCodeDom *owner = sorvane_source_file_get_codedom(file);
        if (first) owner_ = owner;
        else if (owner != owner_) mixed_ = true;
    }

    ValaList *list_ = nullptr;  // compared by address only
    std::vector<gpointer> slots_;
    std::unordered_map<std::string, SorvaneSourceFile *, NameHash, std::equal_to<>> by_name_;
    std::unordered_map<SorvaneSourceFile *, int> places_;
    unsigned generation_ = 0;
    unsigned version_ = 0;
    bool taken_ = false;
    bool repeats_ = false;             // a file listed twice, or a null slot
    SorvaneCodeDom *owner_ = nullptr;  // the first file's back pointer
    bool mixed_ = false;               // and some file has another
};

} // namespace

// A copy named for code_dom_readopt_copy, watched weakly.
struct sorvane::ReadoptTake::Named {
    GWeakRef ref;
    Named() noexcept { g_weak_ref_init(&ref, nullptr); }
    ~Named() { g_weak_ref_clear(&ref); }
};

struct _SorvaneCodeDomPrivate {
    SorvaneSymbol *root = nullptr;     // owned
    ValaList *source_files = nullptr;  // owns its files
    // Symbol -> its key in `symbols`. Owns the key strings; the table borrows them, so
    // an entry costs one key copy as it would in a table that owns its keys.
    KeyIndex keys;
    NameIndex dotted;  // the symbols of dotted keys, by their last part
    std::vector<DeadEntry> dead;              // see above; empty in a sound model
    // Symbols whose fully qualified name another symbol's entry holds (an edit left a
    // method named as a class): each gets the entry when the holder leaves. By key, and
    // the key of each such symbol.
    using Shadowed = std::unordered_map<std::string, std::vector<SorvaneSymbol *>, KeyTextHash,
                                        std::equal_to<>>;
    Shadowed shadowed;
    BySymbol<Shadowed::value_type *> shadow_keys;  // each symbol's entry of `shadowed`
    std::vector<SorvaneSourceFile *> files;   // files pointing here; not owned
    FileIndex file_index;
    // The files that may hold an unbound using directive (see code_dom_directive_files),
    // as known since the registry's index `directive_version` and the count of directive
    // changes `directive_changes`; the version is 0 while nothing is known.
    std::unordered_set<SorvaneSourceFile *> directive_files;
    unsigned directive_version = 0;
    unsigned directive_changes = 0;
    // The rename epoch (symbol.hpp) at which a full scan last found every key equal to
    // its symbol's current name, and whether it did; entries made since then carry the
    // name they have now, so only a rename or move can make a key stale.
    unsigned clean_epoch = 0;
    bool keys_clean = true;
    // Late bindings (see code_dom_note_late_bindings). Each referrer has one entry per
    // short name; an entry is filed under the keys whose arrival could be nearer for it
    // (`late_by_key`), or, when that is not known, under its short name (`late_by_name`),
    // where any symbol of the name challenges it. Referrers are not owned: one leaves
    // these books when it leaves the table (its last source reference goes).
    // A filing names the entry by its number; one whose entry was taken or went since
    // is stale and skipped, and the stale ones are swept out as a book grows.
    // Entries are numbered in the order they were noted: a challenge puts the referrers
    // back on the unresolved list in that order, so that runs over the same sources
    // visit them alike.
    struct LateEntry {
        std::string name;
        std::uint64_t number = 0;
        bool any = false;                // filed under the short name
        std::vector<std::string> keys;   // filed under each of these
    };
    struct LateBook {
        std::vector<std::pair<std::uint64_t, SorvaneSymbol *>> filings;
        std::size_t swept = 0;  // filings left by the last sweep
        std::size_t live = 0;   // filings whose entries are still on the books
    };
    // Looked up by the key a symbol was entered under, without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    using LateBooks = std::unordered_map<std::string, LateBook, TextHash, std::equal_to<>>;
    // The books, with a count per cheap hash of the texts they are kept under: a merge
    // asks for the books of every symbol's name and key, which mostly have none, and a
    // count of zero tells so without hashing the whole text.
    struct LateShelf {
        LateBooks books;
        std::array<std::uint32_t, 4096> held{};

        static std::size_t bucket(std::string_view at) noexcept {
            const std::size_t n = at.size();
            std::uint32_t h = std::uint32_t(n);
            if (n > 0) {
                h = h * 31 + static_cast<unsigned char>(at[0]);
                h = h * 31 + static_cast<unsigned char>(at[n - 1]);
                h = h * 31 + static_cast<unsigned char>(at[n / 2]);
                if (n > 1) h = h * 31 + static_cast<unsigned char>(at[n - 2]);
            }
            return (h * 2654435761u) >> 20;
        }
        LateBooks::iterator find(std::string_view at) {
            return held[bucket(at)] ? books.find(at) : books.end();
        }
        LateBooks::iterator end() noexcept { return books.end(); }
        void erase(LateBooks::iterator it) {
            --held[bucket(it->first)];
            books.erase(it);
        }
        LateBook &operator[](const std::string &at) {
            auto [it, added] = books.try_emplace(at);
            if (added) ++held[bucket(at)];
            return it->second;
        }
        void clear() noexcept {
            books.clear();
            held.fill(0);
        }
        std::size_t size() const noexcept { return books.size(); }
    };
    LateShelf late_by_name;
    LateShelf late_by_key;
    std::unordered_map<SorvaneSymbol *, std::vector<LateEntry>> late_by_symbol;
    std::uint64_t late_numbers = 0;
    std::vector<std::pair<SorvaneSymbol *, LateNote>> challenged;
    LeftoverMemo leftovers;  // the resolver's, kept between its runs
    // The books of the unresolved list, kept with every change made here, so that asking
    // whether a symbol is listed, or where, costs no scan of a list that a large re-merge
    // fills with its referrers and that holds every leftover of a large project:
    //  - per symbol, how often it is listed and the number of its first listing;
    //  - per slot, the symbol (`listed_slots`, as the list had it when the books last
    //    saw it) and its listing's number (`listing_numbers`). Each listing takes the
    //    next number, and the list keeps its order as listings leave it, so the numbers
    //    ascend along the list and a number finds its slot by bisection.
    // `listed_list` and `listed_size` are the list and size the books account for: a
    // change made to the public list from outside shows there (or, keeping the size,
    // in `listed_slots`, which the resolver compares at each pass), and the books are
    // taken from the list again.
    using Listed = ListedIndex::Books;
    ListedIndex listed;
    std::vector<SorvaneSymbol *> listed_slots;
    std::vector<std::uint64_t> listing_numbers;
    std::uint64_t next_listing = 1;
    ValaList *listed_list = nullptr;
    int listed_size = 0;
    std::vector<std::unique_ptr<ReadoptTake::Named>> readopt; // see code_dom_readopt_copy
    std::vector<std::unordered_set<SorvaneSymbol *> *> departures; // see code_dom_watch_departures
    // The keys entered last, with their lengths and hashes, by symbol (see
    // code_dom_key_of): a merge enters a declaration's members right after it.
    struct RecentKey {
        const SorvaneSymbol *symbol = nullptr;
        const char *key = nullptr;  // the key string it was entered with
        std::size_t length = 0;
        guint hash = 0;
    };
    std::array<RecentKey, 64> recent_keys{};
    RecentKey &recent_key(const SorvaneSymbol *symbol) noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(symbol);
        return recent_keys[(address >> 4) % recent_keys.size()];
    }
};

namespace {

// The table's hash is g_str_hash. Entering a symbol hashes its key three times (our
// look-up of what holds it, then the table's own look-up and its new node): a
// registration hashes it once and lets the table find that value for the same key
// while it works. Only the value is remembered, so the table's layout and order are
// what g_str_hash gives.
struct KeyHashMemo {
    const char *key = nullptr;
    guint hash = 0;
};
thread_local KeyHashMemo key_hash_memo;

guint table_hash(gconstpointer key) noexcept {
    const KeyHashMemo &memo = key_hash_memo;
    return key == memo.key ? memo.hash : g_str_hash(key);
}

// g_str_hash of the text of a string hashed to `h` followed by `n` more bytes: GLib's
// hash reads a string from the front, one signed byte at a time.
guint str_hash_on(guint h, const char *more, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i)
        h = (h << 5) + h + static_cast<guint>(static_cast<signed char>(more[i]));
    return h;
}

// Lets the table take `hash` for `key` while alive. The key's text must not change
// meanwhile; another string of the same text may take the same hash (`also`).
class KeyHashScope {
public:
    KeyHashScope(const char *key, guint hash) noexcept : saved_(key_hash_memo) {
        key_hash_memo = {key, hash};
    }
    guint hash() const noexcept { return key_hash_memo.hash; }
    ~KeyHashScope() { key_hash_memo = saved_; }
    void also(const char *same_text) noexcept { key_hash_memo.key = same_text; }
    KeyHashScope(const KeyHashScope &) = delete;
    KeyHashScope &operator=(const KeyHashScope &) = delete;

private:
    KeyHashMemo saved_;
};

struct CodeDomFrame {
    using Instance = SorvaneCodeDom;
    using Class = SorvaneCodeDomClass;
    using Private = SorvaneCodeDomPrivate;
    static constexpr const char *type_name = "SorvaneCodeDom";
    static constexpr const char *type_macro = "SORVANE_TYPE_CODE_DOM";

    static void init(SorvaneCodeDom *self) noexcept {
        self->symbols = vala_hash_map_new(G_TYPE_STRING, nullptr, nullptr, G_TYPE_POINTER, nullptr,
                                          nullptr, table_hash, g_str_equal, g_direct_equal);
        self->unresolved_symbols = new_pointer_list();
        self->priv->clean_epoch = symbol_rename_epoch(); // an empty table has no stale key
    }

    static void finalize(SorvaneCodeDom *self) noexcept;
};

using Frame = Fundamental<CodeDomFrame>;

ValaMap *table(SorvaneCodeDom *self) noexcept { return reinterpret_cast<ValaMap *>(self->symbols); }

gpointer *list_slots(ValaList *list) noexcept {
    return reinterpret_cast<ValaArrayList *>(list)->_items;
}

// The books of the list taken from the list again: every listing takes a new number,
// and the memo no longer knows which of them are awake.
void relist(SorvaneCodeDom *self) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    ValaList *list = self->unresolved_symbols;
    const int n = list_size(list);
    p->listed.clear();
    p->listed_slots.assign(n, nullptr);
    p->listing_numbers.resize(n);
    for (int i = 0; i < n; i++) {
        auto *symbol = list_at<SorvaneSymbol>(list, i);
        const std::uint64_t number = p->next_listing++;
        p->listed_slots[i] = symbol;
        p->listing_numbers[i] = number;
        auto &books = p->listed[symbol];
        if (books.count++ == 0) books.first = number;
    }
    p->listed_list = list;
    p->listed_size = n;
    p->leftovers.forget_awake();
}

// The books of the list, taken from the list again when it changed behind them.
SorvaneCodeDomPrivate &listed_books(SorvaneCodeDom *self) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    ValaList *list = self->unresolved_symbols;
    if (p->listed_list != list || p->listed_size != list_size(list)) relist(self);
    return *p;
}

ListedIndex &listed(SorvaneCodeDom *self) noexcept {
    return listed_books(self).listed;
}

// The slot of listing `number`, or -1 when it left the list.
int slot_of(const SorvaneCodeDomPrivate &p, std::uint64_t number) noexcept {
    const auto &numbers = p.listing_numbers;
    auto at = std::lower_bound(numbers.begin(), numbers.end(), number);
    return at != numbers.end() && *at == number ? int(at - numbers.begin()) : -1;
}

void add_unresolved(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    SorvaneCodeDomPrivate &p = listed_books(self);
    list_add(self->unresolved_symbols, symbol);
    const std::uint64_t number = p.next_listing++;
    p.listed_slots.push_back(symbol);
    p.listing_numbers.push_back(number);
    auto &books = p.listed[symbol];
    if (books.count++ == 0) books.first = number;
    ++p.listed_size;
    p.leftovers.listed(number, std::size_t(p.listed_size));
}

// Takes slot `i` off the list and its books (not the symbol's count).
void remove_slot(SorvaneCodeDom *self, int i) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    vala_list_remove_at(self->unresolved_symbols, i);
    p->listed_slots.erase(p->listed_slots.begin() + i);
    p->listing_numbers.erase(p->listing_numbers.begin() + i);
    --p->listed_size;
}

// True when the symbol was on the list.
bool remove_unresolved(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    ValaList *list = self->unresolved_symbols;
    if (!list) return false;
    SorvaneCodeDomPrivate &p = listed_books(self);
    auto *books = p.listed.find(symbol);
    if (!books) return false;
    // Every listing goes; none lies before the first.
    int first = slot_of(p, books->first);
    if (first < 0 || p.listed_slots[first] != symbol || list_slots(list)[first] != symbol) {
        relist(self);  // the list was reordered from outside
        books = p.listed.find(symbol);
        if (!books) return false;
        first = slot_of(p, books->first);
    }
    const int count = books->count;
    p.listed.erase(symbol);
    if (count == 1) {
        remove_slot(self, first);
    } else {
        for (int i = list_size(list) - 1; i >= first; --i)
            if (list_at<SorvaneSymbol>(list, i) == symbol) remove_slot(self, i);
    }
    return true;
}

} // namespace

namespace {

// An entry leaves the books: its filings turn stale, and a book left with none goes, so
// that the books of keys no lookup probes any more (an edit renamed their scope) do not
// stay behind.
void release_late_entry(SorvaneCodeDomPrivate *p, const SorvaneCodeDomPrivate::LateEntry &entry) noexcept {
    auto release = [](SorvaneCodeDomPrivate::LateShelf &books, const std::string &at) {
        auto it = books.find(at);
        if (it != books.end() && --it->second.live == 0) books.erase(it);
    };
    if (entry.any) release(p->late_by_name, entry.name);
    for (const std::string &key : entry.keys) release(p->late_by_key, key);
}

} // namespace

void sorvane::code_dom_forget_late_bindings(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    if (!symbol->priv->late_bound) return;
    symbol->priv->late_bound = false;
    SorvaneCodeDomPrivate *p = self->priv;
    if (auto it = p->late_by_symbol.find(symbol); it != p->late_by_symbol.end()) {
        for (const auto &entry : it->second) release_late_entry(p, entry);
        p->late_by_symbol.erase(it);
    }
    auto &c = p->challenged;
    c.erase(std::remove_if(c.begin(), c.end(), [symbol](const auto &e) { return e.first == symbol; }),
            c.end());
}

namespace {

using LateEntry = SorvaneCodeDomPrivate::LateEntry;
using LateBook = SorvaneCodeDomPrivate::LateBook;
using Filing = std::pair<std::uint64_t, SorvaneSymbol *>;

// The referrer's entry for `name` if it still is the one numbered `number`.
LateEntry *late_entry(SorvaneCodeDomPrivate *p, SorvaneSymbol *referrer, std::string_view name,
                      std::uint64_t number) noexcept {
    auto it = p->late_by_symbol.find(referrer);
    if (it == p->late_by_symbol.end()) return nullptr;
    for (LateEntry &entry : it->second)
        if (entry.number == number && entry.name == name) return &entry;
    return nullptr;
}

void file_late(SorvaneCodeDomPrivate *p, LateBook &book, std::string_view name,
               std::uint64_t number, SorvaneSymbol *referrer) {
    auto &filings = book.filings;
    if (filings.size() >= 2 * book.swept + 32) {
        filings.erase(std::remove_if(filings.begin(), filings.end(),
                                     [&](const Filing &f) {
                                         return !late_entry(p, f.second, name, f.first);
                                     }),
                      filings.end());
        book.swept = filings.size();
    }
    filings.emplace_back(number, referrer);
    ++book.live;
}

// The current filings of the book `at` (whose entries are all taken), appended to `out`.
void take_late_book(SorvaneCodeDomPrivate *p, SorvaneCodeDomPrivate::LateShelf &books,
                    std::string_view at, std::string_view name, std::vector<Filing> &out) {
    auto it = books.find(at);
    if (it == books.end()) return;
    for (const Filing &f : it->second.filings)
        if (late_entry(p, f.second, name, f.first)) out.push_back(f);
    books.erase(it);
}

// A symbol of this short name was entered under `key`: the late bindings it may beat
// are challenged, those filed under the key and those filed under the name alone. A
// lookup reaches an entry only by its key, so one whose lookups never probe `key`
// would find what it has again, and keeps its entry. A challenged referrer stays on
// the books (with its other names) until the challenge is taken, so that one which
// goes before that leaves the challenged list too.
void challenge_late_bindings(SorvaneCodeDom *self, const char *name, const char *key) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    if (!name || p->late_by_symbol.empty()) return;
    const std::string_view short_name(name);
    std::vector<Filing> taken;
    take_late_book(p, p->late_by_name, short_name, short_name, taken);
    if (key) {
        // The key a lookup of this name would probe to reach the entry: the key itself,
        // unless the symbol was renamed since it was entered.
        const char *dot = std::strrchr(key, '.');
        const std::string_view last(dot ? dot + 1 : key);
        if (last == short_name) {
            take_late_book(p, p->late_by_key, key, short_name, taken);
        } else {
            std::string probed = dot ? std::string(key, size_t(dot - key)) + "." + name : name;
            take_late_book(p, p->late_by_key, probed, short_name, taken);
        }
    }
    if (taken.empty()) return;
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    for (const auto &[number, r] : taken) {
        auto &entries = p->late_by_symbol.find(r)->second;
        const std::uint64_t n = number;
        auto taken_entry = std::find_if(entries.begin(), entries.end(),
                                        [n](const LateEntry &e) { return e.number == n; });
        // With what it was filed under, so that a referrer the challenge leaves alone can
        // be filed again as its visit would.
        p->challenged.emplace_back(r, LateNote{std::string(short_name), taken_entry->any, taken_entry->keys});
        // Its filings in the books just taken went with them.
        release_late_entry(p, *taken_entry);
        entries.erase(taken_entry);
    }
}

// Takes the symbol's entry out of the table and hands its key over to the caller.
char *take_entry(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    // Only enter () marks a symbol keyed, and only here is the mark taken off: one
    // without it has no key to take (every new symbol of a merge asks).
    if (!symbol->priv->keyed) return nullptr;
    char *key = self->priv->keys.take(symbol);
    if (!key) return nullptr;
    symbol->priv->keyed = false;
    if (auto &recent = self->priv->recent_key(symbol); recent.symbol == symbol) recent = {};
    if (self->symbols) vala_map_remove(table(self), key);
    if (const char *dot = strrchr(key, '.')) self->priv->dotted.erase(NameIndex::hash(dot + 1), symbol);
    return key;
}

// Enters `symbol` under `owned`, whose entry is free and whose hash is `hash`; the key
// string passes to the index.
void enter(SorvaneCodeDom *self, SorvaneSymbol *symbol, char *owned, guint hash) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    p->keys.insert(symbol, owned);
    p->recent_key(symbol) = {symbol, owned, strlen(owned), hash};
    vala_map_set(table(self), owned, symbol);
    if (const char *dot = strrchr(owned, '.')) p->dotted.insert(NameIndex::hash(dot + 1), symbol);
    symbol->priv->keyed = true;
    symbol_note_keyed(symbol);
}

void CodeDomFrame::finalize(SorvaneCodeDom *self) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    sorvane_utils_trace("codedom:36: CodeDom destroy");
    // Symbols that outlive us must not look for our books any more.
    for (auto &entry : std::exchange(p->late_by_symbol, {})) entry.first->priv->late_bound = false;
    p->late_by_name.clear();
    p->late_by_key.clear();
    p->challenged.clear();
    p->readopt.clear();
    // Files that outlive us must not reach our tables any more.
    std::vector<Ref<SorvaneSourceFile>> files;
    for (SorvaneSourceFile *file : std::exchange(p->files, {})) {
        sorvane_source_file_set_codedom(file, nullptr);
        files.push_back(retain(file));
    }
    // The whole tree goes: each dying symbol leaves its files' lists as a hole, and each
    // list is closed up once afterwards; so are the long referrer lists of the symbols
    // that outlive others bound to them.
    {
        BulkRemovalScope removals;
        for (auto &file : files) source_file_begin_bulk_removal(file.get());
        if (SorvaneSymbol *root = std::exchange(p->root, nullptr)) g_object_unref(root);
        for (auto &file : files) source_file_end_bulk_removal(file.get());
    }
    files.clear();
    list_clear(p->source_files);
    sorvane_utils_trace("codedom:43: CodeDom destroyed");
    if (self->symbols) vala_map_unref(std::exchange(self->symbols, nullptr));
    list_clear(self->unresolved_symbols);
    p->keys.clear();
    p->dotted.clear();
}

} // namespace

// ---- the table, for the source file -------------------------------------------------------

namespace sorvane {

namespace {

// Types and namespaces are what type names and paths look for: one keeps its entry
// against a member of the same name, whichever came first.
bool names_a_type(SorvaneSymbol *symbol) noexcept {
    switch (symbol->priv->member_type) {
    case SORVANE_MEMBER_TYPE_CLASS:
    case SORVANE_MEMBER_TYPE_INTERFACE:
    case SORVANE_MEMBER_TYPE_STRUCT:
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN:
    case SORVANE_MEMBER_TYPE_DELEGATE:
    case SORVANE_MEMBER_TYPE_NAMESPACE:
        return true;
    default:
        return false;
    }
}

void shadow(SorvaneCodeDomPrivate *p, SorvaneSymbol *symbol, const char *key) {
    if (p->shadow_keys.find(symbol)) return;
    auto named = p->shadowed.find(std::string_view(key));
    if (named == p->shadowed.end()) named = p->shadowed.try_emplace(key).first;
    named->second.push_back(symbol);
    p->shadow_keys.insert(symbol, &*named);
}

// Takes `symbol` off the shadowed books; true when it was there.
bool unshadow(SorvaneCodeDomPrivate *p, SorvaneSymbol *symbol) {
    if (p->shadow_keys.empty()) return false;
    SorvaneCodeDomPrivate::Shadowed::value_type *named = nullptr;
    if (!p->shadow_keys.take(symbol, &named)) return false;
    // A symbol is shadowed once. A key's namesakes can be many (the copies of a generic
    // share its members' names), and the latest, at the end, are the likeliest to go.
    auto &list = named->second;
    auto it = std::find(list.rbegin(), list.rend(), symbol);
    if (it != list.rend()) list.erase(std::next(it).base());
    if (list.empty()) p->shadowed.erase(p->shadowed.find(std::string_view(named->first)));
    return true;
}

// The entry of `key` went with its symbol: the namesake it shadowed takes it (a type
// first, else the one shadowed last), as if entered now.
void promote_shadowed(SorvaneCodeDom *self, const char *key) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    if (!key || p->shadowed.empty() || !self->symbols) return;
    auto named = p->shadowed.find(std::string_view(key));
    if (named == p->shadowed.end()) return;
    auto &list = named->second;
    auto best = list.end() - 1;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (names_a_type(*it) && !names_a_type(*best)) best = it;
    SorvaneSymbol *heir = *best;
    list.erase(best);
    SorvaneCodeDomPrivate::Shadowed::value_type *heirs = nullptr;
    p->shadow_keys.take(heir, &heirs);
    if (list.empty()) p->shadowed.erase(named);
    char *owned = g_strdup(key);
    p->leftovers.key_entered(owned);
    KeyHashScope hashed(owned, g_str_hash(owned));
    enter(self, heir, owned, hashed.hash());
    challenge_late_bindings(self, heir->priv->name, owned);
}

// A symbol entered at the root under `name`: the whole-name probe finds it before any
// scope, so what was bound by that short name to a symbol nested somewhere (found in an
// enclosing scope, a using directive or GLib before this one came) is challenged as a
// late binding is. Symbols inside specialized copies follow their originals.
//
// The namesakes are the symbols entered under a dotted key ending in the name, and their
// referrers are challenged in the table's order. Most names have no namesake with
// referrers, or one, which needs no order: the index finds them. With several, going
// through the table gives its order. The exhaustive mode always goes through the table.
void challenge_by_whole_name(SorvaneCodeDom *self, SorvaneSymbol *symbol, const char *name) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    // The referrers of `namesake` to challenge.
    auto referrers_of = [](SorvaneSymbol *namesake, std::vector<SorvaneSymbol *> &out) {
        for (SorvaneSymbol *r : view<SorvaneSymbol>(namesake->resolved_targets)) {
            if (!r) continue;  // a hole of a bulk removal
            bool in_copy = false;
            for (SorvaneSymbol *s = r; s && !in_copy; s = s->priv->parent)
                in_copy = sorvane_symbol_get_generic_parent(s) != nullptr;
            if (!in_copy && !r->priv->finalizing) out.push_back(r);
        }
    };
    auto challenge = [&](const std::vector<SorvaneSymbol *> &referrers) {
        for (SorvaneSymbol *r : referrers) {
            p->challenged.emplace_back(r, LateNote{name, false, {}});
            // On the books, so that a referrer that goes first leaves the list again.
            r->priv->late_bound = true;
        }
    };
    std::vector<SorvaneSymbol *> referrers;
    if (!exhaustive_resolution()) {
        int giving = 0;  // namesakes with referrers to challenge
        p->dotted.each(NameIndex::hash(name), [&](SorvaneSymbol *namesake) {
            const char *key = p->keys.find(namesake);
            const char *dot = key ? strrchr(key, '.') : nullptr;
            if (namesake == symbol || !dot || strcmp(dot + 1, name) != 0) return;
            const size_t before = referrers.size();
            referrers_of(namesake, referrers);
            giving += referrers.size() > before;
        });
        if (giving <= 1) {
            challenge(referrers);
            return;
        }
        referrers.clear();
    }
    const size_t length = strlen(name);
    Ref<ValaMapIterator> it = adopt(vala_map_map_iterator(table(self)));
    while (vala_map_iterator_next(it.get())) {
        auto *key = static_cast<const char *>(vala_map_iterator_get_key(it.get()));
        size_t n = strlen(key);
        if (n <= length || key[n - length - 1] != '.' || strcmp(key + n - length, name) != 0) continue;
        auto *namesake = static_cast<SorvaneSymbol *>(vala_map_iterator_get_value(it.get()));
        if (namesake == symbol) continue;
        referrers.clear();
        referrers_of(namesake, referrers);
        challenge(referrers);
    }
}

} // namespace

SymbolKey code_dom_key_of(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    // While every key is its symbol's current name (see sorvane_code_dom_lookup), a
    // keyed parent's key is the first part of the name: the rest is the symbol's own.
    // The parent was mostly entered just before, and then its key's hash is known, and
    // the table's hash of the whole key goes on from it over the symbol's part.
    SorvaneCodeDomPrivate *p = self->priv;
    SorvaneSymbol *parent = symbol->priv->parent;
    const char *name = symbol->priv->name;
    if (name && parent && parent->priv->name && parent->priv->keyed && p->keys_clean &&
        p->clean_epoch == symbol_rename_epoch() && !exhaustive_resolution()) {
        if (const char *prefix = p->keys.find(parent)) {
            const auto &recent = p->recent_key(parent);
            const bool known = recent.symbol == parent && recent.key == prefix;
            const size_t m = known ? recent.length : strlen(prefix), n = strlen(name);
            auto *key = static_cast<char *>(g_malloc(m + n + 2));
            memcpy(key, prefix, m);
            key[m] = '.';
            memcpy(key + m + 1, name, n + 1);
            SymbolKey made{GStr(key)};
            if (known) {
                made.hash = str_hash_on(recent.hash, key + m, n + 1);
                made.hashed = true;
            }
            return made;
        }
    }
    return {GStr(sorvane_symbol_get_fully_qualified_name(symbol))};
}

void code_dom_register_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol, SymbolKey made) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    GStr given = std::move(made.text);
    const char *key = given.get();
    // Added to one more file, the symbol is visited again, and so is whatever read it.
    p->leftovers.wake(symbol);
    p->leftovers.changed(symbol);
    if (key && self->symbols) {
        KeyHashScope hashed(key, made.hashed ? made.hash : g_str_hash(key));
        auto *present = static_cast<SorvaneSymbol *>(vala_map_get(table(self), key));
        const bool displaced = present != nullptr;
        if (present && present != symbol && names_a_type(present) && !names_a_type(symbol)) {
            // A member named as a type waits behind it for the entry.
            shadow(p, symbol, key);
            present = symbol;
        } else if (present && present != symbol) {
            unshadow(p, symbol);
            shadow(p, present, key);
            symbol_release_referrers(present);
        }
        if (present != symbol) {
            // One entry per symbol: one that was entered under an older name moves.
            if (char *old = take_entry(self, symbol)) {
                p->leftovers.forget();
                g_free(old);
            }
            // The replaced symbol's key string is the same text: it passes to `symbol`,
            // and the given copy goes; otherwise the given copy becomes the key.
            char *owned = present ? take_entry(self, present) : nullptr;
            if (!owned) owned = given.release();
            hashed.also(owned);
            // A replaced entry is a change of that key like a new one: the leftovers
            // that probed it wake, whichever symbol they found there.
            p->leftovers.key_entered(owned);
            enter(self, symbol, owned, hashed.hash());
            if (!strchr(owned, '.') && !displaced) challenge_by_whole_name(self, symbol, owned);
            if (!p->dead.empty()) {
                auto same_key = [owned](const DeadEntry &e) {
                    return strcmp(e.key.get(), owned) == 0;
                };
                p->dead.erase(std::remove_if(p->dead.begin(), p->dead.end(), same_key),
                              p->dead.end());
            }
        }
    }
    if (self->unresolved_symbols) add_unresolved(self, symbol);
    challenge_late_bindings(self, symbol->priv->name, key);
}

// A symbol that had an entry or waited on the list leaves lookups and runs changed; one
// with neither (a member of a specialized copy that goes) changes nothing a leftover
// read: a binding to it would have been a link that keeps a copy, and undoing one puts
// the referrer back on the list, which the memo follows.
void forget_leftovers_for(SorvaneCodeDom *self, bool had_entry, bool was_listed) noexcept {
    if (had_entry || was_listed) self->priv->leftovers.forget();
}

// A symbol leaves the table and the list (its file goes, or is merged again). What a
// leftover's visit can have read of it: the entry, under a key it probed (a probe that
// found it now misses and goes on to the next stage); the symbol itself (its files'
// using directives); its data types, reached only through its entry or through a
// binding to it, which its teardown undoes and the memo follows. So the leftovers that
// probed its key, or read the symbol, are visited again, and the others
// keep their sleep: an edit does not make the next run visit every leftover of the
// project. The exhaustive mode checks this against visiting them all.
void leftovers_lose(SorvaneCodeDom *self, SorvaneSymbol *symbol, const char *key,
                    bool was_listed) noexcept {
    LeftoverMemo &memo = self->priv->leftovers;
    if (key) memo.key_entered(key);
    if (key || was_listed) {
        memo.changed(symbol);
        // No longer a leftover: a symbol made later at the same address is not asleep.
        memo.wake(symbol);
    }
}

void note_departure(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    for (auto *departed : self->priv->departures) departed->insert(symbol);
}

void code_dom_unregister_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    note_departure(self, symbol);
    unshadow(self->priv, symbol);
    char *key = take_entry(self, symbol);
    leftovers_lose(self, symbol, key, remove_unresolved(self, symbol));
    promote_shadowed(self, key);
    g_free(key);
    code_dom_forget_late_bindings(self, symbol);
}

void code_dom_bury_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    note_departure(self, symbol);
    unshadow(self->priv, symbol);
    char *key = take_entry(self, symbol);
    if (key) self->priv->dead.push_back({GStr(key), symbol});
    forget_leftovers_for(self, key != nullptr, remove_unresolved(self, symbol));
    code_dom_forget_late_bindings(self, symbol);
}

namespace {
bool books_by_name = false;
} // namespace

void set_late_books_by_name(bool on) noexcept { books_by_name = on; }

void code_dom_note_late_bindings(SorvaneCodeDom *self, SorvaneSymbol *referrer,
                                 const std::vector<LateNote> &notes) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    auto &own = p->late_by_symbol[referrer];
    for (const LateNote &note : notes) {
        auto it = std::find_if(own.begin(), own.end(),
                               [&](const LateEntry &e) { return e.name == note.name; });
        if (it == own.end()) {
            own.push_back({note.name, ++p->late_numbers, false, {}});
            it = own.end() - 1;
        }
        LateEntry &entry = *it;
        if ((note.any || books_by_name) && !entry.any) {
            entry.any = true;
            file_late(p, p->late_by_name[entry.name], entry.name, entry.number, referrer);
        }
        if (entry.any) continue;
        for (const std::string &key : note.keys) {
            if (std::find(entry.keys.begin(), entry.keys.end(), key) != entry.keys.end()) continue;
            entry.keys.push_back(key);
            file_late(p, p->late_by_key[key], entry.name, entry.number, referrer);
        }
    }
    referrer->priv->late_bound = true;
}

std::size_t code_dom_late_books(SorvaneCodeDom *self) noexcept {
    return self->priv->late_by_key.size() + self->priv->late_by_name.size();
}

LateNote::Kind code_dom_late_keys(SorvaneCodeDom *self, SorvaneSymbol *referrer, const char *name,
                                  std::vector<std::string> &keys) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    auto it = p->late_by_symbol.find(referrer);
    if (it == p->late_by_symbol.end()) return LateNote::None;
    for (const LateEntry &entry : it->second) {
        if (entry.name != name) continue;
        if (entry.any) return LateNote::Any;
        keys.insert(keys.end(), entry.keys.begin(), entry.keys.end());
        return LateNote::Keys;
    }
    return LateNote::None;
}

void code_dom_readopt_copy(SorvaneCodeDom *self, SorvaneSymbol *copy) noexcept {
    // The same copy may be named once per member that lost a binding; the list is made
    // unique when it is taken.
    auto &pending = self->priv->readopt;
    auto watch = std::make_unique<ReadoptTake::Named>();
    g_weak_ref_set(&watch->ref, copy);
    pending.push_back(std::move(watch));
}

ReadoptTake::ReadoptTake(SorvaneCodeDom *self) noexcept
    : named_(std::exchange(self->priv->readopt, {})) {}

ReadoptTake::~ReadoptTake() = default;

bool ReadoptTake::step(SliceBudget &budget, std::vector<Ref<SorvaneSymbol>> &alive) noexcept {
    while (next_ < named_.size()) {
        std::unique_ptr<Named> watch = std::move(named_[next_++]);
        if (auto *copy = static_cast<SorvaneSymbol *>(g_weak_ref_get(&watch->ref))) {
            if (seen_.insert(copy).second) alive.push_back(adopt(copy));
            else g_object_unref(copy);
        }
        if (budget.spent() && next_ < named_.size()) return false;
    }
    named_.clear();
    seen_.clear();
    return true;
}

std::vector<std::pair<SorvaneSymbol *, LateNote>> code_dom_take_challenged(SorvaneCodeDom *self) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    std::vector<std::pair<SorvaneSymbol *, LateNote>> out = std::move(p->challenged);
    p->challenged.clear();
    for (const auto &entry : out) {
        auto it = p->late_by_symbol.find(entry.first);
        if (it == p->late_by_symbol.end()) {
            entry.first->priv->late_bound = false;  // challenged by a whole name
        } else if (it->second.empty()) {
            p->late_by_symbol.erase(it);
            entry.first->priv->late_bound = false;
        }
    }
    return out;
}

// The data types of `symbol`, type arguments included, for the memo's readers.
void note_types_changed(LeftoverMemo &memo, SorvaneDataType *type) noexcept {
    if (!type) return;
    memo.changed(type);
    for (SorvaneDataType *g : data_type_generic_types(type))
            note_types_changed(memo, g);
}

void code_dom_requeue_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    // Some of its bindings were undone: what read them sees them unbound now.
    LeftoverMemo &memo = self->priv->leftovers;
    memo.wake(symbol);
    note_types_changed(memo, sorvane_symbol_get_return_type(symbol));
    note_types_changed(memo, sorvane_symbol_get_symbol_type(symbol));
    for (const DataTypeList *list : {&symbol_parameters(symbol), &symbol_local_variables(symbol),
                                     &symbol_base_types(symbol)})
        for (SorvaneDataType *type : *list) note_types_changed(memo, type);
    if (self->unresolved_symbols && !listed(self).count(symbol)) add_unresolved(self, symbol);
}

LeftoverMemo &code_dom_leftovers(SorvaneCodeDom *self) noexcept { return self->priv->leftovers; }

void code_dom_watch_departures(SorvaneCodeDom *self, std::unordered_set<SorvaneSymbol *> *departed) noexcept {
    self->priv->departures.push_back(departed);
}

void code_dom_unwatch_departures(SorvaneCodeDom *self, std::unordered_set<SorvaneSymbol *> *departed) noexcept {
    auto &all = self->priv->departures;
    all.erase(std::remove(all.begin(), all.end(), departed), all.end());
}

bool code_dom_check_listings(SorvaneCodeDom *self) noexcept {
    ValaList *list = self->unresolved_symbols;
    if (!list) return true;
    SorvaneCodeDomPrivate *p = self->priv;
    const bool same = p->listed_list == list && p->listed_size == list_size(list) &&
                      (p->listed_slots.empty() ||
                       std::memcmp(p->listed_slots.data(), list_slots(list),
                                   p->listed_slots.size() * sizeof(gpointer)) == 0);
    if (!same) relist(self);
    return same;
}

std::uint64_t code_dom_next_listing(SorvaneCodeDom *self) noexcept {
    return listed_books(self).next_listing;
}

const std::vector<std::uint64_t> &code_dom_listing_numbers(SorvaneCodeDom *self) noexcept {
    return listed_books(self).listing_numbers;
}

SorvaneSymbol *code_dom_listing(SorvaneCodeDom *self, std::uint64_t number) noexcept {
    if (!self->unresolved_symbols) return nullptr;
    const SorvaneCodeDomPrivate &p = listed_books(self);
    const int i = slot_of(p, number);
    return i < 0 ? nullptr : p.listed_slots[i];
}

void code_dom_listings_of(SorvaneCodeDom *self, SorvaneSymbol *symbol,
                          std::vector<std::uint64_t> &out) noexcept {
    if (!self->unresolved_symbols) return;
    const SorvaneCodeDomPrivate &p = listed_books(self);
    const auto *books = p.listed.find(symbol);
    if (!books) return;
    out.push_back(books->first);
    if (books->count == 1) return;
    const int first = slot_of(p, books->first);
    for (int i = first + 1, left = books->count - 1; first >= 0 && left > 0 &&
                                                         i < int(p.listed_slots.size()); ++i)
        if (p.listed_slots[i] == symbol) {
            out.push_back(p.listing_numbers[i]);
            --left;
        }
}

bool code_dom_listed_once(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept {
    if (!self->unresolved_symbols) return false;
    const auto *books = listed(self).find(symbol);
    return books && books->count == 1;
}

bool code_dom_remove_resolved(SorvaneCodeDom *self, const std::vector<SorvaneSymbol *> &named,
                              std::size_t *next, const std::unordered_set<SorvaneSymbol *> &departed,
                              SliceBudget &budget) noexcept {
    ValaList *list = self->unresolved_symbols;
    if (!list || *next >= named.size()) {
        *next = named.size();
        return true;
    }
    SorvaneCodeDomPrivate &p = listed_books(self);
    // The first listing of a symbol goes once per time it is named, as one removal per
    // entry would take them. The slots to go are found through the books and the list
    // is closed up once per budget, from the first of them. Taking the first listings
    // of some symbols and then those of others takes the same listings as one go, and
    // the list keeps its order as they leave, so it comes out the same.
    std::vector<int> going;
    std::size_t end = *next;
    // False when a slot holds another symbol than the books say: the list was
    // reordered from outside.
    auto plan = [&]() {
        going.clear();
        for (std::size_t run = *next; run < named.size(); run = end) {
            SorvaneSymbol *symbol = named[run];
            for (end = run; end < named.size() && named[end] == symbol;) ++end;
            const bool last = end == named.size();
            if (departed.count(symbol)) {
                if (budget.spent() && !last) break;
                continue;
            }
            const int times = int(end - run);
            if (auto *found = p.listed.find(symbol)) {
                auto &books = *found;
                const int first = slot_of(p, books.first);
                if (first < 0 || p.listed_slots[first] != symbol ||
                    list_slots(list)[first] != symbol)
                    return false;
                going.push_back(first);
                int taken = 1;
                int i = first + 1;
                // A symbol listed more than once: its next listings, in order.
                for (; taken < times && i < p.listed_size; ++i)
                    if (p.listed_slots[i] == symbol) {
                        going.push_back(i);
                        ++taken;
                    }
                books.count -= taken;
                if (books.count <= 0) {
                    p.listed.erase(symbol);
                } else {
                    for (; i < p.listed_size; ++i)
                        if (p.listed_slots[i] == symbol) {
                            books.first = p.listing_numbers[i];  // the first that stays
                            break;
                        }
                }
            }
            if (budget.spent() && !last) break;
        }
        return true;
    };
    if (!plan()) {
        relist(self);
        plan();
    }
    *next = end;
    if (!going.empty()) {
        std::sort(going.begin(), going.end());
        auto *array = reinterpret_cast<ValaArrayList *>(list);
        gpointer *slots = array->_items;
        int kept = going.front();
        std::size_t taken = 0;
        for (int i = going.front(); i < array->_size; ++i) {
            if (taken < going.size() && going[taken] == i) {
                ++taken;
                continue;
            }
            slots[kept] = slots[i];
            p.listed_slots[kept] = p.listed_slots[i];
            p.listing_numbers[kept] = p.listing_numbers[i];
            ++kept;
        }
        for (int i = kept; i < array->_size; ++i) slots[i] = nullptr;
        array->_size = kept;
        p.listed_slots.resize(kept);
        p.listing_numbers.resize(kept);
        p.listed_size = kept;
    }
    return *next == named.size();
}

void code_dom_attach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept {
    self->priv->files.push_back(file);
}

void code_dom_detach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept {
    auto &files = self->priv->files;
    auto it = std::find(files.begin(), files.end(), file);
    if (it != files.end()) files.erase(it);
    // It may still be listed here, with its back pointer elsewhere.
    self->priv->file_index.forget();
    self->priv->directive_files.erase(file);
}

void code_dom_note_directive_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept {
    self->priv->directive_files.insert(file);
}

bool code_dom_directive_files(SorvaneCodeDom *self, std::vector<SorvaneSourceFile *> &files) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    FileIndex &index = p->file_index;
    if (!index.refresh(p->source_files) || !index.plain(self) || p->directive_version == 0 ||
        p->directive_version != index.version() || p->directive_changes != directive_changes())
        return false;
    std::vector<std::pair<int, SorvaneSourceFile *>> placed;
    for (SorvaneSourceFile *file : p->directive_files)
        if (int at = index.place(file); at >= 0) placed.emplace_back(at, file);
    std::sort(placed.begin(), placed.end());
    for (const auto &entry : placed) files.push_back(entry.second);
    return true;
}

void code_dom_keep_directive_files(SorvaneCodeDom *self, std::vector<SorvaneSourceFile *> left,
                                   bool walked_all) noexcept {
    SorvaneCodeDomPrivate *p = self->priv;
    p->directive_files.clear();
    p->directive_files.insert(left.begin(), left.end());
    if (!walked_all) return;
    FileIndex &index = p->file_index;
    const bool known = index.refresh(p->source_files) && index.plain(self);
    p->directive_version = known ? index.version() : 0;
    p->directive_changes = directive_changes();
}

} // namespace sorvane

// ---- frame and construction -----------------------------------------------------------------

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_code_dom, sorvane_, code_dom)

SorvaneCodeDom *sorvane_code_dom_construct(GType object_type) {
    SorvaneCodeDom *self = Frame::create(object_type);
    self->priv->root = sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE);
    return self;
}

SorvaneCodeDom *sorvane_code_dom_new(void) {
    return sorvane_code_dom_construct(SORVANE_TYPE_CODE_DOM);
}

SorvaneSymbol *sorvane_code_dom_get_root(SorvaneCodeDom *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->root;
}

void sorvane_code_dom_set_root(SorvaneCodeDom *self, SorvaneSymbol *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (value) g_object_ref(value);
    if (SorvaneSymbol *old = std::exchange(self->priv->root, value)) g_object_unref(old);
}

// ---- source files ---------------------------------------------------------------------------

ValaList *sorvane_code_dom_get_source_files(SorvaneCodeDom *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->source_files;
}

void sorvane_code_dom_set_source_files(SorvaneCodeDom *self, ValaList *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (value) vala_iterable_ref(value);
    list_clear(self->priv->source_files);
    self->priv->source_files = value;
}

gboolean sorvane_code_dom_get_has_source_files(SorvaneCodeDom *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return self->priv->source_files != nullptr;
}

// Every merge looks its file up: by the index, or, where the list cannot be indexed and
// in the exhaustive mode, by a scan that compares the names only where the hashes agree.
static SorvaneSourceFile *find_file(SorvaneCodeDom *self, const char *filename) noexcept {
    FileIndex &index = self->priv->file_index;
    if (!exhaustive_resolution() && index.refresh(self->priv->source_files))
        return index.find(filename);
    const std::uint32_t h = source_file_filename_hash(filename);
    for (SorvaneSourceFile *file : view<SorvaneSourceFile>(self->priv->source_files))
        if (source_file_filename_hash(file) == h &&
            g_strcmp0(sorvane_source_file_get_filename(file), filename) == 0)
            return file;
    return nullptr;
}

SorvaneSourceFile *sorvane_code_dom_lookup_source_file(SorvaneCodeDom *self,
                                                      const gchar *filename) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    return retain(find_file(self, filename)).release();
}

SorvaneSourceFile *sorvane_code_dom_add_source_file(SorvaneCodeDom *self, const gchar *filename) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    if (SorvaneSourceFile *existing = find_file(self, filename)) return retain(existing).release();
    Ref<SorvaneSourceFile> file = adopt(sorvane_source_file_new(filename));
    list_add_lazily(self->priv->source_files, file.get(), [] {
        return new_owning_list(SORVANE_TYPE_SOURCE_FILE,
                               reinterpret_cast<GBoxedCopyFunc>(sorvane_source_file_ref),
                               sorvane_source_file_unref);
    });
    sorvane_source_file_set_codedom(file.get(), self);
    self->priv->file_index.appended(self->priv->source_files, file.get());
    return file.release();
}

void sorvane_code_dom_remove_source(SorvaneCodeDom *self, SorvaneSourceFile *source) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(source != NULL);
    if (G_UNLIKELY(self->priv->source_files == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_code_dom_remove_source", "self->priv->_source_files != NULL");
        return;
    }
    // Symbols of several files stay; the tree is trimmed when the file is destroyed.
    for (SorvaneSymbol *symbol : view<SorvaneSymbol>(sorvane_source_file_get_symbols(source)))
        if (symbol_source_references(symbol).size() == 1)
            sorvane_source_file_remove_symbol_from_codedom(source, symbol);
    // The list keeps existing when this empties it.
    vala_collection_remove(reinterpret_cast<ValaCollection *>(self->priv->source_files), source);
    self->priv->file_index.forget();
}

// ---- lookups --------------------------------------------------------------------------------

static void report_dead_entries(SorvaneCodeDom *self) noexcept {
    for (const DeadEntry &entry : self->priv->dead)
        g_critical("codedom:71: FIXME: destroyed object in symbol table: %p", entry.address);
}

static bool has_name(SorvaneSymbol *symbol, const char *fully_qualified_name) noexcept {
    GStr name(sorvane_symbol_get_fully_qualified_name(symbol));
    return name && strcmp(name.get(), fully_qualified_name) == 0;
}

// The key finds the symbol in one probe, which is what the resolver's many calls hit.
// Only when it does not is every entry compared by the name its symbol has now, so a
// symbol is still found by its current name after a rename. That scan also checks
// every key; while no symbol has been renamed or moved since a scan found them all
// current, a miss by key is the answer and the scan is skipped.
SorvaneSymbol *sorvane_code_dom_lookup(SorvaneCodeDom *self, const gchar *fully_qualified_name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(fully_qualified_name != NULL, nullptr);
    report_dead_entries(self);
    if (!self->symbols) return nullptr;
    SorvaneCodeDomPrivate *p = self->priv;
    auto *keyed = static_cast<SorvaneSymbol *>(vala_map_get(table(self), fully_qualified_name));
    if (keyed && has_name(keyed, fully_qualified_name)) return retain(keyed).release();

    const unsigned epoch = symbol_rename_epoch();
    if (p->keys_clean && p->clean_epoch == epoch && !exhaustive_resolution()) return nullptr;
    SorvaneSymbol *found = nullptr;
    bool clean = true;
    Ref<ValaMapIterator> it = adopt(vala_map_map_iterator(table(self)));
    while (vala_map_iterator_next(it.get())) {
        auto *symbol = static_cast<SorvaneSymbol *>(vala_map_iterator_get_value(it.get()));
        // The table has no key copy function: this is its own key string, borrowed.
        auto *key = static_cast<const char *>(vala_map_iterator_get_key(it.get()));
        GStr name(sorvane_symbol_get_fully_qualified_name(symbol));
        if (!name || strcmp(name.get(), key) != 0) clean = false;
        if (!found && symbol != keyed && name && strcmp(name.get(), fully_qualified_name) == 0)
            found = symbol;
    }
    p->keys_clean = clean;
    p->clean_epoch = epoch;
    return found ? retain(found).release() : nullptr;
}

void sorvane_code_dom_dump_symbols(SorvaneCodeDom *self) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    if (!self->symbols) return;
    Ref<ValaMapIterator> it = adopt(vala_map_map_iterator(table(self)));
    while (vala_map_iterator_next(it.get())) {
        auto *symbol = static_cast<SorvaneSymbol *>(vala_map_iterator_get_value(it.get()));
        GStr name(sorvane_symbol_get_fully_qualified_name(symbol));
        sorvane_utils_trace("codedom:49: %s (%p)", name.get(), static_cast<void *>(symbol));
    }
}
