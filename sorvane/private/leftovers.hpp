// What the resolver remembers between its runs about the symbols it left unresolved, so
// that a run visits again only those a change of the model may help. Owned by the code
// DOM, which tells it about every change of its symbol table (codedom.cpp); used by the
// resolver (symbolresolver.cpp).
//
// A visit is a function of the model: of the table entries it probes and of the symbols
// it looks at. While the model only grows (files merged, nothing removed or renamed), a
// leftover's next visit can only differ from its last one when
//  - an entry appears under a key the visit probed, or under a key that a probe it could
//    not make yet would ask for: such keys end in the same name; or
//  - a data type whose binding it read was bound since (by a later visit; data types are
//    shared between a type written with arguments and its specialized copy's members,
//    so the data type itself is what is watched), or
//  - a symbol whose files it read was added to a file again (a namespace declared in
//    one more file, whose using directives its lookups now see).
// So the memo keeps, per leftover, the last parts (short names) of every key its last
// visit probed and the data types and symbols it read, nested visits included, and
// wakes the leftover when a key ending in one of those names is entered or one of those
// objects changes. A visit that a guard cut short depends on where it ran, and one that
// renamed a variable's type will probe other keys next time: neither is ever skipped.
// A symbol put back on the list because bindings of it were undone wakes the readers of
// its data types. A symbol that leaves the table (its file goes or is merged again)
// wakes the leftovers that probed a key of its short name or read it, as an entry that
// appears does; one that loses one of its files wakes those that read it. Anything else
// (an entry moved, a symbol with a key at or below it renamed or moved, a using
// directive bound late) forgets everything, and the next run visits every leftover as
// it would without the memo. A replaced entry is a key entered like a new one.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sorvane.h"

#include "reaper.hpp"

namespace sorvane {

class LeftoverMemo {
public:
    // The short name a key waits under: its last dotted part.
    static const char *short_name(const char *key) noexcept {
        const char *dot = std::strrchr(key, '.');
        return dot ? dot + 1 : key;
    }

    // An entry appeared or went under `key`: leftovers that probed a key ending the same
    // way are visited again.
    void key_entered(const char *key) {
        if (waiters_.empty()) return;
        auto it = waiters_.find(short_name(key));
        if (it == waiters_.end()) return;
        for (SorvaneSymbol *symbol : it->second) asleep_.erase(symbol);
        waiters_.erase(it);
    }

    // A data type or symbol changed in a way its readers would see (see above). True
    // when some leftover read it.
    bool changed(const void *object) {
        if (readers_.empty()) return false;
        auto it = readers_.find(object);
        if (it == readers_.end()) return false;
        for (SorvaneSymbol *reader : it->second) asleep_.erase(reader);
        readers_.erase(it);
        return true;
    }

    // `symbol` (added to a file again, or visited inside another visit) must be visited
    // by the next run.
    void wake(SorvaneSymbol *symbol) {
        if (!asleep_.empty()) asleep_.erase(symbol);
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

    bool asleep(SorvaneSymbol *symbol) const { return asleep_.count(symbol) > 0; }

    // A visit of `symbol` left it unresolved after probing keys ending in `names` and
    // reading `read` (data types and symbols; both in visiting order, with repeats).
    void sleep(SorvaneSymbol *symbol, std::vector<std::string> &names,
               std::vector<const void *> &read) {
        // Entries of symbols that woke and left stay behind until their name is
        // entered; past a bound the memo starts over rather than grow.
        if (entries_ > 64 * asleep_.size() + 65536) forget();
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        asleep_.insert(symbol);
        for (const std::string &name : names) waiters_[name].push_back(symbol);
        for (const void *object : read) readers_[object].push_back(symbol);
        entries_ += names.size() + read.size() + 1;
    }

    // Using directives that failed to bind in the last run: one that binds in a later
    // run changes what the symbols of its file see. Only the last run's failures are
    // kept, so the directives of files merged again since leave it.
    std::unordered_set<SorvaneDataType *> failed_directives;

    // The rename epoch (symbol.hpp) at the end of the last run.
    unsigned epoch = 0;

private:
    struct Tables {
        std::unordered_set<SorvaneSymbol *> asleep;
        std::unordered_map<const void *, std::vector<SorvaneSymbol *>> readers;
        std::unordered_map<std::string, std::vector<SorvaneSymbol *>> waiters;
    };
    static void free_tables(gpointer tables) noexcept { delete static_cast<Tables *>(tables); }

    void clear() {
        // A large project's memo holds hundreds of thousands of entries, and its bucket
        // arrays stay as large when emptied: freeing or clearing them would hold the main
        // loop for a long while. They hold only pointers and names, so the reaper thread
        // frees them.
        if (entries_ > 4096 ||
            asleep_.bucket_count() + readers_.bucket_count() + waiters_.bucket_count() > 65536) {
            auto *old = new Tables{std::move(asleep_), std::move(readers_), std::move(waiters_)};
            asleep_ = {};
            readers_ = {};
            waiters_ = {};
            reap(free_tables, old);
        } else {
            asleep_.clear();
            waiters_.clear();
            readers_.clear();
        }
        entries_ = 0;
    }

    std::unordered_set<SorvaneSymbol *> asleep_;
    std::unordered_map<const void *, std::vector<SorvaneSymbol *>> readers_;
    std::unordered_map<std::string, std::vector<SorvaneSymbol *>> waiters_;
    std::size_t entries_ = 0;
    bool valid_ = false;
};

// The code DOM's memo.
LeftoverMemo &code_dom_leftovers(SorvaneCodeDom *self) noexcept;
// Takes the symbols a run resolved off the unresolved list: the first occurrence of each
// once per time it is named, in one pass.
void code_dom_remove_resolved(SorvaneCodeDom *self,
                              const std::vector<SorvaneSymbol *> &done) noexcept;

} // namespace sorvane
