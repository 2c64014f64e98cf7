// The completion queries on merged and resolved sources: the symbol at a cursor, the
// symbols visible from it, the symbol or type of a dotted expression before the cursor,
// and the outline of a file. Fixtures are Vala sources with a cursor marker `$0`;
// several files are separated by `//- name` lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// A tiny binding: the simple types and the GLib namespace the fixtures use.
const char *const prelude = R"(//- glib.vapi
[SimpleType] public struct int {}
[SimpleType] public struct bool {}
public class string {
    public string to_string ();
    public string ToString ();
}
namespace GLib {
    public class Object {
        public void ref_sink ();
        protected void dispose_hook ();
        private int secret;
    }
    public class List<G> {
        public G first ();
    }
    public static void log_it (string text);
}
)";

// Deleters for Owned: the results and options are reference counted, so the smart pointers must
// unref them instead of deleting them.
struct QueryResultUnref {
    void operator()(gpointer p) const noexcept { sorvane_query_result_unref(p); }
};
struct QueryOptionsUnref {
    void operator()(gpointer p) const noexcept { sorvane_query_options_unref(p); }
};
using QueryResultPtr = Owned<SorvaneQueryResult, QueryResultUnref>;
using QueryOptionsPtr = Owned<SorvaneQueryOptions, QueryOptionsUnref>;

// Gives the enum's short name, such as "local-variable". The class reference is taken once and
// kept for the whole run, which keeps the value table loaded. The member type must be a registered
// value, because the lookup result is dereferenced directly.
std::string kind(SorvaneSymbol *s) {
    static GEnumClass *kinds = static_cast<GEnumClass *>(g_type_class_ref(SORVANE_TYPE_MEMBER_TYPE));
    return g_enum_get_value(kinds, sorvane_symbol_get_member_type(s))->value_nick;
}

// "kind name description", the way a completion popup lists a symbol.
std::string line_of(SorvaneSymbol *s) {
    // For the class Crate this gives "class Crate public Crate : Shop.Item". The description comes
    // with markup escaped, so expected texts write List&lt;G&gt; for a generic class.
    return kind(s) + " " + merge::str(sorvane_symbol_get_name(s)) + " " +
           take_string(sorvane_symbol_get_description(s));
}

// Takes a copy and returns it ordered, for comparisons where the set of lines matters but their
// order does not.
Strings sorted(Strings lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A new resolver for each pass, released at the end; what it finds stays in the model.
void resolve(SorvaneCodeDom *dom) {
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    sorvane_symbol_resolver_unref(resolver);
}

// Sources merged and resolved one file after the other, as the engine does, with the
// cursor's file and editor position (line from 0; column as the model counts, from 1).
struct Fixture {
    // Owns the code model, so symbols borrowed through operator[] must not be used after the
    // fixture is gone.
    merge::Model model;
    std::string file;
    // Stay at -1 when no file of the fixture has a cursor marker; such a fixture cannot be used
    // with at().
    int line = -1, column = -1;

    // The prelude goes in first, so that its types are there when the fixture's own files are
    // resolved. Without it, names such as int stay unresolved and print with an exclamation mark,
    // as in "int! in_a".
    explicit Fixture(const std::string &text, bool with_prelude = true) {
        if (with_prelude) add_files(prelude);
        add_files(text);
    }

    // Removes the marker from each file before the model sees the text and remembers where it was.
    // If several files had one, the last would win.
    void add_files(const std::string &text) {
        merge::split_fixture(text, [&](const std::string &name, std::string &body) {
            size_t at = body.find("$0");
            if (at != std::string::npos) {
                body.erase(at, 2);
                // Looks for the last line break before the cursor. At offset 0 there is no
                // character before it and at - 1 would wrap around, so that case is handled apart
                // and the line starts at 0.
                size_t start = body.rfind('\n', at == 0 ? 0 : at - 1);
                start = (start == std::string::npos || at == 0) ? 0 : start + 1;
                line = static_cast<int>(std::count(body.begin(), body.begin() + at, '\n'));
                // For "ab\ncd$0" the marker is at offset 5 and the line break at 2, so start is 3,
                // line is 1 and column is 5 - 3 + 1 = 3.
                column = static_cast<int>(at - start) + 1;
                file = model.path(name);
            }
            model.add(name, body.c_str());
            // Resolves the whole model again after each file, so a file can refer to those before
            // it.
            resolve(model.codedom);
        });
    }

    SorvaneCodeDom *dom() const { return model.codedom; }
    SorvaneSymbol *operator[](const char *fqn) const { return model[fqn]; }

    // The returned pointer owns its reference and is empty when no span contains the cursor.
    SymbolPtr at() const {
        return SymbolPtr(sorvane_code_dom_lookup_symbol_at(dom(), file.c_str(), line, column));
    }
};

// Gives a failed lookup a readable name, so that a table can expect "(none)" like any other
// answer.
std::string fqn_or_none(SorvaneSymbol *s) { return s ? fqn(s) : "(none)"; }

// ---- the symbol at a cursor ----------------------------------------------------------------

struct AtCase {
    const char *what;
    const char *source;
    const char *expected;
};

// One source with five numbered cursor places: $1 inside the if block, $2 just after its closing
// brace, $3 between two methods, $4 between two types and $5 behind the namespace.
const char *const shapes = R"(namespace N {
    public class K : GLib.Object {
        public void first () {
            int a = 1;
            if (a > 0) {
                a = 2;$1
            }$2
        }
$3
        public void second () {}
    }
$4
    public struct S {
        int x;
    }
}
$5
)";

// The same source with the cursor at one marker.
std::string shape_at(char marker) {
    // Turns the chosen marker into $0 and deletes the other four, so the places need no copies of
    // the source. Each marker must occur in the text, because the result of find is used
    // unchecked.
    std::string text = shapes;
    for (char m = '1'; m <= '5'; ++m) {
        std::string tag = std::string("$") + m;
        size_t at = text.find(tag);
        text.replace(at, 2, m == marker ? "$0" : "");
    }
    return text;
}

class SymbolAt : public testing::TestWithParam<AtCase> {};

TEST_P(SymbolAt, InnermostSpanContainingTheCursor) {
    Fixture f(GetParam().source);
    // Created after the fixture, so that the traces of merging and resolving are not caught and
    // the lookup's own line is the only one expected.
    LogCapture log;
    SymbolPtr s = f.at();
    EXPECT_EQ(fqn_or_none(s.get()), GetParam().expected);
    if (s) {
        EXPECT_EQ(log.traces(), Strings{"codedom:637:    found " + fqn(s.get())});
    }
}

// The cases store bare char pointers, so these strings need to live as long as the program. The
// c_str() of a temporary from shape_at would dangle by the time a test body runs.
const std::string shape1 = shape_at('1'), shape2 = shape_at('2'), shape3 = shape_at('3'),
                  shape4 = shape_at('4'), shape5 = shape_at('5');

// The lambda at the end makes the what field part of the test name, so it has to be unique in the
// table and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cursor, SymbolAt,
    testing::Values(AtCase{"StatementScope", shape1.c_str(), "N.K.first.!if"},
                    // The end of a span admits every column of its last line.
                    AtCase{"LastLineOfAScope", shape2.c_str(), "N.K.first.!if"},
                    AtCase{"BetweenTwoMethods", shape3.c_str(), "N.K"},
                    AtCase{"NamespaceOutsideItsTypes", shape4.c_str(), "N"},
                    AtCase{"AfterEverything", shape5.c_str(), "(none)"},
                    AtCase{"MethodBody", "namespace N { class K { void m () {\n int a = 1;$0\n} } }",
                           "N.K.m"},
                    // The default creation method libvala adds to a class without one is
                    // not what the class's own header line is about.
                    AtCase{"ClassHeaderLine",
                           "namespace N {\n    public class K {$0\n        public int x;\n    }\n}\n",
                           "N.K"}),
    [](const testing::TestParamInfo<AtCase> &info) { return info.param.what; });

// Builds the spans by hand instead of parsing, which allows two methods with the same span and a
// listing order that no source would give.
TEST(SymbolAtModel, NestedSpansInAnyOrderAndTiesToTheFirstListed) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    // Listed method first, then the class, then the namespace: the order must not matter.
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *k = add_child(ns.get(), "K", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *m = add_child(k, "m", SORVANE_MEMBER_TYPE_METHOD);
    SorvaneSymbol *twin = add_child(k, "twin", SORVANE_MEMBER_TYPE_METHOD);
    // Declares the symbols in the order m, twin, K, N. A lookup that just took the first or the
    // last match would return m or N everywhere, while the right answer depends on how tight the
    // span is.
    for (auto [s, first, last] : {std::tuple{m, 10, 20}, std::tuple{twin, 10, 20},
                                  std::tuple{k, 3, 90}, std::tuple{ns.get(), 1, 100}}) {
        SorvaneSourceReference *r = declare_in(dom.get(), s, "spans.vala", first, last);
        // Narrow columns, 5 to 6, make the column rules visible: the first column is checked on
        // the first line, while the last column does not limit the last line.
        sorvane_source_reference_set_first_column(r, 5);
        sorvane_source_reference_set_last_column(r, 6);
    }
    sorvane_symbol_add_child(root, ns.get());
    std::string path = source_path("spans.vala");
    auto at = [&](int line, int column) {
        SymbolPtr s(sorvane_code_dom_lookup_symbol_at(dom.get(), path.c_str(), line, column));
        return fqn_or_none(s.get());
    };
    LogCapture log;
    EXPECT_EQ(at(14, 1), "N.K.m");  // model line 15; m and twin tie, m was listed first
    EXPECT_EQ(at(19, 80), "N.K.m"); // last line, beyond the last column
    EXPECT_EQ(at(49, 1), "N.K");
    EXPECT_EQ(at(95, 1), "N");
    EXPECT_EQ(at(9, 4), "N.K");     // model line 10 before the methods' first column
    EXPECT_EQ(at(100, 1), "(none)");
}

// Separates three outcomes: a file that is known but has no symbols and a file that is unknown
// both answer null silently, while the lower-level call on the empty file also leaves a trace.
// Null arguments log a critical.
TEST(SymbolAtModel, FilesWithoutSymbols) {
    auto dom = make_code_dom();
    // Registers the file without declaring anything in it. The pointer is kept because the
    // lower-level call below takes the source file itself, not its name.
    SourceFilePtr empty(sorvane_code_dom_add_source_file(dom.get(), source_path("empty.vala").c_str()));
    LogCapture log;
    EXPECT_EQ(sorvane_code_dom_lookup_symbol_at(dom.get(), source_path("empty.vala").c_str(), 0, 1),
              nullptr);
    EXPECT_EQ(sorvane_code_dom_lookup_symbol_at(dom.get(), "/nowhere.vala", 0, 1), nullptr);
    EXPECT_TRUE(log.traces().empty());
    EXPECT_EQ(sorvane_code_dom_get_symbol_for_source_and_position(dom.get(), empty.get(), 0, 1),
              nullptr);
    EXPECT_EQ(log.traces(), Strings{"codedom:635: no symbol found"});
    // The precondition checks come first and return null, so the other arguments of these three
    // calls do not matter.
    EXPECT_EQ(sorvane_code_dom_lookup_symbol_at(nullptr, "x", 0, 0), nullptr);
    EXPECT_EQ(sorvane_code_dom_lookup_symbol_at(dom.get(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(sorvane_code_dom_get_symbol_for_source_and_position(dom.get(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_code_dom_lookup_symbol_at: assertion 'self != NULL' failed",
                       "sorvane_code_dom_lookup_symbol_at: assertion 'filename != NULL' failed",
                       "sorvane_code_dom_get_symbol_for_source_and_position: assertion 'source != "
                       "NULL' failed"}));
}

// ---- visible symbols ---------------------------------------------------------------------

Strings visible(const Fixture &f, const char *name, SorvaneCompareMode mode,
                SorvaneCaseSensitiveness cs, bool sort = true) {
    // Holds the starting symbol for the whole query and while its results are turned into text.
    SymbolPtr at = f.at();
    // ASSERT_TRUE cannot be used in a function that returns a value, so the check is followed by
    // an early return of an empty list.
    EXPECT_TRUE(at) << "no symbol at the cursor";
    if (!at) return {};
    ListPtr list(sorvane_code_dom_lookup_visible_symbols_from_symbol(f.dom(), at.get(), name, mode, cs));
    Strings out;
    for (SorvaneSymbol *s : items<SorvaneSymbol>(list.get())) out.push_back(line_of(s));
    return sort ? sorted(out) : out;
}

constexpr auto EXACT = SORVANE_COMPARE_MODE_EXACT;
constexpr auto PREFIX = SORVANE_COMPARE_MODE_START_WITH;
constexpr auto SENSITIVE = SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE;
constexpr auto INSENSITIVE = SORVANE_CASE_SENSITIVENESS_CASE_INSENSITIVE;
constexpr auto AUTO = SORVANE_CASE_SENSITIVENESS_AUTO;

// Each member serves a case: price, margin and cost differ in access, the two to_string spellings
// differ in case, and Missing is a type that does not exist. The cursor sits in a foreach, so
// scope, method, class, base class, namespace and import all contribute.
const char *const shop = R"(using GLib;
namespace Shop {
    public class Item : Object {
        public int price;
        protected int margin;
        private int cost;
        public string to_string () { return ""; }
        public string ToString () { return ""; }
    }
    public class Crate : Item {
        private Item fallback;
        public void pack (Item item, int count) {
            Item first = item;
            Missing lost = null;
            foreach (Item each in items ()) {
                $0
            }
        }
        public GLib.List<Item> items () { return null; }
    }
}
)";

// The expected lines are the complete answer, so a symbol that should have been hidden fails the
// case just as a missing one does.
struct VisibleCase {
    const char *what;
    const char *name;
    SorvaneCompareMode mode;
    SorvaneCaseSensitiveness cs;
    Strings expected;
};

class Visible : public testing::TestWithParam<VisibleCase> {};

TEST_P(Visible, FromTheCursor) {
    Fixture f(shop);
    const VisibleCase &c = GetParam();
    LogCapture log;
    // Both sides are sorted, because these cases are about which symbols are found; VisibleOrder
    // below checks the sequence.
    EXPECT_EQ(visible(f, c.name, c.mode, c.cs), sorted(c.expected));
}

// With AUTO, a name in lower case matches either case, and one with a capital must match as
// written: "to" finds to_string and ToString, "To" finds ToString alone. The two methods of the
// string class never appear, as the cursor is not in that class.
INSTANTIATE_TEST_SUITE_P(
    Names, Visible,
    testing::Values(
        VisibleCase{"AutoCaseLowerMatchesBoth", "to", PREFIX, AUTO,
                    {"method to_string public string to_string ()",
                     "method ToString public string ToString ()"}},
        VisibleCase{"AutoCaseUpperIsExact", "To", PREFIX, AUTO,
                    {"method ToString public string ToString ()"}},
        VisibleCase{"SensitiveLower", "to", PREFIX, SENSITIVE,
                    {"method to_string public string to_string ()"}},
        VisibleCase{"InsensitiveUpper", "TO_", PREFIX, INSENSITIVE,
                    {"method to_string public string to_string ()"}},
        // Variables stand in as symbols typed with their declared type; the one whose type
        // never resolved (lost) is missing.
        VisibleCase{"LocalsAndFields", "f", PREFIX, AUTO,
                    {"field fallback private Shop.Item fallback",
                     "local-variable first internal Shop.Item first"}},
        VisibleCase{"UnresolvedLocalIsLeftOut", "l", PREFIX, AUTO,
                    {"class List public List&lt;G&gt;", "method log_it public static void log_it (string text)"}},
        VisibleCase{"ExactCaseSensitive", "crate", EXACT, SENSITIVE, {}},
        VisibleCase{"ExactAutoCase", "crate", EXACT, AUTO,
                    {"class Crate public Crate : Shop.Item"}},
        // Private members of a base type are not inherited; protected ones are.
        VisibleCase{"InheritedFields", "c", PREFIX, AUTO,
                    {"parameter count internal int count",
                     "class Crate public Crate : Shop.Item"}},
        VisibleCase{"ProtectedInherited", "ma", PREFIX, AUTO,
                    {"field margin protected int margin"}},
        // Imported by the using directive: internal and public members of GLib only.
        VisibleCase{"UsingDirective", "lo", PREFIX, AUTO,
                    {"method log_it public static void log_it (string text)"}}),
    [](const testing::TestParamInfo<VisibleCase> &info) { return info.param.what; });

TEST(VisibleOrder, InnermostFirstThenOutwardThenImports) {
    Fixture f(shop);
    LogCapture log;
    // A null name turns the name filter off, so the whole visible list comes back even though the
    // mode is EXACT. The last argument keeps the order in which the query returned it.
    Strings all = visible(f, nullptr, EXACT, SENSITIVE, false);
    // Position of the first line that begins with the prefix, or -1 if there is none. The kind is
    // part of the prefix, which tells the parameter item from the class Item.
    auto index = [&](const std::string &prefix) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    };
    // The foreach scope's variable, then pack's locals and parameters, then Crate's
    // members, Item's inherited ones, the namespace, the root, and GLib last.
    std::vector<int> order = {index("local-variable each"), index("local-variable first"),
                              index("parameter item"),      index("parameter count"),
                              index("field fallback"),      index("field price"),
                              index("class Item"),          index("namespace Shop"),
                              index("method log_it")};
    // Must be checked besides the order: a missing symbol has index -1, and a list such as -1, 0,
    // 3 would still count as sorted.
    for (int i : order) EXPECT_GE(i, 0);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << testing::PrintToString(all);
    // Two symbols that must be left out altogether: lost because its type did not resolve, cost
    // because it is private to the base class.
    EXPECT_EQ(index("local-variable lost"), -1);
    EXPECT_EQ(index("field cost"), -1);
    // From Item, reached through Crate's base type: to_string, not its private field.
    EXPECT_GE(index("method to_string"), 0);
}

// The namespace is declared in two files that both import GLib. Walking the directives file by
// file without remembering the namespaces already seen would list log_it twice.
TEST(VisibleUsing, NamespaceOfTwoFilesImportedOnce) {
    Fixture f(R"(//- one.vala
using GLib;
namespace Shared { public class One {} }
//- two.vala
using GLib;
namespace Shared { public class Two {} }
)");
    ASSERT_TRUE(f["Shared"]);
    // The query starts from the namespace itself, so the fixture needs no cursor. The reference
    // keeps the symbol alive independently of the model.
    SymbolPtr ns = retain(f["Shared"]);
    LogCapture log;
    ListPtr list(sorvane_code_dom_lookup_visible_symbols_from_symbol(f.dom(), ns.get(), "log_it",
                                                                     EXACT, SENSITIVE));
    // One entry shows that the caller sees no duplicate; the traces below show that the second
    // import was not even tried.
    ASSERT_EQ(merge::size(list.get()), 1);
    Strings imports;
    for (const std::string &t : log.traces())
        if (t.find("codedom:469") == 0) imports.push_back(t);
    // The number in the prefix is part of the log text, so these strings have to change along with
    // the library's trace calls.
    EXPECT_EQ(imports, Strings{"codedom:469:     import symbol from namespace: GLib"});
    EXPECT_EQ(log.traces().front(), "codedom:465: import symbol from symbol Shared, file: " +
                                        f.model.path("one.vala"));
}

// Alpha and Beta name each other as base, so a walk that kept no record of visited types would not
// end. A walk that ended but came back to Alpha would list in_a twice and fail the comparison.
TEST(VisibleCycles, BaseTypesThatFormACycleAreWalkedOnce) {
    Fixture f(R"(namespace N {
    public class Alpha : Beta { public int in_a; void m () { $0 } }
    public class Beta : Alpha { public int in_b; }
}
)", false);
    LogCapture log;
    Strings lines = visible(f, "in_", PREFIX, SENSITIVE);
    EXPECT_EQ(lines, sorted({"field in_a public int! in_a", "field in_b public int! in_b"}));
}

TEST(VisibleLifetime, AListKeptPastTheModelHoldsNoDanglingType) {
    // Declared outside the block so that the list is destroyed after the fixture and its model.
    ListPtr list;
    {
        Fixture f(shop);
        LogCapture log;
        SymbolPtr at = f.at();
        list.reset(sorvane_code_dom_lookup_visible_symbols_from_symbol(f.dom(), at.get(), "first",
                                                                       EXACT, SENSITIVE));
        ASSERT_EQ(merge::size(list.get()), 1);
        SorvaneSymbol *first = merge::at<SorvaneSymbol>(list.get(), 0);
        // Confirms that the type was bound while the model existed; otherwise the null check after
        // the block would prove nothing.
        EXPECT_EQ(sorvane_data_type_get_symbol(sorvane_symbol_get_return_type(first)), f["Shop.Item"]);
    }
    // The model is gone; the entry's type was unbound with the class it named.
    SorvaneSymbol *first = merge::at<SorvaneSymbol>(list.get(), 0);
    // The entry and its type are still readable, and just the link to the class has been cleared.
    EXPECT_EQ(sorvane_data_type_get_symbol(sorvane_symbol_get_return_type(first)), nullptr);
}

// ---- names and paths ---------------------------------------------------------------------

const char *const paths = R"(using GLib;
namespace N {
    public class Bar : Object { public int depth; }
    public class Foo { public Bar bar; public Bar same; public int beta; public int bravo; }
    public interface Runner { public abstract void run (); }
    public class Base : Object { public Foo from_base; }
    public class K : Runner, Base {
        public static K make () { return new K (); }
        public GLib.List<Foo> listed () { return null; }
        public Foo same;
        public void run () {}
        public void m (Foo arg) {
            Foo foo = arg;
            Bar same = null;
            GLib.List<Foo> all = null;
            $0
        }
    }
}
)";

// The compare mode comes last and defaults to EXACT, so only the prefix cases have to spell it
// out.
struct PathCase {
    const char *what;
    const char *expression;
    SorvaneLookupMode mode;
    const char *expected; // "kind name" of the one result item, or "(empty)"
    SorvaneCompareMode compare = EXACT;
};

// Keeps two failures apart: "(null)" means that a precondition refused the call, "(empty)" that
// the query ran and found nothing. For a found symbol it gives its kind and name, such as "class
// Foo".
std::string answer(SorvaneQueryResult *r) {
    if (!r) return "(null)";
    if (sorvane_query_result_get_is_empty(r)) return "(empty)";
    ValaList *top = sorvane_query_result_get_children(r);
    // These queries are expected to settle on one symbol, even where a prefix would match several.
    EXPECT_EQ(merge::size(top), 1);
    SorvaneSymbol *s = sorvane_result_item_get_symbol(merge::at<SorvaneResultItem>(top, 0));
    return kind(s) + " " + merge::str(sorvane_symbol_get_name(s));
}

QueryResultPtr name_and_path(const Fixture &f, SorvaneQueryOptions *options, const char *expression,
                             SorvaneLookupMode mode) {
    // The two queries share one signature, so the mode just selects the function. Type mode asks
    // for the type behind the expression, symbol mode for the member itself.
    auto query = mode == SORVANE_LOOKUP_MODE_Type ? sorvane_code_dom_get_symbol_type_for_name_and_path
                                                  : sorvane_code_dom_get_symbol_for_name_and_path;
    return QueryResultPtr(query(f.dom(), options, expression, f.file.c_str(), f.line, f.column));
}

class NameAndPath : public testing::TestWithParam<PathCase> {};

TEST_P(NameAndPath, InMethodM) {
    Fixture f(paths);
    const PathCase &c = GetParam();
    // New options for each case, because the query may write into them, as the test of the
    // caller's options below shows.
    QueryOptionsPtr options(sorvane_query_options_new());
    options->compare_mode = c.compare;
    LogCapture log;
    QueryResultPtr r = name_and_path(f, options.get(), c.expression, c.mode);
    EXPECT_EQ(answer(r.get()), c.expected);
    // An expression that leads nowhere is an ordinary answer: it gives an empty result without a
    // warning.
    EXPECT_TRUE(log.warnings().empty());
}

constexpr auto SYMBOL = SORVANE_LOOKUP_MODE_Symbol;
constexpr auto TYPE = SORVANE_LOOKUP_MODE_Type;

// For "foo.bar" the local foo has type Foo, whose member bar has type Bar, so type mode answers
// class Bar and symbol mode field bar. For "all.first" the method returns G, which the declaration
// GLib.List<Foo> replaces with Foo. With a prefix, "foo.b" fits bar, beta and bravo, and the one
// declared first is taken.
INSTANTIATE_TEST_SUITE_P(
    Expressions, NameAndPath,
    testing::Values(
        PathCase{"This", "this", TYPE, "class K"},
        // The first class among the base types, not the interface listed before it.
        PathCase{"Base", "base", TYPE, "class Base"},
        PathCase{"FieldOfLocalType", "foo.bar", TYPE, "class Bar"},
        PathCase{"FieldOfLocalSymbol", "foo.bar", SYMBOL, "field bar"},
        PathCase{"LongerTypePath", "foo.bar.depth", TYPE, "struct int"},
        // The symbol mode names the member after the first dot and looks no further.
        PathCase{"SymbolModeStopsAtTheSecondPart", "foo.bar.depth", SYMBOL, "field bar"},
        PathCase{"ThisMember", "this.same", TYPE, "class Foo"},
        PathCase{"NamespaceAndClass", "N.K.same", TYPE, "class K"},
        // The local `same` (a Bar) hides the field `same` (a Foo).
        PathCase{"LocalBeforeMember", "same", TYPE, "class Bar"},
        PathCase{"Parameter", "arg.beta", SYMBOL, "field beta"},
        PathCase{"MethodReturnType", "make", TYPE, "class K"},
        PathCase{"MethodSymbol", "make", SYMBOL, "method make"},
        PathCase{"GenericContainerLocal", "all.first", TYPE, "class Foo"},
        PathCase{"GenericContainerReturned", "listed.first", TYPE, "class Foo"},
        // Found through the using directive, and the directive's namespace itself.
        PathCase{"UsingDirectiveMember", "Object", SYMBOL, "class Object"},
        PathCase{"UsingDirectiveNamespace", "GLib", SYMBOL, "namespace GLib"},
        // Members K inherits are in scope inside its methods.
        PathCase{"InheritedFieldFromAMethod", "from_base.bar", TYPE, "class Bar"},
        PathCase{"InheritedThroughThis", "this.ref_sink", SYMBOL, "method ref_sink"},
        PathCase{"Prefix", "foo.b", SYMBOL, "field bar", PREFIX},
        PathCase{"PrefixFirstInChildrenOrder", "foo.br", SYMBOL, "field bravo", PREFIX},
        PathCase{"UnknownFirstName", "nothing.bar", TYPE, "(empty)"},
        PathCase{"UnknownMember", "foo.nothing", TYPE, "(empty)"},
        PathCase{"TrailingDot", "foo.", SYMBOL, "(empty)"},
        PathCase{"Empty", "", SYMBOL, "(empty)"}),
    [](const testing::TestParamInfo<PathCase> &info) { return info.param.what; });

// "this" is the innermost class or struct, and never one outside the namespace.
TEST(NameAndPathThis, FromAStructScopeAndFromANamespaceMethod) {
    QueryOptionsPtr options(sorvane_query_options_new());
    // The cursor is inside an if block, so the search has to climb from that scope through the
    // method m to the struct.
    Fixture in_struct("namespace N { public struct Point { int x; void m () { if (x > 0) { $0 } } } }");
    // The enclosing type is an interface, which does not count as "this". The class Outer lies
    // outside the namespace and must not be picked instead.
    Fixture in_namespace(R"(public class Outer {}
namespace N { public interface Shape { public void draw () { $0 } } }
)");
    LogCapture log;
    EXPECT_EQ(answer(name_and_path(in_struct, options.get(), "this", TYPE).get()), "struct Point");
    EXPECT_EQ(answer(name_and_path(in_namespace, options.get(), "this", TYPE).get()), "(empty)");
}

// The options are input and output at once: the query changes their masks according to the first
// word of the expression, and the caller sees the change. Options reused for a second query
// therefore carry the masks of the first.
TEST(NameAndPathOptions, ThisAndBaseAdaptTheCallersOptions) {
    Fixture f(paths);
    LogCapture log;
    QueryOptionsPtr options(sorvane_query_options_new());
    options->access = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
    // The result is not needed and is released at once; the test reads just the options
    // afterwards.
    name_and_path(f, options.get(), "this", TYPE);
    EXPECT_EQ(options->binding, SORVANE_MEMBER_BINDING_INSTANCE | SORVANE_MEMBER_BINDING_CLASS);
    // PUBLIC was set by the caller and PRIVATE was added, since code may reach the private members
    // of its own class.
    EXPECT_EQ(options->access, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC | SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);

    options.reset(sorvane_query_options_new());
    name_and_path(f, options.get(), "base.from_base", TYPE);
    // Through "base" the private members stay out of reach, so PRIVATE is the one missing here
    // compared with the mask for "this" above.
    EXPECT_EQ(options->access, SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL |
                                   SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED |
                                   SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);

    options.reset(sorvane_query_options_new());
    // With the automatic mode off, the query must leave both masks as they are, and ANY is still
    // found in each.
    options->auto_member_binding_mode = FALSE;
    name_and_path(f, options.get(), "this", TYPE);
    EXPECT_EQ(options->binding, SORVANE_MEMBER_BINDING_ANY);
    EXPECT_EQ(options->access, SORVANE_SYMBOL_ACCESSIBILITY_ANY);
}

TEST(NameAndPathFiles, MissingFileOrSymbolsWarnAndAnswerEmpty) {
    Fixture f(paths);
    // Declared outside the block, so the file object outlives the log capture used while adding
    // it.
    SourceFilePtr empty;
    {
        LogCapture unsaved; // a file never written: its modification time is unreadable
        empty.reset(sorvane_code_dom_add_source_file(f.dom(), f.model.path("empty.vala").c_str()));
    }
    QueryOptionsPtr options(sorvane_query_options_new());
    // Starts after the file was added, so the warnings compared below come from the two queries
    // alone.
    LogCapture log;
    QueryResultPtr r(sorvane_code_dom_get_symbol_type_for_name_and_path(
        f.dom(), options.get(), "foo", f.model.path("empty.vala").c_str(), 0, 1));
    EXPECT_EQ(answer(r.get()), "(empty)");
    r.reset(sorvane_code_dom_get_symbol_for_name_and_path(f.dom(), options.get(), "foo", "/x.vala", 0, 1));
    EXPECT_EQ(answer(r.get()), "(empty)");
    // The two messages differ in the reason, a file without symbols against a file not in the
    // model, and follow the order of the calls.
    EXPECT_EQ(log.warnings(),
              (Strings{"codedom:203: source file " + f.model.path("empty.vala") +
                           " found but without any symbols",
                       "codedom:203: source file /x.vala not found, so without any symbols"}));
    // A null argument gives a null result and a critical instead of an empty result and a warning,
    // so a caller has to handle both forms.
    r.reset(sorvane_code_dom_get_symbol_for_name_and_path(f.dom(), nullptr, "foo", "/x.vala", 0, 1));
    EXPECT_EQ(r.get(), nullptr);
    r.reset(sorvane_code_dom_get_symbol_type_for_name_and_path(f.dom(), options.get(), nullptr, "/x", 0, 1));
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_code_dom_get_symbol_for_name_and_path: assertion 'options != NULL' failed",
                       "sorvane_code_dom_get_symbol_type_for_name_and_path: assertion "
                       "'symbol_qualified_name != NULL' failed"}));
}

// The counterpart of VisibleLifetime: there a type loses its link to the dropped class, here the
// result item holds the class itself and keeps it alive.
TEST(NameAndPathLifetime, ResultItemsKeepTheirSymbols) {
    QueryResultPtr r;
    {
        Fixture f(paths);
        QueryOptionsPtr options(sorvane_query_options_new());
        LogCapture log;
        // The result moves into the outer variable; the options and the whole model are destroyed
        // at the end of the block.
        r = name_and_path(f, options.get(), "foo", TYPE);
    }
    // Detached from its dropped model, the symbol is still there to describe.
    EXPECT_EQ(answer(r.get()), "class Foo");
}

// ---- outlines ----------------------------------------------------------------------------

// The result as an indented tree of "kind name" lines.
void render(SorvaneResultItem *item, int depth, Strings &out) {
    // Writes the item before its children, indented by two spaces for each level, so the lines
    // come out in the order an outline shows them.
    SorvaneSymbol *s = sorvane_result_item_get_symbol(item);
    out.push_back(std::string(depth * 2, ' ') + kind(s) + " " + merge::str(sorvane_symbol_get_name(s)));
    for (SorvaneResultItem *c : items<SorvaneResultItem>(sorvane_result_item_get_children(item))) {
        // Checks the link back to the parent at each level, which the printed tree alone would not
        // reveal.
        EXPECT_EQ(sorvane_result_item_get_parent(c), item);
        render(c, depth + 1, out);
    }
}

Strings outline(SorvaneCodeDom *dom, SorvaneQueryOptions *options, const std::string &path,
                int *items_created = nullptr) {
    // The result owns the items, so they are rendered, and the count is read, before r goes out of
    // scope.
    QueryResultPtr r(sorvane_code_dom_get_symbols_for_path(dom, options, path.c_str()));
    Strings out;
    for (SorvaneResultItem *top : items<SorvaneResultItem>(sorvane_query_result_get_children(r.get())))
        render(top, 0, out);
    // Callers that do not care about the count leave the pointer at its null default.
    if (items_created) *items_created = r->items_created;
    return out;
}

// The first file holds one of each thing the filter treats differently: a private field, a
// destructor, a method and two nested blocks. The namespace N spans both files, so an outline has
// to leave out what the other file declares.
const char *const two_files = R"(//- one.vala
namespace N {
    public class K {
        private int hidden;
        ~K () {}
        public void m () { if (true) { } foreach (var x in y) { } }
    }
}
//- two.vala
namespace N { public class L {} }
)";

TEST(Outline, TreeOfOneFile) {
    // No prelude is needed, because an outline shows kinds and names and does not depend on
    // resolved types.
    Fixture f(two_files, false);
    LogCapture log;
    QueryOptionsPtr options(sorvane_query_options_new());
    int created = 0;
    // Destructors never pass the filter; scoped code nodes only when asked for.
    EXPECT_EQ(outline(f.dom(), options.get(), f.model.path("one.vala"), &created),
              (Strings{"none (null)", "  namespace N", "    class K", "      field hidden",
                       "      method m"}));
    // Five items for the five lines above, the nameless root item included. Nothing is counted for
    // the destructor or the two blocks that were filtered out.
    EXPECT_EQ(created, 5);
    EXPECT_EQ(outline(f.dom(), options.get(), f.model.path("two.vala")),
              (Strings{"none (null)", "  namespace N", "    class L"}));
    // The same options object is changed step by step, so this setting still holds for the last
    // query below.
    options->exclude_code_node = FALSE;
    EXPECT_EQ(outline(f.dom(), options.get(), f.model.path("one.vala")),
              (Strings{"none (null)", "  namespace N", "    class K", "      field hidden",
                       "      method m", "        scoped-code-node !if",
                       "        scoped-code-node !foreach"}));
    // Code nodes are still allowed here, yet the two blocks disappear together with the private
    // field: they do not pass the access filter.
    options->access = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
    EXPECT_EQ(outline(f.dom(), options.get(), f.model.path("one.vala")),
              (Strings{"none (null)", "  namespace N", "    class K", "      method m"}));
}

// A path that is not in the model is no error: the result is valid and counts as empty, although
// the root item was created for it.
TEST(Outline, UnknownFileIsEmptyButCountsTheRootItem) {
    Fixture f(two_files, false);
    QueryOptionsPtr options(sorvane_query_options_new());
    LogCapture log;
    QueryResultPtr r(sorvane_code_dom_get_symbols_for_path(f.dom(), options.get(), "/nowhere.vala"));
    EXPECT_TRUE(sorvane_query_result_get_is_empty(r.get()));
    EXPECT_EQ(r->items_created, 1);
    // A null path, by contrast, is refused by the precondition and gives no result object at all.
    EXPECT_EQ(sorvane_code_dom_get_symbols_for_path(f.dom(), options.get(), nullptr), nullptr);
    EXPECT_EQ(log.criticals(),
              Strings{"sorvane_code_dom_get_symbols_for_path: assertion 'path != NULL' failed"});
}

} // namespace
