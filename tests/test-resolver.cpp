// The symbol resolver on hand-built models: using directives, the order of the name
// lookups, the type step of dotted names, local and foreach variables, types written with
// type arguments, specialization, the report of leftovers, and cycles of erroneous
// sources.
#include "sorvane.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// Tests compare against this pointer by address, so a type bound to some other symbol that merely
// carries the name void would not pass. The cast does no conversion beyond giving the constant the
// pointer type those comparisons need.
SorvaneSymbol *void_symbol() { return reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID); }

// Each call makes a new resolver and drops it after one run. Whatever a second call on the same
// model finds already settled is therefore held by the code DOM and its data types, not by the
// resolver.
void resolve(SorvaneCodeDom *dom) {
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    sorvane_symbol_resolver_unref(resolver);
}

// A code DOM without a list counts as zero, so a test need not care whether the list was ever
// made. The count is of symbols: one symbol with several unbound types adds one.
int unresolved_count(SorvaneCodeDom *dom) {
    return dom->unresolved_symbols ? vala_collection_get_size(
                                         reinterpret_cast<ValaCollection *>(dom->unresolved_symbols))
                                   : 0;
}

bool on_unresolved_list(SorvaneCodeDom *dom, SorvaneSymbol *s) {
    for (SorvaneSymbol *u : items<SorvaneSymbol>(dom->unresolved_symbols))
        if (u == s) return true;
    return false;
}

// Turns a binding into text so that a table of cases can state success and failure in the same
// field: a fully qualified name when bound, "(unbound)" when the symbol is null.
std::string bound_to(SorvaneDataType *type) {
    SorvaneSymbol *s = sorvane_data_type_get_symbol(type);
    return s ? fqn(s) : std::string("(unbound)");
}

// The link runs backwards from the binding: for s it gives the symbols whose data types are bound
// to s. When field g has a type bound to class Bar, the list of Bar holds g.
std::vector<SorvaneSymbol *> resolved_targets(SorvaneSymbol *s) {
    return items<SorvaneSymbol>(sorvane_symbol_get_resolved_targets(s));
}

// ---- the run ------------------------------------------------------------------------

TEST(Resolver, RefusesNullArguments) {
    LogCapture log;
    auto dom = make_code_dom();
    // Each of the two calls passes one null, so each assertion is met alone. The expected list
    // also fixes that a refused call logs its one critical and nothing more at that level.
    sorvane_symbol_resolver_resolve(nullptr, dom.get());
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, nullptr);
    sorvane_symbol_resolver_unref(resolver);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_symbol_resolver_resolve: assertion 'self != NULL' failed",
                       "sorvane_symbol_resolver_resolve: assertion 'codedom != NULL' failed"}));
}

TEST(Resolver, EmptyModelTracesNothingAndTheResolverKeepsTheCodeDom) {
    LogCapture log;
    // A raw pointer instead of make_code_dom(), because this test has to give up its own reference
    // at a chosen moment, while the resolver is still alive.
    SorvaneCodeDom *dom = sorvane_code_dom_new();
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    EXPECT_TRUE(log.traces().empty());
    // The resolver holds the code DOM until it is dropped.
    sorvane_code_dom_unref(dom);
    // This unref has to come after the one of the code DOM: the resolver then lets go of a model
    // nobody else in the test holds. The log is still open, so a critical raised by that teardown
    // is seen by the check below.
    sorvane_symbol_resolver_unref(resolver);
    EXPECT_TRUE(log.criticals().empty());
}

TEST(Resolver, VoidAndEllipsisBindToTheVoidSymbolWithoutALink) {
    auto dom = make_code_dom();
    SorvaneSymbol *m = add_declared(dom.get(), root_of(dom.get()), "m", SORVANE_MEMBER_TYPE_METHOD,
                                    "a.vala");
    SorvaneDataType *rt = set_return_type(m, "void");
    SorvaneDataType *p = add_parameter(m, "...", "rest");
    LogCapture log;
    resolve(dom.get());
    EXPECT_EQ(sorvane_data_type_get_symbol(rt), void_symbol());
    EXPECT_EQ(sorvane_data_type_get_symbol(p), void_symbol());
    // Two data types were just bound to the void symbol, yet it lists no referrer. Binding to void
    // leaves no link, so there is none to undo when m goes away.
    EXPECT_FALSE(sorvane_symbol_get_has_resolved_targets(void_symbol()));
    EXPECT_FALSE(on_unresolved_list(dom.get(), m));
    // The trace counts symbols, not data types: m has a return type and a parameter to bind but
    // appears as 1.
    EXPECT_EQ(log.traces(),
              (Strings{"symbolresolver:62: (symbol resolver): symbols to resolve 1",
                       "symbolresolver:64: (symbol resolver): unresolved symbol after resolve "
                       "process 0"}));
}

// ---- name lookups ---------------------------------------------------------------------

struct LookupCase {
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // keep to letters, digits and underscores, as gtest demands.
    const char *name;
    std::vector<const char *> classes;  // fully qualified; namespaces N, M and GLib exist
    const char *written;                // the base type as written inside N.A
    const char *expected;               // the symbol it binds to, or "(unbound)"
};

// Holds no state of its own. Each case builds a fresh model in the test body, so the cases cannot
// influence each other.
class ResolverLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ResolverLookup, OrderOfTheStages) {
    const LookupCase &c = GetParam();
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *ns[3];
    const char *ns_names[] = {"N", "M", "GLib"};
    for (int i = 0; i < 3; i++)
        ns[i] = add_declared(dom.get(), root, ns_names[i], SORVANE_MEMBER_TYPE_NAMESPACE, "lib.vala");
    for (const char *name : c.classes) {
        std::string s(name);
        // Splits at the first dot only. "N.K" gives the prefix N, hence the parent ns[0], and the
        // name K; "B" has no dot, so it is declared whole under the root. The prefix must be one
        // of the three namespaces, since the parent otherwise stays the root.
        auto dot = s.find('.');
        SorvaneSymbol *parent = root;
        if (dot != std::string::npos)
            for (int i = 0; i < 3; i++)
                if (s.substr(0, dot) == ns_names[i]) parent = ns[i];
        add_declared(dom.get(), parent, s.substr(dot == std::string::npos ? 0 : dot + 1).c_str(),
                     SORVANE_MEMBER_TYPE_CLASS, "lib.vala");
    }
    SorvaneSymbol *a = add_declared(dom.get(), ns[0], "A", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneDataType *base = add_base_type(a, c.written);
    // The call hands back a reference that the test does not need. The file's own list keeps the
    // directive, so dropping it here leaves "using M" in force for a.vala.
    sorvane_data_type_unref(sorvane_source_file_add_using_directive(file_of(dom.get(), "a.vala"), "M"));
    LogCapture log;
    // All classes and the directive are in place before this single run, so the outcome depends on
    // the order of the lookup stages and not on what was declared when.
    resolve(dom.get());
    EXPECT_EQ(bound_to(base), c.expected);
}

// The middle cases take away one winner at a time: with N.K, M.K and GLib.K the answer is N.K,
// without N.K it is M.K, and with GLib.K alone it is that. Together they fix the order enclosing
// scope, using directive, GLib. The last case has the namespace M in use but no K in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolverLookup,
    testing::Values(
        // The whole-name probe runs before any scope: a global B beats N.B.
        LookupCase{"WholeNameFirst", {"N.B", "B"}, "B", "B"},
        LookupCase{"EnclosingBeforeUsing", {"N.K", "M.K", "GLib.K"}, "K", "N.K"},
        LookupCase{"UsingBeforeGLib", {"M.K", "GLib.K"}, "K", "M.K"},
        LookupCase{"GLibLast", {"GLib.K"}, "K", "GLib.K"},
        LookupCase{"DottedPathThroughANamespace", {"M.K"}, "M.K", "M.K"},
        LookupCase{"Nothing", {"M.Q"}, "K", "(unbound)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Resolver, UsingDirectivesBindOnceAndReportTheMissingOnes) {
    auto dom = make_code_dom();
    SorvaneSymbol *gee = add_declared(dom.get(), root_of(dom.get()), "Gee",
                                      SORVANE_MEMBER_TYPE_NAMESPACE, "gee.vapi");
    SorvaneSymbol *k = add_declared(dom.get(), root_of(dom.get()), "K", SORVANE_MEMBER_TYPE_CLASS,
                                    "a.vala");
    SorvaneSourceFile *file = file_of(dom.get(), "a.vala");
    // The test keeps its own reference to both directives, so that it can still read their
    // bindings after later runs and after the namespace is gone.
    DataTypePtr gee_directive(sorvane_source_file_add_using_directive(file, "Gee"));
    DataTypePtr missing(sorvane_source_file_add_using_directive(file, "Missing"));
    {
        LogCapture log;
        resolve(dom.get());
        EXPECT_EQ(sorvane_data_type_get_symbol(gee_directive.get()), gee);
        // Compares the whole list of messages, so it also checks that the directive Gee, which did
        // bind, is not reported.
        EXPECT_EQ(log.messages(G_LOG_LEVEL_MESSAGE),
                  (Strings{"symbolresolver:54: file " +
                           std::string(sorvane_source_file_get_filename(file)) +
                           " - can't resolve using directive: Missing"}));
    }
    {
        // Bound directives are not looked up again; the missing one is, on every run.
        LogCapture log;
        resolve(dom.get());
        EXPECT_EQ(log.messages(G_LOG_LEVEL_MESSAGE).size(), 1u);
    }
    // A namespace that goes away leaves no dangling directive behind.
    SymbolPtr keep = retain(gee);
    sorvane_symbol_remove_child(root_of(dom.get()), gee);
    sorvane_source_file_remove_symbol(file_of(dom.get(), "gee.vapi"), gee);
    // Drops the test's hold on the namespace, so that nothing here keeps it alive. Only after this
    // can the check below tell a directive that was unbound from one still pointing at its old
    // target.
    keep.reset();
    EXPECT_EQ(sorvane_data_type_get_symbol(gee_directive.get()), nullptr);
    (void)k;
}

// Every run retries the directives still unbound, file by file in registry order; what
// unbinds one, or brings new ones, from outside the resolver shows in the next run.
struct DirectiveCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. All they may
    // change has to be reached through the code DOM or the one directive passed in.
    void (*change)(SorvaneCodeDom *dom, SorvaneDataType *gee_directive);
    Strings expected;  // "file:directive" for each can't-resolve message of the next run
    bool gee_bound;    // the directive Gee of d1 after the next run
};

class ResolverDirectives : public testing::TestWithParam<DirectiveCase> {};

// The reference returned by the lookup is dropped on return, so the pointer lasts only as long as
// the model keeps the symbol. A caller that is about to remove the symbol must retain it first, as
// the NamespaceGone case does.
static SorvaneSymbol *lookup_borrowed(SorvaneCodeDom *dom, const char *name) {
    SymbolPtr found(sorvane_code_dom_lookup(dom, name));
    return found.get();  // the model holds it
}

static SorvaneSourceFile *nth_file(SorvaneCodeDom *dom, int i) {
    return file_of(dom, ("d" + std::to_string(i) + ".vala").c_str());
}

// The ref and unref functions make the list an owner of its files: adding one takes a reference,
// and dropping the list releases it. Files are matched by address. The caller owns the returned
// list and must unref it.
static ValaList *new_file_list() {
    return reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_SOURCE_FILE, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_file_ref),
        sorvane_source_file_unref, g_direct_equal));
}

TEST_P(ResolverDirectives, RetriedInRegistryOrder) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    add_declared(dom.get(), root, "Gee", SORVANE_MEMBER_TYPE_NAMESPACE, "gee.vapi");
    // Declaring one class per file brings d0 to d3 into the registry in that order, after
    // gee.vapi. The expected messages of the cases are written against this order.
    for (int i = 0; i < 4; i++) {
        std::string file = "d" + std::to_string(i) + ".vala";
        add_declared(dom.get(), root, ("K" + std::to_string(i)).c_str(), SORVANE_MEMBER_TYPE_CLASS,
                     file.c_str());
    }
    // A file whose directives all bind is not looked at again until something changes.
    DataTypePtr gee(sorvane_source_file_add_using_directive(nth_file(dom.get(), 1), "Gee"));
    // Deliberately not in file order. The first check expects d0, d2, d3, which a resolver going
    // by the order in which the directives were added would not give.
    for (int i : {2, 0, 3})
        sorvane_data_type_unref(
            sorvane_source_file_add_using_directive(nth_file(dom.get(), i), "Missing"));
    // Not a mere query: each call runs the resolver once over the model and returns what that run
    // reported. Calling it one more time would shift which run the expectations speak about.
    auto failures = [&] {
        LogCapture log;
        resolve(dom.get());
        Strings out;
        const std::string lead = "symbolresolver:54: file ";
        for (const std::string &m : log.messages(G_LOG_LEVEL_MESSAGE)) {
            // Cuts the message down to file and directive. From "symbolresolver:54: file
            // /dir/d0.vala - can't resolve using directive: Missing" the lead is removed, the path
            // up to " - " shrinks to d0, and the text after the last space is Missing, giving
            // "d0:Missing".
            std::string rest = m.substr(lead.size());
            std::string file = rest.substr(0, rest.find(" - "));
            file = file.substr(file.rfind('/') + 1);
            out.push_back(file.substr(0, file.find('.')) + ":" + rest.substr(rest.rfind(' ') + 1));
        }
        return out;
    };
    // The first run is the baseline: Gee is bound and d1 has nothing left to look up. The change
    // of each case thus meets a model that has already settled, and the second run must notice it.
    ASSERT_EQ(failures(), (Strings{"d0:Missing", "d2:Missing", "d3:Missing"}));
    ASSERT_EQ(sorvane_data_type_get_symbol(gee.get()), lookup_borrowed(dom.get(), "Gee"));
    const DirectiveCase &c = GetParam();
    c.change(dom.get(), gee.get());
    EXPECT_EQ(failures(), c.expected);
    // Compares against null only, since in some cases the namespace or the file of the directive
    // no longer exists and there is no symbol left to compare with.
    EXPECT_EQ(sorvane_data_type_get_symbol(gee.get()) != nullptr, c.gee_bound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolverDirectives,
    testing::Values(
        DirectiveCase{"Unchanged", [](SorvaneCodeDom *, SorvaneDataType *) {},
                      {"d0:Missing", "d2:Missing", "d3:Missing"}, true},
        // Added through the file, later files first.
        DirectiveCase{"AddedLater",
                      [](SorvaneCodeDom *dom, SorvaneDataType *) {
                          // The files are served out of order, d3 before d1, yet d1:Late is
                          // expected ahead of d2. Within d3 the older Missing comes before Late,
                          // so the directives of one file keep the order in which they were added.
                          for (int i : {3, 1})
                              sorvane_data_type_unref(sorvane_source_file_add_using_directive(
                                  nth_file(dom, i), "Late"));
                      },
                      {"d0:Missing", "d1:Late", "d2:Missing", "d3:Missing", "d3:Late"}, true},
        DirectiveCase{"UnboundByHand",
                      [](SorvaneCodeDom *, SorvaneDataType *gee) {
                          // The directive is cleared but its namespace still exists, so the next
                          // run binds it again. That is why no message for d1 is expected although
                          // a lookup took place.
                          sorvane_data_type_set_symbol(gee, nullptr);
                      },
                      {"d0:Missing", "d2:Missing", "d3:Missing"}, true},
        DirectiveCase{"NamespaceGone",
                      [](SorvaneCodeDom *dom, SorvaneDataType *) {
                          SorvaneSymbol *ns = lookup_borrowed(dom, "Gee");
                          // Keeps the namespace alive through both removals; it is released when
                          // the lambda returns. The next run then finds no Gee, and d1, silent
                          // until now, reports it.
                          SymbolPtr keep = retain(ns);
                          sorvane_symbol_remove_child(root_of(dom), ns);
                          sorvane_source_file_remove_symbol(file_of(dom, "gee.vapi"), ns);
                      },
                      {"d0:Missing", "d1:Gee", "d2:Missing", "d3:Missing"}, false},
        DirectiveCase{"NewListGivenToAFile",
                      [](SorvaneCodeDom *dom, SorvaneDataType *) {
                          // The list owns its data types through the ref and unref functions, just
                          // as the file's former list did. The directive Missing of d2 disappears
                          // with that former list, so the next run names Other instead.
                          ValaList *list = reinterpret_cast<ValaList *>(vala_array_list_new(
                              SORVANE_TYPE_DATA_TYPE,
                              reinterpret_cast<GBoxedCopyFunc>(sorvane_data_type_ref),
                              sorvane_data_type_unref, g_direct_equal));
                          DataTypePtr other = make_type("Other");
                          vala_collection_add(reinterpret_cast<ValaCollection *>(list), other.get());
                          sorvane_source_file_set_using_directives(nth_file(dom, 2), list);
                          // The file has taken the list over by now, so the test gives up its own
                          // reference; the directive in it must still be there for the next run.
                          vala_iterable_unref(list);
                      },
                      {"d0:Missing", "d2:Other", "d3:Missing"}, true},
        DirectiveCase{"FileListedByHand",
                      [](SorvaneCodeDom *dom, SorvaneDataType *) {
                          LogCapture log;  // a file of no such name on disk
                          SourceFilePtr file(sorvane_source_file_new("/nonexistent/x.vala"));
                          sorvane_data_type_unref(
                              sorvane_source_file_add_using_directive(file.get(), "Extra"));
                          // This file enters the registry by a plain list insert, so its link back
                          // to the code DOM is set by hand beforehand.
                          sorvane_source_file_set_codedom(file.get(), dom);
                          // Index 2 lies behind gee.vapi and d0 and before d1. The message for x
                          // is therefore expected between those of d0 and d2.
                          vala_list_insert(sorvane_code_dom_get_source_files(dom), 2, file.get());
                      },
                      {"d0:Missing", "x:Extra", "d2:Missing", "d3:Missing"}, true},
        DirectiveCase{"RegistrySetByHand",
                      [](SorvaneCodeDom *dom, SorvaneDataType *) {
                          ValaList *list = new_file_list();
                          // The files are looked up while the old registry is still in place, and
                          // the new list takes a reference to each. Without that they would go
                          // with the old list, as d1 and d2 do. The messages then follow the new
                          // order, d3 before d0.
                          for (SorvaneSourceFile *file :
                               {nth_file(dom, 3), file_of(dom, "gee.vapi"), nth_file(dom, 0)})
                              vala_collection_add(reinterpret_cast<ValaCollection *>(list), file);
                          sorvane_code_dom_set_source_files(dom, list);
                          vala_iterable_unref(list);
                      },
                      // d1 and d2 go with the old list, and d1's directives with d1.
                      {"d3:Missing", "d0:Missing"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A directive bound to a namespace that outlives the directive's file is released with
// the file, not kept alive by the namespace's watch for the rest of the session.
TEST(Resolver, BoundUsingDirectiveGoesWithItsFile) {
    auto dom = make_code_dom();
    SorvaneSymbol *gee = add_declared(dom.get(), root_of(dom.get()), "Gee",
                                      SORVANE_MEMBER_TYPE_NAMESPACE, "gee.vapi");
    add_declared(dom.get(), root_of(dom.get()), "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSourceFile *file = file_of(dom.get(), "a.vala");
    DataTypePtr directive(sorvane_source_file_add_using_directive(file, "Gee"));
    resolve(dom.get());
    ASSERT_EQ(sorvane_data_type_get_symbol(directive.get()), gee);
    EXPECT_EQ(directive->ref_count, 3);  // ours, the file's list, the namespace's watch
    {
        LogCapture log;
        // The namespace Gee belongs to gee.vapi and stays in the model. What must let go of the
        // directive here is the removal of the file that wrote it.
        sorvane_code_dom_remove_source(dom.get(), file);
    }
    // Down from 3 to the test's own reference: the file's list and the namespace's watch have each
    // given up theirs. A value of 2 would mean that one of them still holds the directive.
    EXPECT_EQ(directive->ref_count, 1);
    EXPECT_EQ(sorvane_data_type_get_symbol(directive.get()), nullptr);
}

// A data type Foo.Bar written inside a class whose field Foo has type Baz: Bar is then
// looked up inside Baz.
TEST(Resolver, TypeStepOfDottedNames) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *baz = add_declared(dom.get(), root, "Baz", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *bar = add_declared(dom.get(), baz, "Bar", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *k = add_declared(dom.get(), root, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *foo = add_declared(dom.get(), k, "Foo", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    SorvaneDataType *foo_type = set_return_type(foo, "Baz");
    SorvaneSymbol *g = add_declared(dom.get(), k, "g", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    // Foo names the field K.Foo and not a type, so the path can only go on through that field's
    // type: Foo leads to Baz, and Bar is then found as a child of Baz.
    SorvaneDataType *g_type = set_return_type(g, "Foo.Bar");
    // g is visited first, so the type step visits foo on the way.
    vala_collection_remove(reinterpret_cast<ValaCollection *>(dom->unresolved_symbols), g);
    // Taking both fields off and adding them back as g, foo reverses the order of declaration. Had
    // foo stayed in front, its type would already be bound when g needs it, and the case would
    // test nothing special.
    vala_collection_remove(reinterpret_cast<ValaCollection *>(dom->unresolved_symbols), foo);
    vala_collection_add(reinterpret_cast<ValaCollection *>(dom->unresolved_symbols), g);
    vala_collection_add(reinterpret_cast<ValaCollection *>(dom->unresolved_symbols), foo);
    LogCapture log;
    resolve(dom.get());
    EXPECT_EQ(sorvane_data_type_get_symbol(g_type), bar);
    EXPECT_EQ(sorvane_data_type_get_symbol(foo_type), baz);
    // Only g, which wrote the type, is linked to bar. The field foo was merely passed through on
    // the way there and must not show up as a referrer.
    EXPECT_EQ(resolved_targets(bar), (std::vector<SorvaneSymbol *>{g}));
    // The field foo was resolved early, as part of resolving g. It still has to leave the list in
    // the same run.
    EXPECT_EQ(unresolved_count(dom.get()), 0);
}

// The unresolved list is public. Reordered from outside between two runs, it is taken as
// it is now: the next run takes what it resolved from where it lies now, and so does a
// file removed afterwards.
TEST(Resolver, UnresolvedListReorderedFromOutsideBetweenRuns) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *k = add_declared(dom.get(), root, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *a = add_declared(dom.get(), k, "a", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    SorvaneDataType *a_type = set_return_type(a, "Ta");
    SorvaneSymbol *c = add_declared(dom.get(), k, "c", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    set_return_type(c, "Tc");
    SorvaneSymbol *l = add_declared(dom.get(), root, "L", SORVANE_MEMBER_TYPE_CLASS, "b.vala");
    SorvaneSymbol *b = add_declared(dom.get(), l, "b", SORVANE_MEMBER_TYPE_FIELD, "b.vala");
    set_return_type(b, "Tb");
    // Reads the list afresh on each call, so the comparisons below see the order at that moment.
    auto listed = [&] { return items<SorvaneSymbol>(dom->unresolved_symbols); };
    {
        LogCapture log;
        // None of Ta, Tb and Tc exists yet, so this run binds nothing and leaves all three fields
        // on the list. The classes K and L write no types and are not on it.
        resolve(dom.get());
    }
    ASSERT_EQ(listed(), (std::vector<SorvaneSymbol *>{a, c, b}));
    auto *list = reinterpret_cast<ValaCollection *>(dom->unresolved_symbols);
    // Removing and adding again moves a to the end, so the order turns from a, c, b into c, b, a.
    // Field a had index 0 and now has 2; dropping the entry at its former place would take out c
    // instead.
    vala_collection_remove(list, a);
    vala_collection_add(list, a);
    // With Ta declared, a is the only field that can be bound in the next run. It must leave from
    // its new place at the end, while c and b stay in their order.
    SorvaneSymbol *ta = add_declared(dom.get(), root, "Ta", SORVANE_MEMBER_TYPE_CLASS, "t.vala");
    {
        LogCapture log;
        resolve(dom.get());
    }
    EXPECT_EQ(sorvane_data_type_get_symbol(a_type), ta);
    EXPECT_EQ(listed(), (std::vector<SorvaneSymbol *>{c, b}));
    {
        LogCapture log;
        // Removing b.vala has to take its field b off the list as well, even though the list was
        // rearranged by hand and shortened by a run in between.
        sorvane_code_dom_remove_source(dom.get(), file_of(dom.get(), "b.vala"));
    }
    EXPECT_EQ(listed(), (std::vector<SorvaneSymbol *>{c}));
}

// ---- variables and types written with type arguments ------------------------------------

struct Container {
    // Initialized before the constructor body runs, which needs it to declare the symbols. The raw
    // pointers below are borrowed from this model and are valid only as long as the container
    // lives.
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *item, *iterator, *owner, *items, *user;
    SorvaneDataType *items_type, *item_argument;

    // class Item; class Iterator<G> { G get(); }
    // class Owner { Iterator<Item> items(); }
    // class User { void run() { ... } }
    Container() {
        SorvaneSymbol *root = root_of(dom.get());
        item = add_declared(dom.get(), root, "Item", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
        iterator = add_declared(dom.get(), root, "Iterator", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
        add_type_parameter(iterator, "G");
        SorvaneSymbol *get = add_declared(dom.get(), iterator, "get", SORVANE_MEMBER_TYPE_METHOD,
                                          "a.vala");
        // Marks the return type G as a reference to the type parameter of Iterator rather than the
        // name of a class. Specialization is what later puts a concrete type in its place.
        sorvane_data_type_set_is_generic(set_return_type(get, "G"), TRUE);
        owner = add_declared(dom.get(), root, "Owner", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
        items = add_declared(dom.get(), owner, "items", SORVANE_MEMBER_TYPE_METHOD, "a.vala");
        // As the merger writes a method's return type: the whole text, type arguments too.
        items_type = set_return_type(items, "Iterator<Item>");
        // The argument is stored a second time as a data type of its own, next to the text
        // "Iterator<Item>". It is this data type that gets bound to Item.
        item_argument = add_generic_type(items_type, "Item");
        user = add_declared(dom.get(), root, "User", SORVANE_MEMBER_TYPE_METHOD, "a.vala");
    }
};

TEST(ResolverGenerics, ReturnTypeWithTypeArgumentsIsBoundButCountsAsBefore) {
    Container c;
    // Holds before the run, while the type is still unbound. The unresolved flag and the binding
    // are thus two separate things, and a type may be unbound without counting as unresolved.
    ASSERT_FALSE(sorvane_data_type_get_unresolved(c.items_type));
    LogCapture log;
    resolve(c.dom.get());
    // Bound to a specialized copy of Iterator, its type argument to Item.
    SorvaneSymbol *bound = sorvane_data_type_get_symbol(c.items_type);
    ASSERT_NE(bound, nullptr);
    // The type is bound to a copy and not to Iterator itself. The copy's generic parent is the way
    // back to the class as declared.
    EXPECT_EQ(sorvane_symbol_get_generic_parent(bound), c.iterator);
    EXPECT_EQ(sorvane_data_type_get_symbol(c.item_argument), c.item);
    // Nothing stays on the list: the type never counted as unresolved.
    EXPECT_EQ(unresolved_count(c.dom.get()), 0);
    EXPECT_FALSE(sorvane_data_type_get_unresolved(c.items_type));
    // The bindings are linked, so that the targets' teardown unbinds them: the writer,
    // and the specialized copy's type parameter and member that now read Item.
    std::vector<SorvaneSymbol *> referrers = resolved_targets(c.item);
    ASSERT_FALSE(referrers.empty());
    EXPECT_EQ(referrers[0], c.items);
    for (SorvaneSymbol *r : referrers) {
        // The writer items was checked above. All other referrers must be children of the
        // specialized copy; one from anywhere else would be a link nobody accounts for.
        if (r == c.items) continue;
        EXPECT_TRUE(sorvane_symbol_get_parent(r) == bound) << sorvane_symbol_get_name(r);
    }
}

TEST(ResolverGenerics, ForeachTakesTheElementTypeAndALocalTheContainer) {
    Container c;
    // The variable is written with the path of a method, so its type has to be worked out:
    // Owner.items returns Iterator<Item>. As an iterator the variable takes the argument, Item;
    // the variable local below, without that flag, takes Iterator.
    SorvaneDataType *each = add_local_variable(c.user, "Owner.items", "each");
    sorvane_data_type_set_is_iterator(each, TRUE);
    SorvaneDataType *local = add_local_variable(c.user, "Owner.items", "local");
    LogCapture log;
    resolve(c.dom.get());
    EXPECT_EQ(sorvane_data_type_get_type_name(each), std::string("Item"));
    EXPECT_EQ(sorvane_data_type_get_symbol(each), c.item);
    EXPECT_EQ(sorvane_data_type_get_type_name(local), std::string("Iterator"));
    // The name and the binding differ here: the type name reads Iterator, while the symbol is the
    // method items that the variable was initialized from. Code that wants the container class
    // must go on through the method's return type.
    EXPECT_EQ(sorvane_data_type_get_symbol(local), c.items);
    EXPECT_FALSE(on_unresolved_list(c.dom.get(), c.user));
    // The foreach variable is linked to its element type as well.
    auto targets = resolved_targets(c.item);
    EXPECT_NE(std::find(targets.begin(), targets.end(), c.user), targets.end());
    // Removing the element type unbinds the variable and the type argument.
    SymbolPtr keep = retain(c.item);
    // The parent and the file are both asked to drop Item while keep holds it. Once keep is reset
    // as well, neither the foreach variable nor the type argument may still point at it.
    sorvane_symbol_remove_child(root_of(c.dom.get()), c.item);
    sorvane_source_file_remove_symbol(file_of(c.dom.get(), "a.vala"), c.item);
    keep.reset();
    EXPECT_EQ(sorvane_data_type_get_symbol(each), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(c.item_argument), nullptr);
}

TEST(ResolverGenerics, SpecializesAnewUnlessTheArgumentsAreTheParameters) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *list = add_declared(dom.get(), root, "List", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    add_type_parameter(list, "G");
    SorvaneSymbol *k = add_declared(dom.get(), root, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneDataType *first = add_base_type(k, "List");
    add_generic_type(first, "int");
    SorvaneDataType *second = add_base_type(k, "List");
    add_generic_type(second, "int");
    SorvaneDataType *same = add_base_type(k, "List");
    // List.G names the type parameter of List itself. Putting G in the place of G would change
    // nothing, so no copy is made and the type is bound to List directly.
    add_generic_type(same, "List.G");
    LogCapture log;
    resolve(dom.get());
    SorvaneSymbol *a = sorvane_data_type_get_symbol(first), *b = sorvane_data_type_get_symbol(second);
    ASSERT_TRUE(a && b);
    // Both types say List with the argument int, yet each gets its own copy. To tell whether two
    // types come from the same generic class, compare their generic parents and not the symbols
    // they are bound to.
    EXPECT_NE(a, b);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(a), list);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(b), list);
    EXPECT_EQ(sorvane_symbol_get_name(
                  items<SorvaneSymbol>(sorvane_symbol_get_generic_type_arguments(a))[0]),
              std::string("int"));
    EXPECT_EQ(sorvane_data_type_get_symbol(same), list);
}

// ---- the report of leftovers ---------------------------------------------------------------

TEST(Resolver, ReportsTheFirstFiveLeftovers) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    // One kind of data type for each of the first four symbols, so that each wording of the report
    // occurs. There are seven symbols for a limit of five: s5 and s6 are counted in the totals but
    // not listed.
    const char *kinds[] = {"parameter", "variable", "base", "return", "parameter", "parameter",
                           "parameter"};
    for (int i = 0; i < 7; i++) {
        std::string name = "s" + std::to_string(i);
        SorvaneSymbol *s = add_child(root, name.c_str(), SORVANE_MEMBER_TYPE_METHOD);
        declare_in(dom.get(), s, "a.vala", 10 + i, 10 + i);
        std::string kind = kinds[i];
        if (kind == "parameter") add_parameter(s, "Missing", "p");
        if (kind == "variable") add_local_variable(s, "Gone", "v");
        if (kind == "base") add_base_type(s, "Nowhere");
        if (kind == "return") set_return_type(s, "Absent");
    }
    LogCapture log;
    resolve(dom.get());
    EXPECT_EQ(unresolved_count(dom.get()), 7);
    Strings traces = log.traces();
    std::string file = sorvane_source_file_get_filename(file_of(dom.get(), "a.vala"));
    auto at = [&](const char *what, int line) {
        return "symbolresolver:111: \tname: " + std::string(what) + " (" + file + ", line " +
               std::to_string(line) + ")";
    };
    Strings expected = {
        "symbolresolver:62: (symbol resolver): symbols to resolve 7",
        "symbolresolver:64: (symbol resolver): unresolved symbol after resolve process 7",
        "symbolresolver:68: (symbol resolver): dumping first 5",
        at("s0 parameter: Missing", 10),
        at("s1 variable: Gone", 11),
        at("s2 base_type: Nowhere", 12),
        at("s3 symbol_type: Absent", 13),
        at("s4 parameter: Missing", 14),
    };
    // Compares all traces at once, including the source positions in their prefixes. Moving a
    // trace call inside the resolver therefore changes what has to be expected here.
    EXPECT_EQ(traces, expected);
}

// ---- cycles of erroneous sources ---------------------------------------------------------

TEST(ResolverCycles, ClassesDerivingFromEachOtherOrThemselves) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *n = add_declared(dom.get(), root, "N", SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    SorvaneSymbol *a = add_declared(dom.get(), n, "A", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *b = add_declared(dom.get(), n, "B", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *self = add_declared(dom.get(), n, "S", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    // A and B name each other. Both bind, because looking up a base type needs only the symbol of
    // that name and not its base types in turn.
    SorvaneDataType *ab = add_base_type(a, "B");
    SorvaneDataType *ba = add_base_type(b, "A");
    SorvaneDataType *ss = add_base_type(self, "S");
    // The dotted form reaches the class by its full name instead of through the enclosing
    // namespace. The rule against being one's own base must hold on both ways.
    SorvaneDataType *ss_dotted = add_base_type(self, "N.S");
    LogCapture log;
    resolve(dom.get());
    EXPECT_EQ(sorvane_data_type_get_symbol(ab), b);
    EXPECT_EQ(sorvane_data_type_get_symbol(ba), a);
    // A class is never its own base type.
    EXPECT_EQ(sorvane_data_type_get_symbol(ss), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(ss_dotted), nullptr);
    EXPECT_TRUE(on_unresolved_list(dom.get(), self));
    // Refusing a class as its own base is silent; the only trace of it is the symbol left on the
    // list. The generic cycles below do log criticals.
    EXPECT_TRUE(log.criticals().empty());
}

TEST(ResolverCycles, GenericBaseTypesDerivingFromEachOther) {
    // class A<T> : B<T> {}  class B<T> : A<T> {}  class C : A<int> {}
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *a = add_declared(dom.get(), root, "A", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *b = add_declared(dom.get(), root, "B", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *c = add_declared(dom.get(), root, "C", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    add_type_parameter(a, "T");
    add_type_parameter(b, "T");
    // A passes its own T on to B, and B passes its own back to A. Specializing A for int therefore
    // leads to B for int, which leads to A for int again, and without a stop this would never end.
    add_generic_type(add_base_type(a, "B"), "T");
    add_generic_type(add_base_type(b, "A"), "T");
    SorvaneDataType *ca = add_base_type(c, "A");
    add_generic_type(ca, "int");
    LogCapture log;
    resolve(dom.get());
    ASSERT_NE(sorvane_data_type_get_symbol(ca), nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(sorvane_data_type_get_symbol(ca)), a);
    // Cutting the cycle does not count as a failure to resolve: all three base types are bound and
    // no symbol stays on the list.
    EXPECT_EQ(unresolved_count(dom.get()), 0);
    // Each way round the cycle is reported and skipped.
    EXPECT_FALSE(log.criticals().empty());
    // With a start position of 0, rfind can match only at the beginning, so this checks the
    // prefix. A critical of any other wording makes the test fail.
    for (const std::string &m : log.criticals())
        EXPECT_EQ(m.rfind("symbolresolver:317: Skipping same name reference cycle: ", 0), 0u) << m;
}

TEST(ResolverCycles, GenericClassDerivingFromItself) {
    // class N.L<T> : N.L<T>: the dotted fallback finds the class itself through a copy's
    // base type, which is the same instance cycle.
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *n = add_declared(dom.get(), root, "N", SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    SorvaneSymbol *l = add_declared(dom.get(), n, "L", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    add_type_parameter(l, "T");
    add_generic_type(add_base_type(l, "N.L"), "T");
    SorvaneSymbol *k = add_declared(dom.get(), n, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    // K writes the short name L, found through their common namespace, while L names itself as
    // N.L. Specializing L for int meets that base type, which is where the cycle starts.
    SorvaneDataType *kl = add_base_type(k, "L");
    add_generic_type(kl, "int");
    LogCapture log;
    resolve(dom.get());
    SorvaneSymbol *copy = sorvane_data_type_get_symbol(kl);
    // The cycle cuts off only the base type inside the copy. The type that K wrote must still get
    // its specialized class.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy), l);
    EXPECT_FALSE(log.criticals().empty());
}

TEST(ResolverCycles, FieldWhoseTypeNamesItselfThroughADottedPath) {
    // namespace N { class Node { Node.next.x next; Node.b.x a; Node.a.x b; void m() { next.x v; } } }
    auto dom = make_code_dom();
    SorvaneSymbol *n = add_declared(dom.get(), root_of(dom.get()), "N",
                                    SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
    SorvaneSymbol *node = add_declared(dom.get(), n, "Node", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
    SorvaneSymbol *next = add_declared(dom.get(), node, "next", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    // To follow Node.next.x the resolver needs the type of next, which is the very type it is
    // working on. The fields a and b do the same in two steps, each needing the type of the other,
    // and the local variable of m enters the loop from outside.
    SorvaneDataType *next_type = set_return_type(next, "Node.next.x");
    SorvaneSymbol *a = add_declared(dom.get(), node, "a", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    SorvaneDataType *a_type = set_return_type(a, "Node.b.x");
    SorvaneSymbol *b = add_declared(dom.get(), node, "b", SORVANE_MEMBER_TYPE_FIELD, "a.vala");
    SorvaneDataType *b_type = set_return_type(b, "Node.a.x");
    SorvaneSymbol *m = add_declared(dom.get(), node, "m", SORVANE_MEMBER_TYPE_METHOD, "a.vala");
    SorvaneDataType *local = add_local_variable(m, "next.x", "v");
    LogCapture log;
    resolve(dom.get());
    for (SorvaneDataType *t : {next_type, a_type, b_type, local})
        EXPECT_EQ(sorvane_data_type_get_symbol(t), nullptr);
    // The four are next, a, b and m. The namespace and the class write no types of their own and
    // never count.
    EXPECT_EQ(unresolved_count(dom.get()), 4);
    // The next run goes the same way: nothing was left half bound.
    resolve(dom.get());
    EXPECT_EQ(unresolved_count(dom.get()), 4);
    EXPECT_TRUE(log.criticals().empty());
}

// ---- merged sources -------------------------------------------------------------------------

std::string fixture(const char *name) {
    const char *dir = g_getenv("SORVANE_TEST_FIXTURES");
    return std::string(dir ? dir : "tests/fixtures") + "/resolver/" + name;
}

// Merges fixture files from disk and resolves after each, as the engine does.
struct Merged {
    merge::Model model;
    explicit Merged(std::initializer_list<const char *> names) {
        for (const char *name : names) {
            // The parsed file lives for one turn of the loop only. It is merged first and resolved
            // while still in scope, and the tests read the model after it is gone.
            merge::Parsed parsed(fixture(name), nullptr);
            merge::merge_into(model.codedom, parsed);
            resolve(model.codedom);
        }
    }
    SorvaneSymbol *operator[](const char *name) const { return model[name]; }
    // Expects exactly one base type. EXPECT is used because gtest's ASSERT macros need a function
    // returning void. The test goes on after a failure, with null when there is no base type and
    // with the first when there are several.
    SorvaneDataType *base(const char *name) const {
        auto bases = items<SorvaneDataType>(sorvane_symbol_get_base_types(model[name]));
        EXPECT_EQ(bases.size(), 1u) << name;
        return bases.empty() ? nullptr : bases[0];
    }
};

TEST(ResolverFixtures, MutualBaseTypes) {
    // Opened before the model, because merging and resolving already happen in the constructor
    // below. A log opened later would miss their messages and the check for criticals would prove
    // nothing.
    LogCapture log;
    Merged m{"mutual-base.vala"};
    EXPECT_EQ(sorvane_data_type_get_symbol(m.base("N.Alpha")), m["N.Beta"]);
    EXPECT_EQ(sorvane_data_type_get_symbol(m.base("N.Beta")), m["N.Alpha"]);
    EXPECT_TRUE(log.criticals().empty());
}

TEST(ResolverFixtures, ClassesDerivingFromThemselves) {
    LogCapture log;
    Merged m{"self-base.vala"};
    EXPECT_EQ(sorvane_data_type_get_symbol(m.base("N.Selfish")), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(m.base("N.Dotted")), nullptr);
    EXPECT_TRUE(log.criticals().empty());
}

TEST(ResolverFixtures, GenericBaseTypeCycle) {
    LogCapture log;
    Merged m{"generic-cycle.vala"};
    // Unlike a plain mutual base, this one has to make a copy. Cat gets its specialized Ape even
    // though the base types of Ape lead back to it, and the cut is reported as a critical.
    SorvaneSymbol *copy = sorvane_data_type_get_symbol(m.base("Cat"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy), m["Ape"]);
    EXPECT_FALSE(log.criticals().empty());
}

TEST(ResolverFixtures, FieldNamingItsOwnClassInADottedPath) {
    LogCapture log;
    Merged m{"dotted-self.vala"};
    for (const char *field : {"N.Node.next", "N.Node.a", "N.Node.b"})
        EXPECT_EQ(sorvane_data_type_get_symbol(sorvane_symbol_get_return_type(m[field])), nullptr)
            << field;
    EXPECT_TRUE(log.criticals().empty());
}

TEST(ResolverFixtures, MethodReturningAGenericContainerAndAForeachOverIt) {
    LogCapture log;
    Merged m{"generic-container.vala"};
    SorvaneDataType *rt = sorvane_symbol_get_return_type(m["Demo.Shelf.items"]);
    SorvaneSymbol *bag = sorvane_data_type_get_symbol(rt);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(bag), m["Demo.Bag"]);
    // The argument is read from the type as written in the method's declaration, not from the
    // copy. Both must lead to the same Demo.Item.
    SorvaneDataType *argument = items<SorvaneDataType>(sorvane_data_type_get_generic_types(rt))[0];
    EXPECT_EQ(sorvane_data_type_get_symbol(argument), m["Demo.Item"]);
    // The copy's members read with the concrete type, so completion goes on through them.
    SorvaneSymbol *first = merge::child(bag, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(sorvane_symbol_get_return_type(first)), m["Demo.Item"]);
    SorvaneSymbol *put = merge::child(bag, "put");
    ASSERT_NE(put, nullptr);
    auto parameters = items<SorvaneDataType>(sorvane_symbol_get_parameters(put));
    ASSERT_EQ(parameters.size(), 1u);
    // In the copy the name of the parameter's type is rewritten too, not just its binding, so text
    // made from the copy shows Item. The check on Demo.Bag below makes sure the rewriting did not
    // reach the original class.
    EXPECT_EQ(sorvane_data_type_get_type_name(parameters[0]), std::string("Item"));
    EXPECT_EQ(sorvane_data_type_get_symbol(parameters[0]), m["Demo.Item"]);
    // The generic class itself keeps its type parameter.
    EXPECT_EQ(sorvane_data_type_get_type_name(
                  sorvane_symbol_get_return_type(merge::child(m["Demo.Bag"], "first"))),
              std::string("G"));

    SorvaneSymbol *run = m["Demo.Shelf.run"];
    SorvaneDataType *local = merge::local(run, "local");
    ASSERT_NE(local, nullptr);
    // An ordinary local stays bound to the method it was initialized from. The foreach variable
    // below, which goes over the same method's result, is bound to the element type.
    EXPECT_EQ(sorvane_data_type_get_symbol(local), m["Demo.Shelf.items"]);
    // The loop is a symbol of its own below the method, under this name, and the loop variable
    // belongs to it. Looking for each among the locals of run would not be the right place.
    SorvaneSymbol *loop = merge::child(run, "!foreach");
    ASSERT_NE(loop, nullptr);
    SorvaneDataType *each = merge::local(loop, "each");
    ASSERT_NE(each, nullptr);
    EXPECT_EQ(sorvane_data_type_get_type_name(each), std::string("Item"));
    EXPECT_EQ(sorvane_data_type_get_symbol(each), m["Demo.Item"]);
    EXPECT_FALSE(on_unresolved_list(m.model.codedom, run));
    EXPECT_FALSE(on_unresolved_list(m.model.codedom, m["Demo.Shelf.items"]));
}

// A field, property, constant or method of type Bag<Item>: its type keeps the argument and
// is bound to a specialized copy, and a call through it (field_bag.first ()) reaches the
// copy's members, which read Item.
TEST(ResolverFixtures, MembersOfAGenericTypeLeadOnToTheSpecializedMembers) {
    struct Case {
        // The member is given by its full path; the local is the plain name of the variable in
        // Demo.Shelf.run that is initialized through that member.
        const char *file, *member, *local;
    } cases[] = {
        {"generic-field.vala", "Demo.Shelf.field_bag", "x"},
        {"generic-field.vala", "Demo.Shelf.method_bag", "y"},
        {"generic-property.vala", "Demo.Shelf.prop_bag", "z"},
        {"generic-property.vala", "Demo.Shelf.CONST_BAG", "w"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.member);
        LogCapture log;
        // A new model for each case, even when the file repeats, so that no case profits from what
        // an earlier one bound.
        Merged m{c.file};
        SorvaneDataType *type = sorvane_symbol_get_return_type(m[c.member]);
        ASSERT_NE(type, nullptr);
        // The description is markup, hence the escaped angle brackets. The names come out fully
        // qualified because both the class and its argument are bound.
        EXPECT_EQ(take_string(sorvane_data_type_get_description(type)), "Demo.Bag&lt;Demo.Item&gt;");
        SorvaneSymbol *bag = sorvane_data_type_get_symbol(type);
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(sorvane_symbol_get_generic_parent(bag), m["Demo.Bag"]);
        SorvaneDataType *local = merge::local(m["Demo.Shelf.run"], c.local);
        ASSERT_NE(local, nullptr);
        // This is what the copy is for. Going on through Demo.Bag itself would end at a member
        // that reads G; only the members of the specialized copy lead to Demo.Item.
        EXPECT_EQ(sorvane_data_type_get_symbol(local), m["Demo.Item"]);
        EXPECT_FALSE(on_unresolved_list(m.model.codedom, m["Demo.Shelf.run"]));
        EXPECT_TRUE(log.criticals().empty());
    }
}

// ---- the real binding files ---------------------------------------------------------------

struct TypeCensus {
    // The last two need not add up to the total, since they are counted independently: a type that
    // is unbound but not flagged as unresolved is in neither.
    int total = 0, bound = 0, unresolved = 0;
    std::map<std::string, int> missing;  // type names of unresolved data types

    // Symbols without a return type pass null here, so null is skipped rather than counted.
    // Nameless types and the ellipsis are left out as well, as neither names anything that could
    // be found in the bindings.
    void count(SorvaneDataType *t) {
        if (!t || !sorvane_data_type_get_type_name(t) || sorvane_data_type_get_is_ellipsis(t)) return;
        total++;
        if (sorvane_data_type_get_symbol(t)) bound++;
        if (sorvane_data_type_get_unresolved(t)) {
            unresolved++;
            missing[sorvane_data_type_get_type_name(t)]++;
        }
    }
    // Visits the symbol and then all its children, so one call on the root covers the model. Type
    // arguments are not followed: List<Item> adds one to the total, not two.
    void walk(SorvaneSymbol *s) {
        count(sorvane_symbol_get_return_type(s));
        for (ValaList *list : {sorvane_symbol_get_parameters(s), sorvane_symbol_get_local_variables(s),
                               sorvane_symbol_get_base_types(s)})
            for (SorvaneDataType *t : items<SorvaneDataType>(list)) count(t);
        for (SorvaneSymbol *c : items<SorvaneSymbol>(sorvane_symbol_get_children(s))) walk(c);
    }
};

TEST(ResolverBindings, GlibGobjectGio) {
    merge::Model model;
    LogCapture log;
    // The order matters little for the end result but much for the work: names that one file
    // leaves open are tried again after the next is merged. All three are read from the installed
    // Vala bindings, which the machine running the test must have.
    for (const char *pkg : {"glib-2.0", "gobject-2.0", "gio-2.0"}) {
        std::string path = std::string("/usr/share/vala-0.56/vapi/") + pkg + ".vapi";
        merge::Parsed parsed(path, nullptr, true);
        merge::merge_into(model.codedom, parsed);
        resolve(model.codedom);
    }
    EXPECT_TRUE(log.criticals().empty()) << testing::PrintToString(log.criticals());
    TypeCensus census;
    census.walk(model.root());
    std::vector<std::pair<int, std::string>> common;
    // The count is negated so that an ascending sort puts the most frequent name first: -7 comes
    // before -3. Names with equal counts fall back to alphabetical order, which keeps the printed
    // line the same from run to run.
    for (auto &[name, n] : census.missing) common.emplace_back(-n, name);
    std::sort(common.begin(), common.end());
    std::string top;
    for (size_t i = 0; i < common.size() && i < 15; i++)
        top += common[i].second + " (" + std::to_string(-common[i].first) + ") ";
    // Printed before the limits are checked, so the figures and the most frequent missing names
    // are in the output whether or not the checks below hold.
    std::printf("data types %d, bound %d (%.1f%%), unresolved %d (%.1f%%), symbols left %d\n"
                "most common unresolved: %s\n",
                census.total, census.bound, 100.0 * census.bound / census.total,
                census.unresolved, 100.0 * census.unresolved / census.total,
                unresolved_count(model.codedom), top.c_str());
    // Nearly everything the three bindings name, they declare themselves.
    EXPECT_GT(census.total, 10000);
    // Multiplying first keeps the integer division from losing much: for a total of 10001 the
    // limit is 80008 / 10 = 8000, and at least 8001 types must be bound.
    EXPECT_GT(census.bound, census.total * 8 / 10);
}

} // namespace
