// Running the default main loop in a test until something holds.
#pragma once

#include <functional>

#include <glib.h>

// Runs the default main loop until `done` holds or the time is up; returns `done()`.
inline bool run_until(const std::function<bool()> &done, int timeout_ms = 60000) {
    bool expired = false;
    guint guard = g_timeout_add(timeout_ms, [](gpointer p) -> gboolean {
        *static_cast<bool *>(p) = true;
        return G_SOURCE_REMOVE;
    }, &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(guard);
    return done();
}
