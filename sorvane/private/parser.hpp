// What the engine asks of a parser beyond its public interface.
#pragma once

#include "sorvane.h"

#include "textprint.hpp"

namespace sorvane {

// The print of the text the last parse of a file on disk read (after the parser's own
// fixes to it, as libvala saw it); unknown for a buffer, and when the file could not be
// read.
TextPrint parser_text_print(SorvaneParser *parser) noexcept;

} // namespace sorvane
