// The main loop's slice budget (private/slices.hpp).
#include "private/slices.hpp"

namespace {
// Well under the 50 ms an editor user notices, and long enough that returning to the
// main loop costs nothing that shows.
constexpr gint64 kSliceUsec = 10000;
int item_limit = 0;  // main thread only
} // namespace

sorvane::SliceBudget::SliceBudget() noexcept
    : deadline_(g_get_monotonic_time() + kSliceUsec), item_limit_(item_limit) {}

sorvane::SliceBudget sorvane::SliceBudget::unlimited() noexcept {
    SliceBudget budget;
    budget.deadline_ = 0;
    budget.item_limit_ = 0;
    return budget;
}

bool sorvane::SliceBudget::spent() noexcept {
    ++items_;
    if (item_limit_ > 0 && items_ >= item_limit_) return true;
    // An item may be a copy of a large generic class made or released: the clock is
    // read after each one (a read costs far less than the cheapest item).
    return deadline_ != 0 && g_get_monotonic_time() >= deadline_;
}

void sorvane::set_slice_item_limit(int items) noexcept { item_limit = items > 0 ? items : 0; }
