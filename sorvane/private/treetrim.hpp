// Trimming a parsed tree of the statements the merger never reads, on the parser thread,
// before the tree waits in the result queue.
#pragma once

#include "sorvane.h"

namespace sorvane {

// Drops, in every body of the Vala sources of `context`, what the merger walks past
// without reading: the expressions of returns, of throws, of expression statements in
// which no lambda is written, and the conditions of ifs and loops. Each such statement
// keeps its place and span and holds one stand-in expression instead: a waiting tree holds much less, the merger has fewer
// nodes to walk past, and the model comes out the same. Declarations, the statements
// that open scopes, and everything else are kept. Only for a tree that nobody else
// sees: the engine's, whose context a merge releases.
void trim_unread_statements(ValaCodeContext *context) noexcept;

} // namespace sorvane
