// What the resolver remembers between its runs about the symbols it left unresolved, so
// that a run visits again only those a change of the model may help. Owned by the code
// DOM, which tells it about every change of its symbol table (codedom.cpp); used by the
// resolver (symbolresolver.cpp).
//
// A visit is a function of the model: of the table entries it probes and of the symbols
// it looks at. While the model only grows (files merged, nothing removed or renamed), a
// leftover's next visit can only differ from its last one when
//  - an entry appears under a key the visit probed (a probe it could not make yet, say
//    the second part of a path, waits for an entry under a key it did probe: the first
//    part's, or the type's whose binding it read); or
//  - a data type whose binding it read was bound since (by a later visit; data types are
//    shared between a type written with arguments and its specialized copy's members,
//    so the data type itself is what is watched), or
//  - a symbol whose files it read was added to a file again (a namespace declared in
//    one more file, whose using directives its lookups now see).
// So the memo keeps, per leftover, every key its last visit probed and the data types
// and symbols it read, nested visits included, and wakes the leftover when one of those
// keys is entered or one of those objects changes. (Waking on every key that merely
// ends in the same name would wake the leftovers of every namespace that probed, say,
// `Node`, for each new `Other.Node`.) A visit that a guard cut short depends on where it ran, and one that
// renamed a variable's type will probe other keys next time: neither is ever skipped.
// A symbol put back on the list because bindings of it were undone wakes the readers of
// its data types. A symbol that leaves the table (its file goes or is merged again)
// wakes the leftovers that probed its key or read it, as an entry that appears does; one that loses one of its files wakes those that read it. Anything else
// (an entry moved, a symbol with a key at or below it renamed or moved, a using
// directive bound late) forgets everything, and the next run visits every leftover as
// it would without the memo. A replaced entry is a key entered like a new one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

#include "sorvane.h"

#include "reaper.hpp"

namespace sorvane {

class SliceBudget;

// The keys one visit probed, in probing order with repeats, kept in one buffer: a visit
// probes many keys, and most visits bind and need none of them afterwards.
class ProbedKeys {
public:
    void add(const char *key) {
        text_.append(key);
        text_.push_back('\0');
    }
    void clear() noexcept { text_.clear(); }
    template <class F> void for_each(F &&f) const {
        for (std::size_t at = 0; at < text_.size();) {
            std::string_view key(text_.data() + at);
            f(key);
            at += key.size() + 1;
        }
    }

private:
    std::string text_;
};

// The memo's books: sleeping leftovers filed under keys (a probed key's hash, or an
// object a visit read), each key's in the order they were filed. The keys sit in one
// table by open addressing and the filings in one array, chained per key: a sleep files
// dozens, and a table of vectors cost two allocations for each new key.
template <typename Key> class WaiterBook {
public:
    bool empty() const noexcept { return keys_ == 0; }
    void file(Key key, SorvaneSymbol *symbol) {
        // At most half full: most look-ups are misses, which probe to an empty slot.
        if ((keys_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        Slot &slot = slots_[find(key)];
        filings_.push_back({symbol, 0});
        const auto n = std::uint32_t(filings_.size());  // from 1: 0 ends a chain
        if (slot.first == 0) {
            slot.key = key;
            slot.first = n;
            ++keys_;
        } else {
            filings_[slot.last - 1].next = n;
        }
        slot.last = n;
        ++live_;
    }
    // Calls `f` with each symbol filed under `key`, in filing order, and forgets the key.
    // False when nothing was filed under it.
    template <typename F> bool take(Key key, F &&f) {
        if (keys_ == 0) return false;
        const std::size_t at = find(key);
        if (slots_[at].first == 0) return false;
        for (std::uint32_t n = slots_[at].first; n != 0; n = filings_[n - 1].next) {
            f(filings_[n - 1].symbol);
            --live_;
        }
        erase(at);
        // The filings of keys taken stay behind in the array until it is mostly those.
        if (filings_.size() > 2 * live_ + 4096) compact();
        return true;
    }
    void swap(WaiterBook &other) noexcept {
        slots_.swap(other.slots_);
        filings_.swap(other.filings_);
        std::swap(keys_, other.keys_);
        std::swap(live_, other.live_);
    }
    // Whether clearing would free large arrays.
    std::size_t footprint() const noexcept { return slots_.capacity() + filings_.capacity(); }

private:
    struct Slot {
        Key key{};
        std::uint32_t first = 0;  // 0: empty slot
        std::uint32_t last = 0;
    };
    struct Filing {
        SorvaneSymbol *symbol;
        std::uint32_t next;
    };
    static std::size_t mix(Key key) noexcept {
        return std::size_t(std::uint64_t(key_bits(key)) * 0x9E3779B97F4A7C15ull);
    }
    static std::uint64_t key_bits(std::uint64_t key) noexcept { return key; }
    static std::uint64_t key_bits(const void *key) noexcept {
        return std::uint64_t(reinterpret_cast<std::uintptr_t>(key));
    }
    std::size_t home(Key key) const noexcept { return (mix(key) >> 32) & (slots_.size() - 1); }
    // The slot holding `key`, or the empty one where it would go.
    std::size_t find(Key key) const noexcept {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = home(key);
        while (slots_[at].first != 0 && slots_[at].key != key) at = (at + 1) & mask;
        return at;
    }
    // Takes slot `at` out, moving later slots of its probe run back so that no probe
    // stops short of them.
    void erase(std::size_t at) noexcept {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t next = (at + 1) & mask; slots_[next].first != 0; next = (next + 1) & mask) {
            const std::size_t h = home(slots_[next].key);
            // Stays if its home lies cyclically in (at, next].
            if (at <= next ? (at < h && h <= next) : (at < h || h <= next)) continue;
            slots_[at] = slots_[next];
            at = next;
        }
        slots_[at] = Slot{};
        --keys_;
    }
    void rehash(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (const Slot &slot : old)
            if (slot.first != 0) slots_[find(slot.key)] = slot;
    }
    // Copies each key's chain into a new array, in order.
    void compact() {
        std::vector<Filing> kept;
        kept.reserve(live_);
        for (Slot &slot : slots_) {
            if (slot.first == 0) continue;
            const auto first = std::uint32_t(kept.size()) + 1;
            for (std::uint32_t n = slot.first; n != 0; n = filings_[n - 1].next) {
                kept.push_back({filings_[n - 1].symbol, 0});
                if (kept.size() > first) kept[kept.size() - 2].next = std::uint32_t(kept.size());
            }
            slot.first = first;
            slot.last = std::uint32_t(kept.size());
        }
        filings_.swap(kept);
    }

    std::vector<Slot> slots_;
    std::vector<Filing> filings_;
    std::size_t keys_ = 0;
    std::size_t live_ = 0;  // filings under keys not taken yet
};

// The sleeping leftovers, by address: open addressing, as the books are. Asked once per
// listing a pass looks at, and emptied by wakes one symbol at a time.
class SymbolSet {
public:
    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }
    std::size_t footprint() const noexcept { return slots_.capacity(); }
    bool contains(SorvaneSymbol *symbol) const noexcept {
        return size_ != 0 && slots_[find(symbol)] != nullptr;
    }
    void insert(SorvaneSymbol *symbol) {
        if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : 2 * slots_.size());
        SorvaneSymbol *&slot = slots_[find(symbol)];
        if (slot) return;
        slot = symbol;
        ++size_;
    }
    // True when `symbol` was there.
    bool erase(SorvaneSymbol *symbol) noexcept {
        if (size_ == 0) return false;
        std::size_t at = find(symbol);
        if (!slots_[at]) return false;
        const std::size_t mask = slots_.size() - 1;
        // Later slots of the probe run move back, as in the books.
        for (std::size_t next = (at + 1) & mask; slots_[next]; next = (next + 1) & mask) {
            const std::size_t h = home(slots_[next]);
            if (at <= next ? (at < h && h <= next) : (at < h || h <= next)) continue;
            slots_[at] = slots_[next];
            at = next;
        }
        slots_[at] = nullptr;
        --size_;
        return true;
    }
    void swap(SymbolSet &other) noexcept {
        slots_.swap(other.slots_);
        std::swap(size_, other.size_);
    }

private:
    std::size_t home(SorvaneSymbol *symbol) const noexcept {
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(symbol));
        return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    std::size_t find(SorvaneSymbol *symbol) const noexcept {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = home(symbol);
        while (slots_[at] && slots_[at] != symbol) at = (at + 1) & mask;
        return at;
    }
    void rehash(std::size_t size) {
        std::vector<SorvaneSymbol *> old = std::exchange(slots_, std::vector<SorvaneSymbol *>(size));
        for (SorvaneSymbol *symbol : old)
            if (symbol) slots_[find(symbol)] = symbol;
    }

    std::vector<SorvaneSymbol *> slots_;
    std::size_t size_ = 0;
};

class LeftoverMemo {
public:
    // A key's last dotted part.
    static std::string_view short_name(std::string_view key) noexcept {
        std::size_t dot = key.rfind('.');
        return dot == std::string_view::npos ? key : key.substr(dot + 1);
    }

    // An entry appeared or went under `key`: leftovers that probed it are visited again.
    void key_entered(const char *key) {
        if (waiters_.empty()) return;
        waiters_.take(key_hash(key), [this](SorvaneSymbol *symbol) { rouse(symbol); });
    }

    // A data type or symbol changed in a way its readers would see (see above). True
    // when some leftover read it.
    bool changed(const void *object) {
        if (readers_.empty()) return false;
        return readers_.take(object, [this](SorvaneSymbol *reader) { rouse(reader); });
    }

    // `symbol` (added to a file again, or visited inside another visit) must be visited
    // by the next run.
    void wake(SorvaneSymbol *symbol) {
        if (!asleep_.empty()) rouse(symbol);
    }

    // A change the memo cannot follow: every leftover is visited again.
    void forget() {
        // Called for every symbol that leaves the model: clearing tables that hold
        // nothing still costs their whole bucket arrays.
        if (!valid_ && entries_ == 0 && asleep_.empty()) return;
        clear();
        valid_ = false;
    }

    // Whether a run may skip leftovers: the memo saw every change since the last run.
    bool valid() const noexcept { return valid_; }
    // Called at the start of a run that visits every leftover.
    void start_full_run() {
        clear();
        valid_ = true;
    }

    bool asleep(SorvaneSymbol *symbol) const { return asleep_.contains(symbol); }

    // A visit of `symbol` left it unresolved after probing `keys` and reading `read`
    // (data types and symbols; both in visiting order, with repeats).
    void sleep(SorvaneSymbol *symbol, const ProbedKeys &keys, std::vector<const void *> &read) {
        // Entries of symbols that woke and left stay behind until their key is
        // entered; past a bound the memo starts over rather than grow.
        if (entries_ > 64 * asleep_.size() + 65536) forget();
        probed_.clear();
        keys.for_each([this](std::string_view key) { probed_.push_back(key_hash(key)); });
        std::sort(probed_.begin(), probed_.end());
        probed_.erase(std::unique(probed_.begin(), probed_.end()), probed_.end());
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        asleep_.insert(symbol);
        for (std::uint64_t key : probed_) waiters_.file(key, symbol);
        for (const void *object : read) readers_.file(object, symbol);
        entries_ += probed_.size() + read.size() + 1;
    }

    // Which listings of the unresolved list a run need look at, so that it does not
    // walk a list that holds every leftover of a large project to find the few that
    // are awake. Listings are known by number (the code DOM numbers each listing, and
    // the numbers ascend along the list). Unless all are awake, every listing whose
    // symbol is not asleep is among the awake listings, or its symbol among the woken
    // ones; either may also name listings that left the list or fell asleep since.
    bool all_awake() const noexcept { return all_awake_; }
    // A new listing (the list now `size` long): not asleep. Listings made and taken off
    // again with no run in between (a model merged into without resolving) stay behind
    // until a pass takes them: past a bound the memo lets the next pass walk them all.
    void listed(std::uint64_t number, std::size_t size) {
        if (all_awake_) return;
        if (awake_listings_.size() > 2 * size + 4096) forget_awake();
        else awake_listings_.push_back(number);
    }
    // The listings and their symbols cannot be followed any more (the list was changed
    // from outside): every one counts as awake until a pass walks them all.
    void forget_awake() {
        all_awake_ = true;
        std::vector<std::uint64_t>().swap(awake_listings_);
        std::vector<SorvaneSymbol *>().swap(woken_);
    }
    // A pass that looks at every listing takes the books over: it keeps those that
    // are still awake once it has looked at them.
    void begin_walk() {
        all_awake_ = false;
        awake_listings_.clear();
        woken_.clear();
    }
    std::vector<std::uint64_t> &awake_listings() noexcept { return awake_listings_; }
    // The symbols woken since this was last called; their listings are awake.
    void take_woken(std::vector<SorvaneSymbol *> &out) {
        out.clear();
        out.swap(woken_);
    }
    bool has_woken() const noexcept { return !woken_.empty(); }

    // Using directives that failed to bind in the last run: one that binds in a later
    // run changes what the symbols of its file see. Only the last run's failures are
    // kept, so the directives of files merged again since leave it.
    std::unordered_set<SorvaneDataType *> failed_directives;

    // The rename epoch (symbol.hpp) at the end of the last run.
    unsigned epoch = 0;

private:
    // The waiters of a key are filed under a 64-bit hash of it, not a copy of it: a
    // sleep files dozens of keys, and most are never entered. Two keys of one hash would
    // only wake a leftover more than needed, whose visit then runs as it did.
    static std::uint64_t key_hash(std::string_view key) noexcept {
        static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
        return std::hash<std::string_view>()(key);
    }
    struct Tables {
        SymbolSet asleep;
        WaiterBook<const void *> readers;
        WaiterBook<std::uint64_t> waiters;
    };
    static void free_tables(gpointer tables) noexcept { delete static_cast<Tables *>(tables); }

    void rouse(SorvaneSymbol *symbol) {
        if (asleep_.erase(symbol) && !all_awake_) woken_.push_back(symbol);
    }

    void clear() {
        forget_awake();
        // A large project's memo holds hundreds of thousands of entries, and its bucket
        // arrays stay as large when emptied: freeing or clearing them would hold the main
        // loop for a long while. They hold only pointers and names, so the reaper thread
        // frees them.
        if (entries_ > 4096 ||
            asleep_.footprint() + readers_.footprint() + waiters_.footprint() > 65536) {
            auto *old = new Tables{};
            old->asleep.swap(asleep_);
            old->readers.swap(readers_);
            old->waiters.swap(waiters_);
            reap(free_tables, old);
        } else {
            SymbolSet().swap(asleep_);
            WaiterBook<const void *>().swap(readers_);
            WaiterBook<std::uint64_t>().swap(waiters_);
        }
        entries_ = 0;
    }

    SymbolSet asleep_;
    WaiterBook<const void *> readers_;
    WaiterBook<std::uint64_t> waiters_;
    std::vector<std::uint64_t> probed_;  // scratch for sleep()
    std::size_t entries_ = 0;
    bool valid_ = false;
    std::vector<std::uint64_t> awake_listings_;
    std::vector<SorvaneSymbol *> woken_;  // not dereferenced: they may be gone
    bool all_awake_ = true;
};

// The code DOM's memo.
LeftoverMemo &code_dom_leftovers(SorvaneCodeDom *self) noexcept;
// Takes the symbols a run resolved off the unresolved list: the first occurrence of each
// once per time it is named in `named`, which is sorted so that repeats are runs. It
// goes from `*next` on, a run of repeats at a time, and closes the list up after each
// budget: true once `named` is done. The list comes out the same however the work is
// cut. Symbols in `departed` are passed over (they may be gone, their address taken).
bool code_dom_remove_resolved(SorvaneCodeDom *self, const std::vector<SorvaneSymbol *> &named,
                              std::size_t *next, const std::unordered_set<SorvaneSymbol *> &departed,
                              SliceBudget &budget) noexcept;
// The unresolved list's listings by number (see LeftoverMemo::all_awake). False when the
// list was changed from outside since the code DOM last saw it: its listings are then
// numbered anew, and every one counts as awake.
bool code_dom_check_listings(SorvaneCodeDom *self) noexcept;
// The number the next listing will take.
std::uint64_t code_dom_next_listing(SorvaneCodeDom *self) noexcept;
// The numbers of every listing, in list order (ascending).
const std::vector<std::uint64_t> &code_dom_listing_numbers(SorvaneCodeDom *self) noexcept;
// The symbol of listing `number`; null once that listing left the list.
SorvaneSymbol *code_dom_listing(SorvaneCodeDom *self, std::uint64_t number) noexcept;
// Whether `symbol` is listed exactly once.
bool code_dom_listed_once(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// Appends the numbers of the listings of `symbol`, in list order.
void code_dom_listings_of(SorvaneCodeDom *self, SorvaneSymbol *symbol,
                          std::vector<std::uint64_t> &out) noexcept;

} // namespace sorvane
