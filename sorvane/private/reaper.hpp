// Frees parsed syntax trees away from the main loop.
//
// A parsed tree belongs to the one parse that made it: once merged, nothing of the code
// model points into it, and its nodes are only ever unreferenced (libvala's reference
// counts are atomic). Freeing a large binding's tree takes tens of milliseconds, which
// the main loop should not spend, so the last references go to one process-wide thread
// that drops them in the order they came.
#pragma once

#include <glib.h>

namespace sorvane {

// Calls `release(data)` on the reaper thread, after every release handed over before it.
// `release` may only drop references to objects that nothing else touches without a
// reference of its own.
void reap(GDestroyNotify release, gpointer data) noexcept;

// Blocks until every release handed over so far has run.
void reaper_wait_idle() noexcept;

} // namespace sorvane
