// The parser: grammars, file kinds, implicit using directive, defines, diagnostics and
// input that is not a program at all.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"

using Strings = std::vector<std::string>;

namespace {

int size(ValaList *list) { return vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)); }

// vala_list_get hands over a copy of each string, so it is freed once its text is in the vector.
Strings strings(ValaList *list) {
    Strings out;
    for (int i = 0; i < size(list); ++i) {
        char *s = static_cast<char *>(vala_list_get(list, i));
        out.emplace_back(s);
        g_free(s);
    }
    return out;
}

// Parses one item and hands back the result; the item may be dropped at once.
struct Parsed {
    // The one reference this object owns, released by the destructor. Construct a Parsed in place
    // and do not copy it, or the same reference would be released twice.
    SorvaneParseResult *result = nullptr;
    // Takes over the caller's reference to the item. Parser and item are both released here, so
    // the accessors below read from the result alone.
    explicit Parsed(SorvaneSourceItem *item) {
        SorvaneParser *parser = sorvane_parser_new_with_source(item);
        result = sorvane_parser_parse(parser);
        g_object_unref(parser);
        sorvane_source_item_unref(item);
    }
    ~Parsed() { vala_report_unref(result); }
    // Borrowed from the context: callers do not release the list, and it must not be used after
    // this object is gone.
    ValaList *files() const { return vala_code_context_get_source_files(result->context); }
    // Returns a new reference that the caller must release with vala_source_file_unref. The list
    // must not be empty, so tests that expect no source check size(files()) instead.
    ValaSourceFile *file() const { return static_cast<ValaSourceFile *>(vala_list_get(files(), 0)); }
    ValaNamespace *root() const { return vala_code_context_get_root(result->context); }
    // Lists only the classes directly in the root namespace, in the order the list holds them; one
    // declared inside "namespace N { }" does not appear.
    Strings class_names() const {
        Strings out;
        ValaList *classes = vala_namespace_get_classes(root());
        for (int i = 0; i < size(classes); ++i) {
            auto *c = static_cast<ValaSymbol *>(vala_list_get(classes, i));
            // The name belongs to the node, so it is copied before the node's reference is
            // dropped.
            out.emplace_back(vala_symbol_get_name(c));
            vala_code_node_unref(c);
        }
        return out;
    }
};

// Makes an item that carries its own text, as an open editor buffer does. The caller owns the
// returned reference and normally passes it straight to Parsed, which releases it.
SorvaneSourceItem *buffer(const char *path, const char *text,
                          SorvaneSourceType type = SORVANE_SOURCE_TYPE_AUTO) {
    SorvaneSourceItem *item = sorvane_source_item_new(path, type);
    item->content = g_strdup(text);
    return item;
}

class TempDir {
public:
    TempDir() {
        char *dir = g_dir_make_tmp("sorvane-test-XXXXXX", nullptr);
        path_ = dir;
        g_free(dir);
    }
    // Empties the directory before removing it, as g_rmdir refuses one that still has entries.
    // Files written by a test must therefore stay directly inside it.
    ~TempDir() {
        GDir *dir = g_dir_open(path_.c_str(), 0, nullptr);
        while (const char *name = g_dir_read_name(dir)) g_remove(file(name).c_str());
        g_dir_close(dir);
        g_rmdir(path_.c_str());
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string write(const std::string &name, const std::string &bytes) const {
        // Writing a std::string puts out its full length, zero bytes included, and the unnamed
        // stream closes the file before its path is returned.
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

private:
    std::string path_;
};

} // namespace

TEST(Parser, LiveBufferIsParsedFromItsText) {
    // The directory does not exist, so the classes can only have come from the item's text. Having
    // that text is also what marks the result as edited.
    Parsed p(buffer("/nonexistent/dir/live.vala", "class A { int x; }\nclass B {}\n"));
    EXPECT_EQ(size(p.files()), 1);
    EXPECT_EQ(p.class_names(), (Strings{"A", "B"}));
    EXPECT_STREQ(p.result->source_path, "/nonexistent/dir/live.vala");
    EXPECT_TRUE(p.result->is_edited);
    EXPECT_FALSE(p.result->is_glib);
    EXPECT_EQ(size(p.result->errors), 0);
}

TEST(Parser, FileOnDiskIsRead) {
    TempDir dir;
    std::string path = dir.write("disk.vala", "namespace N { class C {} }\n");
    Parsed p(sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO));
    ASSERT_EQ(size(p.files()), 1);
    ValaSourceFile *f = p.file();
    EXPECT_STREQ(vala_source_file_get_filename(f), path.c_str());
    EXPECT_EQ(vala_source_file_get_file_type(f), VALA_SOURCE_FILE_TYPE_SOURCE);
    vala_source_file_unref(f);
    EXPECT_FALSE(p.result->is_edited);
}

TEST(Parser, MissingFileWarnsAndGivesAnEmptyResult) {
    LogCapture log;
    // The parse runs inside this constructor, so the log capture has to be declared before it to
    // see the warning.
    Parsed p(sorvane_source_item_new("/nonexistent/missing.vala", SORVANE_SOURCE_TYPE_AUTO));
    EXPECT_EQ(log.warnings(), Strings{"parser:45: file /nonexistent/missing.vala not exists"});
    EXPECT_EQ(size(p.files()), 0);
    // The missing file is reported through the log alone; no diagnostic list of the result
    // mentions it.
    EXPECT_EQ(size(p.result->errors) + size(p.result->warnings) + size(p.result->notes), 0);
    EXPECT_FALSE(p.result->is_edited);
    EXPECT_STREQ(p.result->source_path, "/nonexistent/missing.vala");
}

// A pipe would block the parse until someone writes to it, a device may never end.
TEST(Parser, PipesAndDevicesAreNotRead) {
    gchar *folder = g_dir_make_tmp("sorvane-parser-XXXXXX", nullptr);
    std::string fifo = std::string(folder) + "/pipe.vala";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both paths exist, so they get past the check for a missing file and must be stopped by their
    // kind. If either were opened, the test could hang instead of failing.
    for (const std::string &path : {fifo, std::string("/dev/zero")}) {
        LogCapture log;
        Parsed p(sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO));
        EXPECT_EQ(log.warnings(), Strings{"parser:46: file " + path + " is not a regular file"});
        EXPECT_EQ(size(p.files()), 0);
    }
    g_unlink(fifo.c_str());
    g_rmdir(folder);
    g_free(folder);
}

TEST(Parser, EmptyBufferAddsNoSource) {
    LogCapture log;
    // Empty text is still text: the result counts as edited and nothing is logged, unlike for a
    // missing file, yet no source file is added.
    Parsed p(buffer("/nonexistent/empty.vala", ""));
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(size(p.files()), 0);
    EXPECT_TRUE(p.result->is_edited);
}

TEST(Parser, GrammarAndFileKindFollowTheSourceType) {
    const char *genie = "class Foo\n\tprop x : int\n\tdef run ()\n\t\tpass\n";
    {
        Parsed p(buffer("g.gs", genie));
        EXPECT_EQ(p.class_names(), Strings{"Foo"});
        // The streamed message is evaluated only when the expectation fails, that is when there is
        // at least one error, so the index never meets an empty list.
        EXPECT_EQ(size(p.result->errors), 0) << strings(p.result->errors)[0];
    }
    {
        // The same text through the Vala grammar is a syntax error.
        Parsed p(buffer("g.vala", genie, SORVANE_SOURCE_TYPE_VALA));
        EXPECT_GT(size(p.result->errors), 0);
    }
    {
        // The type is left on automatic here, so it is the .vapi ending that makes this a package
        // file.
        Parsed p(buffer("lib.vapi", "namespace Lib { public class K { public void f (); } }\n"));
        ValaSourceFile *f = p.file();
        EXPECT_EQ(vala_source_file_get_file_type(f), VALA_SOURCE_FILE_TYPE_PACKAGE);
        vala_source_file_unref(f);
        EXPECT_EQ(size(p.result->errors), 0);
    }
    for (SorvaneSourceType type : {SORVANE_SOURCE_TYPE_AUTO, SORVANE_SOURCE_TYPE_UNKNOWN}) {
        SorvaneSourceItem *item = sorvane_source_item_new("x.vala", SORVANE_SOURCE_TYPE_VALA);
        // Set on the field after construction, so the parser meets this value whatever the
        // constructor did with its argument. Both values must fall back to the ending of the path.
        item->source_type = type;
        item->content = g_strdup("class Z {}");
        Parsed p(item);
        EXPECT_EQ(p.class_names(), Strings{"Z"});
        ValaSourceFile *f = p.file();
        EXPECT_EQ(vala_source_file_get_file_type(f), VALA_SOURCE_FILE_TYPE_SOURCE);
        vala_source_file_unref(f);
    }
}

TEST(Parser, ImplicitGLibUsingUnlessGlib) {
    for (bool is_glib : {false, true}) {
        SorvaneSourceItem *item = buffer("u.vala", "class A {}");
        // The flag has two effects checked below: it is passed on to the result, and it suppresses
        // the using directive that would otherwise be added, giving none instead of one.
        item->is_glib = is_glib;
        Parsed p(item);
        EXPECT_EQ(p.result->is_glib, is_glib);
        ValaSourceFile *f = p.file();
        ValaList *usings = vala_source_file_get_current_using_directives(f);
        ASSERT_EQ(size(usings), is_glib ? 0 : 1);
        if (!is_glib) {
            auto *u = static_cast<ValaUsingDirective *>(vala_list_get(usings, 0));
            EXPECT_STREQ(vala_symbol_get_name(vala_using_directive_get_namespace_symbol(u)), "GLib");
            vala_code_node_unref(u);
        }
        vala_source_file_unref(f);
    }
}

TEST(Parser, ConditionalCompilationSymbols) {
    // GLIB_2_18 .. GLIB_2_48 and VALA_0_14 .. VALA_0_56 are defined by libvala itself.
    Parsed p(buffer("defs.vala",
                    "#if VALA_0_12\nclass V12 {}\n#endif\n"
                    "#if GLIB_2_16\nclass G16 {}\n#endif\n"
                    "#if GLIB_2_48\nclass G48 {}\n#endif\n"
                    "#if GLIB_2_50\nclass G50 {}\n#endif\n"
                    "#if GOBJECT\nclass GObj {}\n#endif\n"
                    "#if POSIX\nclass Posix {}\n#endif\n"));
    // Each class name shows whether its symbol was defined. GLIB_2_50 is just past the highest
    // defined GLib version and POSIX is not set beside GOBJECT, so G50 and Posix must be missing.
    EXPECT_EQ(p.class_names(), (Strings{"V12", "G16", "G48", "GObj"}));
}

TEST(Parser, SyntaxErrorsAreRecordedAsLines) {
    Parsed p(buffer("bad.vala", "class A {\n  void f ( {\n}\n"));
    Strings errors = strings(p.result->errors);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(errors.empty());
    for (const std::string &line : errors) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(line.rfind("bad.vala:", 0), 0u) << line;
        EXPECT_NE(line.find(": error: "), std::string::npos) << line;
        EXPECT_EQ(line.back(), '\n');
    }
}

TEST(Parser, DiagnosticWithoutPlaceIsCountedNotListed) {
    SorvaneParseResult *result = sorvane_parse_result_new();
    // A parse result is itself a ValaReport, so diagnostics can be fed to it directly without
    // running a parser.
    ValaReport *report = reinterpret_cast<ValaReport *>(result);
    vala_report_set_enable_warnings(report, FALSE);
    vala_report_err(report, nullptr, "nowhere");
    vala_report_warn(report, nullptr, "nowhere");
    vala_report_note(report, nullptr, "nowhere");
    EXPECT_EQ(vala_report_get_errors(report), 1);
    // The lists hold lines that begin with a file and position. With a null source reference there
    // is none to write, so the error shows up in the count alone.
    EXPECT_EQ(size(result->errors) + size(result->warnings) + size(result->notes), 0);
    vala_report_unref(result);
}

TEST(Parser, NullArgumentsAndSourcelessParser) {
    LogCapture log;
    EXPECT_EQ(sorvane_parser_new_with_source(nullptr), nullptr);
    EXPECT_EQ(sorvane_parser_parse(nullptr), nullptr);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_parser_construct_with_source: assertion 'source_item != NULL' failed",
                       "sorvane_parser_parse: assertion 'self != NULL' failed"}));
    // A parser without a source still returns a result, but its context is null. Parsed is not
    // used here because its accessors need a context.
    SorvaneParser *parser = sorvane_parser_new();
    SorvaneParseResult *result = sorvane_parser_parse(parser);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->context, nullptr);
    EXPECT_EQ(size(result->errors), 0);
    vala_report_unref(result);
    g_object_unref(parser);
}

// Input that is no program parses to a result, with errors where there are errors,
// and never crashes or hangs.
TEST(Parser, HostileInputParsesToAResult) {
    TempDir dir;
    // The explicit length keeps the zero bytes; without it the string would end after 7 bytes. The
    // literal is split after \x7f because the E that follows would be read as another hex digit.
    std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24);
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(42);
    std::string noise;
    for (int i = 0; i < 64 * 1024; ++i) noise.push_back(char(random() & 0xff));
    std::string big;
    // Whole declarations are appended until the text reaches 10 MiB, so it never ends in the
    // middle of one and stays valid.
    for (int i = 0; big.size() < 10 * 1024 * 1024; ++i)
        big += "public const int C" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // The order matters: the check below picks out the valid file by its index, 2.
    std::string paths[] = {dir.write("binary.vala", binary), dir.write("noise.vala", noise),
                           dir.write("big.vapi", big), dir.write("unclosed.vala", "/* class A {")};
    for (const std::string &path : paths) {
        Parsed p(sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO));
        EXPECT_NE(p.result->context, nullptr) << path;
        // The large file is only big and must parse without errors; the other three are broken and
        // must each report at least one.
        if (path != paths[2]) EXPECT_GT(size(p.result->errors), 0) << path;
        else EXPECT_EQ(size(p.result->errors), 0);
    }
}
