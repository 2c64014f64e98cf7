// Symbol descriptions: declaration lines, markup, information texts, access and binding
// words, and the kind names.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"

namespace {

// Takes ownership of a text the library allocated: copies it into a std::string, frees the
// original and returns the copy. A null becomes "(null)", since a std::string can't be built from
// a null pointer, so a missing text shows up as a failed comparison instead of a crash.
std::string take(gchar *text) {
    std::string s = text ? text : "(null)";
    g_free(text);
    return s;
}

// A small model: int and string under the root, and a class N.Bar, for binding types.
struct Model {
    // Member initialisers run in declaration order, so root must stay above the symbols created
    // under it, and n above bar. The model owns a reference to root alone; the other pointers are
    // borrowed from the tree.
    SorvaneSymbol *root = sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE);
    SorvaneSymbol *int_symbol = child(root, "int", SORVANE_MEMBER_TYPE_STRUCT);
    SorvaneSymbol *string_symbol = child(root, "string", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *n = child(root, "N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *bar = child(n, "Bar", SORVANE_MEMBER_TYPE_CLASS);

    // Dropping root releases the tree, so no symbol taken from this model may be used once the
    // model has gone out of scope.
    ~Model() { g_object_unref(root); }

    // A new symbol held by `parent` (borrowed).
    static SorvaneSymbol *child(SorvaneSymbol *parent, const char *name, SorvaneMemberType type,
                                SorvaneSymbolAccessibility access = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                                SorvaneMemberBinding binding = SORVANE_MEMBER_BINDING_INSTANCE) {
        SorvaneSymbol *s = sorvane_symbol_new(name, type);
        sorvane_symbol_set_access(s, access);
        s->binding = binding;
        sorvane_symbol_add_child(parent, s);
        // The parent holds its own reference by now, so the one from sorvane_symbol_new can go.
        // Releasing it before the add would destroy the symbol too early.
        g_object_unref(s);
        return s;
    }
    // A data type bound to `symbol` (or unresolved when it is null); the caller owns it.
    static SorvaneDataType *type(const char *type_name, const char *name, SorvaneSymbol *symbol) {
        SorvaneDataType *t = sorvane_data_type_new(type_name, name);
        // The binding decides how the type is printed: a bound one appears under the symbol's
        // qualified name, such as N.Bar for "Bar", and an unbound one as its written name plus
        // "!", such as Baz!.
        sorvane_data_type_set_symbol(t, symbol);
        return t;
    }
    // Return types are created without a name; only parameters carry one. The local reference is
    // dropped once the symbol has taken the type, so callers have nothing to free.
    static void returns(SorvaneSymbol *s, const char *type_name, SorvaneSymbol *symbol) {
        SorvaneDataType *t = type(type_name, nullptr, symbol);
        sorvane_symbol_set_return_type(s, t);
        sorvane_data_type_unref(t);
    }
    static void parameter(SorvaneSymbol *s, const char *type_name, const char *name,
                          SorvaneSymbol *symbol) {
        SorvaneDataType *t = type(type_name, name, symbol);
        sorvane_symbol_add_parameter(s, t);
        sorvane_data_type_unref(t);
    }
    // Base types are listed in the order they are added, so a case must call this in the order its
    // expected text shows.
    static void base_type(SorvaneSymbol *s, const char *type_name, SorvaneSymbol *symbol) {
        SorvaneDataType *t = type(type_name, nullptr, symbol);
        sorvane_symbol_add_base_type(s, t);
        sorvane_data_type_unref(t);
    }
};

// One row of the table: a builder and the texts expected for the symbol it returns.
struct Case {
    const char *what;
    // Adds the symbol to the model it is given and returns a borrowed pointer, which the loop must
    // not unref.
    std::function<SorvaneSymbol *(Model &)> build;
    const char *description;
    const char *markup;  // null: same as the description
    // The kind and name, an empty line, then the return type, the name in bold and any parameters.
    // Access and binding words don't appear for the symbol itself.
    const char *info;
};

} // namespace

TEST(SymbolDescription, Texts) {
    const Case cases[] = {
        {"method with two parameters",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.root, "foo", SORVANE_MEMBER_TYPE_METHOD);
             Model::returns(s, "int", m.int_symbol);
             Model::parameter(s, "string", "a", m.string_symbol);
             Model::parameter(s, "int", "b", m.int_symbol);
             return s;
         },
         "public int foo (string a, int b)", "public int <b>foo</b> (string a, int b)",
         "Method: foo\n\nint <b>foo</b>  (string a, int b)"},
        {"method with three parameters",
         [](Model &m) {
             // Same method as above with one more parameter. Two parameters keep the info text on
             // one line; with three, the return type, the name and each parameter get a line of
             // their own. The description stays on one line either way.
             SorvaneSymbol *s = Model::child(m.root, "foo", SORVANE_MEMBER_TYPE_METHOD);
             Model::returns(s, "int", m.int_symbol);
             Model::parameter(s, "string", "a", m.string_symbol);
             Model::parameter(s, "int", "b", m.int_symbol);
             Model::parameter(s, "int", "c", m.int_symbol);
             return s;
         },
         "public int foo (string a, int b, int c)", "public int <b>foo</b> (string a, int b, int c)",
         "Method: foo\n\nint\n<b>foo</b>  (\nstring a,\nint b,\nint c)"},
        {"static method without parameters or return type",
         [](Model &m) {
             // With no return type the description simply leaves it out, but the info text keeps
             // the separating blank, so its second part starts with a space before the bold name.
             return Model::child(m.root, "bar", SORVANE_MEMBER_TYPE_METHOD,
                                 SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC, SORVANE_MEMBER_BINDING_STATIC);
         },
         "public static bar ()", "public static <b>bar</b> ()", "Method: bar\n\n <b>bar</b>  ()"},
        {"private field of an unresolved type",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.root, "count", SORVANE_MEMBER_TYPE_FIELD,
                                             SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
             // The null symbol leaves the type unresolved, which gives the "!" in "Counter!
             // count".
             Model::returns(s, "Counter", nullptr);
             return s;
         },
         "private Counter! count", "private Counter! <b>count</b>",
         "Field: count\n\nCounter! <b>count</b> "},
        {"field of a resolved type, class binding",
         [](Model &m) {
             // Fixes the word order: access, binding, type, name. The word "class" in the expected
             // text is the binding, not the kind of symbol.
             SorvaneSymbol *s = Model::child(m.root, "count", SORVANE_MEMBER_TYPE_FIELD,
                                             SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED,
                                             SORVANE_MEMBER_BINDING_CLASS);
             Model::returns(s, "int", m.int_symbol);
             return s;
         },
         "protected class int count", "protected class int <b>count</b>",
         "Field: count\n\nint <b>count</b> "},
        {"enum value",
         [](Model &m) {
             SorvaneSymbol *e = Model::child(m.root, "Color", SORVANE_MEMBER_TYPE_ENUM);
             // An enum value is described by its bare name, without its public access and without
             // bold in the markup, while the info text still sets it in bold.
             return Model::child(e, "RED", SORVANE_MEMBER_TYPE_ENUM_VALUE);
         },
         "RED", nullptr, "Enum Value: RED\n\n <b>RED</b> "},
        {"generic class with a resolved and an unresolved base type",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.n, "Foo", SORVANE_MEMBER_TYPE_CLASS);
             SorvaneSymbol *t = sorvane_symbol_new("T", SORVANE_MEMBER_TYPE_TYPE_PARAMETER);
             // This access value has no single word, so the info text prints "unknown T" for the
             // parameter. The description lists type parameters without access and gives plain T.
             sorvane_symbol_set_access(t, SORVANE_SYMBOL_ACCESSIBILITY_ANY);
             sorvane_symbol_add_generic_type_argument(s, t);
             g_object_unref(t);
             Model::base_type(s, "Bar", m.bar);
             // The second base type stays unresolved, so the list reads "N.Bar, Baz!". Base types
             // belong to the description only; the info text has none. The angle brackets are
             // escaped even in the plain description.
             Model::base_type(s, "Baz", nullptr);
             return s;
         },
         "public Foo&lt;T&gt; : N.Bar, Baz!", nullptr,
         "Class: Foo\n\n <b>Foo</b> &lt;unknown T&gt;"},
        {"constructor with a return type",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.bar, "construct", SORVANE_MEMBER_TYPE_CONSTRUCTOR);
             // The display name replaces "construct" in all the texts. The return type set next
             // shows up only in the info text, as N.Bar, and not in the description.
             sorvane_symbol_set_display_name(s, "init");
             Model::returns(s, "Bar", m.bar);
             return s;
         },
         "public constructor: init", "public constructor: <b>init</b>",
         "Constructor: init\n\nN.Bar <b>init</b> "},
        {"class introduced by its default constructor",
         [](Model &m) {
             SorvaneSymbol *k = Model::child(m.n, "K", SORVANE_MEMBER_TYPE_CLASS);
             // Added before the default constructor on purpose of order: the expected info text
             // has the parameters of ctor, so taking the first creation method found would fail
             // here.
             SorvaneSymbol *other =
                 Model::child(k, "with_name", SORVANE_MEMBER_TYPE_CREATION_METHOD);
             Model::returns(other, "K", k);
             SorvaneSymbol *ctor = Model::child(k, "new", SORVANE_MEMBER_TYPE_CREATION_METHOD);
             sorvane_symbol_set_display_name(ctor, "K");
             Model::returns(ctor, "K", k);
             Model::parameter(ctor, "string", "name", m.string_symbol);
             // The class is described, not its constructor: the kind stays "Class" and the
             // description stays "public K", with "(string name)" added to the info text alone.
             return k;
         },
         "public K", nullptr, "Class: K\n\n <b>K</b>  (string name)"},
        {"creation method without a return type keeps its kind",
         [](Model &m) {
             return Model::child(m.bar, "with_name", SORVANE_MEMBER_TYPE_CREATION_METHOD);
         },
         "public with_name ()", "public <b>with_name</b> ()",
         "Creation Method: with_name\n\n <b>with_name</b>  ()"},
        {"signal",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.bar, "changed", SORVANE_MEMBER_TYPE_SIGNAL);
             // The library's shared void symbol serves as the binding, so the type counts as
             // resolved and prints as "void" without a "!".
             Model::returns(s, "void", SORVANE_SYMBOL(sorvane_symbol_VOID));
             Model::parameter(s, "string", "what", m.string_symbol);
             return s;
         },
         "public void changed (string what)", "public void <b>changed</b> (string what)",
         "Signal: changed\n\nvoid <b>changed</b>  (string what)"},
        {"variadic method",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.root, "printf", SORVANE_MEMBER_TYPE_METHOD,
                                             SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                                             SORVANE_MEMBER_BINDING_STATIC);
             Model::returns(s, "void", SORVANE_SYMBOL(sorvane_symbol_VOID));
             Model::parameter(s, "string", "format", m.string_symbol);
             // The ellipsis is a shared object of the library, not created here, so it is passed
             // directly and no reference is released afterwards.
             sorvane_symbol_add_parameter(s, SORVANE_DATA_TYPE(sorvane_symbol_ELLIPSIS));
             return s;
         },
         "public static void printf (string format, ...)",
         "public static void <b>printf</b> (string format, ...)",
         "Method: printf\n\nvoid <b>printf</b>  (string format, ...)"},
        {"delegate, access and binding that are no single value",
         [](Model &m) {
             SorvaneSymbol *s = Model::child(m.root, "Compare", SORVANE_MEMBER_TYPE_DELEGATE,
                                             SORVANE_SYMBOL_ACCESSIBILITY_ANY,
                                             SORVANE_MEMBER_BINDING_ANY);
             Model::returns(s, "int", m.int_symbol);
             return s;
         },
         "unknown unknown int Compare ()", "unknown unknown int <b>Compare</b> ()",
         "Delegate: Compare\n\nint <b>Compare</b>  ()"},
        {"namespace, internal by default, display name instead of name",
         [](Model &m) {
             // Built by hand because the child helper would set the access to public, and this
             // case needs the value a new symbol starts with.
             SorvaneSymbol *s = sorvane_symbol_new("Foo", SORVANE_MEMBER_TYPE_NAMESPACE);
             sorvane_symbol_add_child(m.root, s);
             g_object_unref(s);
             sorvane_symbol_set_display_name(s, "Foo.Bar");
             return s;
         },
         "internal Foo.Bar", nullptr, "Namespace: Foo.Bar\n\n <b>Foo.Bar</b> "},
    };
    for (const Case &c : cases) {
        // A fresh model for each case keeps symbols apart: two cases add a "foo" under the root,
        // for example. It must outlive the four checks, as s is borrowed from it.
        Model m;
        SorvaneSymbol *s = c.build(m);
        EXPECT_EQ(take(sorvane_symbol_get_description(s)), c.description) << c.what;
        EXPECT_EQ(take(sorvane_symbol_get_markup_description(s)), c.markup ? c.markup : c.description)
            << c.what;
        // Both ways of getting the info text must agree, so they are checked against the same
        // expectation.
        EXPECT_EQ(take(sorvane_symbol_get_info(s)), c.info) << c.what;
        EXPECT_EQ(take(sorvane_symbol_build_info(s)), c.info) << c.what;
    }
}

TEST(SymbolDescription, PropertiesHandOutTheTexts) {
    Model m;
    SorvaneSymbol *s = Model::child(m.root, "count", SORVANE_MEMBER_TYPE_FIELD,
                                    SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE,
                                    SORVANE_MEMBER_BINDING_STATIC);
    Model::returns(s, "int", m.int_symbol);
    gchar *description, *markup, *info, *access, *binding;
    // Reading a string property yields a newly allocated copy, so each result goes through take to
    // be freed. The list of names and addresses must end with a null pointer.
    g_object_get(s, "description", &description, "markup-description", &markup, "info", &info,
                 "access-string", &access, "binding-string", &binding, nullptr);
    EXPECT_EQ(take(description), "private static int count");
    EXPECT_EQ(take(markup), "private static int <b>count</b>");
    EXPECT_EQ(take(info), "Field: count\n\nint <b>count</b> ");
    EXPECT_EQ(take(access), "private");
    EXPECT_EQ(take(binding), "static");
}

TEST(SymbolDescription, AccessAndBindingWords) {
    // This symbol has no parent, so the test holds its only reference and releases it at the end.
    SorvaneSymbol *s = sorvane_symbol_new("x", SORVANE_MEMBER_TYPE_FIELD);
    EXPECT_EQ(take(sorvane_symbol_get_access_string(s)), "internal") << "the default";
    EXPECT_EQ(take(sorvane_symbol_get_binding_string(s)), "") << "the default";
    // Single bits have a word; zero and combinations don't. For example 3 is 1 | 2, private and
    // internal together, and gives "unknown". Plain numbers are used so that a change in the
    // enum's values is noticed.
    const std::pair<unsigned, const char *> access[] = {
        {1, "private"}, {2, "internal"}, {4, "protected"}, {8, "public"},
        {0, "unknown"}, {3, "unknown"},  {15, "unknown"},
    };
    for (auto [value, word] : access) {
        sorvane_symbol_set_access(s, static_cast<SorvaneSymbolAccessibility>(value));
        EXPECT_EQ(take(sorvane_symbol_get_access_string(s)), word) << value;
    }
    // The value 1 gives an empty word rather than "unknown", so descriptions of such symbols show
    // no binding at all. Combined values such as 5, which is 4 | 1, are unknown.
    const std::pair<unsigned, const char *> binding[] = {
        {1, ""}, {2, "class"}, {4, "static"}, {0, "unknown"}, {5, "unknown"}, {7, "unknown"},
    };
    for (auto [value, word] : binding) {
        s->binding = static_cast<SorvaneMemberBinding>(value);
        EXPECT_EQ(take(sorvane_symbol_get_binding_string(s)), word) << value;
    }
    g_object_unref(s);
}

TEST(SymbolDescription, NullSelfIsRefused) {
    LogCapture log;
    // Compared with nullptr directly, because take would turn a null result into the text
    // "(null)".
    EXPECT_EQ(sorvane_symbol_get_description(nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_get_markup_description(nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_get_info(nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_build_info(nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_get_access_string(nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_get_binding_string(nullptr), nullptr);
    // The whole list is compared, so each call must log exactly one critical, in the order of the
    // calls above.
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_symbol_get_description: assertion 'self != NULL' failed",
                  "sorvane_symbol_get_markup_description: assertion 'self != NULL' failed",
                  "sorvane_symbol_get_info: assertion 'self != NULL' failed",
                  "sorvane_symbol_build_info: assertion 'self != NULL' failed",
                  "sorvane_symbol_get_access_string: assertion 'self != NULL' failed",
                  "sorvane_symbol_get_binding_string: assertion 'self != NULL' failed"}));
}

TEST(KindNames, EnglishWithoutACatalogue) {
    // The position in this table is the numeric value of the member type, so the order must follow
    // the enum. Position 15 is null and skipped by the loop; 16 is "Error Domain".
    const char *expected[] = {
        "None",           "Void",         "Constant",   "Enum",      "Enum Value",
        "Field",          "Property",     "Variable",   "Signal",    "Creation Method",
        "Constructor",    "Destructor",   "Method",     "Delegate",  "Parameter",
        nullptr,          "Error Domain", "Error Code", "Namespace", "Struct",
        "Class",          "Interface",    "Block",
    };
    // G_N_ELEMENTS is unsigned, so it is cast to compare with the signed index.
    for (int i = 0; i < int(G_N_ELEMENTS(expected)); ++i) {
        if (!expected[i]) continue;
        EXPECT_EQ(take(sorvane_utils_symbols_get_symbol_type_description(
                      static_cast<SorvaneMemberType>(i))),
                  expected[i])
            << i;
    }
}

TEST(KindNames, TypeParameterAndUnknownValuesWarn) {
    LogCapture log;
    // A type parameter has no readable name: the result is the name of its enum constant, along
    // with a warning.
    EXPECT_EQ(take(sorvane_utils_symbols_get_symbol_type_description(
                  SORVANE_MEMBER_TYPE_TYPE_PARAMETER)),
              "SORVANE_MEMBER_TYPE_TYPE_PARAMETER");
    // A number outside the enum has not even a constant name, so the result is null and the
    // warning shows "(null)" in its place.
    EXPECT_EQ(sorvane_utils_symbols_get_symbol_type_description(static_cast<SorvaneMemberType>(99)),
              nullptr);
    // The prefix "utils:172:" is part of the compared text, so a change to it in the library's
    // message has to be repeated here.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "utils:172: Undefined description for symbol type: "
                  "SORVANE_MEMBER_TYPE_TYPE_PARAMETER",
                  "utils:172: Undefined description for symbol type: (null)"}));
}
