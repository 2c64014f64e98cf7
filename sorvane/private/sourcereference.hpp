// A source reference's private part, for the modules that read many spans in a row
// (the completion layer walks every symbol of a file to find the one at the cursor).
#pragma once

#include "sorvane.h"

// Four 32-bit positions and a back pointer: one of these exists for every symbol per
// declaring file and for most data types, so nothing else is kept here.
struct _SorvaneSourceReferencePrivate {
    SorvaneSourceFile *file = nullptr; // not owned: the code DOM keeps the file alive
    gint first_line = 0;
    gint last_line = 0;
    gint first_column = 0;
    gint last_column = 0;
};

namespace sorvane {

inline SorvaneSourceFile *source_reference_file(const SorvaneSourceReference *self) noexcept {
    return self->priv->file;
}

// Whether the span holds the position (line 1-based, column 1-based in bytes); an unset
// column admits the whole line.
inline bool source_reference_contains_position(const SorvaneSourceReference *self, int line,
                                               int column) noexcept {
    const auto *p = self->priv;
    bool start_admits = p->first_line < line ||
                        (p->first_line == line && column >= p->first_column) ||
                        p->first_column == 0;
    bool end_admits = p->last_line >= line || p->last_column == 0;
    return start_admits && end_admits;
}

} // namespace sorvane
