// The symbol of the type "void": a symbol subclass with nothing of its own, whose one
// instance is sorvane_symbol_VOID.
#include "sorvane.h"

GType sorvane_void_type_get_type(void) {
    static gsize once = 0;
    if (g_once_init_enter(&once)) {
        GType id = g_type_register_static_simple(
            SORVANE_TYPE_SYMBOL, g_intern_static_string("SorvaneVoidType"),
            sizeof(SorvaneVoidTypeClass), nullptr, sizeof(SorvaneVoidType), nullptr,
            GTypeFlags(0));
        g_once_init_leave(&once, id);
    }
    return static_cast<GType>(once);
}

SorvaneVoidType *sorvane_void_type_construct(GType object_type) {
    return reinterpret_cast<SorvaneVoidType *>(
        sorvane_symbol_construct(object_type, "void", SORVANE_MEMBER_TYPE_VOID));
}

SorvaneVoidType *sorvane_void_type_new(void) {
    return sorvane_void_type_construct(SORVANE_TYPE_VOID_TYPE);
}
