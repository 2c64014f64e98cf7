// Work on the main loop that may take long (a resolver run over a large model, the
// teardown of a large file) is done in slices: each callback does items until its budget
// is spent and then returns to the main loop, so the editor never waits long.
#pragma once

#include <glib.h>

namespace sorvane {

// What one slice may spend: the clock is read after each item (one symbol visited or
// taken down, one copy made again).
class SliceBudget {
public:
    // The main loop's budget: about 10 ms, or the item limit a test has set.
    SliceBudget() noexcept;
    // No limit: the whole work in one call.
    static SliceBudget unlimited() noexcept;

    // Counts one item done; true once the slice should end.
    bool spent() noexcept;

private:
    gint64 deadline_ = 0;  // monotonic microseconds; 0: none
    int items_ = 0;
    int item_limit_ = 0;   // 0: none
};

// For tests: at most `items` items per slice (0: the time budget alone), so that a small
// fixture goes through many slices.
void set_slice_item_limit(int items) noexcept;

} // namespace sorvane
