// The enumerations shared by the code model and the queries.
#include "sorvane.h"

#include "private/enums.hpp"

using sorvane::enum_type;
using sorvane::flags_type;

// Publishes the library's C enumerations to the GLib type system, so that their values can be
// looked up by name or nick at run time. Each constant table lists the values of one enumeration,
// and the matching get_type function passes that table as a template argument, with the type's
// registered name, to enum_type or flags_type. The macro builds one row and takes the name from
// the identifier's own spelling: SORVANE_MEMBER_TYPE_ENUM_VALUE with "enum-value" gives the
// constant, "SORVANE_MEMBER_TYPE_ENUM_VALUE" and "enum-value".
#define SORVANE_VALUE(name, nick) {name, #name, nick}

namespace {

// GLib finds the end of a table by the null name, not by the 0 beside it, so a new value must go
// above the last row. A row added below it would never be seen.
constexpr GEnumValue member_type_values[] = {
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_NONE, "none"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_VOID, "void"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_CONSTANT, "constant"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_ENUM, "enum"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_ENUM_VALUE, "enum-value"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_FIELD, "field"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_PROPERTY, "property"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_LOCAL_VARIABLE, "local-variable"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_SIGNAL, "signal"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_CREATION_METHOD, "creation-method"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_CONSTRUCTOR, "constructor"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_DESTRUCTOR, "destructor"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_METHOD, "method"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_DELEGATE, "delegate"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_PARAMETER, "parameter"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_TYPE_PARAMETER, "type-parameter"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_ERROR_DOMAIN, "error-domain"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_ERROR_CODE, "error-code"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_NAMESPACE, "namespace"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_STRUCT, "struct"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_CLASS, "class"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_INTERFACE, "interface"),
    SORVANE_VALUE(SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE, "scoped-code-node"),
    {0, nullptr, nullptr},
};

// A flags table, since accessibilities can be combined in one value. GLib's first-value lookup
// takes the first row whose bits are all set, so row order decides which name a combined value
// gets.
constexpr GFlagsValue symbol_accessibility_values[] = {
    SORVANE_VALUE(SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE, "private"),
    SORVANE_VALUE(SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL, "internal"),
    SORVANE_VALUE(SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED, "protected"),
    SORVANE_VALUE(SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC, "public"),
    SORVANE_VALUE(SORVANE_SYMBOL_ACCESSIBILITY_ANY, "any"),
    {0, nullptr, nullptr},
};

constexpr GFlagsValue member_binding_values[] = {
    SORVANE_VALUE(SORVANE_MEMBER_BINDING_INSTANCE, "instance"),
    SORVANE_VALUE(SORVANE_MEMBER_BINDING_CLASS, "class"),
    SORVANE_VALUE(SORVANE_MEMBER_BINDING_STATIC, "static"),
    SORVANE_VALUE(SORVANE_MEMBER_BINDING_ANY, "any"),
    {0, nullptr, nullptr},
};

constexpr GEnumValue compare_mode_values[] = {
    SORVANE_VALUE(SORVANE_COMPARE_MODE_EXACT, "exact"),
    SORVANE_VALUE(SORVANE_COMPARE_MODE_START_WITH, "start-with"),
    {0, nullptr, nullptr},
};

constexpr GEnumValue case_sensitiveness_values[] = {
    SORVANE_VALUE(SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE, "case-sensitive"),
    SORVANE_VALUE(SORVANE_CASE_SENSITIVENESS_CASE_INSENSITIVE, "case-insensitive"),
    SORVANE_VALUE(SORVANE_CASE_SENSITIVENESS_AUTO, "auto"),
    {0, nullptr, nullptr},
};

// The mixed case of these identifiers carries over into the value names, as in
// "SORVANE_LOOKUP_MODE_Symbol"; only the nicks are lower case.
constexpr GEnumValue lookup_mode_values[] = {
    SORVANE_VALUE(SORVANE_LOOKUP_MODE_Symbol, "symbol"),
    SORVANE_VALUE(SORVANE_LOOKUP_MODE_Type, "type"),
    {0, nullptr, nullptr},
};

// "auto" and "unknown" are ordinary rows, so a successful lookup by nick does not prove that a
// concrete language was named.
constexpr GEnumValue source_type_values[] = {
    SORVANE_VALUE(SORVANE_SOURCE_TYPE_AUTO, "auto"),
    SORVANE_VALUE(SORVANE_SOURCE_TYPE_VALA, "vala"),
    SORVANE_VALUE(SORVANE_SOURCE_TYPE_GENIE, "genie"),
    SORVANE_VALUE(SORVANE_SOURCE_TYPE_VAPI, "vapi"),
    SORVANE_VALUE(SORVANE_SOURCE_TYPE_UNKNOWN, "unknown"),
    {0, nullptr, nullptr},
};

} // namespace

// The string is the name in the process-wide GType registry, so it must differ from that of every
// other registered type.
GType sorvane_member_type_get_type(void) {
    return enum_type<member_type_values>("SorvaneMemberType");
}
// Goes through flags_type because the table holds GFlagsValue rows, whose values are unsigned,
// unlike those of GEnumValue.
GType sorvane_symbol_accessibility_get_type(void) {
    return flags_type<symbol_accessibility_values>("SorvaneSymbolAccessibility");
}
GType sorvane_member_binding_get_type(void) {
    return flags_type<member_binding_values>("SorvaneMemberBinding");
}
GType sorvane_compare_mode_get_type(void) {
    return enum_type<compare_mode_values>("SorvaneCompareMode");
}
GType sorvane_case_sensitiveness_get_type(void) {
    return enum_type<case_sensitiveness_values>("SorvaneCaseSensitiveness");
}
GType sorvane_lookup_mode_get_type(void) {
    return enum_type<lookup_mode_values>("SorvaneLookupMode");
}
GType sorvane_source_type_get_type(void) {
    return enum_type<source_type_values>("SorvaneSourceType");
}
