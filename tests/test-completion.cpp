// The completion layer through its C interface: member and scope completion at a cursor
// of a buffer, the cursor mapped to the version the model holds, ranking, identify, and
// what the engine's extended inference adds. Fixtures are Vala (or Genie) sources with a
// cursor marker `$0`; several files are separated by `//- name` lines. The cursor's file
// is the buffer; the model holds it as it was before the cursor's line was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glib/gstdio.h>

#include <sorvane/sorvane.h>

#include "merge-fixture.hpp"
#include "mainloop.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// A tiny binding: the simple types and the GLib namespace the fixtures use.
const char *const prelude = R"(//- glib.vapi
[SimpleType] public struct int {}
[SimpleType] public struct bool {}
public class string {
    public int length;
    public string up ();
}
namespace GLib {
    public class Object {
        public void ref_sink ();
        protected void dispose_hook ();
        private int secret;
    }
    public class Error {
        public int code;
        public string message;
    }
    public errordomain IOError { FAILED, NOT_FOUND }
    public static void log_it (string text);
}
)";

// Runs a resolver made for this one pass over the code DOM and drops it again. The fixture calls
// it after each file it adds, so a later file is resolved in a model whose earlier files have
// already been through it.
void resolve(SorvaneCodeDom *dom) {
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    sorvane_symbol_resolver_unref(resolver);
}

// Deleter for both result types, which are GObjects. It takes a gpointer so that one struct can
// serve the completion and the candidate alias alike.
struct CompletionUnref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
using CompletionPtr = Owned<SorvaneCompletion, CompletionUnref>;
using CandidatePtr = Owned<SorvaneCompletionCandidate, CompletionUnref>;

// Sources merged and resolved file by file; the file holding `$0` is the buffer, its
// cursor as the editor gives it (line and character column from 0).
struct Fixture {
    // Owns the code DOM that the fixture's files are merged into; the queries below read it
    // through `codedom`.
    merge::Model model;
    // Path the model gives to the file with the marker. It stays empty when no added file holds
    // `$0`, as after the prelude alone.
    std::string file;
    // Text of the marker's file with `$0` taken out but the cursor's line still in it, which is
    // what an editor would send.
    std::string buffer;
    // Both stay at -1 until a marker is met. A second file with a marker would overwrite the file,
    // buffer and position of the first.
    int line = -1, column = -1;

    // `held`, when given, is the version of the cursor's file the model holds.
    explicit Fixture(const std::string &text, const char *held = nullptr) {
        // The prelude goes in first, so that `int`, `string` and the GLib types are in the model
        // by the time the fixture's own text is resolved.
        add_files(prelude);
        add_files(text, held);
    }

    // Adds the files of one fixture text in the order they stand there. A file without a marker is
    // merged as it is; the one with `$0` is split into two versions, the buffer with the cursor's
    // line and the model's text without it. `held` replaces the model's version of the marker's
    // file and leaves other files alone.
    void add_files(const std::string &text, const char *held = nullptr) {
        merge::split_fixture(text, [&](const std::string &name, std::string &body) {
            // A byte offset. Just the first marker of a file is looked for and cut out, so a
            // second one would stay in the source as text.
            size_t at = body.find("$0");
            // Points into `body` and holds good just as long as `body` is unchanged. The branch
            // below edits `body`, so it has to set `merged` anew before it ends.
            const char *merged = body.c_str();
            if (at != std::string::npos) {
                body.erase(at, 2);
                // With the marker at offset 0, `at - 1` would wrap round to npos and rfind would
                // search the whole body, taking its last newline for the start of the line. For
                // "ab\ncd$0", `at` is 5, the newline is found at 2 and `start` becomes 3.
                size_t start = at == 0 ? std::string::npos : body.rfind('\n', at - 1);
                start = start == std::string::npos ? 0 : start + 1;
                line = static_cast<int>(std::count(body.begin(), body.begin() + at, '\n'));
                // Counts characters, not bytes, between the start of the line and the cursor, so a
                // two-byte letter before the cursor moves the column by one.
                column = static_cast<int>(g_utf8_strlen(body.c_str() + start, at - start));
                file = model.path(name);
                // This copy must be taken before the erase below, which removes the very line the
                // cursor stands on.
                buffer = body;
                // The model holds the version from before the cursor's line was typed.
                size_t end = body.find('\n', at);
                // Erases the line's text but keeps its newline, so the lines below have the same
                // numbers in the model and in the buffer: "a\n b.\nc" becomes "a\n\nc". Because of
                // this, whatever a fixture declares on the cursor's own line is absent from the
                // model, and locals a case relies on must stand on an earlier line.
                body.erase(start, (end == std::string::npos ? body.size() : end) - start);
                // A given `held` is merged as it stands, without the blanking above; otherwise the
                // pointer is taken again from the edited body.
                merged = held ? held : body.c_str();
            }
            // Merging and resolving go file by file, so the order of the `//-` parts matters: a
            // file that others refer to is best put before them, as shop.vala is before user.vala.
            model.add(name, merged);
            resolve(model.codedom);
        });
    }

    // Queries the model anew on each call, with the buffer and the position recorded by add_files.
    // The fixture must therefore have held a marker before this is called.
    CompletionPtr complete() const {
        return CompletionPtr(sorvane_code_dom_complete(model.codedom, nullptr, file.c_str(),
                                                       buffer.c_str(), line, column));
    }

    // The candidates' names, best first.
    Strings names() const {
        // `c` keeps the completion alive while its candidates are read. The array is not released
        // here, and the names are copied into strings, so the result can outlive the completion.
        CompletionPtr c = complete();
        Strings out;
        GPtrArray *all = sorvane_completion_get_candidates(c.get());
        for (guint i = 0; i < all->len; ++i)
            out.push_back(sorvane_completion_candidate_get_name(
                static_cast<SorvaneCompletionCandidate *>(all->pdata[i])));
        return out;
    }

    // Asks what the word at the cursor stands for, from the same buffer and position as
    // complete(). The pointer is empty when nothing is known under that word, so tests check it
    // before they read from it.
    CandidatePtr identify() const {
        return CandidatePtr(sorvane_code_dom_identify(model.codedom, nullptr, file.c_str(),
                                                      buffer.c_str(), line, column));
    }
};

// Compares whole names, case included: "count" is not found in a list that has just "counter".
bool has(const Strings &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- member and scope completion ---------------------------------------------------------

struct OfferCase {
    // Becomes the test's name through name_of_case, so it has to consist of letters, digits and
    // underscores and be unique within its suite.
    const char *what;
    // A std::string rather than a plain pointer because many cases join the shop source to a file
    // of their own.
    std::string source;
    // An empty list here or below checks nothing. Further candidates outside both lists do not
    // fail a case, so the lists name just what the case is about.
    Strings offered;      // each among the candidates
    Strings not_offered;  // none of these
};

// Carries no state; it exists so that several groups of cases can be run through the one test body
// below.
class Offers : public ::testing::TestWithParam<OfferCase> {};

// Builds a fixture of its own for the case, completes once and checks both lists against that one
// answer. The expectations are not fatal, so a single run reports every name that is missing or
// wrongly offered.
TEST_P(Offers, AtTheCursor) {
    const OfferCase &c = GetParam();
    Fixture f(c.source);
    Strings names = f.names();
    // Joined up front so that a failure shows the whole list of candidates beside the name in
    // question.
    std::string listed;
    for (const auto &n : names) listed += n + " ";
    for (const auto &n : c.offered) EXPECT_TRUE(has(names, n)) << n << " missing from: " << listed;
    for (const auto &n : c.not_offered) EXPECT_FALSE(has(names, n)) << n << " offered: " << listed;
}

// Has one member of each sort that the cases tell apart: a public field and method, a static
// method, a named creation method and a private field. The base class adds inherited, protected
// and private ones. The text has no `//-` line, so each user puts one in front.
const char *const shop = R"(
namespace Shop {
    public class Item : GLib.Object {
        public int price;
        public static Item cheapest () { return new Item (); }
        public Item.named (string name) {}
        private int cost;
        public void sell () {}
    }
}
)";

// GoogleTest builds the test's full name from this, and a name with a space or a dash would be
// refused.
std::string name_of_case(const ::testing::TestParamInfo<OfferCase> &info) {
    return info.param.what;
}

// The same members come and go with the receiver. Through `item` in an unrelated class the private
// `cost` and the protected `dispose_hook` are left out; through `this` the class's own private
// field and the inherited protected method are offered, yet the base's private `secret` is not. In
// the last case the prefix "co" keeps `counter`, `count` and `cold` and drops `m` and `K`.
INSTANTIATE_TEST_SUITE_P(
    Completion, Offers,
    ::testing::Values(
        OfferCase{"InstanceMembersAndInherited",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () { Shop.Item item = null;\n item.$0\n} }",
                  {"price", "sell", "ref_sink"},
                  {"cheapest", "named", "cost", "secret", "dispose_hook", "Item"}},
        OfferCase{"TypeNameOffersStaticsAndCreationMethods",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n Shop.Item.$0\n} }",
                  {"cheapest", "named"}, {"price", "sell"}},
        OfferCase{"NamespaceMembers",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n Shop.$0\n} }",
                  {"Item"}, {}},
        OfferCase{"ThisSeesPrivateMembers",
                  "namespace N { class K : GLib.Object { private int own; void m () {\n this.$0\n} } }",
                  {"own", "m", "ref_sink", "dispose_hook"}, {"secret"}},
        OfferCase{"ScopeWithPrefix",
                  "namespace N { class K { int counter; void m (int count) { int cold = 1;\n co$0\n} } }",
                  {"counter", "count", "cold"}, {"m", "K"}}),
    name_of_case);

// What the model leaves to callers: arrays, error values, and the variables the
// visible-symbol query skips (unresolved types, type parameters, pointers).
INSTANTIATE_TEST_SUITE_P(
    LeftToCallers, Offers,
    ::testing::Values(
        OfferCase{"ArrayMembers",
                  "namespace N { class K { void m () { string[] items = null;\n items.$0\n} } }",
                  {"length", "resize", "move", "copy"}, {"up"}},
        OfferCase{"IndexedArrayIsTheElement",
                  "namespace N { class K { void m () { string[] items = null;\n items[0].$0\n} } }",
                  {"up", "length"}, {"resize"}},
        OfferCase{"ArrayField",
                  "namespace N { class K { int[] sizes; void m () {\n this.sizes.$0\n} } }",
                  {"length", "copy"}, {}},
        OfferCase{"ErrorDomainValue",
                  "namespace N { class K { void m () { try { } catch (GLib.IOError e) {\n e.$0\n} } } }",
                  {"message", "code", "domain"}, {"FAILED", "NOT_FOUND"}},
        OfferCase{"LocalInferredFromAnInheritedCall",
                  "namespace N { public class Item { public int price; }\n"
                  " public class Base { public Item make () { return null; } }\n"
                  " class K : Base { void m () { var it = make (); var again = it;\n again.$0\n} } }",
                  {"price"}, {}},
        OfferCase{"SpecializedGenericReceiver",
                  "namespace N { public abstract class Coll<G> { public abstract int size { get; } }\n"
                  " public abstract class Lst<G> : Coll<G> { public abstract G first (); }\n"
                  " public abstract class It<K,V> { public abstract bool next (); public abstract K get_key (); }\n"
                  " class Sorter<G> { private int depth; static void run () { var s = new Sorter<G> (); Lst<string> l = null; It<string,int> it = null;\n"
                  " it.next (); l.$0\n} } }",
                  {"size", "first"}, {}},
        OfferCase{"PrivateMembersOfASpecializedCopyInsideTheType",
                  "namespace N { class Sorter<G> { private int depth; static void run () { Sorter<G> s = null;\n"
                  " s.$0\n} } }",
                  {"depth"}, {}},
        OfferCase{"SpecializedIterator",
                  "namespace N { public abstract class It<K,V> { public abstract bool next (); public abstract K get_key (); }\n"
                  " class U { void run () { It<string,int> it = null;\n"
                  " it.$0\n} } }",
                  {"next", "get_key"}, {}},
        OfferCase{"PrivateNestedEnum",
                  "namespace N { class P { enum State { EOF, BEGIN }\n void m () {\n State.$0\n} } }",
                  {"EOF", "BEGIN"}, {".new"}},
        OfferCase{"ErrorDomainName",
                  "namespace N { class K { void m () {\n GLib.IOError.$0\n} } }",
                  {"FAILED", "NOT_FOUND"}, {"message"}},
        OfferCase{"UnresolvedTypeParameterAndPointerLocals",
                  "namespace N { class Box<G> { void m (G item, Missing gone) { int* where = null;\n "
                  "$0\n} } }",
                  {"item", "gone", "where"}, {}},
        OfferCase{"LocalsDeclaredLaterAreNotYetInScope",
                  "namespace N { class K { void m () { int before = 0;\n b$0\n int behind = 1; } } }",
                  {"before"}, {"behind"}},
        OfferCase{"NoScopedCodeNodes",
                  "namespace N { class K { void m () { if (true) { int x = 0; }\n $0\n} } }",
                  {"m", "K"}, {"!if", "x"}},
        OfferCase{"GenieSelf",
                  "//- g.gs\nclass Counter : GLib.Object\n\tcount : int\n\tdef bump ()\n\t\tself.$0\n\t\tpass\n",
                  {"count", "bump", "ref_sink"}, {}},
        OfferCase{"NothingInAComment",
                  "namespace N { class K { int counter; void m () {\n // co$0\n} } }",
                  {}, {"counter"}}),
    name_of_case);

// Receivers read from the buffer: casts, creation, literals, calls on the way.
INSTANTIATE_TEST_SUITE_P(
    Receivers, Offers,
    ::testing::Values(
        OfferCase{"Cast", "//- shop.vala\n" + std::string(shop) +
                              "//- user.vala\nclass User { void m (GLib.Object o) {\n ((Shop.Item) o).$0\n} }",
                  {"price", "sell"}, {"cheapest"}},
        OfferCase{"As", "//- shop.vala\n" + std::string(shop) +
                            "//- user.vala\nclass User { void m (GLib.Object o) {\n (o as Shop.Item).$0\n} }",
                  {"price", "sell"}, {"cheapest"}},
        OfferCase{"New", "//- shop.vala\n" + std::string(shop) +
                             "//- user.vala\nclass User { void m () {\n new Shop.Item ().$0\n} }",
                  {"price"}, {"cheapest"}},
        OfferCase{"NewTypeDotOffersCreationMethods",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n var i = new Shop.Item.$0\n} }",
                  {"named"}, {"cheapest", "price", "sell"}},
        OfferCase{"ExplicitConstructorBody",
                  "namespace N { class P { int count;\n public P (int start) {\n int local = start;\n"
                  " $0\n }\n}\n}\n",
                  {"count", "start", "local"}, {}},
        OfferCase{"TypeSpanningItsNamespace",
                  "public class N.P { int count; void m () {\n $0\n } }",
                  {"count", "m"}, {}},
        OfferCase{"NewErrorCode",
                  "namespace N { class K { void m () {\n var e = new GLib.IOError.$0\n} } }",
                  {"FAILED", "NOT_FOUND"}, {"message"}},
        OfferCase{"StaticCallThenMember",
                  "//- shop.vala\n" + std::string(shop) +
                      "//- user.vala\nclass User { void m () {\n Shop.Item.cheapest ().pr$0\n} }",
                  {"price"}, {"cheapest", "sell"}},
        OfferCase{"StringLiteral", "namespace N { class K { void m () {\n \"text\".$0\n} } }",
                  {"up", "length"}, {}},
        OfferCase{"NumberIsNoReceiver", "namespace N { class K { int counter; void m () {\n 1.$0\n} } }",
                  {}, {"counter"}}),
    name_of_case);

// Scopes in code bodies reach as far as the text does.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Offers,
    ::testing::Values(
        OfferCase{"MethodScopeGoesOnAfterALambda",
                  "class K {\n\tvoid m (int k) {\n\t\tvar f = (x) => {\n\t\t\treturn x;\n\t\t};\n"
                  "\t\t$0\n\t}\n}\n",
                  {"k", "f"}, {}},
        OfferCase{"LambdaBodyLocals",
                  "class K {\n\tvoid m (int k) {\n\t\tvar f = (x) => {\n\t\t\tstring tval = \"a\";\n"
                  "\t\t\t$0\n\t\t\treturn x;\n\t\t};\n\t}\n}\n",
                  {"tval", "k"}, {}},
        OfferCase{"LambdaArgumentsOfAChainOfCalls",
                  "class Rule { public Rule on (Func f) { return this; } }\n"
                  "public delegate void Func ();\n"
                  "class K {\n\tvoid m (Rule r) {\n\t\tr.on (() => {\n\t\t\tint first = 1;\n\t\t}).on (() => {\n"
                  "\t\t\tint second = 2;\n\t\t\t$0\n\t\t});\n\t}\n}\n",
                  {"second", "r"}, {"first"}},
        OfferCase{"LambdasInADeclaredLocalsInitializer",
                  "class Rule { public static Rule seq (Rule[] r) { return null; } public Rule on (Func f) { return this; } }\n"
                  "public delegate void Func ();\n"
                  "class K {\n\tvoid m (Rule r) {\n\t\tRule all = Rule.seq ({ r.on (() => {\n"
                  "\t\t\tint inner = 2;\n\t\t\t$0\n\t\t}) });\n\t}\n}\n",
                  {"inner", "r"}, {}},
        OfferCase{"SwitchSectionLocals",
                  "class K {\n\tvoid m (int k) {\n\t\tswitch (k) {\n\t\tcase 1:\n\t\t\tstring sval = \"a\";\n"
                  "\t\t\t$0\n\t\t\tbreak;\n\t\t}\n\t}\n}\n",
                  {"sval", "k"}, {}}),
    name_of_case);

// ---- ranking ---------------------------------------------------------------------------------

TEST(Ranking, ExactCaseThenLocalsMembersInheritedNamespaces) {
    // One name per group, all starting with "v": a local, a parameter, a member of the class, one
    // of its base and one of the namespace. `Vupper` is a member of the class too, but matches the
    // typed "v" only when case is ignored.
    Fixture f(R"(namespace N {
    public class Base : GLib.Object { public int vb; }
    public int va_global;
    public class K : Base {
        public int vk;
        public int Vupper;
        void m (int vparam) {
            int vlocal = 0;
            v$0
        }
    }
})");
    Strings names = f.names();
    // `Vupper` stands last, behind even the namespace's `va_global`: how well the case fits weighs
    // more than which group a name belongs to.
    Strings expected = {"vlocal", "vparam", "vk", "vb", "va_global", "Vupper"};
    // Keeps the candidates' order while dropping names the test does not care about. A missing or
    // doubled name still makes the two lists differ.
    Strings got;
    for (const auto &n : names)
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) got.push_back(n);
    EXPECT_EQ(got, expected);
    // Ranks say the same, and a name is offered once.
    CompletionPtr c = f.complete();
    GPtrArray *all = sorvane_completion_get_candidates(c.get());
    // Starts below zero so that a first rank of 0 passes. After that ranks may repeat but not
    // fall, a lower rank being the better one.
    int last = -1;
    for (guint i = 0; i < all->len; ++i) {
        int r = sorvane_completion_candidate_get_rank(static_cast<SorvaneCompletionCandidate *>(all->pdata[i]));
        EXPECT_LE(last, r);
        last = r;
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "vk"), 1);
    EXPECT_STREQ(sorvane_completion_get_prefix(c.get()), "v");
    // The column where the prefix begins, not the cursor's: the line has twelve spaces before its
    // "v", so the prefix starts at 12 and the cursor stands at 13.
    EXPECT_EQ(sorvane_completion_get_prefix_column(c.get()), 12);
    // With no dot before the prefix this is scope completion, and so there is no receiver text
    // either.
    EXPECT_FALSE(sorvane_completion_get_is_member_access(c.get()));
    EXPECT_EQ(sorvane_completion_get_receiver(c.get()), nullptr);
}

// Within a rank, what the buffer already uses comes first; a group still outranks use,
// and equal use falls back to the name.
TEST(Ranking, BufferUseOrdersWithinARank) {
    // Besides its declaration `vzeta` is named twice in the statement and once in the comment,
    // while `valpha` and `vbeta` have their declarations alone. It leads the fields whether or not
    // the comment counts, so this test does not settle that question.
    Fixture f(R"(namespace N {
    public class K {
        public int vzeta;
        public int valpha;
        public int vbeta;
        void m () {
            int vlocal = 0;
            vzeta = vzeta + 1; // vzeta again
            v$0
        }
    }
})");
    // `vlocal` is named once and still comes first because locals outrank members. `valpha` and
    // `vbeta` are equal in use and fall back to alphabetical order, which is not their order in
    // the source reversed by chance but "a" before "b".
    Strings expected = {"vlocal", "vzeta", "valpha", "vbeta"};
    Strings got;
    for (const auto &n : f.names())
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) got.push_back(n);
    EXPECT_EQ(got, expected);
}

// Checks which symbol stands behind the name as well as the count. A list with `run` once, but
// taken from N.A, would lead a caller to the wrong declaration.
TEST(Ranking, AnOverrideHidesWhatItOverrides) {
    Fixture f(R"(namespace N {
    public class A { public virtual void run () {} }
    public class B : A { public override void run () {} }
    class U { void m (B b) {
        b.$0
    } }
})");
    CompletionPtr c = f.complete();
    GPtrArray *all = sorvane_completion_get_candidates(c.get());
    int runs = 0;
    for (guint i = 0; i < all->len; ++i) {
        auto *cand = static_cast<SorvaneCompletionCandidate *>(all->pdata[i]);
        if (std::string(sorvane_completion_candidate_get_name(cand)) != "run") continue;
        ++runs;
        EXPECT_EQ(fqn(sorvane_completion_candidate_get_symbol(cand)), "N.B.run");
    }
    // The count also catches a list without `run`, for which the loop's own expectation would not
    // have run at all.
    EXPECT_EQ(runs, 1);
    // The receiver is the text before the dot as written, not the name of its type.
    EXPECT_STREQ(sorvane_completion_get_receiver(c.get()), "b");
}

// ---- identify --------------------------------------------------------------------------------

TEST(Identify, LocalsMembersAndTypes) {
    const char *source = R"(namespace N {
    public class Item { public int price; }
    class K {
        void m () {
            Item first = null;
            int total = first.price;
        }
    }
})";
    struct Case {
        const char *needle;  // the cursor goes after its first character
        const char *name;
        SorvaneMemberType kind;
        int line;  // of the declaration, 1-based
    } cases[] = {
        {"first.", "first", SORVANE_MEMBER_TYPE_LOCAL_VARIABLE, 5},
        {"price;", "price", SORVANE_MEMBER_TYPE_FIELD, 2},
        {"Item first", "Item", SORVANE_MEMBER_TYPE_CLASS, 2},
    };
    // Builds a fixture for each word, since the marker's place decides which line the model lacks.
    for (const Case &c : cases) {
        std::string text = source;
        size_t at = text.rfind(c.needle) + 1;
        text.insert(at, "$0");
        Fixture f(text);
        CandidatePtr found = f.identify();
        // Fatal, because the calls below would otherwise be made on an empty pointer.
        ASSERT_NE(found, nullptr) << c.needle;
        EXPECT_STREQ(sorvane_completion_candidate_get_name(found.get()), c.name);
        EXPECT_EQ(sorvane_completion_candidate_get_kind(found.get()), c.kind) << c.needle;
        EXPECT_EQ(sorvane_completion_candidate_get_line(found.get()), c.line) << c.needle;
        EXPECT_NE(sorvane_completion_candidate_get_file(found.get()), nullptr);
        EXPECT_NE(sorvane_completion_candidate_get_description(found.get()), nullptr);
    }
}

// The cursor stands directly behind the keyword, so the end of a word counts as being on it. Both
// fixtures use the same two classes, which makes the answers differ by the keyword alone.
TEST(Identify, ThisAndBaseAreTheEnclosingTypes) {
    Fixture f("namespace N { class Animal { } class Dog : Animal { void m () {\n this$0.m ();\n} } }");
    CandidatePtr self = f.identify();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(fqn(sorvane_completion_candidate_get_symbol(self.get())), "N.Dog");
    Fixture g("namespace N { class Animal { } class Dog : Animal { void m () {\n base$0.m ();\n} } }");
    CandidatePtr base = g.identify();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(fqn(sorvane_completion_candidate_get_symbol(base.get())), "N.Animal");
}

// `nowhere` is declared neither in the fixture nor in the prelude, so an empty result is the
// expected answer and not a failure.
TEST(Identify, NothingKnownIsNull) {
    Fixture f("namespace N { class K { void m () {\n nowhere$0 ();\n} } }");
    EXPECT_EQ(f.identify(), nullptr);
}

// ---- the buffer ahead of the model ---------------------------------------------------------

// The model holds an older version; the cursor is mapped through the lines both share.
TEST(Buffer, CursorMappedToTheHeldVersion) {
    const char *held = "class K {\n    void first () {\n        int one = 1;\n    }\n"
                       "    void second () {\n        int two = 2;\n    }\n}\n";
    struct Case {
        const char *what, *buffer, *offered, *not_offered;
    } cases[] = {
        {"LinesDeletedAbove",
         "class K {\n    void second () {\n        int two = 2;\n        $0\n    }\n}\n", "two", "one"},
        {"LinesInsertedAbove",
         "// a\n// b\n// c\nclass K {\n    void first () {\n        int one = 1;\n    }\n"
         "    void second () {\n        int two = 2;\n        $0\n    }\n}\n",
         "two", "one"},
        {"ALineChangedInPlace",
         "class K {\n    void first () {\n        int one = 1;\n    }\n"
         "    void second () {\n        int two = 2; $0\n    }\n}\n",
         "two", "one"},
    };
    for (const Case &c : cases) {
        // The held text is passed whole, so here the model does have the line `int two = 2;`,
        // unlike in fixtures where the cursor's line is blanked.
        Fixture f(std::string("//- b.vala\n") + c.buffer, held);
        Strings names = f.names();
        EXPECT_TRUE(has(names, c.offered)) << c.what;
        EXPECT_FALSE(has(names, c.not_offered)) << c.what;
    }
}

TEST(Buffer, LinesTypedSinceTheMergeStillCompleteInTheMethod) {
    const char *held = "class K {\n    void m () {\n        int total = 0;\n    }\n    void other () {}\n}\n";
    Fixture f("class K {\n    void m () {\n        int total = 0;\n        total += 1;\n\n"
              "        to$0\n    }\n    void other () {}\n}\n",
              held);
    EXPECT_TRUE(has(f.names(), "total"));
}

// The cursor's line is found in a buffer whose lines have every length around the size
// of the blocks it is read in; a line past the end is the last one.
TEST(Buffer, EveryLineOfALongBufferIsFound) {
    // Nothing is merged into this model, and the file name used below is unknown to it. The prefix
    // comes from the buffer alone, so that is enough here.
    merge::Model model;
    std::string buffer;
    const int lines = 200;
    for (int i = 0; i < lines; ++i) {
        // The newline goes between lines and not after the last, so the buffer has exactly 200
        // lines and no empty one at its end.
        if (i > 0) buffer += '\n';
        buffer += std::string(static_cast<size_t>(i % 41), ' ') + "w" + std::to_string(i);
    }
    auto prefix_at = [&](int line, int column) {
        CompletionPtr c(sorvane_code_dom_complete(model.codedom, nullptr, "elsewhere.vala",
                                                  buffer.c_str(), line, column));
        return std::string(sorvane_completion_get_prefix(c.get()));
    };
    for (int i = 0; i < lines; ++i) {
        int column = i % 41 + 1 + static_cast<int>(std::to_string(i).size());
        // Fatal so that one fault in finding lines does not repeat itself for the rest of the
        // buffer.
        ASSERT_EQ(prefix_at(i, column), "w" + std::to_string(i)) << "line " << i;
    }
    EXPECT_EQ(prefix_at(lines + 7, 1000), "w" + std::to_string(lines - 1));
}

// ---- what the engine's extended inference adds -------------------------------------------

// One engine per setting, shared by the cases (loading the GLib bindings takes a while);
// each case's files are written to a directory of their own, queued, completed in and
// removed again.
struct Engine {
    // Owned by this struct and released in its destructor.
    SorvaneCompletionEngine *engine;
    // Counts the end-parsing signals seen so far. queue() compares it with an earlier value, so it
    // must not be reset while a wait is going on.
    int ends = 0;

    // Sets the inference switch before a file can be queued, so that no file is parsed under the
    // other setting. The signal handler is given `this`, so the object must stay at one address;
    // engine() keeps it behind a unique_ptr. The `+` turns the lambda into the plain function
    // pointer that G_CALLBACK casts.
    explicit Engine(bool extended) : engine(sorvane_completion_engine_new("completion")) {
        sorvane_completion_engine_set_extended_inference(engine, extended);
        g_signal_connect(engine, "end-parsing",
                         G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                                        Engine *self) { ++self->ends; }),
                         this);
    }
    ~Engine() { g_object_unref(engine); }

    // Hands over the text and runs the main loop until parsing has ended once more. The count is
    // read before queueing, so that an end signalled during the call itself is not missed. A
    // failed wait marks the test as failed but returns from this function alone; the caller goes
    // on.
    void queue(const std::string &path, const std::string &text) {
        int before = ends;
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), text.c_str(), FALSE, FALSE);
        ASSERT_TRUE(run_until([&] { return ends > before; })) << path;
    }

    // Takes the file out by the same path it was queued under. The engines are shared, so a case
    // that skipped this would leave its namespace N for the next one.
    void remove(const std::string &path) {
        sorvane_completion_engine_remove_source_filename(engine, path.c_str());
    }

    SorvaneCodeDom *dom() const { return sorvane_completion_engine_get_codedom(engine); }
};

// Makes each of the two engines on first use and keeps it until the program exits. A run filtered
// to cases that need neither does not load the bindings.
Engine &engine(bool extended) {
    static std::unique_ptr<Engine> on, off;
    std::unique_ptr<Engine> &e = extended ? on : off;
    if (!e) e = std::make_unique<Engine>(extended);
    return *e;
}

// What an engine answers at `$0` of `source` (one file), the model holding the file as it
// was before the cursor's line was typed: the candidates, and whether the variable at the
// start of the cursor's line has a bound type in the model.
struct EngineAnswer {
    Strings names;
    // Stays false when nothing is identified, when what is found has no type, and when its type
    // has no symbol.
    bool variable_bound = false;
};

// Does for a real engine what Fixture does for a bare model: cuts the marker out, blanks the
// cursor's line in the held text and completes in the full buffer. The source must hold a `$0`
// that is not at its very start and has a newline after it, as neither search is checked.
EngineAnswer engine_answer(bool extended, const std::string &source) {
    Engine &e = engine(extended);
    // A new directory for each call gives each file a path of its own, so answers for one case
    // cannot come from another's file.
    gchar *made = g_dir_make_tmp("completion-XXXXXX", nullptr);
    std::string dir = made;
    g_free(made);
    std::string path = dir + "/a.vala";
    std::string buffer = source;
    size_t at = buffer.find("$0");
    buffer.erase(at, 2);
    // When no newline precedes the cursor, rfind gives npos and adding 1 wraps it to 0, the start
    // of the first line.
    size_t start = buffer.rfind('\n', at - 1) + 1;
    int line = static_cast<int>(std::count(buffer.begin(), buffer.begin() + at, '\n'));
    // Counted in bytes, which equals the character column because the sources below are plain
    // ASCII.
    int column = static_cast<int>(at - start);
    std::string held = buffer;
    size_t end = held.find('\n', at);
    // As in Fixture, the newline stays, so line numbers agree between the held text and the
    // buffer.
    held.erase(start, end - start);
    // The file is also written to disk with the held text, so that the engine finds the same
    // content there as in the text queued next.
    g_file_set_contents(path.c_str(), held.c_str(), -1, nullptr);
    e.queue(path, held);
    EngineAnswer out;
    {
        // The inner block releases the completion and the candidate before the file they come from
        // is taken out of the engine.
        CompletionPtr c(sorvane_code_dom_complete(e.dom(), nullptr, path.c_str(), buffer.c_str(),
                                                  line, column));
        GPtrArray *all = sorvane_completion_get_candidates(c.get());
        for (guint i = 0; i < all->len; ++i)
            out.names.push_back(sorvane_completion_candidate_get_name(
                static_cast<SorvaneCompletionCandidate *>(all->pdata[i])));
        // Column of the first character that is not a space, where the cases have their receiver.
        // For " s.$0" it is 1, so identify is asked about `s` and not about the member after the
        // dot.
        int first = static_cast<int>(buffer.find_first_not_of(' ', start) - start);
        CandidatePtr v(sorvane_code_dom_identify(e.dom(), nullptr, path.c_str(), buffer.c_str(),
                                                 line, first));
        SorvaneDataType *type = v ? sorvane_completion_candidate_get_data_type(v.get()) : nullptr;
        // A data type alone is not enough: a variable whose type was left unresolved has no symbol
        // and counts as unbound.
        out.variable_bound = type && sorvane_data_type_get_symbol(type);
    }
    // Cleans up in this order: the engine lets go of the file, then the file is deleted, and the
    // directory last, since it can be removed only when empty.
    e.remove(path);
    g_remove(path.c_str());
    g_rmdir(dir.c_str());
    return out;
}

// One source, run on both engines. `expected` must be a name that depends on the inference under
// test, or the run with it switched off would find it too.
struct InferenceCase {
    const char *what;
    const char *source;
    const char *expected;  // offered with extended inference
    // Without it, the completion layer follows the recorded text itself, so the name is
    // offered all the same; only the model's binding of the variable differs.
    bool layer_follows = false;
};

class ExtendedInference : public ::testing::TestWithParam<InferenceCase> {};

// Asks both engines about the same source. The name must be there with the setting on; the second
// half shows that the setting is what made the difference, by the missing name or, for
// layer_follows, by the binding of the variable.
TEST_P(ExtendedInference, RecordedOnlyWhenSwitchedOn) {
    const InferenceCase &c = GetParam();
    EngineAnswer on = engine_answer(true, c.source);
    EXPECT_TRUE(has(on.names, c.expected)) << "switched on";
    EngineAnswer off = engine_answer(false, c.source);
    if (c.layer_follows) {
        EXPECT_TRUE(on.variable_bound);
        EXPECT_FALSE(off.variable_bound);
    } else {
        EXPECT_FALSE(has(off.names, c.expected)) << "switched off";
    }
}

// The types the cases share.
#define NODES "namespace N { public class Node : GLib.Object { public string label; } " \
              "public class Switch : Node { public Node expression; public int size; } "

// NODES leaves its namespace open, so each source ends with one more closing brace. `size` and
// `expression` belong to Switch alone, while `node` is declared as a Node, so offering them shows
// that the cast was followed. `label` after `s.expression` takes two steps: `s` is a Switch and
// its `expression` a Node. As the cursor's line is blank in the model, the `var` declarations
// stand on the line before it.
INSTANTIATE_TEST_SUITE_P(
    Completion, ExtendedInference,
    ::testing::Values(
        InferenceCase{"Cast", NODES "class K { void m (Node node) { var s = (Switch) node;\n"
                                    " s.$0\n} } }",
                      "size"},
        InferenceCase{"As", NODES "class K { void m (Node node) { var s = node as Switch;\n"
                                  " s.$0\n} } }",
                      "expression"},
        InferenceCase{"ChainFromACast",
                      NODES "class K { void m (Node node) { var s = (Switch) node; var e = s.expression;\n"
                            " e.$0\n} } }",
                      "label"},
        InferenceCase{"FirstSegmentInAnEnclosingScope",
                      NODES "class K { void m () { var sw = new Switch (); if (sw != null) {"
                            " var e = sw.expression;\n e.$0\n} } } }",
                      "label", true},
        InferenceCase{"SetterValueMembers",
                      NODES "class K { private Switch _c; public Switch current { get { return _c; }"
                            " set {\n value.$0\n} } } }",
                      "size"},
        InferenceCase{"StaticPropertyAfterTheTypeName",
                      NODES "class K { static Switch _e; public static Switch empty { get { return _e; } }"
                            " void m () {\n K.$0\n} } }",
                      "empty"},
        InferenceCase{"LambdaParameterInScope",
                      NODES "class K { void m () { GLib.Object o = null; o.notify.connect ((source, pspec) => {\n"
                            " sou$0\n}); } } }",
                      "source"},
        InferenceCase{"CreationKeepsTypeArguments",
                      NODES "public class Box<T> : GLib.Object { public T get (int index) { return null; } } "
                            "class K { void m () { var box = new Box<Switch> ();\n"
                            " box.get (0).$0\n} } }",
                      "size"},
        InferenceCase{"SetterValueInScope",
                      NODES "class K { private Switch _c; public Switch current { get { return _c; }"
                            " set {\n val$0\n} } } }",
                      "value"}),
    [](const ::testing::TestParamInfo<InferenceCase> &info) { return std::string(info.param.what); });

} // namespace
