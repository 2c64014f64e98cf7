// What the source file needs of the resolver's bookkeeping.
#pragma once

#include "sorvane.h"

#include <memory>

namespace sorvane {

class SliceBudget;

// One resolver run over a code DOM, done in slices on the main loop (see slices.hpp):
// the same work in the same order as one call of sorvane_symbol_resolver_resolve, which
// is such a run done in one slice.
class ResolverRun {
public:
    explicit ResolverRun(SorvaneCodeDom *codedom) noexcept;
    ~ResolverRun();
    ResolverRun(const ResolverRun &) = delete;
    ResolverRun &operator=(const ResolverRun &) = delete;

    // Goes on with the run until the budget is spent; true once the run is over.
    bool step(SliceBudget &budget) noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Starts a run of `self` over `codedom` (the resolver holds the code DOM from now on).
std::unique_ptr<ResolverRun> symbol_resolver_start(SorvaneSymbolResolver *self,
                                                   SorvaneCodeDom *codedom) noexcept;

// A using directive bound by the resolver is watched on its namespace (the symbol's
// teardown follows no link to a directive). The directive's file calls this when it is
// destroyed, so the watch does not keep the directive alive for the namespace's life.
void release_using_directive_binding(SorvaneDataType *directive) noexcept;

// The resolver and the symbol table skip work whose outcome they know: the table's scan
// after a miss by key while no key can be stale, and the visit of a leftover symbol no
// name of which can have appeared. Exhaustive mode does all of that work again, so that
// a test can check the shortcuts change nothing. Off unless a test turns it on.
void set_exhaustive_resolution(bool on) noexcept;
bool exhaustive_resolution() noexcept;

} // namespace sorvane
