// What a model binds must not depend on the order in which its files arrive, nor on the
// edits it has seen: each small project below is merged file by file in several orders,
// with a resolver run after each merge as the engine does, then every file is merged
// again; every one of these models must read the same.
//
// This suite links the library's objects itself, to turn on the engine's
// "extended-inference" switch for the merges as the CLI and the LSP server do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"
#include "private/astmerger.hpp"

using Strings = std::vector<std::string>;

namespace {

std::string fqn(SorvaneSymbol *s) {
    gchar *name = sorvane_symbol_get_fully_qualified_name(s);
    std::string out = merge::str(name);
    g_free(name);
    return out;
}

bool in_copy(SorvaneSymbol *s) {
    for (; s; s = sorvane_symbol_get_parent(s))
        if (sorvane_symbol_get_generic_parent(s)) return true;
    return false;
}

// "name=target<arguments>"; a specialized copy reads as "copy:" and its generic symbol,
// followed by its own base types in braces (what its inherited members come from).
void describe(SorvaneDataType *t, std::string &out, int depth = 0) {
    out += merge::str(sorvane_data_type_get_type_name(t)) + "=";
    SorvaneSymbol *b = sorvane_data_type_get_symbol(t);
    SorvaneSymbol *copy = nullptr;
    if (!b) out += "unbound";
    else if (b == reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID)) out += "void";
    else if (SorvaneSymbol *g = sorvane_symbol_get_generic_parent(b)) out += "copy:" + fqn(g), copy = b;
    else out += fqn(b);
    ValaList *args = sorvane_data_type_get_generic_types(t);
    for (int i = 0; i < merge::size(args); ++i) {
        out += i ? "," : "<";
        describe(merge::at<SorvaneDataType>(args, i), out, depth);
        if (i + 1 == merge::size(args)) out += ">";
    }
    ValaList *bases = copy && depth < 4 ? sorvane_symbol_get_base_types(copy) : nullptr;
    for (int i = 0; i < merge::size(bases); ++i) {
        out += i ? "," : "{";
        describe(merge::at<SorvaneDataType>(bases, i), out, depth + 1);
        if (i + 1 == merge::size(bases)) out += "}";
    }
}

// Every symbol each file lists and every binding of its data types, sorted; the files
// are named without their directory.
Strings census(const merge::Model &model) {
    Strings out;
    ValaList *files = sorvane_code_dom_get_source_files(model.codedom);
    for (int i = 0; i < merge::size(files); ++i) {
        auto *file = merge::at<SorvaneSourceFile>(files, i);
        std::string where = sorvane_source_file_get_filename(file);
        where = where.substr(where.rfind('/') + 1);
        ValaList *directives = sorvane_source_file_get_using_directives(file);
        for (int j = 0; j < merge::size(directives); ++j) {
            std::string line = where + " using ";
            describe(merge::at<SorvaneDataType>(directives, j), line);
            out.push_back(line);
        }
        ValaList *symbols = sorvane_source_file_get_symbols(file);
        for (int j = 0; j < merge::size(symbols); ++j) {
            auto *s = merge::at<SorvaneSymbol>(symbols, j);
            if (in_copy(s)) continue;
            std::string owner = where + " " + fqn(s);
            out.push_back(owner);
            auto add = [&](const char *kind, SorvaneDataType *t) {
                if (!t) return;
                std::string line = owner + " " + kind + " ";
                describe(t, line);
                out.push_back(line);
            };
            add("return", sorvane_symbol_get_return_type(s));
            add("type", sorvane_symbol_get_symbol_type(s));
            const std::pair<const char *, ValaList *> lists[] = {
                {"param", sorvane_symbol_get_parameters(s)},
                {"local", sorvane_symbol_get_local_variables(s)},
                {"base", sorvane_symbol_get_base_types(s)},
            };
            for (const auto &[kind, list] : lists)
                for (int k = 0; k < merge::size(list); ++k)
                    add(kind, merge::at<SorvaneDataType>(list, k));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

using File = std::pair<std::string, std::string>;

std::vector<File> files_of(const char *fixture) {
    std::vector<File> files;
    merge::split_fixture(fixture, [&](const std::string &name, std::string &body) {
        files.emplace_back(name, body);
    });
    return files;
}

struct Project {
    merge::Model model;
    void resolve() {
        SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
        sorvane_symbol_resolver_resolve(resolver, model.codedom);
        sorvane_symbol_resolver_unref(resolver);
    }
    // Merges a file's text, after removing its previous version, and resolves.
    void merge(const File &file) {
        std::string path = model.write(file.first, file.second.c_str());
        if (SorvaneSourceFile *old = sorvane_code_dom_lookup_source_file(model.codedom, path.c_str())) {
            sorvane_code_dom_remove_source(model.codedom, old);
            sorvane_source_file_unref(old);
        }
        merge::Parsed parsed(path, file.second.c_str(), g_str_has_suffix(file.first.c_str(), ".vapi"));
        SorvaneAstMerger *merger = sorvane_ast_merger_new(model.codedom);
        sorvane::ast_merger_set_extended_inference(merger, true);
        merge::MergeRun run;
        run(merger, parsed);
        vala_code_visitor_unref(merger);
        resolve();
    }
};

// Lines of `a` not in `b`, marked.
Strings difference(const Strings &a, const Strings &b, const char *mark) {
    Strings out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    for (auto &l : out) l = mark + l;
    return out;
}

std::string differences(const Strings &got, const Strings &reference) {
    std::string out;
    for (const auto &l : difference(got, reference, "- ")) out += l + "\n";
    for (const auto &l : difference(reference, got, "+ ")) out += l + "\n";
    return out;
}

std::string order_name(const std::vector<File> &files, const std::vector<int> &order) {
    std::string out;
    for (int i : order) out += (out.empty() ? "" : ",") + files[i].first;
    return out;
}

// Loads the files in every order (all of them for up to four files, else each rotation
// and its reverse), then merges every file again; all must give the census of the first.
// With `edits` (files of the fixture in new versions), each loaded model then takes the
// edits one by one, and must read as a fresh load of the final texts does.
void expect_order_independent(const char *fixture, const char *edits) {
    LogCapture log;
    std::vector<File> files = files_of(fixture);
    std::vector<File> changed = edits ? files_of(edits) : std::vector<File>{};
    std::vector<File> final_files = files;
    for (const File &e : changed)
        for (File &f : final_files)
            if (f.first == e.first) f.second = e.second;
    std::vector<std::vector<int>> orders;
    std::vector<int> order(files.size());
    for (size_t i = 0; i < files.size(); ++i) order[i] = int(i);
    if (files.size() <= 4) {
        do orders.push_back(order);
        while (std::next_permutation(order.begin(), order.end()));
    } else {
        for (size_t r = 0; r < files.size(); ++r) {
            std::vector<int> o(files.size());
            for (size_t i = 0; i < files.size(); ++i) o[i] = int((i + r) % files.size());
            orders.push_back(o);
            std::reverse(o.begin(), o.end());
            orders.push_back(o);
        }
    }
    Strings reference;
    std::string reference_order;
    for (const auto &o : orders) {
        std::string name = order_name(files, o);
        Project p;
        for (int i : o) p.merge(final_files[i]);
        Strings got = census(p.model);
        if (reference.empty()) {
            reference = got;
            reference_order = name;
        }
        std::string diff = differences(got, reference);
        EXPECT_TRUE(diff.empty()) << "merged in the order " << name << " against " << reference_order
                                  << ":\n" << diff;
        for (int i : o) {
            p.merge(final_files[i]);
            diff = differences(census(p.model), reference);
            EXPECT_TRUE(diff.empty()) << "merged in the order " << name << ", then "
                                      << files[i].first << " again, against " << reference_order
                                      << ":\n" << diff;
        }
        if (changed.empty()) continue;
        Project edited;
        for (int i : o) edited.merge(files[i]);
        for (const File &e : changed) edited.merge(e);
        diff = differences(census(edited.model), reference);
        EXPECT_TRUE(diff.empty()) << "merged in the order " << name << ", then edited, against "
                                  << reference_order << " of the final texts:\n" << diff;
    }
}

const char *glib_vapi = R"(//- glib.vapi
namespace GLib {
    public class Object { }
    [SimpleType]
    public struct int { }
    [Compact]
    public class string {
        public int length;
    }
}
)";

std::string with_glib(const char *files) { return std::string(glib_vapi) + files; }

struct Case {
    const char *name;
    std::string fixture;
    const char *edits = nullptr;
};

const Case cases[] = {
    // Containers and their type arguments arrive after the types that use them.
    {"ContainerMergedAfterItsUser", with_glib(R"(//- user.vala
namespace Vala {
    public class Holder {
        public ArrayList<string> names;
        public ArrayList<Item> items;
    }
}
//- item.vala
namespace Vala { public class Item { } }
//- arraylist.vala
namespace Vala {
    public class ArrayList<G> {
        public G get (int index) { return null; }
    }
}
)")},
    // The same with a generic hierarchy, a nested generic class naming its outer one,
    // and a local inferred from a creation expression.
    {"GeeLikeContainerMergedLast", with_glib(R"(//- user.vala
namespace Vala {
    public class Holder {
        public ArrayList<Symbol> stack = new ArrayList<Symbol> ();
        public Vala.ArrayList<Vala.Symbol> hierarchy = new Vala.ArrayList<Vala.Symbol> ();
        public void run () {
            var names = new ArrayList<string> ();
        }
    }
}
//- symbol.vala
namespace Vala { public class Symbol { } }
//- list.vala
namespace Vala {
    public abstract class Iterable<G> {
        public abstract Iterator<G> iterator ();
    }
    public abstract class Iterator<G> {
        public abstract G get ();
    }
    public abstract class Collection<G> : Iterable<G> {
        public abstract int size { get; }
    }
    public abstract class List<G> : Collection<G> {
        public abstract G get (int index);
    }
}
//- arraylist.vala
using GLib;

public class Vala.ArrayList<G> : List<G> {
    public override int size { get { return _size; } }
    internal G[] _items = new G[4];
    internal int _size;

    public override G get (int index) { return _items[index]; }

    private class Iterator<G> : Vala.Iterator<G> {
        private ArrayList<G> _list;
        public ArrayList<G> list {
            set { _list = value; }
        }
        public Iterator (ArrayList<G> list) { this.list = list; }
        public override G get () { return _list.get (0); }
    }
}
)")},
    // List<string> first binds to GLib.List and yields to Vala.List when it comes.
    {"LocalOfAMethodWhoseReturnTypeIsChallenged", R"(//- glib.vapi
namespace GLib {
    [Compact]
    public class string { }
    public class List<G> { }
}
//- user.vala
namespace Vala {
    public class CCodeFile {
        public List<string> get_symbols () {
            var symbols = new ArrayList<string> ();
            return symbols;
        }
    }
}
//- list.vala
public abstract class Vala.List<G> {
    public abstract G get (int index);
}
//- arraylist.vala
public class Vala.ArrayList<G> : List<G> {
    public override G get (int index) { return null; }
}
)"},
    // ArrayList's base List first binds to GLib.List; when Vala.List comes, the copies
    // made for GLib.List go, and must leave the type argument the user's local shares
    // with them bound (string is global, as in the real binding).
    {"BaseOfAContainerChallenged", R"(//- glib.vapi
[Compact]
public class string { }
namespace GLib {
    public class List<G> {
        public G data;
    }
}
//- user.vala
public class Vala.CCodeFile {
    public void get_symbols () {
        var symbols = new ArrayList<string> ();
    }
}
//- list.vala
public abstract class Vala.List<G> {
    public abstract G? get (int index);
}
//- arraylist.vala
public class Vala.ArrayList<G> : List<G> {
}
)"},
    // The innermost namespace's symbol wins over an outer one's, even when it comes later.
    {"InnerNamespaceSymbolMergedLater", R"(//- outer.vala
public enum Vala.TokenType { NONE }
//- parser.vala
public class Vala.Genie.Parser {
    TokenType current () { return TokenType.NONE; }
    public void accept (TokenType token) { }
}
//- inner.vala
public enum Vala.Genie.TokenType { NONE }
)"},
    // A foreach over a member reached through a specialized field: the element comes from
    // the copy's member, which takes its original's binding whether the original is
    // visited before the path or after it.
    {"ForeachOverAMemberOfASpecializedField", with_glib(R"(//- map.vala
namespace Vala {
    public abstract class Map<K,V> {
        public abstract Set<K> get_keys ();
    }
}
//- set.vala
namespace Vala {
    public abstract class Set<G> {
        public abstract G get ();
    }
}
//- attribute.vala
namespace Vala {
    public class Attribute {
        public Map<string,string> args;
    }
}
//- writer.vala
namespace Vala {
    public class CodeWriter {
        private void write_attributes (Attribute first) {
            while (first != null) {
                unowned Attribute attr = first;
                foreach (var key in attr.args.get_keys ()) {
                }
            }
        }
    }
}
)")},
    // A local bound through a property to the type it holds: when an edit changes the
    // property's type, the local follows.
    {"LocalThroughAPropertyWhoseTypeAnEditChanges", R"(//- types.vala
namespace Vala {
    public class DataType { }
    public class Expression { }
}
//- cast.vala
namespace Vala {
    public class CastExpression {
        public Expression inner { get; set; }
        public DataType type_reference { get; set; }
    }
}
//- user.vala
namespace Vala {
    public class Module {
        public void visit (CastExpression expr) {
            var t = expr.type_reference;
        }
    }
}
)", R"(//- cast.vala
namespace Vala {
    public class CastExpression {
        public Expression inner { get; set; }
        public inner type_reference { get; set; }
    }
}
)"},
    // A function that an edit named as a class (the same full name): type names bind
    // to the class whichever file came last, and the class has its entry back when the
    // function's file is merged again.
    {"FunctionNamedAsAClass", with_glib(R"(//- objecttypesymbol.vala
namespace Vala { public abstract class ObjectTypeSymbol { } }
//- ccode.vala
namespace Vala { public static string ObjectTypeSymbol (int v) { return null; } }
//- class.vala
namespace Vala {
    public class Class : ObjectTypeSymbol {
        public bool is_a (ObjectTypeSymbol t) { return false; }
    }
}
)")},
    // A root-level symbol comes first for a plain name (the whole name is looked up
    // before any scope), whether it arrives before or after the nested namesake.
    {"RootSymbolOfANestedSymbolsName", with_glib(R"(//- nested.vala
namespace Vala { public class Node { } }
//- user.vala
public class Vala.Parameter : Node { }
//- global.vala
public class Node { public int size; }
)")},
    // A type name first bound through a GLib function (to what it returns) yields to a
    // root namespace of that name: a local whose initializer tells nothing takes the
    // method's own type, and follows it.
    {"LocalTakingItsMethodsTypeWhenThatTypeIsChallenged", R"(//- glib.vapi
namespace GLib {
    public static void free (void* mem);
}
//- writer.vala
namespace Vala {
    public class Writer {
        public free open (bool version) {
            var opening = version ? 1 : 2;
            return opening;
        }
    }
}
//- free.vala
namespace free { public class Reference { } }
)"},
    // A local bound through a property to the type it holds, when that type is
    // challenged by a root namespace of its name.
    {"LocalThroughAPropertyWhoseTypeIsChallenged", R"(//- cast.vala
namespace Vala {
    public class Expression { }
    public class CastExpression {
        public Expression inner { get; set; }
        public inner type_reference { get; set; }
    }
}
//- user.vala
namespace Vala {
    public class Module {
        public void visit (CastExpression expr) {
            var target_type = expr.type_reference;
        }
    }
}
//- return.vala
public class inner.ReturnStatement { }
)"},
    // Two namespaces each have a Node. A field in a namespace nested in A finds A's Node
    // from further in, and a local takes it through the field: A.Inner's Node is nearer
    // for both whenever it arrives, B's Node for neither.
    {"NearerNamespaceMateAndAnotherNamespacesNamesake", R"(//- outer.vala
namespace A { public class Node { } }
//- user.vala
namespace A.Inner {
    public class User {
        public Node node { get; set; }
        public void run (User user) { var taken = user.node; }
    }
}
//- other.vala
namespace B { public class Node { } }
//- inner.vala
namespace A.Inner { public class Node { } }
)"},
    // A name bound to GLib's symbol while the file's using directive names a namespace
    // not merged yet: the directive's namespace, when it comes with that name, is nearer.
    {"UsingDirectiveBoundAfterTheNameFellBackToGLib", R"(//- glib.vapi
namespace GLib { public class Item { } }
//- user.vala
using Later;
namespace App {
    public class User {
        public Item item { get; set; }
        public void run (User user) { var taken = user.item; }
    }
}
//- later.vala
namespace Later { public class Item { } }
)"},
    // A type argument that the container sees through a member whose type comes with a
    // later file: it waits for that type instead of falling back to where it is
    // written, and binds once it comes, whether the container is bound by then or not.
    {"TypeArgumentSeenThroughAMemberOfTheContainer", with_glib(R"(//- list.vala
namespace Vala { public abstract class List<G> { public abstract G get (int index); } }
//- phi.vala
public class Vala.PhiFunction {
    public List<Variable?> operands { get; private set; }
    operands PhiFunction (Variable variable, int count) { }
}
//- block.vala
namespace Vala {
    public class BasicBlock {
        public unowned PhiFunction<PhiFunction> get_phi_functions () { return null; }
    }
}
//- variable.vala
namespace Vala { public class Variable { } }
)")},
};

class MergeOrder : public testing::TestWithParam<Case> {};

TEST_P(MergeOrder, SameModelInEveryOrderAndAfterReMerges) {
    expect_order_independent(GetParam().fixture.c_str(), GetParam().edits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeOrder, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
