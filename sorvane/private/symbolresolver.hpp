// What the source file needs of the resolver's bookkeeping.
#pragma once

#include "sorvane.h"

namespace sorvane {

// A using directive bound by the resolver is watched on its namespace (the symbol's
// teardown follows no link to a directive). The directive's file calls this when it is
// destroyed, so the watch does not keep the directive alive for the namespace's life.
void release_using_directive_binding(SorvaneDataType *directive) noexcept;

} // namespace sorvane
