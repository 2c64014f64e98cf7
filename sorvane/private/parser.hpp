// What the engine asks of a parser beyond its public interface.
#pragma once

#include <cstddef>
#include <optional>

#include "sorvane.h"

#include "parser-limits.hpp"
#include "ref.hpp"
#include "textprint.hpp"

namespace sorvane {

// The print of the text the last parse of a file on disk read (after the parser's own
// fixes to it, as libvala saw it); unknown for a buffer, and when the file could not be
// read.
TextPrint parser_text_print(SorvaneParser *parser) noexcept;

// The length of the text the parser was given or read for its source: 0 when it has
// none, or the file could not be read.
std::size_t parser_input_length(SorvaneParser *parser) noexcept;

// The parse sorvane_parser_parse makes, but for its check of the tree's depth, which
// parser_check_depth makes afterwards: a caller can check one file's tree while the next
// file is being parsed. The parse starts on construction, on a thread of its own; the
// parser and its source must outlive it.
class ParseRun {
public:
    explicit ParseRun(SorvaneParser *parser) noexcept;
    // Waits for the parse; the result, owned by the caller. Once only.
    SorvaneParseResult *finish() noexcept;
    // How long the parse took on its thread (after finish).
    double seconds() const noexcept { return seconds_; }

    ParseRun(const ParseRun &) = delete;
    ParseRun &operator=(const ParseRun &) = delete;

private:
    SorvaneParser *parser_;
    Ref<SorvaneParseResult> result_;
    std::optional<parser_limits::LargeStackRun> run_;
    double seconds_ = 0;
};

// For a result of ParseRun::finish: the check sorvane_parser_parse makes of the tree's
// depth. A tree too deep for the walks after the parse is dropped (on a stack of its
// own) and the result reports the refusal and keeps the file with nothing in it, as
// sorvane_parser_parse would have given it.
void parser_check_depth(SorvaneParser *parser, SorvaneParseResult *result) noexcept;

} // namespace sorvane
