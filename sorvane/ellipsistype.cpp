// The data type of the "..." of a variadic signature, whose one instance is
// sorvane_symbol_ELLIPSIS.
#include "sorvane.h"

#include "private/datatype.hpp"

using namespace sorvane;

// The first call registers the type; a thread that arrives meanwhile waits in g_once_init_enter,
// and later calls return the stored id.
GType sorvane_ellipsis_type_get_type(void) {
    static gsize once = 0;
    if (g_once_init_enter(&once)) {
        GType id = DataTypeFrame::register_subclass<SorvaneEllipsisType, SorvaneEllipsisTypeClass>(
            "SorvaneEllipsisType");
        // The id must be nonzero, because zero in once means not yet registered.
        g_once_init_leave(&once, id);
    }
    return static_cast<GType>(once);
}

SorvaneEllipsisType *sorvane_ellipsis_type_construct(GType object_type) {
    SorvaneDataType *self = sorvane_data_type_construct(object_type, "...", nullptr);
    // Set here rather than in sorvane_ellipsis_type_new, so construction with another object_type
    // is flagged too.
    sorvane_data_type_set_is_ellipsis(self, TRUE);
    return reinterpret_cast<SorvaneEllipsisType *>(self);
}

SorvaneEllipsisType *sorvane_ellipsis_type_new(void) {
    return sorvane_ellipsis_type_construct(SORVANE_TYPE_ELLIPSIS_TYPE);
}
