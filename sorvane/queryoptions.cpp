// What a completion query asks for: which kinds of symbol, which accessibility and
// binding, exact or prefix names. The presets are the few combinations an editor's
// completion popups use; sorvane_symbol_check_options is the one place that reads them.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/fundamental.hpp"

using namespace sorvane;

namespace {

// Holds the settings of one query and tests symbols against them. A new object starts from the
// defaults in init; each preset makes such an object, changes the flags it needs and hands it to
// the caller. The fields are plain values that can be changed further before use. The check only
// reads the options and the symbol, so one object can serve a whole walk over a model.
struct QueryOptionsFrame {
    using Instance = SorvaneQueryOptions;
    using Class = SorvaneQueryOptionsClass;
    using Private = void;
    static constexpr const char *type_name = "SorvaneQueryOptions";
    static constexpr const char *type_macro = "SORVANE_TYPE_QUERY_OPTIONS";

    static void init(SorvaneQueryOptions *self) noexcept {
        self->all_symbols = FALSE;
        self->only_creation_methods = FALSE;
        self->only_static_factories = FALSE;
        self->only_error_domains = FALSE;
        // With these defaults a symbol that is neither a creation method nor a destructor passes
        // if it has an ordinary name and shares a bit with both masks.
        self->exclude_creation_methods = TRUE;
        self->exclude_code_node = TRUE;
        self->access = SORVANE_SYMBOL_ACCESSIBILITY_ANY;
        self->auto_member_binding_mode = TRUE;
        self->binding = SORVANE_MEMBER_BINDING_ANY;
        // The check below reads neither this field nor auto_member_binding_mode, so passing it
        // does not mean that a name matched.
        self->compare_mode = SORVANE_COMPARE_MODE_EXACT;
    }
};

using Frame = Fundamental<QueryOptionsFrame>;

// The bool parameter turns a masked flag into a yes or no: whichever bit is set, a nonzero result
// reads "true".
const char *yes_no(bool value) noexcept { return value ? "true" : "false"; }

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_query_options, sorvane_, query_options)

SorvaneQueryOptions *sorvane_query_options_construct(GType object_type) {
    return Frame::create(object_type);
}

SorvaneQueryOptions *sorvane_query_options_new(void) {
    return sorvane_query_options_construct(SORVANE_TYPE_QUERY_OPTIONS);
}

SorvaneQueryOptions *sorvane_query_options_standard(void) { return sorvane_query_options_new(); }

SorvaneQueryOptions *sorvane_query_options_creation_methods(void) {
    SorvaneQueryOptions *self = sorvane_query_options_new();
    self->only_creation_methods = TRUE;
    // Both flags must change together. With the exclusion left on, a creation method would pass
    // the only_creation_methods test and then be refused by the next one.
    self->exclude_creation_methods = FALSE;
    return self;
}

SorvaneQueryOptions *sorvane_query_options_factory_methods(void) {
    SorvaneQueryOptions *self = sorvane_query_options_new();
    // The default exclusion of creation methods stays on, so this preset still refuses them,
    // static or not.
    self->only_static_factories = TRUE;
    return self;
}

SorvaneQueryOptions *sorvane_query_options_error_domains(void) {
    SorvaneQueryOptions *self = sorvane_query_options_new();
    self->only_error_domains = TRUE;
    return self;
}

// Traces each mask bit by bit. exclude_code_node and compare_mode are not printed, so a symbol
// refused for its "!" name is not explained by this output.
void sorvane_query_options_dump_settings(SorvaneQueryOptions *self) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    sorvane_utils_trace("queryoptions:72: Member Binding (autoadapt: %s)",
                        yes_no(self->auto_member_binding_mode));
    sorvane_utils_trace("queryoptions:73:     Instance: %s",
                        yes_no(self->binding & SORVANE_MEMBER_BINDING_INSTANCE));
    sorvane_utils_trace("queryoptions:74:     Static: %s",
                        yes_no(self->binding & SORVANE_MEMBER_BINDING_STATIC));
    sorvane_utils_trace("queryoptions:75:     Class: %s",
                        yes_no(self->binding & SORVANE_MEMBER_BINDING_CLASS));
    sorvane_utils_trace("queryoptions:77: Scope");
    sorvane_utils_trace("queryoptions:78:     Private: %s",
                        yes_no(self->access & SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE));
    sorvane_utils_trace("queryoptions:79:     Protected: %s",
                        yes_no(self->access & SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED));
    sorvane_utils_trace("queryoptions:80:     Internal: %s",
                        yes_no(self->access & SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL));
    sorvane_utils_trace("queryoptions:81:     Public: %s",
                        yes_no(self->access & SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC));
    sorvane_utils_trace("queryoptions:83: All symbols.............: %s", yes_no(self->all_symbols));
    sorvane_utils_trace("queryoptions:84: Error domains only......: %s",
                        yes_no(self->only_error_domains));
    sorvane_utils_trace("queryoptions:85: Static factories only...: %s",
                        yes_no(self->only_static_factories));
    sorvane_utils_trace("queryoptions:86: Creation methods only...: %s",
                        yes_no(self->only_creation_methods));
    sorvane_utils_trace("queryoptions:87: Creation methods exclude: %s",
                        yes_no(self->exclude_creation_methods));
}

// The rules run in a fixed order and the first that decides wins: the "*" names that
// every filter lets through, then the scoped code nodes, then the all-symbols switch,
// and only then the kind, accessibility and binding tests.
gboolean sorvane_symbol_check_options(SorvaneSymbol *self, SorvaneQueryOptions *options) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    // Without options there is nothing to pass; say so rather than read through null.
    SORVANE_RETURN_VAL_IF_FAIL(options != NULL, FALSE);
    const char *name = sorvane_symbol_get_name(self);
    if (name && name[0] == '*') return TRUE;
    // A missing name counts as a code node here. This comes before the all_symbols switch, so even
    // a query for all symbols leaves these out unless exclude_code_node is cleared.
    if (options->exclude_code_node && (!name || name[0] == '!')) return FALSE;
    if (options->all_symbols) return TRUE;
    // Both sides are bit masks and one shared bit is enough; an empty mask in the options refuses
    // whatever gets this far.
    if ((sorvane_symbol_get_access(self) & options->access) == 0) return FALSE;
    // A symbol that is not static itself stays in if it has static children: a class with one
    // passes, a class with none stops here.
    if (options->only_static_factories && !sorvane_symbol_get_is_static(self) &&
        sorvane_symbol_get_static_child_count(self) <= 0)
        return FALSE;
    SorvaneMemberType type = sorvane_symbol_get_member_type(self);
    // Error domains pass by their type alone, and other symbols pass when they have a creation
    // method among their children, so a container stays visible as the way to it.
    if (options->only_creation_methods && type != SORVANE_MEMBER_TYPE_CREATION_METHOD &&
        type != SORVANE_MEMBER_TYPE_ERROR_DOMAIN &&
        sorvane_symbol_get_creation_method_child_count(self) <= 0)
        return FALSE;
    if (options->exclude_creation_methods && type == SORVANE_MEMBER_TYPE_CREATION_METHOD)
        return FALSE;
    // No option but all_symbols, which has returned by now, lets a destructor with an ordinary
    // name through.
    if (type == SORVANE_MEMBER_TYPE_DESTRUCTOR) return FALSE;
    return (self->binding & options->binding) != 0;
}
