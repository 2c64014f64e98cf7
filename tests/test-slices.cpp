// The engine's long main-loop work in slices: a resolver run and the teardown of a file
// being merged again go on over many main-loop callbacks. Between them the editor may
// query the model, remove a file or drop the engine; the pipeline still merges one
// result at a time, and never starts a merge before the run or teardown before it ends.
//
// A test sets the slices to a few items each (a switch inside the library, so this suite
// links the library's objects), which makes small fixtures go through many slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "mainloop.hpp"
#include "private/slices.hpp"

using Strings = std::vector<std::string>;

namespace {

int count_prefix(const Strings &lines, const std::string &prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

// Buffers that were never saved have no modification time to read; the code DOM says so
// with a critical. Nothing else may complain.
Strings other_criticals(const LogCapture &capture) {
    Strings out;
    for (const std::string &c : capture.criticals())
        if (c.rfind("sourcefile:64: error while updating last modification time", 0) != 0)
            out.push_back(c);
    return out;
}

// Classes whose fields wait for types of `waits_for` (a namespace merged later, or
// never): each is a symbol the resolver visits, and a symbol the teardown takes down.
std::string waiting_text(const std::string &prefix, const std::string &waits_for, int count = 30) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "class " + prefix + std::to_string(i) + " { " + waits_for + ".Thing" +
                std::to_string(i) + " f; " + prefix + std::to_string((i + 1) % count) +
                " next; void m (" + waits_for + ".Thing0 t) {} }\n";
    return text;
}

std::string things_text(const std::string &ns, int count = 30) {
    std::string text = "namespace " + ns + " {\n";
    for (int i = 0; i < count; ++i) text += "  public class Thing" + std::to_string(i) + " { }\n";
    return text + "}\n";
}

// One main-loop iteration at a time, until `done` holds; `between` runs after each
// iteration, as the editor's own work would.
bool step_until(const std::function<bool()> &done,
                const std::function<void()> &between = [] {}, int max_iterations = 400000) {
    for (int i = 0; i < max_iterations && !done(); ++i) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
        between();
    }
    return done();
}

// The stage a pipeline is in, read from its traces: inside a resolver run, or inside the
// teardown of a file being merged again.
struct Stages {
    const LogCapture &capture;
    std::string engine;
    bool resolving() const {
        Strings t = capture.traces();
        return count_prefix(t, "completionengine:446: engine " + engine + ": resolving ast") >
               count_prefix(t, "completionengine:452: engine " + engine + ": resolving ast done");
    }
    bool tearing_down() const {
        Strings t = capture.traces();
        return count_prefix(t, "completionengine:418: engine " + engine + ": removing source") >
               count_prefix(t, "completionengine:423: engine " + engine + ": removing source");
    }
};

struct Engine {
    SorvaneCompletionEngine *engine;
    bool ended = false;
    explicit Engine(const char *id) : engine(sorvane_completion_engine_new(id)) {
        g_signal_connect(engine, "end-parsing",
                         G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *,
                                        bool *done) { *done = true; }),
                         &ended);
    }
    ~Engine() {
        if (engine) g_object_unref(engine);
    }
    SorvaneCodeDom *codedom() const { return sorvane_completion_engine_get_codedom(engine); }
    void buffer(const std::string &path, const std::string &text) {
        ended = false;
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), text.c_str(), FALSE, FALSE);
    }
    bool has_symbol(const std::string &fqn) const {
        SorvaneSymbol *s = sorvane_code_dom_lookup(codedom(), fqn.c_str());
        if (s) g_object_unref(s);
        return s != nullptr;
    }
    // The binding of the first field of `fqn`'s class, or "" when unbound.
    std::string field_binding(const std::string &fqn) const {
        SorvaneSymbol *field = sorvane_code_dom_lookup(codedom(), (fqn + ".f").c_str());
        if (!field) return "(no field)";
        SorvaneDataType *type = sorvane_symbol_get_symbol_type(field);
        SorvaneSymbol *bound = type ? sorvane_data_type_get_symbol(type) : nullptr;
        gchar *name = bound ? sorvane_symbol_get_fully_qualified_name(bound) : nullptr;
        std::string out = name ? name : "";
        g_free(name);
        g_object_unref(field);
        return out;
    }
    // What an editor asks while the model changes: the symbol under a cursor, what is
    // visible there, a dotted path and a file's outline, each walked to the end.
    void query(const std::string &path) const {
        SorvaneCodeDom *dom = codedom();
        for (int line = 1; line <= 30; line += 7) {
            SorvaneSymbol *at = sorvane_code_dom_lookup_symbol_at(dom, path.c_str(), line, 10);
            if (!at) continue;
            if (ValaList *visible = sorvane_code_dom_lookup_visible_symbols_from_symbol(
                    dom, at, "", SORVANE_COMPARE_MODE_START_WITH, SORVANE_CASE_SENSITIVENESS_AUTO))
                vala_iterable_unref(visible);
            SorvaneQueryOptions *options = sorvane_query_options_standard();
            if (SorvaneQueryResult *r = sorvane_code_dom_get_symbol_for_name_and_path(
                    dom, options, "next.f", path.c_str(), line, 10))
                sorvane_query_result_unref(r);
            sorvane_query_options_unref(options);
            g_object_unref(at);
        }
        SorvaneQueryOptions *options = sorvane_query_options_standard();
        if (SorvaneQueryResult *r = sorvane_code_dom_get_symbols_for_path(dom, options, path.c_str()))
            sorvane_query_result_unref(r);
        sorvane_query_options_unref(options);
        // Every symbol on the unresolved list is alive.
        auto *listed = reinterpret_cast<ValaArrayList *>(dom->unresolved_symbols);
        for (int i = 0; listed && i < listed->_size; ++i)
            g_free(sorvane_symbol_get_fully_qualified_name(static_cast<SorvaneSymbol *>(listed->_items[i])));
    }
};

// A few items per slice for the test's span, and the main loop's budget again after.
struct TinySlices {
    explicit TinySlices(int items) { sorvane::set_slice_item_limit(items); }
    ~TinySlices() { sorvane::set_slice_item_limit(0); }
};

// The editor's queries between the slices of resolver runs and teardowns see a model
// that is partly resolved, never a broken one; a merge starts only after the run before
// it has ended; and the model ends as bound as without slices.
TEST(Slices, QueriesBetweenSlicesAndOneMergeAtATime) {
    LogCapture capture;
    Engine e("queries");
    Stages stages{capture, "queries"};
    TinySlices tiny(2);
    e.buffer("/slices/waiting.vala", waiting_text("W", "Later"));
    int resolving = 0, tearing_down = 0;
    auto between = [&] {
        bool r = stages.resolving(), t = stages.tearing_down();
        resolving += r;
        tearing_down += t;
        if (r || t) e.query("/slices/waiting.vala");
    };
    ASSERT_TRUE(step_until([&] { return e.ended; }, between));
    e.buffer("/slices/later.vala", things_text("Later"));
    ASSERT_TRUE(step_until([&] { return e.ended; }, between));
    EXPECT_EQ(e.field_binding("W7"), "Later.Thing7");
    // Merged again: its old version's 30 classes leave in slices, then the run binds
    // the new version's fields.
    e.buffer("/slices/waiting.vala", waiting_text("W", "Later"));
    ASSERT_TRUE(step_until([&] { return e.ended; }, between));
    EXPECT_GT(resolving, 50);
    EXPECT_GT(tearing_down, 10);
    EXPECT_EQ(e.field_binding("W7"), "Later.Thing7");
    EXPECT_EQ(e.field_binding("W29"), "Later.Thing29");

    // Each run and each teardown ends before the next step of the pipeline starts.
    Strings order;
    for (const std::string &t : capture.traces()) {
        for (const char *step : {"completionengine:370", "completionengine:418",
                                 "completionengine:423", "completionengine:427",
                                 "completionengine:446", "completionengine:452"})
            if (t.rfind(step, 0) == 0) order.push_back(step + std::string(":") + t.substr(t.rfind(' ') + 1));
    }
    std::string open;
    for (const std::string &step : order) {
        bool opens = step.rfind("completionengine:446", 0) == 0 || step.rfind("completionengine:418", 0) == 0;
        bool closes = step.rfind("completionengine:452", 0) == 0 || step.rfind("completionengine:423", 0) == 0;
        if (closes) {
            EXPECT_FALSE(open.empty()) << step;
            open.clear();
        } else {
            EXPECT_TRUE(open.empty()) << step << " inside " << open;
            if (opens) open = step;
        }
    }
    EXPECT_EQ(other_criticals(capture), Strings{});
}

// A file removed by the editor between two slices of a run that is visiting its symbols,
// or between two slices of another file's teardown: its symbols leave the model at once
// and the run or teardown goes on without them. Under AddressSanitizer a symbol of it
// read after it went shows.
TEST(Slices, FileRemovedBetweenSlices) {
    LogCapture capture;
    Engine e("removal");
    Stages stages{capture, "removal"};
    TinySlices tiny(1);
    e.buffer("/slices/kept.vala", waiting_text("K", "Never"));
    ASSERT_TRUE(step_until([&] { return e.ended; }));

    // Mid-run: the run after this merge visits the file's 30 waiting classes.
    e.buffer("/slices/doomed.vala", waiting_text("D", "Never"));
    int slices = 0;
    ASSERT_TRUE(step_until([&] { return stages.resolving() && ++slices > 8; }));
    sorvane_completion_engine_remove_source_filename(e.engine, "/slices/doomed.vala");
    EXPECT_FALSE(e.has_symbol("D0"));
    e.query("/slices/kept.vala");
    ASSERT_TRUE(step_until([&] { return e.ended; }, [&] { e.query("/slices/kept.vala"); }));
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(e.has_symbol("D" + std::to_string(i)));
    EXPECT_TRUE(e.has_symbol("K29"));

    // Mid-teardown: kept.vala's old version leaves in slices while doomed.vala goes.
    e.buffer("/slices/doomed.vala", waiting_text("D", "Never"));
    ASSERT_TRUE(step_until([&] { return e.ended; }));
    e.buffer("/slices/kept.vala", waiting_text("K", "Never"));
    slices = 0;
    ASSERT_TRUE(step_until([&] { return stages.tearing_down() && ++slices > 8; }));
    sorvane_completion_engine_remove_source_filename(e.engine, "/slices/doomed.vala");
    // The file being taken down is already out of the code DOM: removing it again is
    // nothing to do.
    sorvane_completion_engine_remove_source_filename(e.engine, "/slices/kept.vala");
    e.query("/slices/kept.vala");
    ASSERT_TRUE(step_until([&] { return e.ended; }, [&] { e.query("/slices/kept.vala"); }));
    EXPECT_FALSE(e.has_symbol("D0"));
    EXPECT_TRUE(e.has_symbol("K0"));
    EXPECT_TRUE(e.has_symbol("K29"));
    EXPECT_EQ(e.field_binding("K3"), "");

    // A run after all that still binds what arrives.
    e.buffer("/slices/never.vala", things_text("Never"));
    ASSERT_TRUE(step_until([&] { return e.ended; }));
    EXPECT_EQ(e.field_binding("K3"), "Never.Thing3");
    EXPECT_EQ(other_criticals(capture), Strings{});
}

// A type that many data types name goes with the old version of its file a few items at
// a time: its referrers let go of it, then its members and its specialized copies go. In
// the middle of that the editor removes the file of the referrers, or drops the engine:
// a referrer or copy that went is not read again.
TEST(Slices, ATypeGoesInSlices) {
    struct Case {
        const char *shared;
        const char *field;  // the type of each user's field
    };
    for (const Case &c : {Case{"class Shared { public int size; }\n", "Shared"},
                          Case{"class Shared<G> { public G first () { return null; } }\n",
                               "Shared<User0>"}})
    for (bool drop_engine : {false, true}) {
        std::string users;
        for (int i = 0; i < 40; ++i)
            users += "class User" + std::to_string(i) + " { " + c.field + " f; }\n";
        LogCapture capture;
        auto *e = new Engine("named");
        Stages stages{capture, "named"};
        TinySlices tiny(1);
        e->buffer("/slices/shared.vala", c.shared);
        e->buffer("/slices/users.vala", users);
        ASSERT_TRUE(step_until([&] { return e->ended; }));
        ASSERT_EQ(e->field_binding("User3"), "Shared");
        e->buffer("/slices/shared.vala", c.shared);
        int slices = 0;
        ASSERT_TRUE(step_until([&] { return stages.tearing_down() && ++slices > 10; }));
        if (drop_engine) {
            gpointer alive = e->engine;
            g_object_add_weak_pointer(G_OBJECT(e->engine), &alive);
            delete e;
            ASSERT_TRUE(run_until([&] { return alive == nullptr; }));
        } else {
            sorvane_completion_engine_remove_source_filename(e->engine, "/slices/users.vala");
            e->query("/slices/shared.vala");
            ASSERT_TRUE(step_until([&] { return e->ended; }, [&] { e->query("/slices/shared.vala"); }));
            EXPECT_FALSE(e->has_symbol("User3"));
            EXPECT_TRUE(e->has_symbol("Shared"));
            // Merged again, the referrers bind to the new version.
            e->buffer("/slices/users.vala", users);
            ASSERT_TRUE(step_until([&] { return e->ended; }));
            EXPECT_EQ(e->field_binding("User3"), "Shared");
            delete e;
        }
        EXPECT_EQ(other_criticals(capture), Strings{}) << c.field << drop_engine;
    }
}

// The symbols on the unresolved list, by name, in list order.
Strings listed_names(const Engine &e) {
    Strings out;
    auto *listed = reinterpret_cast<ValaArrayList *>(e.codedom()->unresolved_symbols);
    for (int i = 0; listed && i < listed->_size; ++i) {
        gchar *name = sorvane_symbol_get_fully_qualified_name(static_cast<SorvaneSymbol *>(listed->_items[i]));
        out.push_back(name ? name : "");
        g_free(name);
    }
    return out;
}

// What a run resolved leaves the unresolved list a few items at a time. The editor
// removes a file of resolved symbols in the middle of that, and merges another, whose
// symbols may take the addresses of those that went: the list comes out as when the
// removal came after the run, and what went is not read again.
TEST(Slices, ResolvedSymbolsLeaveTheListInSlices) {
    const std::string gone = waiting_text("G", "Later"), kept = waiting_text("K", "Later") +
                                                             waiting_text("N", "Never", 5);
    auto merged = [&](Engine &e) {
        e.buffer("/slices/gone.vala", gone);
        e.buffer("/slices/kept.vala", kept);
        ASSERT_TRUE(step_until([&] { return e.ended; }));
    };
    LogCapture capture;
    Strings reference;
    {
        Engine e("whole");
        merged(e);
        e.buffer("/slices/later.vala", things_text("Later"));
        ASSERT_TRUE(step_until([&] { return e.ended; }));
        sorvane_completion_engine_remove_source_filename(e.engine, "/slices/gone.vala");
        e.buffer("/slices/more.vala", waiting_text("M", "Never", 5));
        ASSERT_TRUE(step_until([&] { return e.ended; }));
        reference = listed_names(e);
    }
    ASSERT_FALSE(reference.empty());
    Engine e("leaving");
    Stages stages{capture, "leaving"};
    TinySlices tiny(1);
    merged(e);
    e.buffer("/slices/later.vala", things_text("Later"));
    // The run binds the fields of G and K; once the list shrinks in it, they are leaving.
    std::size_t size = listed_names(e).size(), least = size;
    int shrunk = 0;
    ASSERT_TRUE(step_until([&] {
        if (!stages.resolving()) return false;
        least = std::min(least, listed_names(e).size());
        return least < size && ++shrunk > 3;
    }));
    ASSERT_GT(listed_names(e).size(), reference.size()) << "the removal ended in one slice";
    sorvane_completion_engine_remove_source_filename(e.engine, "/slices/gone.vala");
    e.buffer("/slices/more.vala", waiting_text("M", "Never", 5));
    ASSERT_TRUE(step_until([&] { return e.ended; }, [&] { e.query("/slices/kept.vala"); }));
    EXPECT_EQ(listed_names(e), reference);
    EXPECT_EQ(e.field_binding("K7"), "Later.Thing7");
    EXPECT_FALSE(e.has_symbol("G7"));
    EXPECT_EQ(other_criticals(capture), Strings{});
}

// The editor drops its engine in the middle of a run's slices, or of a teardown's: the
// pipeline finishes the step it is in, the engine goes, and nothing runs for it after.
TEST(Slices, EngineDroppedBetweenSlices) {
    for (bool in_teardown : {false, true}) {
        LogCapture capture;
        auto *e = new Engine("dropped");
        Stages stages{capture, "dropped"};
        TinySlices tiny(1);
        e->buffer("/slices/own.vala", waiting_text("O", "Never"));
        if (in_teardown) {
            ASSERT_TRUE(step_until([&] { return e->ended; }));
            e->buffer("/slices/own.vala", waiting_text("O", "Never"));
        }
        int slices = 0;
        ASSERT_TRUE(step_until([&] {
            return (in_teardown ? stages.tearing_down() : stages.resolving()) && ++slices > 5;
        }));
        gpointer alive = e->engine;
        g_object_add_weak_pointer(G_OBJECT(e->engine), &alive);
        delete e;  // the editor's last reference
        ASSERT_TRUE(run_until([&] { return alive == nullptr; })) << in_teardown;
        size_t after = capture.traces().size();
        for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
        Strings traces = capture.traces();
        for (size_t i = after; i < traces.size(); ++i)
            EXPECT_EQ(traces[i].find("engine dropped"), std::string::npos) << traces[i];
        EXPECT_EQ(other_criticals(capture), Strings{}) << in_teardown;
    }
}

} // namespace
