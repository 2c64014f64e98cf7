// Editing one file of a project must leave the rest of the model as it was: every
// binding into the edited file's symbols is bound again, to their new versions, by the
// next resolver run; and the order in which files arrive does not decide what a name
// binds to.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <utime.h>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "mainloop.hpp"
#include "merge-fixture.hpp"

using Strings = std::vector<std::string>;
using merge::at;
using merge::size;
using merge::str;

namespace {

std::string fqn(SorvaneSymbol *s) {
    gchar *name = sorvane_symbol_get_fully_qualified_name(s);
    std::string out = str(name);
    g_free(name);
    return out;
}

// An engine with its own scratch directory; files are written there and queued by path.
struct Project {
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("remerge");
    std::string dir;
    std::vector<std::string> written;
    int ends = 0;

    Project() {
        gchar *made = g_dir_make_tmp("sorvane-remerge-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        g_signal_connect(engine, "end-parsing",
                         G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                                        int *n) { ++*n; }),
                         &ends);
    }
    ~Project() {
        g_object_unref(engine);
        for (const auto &f : written) g_remove(f.c_str());
        g_rmdir(dir.c_str());
    }
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    SorvaneCodeDom *codedom() const { return sorvane_completion_engine_get_codedom(engine); }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::string write(const std::string &name, const std::string &text) {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        if (std::find(written.begin(), written.end(), p) == written.end()) written.push_back(p);
        return p;
    }
    // Moves the file's modification time on, as a later save would.
    void touch(const std::string &name, int seconds_later) {
        std::string p = path(name);
        GStatBuf st;
        g_stat(p.c_str(), &st);
        struct utimbuf times = {st.st_atime, st.st_mtime + seconds_later};
        g_utime(p.c_str(), &times);
    }
    void queue_file(const std::string &name) {
        sorvane_completion_engine_queue_sourcefile(engine, path(name).c_str(), nullptr, FALSE, FALSE);
    }
    void queue_buffer(const std::string &name, const std::string &text) {
        sorvane_completion_engine_queue_sourcefile(engine, path(name).c_str(), text.c_str(), FALSE,
                                                   FALSE);
    }
    void remove_source(const std::string &name) {
        sorvane_completion_engine_remove_source_filename(engine, path(name).c_str());
    }
    bool wait_end() {
        int before = ends;
        return run_until([&] { return ends > before; });
    }
    SorvaneSymbol *symbol(const std::string &name) const {
        SorvaneSymbol *s = sorvane_code_dom_lookup(codedom(), name.c_str());
        if (s) g_object_unref(s);
        return s;
    }
};

// What a data type is bound to, with "(stale)" for a symbol that is no longer the one
// the model holds under its name (an old version kept alive by the binding).
std::string target(const Project &p, SorvaneSymbol *bound) {
    if (!bound) return "unbound";
    if (SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(bound)) {
        std::string name = fqn(generic);
        return "copy of " + name + (p.symbol(name) == generic ? "" : " (stale)");
    }
    std::string name = fqn(bound);
    SorvaneSymbol *current = p.symbol(name);
    bool stale = current ? current != bound : !sorvane_symbol_get_has_source_references(bound);
    if (bound == reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID)) stale = false;
    return name + (stale ? " (stale)" : "");
}

void describe_type(const Project &p, const std::string &owner, const char *kind,
                   SorvaneDataType *type, Strings &out) {
    if (!type) return;
    out.push_back(owner + " " + kind + " " + str(sorvane_data_type_get_name(type)) + ": " +
                  str(sorvane_data_type_get_type_name(type)) + " -> " +
                  target(p, sorvane_data_type_get_symbol(type)));
    ValaList *generics = sorvane_data_type_get_generic_types(type);
    for (int i = 0; i < size(generics); ++i)
        describe_type(p, owner, "type argument", at<SorvaneDataType>(generics, i), out);
}

// Every binding the file's symbols and using directives hold, one line each.
Strings bindings(const Project &p, const std::string &name) {
    Strings out;
    SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(p.codedom(), p.path(name).c_str());
    if (!file) return {"no file " + name};
    ValaList *directives = sorvane_source_file_get_using_directives(file);
    for (int i = 0; i < size(directives); ++i)
        describe_type(p, "file", "using", at<SorvaneDataType>(directives, i), out);
    ValaList *symbols = sorvane_source_file_get_symbols(file);
    for (int i = 0; i < size(symbols); ++i) {
        auto *s = at<SorvaneSymbol>(symbols, i);
        std::string owner = fqn(s);
        describe_type(p, owner, "return", sorvane_symbol_get_return_type(s), out);
        const std::pair<const char *, ValaList *> lists[] = {
            {"parameter", sorvane_symbol_get_parameters(s)},
            {"local", sorvane_symbol_get_local_variables(s)},
            {"base", sorvane_symbol_get_base_types(s)},
        };
        for (const auto &[kind, list] : lists)
            for (int j = 0; j < size(list); ++j)
                describe_type(p, owner, kind, at<SorvaneDataType>(list, j), out);
    }
    sorvane_source_file_unref(file);
    std::sort(out.begin(), out.end());
    return out;
}

// Specialized copies in the model: each is listed in the files of its generic symbol.
int copies(const Project &p) {
    int n = 0;
    ValaList *files = sorvane_code_dom_get_source_files(p.codedom());
    for (int i = 0; i < size(files); ++i) {
        ValaList *symbols = sorvane_source_file_get_symbols(at<SorvaneSourceFile>(files, i));
        for (int j = 0; j < size(symbols); ++j)
            n += sorvane_symbol_get_generic_parent(at<SorvaneSymbol>(symbols, j)) != nullptr;
    }
    return n;
}

// The names visible from inside the method body, starting with `prefix`.
Strings visible(const Project &p, const std::string &file, int line, int column,
                const char *prefix) {
    Strings out;
    SorvaneSymbol *at_cursor =
        sorvane_code_dom_lookup_symbol_at(p.codedom(), p.path(file).c_str(), line, column);
    if (!at_cursor) return {"nothing at the cursor"};
    ValaList *list = sorvane_code_dom_lookup_visible_symbols_from_symbol(
        p.codedom(), at_cursor, prefix, SORVANE_COMPARE_MODE_START_WITH,
        SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE);
    for (int i = 0; i < size(list); ++i) out.push_back(fqn(at<SorvaneSymbol>(list, i)));
    if (list) vala_iterable_unref(list);
    g_object_unref(at_cursor);
    std::sort(out.begin(), out.end());
    return out;
}

const char *decl_vala = R"(namespace Decl {
    public class Base {
        public string inherited_name;
    }
    public class Item {
        public int weight;
    }
    public class Box<T> {
        public T get () { return null; }
    }
}
)";

// Line 9 (editor line 8), inside the foreach body, is the cursor of the completion check.
const char *user_vala = R"(using Decl;
namespace User {
    public class Derived : Base {
        public Item field;
        public Box<Item> boxed;
        public Item make () { return null; }
        public void take (Item p) {}
        public void body () {
            Item local = null;
            foreach (var each in boxed) {
                weight = 0;
            }
        }
    }
}
)";

struct Edit {
    const char *name;
    std::function<void(Project &, int)> apply; // the edit's number, from 1
};

const Edit edits[] = {
    {"buffer", [](Project &p, int) { p.queue_buffer("decl.vala", decl_vala); }},
    {"disk",
     [](Project &p, int n) {
         p.write("decl.vala", decl_vala);
         p.touch("decl.vala", 10 * n);
         p.queue_file("decl.vala");
     }},
    // The file that holds the bindings, merged again: the copy its old version had made of
    // Decl.Box (a generic of another file) must go with it.
    {"buffer of the using file", [](Project &p, int) { p.queue_buffer("user.vala", user_vala); }},
    {"remove and queue again",
     [](Project &p, int) {
         p.remove_source("decl.vala");
         p.queue_file("decl.vala");
     }},
};

} // namespace

// Re-merging the file that declares the types every kind of binding in user.vala names
// (or user.vala itself).
TEST(Remerge, BindingsIntoAReMergedFileAreRestored) {
    LogCapture capture;  // the real glib bindings' own messages
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        Project p;
        p.write("decl.vala", decl_vala);
        p.write("user.vala", user_vala);
        p.queue_file("decl.vala");
        p.queue_file("user.vala");
        ASSERT_TRUE(p.wait_end());

        Strings before = bindings(p, "user.vala");
        // Every kind of binding the fixture is about, bound to decl.vala's symbols.
        const char *expected[] = {
            "User.Derived base (null): Base -> Decl.Base",
            "User.Derived.field return (null): Item -> Decl.Item",
            "User.Derived.make return (null): Item -> Decl.Item",
            "User.Derived.take parameter p: Item -> Decl.Item",
            "User.Derived.boxed return (null): Box -> copy of Decl.Box",
            "User.Derived.boxed type argument (null): Item -> Decl.Item",
            "file using UsingDirective: Decl -> Decl",
        };
        for (const char *line : expected)
            EXPECT_NE(std::find(before.begin(), before.end(), line), before.end()) << line;
        auto has_local = [&](const std::string &text) {
            return std::any_of(before.begin(), before.end(), [&](const std::string &l) {
                return l.find(text) != std::string::npos;
            });
        };
        EXPECT_TRUE(has_local(" local local: Item -> Decl.Item"));
        EXPECT_TRUE(has_local(" local each: Item -> Decl.Item"));
        Strings names = visible(p, "user.vala", 10, 16, "inherited");
        EXPECT_EQ(names, Strings{"Decl.Base.inherited_name"});

        edit.apply(p, 1);
        ASSERT_TRUE(p.wait_end());
        EXPECT_EQ(bindings(p, "user.vala"), before);
        EXPECT_EQ(visible(p, "user.vala", 10, 16, "inherited"), names);
        const int copies_after_one = copies(p);

        // And once more: the first edit left nothing behind that a second one trips over,
        // and no specialized copy of the first edit stays behind.
        edit.apply(p, 2);
        ASSERT_TRUE(p.wait_end());
        EXPECT_EQ(bindings(p, "user.vala"), before);
        EXPECT_EQ(copies(p), copies_after_one);
    }
}

// ---- merge order ------------------------------------------------------------------------

namespace {

const char *order_glib = R"([SimpleType] public struct int {}
[SimpleType] public struct bool {}
[SimpleType] public struct uint {}
public class string {}
namespace GLib {
    public class Object {}
    public class List<G> {
        public G first ();
        public uint length ();
    }
}
)";

const char *order_list = R"(namespace Vala {
    public abstract class Iterable<G> {
    }
    public abstract class Collection<G> : Iterable<G> {
        public abstract int size { get; }
        public abstract bool add (G item);
    }
    public abstract class List<G> : Collection<G> {
        public abstract G get (int index);
    }
}
)";

const char *order_user = R"(using GLib;
public class Vala.Holder : Object {
    private List<string> sizes;
    public void m () {
        
    }
}
)";

void resolve(SorvaneCodeDom *dom) {
    SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
    sorvane_symbol_resolver_resolve(resolver, dom);
    sorvane_symbol_resolver_unref(resolver);
}

// Merged and resolved file by file, as the engine does.
struct OrderModel {
    merge::Model model;
    void add(const char *name, const char *text) {
        model.add(name, text);
        resolve(model.codedom);
    }
    void remove(const char *name) {
        SorvaneSourceFile *file =
            sorvane_code_dom_lookup_source_file(model.codedom, model.path(name).c_str());
        ASSERT_NE(file, nullptr);
        sorvane_code_dom_remove_source(model.codedom, file);
        sorvane_source_file_unref(file);
    }
};

std::string describe(SorvaneSymbol *s) {
    if (!s) return "(none)";
    gchar *d = sorvane_symbol_get_description(s);
    std::string out = str(d);
    g_free(d);
    return out;
}

// What completion after `sizes.` is built from: the type of `sizes` and of the members
// it reaches, as the name-and-path queries answer from inside Holder.m.
Strings answers(OrderModel &m) {
    Strings out;
    SorvaneQueryOptions *options = sorvane_query_options_new();
    std::string path = m.model.path("user.vala");
    for (const char *expression : {"sizes", "sizes.size", "sizes.add", "sizes.get"}) {
        for (auto mode : {SORVANE_LOOKUP_MODE_Symbol, SORVANE_LOOKUP_MODE_Type}) {
            auto query = mode == SORVANE_LOOKUP_MODE_Type
                             ? sorvane_code_dom_get_symbol_type_for_name_and_path
                             : sorvane_code_dom_get_symbol_for_name_and_path;
            SorvaneQueryResult *r = query(m.model.codedom, options, expression, path.c_str(), 4, 9);
            std::string line = std::string(expression) +
                               (mode == SORVANE_LOOKUP_MODE_Type ? " type: " : " symbol: ");
            ValaList *top = r ? sorvane_query_result_get_children(r) : nullptr;
            if (size(top) == 0) {
                line += "(empty)";
            } else {
                SorvaneSymbol *s = sorvane_result_item_get_symbol(at<SorvaneResultItem>(top, 0));
                SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(s);
                line += describe(s) + (generic ? " (copy of " + fqn(generic) + ")" : "");
            }
            if (r) sorvane_query_result_unref(r);
            out.push_back(line);
        }
    }
    sorvane_query_options_unref(options);
    return out;
}

} // namespace

// `List` in user.vala names Vala.List (its own namespace) before GLib.List (its using
// directive), whether list.vala is merged before or after it, or again in between; and
// the members the specialized copy inherits from its generic base read the argument.
TEST(MergeOrder, ANearerSymbolWinsWhicheverFileComesFirst) {
    LogCapture log;
    OrderModel list_first;
    list_first.add("glib.vapi", order_glib);
    list_first.add("list.vala", order_list);
    list_first.add("user.vala", order_user);
    Strings expected = answers(list_first);
    EXPECT_EQ(expected,
              (Strings{"sizes symbol: private Vala.List&lt;string&gt; sizes",
                       "sizes type: public List&lt;string&gt; : Vala.Collection&lt;Vala.List.string&gt; "
                       "(copy of Vala.List)",
                       "sizes.size symbol: public int size", "sizes.size type: public int",
                       "sizes.add symbol: public bool add (string item)", "sizes.add type: public bool",
                       "sizes.get symbol: public string get (int index)",
                       "sizes.get type: public string"}));

    OrderModel user_first;
    user_first.add("glib.vapi", order_glib);
    user_first.add("user.vala", order_user);
    user_first.add("list.vala", order_list);
    EXPECT_EQ(answers(user_first), expected);

    // The same model after each file is merged again.
    for (const char *name : {"list.vala", "user.vala"}) {
        SCOPED_TRACE(name);
        user_first.remove(name);
        user_first.add(name, name == std::string("list.vala") ? order_list : order_user);
        EXPECT_EQ(answers(user_first), expected);
    }

    // Without the nearer symbol the using directive's List is the answer, and it stays so
    // once list.vala is gone again.
    OrderModel without;
    without.add("glib.vapi", order_glib);
    without.add("user.vala", order_user);
    Strings from_glib = answers(without);
    EXPECT_EQ(from_glib[1], "sizes type: public List&lt;string&gt; (copy of GLib.List)");
    without.add("list.vala", order_list);
    without.remove("list.vala");
    resolve(without.model.codedom);
    EXPECT_EQ(answers(without), from_glib);
}

// A type argument whose type arrives with a later file: the container counts as bound,
// so nothing would visit it again; it is bound all the same once the type is there.
TEST(MergeOrder, ATypeArgumentMergedLaterIsBound) {
    LogCapture log;
    OrderModel m;
    m.add("glib.vapi", order_glib);
    m.add("list.vala", order_list);
    m.add("user.vala", "namespace Vala { public class Holder { private List<Expression> sizes; } }\n");
    m.add("expr.vala", "namespace Vala { public class Expression { } }\n");
    SorvaneDataType *rt = sorvane_symbol_get_return_type(m.model["Vala.Holder.sizes"]);
    ASSERT_NE(rt, nullptr);
    SorvaneDataType *arg = at<SorvaneDataType>(sorvane_data_type_get_generic_types(rt), 0);
    EXPECT_EQ(sorvane_data_type_get_symbol(arg), m.model["Vala.Expression"]);
    SorvaneSymbol *copy = sorvane_data_type_get_symbol(rt);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy), m.model["Vala.List"]);
}

// A generic whose own member names it with an inner type parameter (the shape of
// Vala.ArrayList.Iterator.list) binds that member to a copy of itself; every copy adopts
// the binding, so the copies refer to each other. Re-merging the file of its base type
// makes the copies again: the old ones must go, not stay behind as a cycle.
TEST(Remerge, SelfReferringCopiesGoWhenMadeAgain) {
    const char *base_vala = R"(namespace Decl {
    public class Base<G> {
        public G first () { return null; }
    }
}
)";
    const char *box_vala = R"(namespace Decl {
    public class Box<G> : Base<G> {
        public class Cursor<G> {
            public Box<G> box;
            public Box<G> owner () { return null; }
        }
    }
    public class Item {}
    public class User {
        public Box<Item> boxed;
    }
}
)";
    LogCapture capture;
    Project p;
    p.write("base.vala", base_vala);
    p.write("box.vala", box_vala);
    p.queue_file("base.vala");
    p.queue_file("box.vala");
    ASSERT_TRUE(p.wait_end());
    Strings before = bindings(p, "box.vala");
    p.queue_buffer("base.vala", base_vala);
    ASSERT_TRUE(p.wait_end());
    const int after_one = copies(p);
    for (int n = 0; n < 3; ++n) {
        p.queue_buffer("base.vala", base_vala);
        ASSERT_TRUE(p.wait_end());
    }
    EXPECT_EQ(copies(p), after_one);
    EXPECT_EQ(bindings(p, "box.vala"), before);
}
