// The completion layer's shared parts: the two result classes' builders
// (completion.cpp, completioncandidate.cpp), the buffer reading and line mapping
// (completer-text.cpp), the receiver walk and the candidate gathering
// (completer-members.cpp), and the ranking (completer-rank.cpp). The entry points are in
// completer.cpp.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sorvane.h"

#include "ref.hpp"

namespace sorvane {

SORVANE_REF_TRAITS(SorvaneCompletion, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(SorvaneCompletionCandidate, g_object_ref, g_object_unref);

namespace completer {

// Rank groups, best first. An exact-case prefix match goes before every other candidate,
// so its rank is the group's; the others add kNotExactCase.
enum Group : int {
    GROUP_LOCAL = 0,      // locals and parameters
    GROUP_MEMBER = 1,     // members of the receiver's type, or of the enclosing types
    GROUP_INHERITED = 2,  // what those inherit
    GROUP_NAMESPACE = 3,  // the enclosing and imported namespaces, the root
};
constexpr int kNotExactCase = 4;

// One candidate before it becomes an object. Descriptions of symbols are written when a
// caller first asks for them: most candidates of a long list are never shown.
struct Candidate {
    // Borrowed from the symbol or variable (or a literal) for the call; the object made
    // from the candidate copies it.
    std::string_view name;
    SorvaneMemberType kind = SORVANE_MEMBER_TYPE_NONE;
    Ref<SorvaneSymbol> symbol;        // null for locals, parameters and built-in members
    Ref<SorvaneDataType> data_type;   // the variable of a local or parameter
    std::string description;          // set for candidates without a symbol
    int group = GROUP_NAMESPACE;
    int rank = 0;                     // filled by the ranking
    int uses = 0;                     // how often the buffer names it, ditto
};

// ---- the two result classes -------------------------------------------------------------

// The names of the files the candidates of one call are declared in, shared between the
// candidates as reference-counted strings (a long list names few files, many times each).
class FileNames {
public:
    FileNames() noexcept = default;
    FileNames(const FileNames &) = delete;
    FileNames &operator=(const FileNames &) = delete;
    ~FileNames();
    // A new reference on the name of `file` (g_ref_string_release it), or null.
    char *acquire(SorvaneSourceFile *file) noexcept;

private:
    std::vector<std::pair<SorvaneSourceFile *, char *>> names_;
};

SorvaneCompletionCandidate *candidate_new(Candidate &&c, FileNames &files) noexcept;
// Takes over `candidates` (an array that owns its elements).
SorvaneCompletion *completion_new(std::string_view prefix, int prefix_column, bool member_access,
                                  const char *receiver, GPtrArray *candidates) noexcept;

// ---- the buffer --------------------------------------------------------------------------

// Bytes an identifier may hold (a multibyte character counts as part of one).
inline constexpr std::array<bool, 256> kIdentifierBytes = [] {
    std::array<bool, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '_' || c >= 0x80;
    return bytes;
}();
inline bool is_identifier_byte(unsigned char c) noexcept { return kIdentifierBytes[c]; }

// What the text before the cursor says.
struct CursorContext {
    std::string prefix;          // identifier part typed before the cursor
    int prefix_column = 0;       // its first character (0-based, in characters)
    bool member_access = false;  // a dot precedes the prefix
    std::string receiver;        // the expression before the dot, as written
    // The receiver split into the names a member walk takes: calls and indexing
    // removed ("a.b ().c [i]" is a, b, c), each marked when it was indexed.
    std::vector<std::string> path;
    std::vector<bool> indexed;
    // The first type_segments names of the path name a type, and what follows is a
    // value of it: a cast, `new T ()`, a string literal. 0: nothing of the kind.
    size_t type_segments = 0;
    // `new T.`: what follows names a creation method (or a nested type).
    bool after_new = false;
    // The identifier around the cursor (for identify): the prefix and what follows it.
    std::string word;
    int line = 0;            // the cursor's line (clamped to the text's last line)
    size_t line_start = 0;   // the byte offset where it starts
    // The cursor is in a line comment or a string or character literal: nothing fits.
    bool in_comment_or_literal = false;
};

// Reads the context at (line, column) of `text`: line 0-based, column 0-based in
// characters. Out-of-range positions are clamped.
CursorContext read_cursor(std::string_view text, int line, int column) noexcept;

// A position of the model's version of a file: line 0-based, column 1-based in bytes,
// as the position queries take them.
struct ModelPosition {
    int line = 0;
    int column = 1;
};

// Maps a cursor of the current text (its line, as read_cursor found it, with the byte
// offset where that line starts, and the character column) to the version of the file the
// model holds (`model_text`; null when the model keeps none, and the position is then
// taken as it is).
ModelPosition map_to_model(std::string_view current, const char *model_text, int cursor_line,
                           size_t line_start, int column) noexcept;

// ---- candidates --------------------------------------------------------------------------

struct Query {
    SorvaneCodeDom *dom;
    SorvaneSourceFile *file;
    SorvaneSymbol *at;       // the symbol at the mapped cursor
    bool genie;              // `self` and `super` are this and base
    int model_line;          // 1-based line of the cursor in the model's version
    std::string_view prefix; // what a candidate's name must start with (any case)
    unsigned access;         // narrowed by the caller's options
    unsigned binding;
};

void gather_members(const Query &q, const CursorContext &cursor,
                    std::vector<Candidate> &out) noexcept;
void gather_scope(const Query &q, std::vector<Candidate> &out) noexcept;
// The first candidate named exactly `name` (member or scope), or false.
bool identify(const Query &q, const CursorContext &cursor, Candidate &out) noexcept;

// ---- ranking -----------------------------------------------------------------------------

// Drops duplicate names (the better-ranked one stays), sets the ranks and sorts best
// first; within a rank, the names `text` (the buffer near the cursor) uses most come
// first, then by name.
void rank(std::vector<Candidate> &candidates, std::string_view prefix,
          std::string_view text) noexcept;

} // namespace completer
} // namespace sorvane
