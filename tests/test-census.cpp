// The resolver's shortcuts change nothing: sources merged one after the other, with a
// resolver run after each merge as the engine does, end with the same bindings, the same
// unresolved list and the same messages and traces as when every run does all of its
// work again (exhaustive mode).
//
// Exhaustive mode is the resolver as it is without shortcuts, in the same build, so the
// comparison holds whatever the resolver's rules are. This suite links the library's
// objects itself to reach that switch.
//
// The same holds for the slices the engine cuts a long run and a large file's teardown
// into: done a few items per slice, they end with the model and the log that one piece
// of work gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"
#include "private/astmerger.hpp"
#include "private/codedom.hpp"
#include "private/leftovers.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/slices.hpp"
#include "private/sourcefile.hpp"
#include "private/symbol.hpp"
#include "private/symbolresolver.hpp"
#include "private/treetrim.hpp"

using Strings = std::vector<std::string>;

namespace {

std::string fqn(SorvaneSymbol *s) {
    gchar *name = sorvane_symbol_get_fully_qualified_name(s);
    std::string out = name ? name : "(null)";
    g_free(name);
    return out;
}

std::string kind(SorvaneSymbol *s) {
    return std::to_string(int(sorvane_symbol_get_member_type(s)));
}

// Where a binding points: the symbol's name and kind, and which copy of a generic symbol
// it is (copies carry their generic symbol's name).
std::string target(SorvaneSymbol *s) {
    if (!s) return "-";
    if (s == reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID)) return "void";
    std::string out = fqn(s) + "/" + kind(s);
    if (SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(s)) {
        ValaList *copies = generic->priv->specialized_symbols();
        int index = -1;
        for (int i = 0; i < merge::size(copies); ++i)
            if (merge::at<SorvaneSymbol>(copies, i) == s) index = i;
        out += "#" + std::to_string(index);
    }
    return out;
}

void type_line(Strings &out, const std::string &owner, const std::string &slot,
               SorvaneDataType *type) {
    if (!type) return;
    out.push_back(owner + " " + slot + " " + merge::str(sorvane_data_type_get_type_name(type)) +
                  " -> " + target(sorvane_data_type_get_symbol(type)) +
                  (sorvane_data_type_get_unresolved(type) ? " unresolved" : ""));
    ValaList *generics = sorvane_data_type_get_generic_types(type);
    for (int i = 0; i < merge::size(generics); ++i)
        type_line(out, owner, slot + "<" + std::to_string(i) + ">",
                  merge::at<SorvaneDataType>(generics, i));
}

// One line per data type of every symbol of the tree, copies included, and one per
// resolution link, with the symbol's place in the tree to tell namesakes apart.
void census_of(Strings &out, SorvaneSymbol *s, const std::string &place) {
    std::string owner = place + "=" + target(s);
    type_line(out, owner, "return", sorvane_symbol_get_return_type(s));
    type_line(out, owner, "symbol", sorvane_symbol_get_symbol_type(s));
    const std::pair<const char *, ValaList *> lists[] = {
        {"base", sorvane_symbol_get_base_types(s)},
        {"parameter", sorvane_symbol_get_parameters(s)},
        {"variable", sorvane_symbol_get_local_variables(s)},
    };
    for (const auto &[slot, list] : lists)
        for (int i = 0; i < merge::size(list); ++i)
            type_line(out, owner, std::string(slot) + std::to_string(i),
                      merge::at<SorvaneDataType>(list, i));
    ValaList *targets = sorvane_symbol_get_resolved_targets(s);
    for (int i = 0; i < merge::size(targets); ++i)
        out.push_back(owner + " referred by " + target(merge::at<SorvaneSymbol>(targets, i)));
    const std::pair<const char *, ValaList *> below[] = {
        {"", sorvane_symbol_get_children(s)},
        {"T", sorvane_symbol_get_generic_type_arguments(s)},
        {"#", s->priv->specialized_symbols()},
    };
    for (const auto &[mark, list] : below)
        for (int i = 0; i < merge::size(list); ++i)
            census_of(out, merge::at<SorvaneSymbol>(list, i),
                      place + "/" + mark + std::to_string(i));
}

Strings census(SorvaneCodeDom *dom) {
    Strings out;
    census_of(out, sorvane_code_dom_get_root(dom), "");
    ValaList *files = sorvane_code_dom_get_source_files(dom);
    for (int i = 0; i < merge::size(files); ++i) {
        auto *file = merge::at<SorvaneSourceFile>(files, i);
        ValaList *directives = sorvane_source_file_get_using_directives(file);
        for (int j = 0; j < merge::size(directives); ++j)
            type_line(out, "file" + std::to_string(i), "using" + std::to_string(j),
                      merge::at<SorvaneDataType>(directives, j));
    }
    ValaList *unresolved = dom->unresolved_symbols;
    for (int i = 0; i < merge::size(unresolved); ++i)
        out.push_back("unresolved " + target(merge::at<SorvaneSymbol>(unresolved, i)));
    return out;
}

// A step of a scenario: merge a source (its text, or the file on disk) after removing the
// previous version of the same name, or only remove a file.
struct Step {
    std::string name;
    const char *text;   // null: read `path` from disk
    std::string path;   // for files on disk; empty for texts, which the model writes
    bool remove_only = false;
};

// The text without the scenario's own temporary directory, which differs per run.
std::string without(std::string text, const std::string &dir) {
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
    return text;
}

struct Outcome {
    Strings census;
    Strings log;  // every message and trace of the removals and resolver runs
    int slices = 0;  // when sliced: how many slices the removals and runs took
};

enum class Mode { Exhaustive, Normal, Sliced };

// Merges a parsed source with the merger's extended inference on or off.
void merge_with(SorvaneCodeDom *codedom, const merge::Parsed &parsed, bool extended) {
    SorvaneAstMerger *merger = sorvane_ast_merger_new(codedom);
    sorvane::ast_merger_set_extended_inference(merger, extended);
    merge::MergeRun run;
    run(merger, parsed);
    vala_code_visitor_unref(merger);
}

// With `items_per_slice`, each removed file's teardown and each resolver run is done in
// slices of that many items, as the engine does on the main loop. `extended` merges
// every source with extended inference on.
Outcome play(const std::vector<Step> &steps, Mode mode, int items_per_slice = 0,
             bool extended = false) {
    sorvane::set_exhaustive_resolution(mode == Mode::Exhaustive);
    sorvane::set_slice_item_limit(mode == Mode::Sliced ? items_per_slice : 0);
    Outcome outcome;
    {
        merge::Model model;
        for (const Step &step : steps) {
            std::string path = step.path.empty() ? model.path(step.name) : step.path;
            LogCapture capture;
            if (SorvaneSourceFile *old = sorvane_code_dom_lookup_source_file(model.codedom,
                                                                            path.c_str())) {
                sorvane_code_dom_remove_source(model.codedom, old);
                // The lookup's reference is the last one: the file is taken down here,
                // with the other files' lists closed up once per piece, as the engine does.
                if (mode == Mode::Sliced) {
                    for (bool done = false; !done; ++outcome.slices) {
                        sorvane::SliceBudget budget;
                        sorvane::BulkRemovalScope removals;
                        done = sorvane::source_file_teardown_step(old, budget);
                    }
                }
                sorvane::BulkRemovalScope removals;
                sorvane_source_file_unref(old);
            }
            if (!step.remove_only) {
                if (step.text) {
                    merge::Parsed parsed(model.write(step.name, step.text), step.text);
                    merge_with(model.codedom, parsed, extended);
                } else {
                    merge::Parsed parsed(path, nullptr, true);
                    merge_with(model.codedom, parsed, extended);
                }
            }
            // The merger's own traces are the same either way; what matters here starts
            // with the removal and ends with the run.
            SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
            if (mode == Mode::Sliced) {
                std::unique_ptr<sorvane::ResolverRun> run =
                    sorvane::symbol_resolver_start(resolver, model.codedom);
                for (bool done = false; !done; ++outcome.slices) {
                    sorvane::SliceBudget budget;
                    done = run->step(budget);
                }
            } else {
                sorvane_symbol_resolver_resolve(resolver, model.codedom);
            }
            sorvane_symbol_resolver_unref(resolver);
            for (const LogRecord &r : capture.records())
                if ((r.domain.empty() || r.domain == "Sorvane") && r.level != G_LOG_LEVEL_DEBUG &&
                    r.message.rfind("astmerger", 0) != 0)
                    outcome.log.push_back(std::to_string(r.level) + " " +
                                          without(r.message, model.dir));
        }
        outcome.census = census(model.codedom);
    }
    sorvane::set_exhaustive_resolution(false);
    sorvane::set_slice_item_limit(0);
    return outcome;
}

// Line by line, so that a difference reads as the binding or message it is about.
void expect_same_lines(const char *what, const Strings &fast, const Strings &reference) {
    EXPECT_EQ(fast.size(), reference.size()) << what;
    auto [a, b] = std::mismatch(fast.begin(), fast.end(), reference.begin(), reference.end());
    if (a != fast.end() || b != reference.end())
        ADD_FAILURE() << what << ": first difference at line " << (a - fast.begin()) << ": '"
                      << (a != fast.end() ? *a : "(end)") << "' where the reference run has '"
                      << (b != reference.end() ? *b : "(end)") << "'";
}

void expect_same_lines(const Outcome &outcome, const Outcome &reference) {
    EXPECT_FALSE(reference.census.empty());
    expect_same_lines("census", outcome.census, reference.census);
    expect_same_lines("messages and traces", outcome.log, reference.log);
}

void expect_same_outcome(const std::vector<Step> &steps, bool extended = false) {
    expect_same_lines(play(steps, Mode::Normal, 0, extended),
                      play(steps, Mode::Exhaustive, 0, extended));
}

// Sliced work against the same work in one piece; `min_slices` makes sure the fixture
// did go through many slices.
void expect_same_outcome_sliced(const std::vector<Step> &steps, int items_per_slice,
                                int min_slices) {
    Outcome sliced = play(steps, Mode::Sliced, items_per_slice);
    EXPECT_GE(sliced.slices, min_slices);
    expect_same_lines(sliced, play(steps, Mode::Normal));
}

// A project merged in an unlucky order: types are used before the files declaring them
// arrive, a using directive names a namespace that comes later, a nearer namesake of a
// GLib type arrives after the use, generic containers and dotted paths wait for their
// parts, and files are replaced and removed on the way.
const char *app_text = R"(using Lib;
using Later;
namespace App {
    public class Main : Base, Shown {
        public Widget widget;
        public Lib.Box<Item> box;
        public Later.Thing thing;
        public Item current () { return null; }
        public Size size () { return widget.size; }
        public void run (Item item, Missing missing) {
            var extent = widget.size;
            Size s = widget.size;
            foreach (var i in box.items ()) { }
            foreach (var f in widget.context.sources ()) { }
            var first = widget.context.sources ();
            Widget.Part part = null;
            Error error = null;
        }
    }
}
)";

const char *glib_text = R"(namespace GLib {
    public class Object { }
    public class Error { }
    public class List<G> { public G data; }
    public class Item { }
}
)";

const char *lib_text = R"(namespace Lib {
    public class Box<G> : GLib.Object {
        public G item;
        public GLib.List<G> items () { return null; }
    }
    public class Widget {
        public Size size;
        public Context context;
        public class Part { }
    }
    public class Context {
        public GLib.List<Source> sources () { return null; }
    }
}
)";

const char *lib_renamed_text = R"(namespace Lib {
    public class Box<G> : GLib.Object {
        public G item;
        public GLib.List<G> items () { return null; }
    }
    public class Gadget {
        public Size size;
    }
}
)";

const char *size_text = R"(namespace Lib {
    public struct Size { public int width; }
    public class Source { }
}
)";

const char *base_text = R"(namespace App {
    public class Base : GLib.Object { }
    public interface Shown { }
    public class Item { }
}
)";

const char *later_text = R"(namespace Later {
    public class Thing { public Lib.Widget widget; }
}
)";

std::vector<Step> unlucky_order() {
    return {
        {"app.vala", app_text, ""},
        {"glib.vapi", glib_text, ""},
        {"lib.vala", lib_text, ""},
        {"base.vala", base_text, ""},
        {"size.vala", size_text, ""},
        {"later.vala", later_text, ""},
        // A replaced file takes Widget away and brings Gadget; a removed one takes Size.
        {"lib.vala", lib_renamed_text, ""},
        {"size.vala", nullptr, "", true},
        {"lib.vala", lib_text, ""},
        {"size.vala", size_text, ""},
    };
}

TEST(Census, ShortcutsKeepTheModelOfAnUnluckyMergeOrder) {
    expect_same_outcome(unlucky_order());
}

// What extended inference adds to the model, in the same unlucky order: locals bound to
// copies of the type they are created as, a `var` typed by a cast, names found in an
// enclosing scope, lambda parameters and a setter's `value`. The holders' copies are
// made, challenged and made again as the files they wait for arrive and go.
const char *inferred_text = R"(namespace App {
    public class Inferred {
        public Lib.Widget widget { get; set; }
        public Item item {
            get { return null; }
            set { var kept = value; }
        }
        public void run (Lib.Context context) {
            var box = new Lib.Box<Item> ();
            var boxes = new GLib.List<Lib.Box<Item>> ();
            var widget = (Lib.Widget) context;
            var other = context as Lib.Widget;
            if (box != null) {
                var size = widget.size;
                var part = new Lib.Widget.Part ();
                foreach (var s in box.items ()) { var again = (Item) s; }
            }
            box.items ().foreach ((it) => { var inner = it; });
        }
    }
}
)";

TEST(Census, ShortcutsKeepTheModelOfExtendedInference) {
    std::vector<Step> steps = unlucky_order();
    steps.insert(steps.begin() + 1, {"inferred.vala", inferred_text, ""});
    // Taken away and brought back once the rest is there.
    steps.push_back({"inferred.vala", nullptr, "", true});
    steps.push_back({"inferred.vala", inferred_text, ""});
    const Outcome plain = play(steps, Mode::Normal);
    const Outcome extended = play(steps, Mode::Normal, 0, true);
    // The fixture does reach what only extended inference records.
    EXPECT_NE(plain.census, extended.census);
    expect_same_outcome(steps, true);
}

// Real bindings nobody wrote for this, merged with the dependent ones first, so that
// thousands of their types wait for the files merged after them.
std::vector<Step> real_bindings_in_reverse() {
    std::vector<Step> steps;
    for (const char *name : {"gio-2.0.vapi", "gmodule-2.0.vapi", "gobject-2.0.vapi",
                             "glib-2.0.vapi"}) {
        std::string path = std::string("/usr/share/vala-0.56/vapi/") + name;
        EXPECT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << path;
        steps.push_back({name, nullptr, path});
    }
    return steps;
}

TEST(Census, ShortcutsKeepTheModelOfRealBindingsInReverseOrder) {
    expect_same_outcome(real_bindings_in_reverse());
}

// One item per slice: every visit, challenge and symbol taken down is a slice of its own.
TEST(Census, SlicesKeepTheModelOfAnUnluckyMergeOrder) {
    expect_same_outcome_sliced(unlucky_order(), 1, 50);
}

// The re-merged glib binding takes down thousands of symbols that the others are bound
// to, puts their referrers back on the list and challenges late bindings: each of those
// steps goes through many slices.
TEST(Census, SlicesKeepTheModelOfRealBindingsMergedAgain) {
    std::vector<Step> steps = real_bindings_in_reverse();
    steps.push_back(steps.back());
    steps.push_back(steps.front());
    expect_same_outcome_sliced(steps, 7, 1000);
}

// A generic whose member names it with an inner type parameter binds that member to a
// copy of itself, so its copies refer to each other. Each re-merge of its base's file
// makes them again and releases the old ones as a cycle at the end of the run.
TEST(Census, SlicesKeepTheModelOfCopiesReleasedAsACycle) {
    const char *base = R"(namespace Decl {
    public class Base<G> {
        public G first () { return null; }
    }
}
)";
    const char *box = R"(namespace Decl {
    public class Box<G> : Base<G> {
        public class Cursor<G> {
            public Box<G> box;
            public Box<G> owner () { return null; }
        }
    }
    public class Item {}
    public class User {
        public Box<Item> boxed;
        public Box<string> named;
    }
}
)";
    expect_same_outcome_sliced({{"base.vala", base, ""},
                                {"box.vala", box, ""},
                                {"base.vala", base, ""},
                                {"base.vala", base, ""}},
                               1, 50);
}

// A file taken down in slices empties its own list from the front. Between slices the
// list a reader gets holds no gap, and the same symbols in the same order as when each
// removal closes the list up at once (the exhaustive mode does that).
TEST(Census, ASlicedTeardownShowsItsListClosedUpBetweenSlices) {
    const char *base = R"(namespace Decl {
    public class Base<G> {
        public G first () { return null; }
        public G last () { return null; }
    }
}
)";
    const char *users = R"(namespace Decl {
    public class Item {}
    public class User {
        public Base<Item> items;
        public Base<string> names;
        public Base<User> users;
    }
}
)";
    auto listings = [&](Mode mode) {
        sorvane::set_exhaustive_resolution(mode == Mode::Exhaustive);
        sorvane::set_slice_item_limit(1);
        std::vector<std::string> seen;
        {
            merge::Model model;
            model.add("base.vala", base);
            model.add("users.vala", users);
            SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
            sorvane_symbol_resolver_resolve(resolver, model.codedom);
            sorvane_symbol_resolver_unref(resolver);
            std::string path = model.path("base.vala");
            SorvaneSourceFile *old = sorvane_code_dom_lookup_source_file(model.codedom, path.c_str());
            sorvane_code_dom_remove_source(model.codedom, old);
            for (bool done = false; !done;) {
                {
                    sorvane::SliceBudget budget;
                    sorvane::BulkRemovalScope removals;
                    done = sorvane::source_file_teardown_step(old, budget);
                }
                std::string line;
                for (SorvaneSymbol *symbol :
                     sorvane::view<SorvaneSymbol>(sorvane_source_file_get_symbols(old))) {
                    if (!symbol) {
                        line += "(gap) ";
                        continue;
                    }
                    gchar *name = sorvane_symbol_get_fully_qualified_name(symbol);
                    line += std::string(name ? name : "?") + " ";
                    g_free(name);
                }
                seen.push_back(line);
            }
            sorvane::BulkRemovalScope removals;
            sorvane_source_file_unref(old);
        }
        sorvane::set_exhaustive_resolution(false);
        sorvane::set_slice_item_limit(0);
        return seen;
    };
    std::vector<std::string> exhaustive = listings(Mode::Exhaustive);
    std::vector<std::string> normal = listings(Mode::Normal);
    // The copies are listed in the generic's file too, so there are several slices.
    ASSERT_GT(exhaustive.size(), 3u);
    EXPECT_EQ(normal, exhaustive);
    for (const std::string &line : normal) EXPECT_EQ(line.find("(gap)"), std::string::npos) << line;
}

// Edits keep the memo of the leftovers elsewhere: only those that read what the edited
// file took away are visited again. Here a dotted path finds a nearer namesake first and
// fails inside it, and another leftover waits beside a binding of the file; when the file
// loses the namesake (edited, or removed), the path goes on to the using directive's
// namespace and binds there.
const char *edit_lib_text = R"(namespace Lib {
    public class Widget { public class Nope { } }
    public class Gauge { public class Scale { } }
}
)";

const char *edit_app_text = R"(using Lib;
namespace App {
    public class Main { public Widget.Nope nope; public Missing missing; }
    public class Other { public Gauge.Scale scale; public Missing missing; }
}
)";

const char *edit_near_text = R"(namespace App {
    public class Widget { }
    public class Gauge { public class Scale { } }
}
)";

const char *edit_near_less_text = R"(namespace App {
    public class Gauge { }
}
)";

TEST(Census, ShortcutsKeepTheModelAcrossEdits) {
    expect_same_outcome({
        {"lib.vala", edit_lib_text, ""},
        {"near.vala", edit_near_text, ""},
        {"app.vala", edit_app_text, ""},
        {"near.vala", edit_near_less_text, ""},
        {"near.vala", edit_near_text, ""},
        {"near.vala", edit_near_text, ""},
        {"near.vala", nullptr, "", true},
        {"near.vala", edit_near_text, ""},
        {"app.vala", edit_app_text, ""},
        {"lib.vala", edit_lib_text, ""},
    });
}

// Two namespaces each have a Node. In A, a field binds to A's Node and a local takes it
// through the field; in A.Inner, a field binds to A's Node from a namespace further in
// (a late binding), and a local takes it through that field. B's Node is nearer for none
// of them; A.Inner's Node, merged last, is nearer for those in A.Inner.
const char *outer_node_text = R"(namespace A {
    public class Node { }
    public class Holder {
        public Node node { get; set; }
        public void run (Holder holder) { var taken = holder.node; }
    }
}
)";

const char *inner_user_text = R"(namespace A.Inner {
    public class User {
        public Node node { get; set; }
        public void run (User user) { var taken = user.node; }
    }
}
)";

const char *other_node_text = R"(namespace B {
    public class Node { }
    public class Other { public Node node; }
}
)";

const char *inner_node_text = R"(namespace A.Inner { public class Node { } }
)";

std::vector<Step> namesakes_in_two_namespaces() {
    return {
        {"outer.vala", outer_node_text, ""},
        {"user.vala", inner_user_text, ""},
        {"other.vala", other_node_text, ""},
        {"inner.vala", inner_node_text, ""},
        // Merged again, B's Node challenges nothing, nor does A.Inner's when it is nearest.
        {"other.vala", other_node_text, ""},
        {"inner.vala", inner_node_text, ""},
    };
}

TEST(Census, ShortcutsKeepTheModelOfNamesakesInTwoNamespaces) {
    expect_same_outcome(namesakes_in_two_namespaces());
}

// The symbols each run set out to visit, from its trace.
std::vector<int> visits(const Outcome &outcome) {
    std::vector<int> out;
    const std::string mark = "symbols to resolve ";
    for (const std::string &line : outcome.log)
        if (auto at = line.find(mark); at != std::string::npos)
            out.push_back(std::stoi(line.substr(at + mark.size())));
    return out;
}

// A late binding yields only to a symbol entered under a key its lookup probed: B's Node
// puts nothing of A back on the list, and its run visits what B merged alone gives. A
// Node nearer for A.Inner's bindings still binds them again.
TEST(Census, ANamesakeInAnotherNamespaceRequeuesNothing) {
    std::vector<Step> steps = namesakes_in_two_namespaces();
    std::vector<int> all = visits(play(steps, Mode::Normal));
    std::vector<int> alone = visits(play({steps[2]}, Mode::Normal));
    ASSERT_EQ(all.size(), steps.size());
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(all[2], alone[0]);
    EXPECT_EQ(all[4], alone[0]);
    // A.Inner's Node: its own symbol, the user's field and the local that read it.
    std::vector<int> inner = visits(play({steps[3]}, Mode::Normal));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_GT(all[3], inner[0]);
    Strings census = play(steps, Mode::Normal).census;
    auto bound_to_inner = std::count_if(census.begin(), census.end(), [](const std::string &l) {
        return l.find("-> A.Inner.Node/") != std::string::npos && l.find("A.Inner.User") != std::string::npos;
    });
    EXPECT_GE(bound_to_inner, 2);
}

// A late binding is filed under keys of its scope: when an edit renames the scope, the
// books of the old keys go with the old referrer, and edits do not pile them up.
TEST(Census, LateBooksOfARenamedScopeGoWithIt) {
    merge::Model model;
    auto merge_and_resolve = [&](const std::string &name, const std::string &text) {
        std::string path = model.path(name);
        if (SorvaneSourceFile *old = sorvane_code_dom_lookup_source_file(model.codedom, path.c_str())) {
            sorvane_code_dom_remove_source(model.codedom, old);
            sorvane::BulkRemovalScope removals;
            sorvane_source_file_unref(old);
        }
        model.add(name, text.c_str());
        SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
        sorvane_symbol_resolver_resolve(resolver, model.codedom);
        sorvane_symbol_resolver_unref(resolver);
    };
    merge_and_resolve("glib.vapi", "namespace GLib { public class Item { } }\n");
    auto user = [](int k) {
        return "namespace App { public class User" + std::to_string(k) +
               " { public Item item; public Item get () { return null; } } }\n";
    };
    merge_and_resolve("user.vala", user(0));
    const std::size_t books = sorvane::code_dom_late_books(model.codedom);
    EXPECT_GT(books, 0u);
    for (int k = 1; k <= 20; ++k) merge_and_resolve("user.vala", user(k));
    EXPECT_EQ(sorvane::code_dom_late_books(model.codedom), books);
}

// Late bindings are filed under the keys their lookups probed; filed under the short
// name alone, every symbol of the name would challenge them. The challenges the keys
// leave out find what they had again: the model and the messages are the same, and only
// the traced number of symbols each run visits differs.
Outcome play_with_books(const std::vector<Step> &steps, bool by_name) {
    sorvane::set_late_books_by_name(by_name);
    Outcome outcome = play(steps, Mode::Normal);
    sorvane::set_late_books_by_name(false);
    outcome.log.erase(std::remove_if(outcome.log.begin(), outcome.log.end(),
                                     [](const std::string &l) {
                                         return l.find("symbols to resolve") != std::string::npos;
                                     }),
                      outcome.log.end());
    return outcome;
}

TEST(Census, LateBooksByKeyKeepTheModelOfBooksByName) {
    for (const auto &steps : {unlucky_order(), namesakes_in_two_namespaces(), real_bindings_in_reverse()})
        expect_same_lines(play_with_books(steps, false), play_with_books(steps, true));
}

// A root-level Node merged later comes first for every plain `Node` (the whole name is
// looked up before any scope): what each namespaced Node's referrers took is challenged,
// with one such namesake, and with several, whose referrers go back in the table's order.
const char *root_node_text = R"(public class Node { }
)";

TEST(Census, ShortcutsKeepTheModelOfARootNamesakeMergedLater) {
    const Step root = {"root.vala", root_node_text, ""};
    expect_same_outcome({{"outer.vala", outer_node_text, ""}, root, {"other.vala", other_node_text, ""}});
    std::vector<Step> several = namesakes_in_two_namespaces();
    several.push_back(root);
    several.push_back({"root.vala", nullptr, "", true});
    several.push_back(root);
    expect_same_outcome(several);
}

// A namespace entered again with each of its files challenges what waits in it under the
// namespace's name: User's boxes wait for A.Item and A.Part. While those are missing,
// the challenges of other.vala find what the boxes hold, and leave User as it is (a
// visit less than the exhaustive run makes); A.Item, merged later, still binds its box,
// and a Node nearer than A's for User's plain field still takes it. Only the traced
// number of symbols each run visits may differ, and where a box's copy sits among its
// generic symbol's copies: one left alone keeps its place, one made again goes last.
const char *waiting_box_text = R"(namespace A {
    public class Box<G> { public G item; }
    public class Node { }
}
)";
const char *waiting_user_text = R"(namespace A.Inner {
    public class User {
        public A.Box<A.Item> items;
        public A.Box<A.Part> parts;
        public Node node;
    }
}
)";
const char *waiting_other_text = R"(namespace A.Inner { public class Other { } }
)";
const char *waiting_item_text = R"(namespace A { public class Item { } }
)";
const char *waiting_node_text = R"(namespace A.Inner { public class Node { } }
)";

TEST(Census, ChallengesThatFindTheSameLeaveTheReferrerAlone) {
    const std::vector<Step> steps = {
        {"box.vala", waiting_box_text, ""},   {"user.vala", waiting_user_text, ""},
        {"other.vala", waiting_other_text, ""}, {"item.vala", waiting_item_text, ""},
        {"other.vala", waiting_other_text, ""}, {"node.vala", waiting_node_text, ""},
    };
    auto without_counts = [](Outcome outcome) {
        auto &log = outcome.log;
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string &l) { return l.find("symbols to resolve") != std::string::npos; }),
                  log.end());
        // The unresolved list keeps its order; the rest is read without the copies' places.
        Strings listed, rest;
        for (const std::string &line : outcome.census) {
            if (line.rfind("unresolved ", 0) == 0) {
                listed.push_back(line);
                continue;
            }
            std::string out;
            for (std::size_t i = 0; i < line.size(); ++i) {
                out.push_back(line[i]);
                if (line[i] == '#')
                    while (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) ++i;
            }
            rest.push_back(out);
        }
        std::sort(rest.begin(), rest.end());
        rest.insert(rest.end(), listed.begin(), listed.end());
        outcome.census = rest;
        return outcome;
    };
    Outcome normal = play(steps, Mode::Normal);
    Outcome exhaustive = play(steps, Mode::Exhaustive);
    std::vector<int> fast = visits(normal), all = visits(exhaustive);
    ASSERT_EQ(fast.size(), steps.size());
    ASSERT_EQ(all.size(), steps.size());
    EXPECT_LT(fast[2], all[2]);
    expect_same_lines(without_counts(normal), without_counts(exhaustive));
    auto bound = [&normal](const char *slot, const char *to) {
        return std::any_of(normal.census.begin(), normal.census.end(), [&](const std::string &l) {
            return l.find("A.Inner.User.") != std::string::npos && l.find(slot) != std::string::npos &&
                   l.find(to) != std::string::npos;
        });
    };
    EXPECT_TRUE(bound("return<0> A.Item", "-> A.Item/"));
    EXPECT_TRUE(bound("return A.Box", "-> "));
    EXPECT_TRUE(bound("return Node", "-> A.Inner.Node/"));
    EXPECT_TRUE(bound("return<0> A.Part", " unresolved"));
}

// Leftovers whose visits read what they were changing: a method whose body calls itself
// through a field (its own visit is running when the call's path reaches it), a
// variable whose path goes on through it, and a foreach variable whose element type is still to come (its written
// name is put back and replaced again on every visit). Visits of theirs that leave the
// model as they found it sleep; the files merged later must still bind them as a run
// that visits every leftover does, and one that binds a path in between must not be
// taken for one that changed nothing.
const char *self_call_text = R"(namespace App {
    public class Worker {
        public Value make () {
            var again = next.make ();
            var held = next.make.inner;
            foreach (var item in items ()) { }
            return again;
        }
        public Bag<Item> items () { return null; }
        public Worker next;
    }
    public class Maker {
        public Value made () {
            var worker = new Worker ();
            var value = worker.make ();
            return value;
        }
    }
}
)";
const char *self_call_filler_text = R"(namespace App { public class Filler { } }
)";
const char *self_call_value_text = R"(namespace App { public class Value { public Inner inner; } }
)";
const char *self_call_bag_text = R"(namespace App {
    public class Bag<G> { public Iterator<G> iterator () { return null; } }
    public class Iterator<G> { public G get () { return null; } }
}
)";
const char *self_call_inner_text = R"(namespace App { public class Inner { } }
)";
const char *self_call_item_text = R"(namespace App { public class Item { } }
)";

TEST(Census, IdleVisitsOfSelfReferringLeftoversKeepTheModel) {
    const std::vector<Step> orders[] = {
        {{"worker.vala", self_call_text, ""},        {"filler.vala", self_call_filler_text, ""},
         {"value.vala", self_call_value_text, ""},   {"filler.vala", self_call_filler_text, ""},
         {"bag.vala", self_call_bag_text, ""},       {"inner.vala", self_call_inner_text, ""},
         {"item.vala", self_call_item_text, ""}},
        {{"worker.vala", self_call_text, ""},        {"bag.vala", self_call_bag_text, ""},
         {"filler.vala", self_call_filler_text, ""}, {"item.vala", self_call_item_text, ""},
         {"inner.vala", self_call_inner_text, ""},   {"value.vala", self_call_value_text, ""},
         {"filler.vala", self_call_filler_text, ""}},
    };
    for (const auto &steps : orders) expect_same_outcome(steps);
}

// Releasing copies in bulk takes a symbol's listings from the end of a file's list, where
// copies sit; a symbol listed more than once must still lose its first listings, as a
// removal outside a bulk removal does. Short lists take the scan near the end, long ones
// (past the window it looks through) the index; the copy may sit at the end or far from it.
TEST(Census, BulkRemovalTakesTheFirstListingsLikeASingleRemoval) {
    struct Case {
        int filler;       // symbols listed between the two listings of `twice`
        int tail;         // symbols listed after its second listing
        int removals;     // of `twice`
    };
    const Case cases[] = {{3, 0, 1}, {3, 2, 2}, {3, 0, 3}, {3000, 0, 1}, {5, 3000, 1}, {3000, 40, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.filler) + " " + std::to_string(c.tail) + " " +
                     std::to_string(c.removals));
        std::vector<SorvaneSymbol *> others;
        SorvaneSymbol *twice = sorvane_symbol_new("twice", SORVANE_MEMBER_TYPE_CLASS);
        SorvaneSymbol *once = sorvane_symbol_new("once", SORVANE_MEMBER_TYPE_CLASS);
        auto listing = [&] {
            ValaList *list = sorvane::new_pointer_list();
            auto add = [&](SorvaneSymbol *s) { sorvane::list_add(list, s); };
            for (int i = 0; i < c.filler + c.tail + 1; ++i)
                if (int(others.size()) <= i)
                    others.push_back(sorvane_symbol_new("other", SORVANE_MEMBER_TYPE_CLASS));
            add(others[0]);
            add(twice);
            for (int i = 1; i <= c.filler; ++i) add(others[i]);
            add(twice);
            add(once);
            for (int i = 0; i < c.tail; ++i) add(others[c.filler + 1 + i]);
            return list;
        };
        auto contents = [](SorvaneSourceFile *file) {
            std::vector<SorvaneSymbol *> out;
            ValaList *list = sorvane_source_file_get_symbols(file);
            for (int i = 0; i < sorvane::list_size(list); ++i)
                out.push_back(sorvane::list_at<SorvaneSymbol>(list, i));
            return out;
        };
        // One file at a time, so that only `twice` is listed more than once anywhere.
        SorvaneSourceFile *single = sorvane_source_file_new("/usr/share/vala-0.56/vapi/gio-2.0.vapi");
        SorvaneSourceFile *bulk = sorvane_source_file_new("/usr/share/vala-0.56/vapi/gmodule-2.0.vapi");
        ValaList *list = listing();
        sorvane_source_file_set_symbols(single, list);
        vala_iterable_unref(list);
        for (int k = 0; k < c.removals; ++k) sorvane::source_file_unlist_symbol(single, twice);
        sorvane::source_file_unlist_symbol(single, once);
        std::vector<SorvaneSymbol *> expected = contents(single);
        sorvane_source_file_set_symbols(single, nullptr);
        list = listing();
        sorvane_source_file_set_symbols(bulk, list);
        vala_iterable_unref(list);
        {
            sorvane::BulkRemovalScope removals;
            for (int k = 0; k < c.removals; ++k) sorvane::source_file_unlist_symbol(bulk, twice);
            sorvane::source_file_unlist_symbol(bulk, once);
        }
        EXPECT_EQ(contents(bulk), expected);
        sorvane_source_file_set_symbols(bulk, nullptr);
        sorvane_source_file_unref(single);
        sorvane_source_file_unref(bulk);
        for (SorvaneSymbol *s : others) g_object_unref(s);
        g_object_unref(twice);
        g_object_unref(once);
    }
}

// Links dropped from a long referrer list in a bulk removal leave the list as removals
// one at a time do: the same referrers in the same order, whether read in the middle of
// the removal through the public getter or after its end, and no list once the last
// one goes. Long enough lists index their slots; a referrer linked again meanwhile sits
// past the index.
TEST(Census, BulkRemovalOfLinksKeepsTheReferrersInOrder) {
    struct Case {
        int referrers;
        int step;    // every step-th referrer goes, from the first
        bool peek;   // the list is read through the getter after a few removals
        bool relink; // the first one dropped is linked again, then dropped with the next
    };
    const Case cases[] = {{300, 3, false, false}, {300, 3, true, false}, {300, 1, false, true},
                          {3000, 2, false, true}, {3000, 7, true, true},  {100, 2, false, false}};
    using Seen = std::vector<std::vector<SorvaneSymbol *>>;
    auto items = [](ValaList *list) {
        std::vector<SorvaneSymbol *> out;
        for (int i = 0; i < sorvane::list_size(list); ++i)
            out.push_back(sorvane::list_at<SorvaneSymbol>(list, i));
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.referrers) + " " + std::to_string(c.step) + " " +
                     std::to_string(c.peek) + " " + std::to_string(c.relink));
        std::vector<SorvaneSymbol *> users;
        for (int i = 0; i < c.referrers; ++i)
            users.push_back(sorvane_symbol_new("user", SORVANE_MEMBER_TYPE_METHOD));
        auto run = [&](bool bulk) {
            SorvaneSymbol *target = sorvane_symbol_new("bool", SORVANE_MEMBER_TYPE_STRUCT);
            for (SorvaneSymbol *u : users) sorvane_symbol_add_resolved_target(target, u);
            Seen seen;
            {
                std::optional<sorvane::BulkRemovalScope> removals;
                if (bulk) removals.emplace();
                int dropped = 0;
                for (int i = 0; i < c.referrers; i += c.step) {
                    sorvane_symbol_remove_resolved_target(target, users[i]);
                    if (c.peek && ++dropped == 5) seen.push_back(items(sorvane_symbol_get_resolved_targets(target)));
                }
                seen.push_back({sorvane_symbol_get_has_resolved_targets(target) ? target : nullptr});
                if (c.relink) {
                    sorvane_symbol_add_resolved_target(target, users[0]);
                    sorvane_symbol_add_resolved_target(target, users[1]);
                    sorvane_symbol_remove_resolved_target(target, users[0]);
                    if (c.step > 1) sorvane_symbol_remove_resolved_target(target, users[1]);
                }
            }
            seen.push_back(items(target->resolved_targets));
            seen.push_back({target->resolved_targets ? target : nullptr});
            // The other side of every link left is there too, and only those.
            std::vector<SorvaneSymbol *> linked;
            for (SorvaneSymbol *u : users)
                if (sorvane::identity_contains(u->resolve_targets, target)) linked.push_back(u);
            seen.push_back(linked);
            for (SorvaneSymbol *u : users) sorvane_symbol_remove_resolved_target(target, u);
            g_object_unref(target);
            // The target's address is reused by the next run: compare presence only.
            for (auto &row : seen)
                for (auto &s : row)
                    if (s == target) s = reinterpret_cast<SorvaneSymbol *>(1);
            return seen;
        };
        Seen single = run(false);
        EXPECT_EQ(run(true), single);
        for (SorvaneSymbol *u : users) g_object_unref(u);
    }
}

// A long list's index is kept from one scope to the next. Links added, links dropped
// outside a scope and the public list edited by hand leave it out of date in between,
// and the removals of the next scope find their referrers all the same.
TEST(Census, BulkRemovalsOfLaterScopesFindTheirReferrers) {
    const int n = 1200;
    std::vector<SorvaneSymbol *> users;
    for (int i = 0; i < n; ++i) users.push_back(sorvane_symbol_new("user", SORVANE_MEMBER_TYPE_METHOD));
    auto items = [](ValaList *list) {
        std::vector<SorvaneSymbol *> out;
        for (int i = 0; i < sorvane::list_size(list); ++i)
            out.push_back(sorvane::list_at<SorvaneSymbol>(list, i));
        return out;
    };
    auto run = [&](bool bulk) {
        SorvaneSymbol *target = sorvane_symbol_new("bool", SORVANE_MEMBER_TYPE_STRUCT);
        int linked = n / 2;
        for (int i = 0; i < linked; ++i) sorvane_symbol_add_resolved_target(target, users[i]);
        std::vector<std::vector<SorvaneSymbol *>> seen;
        for (int round = 0; round < 9; ++round) {
            {
                std::optional<sorvane::BulkRemovalScope> removals;
                if (bulk) removals.emplace();
                std::vector<SorvaneSymbol *> listed = items(target->resolved_targets);
                for (std::size_t i = round; i < listed.size(); i += 9)
                    sorvane_symbol_remove_resolved_target(target, listed[i]);
            }
            seen.push_back(items(target->resolved_targets));
            std::vector<SorvaneSymbol *> listed = items(target->resolved_targets);
            switch (round % 3) {
            case 0:
                for (int k = 0; k < 60 && linked < n; ++k)
                    sorvane_symbol_add_resolved_target(target, users[linked++]);
                break;
            case 1:
                sorvane_symbol_remove_resolved_target(target, listed[listed.size() / 3]);
                sorvane_symbol_remove_resolved_target(target, listed[1]);
                break;
            default: {
                // The first referrer moved to the end, behind the library's back.
                ValaList *list = target->resolved_targets;
                gpointer first = vala_list_remove_at(list, 0);
                vala_collection_add(reinterpret_cast<ValaCollection *>(list), first);
                break;
            }
            }
            seen.push_back(items(target->resolved_targets));
        }
        for (SorvaneSymbol *u : users) sorvane_symbol_remove_resolved_target(target, u);
        g_object_unref(target);
        return seen;
    };
    std::vector<std::vector<SorvaneSymbol *>> single = run(false);
    ASSERT_LT(single.back().size(), std::size_t(n / 2));
    EXPECT_EQ(run(true), single);
    for (SorvaneSymbol *u : users) g_object_unref(u);
}

// ---- trees trimmed before they wait --------------------------------------------------

// Every span of the model, the scopes' included, one line per source reference.
void spans_of(Strings &out, SorvaneSymbol *s, const std::string &place) {
    ValaList *refs = sorvane_symbol_get_source_references(s);
    for (int i = 0; i < merge::size(refs); ++i) {
        SorvaneSourceReference *r = merge::at<SorvaneSourceReference>(refs, i);
        out.push_back(place + "=" + target(s) + " " +
                      std::to_string(sorvane_source_reference_get_first_line(r)) + ":" +
                      std::to_string(sorvane_source_reference_get_first_column(r)) + "-" +
                      std::to_string(sorvane_source_reference_get_last_line(r)) + ":" +
                      std::to_string(sorvane_source_reference_get_last_column(r)));
    }
    ValaList *children = sorvane_symbol_get_children(s);
    for (int i = 0; i < merge::size(children); ++i)
        spans_of(out, merge::at<SorvaneSymbol>(children, i), place + "/" + std::to_string(i));
}

// The statements of a block whose expression is the trimming's stand-in.
int trimmed_statements(ValaBlock *block) {
    sorvane::Ref<ValaList> statements = sorvane::adopt(vala_block_get_statements(block));
    int n = 0;
    for (auto *statement : sorvane::view<ValaCodeNode>(statements.get())) {
        ValaExpression *e = nullptr;
        if (VALA_IS_EXPRESSION_STATEMENT(statement))
            e = vala_expression_statement_get_expression(VALA_EXPRESSION_STATEMENT(statement));
        else if (VALA_IS_RETURN_STATEMENT(statement))
            e = vala_return_statement_get_return_expression(VALA_RETURN_STATEMENT(statement));
        n += e && VALA_IS_NULL_LITERAL(e);
    }
    return n;
}

// What a trimmed tree lost is what the merger walks past: the model, its spans and the
// resolver's log come out as from the whole tree, with extended inference too. The
// fixture has each expression that goes (a call, an assignment, a return ending a switch
// section, a throw, conditions, one of them with a lambda) beside each that stays
// (lambdas in a call, in a chained call and in an argument, a lock, declarations,
// scopes).
TEST(TreeTrim, StatementsTheMergerNeverReadsGoWithoutChangingTheModel) {
    const char *text = R"(namespace Trim {
    public delegate void Handler (int x);
    public errordomain Failure { BAD }
    public class Box : Object {
        public int count;
        public Box chain (Handler h) { return this; }
        public int work (int n) throws Failure {
            count = n;
            chain ((x) => { var inner = x; }).chain ((y) => {
                var deeper = y;
            });
            lock (count) { var held = 1; }
            switch (n) {
            case 1:
                var one = n;
                print ("one");
                break;
            case 2:
                var two = n;
                return two;
            }
            while (n > 100 && chain ((w) => { var in_condition = w; }) != null) {
                n--;
            }
            if (n > 0) {
                var pos = new Box ();
                pos.work (n - 1);
                throw new Failure.BAD ("bad");
            } else {
                stdout.printf ("%d", n);
            }
            foreach (var s in new string[] { "a" }) {
                stdout.printf ("%s", s);
                new Box ().chain ((z) => { var last = z; });
            }
            try { work (0); } catch (Failure e) { warning (e.message); }
            return n;
        }
    }
}
)";
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended inference" : "plain");
        Strings listings[2];
        for (int trimmed = 0; trimmed < 2; ++trimmed) {
            merge::Model model;
            merge::Parsed parsed(model.write("trim.vala", text), text);
            if (trimmed) {
                sorvane::trim_unread_statements(parsed.result->context);
                // The walk reached the bodies: `work`'s own has lost statements.
                ValaNamespace *ns = merge::at<ValaNamespace>(
                    vala_namespace_get_namespaces(
                        vala_code_context_get_root(parsed.result->context)), 0);
                ValaClass *box = merge::at<ValaClass>(vala_namespace_get_classes(ns), 0);
                ValaMethod *work = merge::at<ValaMethod>(vala_object_type_symbol_get_methods(
                                                             VALA_OBJECT_TYPE_SYMBOL(box)), 1);
                ASSERT_STREQ(vala_symbol_get_name(VALA_SYMBOL(work)), "work");
                // `count = n` and `return n` (the fixture has no null of its own).
                EXPECT_EQ(trimmed_statements(vala_subroutine_get_body(VALA_SUBROUTINE(work))), 2);
                ValaList *statements = vala_block_get_statements(vala_subroutine_get_body(VALA_SUBROUTINE(work)));
                int conditions = 0;
                for (auto *statement : sorvane::view<ValaCodeNode>(statements))
                    if (VALA_IS_IF_STATEMENT(statement) || VALA_IS_WHILE_STATEMENT(statement))
                        conditions += VALA_IS_NULL_LITERAL(
                            VALA_IS_IF_STATEMENT(statement)
                                ? vala_if_statement_get_condition(VALA_IF_STATEMENT(statement))
                                : vala_loop_get_condition(VALA_LOOP(statement)));
                vala_iterable_unref(statements);
                EXPECT_EQ(conditions, 2);
            }
            LogCapture capture;
            SorvaneAstMerger *merger = sorvane_ast_merger_new(model.codedom);
            sorvane::ast_merger_set_extended_inference(merger, extended);
            merge::MergeRun run;
            run(merger, parsed);
            vala_code_visitor_unref(merger);
            SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
            sorvane_symbol_resolver_resolve(resolver, model.codedom);
            sorvane_symbol_resolver_unref(resolver);
            Strings &out = listings[trimmed];
            out = census(model.codedom);
            spans_of(out, model.root(), "");
            for (const LogRecord &r : capture.records())
                if ((r.domain.empty() || r.domain == "Sorvane") && r.level != G_LOG_LEVEL_DEBUG)
                    out.push_back(std::to_string(r.level) + " " + without(r.message, model.dir));
        }
        EXPECT_GT(std::count_if(listings[0].begin(), listings[0].end(),
                                [](const std::string &l) { return l.find("!lambda") != std::string::npos; }),
                  2);
        expect_same_lines("trimmed", listings[1], listings[0]);
    }
}

// The memo's books hand back each key's sleepers in the order they were filed, however
// the keys taken before them sat in the table and however often the filings were packed.
TEST(Census, MemoBooksKeepEachKeysSleepersInOrder) {
    sorvane::WaiterBook<std::uint64_t> book;
    std::map<std::uint64_t, std::vector<SorvaneSymbol *>> expected;
    auto fake = [](std::uintptr_t n) { return reinterpret_cast<SorvaneSymbol *>(n * 8); };
    std::uintptr_t next = 1;
    auto file = [&](std::uint64_t key) {
        book.file(key, fake(next));
        expected[key].push_back(fake(next++));
    };
    auto take = [&](std::uint64_t key) {
        std::vector<SorvaneSymbol *> got;
        const bool any = book.take(key, [&](SorvaneSymbol *s) { got.push_back(s); });
        auto it = expected.find(key);
        EXPECT_EQ(any, it != expected.end()) << key;
        EXPECT_EQ(got, it != expected.end() ? it->second : std::vector<SorvaneSymbol *>()) << key;
        if (it != expected.end()) expected.erase(it);
    };
    // Keys filed in rounds, each round's three sleepers under the same keys, then most
    // keys taken in an order of their own while new ones are filed.
    for (int round = 0; round < 3; ++round)
        for (std::uint64_t key = 0; key < 3000; ++key) file(key * 0x9E3779B97F4A7C15ull);
    for (std::uint64_t i = 0; i < 2900; ++i) {
        take(((i * 7919) % 3000) * 0x9E3779B97F4A7C15ull);
        if (i % 10 == 0) file(i + 1);
    }
    take(12345);  // never filed
    for (auto keys = expected; const auto &[key, sleepers] : keys) take(key);
    EXPECT_TRUE(book.empty());
}

// The memo's set of sleepers holds what was put to sleep and not woken since, through
// wakes inside probe runs and the table's growth.
TEST(Census, MemoSleepersAreThoseNotWokenSince) {
    sorvane::SymbolSet asleep;
    std::set<SorvaneSymbol *> expected;
    // Scattered addresses, as a heap's are: evenly spaced ones would hash to no run at all.
    auto fake = [](std::uintptr_t n) {
        return reinterpret_cast<SorvaneSymbol *>(((n * 0x2545F4914F6CDD1Dull) >> 20) << 4);
    };
    for (std::uintptr_t n = 1; n <= 5000; ++n) {
        asleep.insert(fake(n));
        expected.insert(fake(n));
        if (n % 3 == 0) {
            SorvaneSymbol *woken = fake((n / 3 * 7919) % n + 1);
            EXPECT_EQ(asleep.erase(woken), expected.erase(woken) > 0);
        }
    }
    EXPECT_FALSE(asleep.erase(fake(9999)));
    EXPECT_EQ(asleep.size(), expected.size());
    for (std::uintptr_t n = 1; n <= 5000; ++n)
        EXPECT_EQ(asleep.contains(fake(n)), expected.count(fake(n)) > 0) << n;
}

} // namespace
