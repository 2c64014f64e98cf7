// Positions at the protocol boundary.
//
// The protocol counts columns in UTF-16 code units. The completion layer counts them in
// characters (Unicode code points) from 0. libvala's source references count them from
// 1, in characters inside string and character literals and in bytes everywhere else.
// Every conversion between the three lives here, on one line index of a text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lsp {

class TextIndex {
public:
    explicit TextIndex(const std::string &text);

    int line_count() const { return int(starts_.size()); }
    // The line without its line break ("\n" or "\r\n"); empty past the end.
    std::string_view line(int n) const;

    // Columns of one line. Every result is clamped to the line's length, so a column
    // past the end means the end of the line.
    int utf16_to_chars(int line, int utf16) const;
    int chars_to_utf16(int line, int chars) const;
    int utf16_length(int line) const;
    // A libvala column (from 1; 0 unset, read as the start of the line) to UTF-16.
    int vala_to_utf16(int line, int vala_column) const;
    // The byte offset in the whole text of a protocol position; a line past the end is
    // the end of the text.
    size_t offset(int line, int utf16) const;

    // The text changed: `removed` bytes at `at` gave way to `inserted`. Follows the
    // change without reading the whole text again, which a flood of edits to a large
    // document would do at every one.
    void replaced(size_t at, size_t removed, std::string_view inserted);

private:
    enum class State : unsigned char { code, block_comment, verbatim };
    void scan_states() const;

    const std::string &text_;
    std::vector<size_t> starts_;
    // The lexical state each line starts in, found on the first libvala column asked
    // for: completion, asked at every key, needs only the line starts.
    mutable std::vector<State> states_;
};

// Decodes one UTF-8 sequence at p (before end); returns its length in bytes (1 for an
// invalid byte, which then counts as one character) and stores the code point.
int utf8_next(const char *p, const char *end, unsigned &code_point);

} // namespace lsp

namespace lsp {

// Where the whole word `name` first stands on a line at or after a UTF-16 column:
// its start and end in UTF-16 units. False when it does not.
bool find_word(const TextIndex &lines, int line, int from_utf16, const char *name, int &start, int &end);

// The identifier around a UTF-16 column (touching it from either side): its start and
// end. False when there is none.
bool word_at(const TextIndex &lines, int line, int utf16, int &start, int &end);

} // namespace lsp
