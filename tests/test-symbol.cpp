// The symbol: identity, the tree and its counters, properties and notifications, the
// member lists, resolution links, source references and the teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

using Strings = std::vector<std::string>;

// ---- identity -----------------------------------------------------------------------------

TEST(SymbolIdentity, RootAndDefaults) {
    SymbolPtr root(sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE));
    EXPECT_TRUE(sorvane_symbol_get_is_root(root.get()));
    EXPECT_EQ(sorvane_symbol_get_fully_qualified_name(root.get()), nullptr);
    EXPECT_EQ(sorvane_symbol_get_name(root.get()), nullptr);

    // A new symbol starts with internal access and instance binding. Lists it does not have yet
    // read as null, not as empty lists, so a null from get_children goes together with a false
    // has_children.
    SymbolPtr s(sorvane_symbol_new("foo", SORVANE_MEMBER_TYPE_METHOD));
    EXPECT_FALSE(sorvane_symbol_get_is_root(s.get()));
    EXPECT_EQ(sorvane_symbol_get_access(s.get()), SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL);
    EXPECT_EQ(s->binding, SORVANE_MEMBER_BINDING_INSTANCE);
    EXPECT_EQ(sorvane_symbol_get_member_type(s.get()), SORVANE_MEMBER_TYPE_METHOD);
    EXPECT_FALSE(s->is_virtual || s->is_abstract || s->overrides);
    EXPECT_FALSE(sorvane_symbol_get_has_children(s.get()));
    EXPECT_EQ(sorvane_symbol_get_children(s.get()), nullptr);
    EXPECT_EQ(s->static_child_count, 0);
    EXPECT_EQ(s->creation_method_child_count, 0);
    EXPECT_EQ(sorvane_symbol_get_parent(s.get()), nullptr);
    EXPECT_EQ(sorvane_symbol_get_return_type(s.get()), nullptr);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(s.get()), nullptr);

    s->binding = SORVANE_MEMBER_BINDING_STATIC;
    EXPECT_TRUE(sorvane_symbol_get_is_static(s.get()));
    // ANY reads as static although it is not the STATIC value itself, and CLASS does not. A plain
    // comparison with STATIC inside the getter would fail the next line.
    s->binding = SorvaneMemberBinding(SORVANE_MEMBER_BINDING_ANY);
    EXPECT_TRUE(sorvane_symbol_get_is_static(s.get()));
    s->binding = SORVANE_MEMBER_BINDING_CLASS;
    EXPECT_FALSE(sorvane_symbol_get_is_static(s.get()));
}

// The name is put together from the parent links at the time of the call. The root has no name and
// adds nothing, so baz under Foo under Bar gives "Bar.Foo.baz".
TEST(SymbolIdentity, FullyQualifiedNameFollowsTheTreeLive) {
    SymbolPtr root(sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE));
    SorvaneSymbol *bar = add_child(root.get(), "Bar", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *foo = add_child(bar, "Foo", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *baz = add_child(foo, "baz", SORVANE_MEMBER_TYPE_METHOD);
    EXPECT_EQ(fqn(bar), "Bar");
    EXPECT_EQ(fqn(foo), "Bar.Foo");
    EXPECT_EQ(fqn(baz), "Bar.Foo.baz");

    // Never cached: re-parenting shows at once.
    sorvane_symbol_set_parent(baz, bar);
    // set_parent moves only the upward link. foo's child list still holds baz, and that keeps baz
    // alive here, even while its parent is null.
    EXPECT_EQ(fqn(baz), "Bar.baz");
    sorvane_symbol_set_parent(baz, nullptr);
    EXPECT_EQ(fqn(baz), "baz");
    sorvane_symbol_set_parent(baz, foo);

    // A parentless symbol, and the property, read the same way.
    gchar *via_property = nullptr;
    g_object_get(baz, "fully-qualified-name", &via_property, nullptr);
    EXPECT_EQ(take_string(via_property), "Bar.Foo.baz");
}

TEST(SymbolIdentity, DisplayNameFallsBackToName) {
    SymbolPtr s(sorvane_symbol_new("Foo", SORVANE_MEMBER_TYPE_CLASS));
    // Counts the two set calls below. Clearing the display name with null notifies like setting
    // it; reading it does not, not even when the getter falls back to the name.
    NotifyCounter notified(s.get(), "display-name");
    EXPECT_STREQ(sorvane_symbol_get_display_name(s.get()), "Foo");
    sorvane_symbol_set_display_name(s.get(), "Foo<T>");
    EXPECT_STREQ(sorvane_symbol_get_display_name(s.get()), "Foo<T>");
    EXPECT_STREQ(sorvane_symbol_get_name(s.get()), "Foo");
    sorvane_symbol_set_display_name(s.get(), nullptr);
    EXPECT_STREQ(sorvane_symbol_get_display_name(s.get()), "Foo");
    EXPECT_EQ(notified.count(), 2);
}

// Two separate signals answer with the very same data type, compared by pointer, and it is the one
// kept in the predefined symbols. The method at the end has no such shared type and answers with
// its return type.
TEST(SymbolIdentity, SignalsShareThePredefinedSignalType) {
    SymbolPtr a(sorvane_symbol_new("changed", SORVANE_MEMBER_TYPE_SIGNAL));
    SymbolPtr b(sorvane_symbol_new("clicked", SORVANE_MEMBER_TYPE_SIGNAL));
    SorvaneDataType *type = sorvane_symbol_get_symbol_type(a.get());
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(sorvane_data_type_get_type_name(type), "#signal");
    EXPECT_EQ(sorvane_symbol_get_symbol_type(b.get()), type);
    ASSERT_NE(sorvane_utils_symbols__predefined, nullptr);
    EXPECT_EQ(type, sorvane_utils_symbols__predefined->signal_type);

    // Others fall back to their return type.
    SymbolPtr m(sorvane_symbol_new("run", SORVANE_MEMBER_TYPE_METHOD));
    SorvaneDataType *ret = set_return_type(m.get(), "int");
    EXPECT_EQ(sorvane_symbol_get_symbol_type(m.get()), ret);
}

TEST(SymbolIdentity, VoidAndEllipsisExistOnceTheClassIsUsed) {
    // Creating a symbol sets up the class, and with it the two shared symbols. Without this line
    // the pointers could still be null when the test runs on its own.
    SymbolPtr s(sorvane_symbol_new("x", SORVANE_MEMBER_TYPE_FIELD));
    ASSERT_NE(sorvane_symbol_VOID, nullptr);
    ASSERT_NE(sorvane_symbol_ELLIPSIS, nullptr);
    auto *v = reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID);
    EXPECT_STREQ(sorvane_symbol_get_name(v), "void");
    EXPECT_EQ(sorvane_symbol_get_member_type(v), SORVANE_MEMBER_TYPE_VOID);
    SymbolPtr t(sorvane_symbol_new("y", SORVANE_MEMBER_TYPE_FIELD));
    EXPECT_EQ(reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID), v);
}

// ---- the tree and its counters ---------------------------------------------------------------

struct Tree {
    // The members are initialised in the order they stand, and ns and cls need the one before them
    // as parent, so the three cannot be reordered. Only root is owned; ns and cls are borrowed
    // from the tree and end with it, or earlier when a test takes them out.
    SymbolPtr root{sorvane_symbol_new(nullptr, SORVANE_MEMBER_TYPE_NONE)};
    SorvaneSymbol *ns = add_child(root.get(), "N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *cls = add_child(ns, "K", SORVANE_MEMBER_TYPE_CLASS);
};

// A counter change travels up the parent chain by the same amount. Two static methods in K make 2
// in K and 2 in N, and taking one out leaves 1 in K and 1 at the root.
TEST(SymbolTree, StaticChildRaisesAncestorsAndRemovalLowersThem) {
    Tree t;
    SymbolPtr m = make_symbol("make", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                              SORVANE_MEMBER_BINDING_STATIC);
    sorvane_symbol_add_child(t.cls, m.get());
    EXPECT_EQ(sorvane_symbol_get_parent(m.get()), t.cls);
    EXPECT_EQ(t.cls->static_child_count, 1);
    EXPECT_EQ(t.ns->static_child_count, 1);
    EXPECT_EQ(t.root->static_child_count, 1);
    EXPECT_TRUE(sorvane_symbol_get_has_static_child(t.cls));
    add_child(t.cls, "other", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
              SORVANE_MEMBER_BINDING_STATIC);
    EXPECT_EQ(t.cls->static_child_count, 2);
    EXPECT_EQ(t.ns->static_child_count, 2);

    sorvane_symbol_remove_child(t.cls, m.get());
    EXPECT_EQ(sorvane_symbol_get_parent(m.get()), nullptr);
    EXPECT_EQ(t.cls->static_child_count, 1);
    EXPECT_EQ(t.root->static_child_count, 1);
    EXPECT_EQ(child_names(t.cls), Strings{"other"});
}

// The counter for creation methods follows the same path upward. Once the last child is gone the
// list itself is dropped, so the getter gives null, as it does for a symbol that never had
// children.
TEST(SymbolTree, EmptiedChildrenListBecomesAbsent) {
    Tree t;
    SymbolPtr m = make_symbol("create", SORVANE_MEMBER_TYPE_CREATION_METHOD);
    sorvane_symbol_add_child(t.cls, m.get());
    EXPECT_EQ(t.cls->creation_method_child_count, 1);
    EXPECT_EQ(t.ns->creation_method_child_count, 1);
    EXPECT_TRUE(sorvane_symbol_get_has_creation_method_child(t.cls));
    sorvane_symbol_remove_child(t.cls, m.get());
    EXPECT_EQ(t.cls->creation_method_child_count, 0);
    EXPECT_EQ(t.ns->creation_method_child_count, 0);
    EXPECT_EQ(sorvane_symbol_get_children(t.cls), nullptr);
    EXPECT_FALSE(sorvane_symbol_get_has_children(t.cls));
}

// add_child does not look for duplicates. The two listings of one static method count separately,
// which makes 2, and one removal takes out one listing and one count.
TEST(SymbolTree, SameChildTwiceIsListedTwice) {
    Tree t;
    SymbolPtr m = make_symbol("s", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                              SORVANE_MEMBER_BINDING_STATIC);
    sorvane_symbol_add_child(t.cls, m.get());
    sorvane_symbol_add_child(t.cls, m.get());
    EXPECT_EQ(child_names(t.cls), (Strings{"s", "s"}));
    EXPECT_EQ(t.cls->static_child_count, 2);
    sorvane_symbol_remove_child(t.cls, m.get());
    EXPECT_EQ(child_names(t.cls), Strings{"s"});
    EXPECT_EQ(t.cls->static_child_count, 1);
}

// K had 0, so setting 3 adds a difference of 3 to N and to the root as well. The single call gives
// one notification on each of the three levels.
TEST(SymbolTree, CounterSetterPropagatesTheDifferenceAndNotifiesEachLevel) {
    Tree t;
    NotifyCounter on_root(t.root.get(), "static-child-count");
    NotifyCounter on_ns(t.ns, "static-child-count");
    NotifyCounter on_cls(t.cls, "static-child-count");
    sorvane_symbol_set_static_child_count(t.cls, 3);
    EXPECT_EQ(t.cls->static_child_count, 3);
    EXPECT_EQ(t.ns->static_child_count, 3);
    EXPECT_EQ(t.root->static_child_count, 3);
    EXPECT_EQ(on_root.count(), 1);
    EXPECT_EQ(on_ns.count(), 1);
    EXPECT_EQ(on_cls.count(), 1);

    g_object_set(t.cls, "creation-method-child-count", 2, nullptr);
    EXPECT_EQ(t.root->creation_method_child_count, 2);
}

TEST(SymbolTree, CountersAreNotExactCounts) {
    // A class that got its static methods before it joined the namespace counts once,
    // and losing both takes the namespace below zero.
    Tree t;
    // L counts 2 by itself before it has a parent. When it joins, N goes up by 1 for a child that
    // has static children, not by 2. The two removals then send a difference of -1 upward each,
    // which takes N from 1 to 0 and on to -1.
    SymbolPtr k = make_symbol("L", SORVANE_MEMBER_TYPE_CLASS);
    SymbolPtr a = make_symbol("a", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                              SORVANE_MEMBER_BINDING_STATIC);
    SymbolPtr b = make_symbol("b", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                              SORVANE_MEMBER_BINDING_STATIC);
    sorvane_symbol_add_child(k.get(), a.get());
    sorvane_symbol_add_child(k.get(), b.get());
    sorvane_symbol_add_child(t.ns, k.get());
    EXPECT_EQ(t.ns->static_child_count, 1);
    sorvane_symbol_remove_child(k.get(), a.get());
    EXPECT_EQ(t.ns->static_child_count, 0);
    sorvane_symbol_remove_child(k.get(), b.get());
    EXPECT_EQ(t.ns->static_child_count, -1);
    // A negative counter reads as no static child; a test for non-zero inside the getter would say
    // yes here.
    EXPECT_FALSE(sorvane_symbol_get_has_static_child(t.ns));
}

TEST(SymbolTree, RemovingANonChildStillClearsOnlyItsOwnParentLink) {
    Tree t;
    SorvaneSymbol *other = add_child(t.ns, "Other", SORVANE_MEMBER_TYPE_CLASS);
    // K has no such child, so the call must leave both N's list and Other's parent link as they
    // were. Clearing the link would leave Other listed in N without a parent.
    sorvane_symbol_remove_child(t.cls, other);
    EXPECT_EQ(sorvane_symbol_get_parent(other), t.ns);
    EXPECT_EQ(child_names(t.ns), (Strings{"K", "Other"}));
}

// The five calls run one after the other on the same tree, where N holds K and K holds m. The
// checks after the loop show that the refusals left nothing behind: no added child, no changed
// parent and no entry in either link list.
TEST(SymbolTree, SelfReferencesAndCyclesAreRefused) {
    Tree t;
    SorvaneSymbol *m = add_child(t.cls, "m", SORVANE_MEMBER_TYPE_METHOD);
    struct Case {
        std::function<void()> call;
        const char *critical;
    } cases[] = {
        {[&] { sorvane_symbol_add_child(t.cls, t.cls); },
         "sorvane_symbol_add_child: assertion 'child != self' failed"},
        {[&] { sorvane_symbol_set_parent(t.cls, t.cls); },
         "sorvane_symbol_set_parent: assertion 'value != self' failed"},
        {[&] { sorvane_symbol_add_resolved_target(t.cls, t.cls); },
         "sorvane_symbol_add_resolved_target: assertion 'resolve_target != self' failed"},
        // An ancestor as a child, or a descendant as the parent, would close a loop.
        {[&] { sorvane_symbol_add_child(m, t.ns); },
         "sorvane_symbol_add_child: assertion 'child is not an ancestor of self' failed"},
        {[&] { sorvane_symbol_set_parent(t.ns, m); },
         "sorvane_symbol_set_parent: assertion 'value is not a descendant of self' failed"},
    };
    for (const Case &c : cases) {
        LogCapture log;
        c.call();
        EXPECT_EQ(log.criticals(), Strings{c.critical});
    }
    EXPECT_EQ(child_names(t.cls), Strings{"m"});
    EXPECT_EQ(child_names(m), Strings{});
    EXPECT_EQ(sorvane_symbol_get_parent(t.cls), t.ns);
    EXPECT_EQ(sorvane_symbol_get_parent(t.ns), t.root.get());
    EXPECT_EQ(t.cls->resolved_targets, nullptr);
    EXPECT_EQ(t.cls->resolve_targets, nullptr);
    // The name is built by walking up the parents, so a loop among them would keep this call from
    // ending.
    EXPECT_EQ(fqn(m), "N.K.m");
}

// A null argument makes the function return early with one message. The message carries the
// parameter's name as written inside the library, such as "par" or "resolve_target", so renaming a
// parameter there changes the expected text here.
TEST(SymbolTree, NullArgumentsAreReportedByName) {
    SymbolPtr s(sorvane_symbol_new("s", SORVANE_MEMBER_TYPE_CLASS));
    struct Case {
        std::function<void()> call;
        const char *critical;
    } cases[] = {
        {[] { sorvane_symbol_get_name(nullptr); },
         "sorvane_symbol_get_name: assertion 'self != NULL' failed"},
        {[] { EXPECT_EQ(sorvane_symbol_get_member_type(nullptr), SORVANE_MEMBER_TYPE_NONE); },
         "sorvane_symbol_get_member_type: assertion 'self != NULL' failed"},
        {[&] { sorvane_symbol_add_child(s.get(), nullptr); },
         "sorvane_symbol_add_child: assertion 'child != NULL' failed"},
        {[&] { sorvane_symbol_remove_child(s.get(), nullptr); },
         "sorvane_symbol_remove_child: assertion 'child != NULL' failed"},
        {[&] { sorvane_symbol_add_parameter(s.get(), nullptr); },
         "sorvane_symbol_add_parameter: assertion 'par != NULL' failed"},
        {[&] { sorvane_symbol_remove_local_variable(s.get(), nullptr); },
         "sorvane_symbol_remove_local_variable: assertion 'variable != NULL' failed"},
        {[&] { sorvane_symbol_add_base_type(s.get(), nullptr); },
         "sorvane_symbol_add_base_type: assertion 'type != NULL' failed"},
        {[&] { sorvane_symbol_add_source_reference(s.get(), nullptr); },
         "sorvane_symbol_add_source_reference: assertion 'reference != NULL' failed"},
        {[&] { sorvane_symbol_lookup_source_reference_filename(s.get(), nullptr); },
         "sorvane_symbol_lookup_source_reference_filename: assertion 'filename != NULL' failed"},
        {[&] { sorvane_symbol_lookup_source_reference_sourcefile(s.get(), nullptr); },
         "sorvane_symbol_lookup_source_reference_sourcefile: assertion 'source != NULL' failed"},
        {[&] { sorvane_symbol_remove_resolved_target(s.get(), nullptr); },
         "sorvane_symbol_remove_resolved_target: assertion 'resolve_target != NULL' failed"},
        {[] { sorvane_symbol_destroy_thyself(nullptr); },
         "sorvane_symbol_destroy_thyself: assertion 'self != NULL' failed"},
    };
    for (const Case &c : cases) {
        LogCapture log;
        c.call();
        EXPECT_EQ(log.criticals(), Strings{c.critical});
    }
    EXPECT_FALSE(sorvane_symbol_get_has_children(s.get()));
    EXPECT_FALSE(sorvane_symbol_get_has_parameters(s.get()));
}

// ---- properties -----------------------------------------------------------------------------

TEST(SymbolProperties, TableIsNumberedInOrderWithTheRightAccess) {
    // The position matters: the property with id n must be called names[n - 1], so "parent" has id
    // 1 and "has-specialized-symbols" has id 36. A property put in the middle shifts the ids after
    // it, and with them the numbers in writable.
    const char *names[] = {
        "parent", "children", "resolved-targets", "generic-parent", "name",
        "fully-qualified-name", "return-type", "member-type", "source-references", "parameters",
        "local-variables", "base-types", "generic-type-arguments", "is-generic-type-argument",
        "access", "is-root", "symbol-type", "static-child-count", "creation-method-child-count",
        "has-children", "has-resolved-targets", "has-parameters", "has-generic-type-arguments",
        "has-local-variables", "has-base-types", "has-source-references", "has-static-child",
        "has-creation-method-child", "is-static", "description", "markup-description", "info",
        "display-name", "access-string", "binding-string", "has-specialized-symbols",
    };
    // These are ids, not indexes: 4 is "generic-parent" and 33 is "display-name". Properties
    // missing here must be read-only, "name" with id 5 among them.
    const std::vector<int> writable = {1, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 33};
    // Taking a reference makes sure the class exists with its properties installed, even if no
    // symbol was created before. It is given back at the end, after the last property spec has
    // been read.
    auto *klass = static_cast<GObjectClass *>(g_type_class_ref(SORVANE_TYPE_SYMBOL));
    guint n = 0;
    GParamSpec **specs = g_object_class_list_properties(klass, &n);
    ASSERT_EQ(n, 36u);
    for (guint i = 0; i < n; ++i) {
        GParamSpec *p = specs[i];
        // The id inside the spec picks the expected name, so the order of the returned array does
        // not matter. The two fatal range checks keep id - 1 inside the table.
        int id = int(p->param_id);
        ASSERT_GE(id, 1);
        ASSERT_LE(id, 36);
        EXPECT_STREQ(g_param_spec_get_name(p), names[id - 1]);
        EXPECT_STREQ(g_param_spec_get_nick(p), names[id - 1]);
        EXPECT_STREQ(g_param_spec_get_blurb(p), names[id - 1]);
        bool w = std::find(writable.begin(), writable.end(), id) != writable.end();
        EXPECT_EQ((p->flags & G_PARAM_WRITABLE) != 0, w) << names[id - 1];
        EXPECT_TRUE(p->flags & G_PARAM_READABLE);
    }
    g_free(specs);
    EXPECT_EQ(G_PARAM_SPEC_VALUE_TYPE(g_object_class_find_property(klass, "children")), VALA_TYPE_LIST);
    EXPECT_EQ(G_PARAM_SPEC_VALUE_TYPE(g_object_class_find_property(klass, "return-type")),
              SORVANE_TYPE_DATA_TYPE);
    EXPECT_EQ(G_PARAM_SPEC_VALUE_TYPE(g_object_class_find_property(klass, "access")),
              SORVANE_TYPE_SYMBOL_ACCESSIBILITY);
    g_type_class_unref(klass);
}

TEST(SymbolProperties, ReadAndWriteThroughTheObjectSystem) {
    Tree t;
    SorvaneSymbol *m = add_child(t.cls, "m", SORVANE_MEMBER_TYPE_METHOD);
    g_object_set(m, "access", SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC, "member-type",
                 SORVANE_MEMBER_TYPE_FIELD, "display-name", "shown", nullptr);
    // g_object_get writes through these addresses without checking their types, so the variables
    // must have the size of the property values. access starts at 0 and has_children at TRUE,
    // unlike the values expected, so a read that wrote nothing would show.
    guint access = 0;
    int member_type = 0;
    gchar *display = nullptr;
    SorvaneSymbol *parent = nullptr;
    gboolean has_children = TRUE;
    g_object_get(m, "access", &access, "member-type", &member_type, "display-name", &display,
                 "parent", &parent, "has-children", &has_children, nullptr);
    EXPECT_EQ(access, 8u);
    EXPECT_EQ(member_type, SORVANE_MEMBER_TYPE_FIELD);
    EXPECT_EQ(take_string(display), "shown");
    EXPECT_EQ(parent, t.cls);
    // The object system returned a new reference to the parent. Without this call K would stay
    // alive beyond the tree.
    g_object_unref(parent);
    EXPECT_FALSE(has_children);

    // Lists are handed out with a new reference; data types go through the setter.
    ValaList *children = nullptr;
    g_object_get(t.cls, "children", &children, nullptr);
    ASSERT_EQ(children, sorvane_symbol_get_children(t.cls));
    vala_iterable_unref(children);
    DataTypePtr type = make_type("int");
    g_object_set(m, "return-type", type.get(), nullptr);
    EXPECT_EQ(sorvane_symbol_get_return_type(m), type.get());
}

// The values set are the ones the symbol already has, yet both calls notify. A setter that
// returned early for an unchanged value would give 0 instead of 2. A listener thus cannot take a
// notification as proof of a change.
TEST(SymbolProperties, SettersNotifyOnEveryCall) {
    SymbolPtr s(sorvane_symbol_new("s", SORVANE_MEMBER_TYPE_FIELD));
    struct Case {
        const char *property;
        std::function<void()> set;
    } cases[] = {
        {"member-type", [&] { sorvane_symbol_set_member_type(s.get(), SORVANE_MEMBER_TYPE_FIELD); }},
        {"access", [&] { sorvane_symbol_set_access(s.get(), SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL); }},
        {"parent", [&] { sorvane_symbol_set_parent(s.get(), nullptr); }},
        {"return-type", [&] { sorvane_symbol_set_return_type(s.get(), nullptr); }},
        {"parameters", [&] { sorvane_symbol_set_parameters(s.get(), nullptr); }},
        {"local-variables", [&] { sorvane_symbol_set_local_variables(s.get(), nullptr); }},
        {"base-types", [&] { sorvane_symbol_set_base_types(s.get(), nullptr); }},
        {"source-references", [&] { sorvane_symbol_set_source_references(s.get(), nullptr); }},
        {"static-child-count", [&] { sorvane_symbol_set_static_child_count(s.get(), 0); }},
    };
    for (const Case &c : cases) {
        NotifyCounter notified(s.get(), c.property);
        c.set();
        c.set();
        EXPECT_EQ(notified.count(), 2) << c.property;
    }
}

// ---- member lists ----------------------------------------------------------------------------

TEST(SymbolMembers, DataTypeListsAreCreatedOnceAndDroppedWhenEmptied) {
    SymbolPtr s(sorvane_symbol_new("f", SORVANE_MEMBER_TYPE_METHOD));
    // The property notifies when the list comes into being and when it is dropped, not when it
    // grows or shrinks in between. Two parameters in and both out again give 2, not 4.
    NotifyCounter notified(s.get(), "parameters");
    SorvaneDataType *a = add_parameter(s.get(), "string", "a");
    SorvaneDataType *b = add_parameter(s.get(), "int", "b");
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_parameters(s.get())),
              (std::vector<SorvaneDataType *>{a, b}));
    DataTypePtr keep(sorvane_data_type_ref(b));
    sorvane_symbol_remove_parameter(s.get(), a);
    sorvane_symbol_remove_parameter(s.get(), b);
    EXPECT_EQ(notified.count(), 2);
    EXPECT_FALSE(sorvane_symbol_get_has_parameters(s.get()));
    EXPECT_EQ(sorvane_symbol_get_parameters(s.get()), nullptr);

    // Removing what is not there changes nothing, and an absent list stays absent.
    sorvane_symbol_remove_parameter(s.get(), keep.get());
    EXPECT_EQ(notified.count(), 2);

    SorvaneDataType *x = add_local_variable(s.get(), "int", "x");
    EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_local_variables(s.get())),
              std::vector<SorvaneDataType *>{x});
    sorvane_symbol_remove_local_variable(s.get(), keep.get());
    EXPECT_TRUE(sorvane_symbol_get_has_local_variables(s.get()));
}

// The member lists are kept compact until a caller asks for them: whatever the number of
// elements and whenever the list is asked for, it holds them in order, keeps being the
// list handed out, and is dropped when emptied.
TEST(SymbolMembers, ListsReadTheSameWhenAskedForAtAnyPoint) {
    // The two loops make 20 cases: 1 to 5 elements, with the list asked for after none, some or
    // all of them are added. With 3 elements asked after 1, the list is handed out holding p0, and
    // p1 and p2 have to show up in that same list.
    for (int n = 1; n <= 5; ++n) {
        for (int ask_after = 0; ask_after <= n; ++ask_after) {
            SCOPED_TRACE(testing::Message() << n << " elements, asked after " << ask_after);
            SymbolPtr s(sorvane_symbol_new("f", SORVANE_MEMBER_TYPE_METHOD));
            NotifyCounter notified(s.get(), "parameters");
            std::vector<SorvaneDataType *> added;
            // Owns the children, so they outlive their removal and their parent links and
            // reference counts can be read at the end. child_order only borrows them.
            std::vector<SymbolPtr> children;
            std::vector<SorvaneSymbol *> child_order;
            ValaList *asked = nullptr, *asked_children = nullptr;
            for (int i = 0; i <= n; ++i) {
                if (i == ask_after) {
                    asked = sorvane_symbol_get_parameters(s.get());
                    asked_children = sorvane_symbol_get_children(s.get());
                }
                if (i == n) break;
                added.push_back(add_parameter(s.get(), "int", ("p" + std::to_string(i)).c_str()));
                children.emplace_back(sorvane_symbol_new(("c" + std::to_string(i)).c_str(),
                                                         SORVANE_MEMBER_TYPE_FIELD));
                sorvane_symbol_add_child(s.get(), children.back().get());
                child_order.push_back(children.back().get());
            }
            EXPECT_EQ(notified.count(), 1);
            ValaList *list = sorvane_symbol_get_parameters(s.get());
            EXPECT_EQ(items<SorvaneDataType>(list), added);
            EXPECT_EQ(items<SorvaneSymbol>(sorvane_symbol_get_children(s.get())), child_order);
            // Asked before the first add, there is no list yet and the pointer is null, so only a
            // list that was really handed out is compared.
            if (asked) EXPECT_EQ(asked, list);
            if (asked_children) EXPECT_EQ(asked_children, sorvane_symbol_get_children(s.get()));

            // Out of the middle first, then the rest from the front.
            DataTypePtr middle(sorvane_data_type_ref(added[n / 2]));
            // With 5 elements the index is 2 and p2 goes first; with one element, index 0 is the
            // only one and the list is empty from here on. The reference in middle keeps the
            // pointer usable after the removal, and the count of 1 below shows that the symbol
            // gave up its own.
            sorvane_symbol_remove_parameter(s.get(), middle.get());
            sorvane_symbol_remove_child(s.get(), child_order[n / 2]);
            added.erase(added.begin() + n / 2);
            child_order.erase(child_order.begin() + n / 2);
            EXPECT_EQ(middle->ref_count, 1);
            EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_parameters(s.get())), added);
            EXPECT_EQ(items<SorvaneSymbol>(sorvane_symbol_get_children(s.get())), child_order);
            while (!added.empty()) {
                // The pointer in added is borrowed and may be dead after this call, so it is only
                // erased from then on, not read.
                sorvane_symbol_remove_parameter(s.get(), added.front());
                sorvane_symbol_remove_child(s.get(), child_order.front());
                added.erase(added.begin());
                child_order.erase(child_order.begin());
            }
            EXPECT_FALSE(sorvane_symbol_get_has_parameters(s.get()));
            EXPECT_FALSE(sorvane_symbol_get_has_children(s.get()));
            EXPECT_EQ(sorvane_symbol_get_parameters(s.get()), nullptr);
            EXPECT_EQ(notified.count(), 2);
            for (const SymbolPtr &c : children) {
                EXPECT_EQ(sorvane_symbol_get_parent(c.get()), nullptr);
                EXPECT_EQ(G_OBJECT(c.get())->ref_count, 1u);
            }
        }
    }
}

// Base types are not checked for duplicates, and a removal takes out one entry even though both
// point at the same type.
TEST(SymbolMembers, SameBaseTypeTwiceIsListedTwice) {
    SymbolPtr s(sorvane_symbol_new("K", SORVANE_MEMBER_TYPE_CLASS));
    DataTypePtr base = make_type("Object");
    sorvane_symbol_add_base_type(s.get(), base.get());
    sorvane_symbol_add_base_type(s.get(), base.get());
    EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_base_types(s.get())).size(), 2u);
    sorvane_symbol_remove_base_type(s.get(), base.get());
    EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_base_types(s.get())).size(), 1u);
}

// One call writes both sides: user goes into the target's resolved_targets and target into the
// user's resolve_targets. Unlike children and base types, a repeated pair is recorded once, so a
// single removal empties both sides and both lists are dropped.
TEST(SymbolMembers, ResolutionLinksComeInPairsAndOnce) {
    SymbolPtr target(sorvane_symbol_new("K", SORVANE_MEMBER_TYPE_CLASS));
    SymbolPtr user(sorvane_symbol_new("f", SORVANE_MEMBER_TYPE_FIELD));
    sorvane_symbol_add_resolved_target(target.get(), user.get());
    sorvane_symbol_add_resolved_target(target.get(), user.get());
    EXPECT_EQ(items<SorvaneSymbol>(target->resolved_targets),
              std::vector<SorvaneSymbol *>{user.get()});
    EXPECT_EQ(items<SorvaneSymbol>(user->resolve_targets),
              std::vector<SorvaneSymbol *>{target.get()});
    EXPECT_TRUE(sorvane_symbol_get_has_resolved_targets(target.get()));
    sorvane_symbol_remove_resolved_target(target.get(), user.get());
    EXPECT_EQ(target->resolved_targets, nullptr);
    EXPECT_EQ(user->resolve_targets, nullptr);
    EXPECT_FALSE(sorvane_symbol_get_has_resolved_targets(target.get()));
}

// ---- source references -------------------------------------------------------------------

TEST(SymbolSources, DeclaredInTwoFilesLeavesTheModelWithItsLastReference) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = add_declared(dom.get(), root_of(dom.get()), "N",
                                     SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    // N now has one reference in each of two files and can be looked up until the second of them
    // is gone.
    SorvaneSourceReference *in_b = declare_in(dom.get(), ns, "b.vala", 3, 9);
    // This lookup returns a borrowed reference, while the lookup by source file further down
    // returns one that has to be released. Mixing them up means a double release or a leak.
    SorvaneSourceReference *in_a = sorvane_symbol_lookup_source_reference_filename(ns, source_path("a.vala").c_str());
    ASSERT_NE(in_a, nullptr);
    EXPECT_EQ(sorvane_symbol_lookup_source_reference_filename(ns, source_path("b.vala").c_str()), in_b);
    EXPECT_EQ(sorvane_symbol_lookup_source_reference_filename(ns, "c.vala"), nullptr);

    SourceReferencePtr found(
        sorvane_symbol_lookup_source_reference_sourcefile(ns, file_of(dom.get(), "b.vala")));
    EXPECT_EQ(found.get(), in_b);

    // A borrowed reference is enough: the removal keeps it alive while it works.
    sorvane_symbol_remove_source_reference(ns, in_a);
    SymbolPtr still(sorvane_code_dom_lookup(dom.get(), "N"));
    EXPECT_EQ(still.get(), ns);
    EXPECT_FALSE(sorvane_source_file_get_has_symbols(file_of(dom.get(), "a.vala")));
    EXPECT_EQ(symbol_names(sorvane_source_file_get_symbols(file_of(dom.get(), "b.vala"))),
              Strings{"N"});

    NotifyCounter notified(ns, "source-references");
    // With the last reference gone the list is dropped, which notifies, and N leaves the lookup
    // table although the symbol itself still exists.
    sorvane_symbol_remove_source_reference(ns, in_b);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(sorvane_symbol_get_has_source_references(ns));
    SymbolPtr gone(sorvane_code_dom_lookup(dom.get(), "N"));
    EXPECT_EQ(gone.get(), nullptr);
}

// A symbol keeps its first reference without a list until a second one comes or a
// caller asks for the list; whichever way it is held, callers see the same list.
TEST(SymbolSources, ListShowsTheReferencesWhenAskedBeforeOrAfterAdding) {
    SourceReferencePtr r1(sorvane_source_reference_new()), r2(sorvane_source_reference_new()),
        other(sorvane_source_reference_new());
    using Refs = std::vector<SorvaneSourceReference *>;

    // This symbol is asked for its list between the two adds. The list handed out with r1 must be
    // the one r2 goes into, and the second add does not notify, since the property already had a
    // list.
    SymbolPtr asked(sorvane_symbol_new("a", SORVANE_MEMBER_TYPE_FIELD));
    NotifyCounter notified(asked.get(), "source-references");
    sorvane_symbol_add_source_reference(asked.get(), r1.get());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(sorvane_symbol_get_has_source_references(asked.get()));
    ValaList *list = sorvane_symbol_get_source_references(asked.get());
    EXPECT_EQ(items<SorvaneSourceReference>(list), Refs{r1.get()});
    sorvane_symbol_add_source_reference(asked.get(), r2.get());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(sorvane_symbol_get_source_references(asked.get()), list);
    EXPECT_EQ(items<SorvaneSourceReference>(list), (Refs{r1.get(), r2.get()}));

    SymbolPtr unasked(sorvane_symbol_new("u", SORVANE_MEMBER_TYPE_FIELD));
    sorvane_symbol_add_source_reference(unasked.get(), r1.get());
    // With no list to search, the removal has to compare against the single reference held.
    // Dropping that one without looking would lose r1.
    sorvane_symbol_remove_source_reference(unasked.get(), other.get());  // not there
    EXPECT_TRUE(sorvane_symbol_get_has_source_references(unasked.get()));
    sorvane_symbol_add_source_reference(unasked.get(), r2.get());
    EXPECT_EQ(items<SorvaneSourceReference>(sorvane_symbol_get_source_references(unasked.get())),
              (Refs{r1.get(), r2.get()}));

    SymbolPtr single(sorvane_symbol_new("s", SORVANE_MEMBER_TYPE_FIELD));
    sorvane_symbol_add_source_reference(single.get(), r2.get());
    // This symbol was not asked for its list and did not get a second reference. Emptying it must
    // end in the same state as emptying a list, with null from the getter.
    sorvane_symbol_remove_source_reference(single.get(), r2.get());
    EXPECT_FALSE(sorvane_symbol_get_has_source_references(single.get()));
    EXPECT_EQ(sorvane_symbol_get_source_references(single.get()), nullptr);
    // The symbols hold their own references.
    EXPECT_EQ(r1->ref_count, 3);
    // The test, asked and unasked make 3. The reference that single took must have been given
    // back.
    EXPECT_EQ(r2->ref_count, 3);
}

// ---- teardown --------------------------------------------------------------------------------

TEST(SymbolTeardown, DestroyedTargetUnbindsItsReferrers) {
    Tree t;
    SymbolPtr target = make_symbol("Target", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(t.ns, target.get());
    SorvaneSymbol *field = add_child(t.cls, "f", SORVANE_MEMBER_TYPE_FIELD);
    SorvaneSymbol *method = add_child(t.cls, "m", SORVANE_MEMBER_TYPE_METHOD);
    // bind ties the type to the target and records the link between the target and the symbol
    // using it. The type pointers are borrowed from field, method and K, which all outlive the
    // target here.
    SorvaneDataType *field_type = bind(set_return_type(field, "Target"), target.get(), field);
    // Type arguments nest, in return types as in parameters.
    SorvaneDataType *list = set_return_type(method, "List");
    SorvaneDataType *map = add_generic_type(list, "HashTable");
    // The type reads List<HashTable<Target>>: the bound one sits two levels down and the two
    // around it are not bound, so the teardown has to look into the arguments of unbound types as
    // well.
    SorvaneDataType *inner = bind(add_generic_type(map, "Target"), target.get(), method);
    SorvaneDataType *par = bind(add_parameter(method, "Target", "p"), target.get(), method);
    SorvaneDataType *base = bind(add_base_type(t.cls, "Target"), target.get(), t.cls);

    FinalizeWatch watch(target.get());
    sorvane_symbol_remove_child(t.ns, target.get());
    target.reset();
    ASSERT_TRUE(watch.finalized());

    for (SorvaneDataType *d : {field_type, inner, par, base}) {
        EXPECT_EQ(sorvane_data_type_get_symbol(d), nullptr);
    }
    EXPECT_TRUE(sorvane_data_type_get_unresolved(field_type));
    EXPECT_EQ(field->resolve_targets, nullptr);
    EXPECT_EQ(method->resolve_targets, nullptr);
    EXPECT_EQ(t.cls->resolve_targets, nullptr);
}

TEST(SymbolTeardown, DestroyedReferrerLeavesItsTargetsAndClearsItsOwnBindings) {
    Tree t;
    SorvaneSymbol *field = add_child(t.cls, "f", SORVANE_MEMBER_TYPE_FIELD);
    // A reference of the test's own, since the dying field would otherwise take the type along
    // before its cleared symbol can be read.
    DataTypePtr type(static_cast<SorvaneDataType *>(
        sorvane_data_type_ref(bind(set_return_type(field, "K"), t.cls, field))));
    ASSERT_EQ(items<SorvaneSymbol>(t.cls->resolved_targets), std::vector<SorvaneSymbol *>{field});
    // The tree held the only reference to the field, so this destroys it. The target's side of the
    // link goes too, and because field was the only entry there, K's list is dropped.
    sorvane_symbol_remove_child(t.cls, field);
    EXPECT_EQ(t.cls->resolved_targets, nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(type.get()), nullptr);
}

TEST(SymbolTeardown, DestroyingANamespaceFinalizesItsChildrenWithoutCallingBack) {
    auto root = make_symbol(nullptr, SORVANE_MEMBER_TYPE_NONE);
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    sorvane_symbol_add_child(root.get(), ns.get());
    SorvaneSymbol *a = add_child(ns.get(), "A", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *b = add_child(ns.get(), "B", SORVANE_MEMBER_TYPE_CLASS);
    add_child(a, "make", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
              SORVANE_MEMBER_BINDING_STATIC);
    // This field of B has A as its type, so a link runs between two symbols that die in the same
    // teardown. It must come undone whichever of them goes first.
    SorvaneSymbol *field = add_child(b, "a", SORVANE_MEMBER_TYPE_FIELD);
    bind(set_return_type(field, "A"), a, field);
    EXPECT_EQ(root->static_child_count, 1);
    FinalizeWatch wa(a), wb(b), wns(ns.get());

    // Takes the count of the static method two levels further down with it: the root had 1 through
    // N and is back at 0. The namespace itself lives on until the reset below.
    sorvane_symbol_remove_child(root.get(), ns.get());
    EXPECT_EQ(root->static_child_count, 0);
    ns.reset();
    EXPECT_TRUE(wns.finalized());
    EXPECT_TRUE(wa.finalized());
    EXPECT_TRUE(wb.finalized());
    EXPECT_FALSE(sorvane_symbol_get_has_children(root.get()));
}

TEST(SymbolTeardown, ChildHeldElsewhereOutlivesItsParentWithoutADanglingParent) {
    Tree t;
    // With this second reference the method stays alive when its class is destroyed. The class
    // must clear the parent link on its way out, or fqn below would walk into freed memory.
    SymbolPtr held = retain(add_child(t.cls, "m", SORVANE_MEMBER_TYPE_METHOD));
    sorvane_symbol_remove_child(t.ns, t.cls); // the class goes, the method stays
    EXPECT_EQ(sorvane_symbol_get_parent(held.get()), nullptr);
    EXPECT_EQ(fqn(held.get()), "m");
    EXPECT_EQ(t.ns->static_child_count, 0);
}

TEST(SymbolTeardown, DeclaredSymbolLeavesTheFileAndTheTable) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = add_declared(dom.get(), root_of(dom.get()), "N",
                                     SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    SorvaneSymbol *k = add_declared(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    add_declared(dom.get(), k, "m", SORVANE_MEMBER_TYPE_METHOD, "a.vala");
    FinalizeWatch watch(k);

    sorvane_symbol_remove_child(ns, k); // nobody else holds K: it is destroyed now
    ASSERT_TRUE(watch.finalized());
    // The table entries of K and of its method left with them: lookup reads no dead
    // symbol and reports nothing.
    SymbolPtr k_again(sorvane_code_dom_lookup(dom.get(), "N.K"));
    SymbolPtr m_again(sorvane_code_dom_lookup(dom.get(), "N.K.m"));
    EXPECT_EQ(k_again.get(), nullptr);
    EXPECT_EQ(m_again.get(), nullptr);
    EXPECT_EQ(symbol_names(sorvane_source_file_get_symbols(file_of(dom.get(), "a.vala"))),
              Strings{"N"});
    SymbolPtr n_again(sorvane_code_dom_lookup(dom.get(), "N"));
    EXPECT_EQ(n_again.get(), ns);
}

TEST(SymbolTeardown, SymbolMovedAfterRegistrationLeavesTheTableWhenDestroyed) {
    // Its table key is the name it had when it was entered; the teardown must take that
    // entry out all the same, so no lookup ever meets the dead symbol.
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = add_declared(dom.get(), root_of(dom.get()), "N",
                                     SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    SymbolPtr k = retain(add_declared(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala"));
    sorvane_symbol_remove_child(ns, k.get());
    // Only the parent link is set; the root's child list does not hold K, so the reset below still
    // destroys it. Its full name is now "K", while the table has it under "N.K".
    sorvane_symbol_set_parent(k.get(), root_of(dom.get()));
    k.reset();

    for (const char *name : {"N.K", "K"}) {
        SymbolPtr found(sorvane_code_dom_lookup(dom.get(), name));
        EXPECT_EQ(found.get(), nullptr) << name;
    }
    SymbolPtr n_found(sorvane_code_dom_lookup(dom.get(), "N"));
    EXPECT_EQ(n_found.get(), ns);
}

TEST(SymbolTeardown, ReferenceIntoAFileWithoutSymbolListIsReportedAndDropped) {
    CodeDomPtr dom = make_code_dom();
    SourceFilePtr file(sorvane_code_dom_add_source_file(dom.get(), source_path("lonely.vala").c_str()));
    SymbolPtr s = make_symbol("Lost", SORVANE_MEMBER_TYPE_CLASS);
    SourceReferencePtr ref(sorvane_source_reference_new());
    sorvane_source_reference_set_file(ref.get(), file.get());
    // Gives the symbol a reference into the file without putting the symbol into the file's own
    // list, which is the mismatch the teardown reports.
    sorvane_symbol_add_source_reference(s.get(), ref.get());

    LogCapture log;
    s.reset();
    // The message contains the file's address, so the expected text can only be built at run time,
    // with the same %p formatting.
    gchar *expected = g_strdup_printf(
        "symbol:148: Lost belong to source %p but it isn't listed in its symbol table. Leak?",
        static_cast<void *>(file.get()));
    EXPECT_EQ(log.criticals(), Strings{expected});
    g_free(expected);
}

TEST(SymbolTeardown, TypeParametersLoseTheirParent) {
    Tree t;
    SymbolPtr generic = make_symbol("G", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(t.ns, generic.get());
    // A type parameter has the generic symbol as its parent, hence "N.G.T" below. The test holds
    // this one, so it outlives G, and its return type is bound to G as well. That makes two places
    // where it could still point at the dead symbol.
    SymbolPtr tp = retain(add_type_parameter(generic.get(), "T"));
    DataTypePtr bound(static_cast<SorvaneDataType *>(
        sorvane_data_type_ref(bind(set_return_type(tp.get(), "G"), generic.get(), tp.get()))));
    EXPECT_EQ(fqn(tp.get()), "N.G.T");

    sorvane_symbol_remove_child(t.ns, generic.get());
    generic.reset();
    EXPECT_EQ(sorvane_symbol_get_parent(tp.get()), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(bound.get()), nullptr);
}

TEST(SymbolTeardown, GenericSymbolTakesItsSpecializedCopiesAlong) {
    Tree t;
    SymbolPtr generic = make_symbol("G", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(t.ns, generic.get());
    SymbolPtr copy_a = make_symbol("G", SORVANE_MEMBER_TYPE_CLASS);
    SymbolPtr copy_b = make_symbol("G", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_specialized_symbol(generic.get(), copy_a.get());
    sorvane_symbol_add_specialized_symbol(generic.get(), copy_b.get());
    // The parent is a link upward only. The copies are not in N's child list, so N does not keep
    // them alive.
    sorvane_symbol_set_parent(copy_a.get(), t.ns);
    sorvane_symbol_set_parent(copy_b.get(), t.ns);
    ASSERT_TRUE(sorvane_symbol_get_has_specialized_symbols(generic.get()));
    // The test gives up copy_a on the next line but keeps copy_b, so the teardown has to finalise
    // one copy and merely detach the other.
    FinalizeWatch wa(copy_a.get());
    copy_a.reset(); // only the generic symbol holds it now

    sorvane_symbol_remove_child(t.ns, generic.get());
    generic.reset();
    EXPECT_TRUE(wa.finalized());
    // The copy somebody still holds is out of the model and points nowhere.
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy_b.get()), nullptr);
    EXPECT_EQ(sorvane_symbol_get_parent(copy_b.get()), nullptr);
}

TEST(SymbolTeardown, DestroyedSignalLeavesTheSharedSignalTypeBound) {
    SymbolPtr a(sorvane_symbol_new("changed", SORVANE_MEMBER_TYPE_SIGNAL));
    SymbolPtr b(sorvane_symbol_new("clicked", SORVANE_MEMBER_TYPE_SIGNAL));
    SorvaneDataType *type = sorvane_symbol_get_symbol_type(b.get());
    SorvaneSymbol *signal_class = sorvane_data_type_get_symbol(type);
    ASSERT_NE(signal_class, nullptr);
    // The teardown of a symbol clears the bindings of the types it holds, but this type is shared
    // between signals. Clearing it here would leave b with an unbound signal type.
    a.reset();
    EXPECT_EQ(sorvane_symbol_get_symbol_type(b.get()), type);
    EXPECT_EQ(sorvane_data_type_get_symbol(type), signal_class);
    EXPECT_EQ(fqn(signal_class), "#signal");
    EXPECT_EQ(child_names(signal_class), (Strings{"connect", "disconnect"}));
}

TEST(SymbolTeardown, NotificationHandlersDoNotResurrectADyingSymbol) {
    // Handlers connected once make the object system dispatch notifications with a
    // temporary reference; a symbol being finalised must not emit any.
    CodeDomPtr dom = make_code_dom();
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(root_of(dom.get()), k.get());
    declare_in(dom.get(), k.get(), "a.vala");
    {
        // The counter ends with the inner scope, before the symbol dies; that a handler was
        // connected once is enough for the case described above.
        NotifyCounter watched(k.get(), "source-references");
    }
    // K leaves the tree first, so the reset below drops the last reference. Its source reference
    // into a.vala is still there at that moment and is taken down during finalisation, where a
    // notification would take a new reference to a dying object.
    sorvane_symbol_remove_child(root_of(dom.get()), k.get());
    FinalizeWatch watch(k.get());
    k.reset();
    EXPECT_TRUE(watch.finalized());
}

} // namespace
