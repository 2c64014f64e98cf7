// Data types: the reduction of written type names, descriptions, type arguments, copies,
// and the void and ellipsis types.
#include <gtest/gtest.h>

#include <string>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"

namespace {

// Takes ownership of the text: it is copied into the result and then freed, so pass only a string
// the caller owns, never one borrowed from a getter. NULL becomes "(null)", which shows up
// readably in a failed comparison, and g_free accepts NULL.
std::string take(gchar *text) {
    std::string s = text ? text : "(null)";
    g_free(text);
    return s;
}

// Goes through take() because the caller has to free the description text.
std::string describe(SorvaneDataType *type) { return take(sorvane_data_type_get_description(type)); }

// Flags as letters, in a fixed order: array, pointer, generic, nullable.
std::string flags(SorvaneDataType *t) {
    // An empty result means that none of these four flags is set. Out, ref, dynamic, ellipsis and
    // iterator have no letter, so a test that cares about them has to ask for them separately.
    std::string s;
    if (sorvane_data_type_get_is_array(t)) s += 'a';
    if (sorvane_data_type_get_is_pointer(t)) s += 'p';
    if (sorvane_data_type_get_is_generic(t)) s += 'g';
    if (sorvane_data_type_get_is_nullable(t)) s += 'n';
    return s;
}

// A symbol to bind data types to; its fully qualified name is `fqn` (one dot at most).
struct Named {
    SorvaneSymbol *root = sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE);
    SorvaneSymbol *symbol = nullptr;

    // Without a dot, as in "int", the class sits directly below the nameless root. With one,
    // "N.Bar" gives root, then namespace "N", then class "Bar". The search stops at the first dot,
    // so a second one would end up inside the class name.
    explicit Named(const char *fqn) {
        const char *dot = strchr(fqn, '.');
        if (!dot) {
            symbol = sorvane_symbol_new(fqn, SORVANE_MEMBER_TYPE_CLASS);
            sorvane_symbol_add_child(root, symbol);
            return;
        }
        // The range constructor copies the characters before the dot, giving the namespace name
        // its own terminated string.
        std::string ns(fqn, dot);
        SorvaneSymbol *n = sorvane_symbol_new(ns.c_str(), SORVANE_MEMBER_TYPE_NAMESPACE);
        sorvane_symbol_add_child(root, n);
        symbol = sorvane_symbol_new(dot + 1, SORVANE_MEMBER_TYPE_CLASS);
        sorvane_symbol_add_child(n, symbol);
        // The namespace stays reachable through the tree under root, so the reference from its
        // creation is given up here. The one for the class is kept, since tests use it through the
        // symbol field.
        g_object_unref(n);
    }
    // Gives back the two references held since construction. A data type bound to the symbol
    // should be released before this object goes out of scope, as the tests here do.
    ~Named() {
        g_object_unref(symbol);
        g_object_unref(root);
    }
};

} // namespace

// Each row gives the text as written, the name left after reduction and the letters from flags().
// In the number rows the first word other than "int" wins: "int.int.double.float" gives "double"
// and "float.double" gives "float", while "int.int" stays "int". A part that is empty or not a
// number word, as in "int." and "int.Foo", leaves the whole name alone.
TEST(DataTypeName, ReducesWrittenNamesToPlainNamesAndFlags) {
    struct Case {
        const char *written;
        const char *type_name;
        const char *flags;
    } cases[] = {
        {"string?", "string", "n"},
        {"int[]", "int", "a"},
        {"GLib.List<string>", "GLib.List", "g"},
        {"uint8*", "uint8", "p"},
        {"Foo!", "Foo", ""},
        {"...", "...", ""},
        {"string[]?", "string", "an"},
        {"GLib.HashTable<string,GLib.List<int>>", "GLib.HashTable", "g"},
        {"int[,][]", "int", "a"},
        // The last of "?" and "!" decides.
        {"Foo?!", "Foo", ""},
        {"Foo!?", "Foo", "n"},
        // Only names made of number words collapse to one word.
        {"int.float", "float", ""},
        {"int.int", "int", ""},
        {"int.double", "double", ""},
        {"float.double", "float", ""},
        {"double.int", "double", ""},
        {"int.int.double.float", "double", ""},
        {"GLib.Object", "GLib.Object", ""},
        {"int.", "int.", ""},
        {"int.Foo", "int.Foo", ""},
        // The number words are compared before the modifiers are taken off.
        {"int.float[]", "int.float", "a"},
        // Brackets close at depth 0; what follows them is kept.
        {"Foo[]Bar", "FooBar", "a"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SorvaneDataType *t = sorvane_data_type_new(c.written, "x");
        // A fatal check, because the getters below need a real object. It ends the whole test, so
        // later rows are not tried after a failure here.
        ASSERT_NE(t, nullptr) << c.written;
        EXPECT_STREQ(sorvane_data_type_get_type_name(t), c.type_name) << c.written;
        EXPECT_EQ(flags(t), c.flags) << c.written;
        // The name is passed separately from the type text, and no modifier in that text may alter
        // it.
        EXPECT_STREQ(sorvane_data_type_get_name(t), "x");
        // These flags do not come from the written text. That includes the "..." row: a plain data
        // type with that name is not marked as an ellipsis, unlike the dedicated type tested at
        // the end.
        EXPECT_FALSE(sorvane_data_type_get_is_out(t) || sorvane_data_type_get_is_ref(t) ||
                     sorvane_data_type_get_is_dynamic(t) || sorvane_data_type_get_is_ellipsis(t) ||
                     sorvane_data_type_get_is_iterator(t))
            << c.written;
        sorvane_data_type_unref(t);
    }
}

// Setting a name adds array and pointer flags but does not clear them. Here "Foo*" gives p, "Foo"
// leaves it, "Bar[]?" makes it apn, and "Bar!" takes away just the n, leaving ap.
TEST(DataTypeName, FlagsSetByEarlierNamesStay) {
    SorvaneDataType *t = sorvane_data_type_new("Foo*", nullptr);
    const char *first = sorvane_data_type_get_type_name(t);
    sorvane_data_type_set_type_name(t, "Foo");
    EXPECT_STREQ(sorvane_data_type_get_type_name(t), "Foo");
    // Compares addresses, not text: the getter must return the very same string after an equal
    // name is set. The pointer in first is not to be used after the next call, which replaces the
    // name.
    EXPECT_EQ(first, sorvane_data_type_get_type_name(t)) << "an unchanged name is kept as it is";
    sorvane_data_type_set_type_name(t, "Bar[]?");
    EXPECT_STREQ(sorvane_data_type_get_type_name(t), "Bar");
    EXPECT_EQ(flags(t), "apn");
    sorvane_data_type_set_type_name(t, "Bar!");
    EXPECT_EQ(flags(t), "ap");
    sorvane_data_type_unref(t);
}

TEST(DataTypeName, NullNamesAreRefused) {
    // Declared before the calls so that the criticals of both the constructor and the setter are
    // recorded.
    LogCapture log;
    EXPECT_EQ(sorvane_data_type_new(nullptr, "x"), nullptr);
    SorvaneDataType *t = sorvane_data_type_new("int?", nullptr);
    // The setter logs the failed assertion, yet the old name does not survive: the getter returns
    // NULL afterwards. The nullable flag from "int?" is left as it was.
    sorvane_data_type_set_type_name(t, nullptr);
    EXPECT_EQ(sorvane_data_type_get_type_name(t), nullptr);
    EXPECT_TRUE(sorvane_data_type_get_is_nullable(t));
    EXPECT_FALSE(sorvane_data_type_get_unresolved(t)) << "no type name: nothing to resolve";
    // The whole list is compared in order, so an extra critical from one of the getters above
    // would also fail the test.
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_data_type_construct: assertion 'type_name != NULL' failed",
                  "sorvane_data_type_set_type_name: assertion 'type_name != NULL' failed"}));
    sorvane_data_type_unref(t);
}

TEST(DataTypeName, UnresolvedUntilBoundUnlessGeneric) {
    Named int_symbol("int");
    SorvaneDataType *t = sorvane_data_type_new("int?", "x");
    EXPECT_TRUE(sorvane_data_type_get_unresolved(t));
    // In a description the "!" marks an unresolved type and has nothing to do with a written "!".
    // Here "int" is followed by "!" for unbound, "?" for nullable and then the name. Binding a
    // symbol removes just the "!".
    EXPECT_EQ(describe(t), "int!? x");
    sorvane_data_type_set_symbol(t, int_symbol.symbol);
    EXPECT_EQ(sorvane_data_type_get_symbol(t), int_symbol.symbol);
    EXPECT_FALSE(sorvane_data_type_get_unresolved(t));
    EXPECT_EQ(describe(t), "int? x");
    // Unbinding is allowed and brings the type back to unresolved, so the state follows the
    // current symbol and is not latched by the first binding.
    sorvane_data_type_set_symbol(t, nullptr);
    EXPECT_TRUE(sorvane_data_type_get_unresolved(t));
    sorvane_data_type_unref(t);

    // The angle brackets in the text set the generic flag, and that alone makes the type count as
    // resolved, though no symbol is bound and no type argument has been added.
    SorvaneDataType *g = sorvane_data_type_new("GLib.HashTable<string,GLib.List<int>>", nullptr);
    EXPECT_FALSE(sorvane_data_type_get_unresolved(g));
    sorvane_data_type_unref(g);
}

// Each row builds a type, binds its symbol and then applies its adjustment. The parts come in a
// fixed order: for "uint8*" made an array, "uint8", "!", "*", "[]" and " p" join to "uint8!*[] p".
// A bound type shows the symbol's full name in place of its own, so "Bar" reads "N.Bar".
TEST(DataTypeDescription, Texts) {
    // These have to outlive the loop, since the rows hold plain pointers to their symbols.
    Named string_symbol("string"), int_symbol("int"), bar("N.Bar");
    struct Case {
        const char *what;
        const char *type_name;
        const char *name;
        SorvaneSymbol *symbol;
        void (*adjust)(SorvaneDataType *);
        const char *expected;
    } cases[] = {
        {"resolved out parameter", "string", "result", string_symbol.symbol,
         [](SorvaneDataType *t) { sorvane_data_type_set_is_out(t, TRUE); }, "out string result"},
        {"out wins over ref", "string", "s", string_symbol.symbol,
         [](SorvaneDataType *t) {
             sorvane_data_type_set_is_out(t, TRUE);
             sorvane_data_type_set_is_ref(t, TRUE);
         },
         "out string s"},
        {"ref dynamic", "Foo", "f", nullptr,
         [](SorvaneDataType *t) {
             sorvane_data_type_set_is_ref(t, TRUE);
             sorvane_data_type_set_is_dynamic(t, TRUE);
         },
         "ref dynamic Foo! f"},
        {"default expression", "int", "x", nullptr,
         [](SorvaneDataType *t) { sorvane_data_type_set_default_expression(t, "5"); }, "int! x = 5"},
        {"empty name and expression add nothing", "int", "", nullptr,
         [](SorvaneDataType *t) { sorvane_data_type_set_default_expression(t, ""); }, "int!"},
        {"array nullable, bound", "string[]?", nullptr, string_symbol.symbol, nullptr, "string[]?"},
        {"pointer before array", "uint8*", "p", nullptr,
         [](SorvaneDataType *t) { sorvane_data_type_set_is_array(t, TRUE); }, "uint8!*[] p"},
        {"bound to a qualified name", "Bar", nullptr, bar.symbol, nullptr, "N.Bar"},
        {"ellipsis hides everything else", "Foo", "rest", nullptr,
         [](SorvaneDataType *t) {
             sorvane_data_type_set_is_ellipsis(t, TRUE);
             sorvane_data_type_set_is_out(t, TRUE);
         },
         "..."},
    };
    for (const Case &c : cases) {
        SorvaneDataType *t = sorvane_data_type_new(c.type_name, c.name);
        // Rows with a null symbol stay unresolved, which is where the "!" in their expected texts
        // comes from.
        sorvane_data_type_set_symbol(t, c.symbol);
        // The lambdas capture nothing and so convert to plain function pointers; a null one means
        // that the row needs no adjustment.
        if (c.adjust) c.adjust(t);
        EXPECT_EQ(describe(t), c.expected) << c.what;
        sorvane_data_type_unref(t);
    }
}

TEST(DataTypeDescription, TypeArgumentsAsEntitiesWithoutTrailingSeparator) {
    Named int_symbol("int");
    SorvaneDataType *foo = sorvane_data_type_new("Foo<int>?", nullptr);
    SorvaneDataType *arg = sorvane_data_type_new("int", nullptr);
    sorvane_data_type_set_symbol(arg, int_symbol.symbol);
    sorvane_data_type_add_generic_type(foo, arg);
    // The brackets are written as entities, and the arguments stand between the "!" and the "?".
    // Foo is unbound and gets its "!", while the bound int does not. The "int" shown is the added
    // argument, not the one in the written name.
    EXPECT_EQ(describe(foo), "Foo!&lt;int&gt;?");

    SorvaneDataType *b = sorvane_data_type_new("b", nullptr);
    sorvane_data_type_add_generic_type(foo, b);
    // The separator stands between entries: the unbound b adds ", b!" and nothing follows it
    // before the closing entity.
    EXPECT_EQ(describe(foo), "Foo!&lt;int, b!&gt;?");

    // A list that is present but empty must not eat into the text before it.
    ValaList *empty = reinterpret_cast<ValaList *>(
        vala_array_list_new(SORVANE_TYPE_DATA_TYPE, (GBoxedCopyFunc)sorvane_data_type_ref,
                            sorvane_data_type_unref, g_direct_equal));
    sorvane_data_type_set_generic_types(foo, empty);
    // With no entry there is no separator to remove. Cutting two characters for ", " regardless
    // would turn "Foo!&lt;" into "Foo!&l".
    EXPECT_EQ(describe(foo), "Foo!&lt;&gt;?");
    vala_iterable_unref(empty);
    sorvane_data_type_unref(arg);
    sorvane_data_type_unref(b);
    sorvane_data_type_unref(foo);
}

TEST(DataTypeGenericTypes, AddRemoveAndAbsentWhenEmptied) {
    SorvaneDataType *list = sorvane_data_type_new("List<T>", nullptr);
    SorvaneDataType *a = sorvane_data_type_new("a", nullptr);
    SorvaneDataType *b = sorvane_data_type_new("b", nullptr);
    // The "<T>" in the written name does not create an argument. Arguments come from add calls or
    // a list that is set, and until then the getter returns NULL, not an empty list.
    EXPECT_FALSE(sorvane_data_type_get_has_generic_types(list));
    EXPECT_EQ(sorvane_data_type_get_generic_types(list), nullptr);

    sorvane_data_type_add_generic_type(list, a);
    sorvane_data_type_add_generic_type(list, b);
    // The same object may be an argument more than once, as in a type that maps a to a.
    sorvane_data_type_add_generic_type(list, a);
    // The list is borrowed, so it is not released here. The size check after the stranger's
    // removal reads through this same pointer; it is not used again once the last entry is gone.
    ValaList *args = sorvane_data_type_get_generic_types(list);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(vala_collection_get_size(reinterpret_cast<ValaCollection *>(args)), 3);
    // One reference from creation plus one for each of the two entries makes 3.
    EXPECT_EQ(a->ref_count, 3) << "the list holds a reference per entry";

    SorvaneDataType *stranger = sorvane_data_type_new("c", nullptr);
    // Removing a type that is not in the list changes nothing and is not an error.
    sorvane_data_type_remove_generic_type(list, stranger);
    EXPECT_EQ(vala_collection_get_size(reinterpret_cast<ValaCollection *>(args)), 3);

    // One call removes one entry, so a, b, a needs two removals of a. After this and the removal
    // of b, one a is left and the list is still present.
    sorvane_data_type_remove_generic_type(list, a);
    sorvane_data_type_remove_generic_type(list, b);
    EXPECT_TRUE(sorvane_data_type_get_has_generic_types(list));
    sorvane_data_type_remove_generic_type(list, a);
    EXPECT_FALSE(sorvane_data_type_get_has_generic_types(list));
    EXPECT_EQ(a->ref_count, 1);
    EXPECT_EQ(b->ref_count, 1);

    sorvane_data_type_unref(stranger);
    sorvane_data_type_unref(a);
    sorvane_data_type_unref(b);
    sorvane_data_type_unref(list);
}

// The same without ever asking for the list (it is kept compact until then); the copy
// and the description read it all the same.
TEST(DataTypeGenericTypes, UnaskedListReadsTheSame) {
    SorvaneDataType *map = sorvane_data_type_new("Map", nullptr);
    SorvaneDataType *a = sorvane_data_type_new("a", nullptr);
    SorvaneDataType *b = sorvane_data_type_new("b", nullptr);
    sorvane_data_type_add_generic_type(map, a);
    EXPECT_EQ(describe(map), "Map!&lt;a!&gt;");
    sorvane_data_type_add_generic_type(map, b);
    sorvane_data_type_add_generic_type(map, a);
    // The count must be the same as with a real list: one from creation and two from the entries.
    // An entry stored without its own reference would show up here.
    EXPECT_EQ(a->ref_count, 3);
    EXPECT_EQ(describe(map), "Map!&lt;a!, b!, a!&gt;");
    SorvaneDataType *copy = sorvane_data_type_copy(map);
    EXPECT_EQ(describe(copy), "Map!&lt;a!, b!, a!&gt;");
    sorvane_data_type_unref(copy);

    sorvane_data_type_remove_generic_type(map, a);
    // The first match is the one removed and the order of the rest is kept: a, b, a becomes b, a.
    // Removing the last match would give a, b.
    EXPECT_EQ(describe(map), "Map!&lt;b!, a!&gt;");
    sorvane_data_type_remove_generic_type(map, b);
    sorvane_data_type_remove_generic_type(map, a);
    EXPECT_FALSE(sorvane_data_type_get_has_generic_types(map));
    // The list is asked for here for the first time in this test. Calling this getter earlier
    // would end the compact form and leave the checks above testing the ordinary list.
    EXPECT_EQ(sorvane_data_type_get_generic_types(map), nullptr);
    EXPECT_EQ(a->ref_count, 1);
    EXPECT_EQ(b->ref_count, 1);
    sorvane_data_type_unref(a);
    sorvane_data_type_unref(b);
    sorvane_data_type_unref(map);
}

TEST(DataTypeGenericTypes, RefusesNullAndCycles) {
    SorvaneDataType *outer = sorvane_data_type_new("A", nullptr);
    SorvaneDataType *inner = sorvane_data_type_new("B", nullptr);
    // From here A contains B, which is what makes adding A to B below a cycle through two types.
    sorvane_data_type_add_generic_type(outer, inner);
    {
        // The inner block limits the capture to the refused calls, so the checks after it run
        // without it.
        LogCapture log;
        sorvane_data_type_add_generic_type(outer, outer);
        // A cycle one step away is reported with the same text as a direct one, so the check has
        // to look into the arguments of the added type. If it got through, A would hold B and B
        // would hold A, and following the arguments would never end.
        sorvane_data_type_add_generic_type(inner, outer);
        sorvane_data_type_add_generic_type(outer, nullptr);
        sorvane_data_type_remove_generic_type(outer, nullptr);
        EXPECT_EQ(log.criticals(),
                  (std::vector<std::string>{
                      "sorvane_data_type_add_generic_type: assertion 'type != self' failed",
                      "sorvane_data_type_add_generic_type: assertion 'type != self' failed",
                      "sorvane_data_type_add_generic_type: assertion 'type != NULL' failed",
                      "sorvane_data_type_remove_generic_type: assertion 'type != NULL' failed"}));
    }
    // A refused call must leave both types as they were: B without arguments, and A with B alone.
    EXPECT_FALSE(sorvane_data_type_get_has_generic_types(inner));
    EXPECT_EQ(describe(outer), "A!&lt;B!&gt;");
    sorvane_data_type_unref(inner);
    sorvane_data_type_unref(outer);
}

TEST(DataTypeCopy, UnboundDeepCopySharingTheSourceReference) {
    Named list_symbol("GLib.List"), string_symbol("string");
    // This name is chosen because it is stored as "int.float" once the brackets are taken off.
    // Reducing that stored text a second time would give "float", so the copy must take the name
    // over without reducing it again.
    SorvaneDataType *t = sorvane_data_type_new("int.float[]", "xs");
    sorvane_data_type_set_symbol(t, list_symbol.symbol);
    sorvane_data_type_set_is_out(t, TRUE);
    sorvane_data_type_set_is_iterator(t, TRUE);
    sorvane_data_type_set_default_expression(t, "null");
    SorvaneDataType *arg = sorvane_data_type_new("string", nullptr);
    sorvane_data_type_set_symbol(arg, string_symbol.symbol);
    sorvane_data_type_add_generic_type(t, arg);
    SorvaneSourceReference *sr = sorvane_source_reference_new();
    sorvane_data_type_set_source_reference(t, sr);

    SorvaneDataType *copy = sorvane_data_type_copy(t);
    ASSERT_NE(copy, t);
    EXPECT_EQ(G_TYPE_FROM_INSTANCE(copy), SORVANE_TYPE_DATA_TYPE);
    EXPECT_STREQ(sorvane_data_type_get_type_name(copy), "int.float") << "taken as stored";
    EXPECT_STREQ(sorvane_data_type_get_name(copy), "xs");
    // The binding is not copied, so the copy is unresolved although the original is not. The
    // flags, name and default expression do carry over.
    EXPECT_EQ(sorvane_data_type_get_symbol(copy), nullptr);
    EXPECT_TRUE(sorvane_data_type_get_unresolved(copy));
    // There is no g here, although the type has an argument: adding one does not set the generic
    // flag, which is why the copy can count as unresolved.
    EXPECT_EQ(flags(copy), "a");
    EXPECT_TRUE(sorvane_data_type_get_is_out(copy));
    EXPECT_TRUE(sorvane_data_type_get_is_iterator(copy));
    EXPECT_STREQ(sorvane_data_type_get_default_expression(copy), "null");
    // Same pointer: the source reference is shared, unlike the type arguments, which are copied.
    EXPECT_EQ(sorvane_data_type_get_source_reference(copy), sr);

    ValaList *args = sorvane_data_type_get_generic_types(copy);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(vala_collection_get_size(reinterpret_cast<ValaCollection *>(args)), 1);
    // vala_list_get hands out a reference of its own, which is released below after the checks.
    auto *arg_copy = static_cast<SorvaneDataType *>(vala_list_get(args, 0));
    // A different object with the same name shows that the arguments are copied in turn, and like
    // the outer copy this one comes out unbound.
    EXPECT_NE(arg_copy, arg);
    EXPECT_STREQ(sorvane_data_type_get_type_name(arg_copy), "string");
    EXPECT_TRUE(sorvane_data_type_get_unresolved(arg_copy));
    sorvane_data_type_unref(arg_copy);
    // Read from the left: "out ", the name, "!" for unbound, "[]", the argument with its own "!",
    // the name xs and the default. The iterator flag is set too but has no text.
    EXPECT_EQ(describe(copy), "out int.float![]&lt;string!&gt; xs = null");

    sorvane_data_type_unref(copy);
    sorvane_data_type_unref(arg);
    sorvane_data_type_unref(t);
    sorvane_source_reference_unref(sr);
}

TEST(DataTypeFields, SettersStoreCopiesAndReferences) {
    SorvaneDataType *t = sorvane_data_type_new("int", nullptr);
    std::string name = "count";
    sorvane_data_type_set_name(t, name.c_str());
    // Changing the caller's buffer after the call would show through if the setter had kept the
    // pointer.
    name[0] = 'X';
    EXPECT_STREQ(sorvane_data_type_get_name(t), "count");
    sorvane_data_type_set_name(t, nullptr);
    EXPECT_EQ(sorvane_data_type_get_name(t), nullptr);
    sorvane_data_type_set_default_expression(t, nullptr);
    EXPECT_EQ(sorvane_data_type_get_default_expression(t), nullptr);
    // Setting NULL where nothing is stored must work, since there is no old reference to give up.
    sorvane_data_type_set_source_reference(t, nullptr);
    EXPECT_EQ(sorvane_data_type_get_source_reference(t), nullptr);

    SorvaneSourceReference *sr = sorvane_source_reference_new();
    sorvane_data_type_set_source_reference(t, sr);
    // One reference from creation and one held by the type; setting NULL afterwards gives the
    // second back.
    EXPECT_EQ(sr->ref_count, 2);
    sorvane_data_type_set_source_reference(t, nullptr);
    EXPECT_EQ(sr->ref_count, 1);
    sorvane_source_reference_unref(sr);

    using Get = gboolean (*)(SorvaneDataType *);
    using Set = void (*)(SorvaneDataType *, gboolean);
    const std::pair<Get, Set> accessors[] = {
        {sorvane_data_type_get_is_array, sorvane_data_type_set_is_array},
        {sorvane_data_type_get_is_pointer, sorvane_data_type_set_is_pointer},
        {sorvane_data_type_get_is_generic, sorvane_data_type_set_is_generic},
        {sorvane_data_type_get_is_nullable, sorvane_data_type_set_is_nullable},
        {sorvane_data_type_get_is_out, sorvane_data_type_set_is_out},
        {sorvane_data_type_get_is_ref, sorvane_data_type_set_is_ref},
        {sorvane_data_type_get_is_dynamic, sorvane_data_type_set_is_dynamic},
        {sorvane_data_type_get_is_ellipsis, sorvane_data_type_set_is_ellipsis},
        {sorvane_data_type_get_is_iterator, sorvane_data_type_set_is_iterator},
    };
    // A setter paired with the getter of another flag fails at the first check, because that flag
    // reads FALSE. Each flag is cleared again before the next, so one object serves for all pairs.
    for (auto [get, set] : accessors) {
        set(t, TRUE);
        EXPECT_TRUE(get(t));
        set(t, FALSE);
        EXPECT_FALSE(get(t));
    }
    sorvane_data_type_unref(t);

    LogCapture log;
    // With a null object, each of these calls logs one critical and returns NULL or FALSE. FALSE
    // for unresolved therefore does not prove that a type is bound.
    EXPECT_EQ(sorvane_data_type_get_description(nullptr), nullptr);
    EXPECT_EQ(sorvane_data_type_copy(nullptr), nullptr);
    EXPECT_FALSE(sorvane_data_type_get_unresolved(nullptr));
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_data_type_get_description: assertion 'self != NULL' failed",
                  "sorvane_data_type_copy: assertion 'self != NULL' failed",
                  "sorvane_data_type_get_unresolved: assertion 'self != NULL' failed"}));
}

TEST(VoidAndEllipsis, FixedInstances) {
    // The void type is a symbol and thus released with g_object_unref, whereas the ellipsis type
    // below is a data type and needs sorvane_data_type_unref.
    SorvaneVoidType *v = sorvane_void_type_new();
    EXPECT_TRUE(g_type_is_a(G_TYPE_FROM_INSTANCE(v), SORVANE_TYPE_SYMBOL));
    EXPECT_STREQ(g_type_name(G_TYPE_FROM_INSTANCE(v)), "SorvaneVoidType");
    EXPECT_STREQ(sorvane_symbol_get_name(SORVANE_SYMBOL(v)), "void");
    EXPECT_EQ(sorvane_symbol_get_member_type(SORVANE_SYMBOL(v)), SORVANE_MEMBER_TYPE_VOID);
    g_object_unref(v);

    // Creating v above has already initialised the symbol class, its ancestor, so the shared
    // instance exists by now even if this test runs alone. It is borrowed and must not be released
    // here.
    ASSERT_NE(sorvane_symbol_VOID, nullptr) << "created with the symbol class";
    EXPECT_TRUE(SORVANE_IS_VOID_TYPE(sorvane_symbol_VOID));
    EXPECT_STREQ(sorvane_symbol_get_name(SORVANE_SYMBOL(sorvane_symbol_VOID)), "void");

    SorvaneEllipsisType *e = sorvane_ellipsis_type_new();
    // The cast is valid because the ellipsis type derives from the data type, as the next check
    // confirms at run time.
    auto *as_type = reinterpret_cast<SorvaneDataType *>(e);
    EXPECT_TRUE(SORVANE_IS_DATA_TYPE(e));
    EXPECT_STREQ(g_type_name(G_TYPE_FROM_INSTANCE(e)), "SorvaneEllipsisType");
    EXPECT_EQ(e->priv, nullptr);
    EXPECT_STREQ(sorvane_data_type_get_type_name(as_type), "...");
    EXPECT_EQ(sorvane_data_type_get_name(as_type), nullptr);
    // Here the flag is set by the type's own constructor; a plain data type named "..." does not
    // have it.
    EXPECT_TRUE(sorvane_data_type_get_is_ellipsis(as_type));
    EXPECT_EQ(describe(as_type), "...");
    sorvane_data_type_unref(e);

    ASSERT_NE(sorvane_symbol_ELLIPSIS, nullptr);
    EXPECT_TRUE(SORVANE_IS_ELLIPSIS_TYPE(sorvane_symbol_ELLIPSIS));
    // The shared instance must describe itself just like a newly created one.
    EXPECT_EQ(describe(reinterpret_cast<SorvaneDataType *>(sorvane_symbol_ELLIPSIS)), "...");
}
