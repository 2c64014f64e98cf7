// Deep nesting of every kind: refused with an error of its file when it is deeper than
// the parser's limits, from any thread; carried through merge, resolution, queries and
// the dump when it is just within them.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "mainloop.hpp"
#include "probe.hpp"

namespace {

std::string repeat(const std::string &s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string genie_nested_ifs(int n) {
    std::string out = "def f ()\n";
    for (int i = 1; i <= n; ++i) out += std::string(size_t(i), '\t') + "if a\n";
    return out + std::string(size_t(n) + 1, '\t') + "pass\n";
}

// One kind of nesting: its text at n levels, a depth the parser refuses and one just
// within its limits.
struct Form {
    const char *name;
    const char *extension;
    std::function<std::string(int)> text;
    int refused;
    int accepted;
};

std::string in_method(const std::string &body) { return "void f () { " + body + " }\n"; }

const std::vector<Form> &forms() {
    static const std::vector<Form> all = {
        {"parentheses", "vala", [](int n) { return in_method("var x = " + repeat("(", n) + "1" + repeat(")", n) + ";"); }, 5000, 250},
        {"brackets", "vala", [](int n) { return in_method("var x = " + repeat("a[", n) + "0" + repeat("]", n) + ";"); }, 5000, 250},
        {"initializer braces", "vala", [](int n) { return in_method("int[] x = " + repeat("{", n) + "1" + repeat("}", n) + ";"); }, 5000, 250},
        {"blocks", "vala", [](int n) { return "void f () " + repeat("{", n) + repeat("}", n) + "\n"; }, 5000, 250},
        {"classes", "vala", [](int n) { return repeat("class A { ", n) + repeat("}", n) + "\n"; }, 5000, 250},
        {"template strings", "vala", [](int n) { return in_method("var x = @\"" + repeat("$(a", n) + repeat(")", n) + "\";"); }, 5000, 250},
        {"generic types", "vala", [](int n) { return "class K { " + repeat("A<", n) + "int" + repeat(">", n) + " x; }\n"; }, 5000, 900},
        {"member access chain", "vala", [](int n) { return in_method("var x = a" + repeat(".b", n) + ";"); }, 20000, 900},
        {"binary operator chain", "vala", [](int n) { return in_method("var x = 1" + repeat(" + 1", n) + ";"); }, 20000, 900},
        {"call chain", "vala", [](int n) { return in_method("var x = a" + repeat(" ()", n) + ";"); }, 20000, 900},
        {"prefix operators", "vala", [](int n) { return in_method("var x = " + repeat("!", n) + "a;"); }, 20000, 900},
        {"unbraced ifs", "vala", [](int n) { return in_method(repeat("if (a) ", n) + "x ();"); }, 5000, 450},
        {"else-if chain", "vala", [](int n) { return in_method("if (a) x (); " + repeat("else if (a) x (); ", n)); }, 5000, 450},
        {"lambdas", "vala", [](int n) { return in_method("var x = " + repeat("() => ", n) + "1;"); }, 20000, 900},
        {"conditionals", "vala", [](int n) { return in_method("var x = " + repeat("a ? b : ", n) + "c;"); }, 20000, 900},
        {"assignments", "vala", [](int n) { return in_method(repeat("a = ", n) + "1;"); }, 20000, 900},
        {"Genie indentation", "gs", genie_nested_ifs, 1100, 450},
        {"Genie parentheses", "gs", [](int n) { return "def f ()\n\tvar x = " + repeat("(", n) + "1" + repeat(")", n) + "\n"; }, 5000, 250},
    };
    return all;
}

int size(ValaList *list) { return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0; }

std::vector<std::string> strings(ValaList *list) {
    std::vector<std::string> out;
    for (int i = 0; i < size(list); ++i) {
        char *s = static_cast<char *>(vala_list_get(list, i));
        out.emplace_back(s);
        g_free(s);
    }
    return out;
}

bool mentions_nesting(ValaList *errors) {
    for (const std::string &e : strings(errors))
        if (e.find("too deeply nested") != std::string::npos) return true;
    return false;
}

SorvaneParseResult *parse(const std::string &path, const std::string &text) {
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
    item->content = g_strdup(text.c_str());
    SorvaneParser *parser = sorvane_parser_new_with_source(item);
    SorvaneParseResult *result = sorvane_parser_parse(parser);
    g_object_unref(parser);
    sorvane_source_item_unref(item);
    return result;
}

// A refused text leaves its file known and empty, with the error in its place.
void expect_refused(const Form &form, SorvaneParseResult *result) {
    EXPECT_TRUE(mentions_nesting(result->errors)) << form.name;
    ValaList *files = vala_code_context_get_source_files(result->context);
    ASSERT_EQ(size(files), 1) << form.name;
    auto *file = static_cast<ValaSourceFile *>(vala_list_get(files, 0));
    EXPECT_EQ(size(vala_source_file_get_nodes(file)), 0) << form.name;
    vala_source_file_unref(file);
}

std::string path_of(const Form &form) { return std::string("deep.") + form.extension; }

// Runs work on a thread with a small stack, as a plug-in's worker might have.
void on_small_stack(const std::function<void()> &work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, [](void *p) -> void * {
        (*static_cast<const std::function<void()> *>(p))();
        return nullptr;
    }, const_cast<std::function<void()> *>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// An engine whose runs are counted and whose "file-parsed" results are all kept.
struct RecordingEngine {
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("nesting");
    int ends = 0;
    std::vector<SorvaneParseResult *> results;

    RecordingEngine() {
        g_signal_connect(engine, "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, int *n) { ++*n; }), &ends);
        g_signal_connect(engine, "file-parsed", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *, SorvaneParseResult *r, std::vector<SorvaneParseResult *> *out) {
            out->push_back(static_cast<SorvaneParseResult *>(vala_report_ref(r)));
        }), &results);
    }
    ~RecordingEngine() {
        for (SorvaneParseResult *r : results) vala_report_unref(r);
        g_object_unref(engine);
    }
    RecordingEngine(const RecordingEngine &) = delete;
    RecordingEngine &operator=(const RecordingEngine &) = delete;
};

} // namespace

TEST(Nesting, TooDeepIsRefusedOnAnyThread) {
    for (const Form &form : forms()) {
        std::string text = form.text(form.refused);
        SorvaneParseResult *result = parse(path_of(form), text);
        expect_refused(form, result);
        vala_report_unref(result);

        // A caller's own thread with a small stack is just as safe: the parse, and the
        // release of its result there, never recurse on that stack.
        on_small_stack([&] {
            SorvaneParseResult *r = parse(path_of(form), text);
            expect_refused(form, r);
            vala_report_unref(r);
        });
    }
}

// The engine checks each tree's depth while it parses the next file: every form still
// reaches the editor refused, in queue order, and the model lists nothing of it.
TEST(Nesting, TooDeepIsRefusedByTheEngine) {
    LogCapture capture;
    RecordingEngine run;

    std::vector<std::string> paths, texts;
    for (const Form &form : forms()) {
        paths.push_back(std::string("/deep/") + form.name + "." + form.extension);
        texts.push_back(form.text(form.refused));
        sorvane_completion_engine_queue_sourcefile(run.engine, paths.back().c_str(), texts.back().c_str(), FALSE, FALSE);
    }
    ASSERT_TRUE(run_until([&] { return run.ends > 0; }, 120000));

    std::vector<std::string> order;
    for (SorvaneParseResult *r : run.results)
        if (g_str_has_prefix(r->source_path, "/deep/")) order.push_back(r->source_path);
    EXPECT_EQ(order, paths);
    for (SorvaneParseResult *r : run.results) {
        if (g_str_has_prefix(r->source_path, "/deep/")) {
            EXPECT_TRUE(mentions_nesting(r->errors)) << r->source_path;
        }
    }
    SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(run.engine);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(codedom, paths[i].c_str())) {
            EXPECT_EQ(size(sorvane_source_file_get_symbols(file)), 0) << paths[i];
            sorvane_source_file_unref(file);
        }
        probe::ask_everything(codedom, paths[i].c_str(), texts[i], 1, 20);
    }
}

TEST(Nesting, RefusedTextIsReportedWhereTheNestingGoesTooDeep) {
    // The class body is the first level; the 256th parenthesis is the 257th.
    SorvaneParseResult *result = parse("deep.vala", "class A {\n  int x = " + repeat("(", 300) + ";\n}\n");
    auto errors = strings(result->errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "deep.vala:2.266-2.266: error: too deeply nested: more than 256 levels of brackets\n");
    vala_report_unref(result);

    // Brackets in comments, strings and characters are no nesting.
    std::string quoted = "/* " + repeat("(", 300) + " */\n// " + repeat("[", 300) + "\n" +
                         "const string S = \"" + repeat("{", 300) + "\";\n" +
                         "const string V = \"\"\"" + repeat("(", 300) + "\n" + repeat("(", 300) + "\"\"\";\n" +
                         "const string T = @\"" + repeat("(", 300) + "$(S)\";\n" +
                         "const char C = '(';\n";
    result = parse("quoted.vala", quoted);
    EXPECT_EQ(strings(result->errors), std::vector<std::string>{});
    vala_report_unref(result);
}

// Trees just within the limits go through the whole pipeline: merged, resolved, asked
// about at every place of their deepest line, dumped and freed on the main loop.
TEST(Nesting, DeepestAcceptedTreesServeEveryQuery) {
    LogCapture capture;  // libvala's own complaints about the real bindings
    RecordingEngine run;

    std::vector<std::pair<std::string, std::string>> buffers;
    for (const Form &form : forms()) {
        std::string path = std::string("/deep/") + form.name + "." + form.extension;
        buffers.emplace_back(path, form.text(form.accepted));
        sorvane_completion_engine_queue_sourcefile(run.engine, path.c_str(), buffers.back().second.c_str(), FALSE, FALSE);
    }
    ASSERT_TRUE(run_until([&] { return run.ends > 0; }, 120000));

    SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(run.engine);
    for (const auto &[path, text] : buffers) {
        bool found = false;
        for (SorvaneParseResult *r : run.results) {
            if (path != r->source_path) continue;
            found = true;
            EXPECT_FALSE(mentions_nesting(r->errors)) << path;
        }
        EXPECT_TRUE(found) << path;
        int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
        for (int line : {0, lines / 2, lines - 1}) {
            for (int column : {1, 20, 200, 500, 1000, 2000})
                probe::ask_everything(codedom, path.c_str(), text, line, column);
        }
    }
    probe::dump_quietly(codedom);
}

// A live buffer that turns too deep keeps its previous version in the model, as any
// buffer with syntax errors does, and the error reaches the editor with "file-parsed".
TEST(Nesting, LiveBufferKeepsItsPreviousVersion) {
    LogCapture capture;
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new("nesting");
    int ends = 0;
    g_signal_connect(engine, "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, int *n) { ++*n; }), &ends);
    SorvaneParseResult *last = nullptr;
    g_signal_connect(engine, "file-parsed", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *, SorvaneParseResult *r, SorvaneParseResult **out) {
        if (*out) vala_report_unref(*out);
        *out = static_cast<SorvaneParseResult *>(vala_report_ref(r));
    }), &last);

    sorvane_completion_engine_queue_sourcefile(engine, "/live/kept.vala", "class Kept { void f () {} }\n", FALSE, FALSE);
    ASSERT_TRUE(run_until([&] { return ends == 1; }, 120000));
    std::string deep = "class Kept { void f () { var x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + "; } }\n";
    sorvane_completion_engine_queue_sourcefile(engine, "/live/kept.vala", deep.c_str(), FALSE, FALSE);
    ASSERT_TRUE(run_until([&] { return ends == 2; }, 120000));

    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->source_path, "/live/kept.vala");
    EXPECT_TRUE(mentions_nesting(last->errors));
    SorvaneSymbol *kept = sorvane_code_dom_lookup(sorvane_completion_engine_get_codedom(engine), "Kept.f");
    EXPECT_NE(kept, nullptr);
    if (kept) g_object_unref(kept);
    vala_report_unref(last);
    g_object_unref(engine);
}
