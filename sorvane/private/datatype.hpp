// The data type's private part and frame, shared by the data type's modules
// (datatype.cpp, ellipsistype.cpp).
//
// A model of the GLib, GObject, GIO and GTK bindings holds tens of thousands of data
// types (every parameter, return type, field type, base type and type argument), so
// the record is kept small: the fields nearly every data type uses sit in the record
// itself, the nine flags share one 16-bit word, and the three fields only a few data
// types carry (a default value, type arguments, a source position) sit in a side
// record that is allocated on the first non-null write.
#pragma once

#include <cstdint>
#include <utility>

#include <glib-object.h>
#include "sorvane.h"

#include "fundamental.hpp"
#include "list.hpp"
#include "shared-string.hpp"

namespace sorvane {

struct DataTypeRare {
    char *default_expression = nullptr;          // owned copy
    DataTypeList generic_types;                  // the type arguments
    SorvaneSourceReference *source_reference = nullptr; // owned reference
    // Owned: a variable's type name as written, kept when the resolver replaces it by the
    // name of the type it found (a `var` takes its initializer's type), so that a binding
    // undone later is looked up again from what was written.
    char *written_type_name = nullptr;     // shared string (shared-string.hpp)

    DataTypeRare() noexcept = default;
    DataTypeRare(const DataTypeRare &) = delete;
    DataTypeRare &operator=(const DataTypeRare &) = delete;
    ~DataTypeRare();
};

// One bit per flag of the data type.
enum DataTypeFlag : std::uint16_t {
    DATA_TYPE_ARRAY = 1u << 0,
    DATA_TYPE_POINTER = 1u << 1,
    DATA_TYPE_GENERIC = 1u << 2,
    DATA_TYPE_NULLABLE = 1u << 3,
    DATA_TYPE_OUT = 1u << 4,
    DATA_TYPE_REF = 1u << 5,
    DATA_TYPE_DYNAMIC = 1u << 6,
    DATA_TYPE_ELLIPSIS = 1u << 7,
    DATA_TYPE_ITERATOR = 1u << 8,
    // No property: the type is a source file's using directive (see directive_changes).
    DATA_TYPE_DIRECTIVE = 1u << 9,
};

// How many times a using directive's binding was undone, or its name or generic flag
// changed, in the process: what may turn a bound directive back into one to look up.
// The resolver retries only the directives of files that may hold an unbound one, and
// looks at every file again after such a change.
unsigned directive_changes() noexcept;
void note_directive_changed() noexcept;
// Marks `type` as a using directive, watched as above.
void data_type_mark_directive(SorvaneDataType *type) noexcept;

} // namespace sorvane

struct _SorvaneDataTypePrivate {
    SorvaneSymbol *symbol = nullptr;      // not owned; cleared by the symbol's teardown
    char *type_name = nullptr;            // owned shared string; the reduced written name
    char *name = nullptr;                 // owned shared string; the variable or parameter name
    sorvane::DataTypeRare *rare_ = nullptr; // owned; see above
    std::uint16_t flags = 0;

    _SorvaneDataTypePrivate() noexcept = default;
    _SorvaneDataTypePrivate(const _SorvaneDataTypePrivate &) = delete;
    _SorvaneDataTypePrivate &operator=(const _SorvaneDataTypePrivate &) = delete;
    ~_SorvaneDataTypePrivate();

    bool has(sorvane::DataTypeFlag f) const noexcept { return (flags & f) != 0; }
    void set(sorvane::DataTypeFlag f, bool on) noexcept {
        flags = on ? std::uint16_t(flags | f) : std::uint16_t(flags & ~f);
    }

    const char *default_expression() const noexcept {
        return rare_ ? rare_->default_expression : nullptr;
    }
    // The type arguments; an empty list when there is no side record.
    const sorvane::DataTypeList &generic_types() const noexcept {
        return rare_ ? rare_->generic_types : no_types;
    }
    static const sorvane::DataTypeList no_types;
    SorvaneSourceReference *source_reference() const noexcept {
        return rare_ ? rare_->source_reference : nullptr;
    }
    // The side record for writing, created on first use.
    sorvane::DataTypeRare &rare() noexcept {
        if (!rare_) rare_ = new sorvane::DataTypeRare();
        return *rare_;
    }
};

namespace sorvane {

// Keeps the type name as written before the resolver first replaces it.
inline void data_type_remember_written_name(SorvaneDataType *type) noexcept {
    SorvaneDataTypePrivate *p = type->priv;
    if ((p->rare_ && p->rare_->written_type_name) || !p->type_name) return;
    p->rare().written_type_name = shared_ref(p->type_name);
}

// Puts the written type name back (its binding was undone) and forgets it; false when
// none was kept.
inline bool data_type_restore_written_name(SorvaneDataType *type) noexcept {
    SorvaneDataTypePrivate *p = type->priv;
    if (!p->rare_ || !p->rare_->written_type_name) return false;
    shared_free(p->type_name);
    p->type_name = std::exchange(p->rare_->written_type_name, nullptr);
    return true;
}

// The type name as written, before the resolver replaced it (if it did).
inline const char *data_type_written_name(SorvaneDataType *type) noexcept {
    SorvaneDataTypePrivate *p = type->priv;
    return p->rare_ && p->rare_->written_type_name ? p->rare_->written_type_name : p->type_name;
}

struct DataTypeFrameDesc {
    using Instance = SorvaneDataType;
    using Class = SorvaneDataTypeClass;
    using Private = SorvaneDataTypePrivate;
    static constexpr const char *type_name = "SorvaneDataType";
    static constexpr const char *type_macro = "SORVANE_TYPE_DATA_TYPE";
};

using DataTypeFrame = Fundamental<DataTypeFrameDesc>;

} // namespace sorvane

namespace sorvane {

// The type arguments of a data type, for reading inside the library (the public getter
// makes the array list).
inline const DataTypeList &data_type_generic_types(SorvaneDataType *type) noexcept {
    return type->priv->generic_types();
}

} // namespace sorvane
