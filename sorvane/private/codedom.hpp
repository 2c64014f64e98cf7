// What the source file asks of the code DOM's tables. Only the file's operations change
// the symbol table, and only through these, so that the table's side index (see
// codedom.cpp) always matches it.
#pragma once

#include "sorvane.h"

#include "ref.hpp"

namespace sorvane {

// Enters `symbol` under `key` (replacing the entry of that key) and appends it to the
// unresolved list. The key string passes to the table.
void code_dom_register_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol, GStr key) noexcept;
// Takes `symbol` out of the table (its own entry, whatever its name is now) and out of
// the unresolved list.
void code_dom_unregister_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// The same for a symbol that is being destroyed while still registered: its entry is
// remembered as dead (by key and address only) so that lookups report it.
void code_dom_bury_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// Puts `symbol` back on the unresolved list (once) after one of its bindings was undone.
void code_dom_requeue_symbol(SorvaneCodeDom *self, SorvaneSymbol *symbol) noexcept;
// Files whose back pointer names this code DOM; it clears them when it is destroyed.
void code_dom_attach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept;
void code_dom_detach_file(SorvaneCodeDom *self, SorvaneSourceFile *file) noexcept;

} // namespace sorvane
