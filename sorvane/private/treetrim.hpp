// Trimming a parsed tree of the statements the merger never reads, on the parser thread,
// before the tree waits in the result queue.
#pragma once

#include "sorvane.h"

namespace sorvane {

// Replaces, in every body of the Vala sources of `context`, the statements that the
// merger walks past without reading (returns, throws, and expression statements in
// which no lambda is written) by an empty statement with the span of the
// last of them in its block: a waiting tree holds much less, the merger has fewer
// nodes to walk past, and the model comes out the same. Declarations, the statements
// that open scopes, and everything inside an expression are kept. Only for a tree that
// nobody else sees: the engine's, whose context a merge releases.
void trim_unread_statements(ValaCodeContext *context) noexcept;

} // namespace sorvane
