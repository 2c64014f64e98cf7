// What the symbol asks of the source files that list it.
#pragma once

#include "sorvane.h"

namespace sorvane {

// `symbol` lost a source reference into `file` by having its reference list replaced.
// If the file still lists it without a reference into it, the file watches it, so that
// its end still takes it out of the file's list and the code DOM's table.
void source_file_reference_dropped(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept;

// The text of the version the model holds of the file, kept by the merger so that the
// completion layer can map a cursor from a newer buffer to the model's lines. Null when
// no text was kept (a binding of the GLib family, or a file made outside the merger).
void source_file_set_text(SorvaneSourceFile *file, const char *text, gsize length) noexcept;
const char *source_file_get_text(SorvaneSourceFile *file) noexcept;

} // namespace sorvane
