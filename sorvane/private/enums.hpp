// One-time registration of enumeration and flags types from static value tables.
#pragma once

#include <glib-object.h>

namespace sorvane {

template <const GEnumValue *Values> GType enum_type(const char *name) noexcept {
    static gsize once = 0;
    if (g_once_init_enter(&once))
        g_once_init_leave(&once, g_enum_register_static(g_intern_static_string(name), Values));
    return static_cast<GType>(once);
}

template <const GFlagsValue *Values> GType flags_type(const char *name) noexcept {
    static gsize once = 0;
    if (g_once_init_enter(&once))
        g_once_init_leave(&once, g_flags_register_static(g_intern_static_string(name), Values));
    return static_cast<GType>(once);
}

} // namespace sorvane
