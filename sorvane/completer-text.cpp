// Reading the buffer: the prefix typed before the cursor, the receiver before a dot,
// and the mapping of the cursor from the buffer's current text to the lines of the
// version the model holds.
//
// The model keeps the last version of a file that parsed, so while the user types it
// lags behind the buffer by a few lines. Everything the user sees (the prefix, the
// receiver) is read from the current text; only the position handed to the model's
// queries is mapped, line by line, through the lines both versions share.
#include "sorvane.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "private/completer.hpp"

namespace sorvane::completer {

namespace {

bool is_space(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The byte offset of a character column within a line; past its end, the end. A byte
// that does not continue a UTF-8 sequence starts a character, so text that is not valid
// UTF-8 still maps to some offset.
size_t byte_offset(std::string_view line, int column) noexcept {
    size_t i = 0;
    for (int seen = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (seen++ == column) return i;
    }
    return line.size();
}

int character_count(std::string_view s) noexcept {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Whether the cursor (at `offset` in `line`) sits in a line comment or a string or
// character literal that the line opens. Comments spanning lines are not followed.
bool in_comment_or_literal(std::string_view line, size_t offset) noexcept {
    char quote = 0;
    for (size_t i = 0; i < offset && i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') return true;
    }
    return quote != 0;
}

// Skips back over white space (line breaks included) from `i`, exclusive; returns the
// index of the character before it, or npos.
size_t back_over_space(std::string_view text, size_t i) noexcept {
    while (i > 0 && is_space(static_cast<unsigned char>(text[i - 1]))) --i;
    return i == 0 ? std::string_view::npos : i - 1;
}

// The index of the bracket that opens the one closing at `close`, or npos. String
// literals inside are skipped only as far as their quotes pair up.
size_t matching_open(std::string_view text, size_t close) noexcept {
    char closing = text[close];
    char opening = closing == ')' ? '(' : closing == ']' ? '[' : '<';
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        char c = text[i];
        if (c == closing) ++depth;
        else if (c == opening && --depth == 0) return i;
        else if (c == ';' || c == '{' || c == '}') return std::string_view::npos;
    }
    return std::string_view::npos;
}

std::string_view trimmed(std::string_view s) noexcept {
    while (!s.empty() && is_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && is_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A dotted type name ("Vala.List<string>" gives Vala, List), or false.
bool type_path(std::string_view type, std::vector<std::string> &names) noexcept {
    type = trimmed(type);
    size_t generic = type.find('<');
    if (generic != std::string_view::npos) type = trimmed(type.substr(0, generic));
    while (!type.empty() && (type.back() == '?' || type.back() == '*')) type.remove_suffix(1);
    if (type.empty()) return false;
    names.clear();
    size_t start = 0;
    for (;;) {
        size_t dot = type.find('.', start);
        std::string_view part = trimmed(type.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (part.empty() || g_ascii_isdigit(part[0])) return false;
        for (char c : part)
            if (!is_identifier_byte(static_cast<unsigned char>(c))) return false;
        names.emplace_back(part);
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// The type a parenthesized receiver casts to: `(e as T)` or `((T) e)`; false otherwise.
bool cast_type(std::string_view inside, std::vector<std::string> &names) noexcept {
    inside = trimmed(inside);
    // `e as T`: the last " as " outside brackets.
    int depth = 0;
    for (size_t i = inside.size(); i-- > 0;) {
        char c = inside[i];
        if (c == ')' || c == ']' || c == '>') ++depth;
        else if (c == '(' || c == '[' || c == '<') --depth;
        else if (depth == 0 && c == 's' && i >= 2 && inside[i - 1] == 'a' &&
                 is_space(static_cast<unsigned char>(inside[i - 2])) && i + 1 < inside.size() &&
                 is_space(static_cast<unsigned char>(inside[i + 1])))
            return type_path(inside.substr(i + 1), names);
    }
    // `(T) e`
    if (!inside.empty() && inside[0] == '(') {
        size_t close = inside.find(')');
        if (close != std::string_view::npos && close + 1 < inside.size())
            return type_path(inside.substr(1, close - 1), names);
    }
    return false;
}

// Reads the receiver that ends just before the dot at `dot`, segment by segment from
// its end: names joined by dots, each optionally called or indexed. Stops at what it
// cannot follow; a receiver it cannot read at all gives an empty path. A cast in
// parentheses, `new T (...)` and a string literal name the type of the value.
void read_receiver(std::string_view text, size_t dot, CursorContext &out) noexcept {
    // Read from the end, so in reverse order.
    std::vector<std::string> names;
    std::vector<bool> indexed, called;
    size_t head_type = 0;  // segments of the head that name a value's type (reversed: the last ones)
    size_t first = dot;    // where the receiver text starts
    size_t i = dot;        // the dot before the segment being read
    for (;;) {
        size_t j = back_over_space(text, i);
        bool index = false, call = false, ok = true, parenthesized = false;
        // A call's arguments and an index only change what the name gives.
        while (j != std::string_view::npos && (text[j] == ')' || text[j] == ']')) {
            if (text[j] == ']') index = true;
            else call = true;
            size_t open = matching_open(text, j);
            if (open == std::string_view::npos) {
                ok = false;
                break;
            }
            size_t before = back_over_space(text, open);
            if (text[j] == ')' && (before == std::string_view::npos || !is_identifier_byte(text[before]))) {
                // A parenthesized expression: only a cast tells its type.
                std::vector<std::string> cast;
                ok = cast_type(text.substr(open + 1, j - open - 1), cast);
                for (size_t c = cast.size(); c-- > 0;) {
                    names.push_back(std::move(cast[c]));
                    indexed.push_back(c + 1 == cast.size() ? index : false);
                    called.push_back(false);
                }
                head_type = cast.size();
                first = open;
                parenthesized = true;
                break;
            }
            j = before;
        }
        if (parenthesized || !ok) break;
        if (j != std::string_view::npos && names.empty() && text[j] == '"' && j > 0) {
            // "text".up (): a string literal (its quotes pair up on its line).
            size_t open = text.rfind('"', j - 1);
            if (open != std::string_view::npos) {
                names = {"string"};
                indexed = {index};
                called = {false};
                head_type = 1;
                first = open;
            }
            break;
        }
        if (j == std::string_view::npos || !is_identifier_byte(text[j])) break;
        size_t end = j + 1;
        size_t start = end;
        while (start > 0 && is_identifier_byte(text[start - 1])) --start;
        if (g_ascii_isdigit(text[start])) {  // "1." starts a number, not a member access
            names.clear();
            break;
        }
        names.emplace_back(text.substr(start, end - start));
        indexed.push_back(index);
        called.push_back(call);
        first = start;
        if (start > 0 && text[start - 1] == '@') first = start - 1;
        size_t k = back_over_space(text, first);
        if (k != std::string_view::npos && k >= 2 && text.substr(k - 2, 3) == "new" &&
            (k == 2 || !is_identifier_byte(text[k - 3]))) {
            // new T (...) is a T: the type runs up to the called segment. Without a call,
            // `new T.` is being typed: a creation method's name follows.
            head_type = 0;
            for (size_t c = 0; c < names.size(); ++c)
                if (called[c]) head_type = names.size() - c;
            out.after_new = head_type == 0;
            break;
        }
        if (k == std::string_view::npos || text[k] != '.') break;
        // "a?.b" is a member access too.
        i = (k > 0 && text[k - 1] == '?') ? k - 1 : k;
    }
    std::reverse(names.begin(), names.end());
    std::reverse(indexed.begin(), indexed.end());
    out.path = std::move(names);
    out.indexed = std::move(indexed);
    out.type_segments = head_type;
    std::string_view written = text.substr(first, dot - first);
    while (!written.empty() && is_space(static_cast<unsigned char>(written.back())))
        written.remove_suffix(1);
    if (!written.empty() && written.back() == '?') written.remove_suffix(1);
    out.receiver.assign(written);
}

} // namespace

// Sixteen bytes, compared at once where the target has vector instructions.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// The number of line breaks among the 64 bytes at `p`. Each comparison gives -1 for a
// break; four of them summed give each byte 0 to 4, and the sum of each half's eight
// bytes is gathered into its top byte by one multiplication.
inline int breaks_in_64(const char *p) noexcept {
    Bytes16 v[4];
    memcpy(v, p, sizeof v);
    const Bytes16 nl = Bytes16{} + '\n';
    Bytes16 sum = -(Bytes16)((v[0] == nl) + (v[1] == nl) + (v[2] == nl) + (v[3] == nl));
    std::uint64_t half[2];
    memcpy(half, &sum, sizeof half);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    return static_cast<int>(((half[0] * kOnes) >> 56) + ((half[1] * kOnes) >> 56));
}

// Where line `line` of `text` starts, and which line that is (a line past the end is the
// last one). The cursor is often deep in a long file, so whole blocks of lines before it
// are counted and skipped at once; the last lines are found one by one.
size_t start_of_line(std::string_view text, int line, int &reached) noexcept {
    size_t at = 0;
    int remaining = line;
    while (remaining > 0 && at + 64 <= text.size()) {
        int n = breaks_in_64(text.data() + at);
        if (n >= remaining) break;
        remaining -= n;
        at += 64;
    }
    for (; remaining > 0; --remaining) {
        size_t next = text.find('\n', at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    reached = line - remaining;
    return at;
}

CursorContext read_cursor(std::string_view text, int line, int column) noexcept {
    CursorContext out;
    int l = 0;
    size_t line_start = start_of_line(text, std::max(line, 0), l);
    out.line = l;
    out.line_start = line_start;
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line_text = text.substr(line_start, line_end - line_start);
    size_t offset = byte_offset(line_text, std::max(column, 0));
    size_t cursor = line_start + offset;

    size_t start = cursor;
    while (start > line_start && is_identifier_byte(text[start - 1])) --start;
    size_t end = cursor;
    while (end < line_end && is_identifier_byte(text[end])) ++end;
    // A name does not start with a digit: "12" is no prefix.
    if (start < cursor && g_ascii_isdigit(text[start])) start = cursor;
    out.prefix.assign(text.substr(start, cursor - start));
    out.word.assign(text.substr(start, end - start));
    out.prefix_column = character_count(line_text.substr(0, start - line_start));
    if (in_comment_or_literal(line_text, offset)) {
        // Nothing of the model is typed here.
        out.in_comment_or_literal = true;
        out.word.clear();
        return out;
    }
    size_t before = start;
    if (before > 0 && text[before - 1] == '@') --before;
    size_t dot = back_over_space(text, before);
    if (dot != std::string_view::npos && text[dot] == '.') {
        // ".." is a range or an ellipsis, not a member access.
        if (dot > 0 && text[dot - 1] == '.') return out;
        out.member_access = true;
        size_t receiver_end = (dot > 0 && text[dot - 1] == '?') ? dot - 1 : dot;
        read_receiver(text, receiver_end, out);
    }
    return out;
}

// The largest changed block (lines of one version times lines of the other) that is
// aligned line by line; a larger one pairs its lines in order.
constexpr long kMaxAlignment = 40000;

// The texts are compared in blocks with memcmp, which is many times faster than a byte
// loop on the large files of a real project; only the block that differs is walked.
constexpr size_t kCompareBlock = 256;

size_t common_prefix(const char *a, const char *b, size_t limit) noexcept {
    size_t i = 0;
    while (i + kCompareBlock <= limit && memcmp(a + i, b + i, kCompareBlock) == 0) i += kCompareBlock;
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// The length of the common end of two texts, given their ends.
size_t common_suffix(const char *a_end, const char *b_end, size_t limit) noexcept {
    size_t n = 0;
    while (n + kCompareBlock <= limit &&
           memcmp(a_end - n - kCompareBlock, b_end - n - kCompareBlock, kCompareBlock) == 0)
        n += kCompareBlock;
    while (n < limit && a_end[-1 - static_cast<ptrdiff_t>(n)] == b_end[-1 - static_cast<ptrdiff_t>(n)]) ++n;
    return n;
}

int count_lines(std::string_view text) noexcept {
    int n = 0;
    const char *p = text.data(), *end = text.data() + text.size();
    while (p < end && (p = static_cast<const char *>(memchr(p, '\n', end - p)))) {
        ++n;
        ++p;
    }
    return n;
}

// Line `n` of a text, without its line break.
std::string_view line_of(std::string_view text, int n) noexcept {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        size_t next = text.find('\n', at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

ModelPosition map_to_model(std::string_view current, const char *model_text, int cursor_line,
                           size_t line_start, int column) noexcept {
    int offset = static_cast<int>(byte_offset(line_of(current.substr(line_start), 0), std::max(column, 0)));
    if (!model_text) return {cursor_line, offset + 1};
    std::string_view held = model_text;

    // What both versions share at the start and at the end, in whole lines; between them
    // lies the changed block. Compared as bytes, so that no line is split or copied.
    size_t limit = std::min(current.size(), held.size());
    size_t same = common_prefix(current.data(), held.data(), limit);
    if (same == limit && current.size() == held.size()) return {cursor_line, offset + 1};
    size_t head_end = same;  // the start of the line of the first difference
    while (head_end > 0 && current[head_end - 1] != '\n') --head_end;
    // A line that ends before the first difference is the same line in both.
    if (line_start < head_end) return {cursor_line, offset + 1};
    size_t back = common_suffix(current.data() + current.size(), held.data() + held.size(),
                                limit - head_end);
    // The shared end starts right after a line break.
    while (back > 0 && current.size() - back > 0 && current[current.size() - back - 1] != '\n')
        --back;
    size_t now_end = current.size() - back, held_end = held.size() - back;

    // The lines before the changed block, counted back from the cursor's (which is at or
    // past the block's start): the block is near the cursor, the file's start may not be.
    int head = cursor_line - count_lines(current.substr(head_end, line_start - head_end));
    int now_block = count_lines(current.substr(head_end, now_end - head_end));
    int held_block = count_lines(held.substr(head_end, held_end - head_end));
    if (back > 0 && line_start >= now_end) return {cursor_line - now_block + held_block, offset + 1};

    // Inside the changed block, the lines of the two versions are aligned by their longest
    // common subsequence: a line the versions share maps to its counterpart; a changed line
    // pairs in order with the held lines it replaced; a line typed since sits at the end of
    // the last line before it.
    auto lines_of = [](std::string_view block) {
        std::vector<std::string_view> lines;
        size_t at = 0;
        while (at < block.size()) {
            size_t end = block.find('\n', at);
            if (end == std::string_view::npos) end = block.size();
            lines.push_back(block.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };
    std::vector<std::string_view> a = lines_of(current.substr(head_end, now_end - head_end));
    std::vector<std::string_view> b = lines_of(held.substr(head_end, held_end - head_end));
    int k = cursor_line - head;
    int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    // Where each line of the current block went: its held counterpart, or -1.
    std::vector<int> match(n, -1);
    if (static_cast<long>(n) * m <= kMaxAlignment) {
        std::vector<std::uint16_t> lcs(static_cast<size_t>(n + 1) * (m + 1), 0);
        auto at = [&](int i, int j) -> std::uint16_t & { return lcs[static_cast<size_t>(i) * (m + 1) + j]; };
        for (int i = n - 1; i >= 0; --i)
            for (int j = m - 1; j >= 0; --j)
                at(i, j) = a[i] == b[j] ? std::uint16_t(at(i + 1, j + 1) + 1)
                                        : std::max(at(i + 1, j), at(i, j + 1));
        for (int i = 0, j = 0; i < n && j < m;) {
            if (a[i] == b[j]) match[i++] = j++;
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    }
    if (k < n && match[k] >= 0) return {head + match[k], offset + 1};
    // The nearest shared lines around the cursor's line.
    int before_now = -1, before_held = -1;
    for (int i = std::min(k, n) - 1; i >= 0; --i)
        if (match[i] >= 0) {
            before_now = i;
            before_held = match[i];
            break;
        }
    int after_held = m;
    for (int i = k + 1; i < n; ++i)
        if (match[i] >= 0) {
            after_held = match[i];
            break;
        }
    int paired = before_held + (k - before_now);
    if (paired < after_held && paired < m) {
        std::string_view old = b[paired];
        if (!old.empty() && old.back() == '\r') old.remove_suffix(1);
        return {head + paired, static_cast<int>(std::min<size_t>(offset, old.size())) + 1};
    }
    int anchor = head + (after_held > 0 ? std::min(after_held, m) - 1 : -1);
    if (paired >= after_held && before_held >= 0) anchor = head + before_held;
    if (anchor < 0) return {0, 1};
    return {anchor, static_cast<int>(line_of(held, anchor).size()) + 1};
}

} // namespace sorvane::completer
