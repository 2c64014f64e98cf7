/*
 * Converts columns on a line of text between UTF-16 units, code points, libvala columns and byte
 * offsets, and finds whole words on a line. The conversions rest on a sorted list of line starts
 * and step through a line one UTF-8 sequence at a time, stopping at the wanted column or the
 * line's end. Only libvala columns also need to know whether a line begins inside a block comment
 * or verbatim string; that is scanned on first use and dropped by an edit. The index refers to the
 * caller's text, so an edit must reach both before the next query.
 */
#include "positions.hpp"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace lsp {

// The lead byte gives the length. A stray continuation byte, a sequence cut off by end or a bad
// continuation byte yields the raw byte and length 1, so callers always move forward. C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9 and returns 2. p must be before end.
int utf8_next(const char *p, const char *end, unsigned &cp) {
    auto b = static_cast<unsigned char>(*p);
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || end - p < n) {
        cp = b;
        return 1;
    }
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i < n; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        if ((c & 0xC0) != 0x80) {
            cp = b;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return n;
}

namespace {

int utf16_units(unsigned cp) { return cp >= 0x10000 ? 2 : 1; }

} // namespace

// starts_ holds at least the entry 0, so even an empty text has one line; "a\nb\n" gives 0, 2, 4,
// the last line being empty.
TextIndex::TextIndex(const std::string &text) : text_(text) {
    starts_.push_back(0);
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); )
        starts_.push_back(size_t(++p - text.data()));
}

void TextIndex::scan_states() const {
    // One pass that records which multi-line constructs (block comments, verbatim
    // strings) are open where each line starts; nothing else crosses a line.
    states_.reserve(starts_.size());
    states_.push_back(State::code);
    State state = State::code;
    const char *p = text_.data(), *end = p + text_.size();
    while (p < end) {
        char c = *p;
        // Tested before the state, and both inner loops below stop short of a line break, so
        // states_ ends with exactly one entry per line start.
        if (c == '\n') {
            ++p;
            states_.push_back(state);
            continue;
        }
        if (state == State::block_comment) {
            if (c == '*' && p + 1 < end && p[1] == '/') {
                state = State::code;
                p += 2;
            } else {
                ++p;
            }
        } else if (state == State::verbatim) {
            if (end - p >= 3 && p[0] == '"' && p[1] == '"' && p[2] == '"') {
                state = State::code;
                p += 3;
            } else {
                ++p;
            }
        } else if (c == '/' && p + 1 < end && p[1] == '/') {
            while (p < end && *p != '\n') ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            state = State::block_comment;
            // Both bytes are passed at once, so that the star cannot also begin the closing pair.
            p += 2;
        } else if (end - p >= 3 && p[0] == '"' && p[1] == '"' && p[2] == '"') {
            state = State::verbatim;
            p += 3;
        } else if (c == '"' || c == '\'') {
            // A one-line literal: up to its unescaped closing quote or the line's end.
            ++p;
            while (p < end && *p != c && *p != '\n') p += (*p == '\\' && p + 1 < end && p[1] != '\n') ? 2 : 1;
            if (p < end && *p == c) ++p;
        } else {
            ++p;
        }
    }
}

// With starts 0, 3, 6 for "ab\ncd\nef", replacing the one byte at 2 by "x\n\n" drops 3, adds 4 and
// 5, and moves 6 to 8.
void TextIndex::replaced(size_t at, size_t removed, std::string_view inserted) {
    // A line starts after each '\n': those in the removed bytes go, those inserted come,
    // and every start after the change moves by the difference in length.
    auto first = std::upper_bound(starts_.begin(), starts_.end(), at);
    // A start equal to at follows a break before the change and stays; one after it, up to and
    // including at + removed, follows a removed break and goes.
    auto last = std::upper_bound(first, starts_.end(), at + removed);
    std::vector<size_t> added;
    for (size_t i = 0; (i = inserted.find('\n', i)) != std::string_view::npos; ++i) added.push_back(at + i + 1);
    size_t grown = inserted.size(), shrunk = removed;
    // The shift comes before the erase, which invalidates last.
    for (auto it = last; it != starts_.end(); ++it) *it = *it + grown - shrunk;
    auto from = starts_.erase(first, last);
    starts_.insert(from, added.begin(), added.end());
    // A change can open or close a comment for all the lines after it, so the states must be found
    // anew; an empty vector means not scanned.
    states_.clear();
}

std::string_view TextIndex::line(int n) const {
    if (n < 0 || n >= line_count()) return {};
    size_t begin = starts_[size_t(n)];
    size_t stop = size_t(n) + 1 < starts_.size() ? starts_[size_t(n) + 1] - 1 : text_.size();
    if (stop > begin && text_[stop - 1] == '\r') --stop;
    return std::string_view(text_).substr(begin, stop - begin);
}

// A column inside a surrogate pair counts the whole character: on a line starting with U+1F600,
// columns 1 and 2 both give 1.
int TextIndex::utf16_to_chars(int n, int utf16) const {
    std::string_view l = line(n);
    const char *p = l.data(), *end = p + l.size();
    int units = 0, chars = 0;
    while (p < end && units < utf16) {
        unsigned cp;
        p += utf8_next(p, end, cp);
        units += utf16_units(cp);
        ++chars;
    }
    return chars;
}

int TextIndex::chars_to_utf16(int n, int chars) const {
    std::string_view l = line(n);
    const char *p = l.data(), *end = p + l.size();
    int units = 0;
    for (int i = 0; p < end && i < chars; ++i) {
        unsigned cp;
        p += utf8_next(p, end, cp);
        units += utf16_units(cp);
    }
    return units;
}

// A line never has more characters than bytes, so its byte size is enough to reach the end.
int TextIndex::utf16_length(int n) const { return chars_to_utf16(n, int(line(n).size())); }

// Walks the line by the lexical rules of scan_states, advancing the libvala column and the UTF-16
// units together. In `s = "é" + x` the x has libvala column 11, which gives 10; outside a literal
// é would take two columns for its one unit.
int TextIndex::vala_to_utf16(int n, int vala_column) const {
    std::string_view l = line(n);
    if (n < 0 || n >= line_count() || vala_column <= 1) return 0;
    if (states_.empty()) scan_states();
    const char *p = l.data(), *end = p + l.size();
    State state = states_[size_t(n)];
    char quote = 0; // the open one-line literal's quote
    int columns = 1, units = 0;
    auto take = [&](bool literal) {
        unsigned cp;
        int len = utf8_next(p, end, cp);
        if (literal) {
            columns += 1;
        } else {
            columns += len; // libvala counts bytes outside literals
        }
        units += utf16_units(cp);
        p += len;
    };
    while (p < end && columns < vala_column) {
        char c = *p;
        if (state == State::block_comment) {
            // The state changes first, so that the closing slash is taken together with the star.
            if (c == '*' && p + 1 < end && p[1] == '/') state = State::code;
            take(false);
            if (state == State::code && p < end) take(false);
        } else if (state == State::verbatim) {
            if (end - p >= 3 && p[0] == '"' && p[1] == '"' && p[2] == '"') {
                take(true), take(true), take(true);
                state = State::code;
            } else {
                take(true);
            }
        } else if (quote) {
            // The backslash is taken here and the character it escapes below, so an escaped quote
            // does not close the literal.
            if (c == '\\' && p + 1 < end) take(true);
            else if (c == quote) quote = 0;
            take(true);
        } else if (c == '/' && p + 1 < end && p[1] == '/') {
            while (p < end && columns < vala_column) take(false);
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            take(false), take(false);
            state = State::block_comment;
        } else if (end - p >= 3 && p[0] == '"' && p[1] == '"' && p[2] == '"') {
            take(true), take(true), take(true);
            state = State::verbatim;
        } else if (c == '"' || c == '\'') {
            quote = c;
            take(true);
        } else {
            take(false);
        }
    }
    return units;
}

size_t TextIndex::offset(int n, int utf16) const {
    if (n >= line_count()) return text_.size();
    if (n < 0) return 0;
    // With n in range the view points into text_ even for an empty line, which the subtraction at
    // the end relies on.
    std::string_view l = line(n);
    const char *p = l.data(), *end = p + l.size();
    int units = 0;
    while (p < end && units < utf16) {
        unsigned cp;
        p += utf8_next(p, end, cp);
        units += utf16_units(cp);
    }
    return size_t(p - text_.data());
}

} // namespace lsp

namespace lsp {

namespace {

// The bytes of non-ASCII characters all count as part of a word, so a match cannot end just before
// an é.
bool word_byte(char c) { return g_ascii_isalnum(c) || c == '_' || (static_cast<unsigned char>(c) & 0x80); }

// The UTF-16 column of a byte offset within one line.
int utf16_of_byte(std::string_view line, size_t byte) {
    const char *p = line.data(), *end = p + std::min(byte, line.size());
    int units = 0;
    while (p < end) {
        unsigned cp;
        p += utf8_next(p, end, cp);
        units += utf16_units(cp);
    }
    return units;
}

} // namespace

bool find_word(const TextIndex &lines, int n, int from_utf16, const char *name, int &start, int &end) {
    if (!name || !*name) return false;
    std::string_view line = lines.line(n);
    size_t from = lines.offset(n, from_utf16) - lines.offset(n, 0);
    size_t len = std::strlen(name);
    // For foo in "foobar foo" the match at 0 is refused because b follows; the search resumes at 1
    // and finds 7, giving 7 and 10. Without a match start and end stay untouched.
    for (size_t at = line.find(name, from); at != std::string_view::npos; at = line.find(name, at + 1)) {
        if ((at > 0 && word_byte(line[at - 1])) || (at + len < line.size() && word_byte(line[at + len]))) continue;
        start = utf16_of_byte(line, at);
        end = utf16_of_byte(line, at + len);
        return true;
    }
    return false;
}

bool word_at(const TextIndex &lines, int n, int utf16, int &start, int &end) {
    std::string_view line = lines.line(n);
    size_t at = lines.offset(n, utf16) - lines.offset(n, 0);
    // Growing both ways covers a column just after the word: in "foo.bar" column 3 gives 0 to 3,
    // and column 4 gives 4 to 7.
    size_t b = at, e = at;
    while (b > 0 && word_byte(line[b - 1])) --b;
    while (e < line.size() && word_byte(line[e])) ++e;
    if (b == e) return false;
    start = utf16_of_byte(line, b);
    end = utf16_of_byte(line, e);
    return true;
}

} // namespace lsp
