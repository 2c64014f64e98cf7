// Searches a symbol answers: children, variables, member types through base types and
// using directives, the default constructor.
#include <gtest/gtest.h>

#include <string>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

constexpr auto EXACT = SORVANE_COMPARE_MODE_EXACT;
constexpr auto START_WITH = SORVANE_COMPARE_MODE_START_WITH;
constexpr auto PRIVATE = SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE;
constexpr auto INTERNAL = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL;
constexpr auto PROTECTED = SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED;
constexpr auto PUBLIC = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
// As a mask this lets private members through too: an exact search for "hidden" below gets
// "Private" with it and "Second" with PUBLIC.
constexpr auto ANY = SORVANE_SYMBOL_ACCESSIBILITY_ANY;

// The type name of a looked-up data type ("-" for none); releases the reference.
std::string type_of(SorvaneDataType *found) {
    if (!found) return "-";
    // The name is only borrowed from the data type. It is copied into the returned string before
    // hold goes out of scope and drops the reference.
    DataTypePtr hold(found);
    const char *n = sorvane_data_type_get_type_name(found);
    return n ? n : "(null)";
}

// Adds a child whose return type carries type_name, so the type a lookup answers tells which child
// it found. With a null type_name the child has no type, which shows where a search stops. The
// returned pointer is borrowed from the parent.
SorvaneSymbol *member(SorvaneSymbol *parent, const char *name, const char *type_name,
                      SorvaneSymbolAccessibility access = PUBLIC,
                      SorvaneMemberType kind = SORVANE_MEMBER_TYPE_FIELD) {
    SorvaneSymbol *s = add_child(parent, name, kind, access);
    if (type_name) set_return_type(s, type_name);
    return s;
}

// `derived` : `base`, already resolved (a class deriving from itself has no link to
// record).
void derive(SorvaneSymbol *derived, SorvaneSymbol *base) {
    SorvaneDataType *type = add_base_type(derived, sorvane_symbol_get_name(base));
    // sorvane_symbol_add_resolved_target fails an assertion when both symbols are the same, so the
    // self case only sets the symbol on the type.
    if (derived == base)
        sorvane_data_type_set_symbol(type, base);
    else
        bind(type, base, derived);
}

std::string member_type(SorvaneSymbol *s, SorvaneCompareMode mode, const char *name,
                        SorvaneSymbolAccessibility access = ANY) {
    return type_of(sorvane_symbol_lookup_datatype_for_symbol_name(s, mode, name, access));
}

// The cases share one class, and the order of adding the children is part of the test: a search
// takes the first child that fits name, mode and access. The class has no base types, so "-" means
// that none of its children answered.
TEST(SymbolLookup, ChildrenMatchByNameAccessAndMode) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    member(k.get(), "foo", "Foo");
    member(k.get(), "foobar", "FooBar");
    member(k.get(), "bar", "Bar");
    member(k.get(), "hidden", "Private", PRIVATE);
    member(k.get(), "hidden", "Second");
    member(k.get(), "untyped", nullptr);
    // Would be found only if the search went on past the typeless "untyped" added before it.
    member(k.get(), "untyped", "Later");

    struct Case {
        SorvaneCompareMode mode;
        const char *name;
        SorvaneSymbolAccessibility access;
        const char *expected;
    } cases[] = {
        {START_WITH, "foo", ANY, "Foo"},      // the first of foo and foobar
        {START_WITH, "fooba", ANY, "FooBar"},
        {EXACT, "foob", ANY, "-"},
        {START_WITH, "", ANY, "Foo"},         // every name starts with the empty text
        {EXACT, "hidden", ANY, "Private"},
        {EXACT, "hidden", PUBLIC, "Second"},  // the private one is skipped
        {EXACT, "hidden", PROTECTED, "-"},
        {EXACT, "untyped", ANY, "-"},         // a match without a type ends the search
        {EXACT, "missing", ANY, "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(member_type(k.get(), c.mode, c.name, c.access), c.expected)
            << c.name << " mode " << c.mode << " access " << c.access;
}

// The chain is Derived : Mid : Base and the lookups start at Derived. Members reached through a
// base type are offered only when internal or protected, whatever the caller's mask says, and the
// nearest class with a match decides the answer.
TEST(SymbolLookup, BaseTypesOfferInternalAndProtectedMembersOnly) {
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *base = add_child(ns.get(), "Base", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *mid = add_child(ns.get(), "Mid", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *derived = add_child(ns.get(), "Derived", SORVANE_MEMBER_TYPE_CLASS);
    member(base, "pub", "Pub", PUBLIC);
    member(base, "prot", "Prot", PROTECTED);
    member(base, "intern", "Intern", INTERNAL);
    member(base, "shadowed", "FromBase", PROTECTED);
    member(mid, "shadowed", "FromMid", PROTECTED);
    member(mid, "stop", nullptr, PROTECTED);
    member(base, "stop", "NotReached", PROTECTED);
    // An unresolved base type is passed over.
    add_base_type(derived, "Unknown");
    // Mid stands second among Derived's base types, behind the unresolved one, so the lookups
    // below also show that the search goes on after a base type without a symbol.
    derive(derived, mid);
    derive(mid, base);

    // ANY would admit a public member of the class itself, but this one sits in a base.
    EXPECT_EQ(member_type(derived, EXACT, "pub"), "-");
    EXPECT_EQ(member_type(derived, EXACT, "prot"), "Prot");
    EXPECT_EQ(member_type(derived, EXACT, "intern"), "Intern");
    EXPECT_EQ(member_type(derived, EXACT, "shadowed"), "FromMid");
    EXPECT_EQ(member_type(derived, START_WITH, "shad"), "FromMid");
    // The base's own search ends at its typeless match; nothing further down counts.
    EXPECT_EQ(member_type(derived, EXACT, "stop"), "-");
    // The caller's mask applies to the symbol's own children only.
    EXPECT_EQ(member_type(derived, EXACT, "prot", PUBLIC), "Prot");
    // A typeless match in the class itself stops before its bases.
    member(derived, "prot", nullptr);
    EXPECT_EQ(member_type(derived, EXACT, "prot"), "-");
}

// K derives from Left and Right, and both derive from Top. Right's own "shared" is one step from K
// and Top's is two, so a breadth-first search would answer "FromRight"; the expected "FromTop"
// pins the depth-first order.
TEST(SymbolLookup, DiamondOfInterfacesFindsTheFirstPathInOrder) {
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *top = add_child(ns.get(), "Top", SORVANE_MEMBER_TYPE_INTERFACE);
    SorvaneSymbol *left = add_child(ns.get(), "Left", SORVANE_MEMBER_TYPE_INTERFACE);
    SorvaneSymbol *right = add_child(ns.get(), "Right", SORVANE_MEMBER_TYPE_INTERFACE);
    SorvaneSymbol *k = add_child(ns.get(), "K", SORVANE_MEMBER_TYPE_CLASS);
    derive(left, top);
    derive(right, top);
    derive(k, left);
    derive(k, right);
    member(top, "shared", "FromTop", PROTECTED);
    member(right, "shared", "FromRight", PROTECTED);
    member(right, "own", "FromRightOnly", PROTECTED);
    // Depth first: Left, then Left's base Top, before Right.
    EXPECT_EQ(member_type(k, EXACT, "shared"), "FromTop");
    EXPECT_EQ(member_type(k, EXACT, "own"), "FromRightOnly");
}

// Erroneous sources may make base types form a cycle; every lookup still ends.
TEST(SymbolLookup, BaseTypeCyclesEnd) {
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *a = add_child(ns.get(), "A", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *b = add_child(ns.get(), "B", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *self_derived = add_child(ns.get(), "Self", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *c = add_child(ns.get(), "C", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *d = add_child(ns.get(), "D", SORVANE_MEMBER_TYPE_CLASS);
    derive(a, b); // A : B, B : A
    derive(b, a);
    derive(self_derived, self_derived);
    derive(self_derived, self_derived);
    derive(c, d); // C : D, D : C, D : D, with B reachable behind the loop
    derive(d, c);
    derive(d, d);
    // Last in D's list, after C and D itself. A search from C goes to D, has to give up on both
    // ways back into the loop, and must still try B to answer "FromB".
    derive(d, b);
    member(b, "in_b", "FromB", PROTECTED);
    member(a, "in_a", "FromA", PUBLIC);
    member(self_derived, "own", "Own", PROTECTED);
    member(self_derived, "pub", "Pub", PUBLIC);

    EXPECT_EQ(member_type(a, EXACT, "missing"), "-");
    EXPECT_EQ(member_type(a, EXACT, "in_b"), "FromB");
    // From B, A's public member is still not offered, even around the loop.
    EXPECT_EQ(member_type(b, EXACT, "in_a"), "-");
    EXPECT_EQ(member_type(self_derived, EXACT, "missing"), "-");
    EXPECT_EQ(member_type(self_derived, EXACT, "own"), "Own");
    // PRIVATE rules out the public member on the class itself, and coming back to the class as its
    // own base type offers internal and protected members only.
    EXPECT_EQ(member_type(self_derived, EXACT, "pub", PRIVATE), "-");
    EXPECT_EQ(member_type(c, EXACT, "in_b"), "FromB");
    EXPECT_EQ(member_type(c, START_WITH, "nothing"), "-");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_name(a, EXACT, "missing", ANY)), "-");
    // A method inside the cycle: the scope search climbs from m to A and goes on through A's base
    // type to B. For "missing" it has to leave the cycle again and finish the climb before it
    // gives up.
    SorvaneSymbol *m = add_child(a, "m", SORVANE_MEMBER_TYPE_METHOD);
    EXPECT_EQ(type_of(sorvane_symbol_scope_lookup_datatype_for_name(m, EXACT, "in_b")), "FromB");
    EXPECT_EQ(type_of(sorvane_symbol_scope_lookup_datatype_for_name(m, EXACT, "missing")), "-");
}

// A chain far longer than any real hierarchy, and a cycle through all of it: neither
// the stack nor the time may grow with it beyond reason.
TEST(SymbolLookup, LongBaseChainsAndTheirCycle) {
    // K0 : K1 and so on up to K19999. One nested call per base type would mean about 20000 stack
    // frames for "deep", which only the last class has.
    constexpr int n = 20000;
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    std::vector<SorvaneSymbol *> chain;
    for (int i = 0; i < n; i++)
        chain.push_back(add_child(ns.get(), ("K" + std::to_string(i)).c_str(),
                                  SORVANE_MEMBER_TYPE_CLASS));
    for (int i = 0; i + 1 < n; i++) derive(chain[i], chain[i + 1]);
    member(chain[n - 1], "deep", "Deep", PROTECTED);
    EXPECT_EQ(member_type(chain[0], EXACT, "deep"), "Deep");
    // Turns the chain into a ring. The lookup below starts at K1, runs to the end of the chain and
    // on to K0, and must then notice that it has come back to its start.
    derive(chain[n - 1], chain[0]);
    EXPECT_EQ(member_type(chain[1], EXACT, "missing"), "-");
}

// The name "x" is given three times: to a member, a parameter and a local variable, in this order
// of adding. The answers therefore show the order of the search: local variables, then parameters,
// and members only in the combined lookup.
TEST(SymbolLookup, VariablesHideParametersAndIgnoreTheMask) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *m = member(k.get(), "m", "void", PUBLIC, SORVANE_MEMBER_TYPE_METHOD);
    member(m, "x", "Member", PUBLIC);
    member(m, "only_member", "OnlyMember", PUBLIC);
    add_parameter(m, "Param", "x");
    add_parameter(m, "ParamY", "y");
    add_local_variable(m, "Local", "x");
    add_local_variable(m, "LocalLong", "xlong");

    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_variable_name(m, EXACT, "x")), "Local");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_variable_name(m, EXACT, "y")), "ParamY");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_variable_name(m, START_WITH, "xl")),
              "LocalLong");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_variable_name(m, EXACT, "only_member")),
              "-");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_local_variable(m, "x")), "Local");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_local_variable(m, "y")), "-");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_local_variable(m, "xl")), "-");
    // Variables first; the mask filters members only.
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_name(m, EXACT, "x", PRIVATE)), "Local");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_name(m, EXACT, "only_member", PRIVATE)),
              "-");
    EXPECT_EQ(type_of(sorvane_symbol_lookup_datatype_for_name(m, EXACT, "only_member", PUBLIC)),
              "OnlyMember");
}

// The default constructor is the creation method named "new". One under another name does not
// count, so the first call, made while only with_name exists, gives null. The plain method "new"
// must not be taken for it either, hence the comparison by pointer.
TEST(SymbolLookup, ChildAndDefaultConstructorByExactName) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *with_name = add_child(k.get(), "with_name", SORVANE_MEMBER_TYPE_CREATION_METHOD);
    EXPECT_EQ(sorvane_symbol_get_default_constructor(k.get()), nullptr);
    SorvaneSymbol *ctor = add_child(k.get(), "new", SORVANE_MEMBER_TYPE_CREATION_METHOD);
    add_child(k.get(), "new", SORVANE_MEMBER_TYPE_METHOD);

    SymbolPtr found(sorvane_symbol_get_default_constructor(k.get()));
    EXPECT_EQ(found.get(), ctor);
    // A new reference: the class's and ours.
    EXPECT_EQ(G_OBJECT(ctor)->ref_count, 2u);
    SymbolPtr child(sorvane_symbol_lookup_child(k.get(), "with_name"));
    EXPECT_EQ(child.get(), with_name);
    EXPECT_EQ(sorvane_symbol_lookup_child(k.get(), "with"), nullptr);
    SymbolPtr leaf = make_symbol("leaf", SORVANE_MEMBER_TYPE_FIELD);
    EXPECT_EQ(sorvane_symbol_lookup_child(leaf.get(), "x"), nullptr);
    EXPECT_EQ(sorvane_symbol_get_default_constructor(leaf.get()), nullptr);
}

// Source files read their modification time on creation: give them real files.
class ScopeLookup : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = g_dir_make_tmp("sorvane-lookup-XXXXXX", nullptr);
        ASSERT_NE(dir_, nullptr);
    }
    void TearDown() override {
        // The model goes first, while its files still exist. The files must go before the
        // directory, since only an empty directory can be removed, and dir_ is freed after its
        // last use.
        dom.reset();
        for (const std::string &p : paths_) g_unlink(p.c_str());
        g_rmdir(dir_);
        g_free(dir_);
    }
    // Creates an empty file in the test's directory and remembers its path for TearDown. A test
    // has to call this before it declares a symbol in the file.
    std::string file(const char *name) {
        std::string path = std::string(dir_) + "/" + name;
        g_file_set_contents(path.c_str(), "", 0, nullptr);
        paths_.push_back(path);
        return path;
    }
    // Opens `ns` in `filename` with a resolved using directive.
    void open_in(const std::string &filename, SorvaneSymbol *ns) {
        // The directive starts with just a name; setting its symbol makes it count, since the
        // scope search skips a directive without one. The reference held here ends with the
        // function.
        DataTypePtr directive(sorvane_source_file_add_using_directive(
            file_of(dom.get(), filename.c_str()), sorvane_symbol_get_name(ns)));
        sorvane_data_type_set_symbol(directive.get(), ns);
    }

    CodeDomPtr dom = make_code_dom();

private:
    gchar *dir_ = nullptr;
    std::vector<std::string> paths_;
};

// The scope search has two rounds. It first climbs from m through K to the root, looking at
// variables and members, and only then tries the using directives of the files these symbols are
// declared in, K's file before m's. "Shared" is in both opened namespaces, so its answer shows
// which file comes first.
TEST_F(ScopeLookup, ClimbsThenSearchesUsingDirectivesOutermostFirst) {
    std::string a = file("a.vala"), b = file("b.vala");
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *lib = add_declared(dom.get(), root, "Lib", SORVANE_MEMBER_TYPE_NAMESPACE, a.c_str());
    SorvaneSymbol *other = add_declared(dom.get(), root, "Other", SORVANE_MEMBER_TYPE_NAMESPACE, a.c_str());
    member(lib, "Widget", "Lib.Widget", PUBLIC, SORVANE_MEMBER_TYPE_CLASS);
    member(lib, "Shared", "Lib.Shared", PUBLIC, SORVANE_MEMBER_TYPE_CLASS);
    member(lib, "Secret", "Lib.Secret", PRIVATE, SORVANE_MEMBER_TYPE_CLASS);
    member(other, "Shared", "Other.Shared", PUBLIC, SORVANE_MEMBER_TYPE_CLASS);
    member(other, "Gadget", "Other.Gadget", PUBLIC, SORVANE_MEMBER_TYPE_CLASS);

    // K lives in a.vala (using Other); its method is also declared in b.vala (using Lib).
    SorvaneSymbol *k = add_declared(dom.get(), root, "K", SORVANE_MEMBER_TYPE_CLASS, a.c_str());
    SorvaneSymbol *m = add_declared(dom.get(), k, "m", SORVANE_MEMBER_TYPE_METHOD, b.c_str());
    member(k, "field", "int", PRIVATE);
    member(k, "Gadget", "K.Gadget", PRIVATE);
    add_local_variable(m, "string", "local");
    open_in(a, other);
    open_in(b, lib);

    auto scope = [&](const char *name, SorvaneCompareMode mode = EXACT) {
        return type_of(sorvane_symbol_scope_lookup_datatype_for_name(m, mode, name));
    };
    EXPECT_EQ(scope("local"), "string");
    EXPECT_EQ(scope("field"), "int");           // the enclosing class, any access
    EXPECT_EQ(scope("Widget"), "Lib.Widget");   // the method's own file
    EXPECT_EQ(scope("Wid", START_WITH), "Lib.Widget");
    EXPECT_EQ(scope("Gadget"), "K.Gadget");     // the tree before any directive
    EXPECT_EQ(scope("Shared"), "Other.Shared"); // the class's file before the method's
    EXPECT_EQ(scope("Secret"), "-");            // private members of an opened namespace
    EXPECT_EQ(scope("missing"), "-");
}

// The scope search has to step over a directive with no symbol behind it and a source reference
// with no file. K also has a proper reference into a.vala, so the directive is within reach of the
// search.
TEST_F(ScopeLookup, UnresolvedDirectivesAndFilelessReferencesAreSkipped) {
    std::string a = file("a.vala");
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *k = add_declared(dom.get(), root, "K", SORVANE_MEMBER_TYPE_CLASS, a.c_str());
    DataTypePtr unresolved(
        sorvane_source_file_add_using_directive(file_of(dom.get(), a.c_str()), "Nowhere"));
    SourceReferencePtr loose(sorvane_source_reference_new());
    sorvane_symbol_add_source_reference(k, loose.get());
    EXPECT_EQ(type_of(sorvane_symbol_scope_lookup_datatype_for_name(k, EXACT, "x")), "-");
    sorvane_symbol_remove_source_reference(k, loose.get());
}

// A null argument ends the call with a critical message and a null result. The expected list
// follows the order of the calls, one entry for one call, so a call that reported twice or not at
// all would break the comparison.
TEST(SymbolLookup, NullArgumentsAreRefused) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    LogCapture log;
    EXPECT_EQ(sorvane_symbol_lookup_child(nullptr, "x"), nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_child(k.get(), nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_local_variable(k.get(), nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_datatype_for_variable_name(k.get(), EXACT, nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_datatype_for_symbol_name(k.get(), EXACT, nullptr, ANY), nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_datatype_for_name(nullptr, EXACT, "x", ANY), nullptr);
    EXPECT_EQ(sorvane_symbol_scope_lookup_datatype_for_name(k.get(), EXACT, nullptr), nullptr);
    EXPECT_EQ(sorvane_symbol_get_default_constructor(nullptr), nullptr);
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_symbol_lookup_child: assertion 'self != NULL' failed",
                  "sorvane_symbol_lookup_child: assertion 'name != NULL' failed",
                  "sorvane_symbol_lookup_local_variable: assertion 'name != NULL' failed",
                  "sorvane_symbol_lookup_datatype_for_variable_name: assertion 'name != NULL' failed",
                  "sorvane_symbol_lookup_datatype_for_symbol_name: assertion 'name != NULL' failed",
                  "sorvane_symbol_lookup_datatype_for_name: assertion 'self != NULL' failed",
                  "sorvane_symbol_scope_lookup_datatype_for_name: assertion 'name != NULL' failed",
                  "sorvane_symbol_get_default_constructor: assertion 'self != NULL' failed",
              }));
}

} // namespace
