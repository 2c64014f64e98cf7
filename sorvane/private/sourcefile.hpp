// What the symbol asks of the source files that list it.
#pragma once

#include <cstdint>

#include "sorvane.h"

#include "textprint.hpp"

namespace sorvane {

class SliceBudget;

// `symbol` lost a source reference into `file` by having its reference list replaced.
// If the file still lists it without a reference into it, the file watches it, so that
// its end still takes it out of the file's list and the code DOM's table.
void source_file_reference_dropped(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept;

// The text of the version the model holds of the file, kept by the merger so that the
// completion layer can map a cursor from a newer buffer to the model's lines. Null when
// no text was kept (a binding of the GLib family, or a file made outside the merger).
void source_file_set_text(SorvaneSourceFile *file, const char *text, gsize length) noexcept;

// What the version the model holds was merged from, when that was a file on disk: the
// print of the text its parse read, and whether the merge ran with the engine's opt-in
// switch on. A version from a buffer, or one made outside the engine, has none, and is
// never taken for the same as anything.
void source_file_set_disk_origin(SorvaneSourceFile *file, const TextPrint &print,
                                 bool extended_inference) noexcept;
// Whether the version the model holds was merged from exactly that text on disk, with
// the switch as given: a merge of it again would make the same version.
bool source_file_merged_from(SorvaneSourceFile *file, const TextPrint &print,
                             bool extended_inference) noexcept;

// A hash of a file name, and that of the file's own name, so that the code DOM's search
// of its files by name compares the names of only the files whose hash matches.
std::uint32_t source_file_filename_hash(const char *filename) noexcept;
std::uint32_t source_file_filename_hash(SorvaneSourceFile *file) noexcept;
// Counts every file renamed or destroyed in the process: an index of files by name or
// address taken before either may name another file now.
unsigned source_file_generation() noexcept;
const char *source_file_get_text(SorvaneSourceFile *file) noexcept;

// A new source reference into `file` (not owned by it) with the span given.
SorvaneSourceReference *source_reference_new_span(SorvaneSourceFile *file, int first_line,
                                                  int first_column, int last_line,
                                                  int last_column) noexcept;

// Takes one listing of `symbol` out of the file's list (absent once empty).
void source_file_unlist_symbol(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept;
// While the code DOM drops its whole tree, each dying symbol unlists itself: every
// removal from the front of a long list would move the rest of it. Between these two
// calls a removal leaves a hole instead, and the end closes the holes in one pass.
// Nothing but the dying tree runs in between.
void source_file_begin_bulk_removal(SorvaneSourceFile *file) noexcept;
void source_file_end_bulk_removal(SorvaneSourceFile *file) noexcept;

// Destroying a file takes each of its symbols out of the model, with everything bound
// to them; for a large binding file that thousands of symbols refer to, that is long
// work for one main-loop callback. A holder of the last reference to a file already
// removed from its code DOM may do that work first, in slices: the first step writes
// the destruction's opening trace, each step takes symbols out in the order the
// destruction would, and the destruction that follows the last release finds nothing
// left to do. True once the file lists no symbol.
void source_file_begin_teardown(SorvaneSourceFile *file) noexcept;
bool source_file_teardown_step(SorvaneSourceFile *file, SliceBudget &budget) noexcept;

// While one is alive (main thread), the first removal from a file's list starts a bulk
// removal on that file, and the end of the scope closes them all: for work that drops
// many symbols at once (the resolver releasing specialized copies, which sit at the end
// of long lists) with nothing reading the lists meanwhile. Scopes nest; the outermost
// one closes.
class BulkRemovalScope {
public:
    BulkRemovalScope() noexcept;
    ~BulkRemovalScope();
    BulkRemovalScope(const BulkRemovalScope &) = delete;
    BulkRemovalScope &operator=(const BulkRemovalScope &) = delete;

private:
    bool outermost_;
};

} // namespace sorvane
