// Precondition and invariant reports that name the C function.
//
// GLib's g_return_if_fail uses __PRETTY_FUNCTION__ under C++, which would print the
// whole C++ signature; these print "sorvane_symbol_add_child: assertion 'child != NULL'
// failed" as a C caller expects.
#pragma once

#include <glib.h>

#define SORVANE_RETURN_IF_FAIL(expr)                                                 \
    do {                                                                             \
        if (G_LIKELY(expr)) {                                                        \
        } else {                                                                     \
            g_return_if_fail_warning(nullptr, __func__, #expr);                     \
            return;                                                                  \
        }                                                                            \
    } while (0)

#define SORVANE_RETURN_VAL_IF_FAIL(expr, val)                                        \
    do {                                                                             \
        if (G_LIKELY(expr)) {                                                        \
        } else {                                                                     \
            g_return_if_fail_warning(nullptr, __func__, #expr);                     \
            return (val);                                                            \
        }                                                                            \
    } while (0)

// The same report for a check whose text is built at run time (the value functions
// of the fundamental frame name their class's type macro) or whose function name is
// passed in by a shared implementation.
#define SORVANE_FAIL_CHECK(func, text) g_return_if_fail_warning(nullptr, (func), (text))
