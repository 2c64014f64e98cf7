// What the engine asks of a parser beyond its public interface.
#pragma once

#include <cstddef>

#include "sorvane.h"

#include "textprint.hpp"

namespace sorvane {

// The print of the text the last parse of a file on disk read (after the parser's own
// fixes to it, as libvala saw it); unknown for a buffer, and when the file could not be
// read.
TextPrint parser_text_print(SorvaneParser *parser) noexcept;

// The length of the text the parser was given or read for its source: 0 when it has
// none, or the file could not be read.
std::size_t parser_input_length(SorvaneParser *parser) noexcept;

} // namespace sorvane
