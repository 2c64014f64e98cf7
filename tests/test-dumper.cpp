// The code model dump: the listing of a merged model line by line, the filter, the
// empty model, single symbol lines, nested dumps from a print handler, the argument
// checks, and the unescaping of descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// Collects what g_print prints while alive.
class PrintCapture {
public:
    // A newer capture takes the output until it ends.
    PrintCapture() : previous_(g_set_print_handler(on_print)), outer_(active_) { active_ = this; }
    ~PrintCapture() {
        g_set_print_handler(previous_);
        active_ = outer_;
    }
    PrintCapture(const PrintCapture &) = delete;
    PrintCapture &operator=(const PrintCapture &) = delete;

    const std::string &text() const { return text_; }
    // The lines printed, with `dir` replaced by "@" so expectations do not depend on
    // the temporary directory.
    Strings lines(const std::string &dir = "") const {
        Strings out;
        std::string::size_type start = 0;
        while (start < text_.size()) {
            auto end = text_.find('\n', start);
            if (end == std::string::npos) end = text_.size();
            std::string line = text_.substr(start, end - start);
            if (!dir.empty())
                for (auto at = line.find(dir); at != std::string::npos; at = line.find(dir))
                    line.replace(at, dir.size(), "@");
            out.push_back(line);
            start = end + 1;
        }
        return out;
    }

    // Set by a test that wants to act from inside the handler.
    std::function<void()> on_line;

private:
    static void on_print(const gchar *text) {
        active_->text_ += text;
        if (active_->on_line) active_->on_line();
    }
    static inline PrintCapture *active_ = nullptr;
    GPrintFunc previous_;
    PrintCapture *outer_;
    std::string text_;
};

struct Dumper {
    SorvaneAstDumper *d = sorvane_ast_dumper_new();
    ~Dumper() { vala_code_visitor_unref(d); }
    Dumper() = default;
    Dumper(const Dumper &) = delete;
    Dumper &operator=(const Dumper &) = delete;
};

// The last line carries a measured time; checked for its form and dropped.
Strings without_timing(Strings lines) {
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return lines;
    const std::string &last = lines.back();
    const std::string prefix = "Dump done in ";
    EXPECT_EQ(last.substr(0, prefix.size()), prefix) << last;
    char *end = nullptr;
    g_ascii_strtod(last.c_str() + prefix.size(), &end);
    EXPECT_TRUE(end && *end == '\0' && end != last.c_str() + prefix.size()) << last;
    lines.pop_back();
    return lines;
}

const char fixture_a[] = "namespace Demo {\n"                 // 1
                         "    public class Box<T> {\n"        // 2
                         "        public T item;\n"           // 3
                         "        public void run () {\n"     // 4
                         "            int count = 0;\n"       // 5
                         "            if (count > 0) {\n"     // 6
                         "                string inner;\n"    // 7
                         "            }\n"                    // 8
                         "        }\n"                        // 9
                         "    }\n"                            // 10
                         "}\n";                               // 11
const char fixture_b[] = "using Demo;\n"                      // 1
                         "namespace Demo {\n"                 // 2
                         "    public interface Shape {\n"     // 3
                         "    }\n"                            // 4
                         "}\n"                                // 5
                         "namespace Other {\n"                // 6
                         "}\n";                               // 7

struct Fixture {
    merge::Model model;
    Fixture() {
        model.add("a.vala", fixture_a);
        model.add("b.vala", fixture_b);
        SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
        sorvane_symbol_resolver_resolve(resolver, model.codedom);
        sorvane_symbol_resolver_unref(resolver);
    }
};

const Strings source_part = {
    "Source files:",
    "\tsource: @/a.vala",
    "\t\tusing directives:",
    "\t\t\tusing: GLib",
    "\tsource: @/b.vala",
    "\t\tusing directives:",
    "\t\t\tusing: GLib",
    "\t\t\tusing: Demo",
};

Strings joined(Strings a, const Strings &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- whole dumps ----------------------------------------------------------------------

TEST(Dumper, ListsTheMergedModelLineByLine) {
    Fixture f;
    Dumper dumper;
    // A line made outside a dump leaves no indentation behind for the next dump.
    g_free(sorvane_ast_dumper_create_symbol_dump_info(dumper.d, f.model["Demo"], TRUE));
    PrintCapture out;
    sorvane_ast_dumper_dump(dumper.d, f.model.codedom, nullptr);
    const Strings expected = joined(
        {
            "Namespace public Demo    - [(1 - 11) @/a.vala, (2 - 5) @/b.vala]",
            "\tClass public Box<T>    - [(2 - 10) @/a.vala]",
            "\t\tpublic T! item    - [(3 - 3) @/a.vala]",
            "\t\tpublic void run ()    - [(4 - 9) @/a.vala]",
            "\t\t\tlocal variables",
            "\t\t\t   int! count     - [(5 - 5) @/a.vala]",
            "\t\t\tprivate !if    - [(6 - 8) @/a.vala]",
            "\t\t\t\tlocal variables",
            "\t\t\t\t   string! inner     - [(7 - 7) @/a.vala]",
            // The default creation method libvala adds spans its whole class (it used to
            // span the class's header line alone).
            "\t\tpublic Demo.Box Box ()    - [(2 - 10) @/a.vala]",
            "\tInterface public Shape    - [(3 - 4) @/b.vala]",
            "Namespace public Other    - [(6 - 7) @/b.vala]",
            "Dump done. Symbols 8, Types examinated 0 of which unresolved 0",
            "",
        },
        source_part);
    EXPECT_EQ(without_timing(out.lines(f.model.dir)), expected);

    // Each dump starts afresh: same lines, same count.
    PrintCapture again;
    sorvane_ast_dumper_dump(dumper.d, f.model.codedom, nullptr);
    EXPECT_EQ(without_timing(again.lines(f.model.dir)), expected);
}

TEST(Dumper, FilterPicksOneTopLevelSymbolAndKeepsTheSourceFiles) {
    Fixture f;
    struct Case {
        const char *filter;
        Strings symbol_lines;
        int count;
    };
    const Case cases[] = {
        {"Other", {"Namespace public Other    - [(6 - 7) @/b.vala]"}, 1},
        // Only top-level symbols are compared: a dotted name selects nothing.
        {"Demo.Box", {}, 0},
        {"Nowhere", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        Dumper dumper;
        PrintCapture out;
        sorvane_ast_dumper_dump(dumper.d, f.model.codedom, c.filter);
        Strings expected = c.symbol_lines;
        expected.push_back("Dump done. Symbols " + std::to_string(c.count) +
                           ", Types examinated 0 of which unresolved 0");
        expected.push_back("");
        EXPECT_EQ(without_timing(out.lines(f.model.dir)), joined(expected, source_part));
    }

    // An empty filter is no filter.
    Dumper dumper;
    Strings with_empty, with_null;
    {
        PrintCapture out;
        sorvane_ast_dumper_dump(dumper.d, f.model.codedom, "");
        with_empty = without_timing(out.lines());
    }
    {
        PrintCapture out;
        sorvane_ast_dumper_dump(dumper.d, f.model.codedom, nullptr);
        with_null = without_timing(out.lines());
    }
    EXPECT_EQ(with_empty, with_null);
    EXPECT_EQ(with_empty.size(), 22u);
}

TEST(Dumper, EmptyModelSaysSoAndStillListsItsFiles) {
    auto dom = make_code_dom();
    Dumper dumper;
    {
        PrintCapture out;
        sorvane_ast_dumper_dump(dumper.d, dom.get(), nullptr);
        EXPECT_EQ(without_timing(out.lines()), Strings{"context empty!"});
    }
    SourceFilePtr file;
    {
        LogCapture unsaved; // no such file on disk: its modification time is unreadable
        file.reset(sorvane_code_dom_add_source_file(dom.get(), "/nowhere/empty.vala"));
    }
    PrintCapture out;
    sorvane_ast_dumper_dump(dumper.d, dom.get(), nullptr);
    EXPECT_EQ(without_timing(out.lines()),
              (Strings{"context empty!", "Source files:", "\tsource: /nowhere/empty.vala"}));
}

// A print handler that dumps again with the same dumper would reset the indentation of
// the running dump; the nested dump is refused and the outer one ends normally.
TEST(Dumper, NestedDumpFromThePrintHandlerIsRefused) {
    Fixture f;
    Dumper dumper;
    Dumper other;
    LogCapture log;
    PrintCapture out;
    bool nested = false;
    out.on_line = [&] {
        if (nested) return;
        nested = true;
        sorvane_ast_dumper_dump(dumper.d, f.model.codedom, nullptr);
        // Another dumper has indentation of its own and may dump meanwhile.
        sorvane_ast_dumper_dump(other.d, f.model.codedom, "Other");
    };
    sorvane_ast_dumper_dump(dumper.d, f.model.codedom, nullptr);
    out.on_line = nullptr;
    EXPECT_EQ(log.criticals(),
              Strings{"sorvane_ast_dumper_dump: assertion '!self->priv->dumping' failed"});
    Strings lines = out.lines(f.model.dir);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Namespace public Demo    - [(1 - 11) @/a.vala, (2 - 5) @/b.vala]");
    EXPECT_EQ(lines[1], "Namespace public Other    - [(6 - 7) @/b.vala]");
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Dump done. Symbols 8, Types examinated 0 of which unresolved 0"),
              1);

    // The refused call left the dumper usable.
    PrintCapture again;
    sorvane_ast_dumper_dump(dumper.d, f.model.codedom, "Other");
    EXPECT_EQ(again.lines(f.model.dir)[0], "Namespace public Other    - [(6 - 7) @/b.vala]");
}

// ---- single lines -----------------------------------------------------------------------

TEST(Dumper, SymbolLines) {
    auto dom = make_code_dom();
    SorvaneSymbol *root = root_of(dom.get());
    SorvaneSymbol *k = add_child(root, "K", SORVANE_MEMBER_TYPE_CLASS,
                                 SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
    declare_in(dom.get(), k, "a.vala", 1, 9);
    declare_in(dom.get(), k, "b.vala", 3, 4);
    SorvaneSymbol *f = add_child(k, "f", SORVANE_MEMBER_TYPE_FIELD,
                                 SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
    set_return_type(f, "int");
    add_type_parameter(k, "T");
    const std::string a = source_path("a.vala"), b = source_path("b.vala");

    Dumper dumper;
    PrintCapture out;
    auto line = [&](SorvaneSymbol *s) {
        return take_string(sorvane_ast_dumper_create_symbol_dump_info(dumper.d, s, TRUE));
    };
    EXPECT_EQ(line(nullptr), "(empty)");
    EXPECT_EQ(line(k), "Class public K<T>    - [(1 - 9) " + a + ", (3 - 4) " + b + "]");
    // No source reference: the description and one blank, no bracket part.
    EXPECT_EQ(line(f), "public int! f ");
    EXPECT_EQ(out.text(), "");

    // Lines made meanwhile count only when asked to, and never for a null symbol; the
    // lines made before the dump do not count either.
    PrintCapture dump;
    bool once = false;
    dump.on_line = [&] {
        if (once) return;
        once = true;
        g_free(sorvane_ast_dumper_create_symbol_dump_info(dumper.d, nullptr, TRUE));
        g_free(sorvane_ast_dumper_create_symbol_dump_info(dumper.d, k, FALSE));
    };
    sorvane_ast_dumper_dump(dumper.d, dom.get(), nullptr);
    dump.on_line = nullptr;
    Strings lines = without_timing(dump.lines());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Class public K<T>    - [(1 - 9) " + a + ", (3 - 4) " + b + "]");
    EXPECT_EQ(lines[1], "\tpublic int! f ");
    EXPECT_EQ(lines[2], "Dump done. Symbols 2, Types examinated 0 of which unresolved 0");
}

TEST(Dumper, RefusesNullArgumentsAndPrintsNothing) {
    auto dom = make_code_dom();
    Dumper dumper;
    LogCapture log;
    PrintCapture out;
    sorvane_ast_dumper_dump(nullptr, dom.get(), nullptr);
    sorvane_ast_dumper_dump(dumper.d, nullptr, nullptr);
    EXPECT_EQ(sorvane_ast_dumper_create_symbol_dump_info(nullptr, nullptr, TRUE), nullptr);
    EXPECT_EQ(sorvane_utils_unescape_xml_string(nullptr), nullptr);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_ast_dumper_dump: assertion 'self != NULL' failed",
                       "sorvane_ast_dumper_dump: assertion 'ast != NULL' failed",
                       "sorvane_ast_dumper_create_symbol_dump_info: assertion 'self != NULL' failed",
                       "sorvane_utils_unescape_xml_string: assertion 'text != NULL' failed"}));
    EXPECT_EQ(out.text(), "");
}

TEST(Dumper, TypeNameIsSorvaneAstDumperDerivedFromTheVisitor) {
    EXPECT_STREQ(g_type_name(SORVANE_TYPE_AST_DUMPER), "SorvaneAstDumper");
    EXPECT_TRUE(g_type_is_a(SORVANE_TYPE_AST_DUMPER, VALA_TYPE_CODE_VISITOR));
}

// ---- unescaping -------------------------------------------------------------------------

TEST(Unescape, TranslatesOnlyLessAndGreaterThan) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"List&lt;string&gt;", "List<string>"},
        {"&lt;&lt;&gt;&gt;", "<<>>"},
        {"a &gt; b &lt; c", "a > b < c"},
        // Nothing else is an entity here, not even an escaped ampersand.
        {"&amp;", "&amp;"},
        {"&amp;lt;", "&amp;lt;"},
        {"&quot;x&quot; &#60;", "&quot;x&quot; &#60;"},
        // Incomplete or mis-cased entities stay as written.
        {"&lt &gt", "&lt &gt"},
        {"&LT;", "&LT;"},
        // What a replacement produces is not read again.
        {"&lt;gt;", "<gt;"},
        {"&&lt;gt;", "&<gt;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(take_string(sorvane_utils_unescape_xml_string(c.in)), c.out);
    }
}

} // namespace
