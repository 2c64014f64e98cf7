// What the symbol asks of the source files that list it.
#pragma once

#include "sorvane.h"

namespace sorvane {

// `symbol` lost a source reference into `file` by having its reference list replaced.
// If the file still lists it without a reference into it, the file watches it, so that
// its end still takes it out of the file's list and the code DOM's table.
void source_file_reference_dropped(SorvaneSourceFile *file, SorvaneSymbol *symbol) noexcept;

} // namespace sorvane
