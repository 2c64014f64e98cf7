// What the source file asks of the code DOM's tables. Only the file's operations change
// the symbol table, and only through these, so that the table's side index (see
// codedom.cpp) always matches it.
#pragma once

#include "sorvane.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ref.hpp"

namespace sorvane {

class SliceBudget;

// A key for the symbol table, with the table's hash of it when that came for little
// (a key built from its parent's).
struct SymbolKey {
    GStr text;
    guint hash = 0;
    bool hashed = false;
};
// The key `symbol` is entered under: its fully qualified name.
SymbolKey code_dom_key_of(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// Enters `symbol` under `key` (replacing the entry of that key) and appends it to the
// unresolved list. The key string passes to the table.
void code_dom_register_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol, SymbolKey key) noexcept;
// Takes `symbol` out of the table (its own entry, whatever its name is now) and out of
// the unresolved list.
void code_dom_unregister_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// The same for a symbol that is being destroyed while still registered: its entry is
// remembered as dead (by key and address only) so that lookups report it.
void code_dom_bury_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// Puts `symbol` back on the unresolved list (once) after one of its bindings was undone.
void code_dom_requeue_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// A short name a referrer's binding may yield on, and how: to a symbol of the name
// entered under one of `keys` (the keys its lookups probed before what they found, or
// would probe once a failed using directive binds), or, when `any`, under any key.
struct LateNote {
    enum Kind { None, Keys, Any };
    std::string name;
    bool any = false;
    std::vector<std::string> keys;
};
// Bindings of `referrer` made through a using directive or the GLib fallback, or taken
// from another symbol's binding that may change so: a symbol of such a name merged
// later may be nearer, so the referrer is bound again then (see take_challenged).
void code_dom_note_late_bindings(SorvaneCodeDom *self, SorvaneSymbol *referrer,
                                 const std::vector<LateNote> &notes) noexcept;
// Files every late binding noted from now on under its short name alone, as though
// no lookup's keys were known (any symbol of the name challenges it): what the books
// by key leave out must change no binding, which a test checks against this.
void set_late_books_by_name(bool on) noexcept;
// How many books of late bindings are kept (by key and by short name), for tests.
std::size_t code_dom_late_books(SorvaneCodeDom *self) noexcept;
// How `referrer` is on the books for `name`: not at all, under any key, or under keys,
// which are appended to `keys`.
LateNote::Kind code_dom_late_keys(SorvaneCodeDom *self, SorvaneSymbol *referrer, const char *name,
                                  std::vector<std::string> &keys) noexcept;
// A member of the specialized copy `copy` lost a binding: its members take their
// originals' bindings again at the end of the next resolver run (they are never visited
// themselves). Watched weakly: a copy that goes before then is simply not there.
void code_dom_readopt_copy(SorvaneCodeDom *self, SorvaneSymbol *copy) noexcept;
// The copies still alive, each once and with a new reference, in the order they were
// named. A teardown may name one copy per member that lost a binding, by the hundred
// thousand: they are taken a budget at a time.
class ReadoptTake {
public:
    explicit ReadoptTake(SorvaneCodeDom *self) noexcept;  // takes what is named so far
    ~ReadoptTake();
    ReadoptTake(const ReadoptTake &) = delete;
    ReadoptTake &operator=(const ReadoptTake &) = delete;
    // True once every name is taken into `alive`.
    bool step(SliceBudget &budget, std::vector<Ref<SorvaneSymbol>> &alive) noexcept;

    struct Named;

private:
    std::vector<std::unique_ptr<Named>> named_;
    std::size_t next_ = 0;
    std::unordered_set<SorvaneSymbol *> seen_;
};
// Takes `symbol` off those books (it leaves the table, or dies).
void code_dom_forget_late_bindings(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// The referrers, each with the short name, whose late binding a symbol registered since
// the last call may beat, and what the entry was filed under (neither keys nor `any`
// for a challenge by a whole name, which no entry made). Their entries leave the
// books; a run that binds them late again notes them again.
std::vector<std::pair<SorvaneSymbol *, LateNote>> code_dom_take_challenged(SorvaneCodeDom *self) noexcept;
// A resolver run that goes on over several main-loop slices keeps symbols it has still
// to visit: while watched, `departed` receives every symbol that leaves the table or the
// unresolved list (its file removed in between), which may be gone by the next slice.
void code_dom_watch_departures(SorvaneCodeDom *self, std::unordered_set<SorvaneSymbol *> *departed) noexcept;
void code_dom_unwatch_departures(SorvaneCodeDom *self, std::unordered_set<SorvaneSymbol *> *departed) noexcept;
// Files whose back pointer names this code DOM; it clears them when it is destroyed.
void code_dom_attach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept;
void code_dom_detach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept;
// Every resolver run retries the using directives still unbound, file by file in
// registry order. `file`, whose back pointer names this code DOM, was given a directive
// that may be unbound (a new one, or a new list of them).
void code_dom_note_directive_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept;
// The registered files that may hold an unbound directive, each once and in registry
// order, into `files`. False when that is not known, and every registered file is to be
// looked at: the registry changed from outside its functions (or lists a file twice, or
// one whose back pointer names no code DOM or another), or a directive's binding was
// undone since (see directive_changes).
bool code_dom_directive_files(SorvaneCodeDom *self, std::vector<SorvaneSourceFile *> &files) noexcept;
// After a run's directive step, which looked at every registered file when `walked_all`
// and otherwise at the files given above: `left` are those of them that still hold an
// unbound directive.
void code_dom_keep_directive_files(SorvaneCodeDom *self, std::vector<SorvaneSourceFile *> left,
                                   bool walked_all) noexcept;

} // namespace sorvane
