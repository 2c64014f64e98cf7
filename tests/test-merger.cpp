// The merger: slicing over the main loop, namespaces across files, declarations, data
// types and parameters, code bodies with their scopes and locals, spans, and the
// caller's guarantee.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"

using namespace merge;
using Strings = std::vector<std::string>;

namespace {

int children_of(SorvaneSymbol *s) { return size(sorvane_symbol_get_children(s)); }

// ---- The frame: timing, namespaces, names, the guarantee ---------------------------

struct TimingCase {
    const char *name;
    const char *text;
    int idles;                       // main-loop iterations until the callback ran
    std::vector<Strings> seen;       // root's children after the call, then after each idle
};

// One instance runs for each TimingCase, and the name field becomes the suffix of the test's name.
class MergerTiming : public testing::TestWithParam<TimingCase> {};

// A class costs a turn of the main loop, an error domain does not: three classes take 3 idles, two
// error domains take 1, the one that brings the callback.
TEST_P(MergerTiming, YieldsOncePerTopLevelDeclaration) {
    const TimingCase &c = GetParam();
    Model model;
    Parsed parsed(model.write("timing.vala", c.text), c.text);
    SorvaneAstMerger *merger = sorvane_ast_merger_new(model.codedom);
    // The callback adds an entry for idle 0, when the call has just returned, and one per
    // iteration after it. ThreeClasses therefore records four entries for its 3 idles, and the
    // resize below drops the fourth.
    std::vector<Strings> seen;
    MergeRun run;
    run(merger, parsed, false, [&](int) { seen.push_back(child_names(model.root())); });
    vala_code_visitor_unref(merger);
    // Completion must come through the main loop even when there is nothing to merge, as in the
    // Empty case, so a caller can finish its own setup after the call.
    EXPECT_FALSE(run.done_inside_call);
    EXPECT_EQ(run.idles, c.idles);
    // The file and its using directives are there before the call returns.
    SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(model.codedom, model.path("timing.vala").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(sorvane_source_file_get_has_using_directives(file));
    // The lookup hands out a reference that the test has to give back.
    sorvane_source_file_unref(file);
    // What the main loop saw between the slices (the last entry is after completion).
    seen.resize(c.seen.size());
    EXPECT_EQ(seen, c.seen);
}

// In these cases the list of snapshots is as long as the idle count, since the last idle brings
// completion. NestedNamespaceThenClass runs X inside the call, Y at idle 1, Z at idle 2 and the
// callback at idle 3. In NamespaceWithoutSlices, N is filled inside the call, Z follows at idle 1
// and the callback at idle 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergerTiming,
    testing::Values(
        TimingCase{"Empty", "// nothing\n", 1, {{}}},
        TimingCase{"OnlyErrorDomains", "errordomain A { X } errordomain B { Y }", 1, {{"A", "B"}}},
        TimingCase{"ThreeClasses", "class A {} class B {} class C {}", 3,
                   {{"A"}, {"A", "B"}, {"A", "B", "C"}}},
        // A nested namespace that waited lets its parent go on in the same iteration.
        TimingCase{"NestedNamespaceThenClass", "namespace N { class X {} class Y {} } class Z {}", 3,
                   {{"N"}, {"N"}, {"N", "Z"}}},
        // One that never waited hands back to its parent through the main loop.
        TimingCase{"NamespaceWithoutSlices", "namespace N { errordomain E { X } } class Z {}", 2,
                   {{"N"}, {"N", "Z"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Two files declare the same namespace and the same class. The namespace must become one symbol
// with a source reference for each file, while the classes stay two symbols of the same name.
TEST(Merger, NamespacesMergeAcrossFilesOtherDeclarationsDoNot) {
    Model model;
    model.add("a.vala", "namespace Foo { class Bar {} }");
    model.add("b.vala", "namespace Foo { class Bar {} }");
    EXPECT_EQ(child_names(model.root()), Strings{"Foo"});
    SorvaneSymbol *foo = model["Foo"];
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(size(sorvane_symbol_get_source_references(foo)), 2);
    EXPECT_NE(span(foo, model.path("a.vala").c_str()), nullptr);
    EXPECT_NE(span(foo, model.path("b.vala").c_str()), nullptr);
    EXPECT_EQ(child_names(foo), (Strings{"Bar", "Bar"}));
    // The index tells the two children named Bar apart; each must carry the reference of its own
    // file and not collect the other's.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(size(sorvane_symbol_get_source_references(child(foo, "Bar", i))), 1);
    // Both files have to list the shared symbol. The comparison is by pointer, so a second symbol
    // that merely has the name Foo would not pass.
    for (const char *name : {"a.vala", "b.vala"}) {
        SorvaneSourceFile *file =
            sorvane_code_dom_lookup_source_file(model.codedom, model.path(name).c_str());
        ValaList *symbols = sorvane_source_file_get_symbols(file);
        bool lists_foo = false;
        for (int i = 0; i < size(symbols); ++i) lists_foo |= at<SorvaneSymbol>(symbols, i) == foo;
        EXPECT_TRUE(lists_foo) << name;
        sorvane_source_file_unref(file);
    }
}

TEST(Merger, SecondNamespaceNodeOfTheSameFileIsMergedOnceWithAWarning) {
    // libvala 0.56 joins same-named namespaces of a file itself; a tree that still
    // holds two such nodes is built here by hand.
    Model model;
    // The file on disk is empty and the parser works from the text given here, so the tree can be
    // changed before the merge without regard to the file's contents.
    Parsed parsed(model.write("twice.vala", ""), "namespace Foo { class A {} } namespace Other { class B {} }");
    ValaNamespace *root = vala_code_context_get_root(parsed.result->context);
    // Index 1 is Other, the second namespace in the text. Renaming the node leaves two separate
    // nodes called Foo under the same root.
    auto *other = at<ValaSymbol>(vala_namespace_get_namespaces(root), 1);
    vala_symbol_set_name(other, "Foo");
    LogCapture log;
    merge_into(model.codedom, parsed);
    // The whole list is compared, so a second warning, or a different number in the message, fails
    // the test as well.
    EXPECT_EQ(log.warnings(),
              Strings{"astmerger:212: two sources with the same name were merged Foo: " +
                      model.path("twice.vala")});
    EXPECT_EQ(child_names(model.root()), Strings{"Foo"});
    EXPECT_EQ(child_names(model["Foo"]), (Strings{"A", "B"}));
    // References are counted per file, not per node: two nodes from one file give 1, whereas two
    // files gave 2 in the test above.
    EXPECT_EQ(size(sorvane_symbol_get_source_references(model["Foo"])), 1);
}

// The caller guarantees that a file's earlier symbols are gone from the code DOM before the file
// is merged again. Here same.vala is still present at the second merge, which has to log one
// critical, leave the model as it was and still call back from the main loop.
TEST(Merger, BrokenGuaranteeChangesNothingAndStillCompletes) {
    Model model;
    model.add("same.vala", "namespace Foo { class Old {} }");
    SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(model.codedom, model.path("same.vala").c_str());
    // Taken before the refused merge, so that the comparison below shows whether the file's symbol
    // list grew or shrank.
    int listed = size(sorvane_source_file_get_symbols(file));
    Parsed again(model.path("same.vala"), "namespace Foo { class New {} } class Top {}");
    SorvaneAstMerger *merger = sorvane_ast_merger_new(model.codedom);
    MergeRun run;
    {
        LogCapture log;
        run(merger, again);
        // An assertion and not an expectation, because the next lines index the first critical.
        ASSERT_EQ(log.criticals().size(), 1u);
        EXPECT_NE(log.criticals()[0].find("same.vala"), std::string::npos);
        // rfind with start position 0 can match only at the beginning, so this checks the prefix
        // of the message.
        EXPECT_EQ(log.criticals()[0].rfind("astmerger:", 0), 0u);
    }
    EXPECT_TRUE(run.done);
    EXPECT_FALSE(run.done_inside_call);
    EXPECT_EQ(child_names(model.root()), Strings{"Foo"});
    // Neither New nor Top may show up: the refusal has to come before the first declaration is
    // merged, not halfway through.
    EXPECT_EQ(child_names(model["Foo"]), Strings{"Old"});
    EXPECT_EQ(size(sorvane_source_file_get_symbols(file)), listed);
    EXPECT_EQ(size(sorvane_code_dom_get_source_files(model.codedom)), 1);
    sorvane_source_file_unref(file);
    // The merger is still good for the merge it was made for.
    Parsed other(model.write("other.vala", ""), "class Fresh {}");
    MergeRun second;
    // The same merger object is used again with a file the code DOM does not know yet, which shows
    // that the refused merge left no state behind that blocks it.
    second(merger, other);
    EXPECT_NE(model["Fresh"], nullptr);
    vala_code_visitor_unref(merger);
}

// A report that notes which thread freed it: set on a context, it goes with the tree.
struct WitnessReport {
    // The parent part has to be the first member, because GType code uses a pointer to the
    // instance as a pointer to its parent.
    ValaReport parent_instance;
};
struct WitnessReportClass {
    // The same layout rule holds for the class structure: the casts in class_init rely on the
    // parent class coming first.
    ValaReportClass parent_class;
};
// Written by whichever thread drops the last reference and polled by the main thread, hence
// atomic. Null means that the report has not been freed yet.
std::atomic<GThread *> witness_freed_by{nullptr};
// Filled in by class_init and needed by the finalize override to pass the call on to ValaReport.
ValaReportClass *witness_parent_class = nullptr;

// The function-local static makes the registration run once, on the first call; GType refuses a
// second type with the same name.
GType witness_report_get_type() {
    static GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(WitnessReportClass);
        info.instance_size = sizeof(WitnessReport);
        info.class_init = [](gpointer klass, gpointer) {
            witness_parent_class = static_cast<ValaReportClass *>(g_type_class_peek_parent(klass));
            // The override notes the current thread and then chains up. Without the chained call
            // the fields of the parent part would not be released.
            static_cast<ValaReportClass *>(klass)->finalize = [](ValaReport *self) {
                witness_freed_by.store(g_thread_self());
                witness_parent_class->finalize(self);
            };
        };
        return g_type_register_static(VALA_TYPE_REPORT, "TestWitnessReport", &info, GTypeFlags(0));
    }();
    return type;
}

// The merge's end hands the tree to another thread; the main thread keeps nothing of it
// (its stack of current contexts included), so the tree is freed there, not here.
TEST(Merger, MergedTreeIsFreedOffTheMainThread) {
    Model model;
    const char *text = "class A {} class B { void m () { int x = 1; } }";
    Parsed parsed(model.write("freed.vala", text), text);
    ValaReport *witness = vala_report_construct(witness_report_get_type());
    vala_code_context_set_report(parsed.result->context, witness);
    // Once this reference is dropped, the one held by the context is what keeps the witness alive.
    // Were it kept, the witness would outlive the tree and the wait below would run out.
    vala_report_unref(witness);
    // The variable is global, so a value from an earlier run in the same process has to be cleared
    // first.
    witness_freed_by.store(nullptr);
    SorvaneAstMerger *merger = sorvane_ast_merger_new(model.codedom);
    MergeRun run;
    // As the engine does: the result lets go of its tree once the merge holds it.
    run(merger, parsed, false, [&](int idles) {
        // At idle 0 the merge call has returned and holds the context itself. Giving up the test's
        // reference now leaves the end of the merge to drop the last one; clearing the pointer
        // keeps the result from being used or released again.
        if (idles == 0) {
            vala_code_context_unref(parsed.result->context);
            parsed.result->context = nullptr;
        }
    });
    vala_code_visitor_unref(merger);
    EXPECT_NE(model["B"], nullptr);
    // The other thread gets up to 3000 waits of 10 ms, about 30 seconds; the loop ends as soon as
    // the witness reports.
    for (int waited = 0; !witness_freed_by.load() && waited < 3000; ++waited) g_usleep(10000);
    // Separates a tree that was not freed at all from one that was freed on the wrong thread,
    // which the next line checks.
    ASSERT_NE(witness_freed_by.load(), nullptr);
    EXPECT_NE(witness_freed_by.load(), g_thread_self());
}

// Both calls must return after logging a critical. The second passes null for several arguments
// but logs once, because the check of self comes first and ends the call.
TEST(Merger, RefusesNullArguments) {
    LogCapture log;
    EXPECT_EQ(sorvane_ast_merger_new(nullptr), nullptr);
    sorvane_ast_merger_merge_vala_context(nullptr, nullptr, nullptr, FALSE, FALSE, nullptr, nullptr);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_ast_merger_construct: assertion 'codedom != NULL' failed",
                       "sorvane_ast_merger_merge_vala_context: assertion 'self != NULL' failed"}));
}

TEST(Merger, NamelessDeclarationsAreNamedAfterTheirKindAndOwner) {
    Model model;
    model.add("ctor.vala", "namespace Foo { class Bar : Object { construct { } ~Bar () { } } }");
    SorvaneSymbol *bar = model["Foo.Bar"];
    // The name is the text of the member type, a colon and the owner's full name. Since Foo.Bar is
    // itself a dotted path, the symbol is fetched from its parent's children and not by a lookup
    // from the root.
    SorvaneSymbol *ctor = child(bar, "sorvane_member_type_constructor:Foo.Bar");
    ASSERT_NE(ctor, nullptr) << testing::PrintToString(child_names(bar));
    EXPECT_EQ(sorvane_symbol_get_member_type(ctor), SORVANE_MEMBER_TYPE_CONSTRUCTOR);
    // The display name is separate from the generated one: users see Bar and ~Bar, as in the
    // source.
    EXPECT_EQ(str(sorvane_symbol_get_display_name(ctor)), "Bar");
    SorvaneSymbol *dtor = child(bar, "sorvane_member_type_destructor:Foo.Bar");
    ASSERT_NE(dtor, nullptr) << testing::PrintToString(child_names(bar));
    EXPECT_EQ(str(sorvane_symbol_get_display_name(dtor)), "~Bar");
}

// ---- Declarations ------------------------------------------------------------------

const char *declarations = R"(namespace Ns {
    public abstract class Foo : Object {
        protected Foo () { }
        protected Foo.with_size (int s) { }
        public static int counter;
        public const int MAX = 3;
        public string name {
            get {
                return "x";
            }
            set {
            }
        }
        public abstract void run ();
        public virtual T pick<T> (T a) { return a; }
        public signal void changed (int what);
    }
    public struct Point { int x; }
    public interface IFoo { }
    internal enum Kind { [CCode (cname = "ONE")] ONE, TWO }
    public errordomain Failure { BROKEN }
    public delegate void Callback (int code);
}
)";

TEST(MergerDeclarations, KindsFlagsAndTypes) {
    Model model;
    model.add("decl.vala", declarations);
    SorvaneSymbol *foo = model["Ns.Foo"];
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns"]), SORVANE_MEMBER_TYPE_NAMESPACE);
    EXPECT_EQ(sorvane_symbol_get_member_type(foo), SORVANE_MEMBER_TYPE_CLASS);
    EXPECT_TRUE(foo->is_abstract);
    EXPECT_FALSE(model["Ns.Point"]->is_abstract);
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns.Point"]), SORVANE_MEMBER_TYPE_STRUCT);
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns.IFoo"]), SORVANE_MEMBER_TYPE_INTERFACE);
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns.Failure.BROKEN"]), SORVANE_MEMBER_TYPE_ERROR_CODE);
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns.Callback"]), SORVANE_MEMBER_TYPE_DELEGATE);
    // BROKEN has no access modifier of its own in the source; it is public like its error domain.
    EXPECT_EQ(sorvane_symbol_get_access(model["Ns.Failure.BROKEN"]), SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);

    // Enum values take the enum's access, whatever libvala says of them.
    SorvaneSymbol *one = model["Ns.Kind.ONE"];
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(sorvane_symbol_get_access(one), SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL);
    // The binding is taken over from the enum too, so a value and its enum cannot differ here.
    EXPECT_EQ(one->binding, model["Ns.Kind"]->binding);

    SorvaneSymbol *max = model["Ns.Foo.MAX"];
    // MAX is declared without the word static, yet a constant belongs to the type and must be
    // reachable without an instance.
    EXPECT_EQ(max->binding, SORVANE_MEMBER_BINDING_STATIC);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(sorvane_symbol_get_return_type(max))), "int");
    EXPECT_EQ(model["Ns.Foo.counter"]->binding, SORVANE_MEMBER_BINDING_STATIC);

    SorvaneSymbol *run = model["Ns.Foo.run"];
    EXPECT_TRUE(run->is_abstract);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(sorvane_symbol_get_return_type(run))), "void");
    SorvaneSymbol *pick = model["Ns.Foo.pick"];
    EXPECT_TRUE(pick->is_virtual);
    // T is declared by pick itself, not by the class, so the method's own type parameters have to
    // be known when its return type is judged.
    EXPECT_TRUE(sorvane_data_type_get_is_generic(sorvane_symbol_get_return_type(pick)));
    EXPECT_TRUE(sorvane_symbol_get_has_generic_type_arguments(pick));
    EXPECT_EQ(sorvane_symbol_get_member_type(model["Ns.Foo.changed"]), SORVANE_MEMBER_TYPE_SIGNAL);
    // A signal keeps its parameters just as a method does; changed has the single one called what.
    EXPECT_EQ(size(sorvane_symbol_get_parameters(model["Ns.Foo.changed"])), 1);
}

// A creation method must lead to its class from both sides: its return type points at the class
// symbol, and the class lists the method among its resolved targets.
TEST(MergerDeclarations, CreationMethodsAreBoundToTheirClass) {
    Model model;
    model.add("decl.vala", declarations);
    SorvaneSymbol *foo = model["Ns.Foo"];
    SorvaneSymbol *with_size = model["Ns.Foo.with_size"];
    ASSERT_NE(with_size, nullptr);
    EXPECT_EQ(str(sorvane_symbol_get_display_name(with_size)), "Foo.with_size");
    SorvaneDataType *rt = sorvane_symbol_get_return_type(with_size);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(rt)), "Ns.Foo");
    EXPECT_EQ(sorvane_data_type_get_symbol(rt), foo);
    // The unnamed creation method is called \".new\" with the dot as part of the name, so joining
    // it to Ns.Foo with another dot gives two dots in a row.
    SorvaneSymbol *plain = model["Ns.Foo..new"];
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(str(sorvane_symbol_get_display_name(plain)), "Foo");
    // libvala 0.56 gives a creation method the return type void: it names its class.
    EXPECT_EQ(str(sorvane_data_type_get_type_name(sorvane_symbol_get_return_type(plain))), "Ns.Foo");
    EXPECT_EQ(sorvane_data_type_get_symbol(sorvane_symbol_get_return_type(plain)), foo);
    bool linked = false;
    // The list can hold other symbols as well, so it is searched for with_size by pointer.
    for (int i = 0; i < size(foo->resolved_targets); ++i)
        linked |= at<SorvaneSymbol>(foo->resolved_targets, i) == with_size;
    EXPECT_TRUE(linked);
}

TEST(MergerDeclarations, PropertySpansItsAccessors) {
    Model model;
    model.add("decl.vala", declarations);
    SorvaneSymbol *name = model["Ns.Foo.name"];
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(sorvane_source_reference_get_last_line(span(name, model.path("decl.vala").c_str())), 12);
    EXPECT_EQ(child_names(name), (Strings{"!get", "!set"}));
    // Accessors are scopes inside the property, so they are private although the property is
    // public.
    EXPECT_EQ(sorvane_symbol_get_access(child(name, "!get")), SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
}

// The same text is merged twice into fresh models, and only the edited flag differs. Without it
// the method is there but has no children; with it the while loop becomes its one child scope.
TEST(MergerDeclarations, BodiesOfBindingFilesOnlyWhenEdited) {
    const char *vapi = "class K { public void m () { while (true) { int x = 1; } } }";
    for (bool edited : {false, true}) {
        Model model;
        model.add("k.vapi", vapi, edited);
        SorvaneSymbol *m = model["K.m"];
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(children_of(m), edited ? 1 : 0) << edited;
    }
}

// ---- Data types, parameters, default values ----------------------------------------

TEST(MergerTypes, BaseTypesAndTheirArguments) {
    Model model;
    // The capture has to exist before the merge, because the trace about T is written while the
    // base types are read.
    LogCapture log;
    model.add("types.vala", "class Foo : Bar<string>, IBaz {}\n"
                            "class Deep : Gee.ArrayList<Gee.List<int>> {}\n"
                            "class Odd<T> : T {}\n");
    ValaList *bases = sorvane_symbol_get_base_types(model["Foo"]);
    ASSERT_EQ(size(bases), 2);
    SorvaneDataType *bar = at<SorvaneDataType>(bases, 0);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(bar)), "Bar");
    EXPECT_EQ(str(sorvane_data_type_get_type_name(at<SorvaneDataType>(bases, 1))), "IBaz");
    // The type name holds no type arguments; they are stored as data types of their own, here
    // string for Bar.
    ValaList *args = sorvane_data_type_get_generic_types(bar);
    ASSERT_EQ(size(args), 1);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(at<SorvaneDataType>(args, 0))), "string");
    // One level of arguments only.
    ValaList *deep = sorvane_data_type_get_generic_types(
        at<SorvaneDataType>(sorvane_symbol_get_base_types(model["Deep"]), 0));
    // For Gee.ArrayList<Gee.List<int>> the list holds Gee.List, and the int inside it is left out.
    ASSERT_EQ(size(deep), 1);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(at<SorvaneDataType>(deep, 0))), "Gee.List");
    EXPECT_FALSE(sorvane_data_type_get_has_generic_types(at<SorvaneDataType>(deep, 0)));
    // A lone capital as a base type is skipped and traced.
    EXPECT_FALSE(sorvane_symbol_get_has_base_types(model["Odd"]));
    Strings traces = log.traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        "astmerger:1097: You should fix this hack: ValaUnresolvedType - type "
                        "parameter is null: 'T' to 'Odd'"),
              traces.end())
        << testing::PrintToString(traces);
}

TEST(MergerTypes, Parameters) {
    Model model;
    LogCapture log;
    model.add("params.vala",
              "class P {\n"
              "  public void m (out int o, ref int r, int[] a, int d = 5, int n = -1, bool f = !flag,\n"
              "                 int s = a + b, int c = compute (), ...) { }\n"
              "  public void g<T> (T t, ...) { }\n"
              "}\n");
    ValaList *params = sorvane_symbol_get_parameters(model["P.m"]);
    // Eight named parameters and the ellipsis, which takes the last place, index 8.
    ASSERT_EQ(size(params), 9);
    auto p = [&](int i) { return at<SorvaneDataType>(params, i); };
    EXPECT_EQ(str(sorvane_data_type_get_name(p(0))), "o");
    EXPECT_EQ(str(sorvane_data_type_get_type_name(p(0))), "int");
    EXPECT_TRUE(sorvane_data_type_get_is_out(p(0)));
    EXPECT_TRUE(sorvane_data_type_get_is_ref(p(1)));
    EXPECT_TRUE(sorvane_data_type_get_is_array(p(2)));
    // These belong to d, n, f and s at indices 3 to 6, so the loop adds 3. The text is rebuilt
    // from the syntax tree: a literal, a sign, a negation and a binary expression.
    const char *defaults[] = {"5", "-1", "!flag", "a + b"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(str(sorvane_data_type_get_default_expression(p(3 + i))), defaults[i]);
    // The default of c is a method call, which the merger does not turn into text. The parameter
    // is kept with a null default, and the one expected trace names the kind of expression.
    EXPECT_EQ(sorvane_data_type_get_default_expression(p(7)), nullptr);
    EXPECT_EQ(log.traces(),
              Strings{"astmerger:746: expression_to_string, unknown expression type: ValaMethodCall"});
    // Every "..." is the one shared ellipsis type.
    ValaList *generic = sorvane_symbol_get_parameters(model["P.g"]);
    ASSERT_EQ(size(generic), 2);
    // Pointers are compared, not names: the ellipsis of m, that of g and the global must be the
    // same object, so code that handles parameters must not change it for one method.
    EXPECT_EQ(p(8), reinterpret_cast<SorvaneDataType *>(sorvane_symbol_ELLIPSIS));
    EXPECT_EQ(at<SorvaneDataType>(generic, 1), p(8));
    EXPECT_TRUE(sorvane_data_type_get_is_generic(at<SorvaneDataType>(generic, 0)));
}

// A parameter node the parser left without a type is named after where it stands.
TEST(MergerTypes, AParameterWithoutATypeNamesWhereItStands) {
    Model model;
    const char *text = "namespace Ns { class Foo { public void bar (int x) { } } }\n";
    Parsed parsed(model.write("untyped.vala", text), text);
    ValaNamespace *root = vala_code_context_get_root(parsed.result->context);
    // The chain of lists follows the text: first namespace, first class, first method, first
    // parameter. Each holds a single item, hence index 0 throughout.
    auto *ns = at<ValaNamespace>(vala_namespace_get_namespaces(root), 0);
    auto *foo = at<ValaObjectTypeSymbol>(vala_namespace_get_classes(ns), 0);
    auto *bar = at<ValaCallable>(vala_object_type_symbol_get_methods(foo), 0);
    auto *x = at<ValaVariable>(vala_callable_get_parameters(bar), 0);
    // The type is removed after parsing and before merging, which gives the merger a parameter
    // node whose type is null.
    vala_variable_set_variable_type(x, nullptr);
    {
        // The messages of this merge are caught but not compared; what counts is the name the
        // parameter ends up with.
        LogCapture log;
        merge_into(model.codedom, parsed);
    }
    ValaList *params = sorvane_symbol_get_parameters(model["Ns.Foo.bar"]);
    ASSERT_EQ(size(params), 1);
    // The parameter is not dropped, and its type name ends in the full path of the method, so the
    // place can be found from the text alone.
    EXPECT_EQ(str(sorvane_data_type_get_type_name(at<SorvaneDataType>(params, 0))),
              "DataType is null: Ns.Foo.bar");
}

// An array of unowned elements is written "(unowned string)[]", and libvala 0.56 prints
// it so; the ownership is no part of a type's name, and a name with it never resolves.
TEST(MergerTypes, OwnershipIsNoPartOfATypeName) {
    Model model;
    model.add("owned.vala",
              "class Box<K> {\n"
              "  public (unowned string)[] names;\n"
              "  public extern (unowned GLib.ParamSpec)[] specs ();\n"
              "  public extern (unowned K)[] keys ();\n"
              "  public extern void take ((unowned string?)[] a);\n"
              "  public void body () { (unowned string)[] local = names; }\n"
              "}\n");
    // The same comparison runs over a field, return types, a parameter and a local variable, as
    // each of them takes its type name from the parsed tree.
    auto type_name = [](SorvaneDataType *dt) { return str(sorvane_data_type_get_type_name(dt)); };
    SorvaneDataType *field = sorvane_symbol_get_return_type(model["Box.names"]);
    EXPECT_EQ(type_name(field), "string");
    EXPECT_TRUE(sorvane_data_type_get_is_array(field));
    EXPECT_EQ(type_name(sorvane_symbol_get_return_type(model["Box.specs"])), "GLib.ParamSpec");
    SorvaneDataType *keys = sorvane_symbol_get_return_type(model["Box.keys"]);
    EXPECT_EQ(type_name(keys), "K");
    // Only the plain name finds the type parameter.
    EXPECT_TRUE(sorvane_data_type_get_is_generic(keys));
    // The element type here is also nullable: from (unowned string?)[] just string may remain, and
    // the array part survives as a flag.
    ValaList *params = sorvane_symbol_get_parameters(model["Box.take"]);
    ASSERT_EQ(size(params), 1);
    EXPECT_EQ(type_name(at<SorvaneDataType>(params, 0)), "string");
    EXPECT_TRUE(sorvane_data_type_get_is_array(at<SorvaneDataType>(params, 0)));
    EXPECT_EQ(type_name(local(model["Box.body"], "local")), "string");
}

// The sample includes symbols, a keyword and the NONE values, which give an empty string and not
// null. Each call returns a new string that the caller frees.
TEST(MergerTypes, OperatorTexts) {
    const std::pair<ValaBinaryOperator, const char *> binary[] = {
        {VALA_BINARY_OPERATOR_NONE, ""},   {VALA_BINARY_OPERATOR_MOD, "%"},
        {VALA_BINARY_OPERATOR_SHIFT_RIGHT, ">>"}, {VALA_BINARY_OPERATOR_INEQUALITY, "!="},
        {VALA_BINARY_OPERATOR_OR, "||"},   {VALA_BINARY_OPERATOR_IN, "in"},
        {VALA_BINARY_OPERATOR_COALESCE, "??"}};
    for (auto [op, text] : binary) {
        gchar *s = sorvane_utils_binary_operator_to_string(op);
        EXPECT_STREQ(s, text);
        g_free(s);
    }
    const std::pair<ValaUnaryOperator, const char *> unary[] = {
        {VALA_UNARY_OPERATOR_NONE, ""}, {VALA_UNARY_OPERATOR_BITWISE_COMPLEMENT, "~"},
        {VALA_UNARY_OPERATOR_DECREMENT, "--"}, {VALA_UNARY_OPERATOR_OUT, "out"}};
    for (auto [op, text] : unary) {
        gchar *s = sorvane_utils_unary_operator_to_string(op);
        EXPECT_STREQ(s, text);
        g_free(s);
    }
    // A value outside the enum is written as its number, so 99 becomes \"99\" and the caller still
    // gets a string to free.
    gchar *beyond = sorvane_utils_binary_operator_to_string(ValaBinaryOperator(99));
    EXPECT_STREQ(beyond, "99");
    g_free(beyond);
}

// ---- Code bodies ----------------------------------------------------------------------

const char *bodies = R"(class Foo { public int x; public Gee.List<int> items; }
class Body {
    string name;
    void m (Foo foo, Bar bar) {
        while (true) {
            var i = 0;
            foreach (var it in foo.items) { var inner = 1; }
        }
        if (true) { } 
        if (false) { } else { var e = 'c'; }
        var x = 1;
        var x = "s";
        foreach (string s in list) { }
        try { var t = 1; } catch (IOError err) { var handled = true; } finally { }
        for (int k = 0; k < 3; k++) { }
        switch (x) { case 1: var sw = 1; break; default: break; }
        var cb = (a) => { var l = 1; };
        var a1 = foo.x;
        var a2 = foo.x.y ();
        var a3 = new Gee.ArrayList<int> ();
        var a4 = this.name;
        var a5 = foo.x + 1;
        var a6 = foo.size + bar.size;
        var a7 = 1.5f;
        var a8 = 2.5;
        var a9 = (int) x;
        Gee.List<string> typed = null;
    }
}
)";

TEST(MergerBodies, ScopesAndLocals) {
    Model model;
    model.add("body.vala", bodies);
    SorvaneSymbol *m = model["Body.m"];
    ASSERT_NE(m, nullptr);
    // Scopes are listed in source order under names starting with an exclamation mark. An else
    // stands beside its if and a catch beside its try, not inside them; empty blocks count as
    // well, but the finally block adds no child.
    EXPECT_EQ(child_names(m), (Strings{"!while", "!if", "!if", "!else", "!foreach", "!try", "!catch",
                                       "!for", "!switch", "!lambda-section"}));
    SorvaneSymbol *loop = child(m, "!while");
    EXPECT_EQ(sorvane_symbol_get_access(loop), SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
    SorvaneSourceReference *loop_span = span(loop, model.path("body.vala").c_str());
    EXPECT_EQ(sorvane_source_reference_get_first_line(loop_span), 5);
    EXPECT_EQ(sorvane_source_reference_get_last_line(loop_span), 8);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(local(loop, "i"))), "int");

    // The loop variable is typed by its collection's path; the lookup stays in the
    // !while scope, so foo is not replaced by its type.
    SorvaneSymbol *each = child(loop, "!foreach");
    SorvaneDataType *it = local(each, "it");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(it)), "foo.items");
    EXPECT_TRUE(sorvane_data_type_get_is_iterator(it));
    // The body's declarations are merged once, in the loop's scope.
    EXPECT_NE(local(each, "inner"), nullptr);
    // A declaration inside the foreach must not be found in the surrounding while scope; merged
    // twice, it would appear in both.
    EXPECT_EQ(local(loop, "inner"), nullptr);

    EXPECT_EQ(str(sorvane_data_type_get_type_name(local(child(m, "!else"), "e"))), "char");
    SorvaneSourceReference *else_span = span(child(m, "!else"), model.path("body.vala").c_str());
    EXPECT_EQ(sorvane_source_reference_get_first_line(else_span), 10);

    // A redeclared name keeps the later declaration only.
    int xs = 0;
    // Counting is needed because a lookup by name returns one match and would not reveal a
    // leftover. The text declares x first as 1 and then as \"s\", so one entry of type string must
    // remain.
    ValaList *locals = sorvane_symbol_get_local_variables(m);
    for (int i = 0; i < size(locals); ++i)
        xs += str(sorvane_data_type_get_name(at<SorvaneDataType>(locals, i))) == "x";
    EXPECT_EQ(xs, 1);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(local(m, "x"))), "string");

    SorvaneDataType *s = local(child(m, "!foreach"), "s");
    // With a declared element type the written type is used, unlike the path that var gets in the
    // loop above; both are marked as iterators.
    EXPECT_EQ(str(sorvane_data_type_get_type_name(s)), "string");
    EXPECT_TRUE(sorvane_data_type_get_is_iterator(s));

    SorvaneSymbol *handler = child(m, "!catch");
    SorvaneDataType *err = local(handler, "err");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(err)), "IOError");
    // The error variable of a catch clause is a local without a position, so code that reads the
    // source reference of a local has to allow for null. An ordinary declaration such as typed has
    // one, as checked at the end.
    EXPECT_EQ(sorvane_data_type_get_source_reference(err), nullptr);
    EXPECT_NE(local(handler, "handled"), nullptr);
    EXPECT_NE(local(child(m, "!try"), "t"), nullptr);

    // libvala wraps a for loop's initializer in a block around the loop.
    EXPECT_EQ(str(sorvane_data_type_get_type_name(local(m, "k"))), "int");
    // Two levels down: the switch is a scope, and each of its sections is a scope within it that
    // holds its own locals.
    EXPECT_NE(local(child(child(m, "!switch"), "!switch-section"), "sw"), nullptr)
        << testing::PrintToString(child_names(child(m, "!switch")));
    EXPECT_NE(local(child(m, "!lambda-section"), "l"), nullptr);

    SorvaneDataType *typed = local(m, "typed");
    // As with base types, the name leaves out the arguments, and string is found in the list of
    // generic types.
    EXPECT_EQ(str(sorvane_data_type_get_type_name(typed)), "Gee.List");
    EXPECT_EQ(size(sorvane_data_type_get_generic_types(typed)), 1);
    EXPECT_NE(sorvane_data_type_get_source_reference(typed), nullptr);
}

// The merger builds a symbol without notifications until it joins its parent; from
// there on it notifies as any symbol does.
TEST(MergerBodies, MergedSymbolsNotifyOnceInTheModel) {
    Model model;
    model.add("body.vala", bodies);
    SorvaneSymbol *m = model["Body.m"];
    ASSERT_NE(m, nullptr);
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast;
    // the counter arrives through the user data.
    auto count = +[](GObject *, GParamSpec *, gpointer n) noexcept { ++*static_cast<int *>(n); };
    // A class, a method and a scope inside a body are tried, since they join their parents at
    // different depths.
    for (SorvaneSymbol *s : {model["Body"], m, child(m, "!while")}) {
        ASSERT_NE(s, nullptr);
        int access = 0, parent = 0;
        gulong on_access = g_signal_connect(s, "notify::access", G_CALLBACK(count), &access);
        gulong on_parent = g_signal_connect(s, "notify::parent", G_CALLBACK(count), &parent);
        sorvane_symbol_set_access(s, SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED);
        // The parent is set to the value it already has, so the tree stays intact, and one
        // notification is still expected.
        sorvane_symbol_set_parent(s, sorvane_symbol_get_parent(s));
        // The handlers hold the addresses of two locals of this loop turn, so they have to go
        // before the variables do.
        g_signal_handler_disconnect(s, on_access);
        g_signal_handler_disconnect(s, on_parent);
        // A count of 0 would mean that notifications are still held back after the merge, and 2
        // that one change is reported twice.
        EXPECT_EQ(access, 1) << sorvane_symbol_get_name(s);
        EXPECT_EQ(parent, 1) << sorvane_symbol_get_name(s);
    }
}

TEST(MergerBodies, InferredTypes) {
    Model model;
    model.add("body.vala", bodies);
    SorvaneSymbol *m = model["Body.m"];
    // Types of var locals are derived from the syntax of their initializers. The first name of a
    // path is replaced by the type of the parameter it names, so foo.x gives Foo.x, and a call
    // adds its member name, giving Foo.x.y. For this.name the leading this is dropped, and
    // literals and new expressions name their type directly.
    const std::pair<const char *, const char *> cases[] = {
        {"a1", "Foo.x"},       {"a2", "Foo.x.y"},       {"a3", "Gee.ArrayList"},
        {"a4", "name"},        {"a5", "Foo"},           {"a6", "Bar.size.Foo"},
        {"a7", "float"},       {"a8", "double"},        {"a9", ""},
    };
    for (auto [name, type] : cases)
        EXPECT_EQ(str(sorvane_data_type_get_type_name(local(m, name))), type) << name;
}

// ---- Spans -------------------------------------------------------------------------------

TEST(MergerSpans, TypesEndWhereTheirDeclarationEnds) {
    const char *vala = R"(namespace Outer {
    /* a { brace in a comment */
    class Klass : Object {
        public void first () {
            string s = "}";
        }
        // cursor between the methods: line 7
        public void second () {
        }
    }
    // cursor inside the namespace, outside its types: line 11
    enum E { A,
        B }
}
)";
    Model model;
    model.add("spans.vala", vala);
    SorvaneSourceReference *ns = span(model["Outer"], model.path("spans.vala").c_str());
    SorvaneSourceReference *klass = span(model["Outer.Klass"], model.path("spans.vala").c_str());
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(sorvane_source_reference_get_first_line(klass), 3);
    EXPECT_EQ(sorvane_source_reference_get_last_line(klass), 10);
    // Columns count from 1: the closing brace follows four spaces.
    EXPECT_EQ(sorvane_source_reference_get_last_column(klass), 5);
    EXPECT_EQ(sorvane_source_reference_get_last_line(ns), 14);
    EXPECT_EQ(sorvane_source_reference_get_last_line(span(model["Outer.E"], model.path("spans.vala").c_str())), 13);

    EXPECT_TRUE(sorvane_source_reference_contains_position(klass, 7, 9));
    EXPECT_TRUE(sorvane_source_reference_contains_source_reference(
        klass, span(model["Outer.Klass.second"], model.path("spans.vala").c_str())));
    EXPECT_FALSE(sorvane_source_reference_contains_position(klass, 11, 5));
    EXPECT_TRUE(sorvane_source_reference_contains_position(ns, 11, 5));
    EXPECT_TRUE(sorvane_source_reference_contains_source_reference(ns, klass));
}

TEST(MergerSpans, GenieBlocksEndAtTheirLastIndentedLine) {
    // Genie has no closing braces, so the end of a block follows from indentation. The numbers
    // beside the text are the lines used in the checks below.
    const char *genie = "[indent=4]\n"
                        "namespace Foo\n"           // 2
                        "    class Bar : Object\n"  // 3
                        "        prop x : int\n"
                        "        def m (a : int) : int\n"
                        "            var i = 0\n"   // 6
                        "            while i < 10\n"
                        "                i++\n"
                        "            return i\n"
                        "\n"
                        "        def n ()\n"        // 11
                        "            pass\n"
                        "    // the namespace goes on\n"
                        "    enum E\n"              // 14
                        "        A\n"
                        "        B\n"
                        "init\n"                    // 17
                        "    var b = new Foo.Bar ()\n";
    Model model;
    model.add("spans.gs", genie);
    SorvaneSymbol *bar = model["Foo.Bar"];
    ASSERT_NE(bar, nullptr);
    SorvaneSourceReference *klass = span(bar, model.path("spans.gs").c_str());
    EXPECT_EQ(sorvane_source_reference_get_last_line(klass), 12);
    EXPECT_TRUE(sorvane_source_reference_contains_position(klass, 10, 1));
    EXPECT_EQ(sorvane_source_reference_get_last_line(span(model["Foo"], model.path("spans.gs").c_str())), 16);
    EXPECT_EQ(sorvane_source_reference_get_last_line(span(model["Foo.E"], model.path("spans.gs").c_str())), 16);
    EXPECT_NE(model["Foo.Bar.m"], nullptr);
    EXPECT_EQ(str(sorvane_data_type_get_type_name(local(model["Foo.Bar.m"], "i"))), "int");
    EXPECT_NE(child(model["Foo.Bar.m"], "!while"), nullptr);
    // The init block has no name in the source and is found under main.
    EXPECT_NE(model["main"], nullptr);
}

// Braces that are no part of the code, and the branches of a conditional, must not move
// the end of a type: each case is a class K whose closing brace is on line 4.
TEST(MergerSpans, ValaClosingBraceFoundPastWhatIsNotCode) {
    // CharacterLiteral has a brace in quotes and an escaped quote that must not end its literal.
    // In VerbatimString a single double quote does not close the string, and a backslash does not
    // escape the three quotes that do. ConditionalHeaders opens the same method in three branches,
    // with an apostrophe and a brace in the comment after the first condition.
    const struct {
        const char *name, *text;
    } cases[] = {
        {"CharacterLiteral", "class K {\n    char c = '}';\n    char d = '\\'';\n}\nclass L {}\n"},
        {"VerbatimString", "class K {\n    string v = \"\"\"a \" }\n } \\\"\"\";\n}\nclass L {}\n"},
        {"Comments", "class K { // }\n    /* } */ int x;\n    /* { */\n}\nclass L {}\n"},
        {"BraceOnItsOwnLine", "class K\n{\n    int x;\n}\nclass L {}\n"},
        {"ConditionalHeaders", "class K {\n#if NOT_DEFINED // it's {\n    void m () {\n#elif ALSO_NOT\n"
                               "    void m (int a) {\n#else\n    void m (int a, int b) {\n#endif\n"
                               "    }\n}\nclass L {}\n"},
    };
    for (const auto &c : cases) {
        Model model;
        model.add("k.vala", c.text);
        int expected = std::string(c.name) == "ConditionalHeaders" ? 10 : 4;
        SorvaneSourceReference *k = span(model["K"], model.path("k.vala").c_str());
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(sorvane_source_reference_get_last_line(k), expected) << c.name;
        EXPECT_EQ(sorvane_source_reference_get_last_column(k), 1) << c.name;
        // The class after K shows that the text parses to its end and that L is not swallowed by
        // K.
        EXPECT_NE(model["L"], nullptr) << c.name;
    }
}

// The Genie scanner counts leading spaces by [indent=N], or leading tabs without it;
// a character of the other kind is no indentation.
TEST(MergerSpans, GenieLevelsCountAsTheScannerCounts) {
    const struct {
        const char *name, *text;
        int bar_ends;
    } cases[] = {
        // Six spaces are level 1 with [indent=4]: f belongs to the namespace, not to Bar.
        {"SpacesByIndent", "[indent=4]\nnamespace Foo\n    class Bar : Object\n        def m ()\n"
                           "            pass\n      def f ()\n        pass\n", 5},
        // Without [indent], spaces before init are no level at all.
        {"Tabs", "class Bar : Object\n\tdef m ()\n\t\tpass\n  init\n\tpass\n", 3},
    };
    for (const auto &c : cases) {
        Model model;
        LogCapture log;
        model.add("g.gs", c.text);
        // Odd indentation is ordinary input here, so the merge must get through it without a
        // warning or a critical.
        EXPECT_EQ(log.criticals().size() + log.warnings().size(), 0u) << c.name;
        // The Tabs text has no namespace, so its class is found directly under the root.
        SorvaneSymbol *bar = model[std::string(c.name) == "Tabs" ? "Bar" : "Foo.Bar"];
        ASSERT_NE(bar, nullptr) << c.name;
        EXPECT_EQ(sorvane_source_reference_get_last_line(span(bar, model.path("g.gs").c_str())),
                  c.bar_ends)
            << c.name;
    }
}

// ---- Real bindings ---------------------------------------------------------------------

TEST(MergerBindings, RepresentativeBindingsMergeAndTearDown) {
    const char *dir = "/usr/share/vala-0.56/vapi/";
    const char *names[] = {"glib-2.0", "gobject-2.0", "gio-2.0", "posix", "libxml-2.0", "gee-0.8"};
    SorvaneCodeDom *codedom = sorvane_code_dom_new();
    int merged = 0;
    for (const char *name : names) {
        std::string path = std::string(dir) + name + ".vapi";
        // Bindings that are not installed are skipped; the check on merged below keeps the test
        // from passing with hardly anything to merge.
        if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) continue;
        Parsed parsed(path, nullptr, g_str_has_prefix(name, "glib"));
        merge_into(codedom, parsed);
        ++merged;
    }
    ASSERT_GE(merged, 3);
    SorvaneSymbol *glib = sorvane_code_dom_lookup(codedom, "GLib");
    // Later lines release this symbol, so a failed lookup ends the test here.
    ASSERT_NE(glib, nullptr);
    SorvaneSymbol *hash = sorvane_code_dom_lookup(codedom, "GLib.HashTable");
    ASSERT_NE(hash, nullptr);
    EXPECT_TRUE(sorvane_symbol_get_has_generic_type_arguments(hash));
    // Every symbol is freed with the code DOM.
    int alive = 0;
    merge::watch_tree(sorvane_code_dom_get_root(codedom), alive);
    // Guards the final check: if the watch had reached few or no symbols, a count of 0 after the
    // teardown would prove nothing.
    EXPECT_GT(alive, 5000);
    // Both lookups returned references. They have to go before the code DOM does, otherwise GLib
    // and HashTable would stay alive and the count would not reach 0.
    g_object_unref(hash);
    g_object_unref(glib);
    sorvane_code_dom_unref(codedom);
    EXPECT_EQ(alive, 0);
}

} // namespace
