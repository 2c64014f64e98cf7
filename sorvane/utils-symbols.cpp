// Symbol helpers without a class of their own: the translated kind names, and the
// predefined symbols that give every signal its connect and disconnect members.
#include "sorvane.h"

#include <utility>

#include "private/check.hpp"
#include "private/datatype.hpp"
#include "private/fundamental.hpp"
#include "private/ref.hpp"

using namespace sorvane;


namespace {

// Kind names by member type, in the order of the enumeration; null where a kind has
// no name of its own (the type parameter).
const char *const kind_names[] = {
    "None",            "Void",          "Constant",   "Enum",        "Enum Value",
    "Field",           "Property",      "Variable",   "Signal",      "Creation Method",
    "Constructor",     "Destructor",    "Method",     "Delegate",    "Parameter",
    nullptr,           "Error Domain",  "Error Code", "Namespace",   "Struct",
    "Class",           "Interface",     "Block",
};
static_assert(G_N_ELEMENTS(kind_names) == SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE + 1);

} // namespace

gchar *sorvane_utils_symbols_get_symbol_type_description(SorvaneMemberType member_type) {
    unsigned index = static_cast<unsigned>(member_type);
    if (index < G_N_ELEMENTS(kind_names) && kind_names[index])
        return g_strdup(g_dgettext("kelbo", kind_names[index]));

    auto *klass = static_cast<GEnumClass *>(g_type_class_ref(SORVANE_TYPE_MEMBER_TYPE));
    GEnumValue *value = g_enum_get_value(klass, member_type);
    gchar *name = value ? g_ascii_strup(value->value_name, -1) : nullptr;
    g_type_class_unref(klass);
    g_warning("utils:172: Undefined description for symbol type: %s", name ? name : "(null)");
    return name;
}

/* ------------------------------------------------------------------------------------
 * Predefined symbols
 */

struct _SorvaneUtilsSymbolsPredefinedSymbolsPrivate {
    SorvaneSymbol *connect_method = nullptr;    // owned reference
    SorvaneSymbol *disconnect_method = nullptr; // owned reference
    SorvaneSymbol *signal_symbol = nullptr;     // owned reference
};

SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols__predefined = nullptr;

namespace {

struct PredefinedFrame {
    using Instance = SorvaneUtilsSymbolsPredefinedSymbols;
    using Class = SorvaneUtilsSymbolsPredefinedSymbolsClass;
    using Private = SorvaneUtilsSymbolsPredefinedSymbolsPrivate;
    static constexpr const char *type_name = "SorvaneUtilsSymbolsPredefinedSymbols";
    static constexpr const char *type_macro = "SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS";

    static void finalize(Instance *self) noexcept {
        SorvaneUtilsSymbolsPredefinedSymbolsPrivate *p = self->priv;
        // Signal symbols keep their own references to signal_type, which may outlive
        // this instance: it must not keep pointing at the symbol released below.
        if (self->signal_type && sorvane_data_type_get_symbol(self->signal_type) == p->signal_symbol)
            sorvane_data_type_set_symbol(self->signal_type, nullptr);
        g_clear_object(&p->connect_method);
        g_clear_object(&p->disconnect_method);
        g_clear_object(&p->signal_symbol);
        if (self->signal_type) sorvane_data_type_unref(std::exchange(self->signal_type, nullptr));
    }
};

using Frame = Fundamental<PredefinedFrame>;

// A method every signal has: no parameters, returning void, reachable whatever the
// access and binding asked for.
SorvaneSymbol *new_signal_method(const char *name) noexcept {
    SorvaneSymbol *method = sorvane_symbol_new(name, SORVANE_MEMBER_TYPE_METHOD);
    auto void_type = adopt(sorvane_data_type_new("void", nullptr));
    sorvane_symbol_set_return_type(method, void_type.get());
    sorvane_data_type_set_symbol(void_type.get(), reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID));
    sorvane_symbol_set_access(method, SORVANE_SYMBOL_ACCESSIBILITY_ANY);
    method->binding = SORVANE_MEMBER_BINDING_ANY;
    return method;
}

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_utils_symbols_predefined_symbols, sorvane_utils_symbols_,
                           predefined_symbols)

SorvaneUtilsSymbolsPredefinedSymbols *
sorvane_utils_symbols_predefined_symbols_construct(GType object_type) {
    SorvaneUtilsSymbolsPredefinedSymbols *self = Frame::create(object_type);
    SorvaneUtilsSymbolsPredefinedSymbolsPrivate *p = self->priv;
    p->connect_method = new_signal_method("connect");
    p->disconnect_method = new_signal_method("disconnect");
    p->signal_symbol = sorvane_symbol_new("#signal", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(p->signal_symbol, p->connect_method);
    sorvane_symbol_add_child(p->signal_symbol, p->disconnect_method);
    self->signal_type = sorvane_data_type_new("#signal", nullptr);
    sorvane_data_type_set_symbol(self->signal_type, p->signal_symbol);
    return self;
}

SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols_predefined_symbols_new(void) {
    return sorvane_utils_symbols_predefined_symbols_construct(
        SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS);
}

SorvaneUtilsSymbolsPredefinedSymbols *sorvane_utils_symbols_get_predefined(void) {
    // Built once for the process. The one-time guard costs nothing after the first call
    // and keeps two threads from building two instances.
    if (g_once_init_enter(&sorvane_utils_symbols__predefined))
        g_once_init_leave(&sorvane_utils_symbols__predefined,
                          sorvane_utils_symbols_predefined_symbols_new());
    return static_cast<SorvaneUtilsSymbolsPredefinedSymbols *>(
        sorvane_utils_symbols_predefined_symbols_ref(sorvane_utils_symbols__predefined));
}
