// The predefined symbols: the "#signal" class with connect and disconnect, and the one
// signal type every signal symbol shares.
#include <gtest/gtest.h>

#include <string>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"

namespace {

// Takes ownership of a string the library allocated: the text is copied into a std::string first
// and only then released with g_free. A null pointer becomes "(null)", so a missing string shows
// up as a failed comparison rather than a crash, and g_free accepts null. Pass it only strings the
// caller owns, since a borrowed one would be freed twice.
std::string take(gchar *text) {
    std::string s = text ? text : "(null)";
    g_free(text);
    return s;
}

// vala_list_get returns a new reference, which is dropped at once, so the result is borrowed from
// the list. Callers must neither unref it nor use it after s has lost the child.
SorvaneSymbol *child_at(SorvaneSymbol *s, int i) {
    auto *child = static_cast<SorvaneSymbol *>(vala_list_get(sorvane_symbol_get_children(s), i));
    g_object_unref(child);  // the children list keeps it alive
    return child;
}

} // namespace

// Runs first in this binary (declaration order): nothing has asked for the symbols yet.
TEST(Predefined, BuiltWithTheFirstSignal) {
    // The global pointer can be null only while no signal has been made in this process, so a test
    // placed above this one must not create a signal or ask for the predefined symbols.
    EXPECT_EQ(sorvane_utils_symbols__predefined, nullptr);
    SorvaneSymbol *method = sorvane_symbol_new("m", SORVANE_MEMBER_TYPE_METHOD);
    EXPECT_EQ(sorvane_utils_symbols__predefined, nullptr) << "only signals need them";
    SorvaneSymbol *signal = sorvane_symbol_new("changed", SORVANE_MEMBER_TYPE_SIGNAL);
    // ASSERT rather than EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(sorvane_utils_symbols__predefined, nullptr);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(signal), sorvane_utils_symbols__predefined->signal_type);
    // A count of 1 is the global's own hold. A signal that kept the reference it got while being
    // built would leave 2 here.
    EXPECT_EQ(sorvane_utils_symbols__predefined->ref_count, 1) << "construction gave its reference back";
    g_object_unref(signal);
    g_object_unref(method);
}

TEST(Predefined, OneInstanceForTheProcess) {
    SorvaneUtilsSymbolsPredefinedSymbols *a = sorvane_utils_symbols_get_predefined();
    // Read after the first call, so that the second call is measured alone. With just the global's
    // hold outstanding before the test, count is 2 here and the next call makes it 3.
    int count = a->ref_count;
    SorvaneUtilsSymbolsPredefinedSymbols *b = sorvane_utils_symbols_get_predefined();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, sorvane_utils_symbols__predefined);
    EXPECT_EQ(a->ref_count, count + 1);
    EXPECT_TRUE(SORVANE_UTILS_SYMBOLS_IS_PREDEFINED_SYMBOLS(a));
    EXPECT_STREQ(g_type_name(G_TYPE_FROM_INSTANCE(a)), "SorvaneUtilsSymbolsPredefinedSymbols");
    // Each call of the getter returned a reference, so two calls need two unrefs even though both
    // pointers are the same.
    sorvane_utils_symbols_predefined_symbols_unref(b);
    sorvane_utils_symbols_predefined_symbols_unref(a);
}

// Walks the structure from the shared type to its class and on to the two methods. All pointers on
// the way are borrowed from p, so p is released last.
TEST(Predefined, SignalClassWithConnectAndDisconnect) {
    SorvaneUtilsSymbolsPredefinedSymbols *p = sorvane_utils_symbols_get_predefined();
    SorvaneDataType *signal_type = p->signal_type;
    // Vala does not allow # in an identifier, so a class declared in a source cannot take this
    // name.
    EXPECT_STREQ(sorvane_data_type_get_type_name(signal_type), "#signal");
    EXPECT_EQ(sorvane_data_type_get_name(signal_type), nullptr);
    SorvaneSymbol *signal_class = sorvane_data_type_get_symbol(signal_type);
    ASSERT_NE(signal_class, nullptr);
    // With no parent, as checked below, the qualified name has no prefix and equals the plain
    // name. The getter returns an allocated string, hence take().
    EXPECT_EQ(take(sorvane_symbol_get_fully_qualified_name(signal_class)), "#signal");
    EXPECT_EQ(sorvane_symbol_get_member_type(signal_class), SORVANE_MEMBER_TYPE_CLASS);
    EXPECT_EQ(sorvane_symbol_get_parent(signal_class), nullptr);
    EXPECT_EQ(sorvane_symbol_get_access(signal_class), SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL);
    EXPECT_EQ(signal_class->binding, SORVANE_MEMBER_BINDING_INSTANCE);
    EXPECT_FALSE(sorvane_symbol_get_has_source_references(signal_class));
    EXPECT_EQ(sorvane_symbol_get_static_child_count(signal_class), 2)
        << "both methods' binding has the static bit";

    ValaList *children = sorvane_symbol_get_children(signal_class);
    ASSERT_NE(children, nullptr);
    // Stops the test on a wrong count, since the loop below reads indexes 0 and 1. The loop also
    // fixes the order: connect comes before disconnect.
    ASSERT_EQ(vala_collection_get_size(reinterpret_cast<ValaCollection *>(children)), 2);
    const char *names[] = {"connect", "disconnect"};
    for (int i = 0; i < 2; ++i) {
        SorvaneSymbol *m = child_at(signal_class, i);
        EXPECT_STREQ(sorvane_symbol_get_name(m), names[i]);
        EXPECT_EQ(sorvane_symbol_get_member_type(m), SORVANE_MEMBER_TYPE_METHOD);
        EXPECT_EQ(sorvane_symbol_get_access(m), SORVANE_SYMBOL_ACCESSIBILITY_ANY);
        EXPECT_EQ(m->binding, SORVANE_MEMBER_BINDING_ANY);
        EXPECT_FALSE(sorvane_symbol_get_has_parameters(m));
        SorvaneDataType *rt = sorvane_symbol_get_return_type(m);
        ASSERT_NE(rt, nullptr);
        EXPECT_STREQ(sorvane_data_type_get_type_name(rt), "void");
        // The return type is already bound to the library's void symbol, although no resolver has
        // run in this test.
        EXPECT_EQ(sorvane_data_type_get_symbol(rt), SORVANE_SYMBOL(sorvane_symbol_VOID));
        // The description lists access, binding, return type and name. Both access and binding are
        // ANY here, a mask and not one single value, and each prints as "unknown".
        EXPECT_EQ(take(sorvane_symbol_get_description(m)),
                  "unknown unknown void " + std::string(names[i]) + " ()");
        EXPECT_EQ(take(sorvane_symbol_get_markup_description(m)),
                  "unknown unknown void <b>" + std::string(names[i]) + "</b> ()");
        EXPECT_EQ(take(sorvane_symbol_get_info(m)),
                  "Method: " + std::string(names[i]) + "\n\nvoid <b>" + names[i] + "</b>  ()");
    }
    // Compares the addresses, not the names: both types read "void" but must be separate objects.
    EXPECT_NE(sorvane_symbol_get_return_type(child_at(signal_class, 0)),
              sorvane_symbol_get_return_type(child_at(signal_class, 1)))
        << "each method has a return type of its own";
    sorvane_utils_symbols_predefined_symbols_unref(p);
}

TEST(Predefined, SignalsShareTheSignalType) {
    SorvaneSymbol *a = sorvane_symbol_new("a", SORVANE_MEMBER_TYPE_SIGNAL);
    SorvaneSymbol *b = sorvane_symbol_new("b", SORVANE_MEMBER_TYPE_SIGNAL);
    // Borrowed through the global instance, so the test takes no reference and must not release
    // one.
    SorvaneDataType *shared = sorvane_utils_symbols__predefined->signal_type;
    EXPECT_EQ(sorvane_symbol_get_symbol_type(a), shared);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(b), shared);
    SorvaneSymbol *signal_class = sorvane_data_type_get_symbol(shared);

    // Tearing one signal down leaves the shared type in place and still bound: every
    // other signal still leads through it to connect and disconnect.
    g_object_unref(a);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(b), shared);
    EXPECT_STREQ(sorvane_data_type_get_type_name(shared), "#signal");
    EXPECT_EQ(sorvane_data_type_get_symbol(shared), signal_class);
    // A signal made after another one was torn down has to receive the same type, not a rebuilt
    // one.
    SorvaneSymbol *c = sorvane_symbol_new("c", SORVANE_MEMBER_TYPE_SIGNAL);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(c), shared);
    g_object_unref(c);
    g_object_unref(b);
}

// Builds a second instance beside the global one, because the global one stays alive and could not
// show what happens when the last reference goes.
TEST(Predefined, AnInstanceOfOnesOwnLetsGoCleanly) {
    SorvaneUtilsSymbolsPredefinedSymbols *own = sorvane_utils_symbols_predefined_symbols_new();
    EXPECT_NE(own, sorvane_utils_symbols__predefined);
    // The extra reference keeps the type alive past its instance, so that its symbol pointer can
    // still be read afterwards.
    SorvaneDataType *signal_type =
        static_cast<SorvaneDataType *>(sorvane_data_type_ref(own->signal_type));
    SorvaneSymbol *signal_class = sorvane_data_type_get_symbol(signal_type);
    ASSERT_NE(signal_class, nullptr);
    // The private instance has a "#signal" class of its own, so dropping it does not touch the
    // class that real signals lead to.
    EXPECT_NE(signal_class, sorvane_data_type_get_symbol(sorvane_utils_symbols__predefined->signal_type));
    sorvane_utils_symbols_predefined_symbols_unref(own);
    // The "#signal" class is gone with the instance; the type that outlives it must not
    // point at it.
    EXPECT_EQ(sorvane_data_type_get_symbol(signal_type), nullptr);
    EXPECT_STREQ(sorvane_data_type_get_type_name(signal_type), "#signal");
    sorvane_data_type_unref(signal_type);
}

TEST(Predefined, ValueFunctions) {
    SorvaneUtilsSymbolsPredefinedSymbols *p = sorvane_utils_symbols_get_predefined();
    // The starting count is stored because the absolute number depends on who else holds the
    // instance; the checks below compare against it.
    int count = p->ref_count;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS);
    sorvane_utils_symbols_value_set_predefined_symbols(&value, p);
    EXPECT_EQ(sorvane_utils_symbols_value_get_predefined_symbols(&value), p);
    // Setting the value takes a reference of its own and leaves the caller's in place. Unsetting
    // gives it back, which returns the count to where it started.
    EXPECT_EQ(p->ref_count, count + 1);
    g_value_unset(&value);
    EXPECT_EQ(p->ref_count, count);

    GParamSpec *spec = sorvane_utils_symbols_param_spec_predefined_symbols(
        "p", "p", "p", SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS, G_PARAM_READABLE);
    EXPECT_EQ(spec->value_type, SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS);
    // A new GParamSpec starts with a floating reference. Sinking it without having taken another
    // one frees the spec, so it must not be used below this line.
    g_param_spec_sink(spec);
    {
        // The rejected type logs a critical, which this capture collects for the comparison. The
        // inner block limits the capture to that one call.
        LogCapture log;
        EXPECT_EQ(sorvane_utils_symbols_param_spec_predefined_symbols("p", "p", "p",
                                                                      SORVANE_TYPE_DATA_TYPE,
                                                                      G_PARAM_READABLE),
                  nullptr);
        EXPECT_EQ(log.criticals(),
                  (std::vector<std::string>{
                      "sorvane_utils_symbols_param_spec_predefined_symbols: assertion "
                      "'g_type_is_a (object_type, SORVANE_UTILS_SYMBOLS_TYPE_PREDEFINED_SYMBOLS)' "
                      "failed"}));
    }
    sorvane_utils_symbols_predefined_symbols_unref(p);
}
