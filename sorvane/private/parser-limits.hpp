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

#include <csetjmp>
#include <cstddef>
#include <functional>
#include <memory>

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

// Line and column (from 1, in bytes) of a byte offset of the text.
Fault place_of(const char *text, size_t offset) noexcept;

// A copy of text with every byte that is not part of valid UTF-8 (a NUL included) as
// '?': the same length, every position where it was.
char *utf8_with_replacements(const char *text, size_t length) noexcept;

// The first node found deeper than kMaxTreeDepth in the trees of the context's files.
// Never recurses deeper than that itself.
Fault check_tree_depth(ValaCodeContext *context) noexcept;

// libvala's error recovery can go round in circles on some broken input: the same
// error at the same place, forever. The guarded parse arms a guard on its thread, the
// parse result hands every error to note_error, and an error seen that often in a row
// jumps back to where the guard was armed. Only libvala's C frames lie in between. What
// they held cannot be freed, as nobody knows it any more: the stack they were on is
// kept as it is (see run_on_large_stack), a few pages per such input, which is what it
// costs to get the thread back.
// Honest errors and tokens come at most a few per byte of text (a Genie dedent is a
// token of no text, but there are never more of them than indents); a loop has no such
// bound. Some of libvala's loops report nothing: the tokens they read give them away.
constexpr long kMaxRepeatedErrors = 1000;
constexpr long kMaxErrorsPerByte = 4;
constexpr long kMaxTokensPerByte = 4;

struct LoopGuard {
    std::jmp_buf exit;
    long error_limit = 10000;
    long token_limit = 10000;
    long tokens = 0;
    int line = 0;
    int column = 0;
    long repeats = 0;
    long total = 0;
    const void *stack_low = nullptr;  // where the jump left from
};

// Arms the guard for the calling thread (null disarms it).
void arm(LoopGuard *guard) noexcept;
// Called for every error reported during a parse; returns only when all is well.
void note_error(ValaSourceReference *source) noexcept;
// Called for every token either scanner reads (our definitions of their read_token
// stand in front of libvala's, which they call).
void note_token() noexcept;

// Asks the large-stack thread running this parse to keep its stack from `low` up, the
// frames that a tripped guard abandoned there.
void keep_abandoned_frames(const void *low) noexcept;

// Work running on a thread of its own whose stack is large enough for a parse of
// input_length bytes, started on construction; wait() (or the destructor) waits for it.
// Runs the work on the calling thread, before the constructor returns, when no such
// thread can be had.
class LargeStackRun {
public:
    LargeStackRun(size_t input_length, std::function<void()> work) noexcept;
    ~LargeStackRun();
    void wait() noexcept;

    LargeStackRun(const LargeStackRun &) = delete;
    LargeStackRun &operator=(const LargeStackRun &) = delete;

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

// Runs work on such a thread and waits for it.
void run_on_large_stack(size_t input_length, const std::function<void()> &work) noexcept;

} // namespace sorvane::parser_limits
