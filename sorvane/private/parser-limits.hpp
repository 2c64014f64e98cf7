// What keeps a parse of hostile or absurd input from taking the process down: libvala's
// parsers recurse once per level of nesting, and so does everything after them that
// walks the tree (the merger, the model's teardown, the resolver, the dump).
//
// Three guards, in the order a parse meets them:
//  - the text's bracket nesting ( ( [ { and template $( ) is measured before libvala
//    sees it, and a text nested deeper than kMaxBracketNesting is not parsed at all;
//  - libvala runs on a thread of our own whose reserved stack grows with the input
//    (address space, not memory: only the pages touched are ever backed), so nesting
//    that no bracket shows (chains of prefix operators, of unbraced if/else, of lambdas,
//    conditionals or assignments, Genie indentation) cannot overflow it;
//  - the syntax tree's depth is measured after parsing, and a tree deeper than
//    kMaxTreeDepth is dropped on that same thread, so nothing downstream ever walks
//    one deeper than that on an ordinary stack.
// A refused text is reported as an error of its file and gives an empty tree.
#pragma once

#include <cstddef>
#include <functional>

#include "sorvane.h"

namespace sorvane::parser_limits {

// Far beyond what people write (real code stays well under 50 of either), and small
// enough that every walk of a tree that passes fits in a fraction of a default stack.
constexpr int kMaxBracketNesting = 256;
constexpr int kMaxTreeDepth = 1000;

struct Fault {
    bool found = false;
    int line = 0;
    int column = 0;
};

// The first place where the text's bracket nesting goes past kMaxBracketNesting.
// Comments, character and string literals are skipped; code inside a template's $( )
// counts as code.
Fault scan_brackets(const char *text, size_t length) noexcept;

// The first node found deeper than kMaxTreeDepth in the trees of the context's files.
// Never recurses deeper than that itself.
Fault check_tree_depth(ValaCodeContext *context) noexcept;

// Runs work on a thread whose stack is large enough for a parse of input_length bytes,
// and waits for it. Falls back to the calling thread when no such thread can be had.
void run_on_large_stack(size_t input_length, const std::function<void()> &work) noexcept;

} // namespace sorvane::parser_limits
