// The completion engine: queueing, the parser thread, the results handler, the merge
// pipeline and its signals, destruction while parsing, and input that is not a program.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <utime.h>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "mainloop.hpp"

using Strings = std::vector<std::string>;

namespace {

// A list that owns source items, as an editor passes to queue_sources.
ValaList *new_item_list() {
    return reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_SOURCE_ITEM, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_item_ref),
        sorvane_source_item_unref, g_direct_equal));
}

int size(ValaList *list) { return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0; }

const char *glib_vapi() { return "/usr/share/vala-0.56/vapi/glib-2.0.vapi"; }
const char *gobject_vapi() { return "/usr/share/vala-0.56/vapi/gobject-2.0.vapi"; }

// Runs the loop for a while, for the checks that something does NOT happen.
void run_for(int ms) {
    bool expired = false;
    g_timeout_add(ms, [](gpointer p) -> gboolean {
        *static_cast<bool *>(p) = true;
        return G_SOURCE_REMOVE;
    }, &expired);
    while (!expired) g_main_context_iteration(nullptr, TRUE);
}

// Records the engine's signals as lines: "begin", "end", "removed PATH", "parsed PATH".
struct Recorder {
    SorvaneCompletionEngine *engine;
    Strings events;
    int ends = 0;
    bool argument_is_engine = true;
    std::vector<SorvaneParseResult *> results;  // one reference each

    explicit Recorder(SorvaneCompletionEngine *e) : engine(e) {
        g_signal_connect(e, "begin-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *self, SorvaneCompletionEngine *arg, Recorder *r) {
            r->argument_is_engine &= self == arg;
            r->events.push_back("begin");
        }), this);
        g_signal_connect(e, "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *self, SorvaneCompletionEngine *arg, Recorder *r) {
            r->argument_is_engine &= self == arg;
            r->events.push_back("end");
            ++r->ends;
        }), this);
        g_signal_connect(e, "file-removed", G_CALLBACK(+[](SorvaneCompletionEngine *self, SorvaneCompletionEngine *arg, const char *path, Recorder *r) {
            r->argument_is_engine &= self == arg;
            r->events.push_back(std::string("removed ") + path);
        }), this);
        g_signal_connect(e, "file-parsed", G_CALLBACK(+[](SorvaneCompletionEngine *self, SorvaneCompletionEngine *arg, const char *path, SorvaneParseResult *result, Recorder *r) {
            r->argument_is_engine &= self == arg && g_strcmp0(path, result->source_path) == 0;
            r->events.push_back(std::string("parsed ") + path);
            r->results.push_back(static_cast<SorvaneParseResult *>(vala_report_ref(result)));
        }), this);
    }
    ~Recorder() {
        g_signal_handlers_disconnect_by_data(engine, this);
        for (SorvaneParseResult *r : results) vala_report_unref(r);
    }
    // Waits for the next "end-parsing".
    bool wait_end() {
        int before = ends;
        return run_until([&] { return ends > before; });
    }
    SorvaneParseResult *last_result(const std::string &path) const {
        for (auto it = results.rbegin(); it != results.rend(); ++it)
            if (path == (*it)->source_path) return *it;
        return nullptr;
    }
    void clear() {
        events.clear();
        for (SorvaneParseResult *r : results) vala_report_unref(r);
        results.clear();
    }
    // The events without the implicit glib packages.
    Strings own_events() const {
        Strings out;
        for (const std::string &e : events)
            if (e.find("/usr/share/") == std::string::npos) out.push_back(e);
        return out;
    }
};

struct EngineHolder {
    SorvaneCompletionEngine *engine;
    explicit EngineHolder(const char *id = "test") : engine(sorvane_completion_engine_new(id)) {}
    ~EngineHolder() {
        if (engine) g_object_unref(engine);
    }
    SorvaneCodeDom *codedom() const { return sorvane_completion_engine_get_codedom(engine); }
    bool has_symbol(const char *fqn) const {
        SorvaneSymbol *s = sorvane_code_dom_lookup(codedom(), fqn);
        if (s) g_object_unref(s);
        return s != nullptr;
    }
    bool has_file(const std::string &path) const {
        SorvaneSourceFile *f = sorvane_code_dom_lookup_source_file(codedom(), path.c_str());
        if (f) sorvane_source_file_unref(f);
        return f != nullptr;
    }
    void buffer(const std::string &path, const std::string &text) {
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), text.c_str(), FALSE, FALSE);
    }
    void file(const std::string &path) {
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), nullptr, FALSE, FALSE);
    }
};

int count_prefix(const Strings &lines, const std::string &prefix) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

// Buffers that were never saved have no modification time to read: the code DOM says so
// with a critical each time it registers one (an earlier version traced it instead).
// Those are expected; nothing else is.
bool unsaved_time(const std::string &c) {
    return c.rfind("sourcefile:64: error while updating last modification time", 0) == 0;
}
Strings other_criticals(const LogCapture &capture) {
    Strings out;
    for (const std::string &c : capture.criticals())
        if (!unsaved_time(c)) out.push_back(c);
    return out;
}

bool contains(const Strings &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A scratch directory removed with its files at the end of the test.
struct TempDir {
    std::string path;
    std::vector<std::string> files;
    TempDir() {
        char *p = g_dir_make_tmp("sorvane-engine-XXXXXX", nullptr);
        path = p;
        g_free(p);
    }
    ~TempDir() {
        for (auto it = files.rbegin(); it != files.rend(); ++it) g_remove(it->c_str());
        g_rmdir(path.c_str());
    }
    std::string write(const std::string &name, const std::string &text) {
        std::string full = path + "/" + name;
        std::ofstream(full, std::ios::binary) << text;
        if (std::find(files.begin(), files.end(), full) == files.end()) files.push_back(full);
        return full;
    }
    std::string make_dir(const std::string &name) {
        std::string full = path + "/" + name;
        g_mkdir(full.c_str(), 0700);
        files.push_back(full);
        return full;
    }
    // Moves the file's modification time, as a later save would.
    void touch(const std::string &full, int seconds_later) {
        GStatBuf st;
        g_stat(full.c_str(), &st);
        struct utimbuf times = {st.st_atime, st.st_mtime + seconds_later};
        g_utime(full.c_str(), &times);
    }
};

// Every test engine loads the real glib bindings on its first queueing; one engine with
// them already merged serves the tests that only look at their own sources.
class Engine : public testing::Test {
protected:
    static EngineHolder *shared;
    static void SetUpTestSuite() {
        shared = new EngineHolder("shared");
        Recorder r(shared->engine);
        LogCapture capture;  // libvala's own messages about the real bindings
        shared->buffer("warm.vala", "class Warm {}\n");
        ASSERT_TRUE(r.wait_end());
    }
    static void TearDownTestSuite() {
        LogCapture capture;
        delete shared;
        shared = nullptr;
    }
};
EngineHolder *Engine::shared = nullptr;

} // namespace

TEST_F(Engine, ConstructionAndProperties) {
    SorvaneCompletionEngine *engine = sorvane_completion_engine_new(nullptr);
    EXPECT_STREQ(engine->id, "");
    EXPECT_FALSE(sorvane_completion_engine_get_is_parsing(engine));
    ASSERT_NE(sorvane_completion_engine_get_codedom(engine), nullptr);
    double parse = -1, merge = -1, resolve = -1;
    sorvane_completion_engine_get_timings(engine, &parse, &merge, &resolve);
    EXPECT_EQ(parse + merge + resolve, 0);

    gboolean is_parsing = TRUE;
    SorvaneCodeDom *codedom = nullptr;
    g_object_get(engine, "is-parsing", &is_parsing, "codedom", &codedom, nullptr);
    EXPECT_FALSE(is_parsing);
    EXPECT_EQ(codedom, sorvane_completion_engine_get_codedom(engine));
    sorvane_code_dom_unref(codedom);

    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(engine), "codedom");
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->flags & G_PARAM_WRITABLE, 0);
    EXPECT_EQ(spec->value_type, SORVANE_TYPE_CODE_DOM);
    for (const char *name : {"begin-parsing", "end-parsing", "file-removed", "file-parsed"}) {
        GSignalQuery query;
        g_signal_query(g_signal_lookup(name, SORVANE_TYPE_COMPLETION_ENGINE), &query);
        EXPECT_EQ(query.signal_flags & G_SIGNAL_RUN_LAST, G_SIGNAL_RUN_LAST) << name;
        EXPECT_EQ(query.param_types[0], SORVANE_TYPE_COMPLETION_ENGINE) << name;
    }

    {
        LogCapture capture;
        g_object_unref(engine);  // never queued: no thread, nothing to join
        EXPECT_EQ(capture.traces(), (Strings{"completionengine:68: Completion  destroy",
                                             "codedom:36: CodeDom destroy",
                                             "codedom:43: CodeDom destroyed",
                                             "completionengine:81: Completion  destroyed"}));
    }
}

TEST_F(Engine, NullArgumentsAreRefused) {
    SorvaneCompletionEngine *e = shared->engine;
    SorvaneSourceItem *item = sorvane_source_item_new("x.vala", SORVANE_SOURCE_TYPE_AUTO);
    ValaList *list = reinterpret_cast<ValaList *>(
        vala_array_list_new(G_TYPE_POINTER, nullptr, nullptr, g_direct_equal));
    struct Case {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { sorvane_completion_engine_add_vapi_dir(nullptr, "d"); }, "sorvane_completion_engine_add_vapi_dir: assertion 'self != NULL' failed"},
        {[&] { sorvane_completion_engine_add_vapi_dir(e, nullptr); }, "sorvane_completion_engine_add_vapi_dir: assertion 'path != NULL' failed"},
        {[&] { sorvane_completion_engine_remove_vapi_dir(e, nullptr); }, "sorvane_completion_engine_remove_vapi_dir: assertion 'path != NULL' failed"},
        {[&] { sorvane_completion_engine_queue_source(e, nullptr); }, "sorvane_completion_engine_queue_source: assertion 'item != NULL' failed"},
        {[&] { sorvane_completion_engine_queue_source(nullptr, item); }, "sorvane_completion_engine_queue_source: assertion 'self != NULL' failed"},
        {[&] { sorvane_completion_engine_queue_sourcefile(e, nullptr, "", FALSE, FALSE); }, "sorvane_completion_engine_queue_sourcefile: assertion 'path != NULL' failed"},
        {[&] { sorvane_completion_engine_queue_sourcefiles(e, nullptr, nullptr, FALSE, FALSE); }, "sorvane_completion_engine_queue_sourcefiles: assertion 'paths != NULL' failed"},
        {[&] { EXPECT_FALSE(sorvane_completion_engine_queue_sources(e, nullptr, FALSE)); }, "sorvane_completion_engine_queue_sources: assertion 'sources != NULL' failed"},
        {[&] { EXPECT_FALSE(sorvane_completion_engine_queue_sources(nullptr, list, FALSE)); }, "sorvane_completion_engine_queue_sources: assertion 'self != NULL' failed"},
        {[&] { sorvane_completion_engine_remove_source_filename(e, nullptr); }, "sorvane_completion_engine_remove_source_filename: assertion 'source_path != NULL' failed"},
        {[&] { EXPECT_FALSE(sorvane_completion_engine_get_is_parsing(nullptr)); }, "sorvane_completion_engine_get_is_parsing: assertion 'self != NULL' failed"},
        {[&] { EXPECT_EQ(sorvane_completion_engine_get_codedom(nullptr), nullptr); }, "sorvane_completion_engine_get_codedom: assertion 'self != NULL' failed"},
    };
    for (const Case &c : cases) {
        LogCapture capture;
        c.call();
        EXPECT_EQ(capture.criticals(), Strings{c.message});
    }
    vala_iterable_unref(list);
    sorvane_source_item_unref(item);
    run_for(50);
}

// A list that holds a null where an item belongs: the hole is refused, the rest queued.
TEST_F(Engine, NullItemInTheList) {
    EngineHolder &h = *shared;
    Recorder r(h.engine);
    ValaList *list = new_item_list();
    SorvaneSourceItem *item = sorvane_source_item_new("after-hole.vala", SORVANE_SOURCE_TYPE_AUTO);
    item->content = g_strdup("class AfterHole {}\n");
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), nullptr);
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
    {
        LogCapture capture;
        sorvane_completion_engine_queue_sources(h.engine, list, FALSE);
        EXPECT_EQ(capture.criticals(), Strings{"sorvane_completion_engine_queue_sources: assertion 'item != NULL' failed"});
    }
    {
        LogCapture capture; // the buffer was never saved: its time is unreadable
        ASSERT_TRUE(r.wait_end());
        EXPECT_EQ(other_criticals(capture), Strings{});
    }
    EXPECT_TRUE(h.has_symbol("AfterHole"));
    sorvane_completion_engine_remove_source_filename(h.engine, "after-hole.vala");
    sorvane_source_item_unref(item);
    vala_iterable_unref(list);
}

TEST_F(Engine, VapiDirectories) {
    SorvaneCompletionEngine *e = shared->engine;
    sorvane_completion_engine_add_vapi_dir(e, "/a");
    sorvane_completion_engine_add_vapi_dir(e, "/a");  // duplicates are kept
    sorvane_completion_engine_remove_vapi_dir(e, "/a");
    sorvane_completion_engine_remove_vapi_dir(e, "/a");
    LogCapture capture;
    sorvane_completion_engine_remove_vapi_dir(e, "/a");
    EXPECT_EQ(capture.warnings(), Strings{"completionengine:99: remove_vapi_dir: vapidir /a not found"});
}

// The first queueing puts the glib bindings in front of the caller's items, in the
// caller's own list; duplicates by path are queued once; later calls add none.
TEST_F(Engine, FirstQueueingAddsTheGlibPackages) {
    EngineHolder h;
    ValaList *sources = new_item_list();
    SorvaneSourceItem *mine = sorvane_source_item_new("mine.vala", SORVANE_SOURCE_TYPE_AUTO);
    mine->content = g_strdup("class Mine {}\n");
    vala_collection_add(reinterpret_cast<ValaCollection *>(sources), mine);
    vala_collection_add(reinterpret_cast<ValaCollection *>(sources), mine);

    LogCapture capture;
    Recorder r(h.engine);
    EXPECT_FALSE(sorvane_completion_engine_queue_sources(h.engine, sources, FALSE));
    Strings paths;
    for (int i = 0; i < size(sources); ++i) {
        auto *item = static_cast<SorvaneSourceItem *>(vala_list_get(sources, i));
        paths.push_back(sorvane_source_item_get_path(item));
        if (i < 3) {
            EXPECT_TRUE(item->is_glib);
        }
        sorvane_source_item_unref(item);
    }
    EXPECT_EQ(paths, (Strings{gobject_vapi(), glib_vapi(), glib_vapi(), "mine.vala", "mine.vala"}));

    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", std::string("parsed ") + gobject_vapi(),
                                 std::string("parsed ") + glib_vapi(), "parsed mine.vala", "end"}));
    EXPECT_TRUE(r.argument_is_engine);
    EXPECT_TRUE(h.has_symbol("GLib.Object"));
    EXPECT_TRUE(h.has_symbol("Mine"));
    // The run's work is accounted for; the glib binding alone takes measurable time.
    double parse = 0, merge = 0, resolve = 0;
    sorvane_completion_engine_get_timings(h.engine, &parse, &merge, &resolve);
    EXPECT_GT(parse, 0);
    EXPECT_GT(merge, 0);
    EXPECT_GT(resolve, 0);
    sorvane_completion_engine_get_timings(h.engine, nullptr, nullptr, nullptr);

    // A later call adds no glib item.
    vala_collection_clear(reinterpret_cast<ValaCollection *>(sources));
    vala_collection_add(reinterpret_cast<ValaCollection *>(sources), mine);
    EXPECT_FALSE(sorvane_completion_engine_queue_sources(h.engine, sources, FALSE));
    EXPECT_EQ(size(sources), 1);
    vala_iterable_unref(sources);
    sorvane_source_item_unref(mine);
    ASSERT_TRUE(r.wait_end());

    Strings traces = capture.traces();
    EXPECT_TRUE(contains(traces, "completionengine:270: engine test: queued 3"));
    EXPECT_EQ(count_prefix(traces, "completionengine:256: engine test: parser thread *** starting"), 2);
}

// A changed buffer replaces its previous version; a buffer with syntax errors keeps it;
// a new path with errors is merged all the same.
TEST_F(Engine, LiveBuffers) {
    EngineHolder &h = *shared;
    Recorder r(h.engine);
    LogCapture all;
    h.buffer("live.vala", "class LiveOne {}\n");
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "parsed live.vala", "end"}));
    EXPECT_TRUE(h.has_symbol("LiveOne"));
    EXPECT_EQ(r.last_result("live.vala")->context, nullptr);  // merged: the tree is released

    r.clear();
    h.buffer("live.vala", "class LiveTwo {}\n");
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "removed live.vala", "parsed live.vala", "end"}));
    EXPECT_FALSE(h.has_symbol("LiveOne"));
    EXPECT_TRUE(h.has_symbol("LiveTwo"));

    r.clear();
    {
        LogCapture capture;
        h.buffer("live.vala", "class LiveThree { void m ( }\n");
        ASSERT_TRUE(r.wait_end());
        EXPECT_TRUE(contains(capture.traces(),
                             "completionengine:392: engine shared: source (live buffer) with errors "
                             "mantaining the previous parsing: live.vala"));
    }
    EXPECT_EQ(r.events, (Strings{"begin", "parsed live.vala", "end"}));
    EXPECT_TRUE(h.has_symbol("LiveTwo"));
    EXPECT_FALSE(h.has_symbol("LiveThree"));
    EXPECT_NE(r.last_result("live.vala")->context, nullptr);  // kept, not merged

    r.clear();
    {
        LogCapture capture;
        h.buffer("broken-new.vala", "class BrokenNew { void m ( }\n");
        ASSERT_TRUE(r.wait_end());
    }
    EXPECT_EQ(r.events, (Strings{"begin", "parsed broken-new.vala", "end"}));
    EXPECT_TRUE(h.has_file("broken-new.vala"));
    EXPECT_EQ(other_criticals(all), Strings{});
}

// Files on disk: unchanged ones are skipped at queueing, a later save is merged, and a
// forced re-parse of an unchanged file only reports it.
TEST_F(Engine, FilesOnDisk) {
    EngineHolder &h = *shared;
    TempDir dir;
    std::string path = dir.write("disk.vala", "class DiskOne {}\n");
    Recorder r(h.engine);
    h.file(path);
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "parsed " + path, "end"}));
    EXPECT_TRUE(h.has_symbol("DiskOne"));

    r.clear();
    {
        LogCapture capture;
        h.file(path);
        run_for(400);
        EXPECT_TRUE(contains(capture.traces(), "completionengine:150: engine shared: skip unchanged source " + path));
    }
    EXPECT_EQ(r.events, Strings{});

    // Saved again: the queueing sees the new time, and the merge must not conclude from
    // its own second look that nothing changed.
    dir.write("disk.vala", "class DiskTwo {}\n");
    dir.touch(path, 10);
    h.file(path);
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "removed " + path, "parsed " + path, "end"}));
    EXPECT_FALSE(h.has_symbol("DiskOne"));
    EXPECT_TRUE(h.has_symbol("DiskTwo"));

    // Forced past the check, an unchanged file is parsed, reported, and not merged.
    r.clear();
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
    ValaList *list = new_item_list();
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
    sorvane_completion_engine_queue_sources(h.engine, list, TRUE);
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "parsed " + path, "end"}));
    EXPECT_NE(r.last_result(path)->context, nullptr);
    EXPECT_TRUE(h.has_symbol("DiskTwo"));
    vala_iterable_unref(list);
    sorvane_source_item_unref(item);

    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

TEST_F(Engine, RemoveSourceFilename) {
    EngineHolder &h = *shared;
    Recorder r(h.engine);
    {
        LogCapture capture;
        h.buffer("gone.vala", "namespace Gone { class K {} }\n");
        ASSERT_TRUE(r.wait_end());
        EXPECT_EQ(other_criticals(capture), Strings{});
    }
    ASSERT_TRUE(h.has_symbol("Gone.K"));

    r.clear();
    std::vector<std::string> order;
    {
        LogCapture capture;
        sorvane_completion_engine_remove_source_filename(h.engine, "gone.vala");
        Strings traces = capture.traces();
        EXPECT_EQ(traces.front(), "completionengine:216: engine shared: removing source gone.vala");
        EXPECT_EQ(count_prefix(traces, "completionengine:226: engine shared: removing source gone.vala done "), 1);
        EXPECT_TRUE(capture.criticals().empty());
    }
    EXPECT_EQ(r.events, Strings{"removed gone.vala"});
    EXPECT_FALSE(h.has_symbol("Gone.K"));
    EXPECT_FALSE(h.has_file("gone.vala"));

    // A path the code DOM does not hold: nothing to remove and nothing to report.
    r.clear();
    {
        LogCapture capture;
        sorvane_completion_engine_remove_source_filename(h.engine, "gone.vala");
        sorvane_completion_engine_remove_source_filename(h.engine, "never-seen.vala");
        EXPECT_TRUE(capture.criticals().empty());
        EXPECT_TRUE(capture.warnings().empty());
    }
    EXPECT_EQ(r.events, Strings{});
}

// Input that is no program: each gives at most the parser's own message, and the engine
// goes on serving the next source.
TEST_F(Engine, BadInput) {
    EngineHolder &h = *shared;
    TempDir dir;
    std::string missing = dir.path + "/missing.vala";
    std::string binary = dir.write("binary.vala", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\xfe\x80\x81{}\"", 17));
    std::string directory = dir.make_dir("folder.vala");
    struct Case {
        std::string label;
        std::function<void()> queue;
        Strings events;       // own events between begin and end
        Strings warnings;
    } cases[] = {
        {"missing file", [&] { h.file(missing); }, {}, {"parser:45: file " + missing + " not exists"}},
        {"empty buffer", [&] { h.buffer("empty.vala", ""); }, {}, {}},
        {"binary file", [&] { h.file(binary); }, {"parsed " + binary}, {}},
        // libvala cannot map it and says so on stderr; what remains is an empty source.
        {"directory", [&] { h.file(directory); }, {"parsed " + directory}, {}},
    };
    for (const Case &c : cases) {
        Recorder r(h.engine);
        LogCapture capture;
        c.queue();
        h.buffer("after.vala", "class After" + std::to_string(&c - cases) + " {}\n");
        ASSERT_TRUE(r.wait_end()) << c.label;
        Strings expected = {"begin"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        expected.push_back("parsed after.vala");
        Strings seen = r.events;
        seen.erase(std::remove_if(seen.begin(), seen.end(), [](const std::string &e) { return e == "removed after.vala"; }), seen.end());
        expected.push_back("end");
        EXPECT_EQ(seen, expected) << c.label;
        EXPECT_EQ(capture.warnings(), c.warnings) << c.label;
        EXPECT_EQ(other_criticals(capture), Strings{}) << c.label;
        EXPECT_TRUE(h.has_symbol(("After" + std::to_string(&c - cases)).c_str())) << c.label;
    }
}

namespace {

// Waits until a trace with that prefix has been captured.
bool wait_trace(const LogCapture &capture, const std::string &prefix) {
    return run_until([&] { return count_prefix(capture.traces(), prefix) > 0; });
}

// How many results the parser thread parses ahead before the main loop takes its first
// one (the bank; small files never reach its bound on text).
constexpr int kBankBeforeFirstTake = 256;

// With the main loop not running: waits until the parses begun whose traces start with
// `started` fill the bank, and a while longer, in which one more would show. Returns how
// many began.
int parses_begun_with_bank_full(const LogCapture &capture, const std::string &started) {
    for (int i = 0; i < 20000 && count_prefix(capture.traces(), started) < kBankBeforeFirstTake; ++i)
        g_usleep(1000);
    g_usleep(200 * 1000);
    return count_prefix(capture.traces(), started);
}

} // namespace

// Work queued while the thread parses goes to the same thread in a further batch.
TEST(EngineThread, QueueingWhileParsingFeedsTheRunningThread) {
    EngineHolder h("t");
    Recorder r(h.engine);
    LogCapture capture;
    h.buffer("first.vala", "class First {}\n");
    ASSERT_TRUE(wait_trace(capture, "completionengine:278: engine t: parsing source: "));
    h.buffer("second.vala", "class Second {}\n");
    ASSERT_TRUE(r.wait_end());
    Strings traces = capture.traces();
    EXPECT_EQ(count_prefix(traces, "completionengine:256: engine t: parser thread *** starting"), 1);
    EXPECT_TRUE(contains(traces, "completionengine:270: engine t: queued 3"));
    EXPECT_TRUE(contains(traces, "completionengine:270: engine t: queued 1"));
    EXPECT_EQ(r.own_events(), (Strings{"begin", "parsed first.vala", "parsed second.vala", "end"}));
    EXPECT_TRUE(h.has_symbol("Second"));
}

// Destruction while the thread parses waits for the batch, discards what is still
// queued, releases the results already pushed, and leaves no handler behind.
TEST(EngineThread, DestroyWhileParsing) {
    LogCapture capture;
    auto *h = new EngineHolder("d");
    Recorder *r = new Recorder(h->engine);
    h->buffer("taken.vala", "class Taken {}\n");
    ASSERT_TRUE(wait_trace(capture, "completionengine:278: engine d: parsing source: "));
    h->buffer("waiting.vala", "class Waiting {}\n");
    delete r;
    delete h;
    run_for(400);  // a handler left behind would run on a freed engine here
    Strings traces = capture.traces();
    auto at = [&](const std::string &prefix) {
        for (size_t i = 0; i < traces.size(); ++i)
            if (traces[i].rfind(prefix, 0) == 0) return int(i);
        return -1;
    };
    EXPECT_GE(at("completionengine:73: join the parser thread before exit"), 0);
    EXPECT_LT(at("completionengine:73: join"), at("completionengine:311: engine d: parser thread *** exiting"));
    EXPECT_LT(at("completionengine:311: engine d"), at("completionengine:81: Completion d destroyed"));
    EXPECT_EQ(at("completionengine:278: engine d: parsing source: waiting.vala"), -1);
    EXPECT_EQ(at("completionengine:370: engine d"), -1);
}

// The parser thread waits while results are pending, so that the trees of a whole
// project are not all held at once; the main loop takes them on as before. Until the
// loop takes the first one (which waits out its delay) it may run further ahead.
TEST(EngineThread, ParserWaitsWhileResultsPileUp) {
    LogCapture capture;
    EngineHolder h("w");
    Recorder r(h.engine);
    const int buffers = 264;
    for (int i = 0; i < buffers; ++i)
        h.buffer("w" + std::to_string(i) + ".vala", "class W" + std::to_string(i) + " {}\n");
    const std::string started = "completionengine:278: engine w: parsing source: ";
    // Without the main loop nothing is taken: the thread stops after the 256th result
    // (glib, gobject and 254 buffers), however long it is given.
    EXPECT_EQ(parses_begun_with_bank_full(capture, started), kBankBeforeFirstTake);
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(count_prefix(capture.traces(), started), buffers + 2);
    Strings expected{"begin"};
    for (int i = 0; i < buffers; ++i) expected.push_back("parsed w" + std::to_string(i) + ".vala");
    expected.push_back("end");
    EXPECT_EQ(r.own_events(), expected);
}

// Large texts fill the queue sooner: the thread also waits while the results pending
// were parsed from 1 MiB of text or more (before the first take), so a project of large
// binding files does not hold 256 of their trees.
TEST(EngineThread, ParserWaitsForRoomByTextLength) {
    LogCapture capture;
    EngineHolder h("t");
    Recorder r(h.engine);
    const int buffers = 3;
    const std::string blanks((std::size_t(1) << 20) + 4096, ' ');
    for (int i = 0; i < buffers; ++i)
        h.buffer("t" + std::to_string(i) + ".vala", "class T" + std::to_string(i) + " {}\n" + blanks);
    const std::string started = "completionengine:278: engine t: parsing source: t";
    for (int i = 0; i < 4000 && count_prefix(capture.traces(), started) < 1; ++i) g_usleep(1000);
    g_usleep(300 * 1000);
    EXPECT_EQ(count_prefix(capture.traces(), started), 1);
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(count_prefix(capture.traces(), started), buffers);
}

// A result is handed over whole: once the main loop has it, the parser thread holds no
// reference to its tree. Here the thread is held after the hand-over (in its "done"
// trace) until the main loop has merged the file and let go of the tree; a parser still
// alive then would drop the tree's last reference on the parser thread, freeing what the
// merge read, which ThreadSanitizer reports (it cannot follow libvala's atomic reference
// counts).
TEST(EngineThread, ResultsAreHandedOverWhole) {
    LogCapture capture;
    // Relaxed: the test must not order the two threads itself, or the sanitizer would
    // take the merge's reads as happening before whatever the thread does next.
    std::atomic<bool> merged{false};
    capture.set_hook([&](const LogRecord &record) {
        if (record.message.find("parsing source: /k/held.vala done") == std::string::npos) return;
        for (int i = 0; i < 10000 && !merged.load(std::memory_order_relaxed); ++i) g_usleep(1000);
        g_usleep(100 * 1000);  // the reaper's turn
    });
    EngineHolder h("k");
    Recorder r(h.engine);
    h.buffer("/k/held.vala", "namespace K { class Held { int f; void m () { int x = 0; } } }\n");
    ASSERT_TRUE(run_until([&] {
        return std::find(r.events.begin(), r.events.end(), "parsed /k/held.vala") != r.events.end();
    }));
    merged.store(true, std::memory_order_relaxed);
    ASSERT_TRUE(r.wait_end());
    capture.set_hook(nullptr);
    EXPECT_EQ(other_criticals(capture), Strings{});
}

// A results handler already scheduled when the engine goes is removed with it.
TEST(EngineThread, DestroyWithPendingResults) {
    LogCapture capture;
    auto *h = new EngineHolder("p");
    h->buffer("pending.vala", "class Pending {}\n");
    // Without the main loop the results pile up and the first handler waits.
    for (int i = 0; i < 2000 && count_prefix(capture.traces(), "completionengine:311: engine p") == 0; ++i)
        g_usleep(1000);
    ASSERT_EQ(count_prefix(capture.traces(), "completionengine:311: engine p"), 1);
    delete h;
    run_for(400);
    EXPECT_EQ(count_prefix(capture.traces(), "completionengine:370: engine p"), 0);
}

// Rounds of edits to a set of buffers while the thread parses and the main loop merges
// now and then; after the last "end-parsing" each path holds its last content. Some
// engines are dropped in the middle of it all.
TEST(EngineThread, Stress) {
    LogCapture capture;
    GRand *rand = g_rand_new_with_seed(20240611);
    const int kPaths = 5, kRounds = 150;
    EngineHolder h("stress");
    Recorder r(h.engine);
    std::vector<int> last(kPaths, -1);
    auto class_name = [](int path, int round) {
        return "S.C" + std::to_string(path) + "_" + std::to_string(round);
    };
    std::vector<EngineHolder *> doomed;
    for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < kPaths; ++p) {
            if (round > 0 && g_rand_int_range(rand, 0, 3) == 0) continue;
            last[p] = round;
            std::string name = class_name(p, round).substr(2);
            h.buffer("s" + std::to_string(p) + ".vala",
                     "namespace S { class " + name + " { int f; void m () { int x = 0; } } }\n");
        }
        if (round % 10 == 0) {
            doomed.push_back(new EngineHolder("doomed"));
            doomed.back()->buffer("d.vala", "class D {}\n");
        }
        for (int i = g_rand_int_range(rand, 0, 4); i > 0; --i) g_main_context_iteration(nullptr, FALSE);
        g_usleep(g_rand_int_range(rand, 0, 3000));
        if (!doomed.empty() && g_rand_int_range(rand, 0, 2) == 0) {
            delete doomed.front();
            doomed.erase(doomed.begin());
        }
    }
    int ends_before = r.ends;
    for (EngineHolder *d : doomed) delete d;
    ASSERT_TRUE(run_until([&] { return r.ends > ends_before; }));
    EXPECT_FALSE(sorvane_completion_engine_get_is_parsing(h.engine));
    for (int p = 0; p < kPaths; ++p)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(h.has_symbol(class_name(p, round).c_str()), round == last[p])
                << class_name(p, round);
    EXPECT_TRUE(r.argument_is_engine);
    EXPECT_EQ(count_prefix(r.events, "begin"), r.ends);
    g_rand_free(rand);
}

// A file's claim to be merged, made when its queueing saw it changed, belongs to that
// queued entry: a forced re-parse that read the file before the save must not use it up,
// and an entry that a buffer replaced in the queue must not leave it behind.
TEST_F(Engine, DiskUpdatesBelongToTheirOwnEntries) {
    EngineHolder &h = *shared;
    TempDir dir;
    std::string path = dir.write("claim.vala", "class ClaimOne {}\n");
    Recorder r(h.engine);
    h.file(path);
    ASSERT_TRUE(r.wait_end());
    auto forced = [&] {
        ValaList *list = new_item_list();
        SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
        vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
        sorvane_completion_engine_queue_sources(h.engine, list, TRUE);
        sorvane_source_item_unref(item);
        vala_iterable_unref(list);
    };

    {
        // The forced parse reads the old text; the main loop does not run, so its result
        // waits. Then the file is saved and queued.
        LogCapture capture;
        forced();
        std::string done = "completionengine:292: engine shared: parsing source: " + path + " done ";
        for (int i = 0; i < 5000 && count_prefix(capture.traces(), done) == 0; ++i) g_usleep(1000);
        ASSERT_EQ(count_prefix(capture.traces(), done), 1);
        dir.write("claim.vala", "class ClaimTwo {}\n");
        dir.touch(path, 10);
        h.file(path);
        ASSERT_TRUE(r.wait_end());
    }
    EXPECT_TRUE(h.has_symbol("ClaimTwo"));
    EXPECT_FALSE(h.has_symbol("ClaimOne"));

    // Saved, queued, and replaced in the same call by a buffer of that path.
    dir.touch(path, 10);
    ValaList *list = new_item_list();
    SorvaneSourceItem *disk = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
    SorvaneSourceItem *buffer = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
    buffer->content = g_strdup("class ClaimBuffer {}\n");
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), disk);
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), buffer);
    sorvane_completion_engine_queue_sources(h.engine, list, FALSE);
    sorvane_source_item_unref(disk);
    sorvane_source_item_unref(buffer);
    vala_iterable_unref(list);
    ASSERT_TRUE(r.wait_end());
    EXPECT_TRUE(h.has_symbol("ClaimBuffer"));

    // The file has not changed since, but the model holds the buffer's version: a forced
    // re-parse brings back the text on disk (an editor closing the buffer unsaved).
    r.clear();
    forced();
    ASSERT_TRUE(r.wait_end());
    EXPECT_EQ(r.events, (Strings{"begin", "removed " + path, "parsed " + path, "end"}));
    EXPECT_FALSE(h.has_symbol("ClaimBuffer"));
    EXPECT_TRUE(h.has_symbol("ClaimTwo"));

    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

// A file queued again after the thread has taken it, before its first result is merged
// (the implicit glib packages, when a project lists their files too): the code DOM has
// no version of it at the second queueing, so nothing there can tell an unchanged file.
// The second result is merged only when its text differs from the first one's.
TEST_F(Engine, FileQueuedAgainBeforeItsFirstMerge) {
    EngineHolder &h = *shared;
    TempDir dir;
    struct Case {
        const char *name;
        const char *second;  // the file's text at the second queueing; null: unchanged
        Strings events;
    };
    const Case cases[] = {
        {"unchanged", nullptr, {"begin", "parsed", "parsed", "end"}},
        // Saved in between without a new time, so only the text tells.
        {"saved in between", "class TwiceSaved { int f; int g; }\n",
         {"begin", "parsed", "removed", "parsed", "end"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = std::string("Twice") + c.name[0];
        std::string path = dir.write(std::string("twice-") + c.name[0] + ".vala",
                                     "class " + first + " { int f; }\n");
        Recorder r(h.engine);
        {
            LogCapture capture;
            h.file(path);
            // The main loop does not run: the first result waits, unmerged.
            std::string done = "completionengine:292: engine shared: parsing source: " + path + " done ";
            for (int i = 0; i < 5000 && count_prefix(capture.traces(), done) == 0; ++i) g_usleep(1000);
            ASSERT_EQ(count_prefix(capture.traces(), done), 1);
            if (c.second) {
                // Replaced as an editor saves: the first result still maps the old file.
                std::string saved = dir.write("saved.tmp", c.second);
                ASSERT_EQ(g_rename(saved.c_str(), path.c_str()), 0);
                dir.files.erase(std::find(dir.files.begin(), dir.files.end(), saved));
            }
            h.file(path);
            ASSERT_TRUE(r.wait_end());
        }
        Strings events;
        for (const std::string &e : r.events) events.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(events, c.events);
        ASSERT_EQ(r.results.size(), 2u);
        // A result that was not merged keeps its tree.
        EXPECT_EQ(r.results[1]->context != nullptr, c.second == nullptr);
        EXPECT_EQ(h.has_symbol(first.c_str()), c.second == nullptr);
        EXPECT_EQ(h.has_symbol("TwiceSaved.g"), c.second != nullptr);
        SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(h.codedom(), path.c_str());
        ASSERT_NE(file, nullptr);
        // The class with its field (two with the second text) and its default constructor.
        EXPECT_EQ(size(sorvane_source_file_get_symbols(file)), c.second ? 4 : 3);
        sorvane_source_file_unref(file);
    }

    // What a version was merged with counts as its text does: forced past the check, an
    // unchanged file is merged again once the opt-in switch has changed, and only once.
    std::string path = dir.path + "/twice-u.vala";
    Recorder r(h.engine);
    ValaList *list = new_item_list();
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
    sorvane_completion_engine_set_extended_inference(h.engine, TRUE);
    for (const Strings &expected : {Strings{"begin", "removed " + path, "parsed " + path, "end"},
                                    Strings{"begin", "parsed " + path, "end"}}) {
        r.clear();
        sorvane_completion_engine_queue_sources(h.engine, list, TRUE);
        ASSERT_TRUE(r.wait_end());
        EXPECT_EQ(r.events, expected);
    }
    sorvane_completion_engine_set_extended_inference(h.engine, FALSE);
    EXPECT_TRUE(h.has_symbol("Twiceu"));
    sorvane_source_item_unref(item);
    vala_iterable_unref(list);
    for (const char *name : {"/twice-u.vala", "/twice-s.vala"})
        sorvane_completion_engine_remove_source_filename(h.engine, (dir.path + name).c_str());
}

// A file cut short in place (as an editor writing over it does) while its result waits
// is merged from the text that was parsed: the result holds its own copy, so reading it
// later can never run past the file's new end.
TEST_F(Engine, FileCutShortWhileItsResultWaits) {
    EngineHolder &h = *shared;
    TempDir dir;
    std::string body;
    for (int i = 0; i < 400; ++i) body += "        int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    std::string path = dir.write("cut.vala", "class CutShort {\n    void run () {\n" + body +
                                                 "    }\n    int after;\n}\n");
    Recorder r(h.engine);
    {
        LogCapture capture;
        h.file(path);
        std::string done = "completionengine:292: engine shared: parsing source: " + path + " done ";
        for (int i = 0; i < 5000 && count_prefix(capture.traces(), done) == 0; ++i) g_usleep(1000);
        ASSERT_EQ(count_prefix(capture.traces(), done), 1);
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        ASSERT_TRUE(r.wait_end());
    }
    EXPECT_TRUE(h.has_symbol("CutShort.after"));
    EXPECT_TRUE(h.has_symbol("CutShort.run"));
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

// ---- Lifecycle under load -------------------------------------------------------------

namespace {

// Top-level declarations are merged one main-loop iteration each: a text of many keeps
// its merge in its slices for as many iterations.
std::string sliced_text(const std::string &prefix, int count = 40) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "class " + prefix + std::to_string(i) + " { int f; void m () {} }\n";
    return text;
}

// Iterates the main loop once at a time until `done` holds.
bool step_until(const std::function<bool()> &done, int max_iterations = 200000) {
    for (int i = 0; i < max_iterations && !done(); ++i) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
    }
    return done();
}

} // namespace

// The editor drops its engine at each stage of a buffer's way through the pipeline: the
// engine goes once the stage it is in has finished, and nothing runs for it afterwards.
TEST(EngineLifecycle, DestroyedWhileParsingMergingOrResolving) {
    const std::string path = "/life/own.vala";
    const char *stages[] = {
        "completionengine:278: engine life: parsing source: /life/own.vala",
        "completionengine:427: engine life: merging source /life/own.vala",
        "completionengine:435: engine life: merging source /life/own.vala done",
    };
    for (const char *stage : stages) {
        LogCapture capture;
        SorvaneCompletionEngine *engine = sorvane_completion_engine_new("life");
        gpointer alive = engine;
        g_object_add_weak_pointer(G_OBJECT(engine), &alive);
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), sliced_text("Own").c_str(), FALSE, FALSE);
        ASSERT_TRUE(step_until([&] { return count_prefix(capture.traces(), stage) > 0; })) << stage;
        g_object_unref(engine);
        ASSERT_TRUE(run_until([&] { return alive == nullptr; })) << stage;
        size_t after = capture.traces().size();
        run_for(300);
        Strings traces = capture.traces();
        for (size_t i = after; i < traces.size(); ++i)
            EXPECT_EQ(traces[i].find("engine life"), std::string::npos) << stage << ": " << traces[i];
        EXPECT_EQ(other_criticals(capture), Strings{}) << stage;
    }
}

// A file removed while its merge is in its slices takes what was merged of it along, and
// the merge adds nothing more; the same path merges in full afterwards.
TEST_F(Engine, FileRemovedWhileItsMergeIsInItsSlices) {
    EngineHolder &h = *shared;
    const std::string path = "/life/sliced.vala";
    LogCapture capture;  // the buffer was never saved: it has no time to read
    Recorder r(h.engine);
    h.buffer(path, sliced_text("Sliced"));
    ASSERT_TRUE(step_until([&] { return h.has_symbol("Sliced0"); }));
    ASSERT_FALSE(h.has_symbol("Sliced39"));  // else the merge was not in its slices
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
    // What the merge would still add would be in the model until the merge ends, and
    // queries in between would find it.
    int ends = r.ends, seen = 0;
    ASSERT_TRUE(step_until([&] {
        for (int i = 0; i < 40; ++i) seen += h.has_symbol(("Sliced" + std::to_string(i)).c_str());
        return r.ends > ends;
    }));
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(h.has_file(path));

    h.buffer(path, sliced_text("Sliced"));
    ASSERT_TRUE(r.wait_end());
    EXPECT_TRUE(h.has_symbol("Sliced0"));
    EXPECT_TRUE(h.has_symbol("Sliced39"));
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

// A file deleted after it was queued and before the thread reached it is reported as
// missing; the rest of the work goes on.
TEST_F(Engine, FileDeletedBetweenQueueingAndParsing) {
    EngineHolder &h = *shared;
    TempDir dir;
    std::string doomed = dir.write("doomed.vala", "class Doomed {}\n");
    LogCapture capture;
    Recorder r(h.engine);
    // Without the main loop the thread stops after 256 results: the file is queued and
    // deleted while it waits.
    const int before = 262;
    for (int i = 0; i < before; ++i) h.buffer("/life/before" + std::to_string(i) + ".vala", "class Before" + std::to_string(i) + " {}\n");
    const std::string started = "completionengine:278: engine shared: parsing source: /life/before";
    ASSERT_EQ(parses_begun_with_bank_full(capture, started), kBankBeforeFirstTake);
    h.file(doomed);
    g_remove(doomed.c_str());
    h.buffer("/life/after.vala", "class After {}\n");
    ASSERT_TRUE(r.wait_end());
    EXPECT_TRUE(contains(capture.warnings(), "parser:45: file " + doomed + " not exists"));
    EXPECT_FALSE(h.has_symbol("Doomed"));
    EXPECT_TRUE(h.has_symbol(("Before" + std::to_string(before - 1)).c_str()));
    EXPECT_TRUE(h.has_symbol("After"));
    for (int i = 0; i < before; ++i) sorvane_completion_engine_remove_source_filename(h.engine, ("/life/before" + std::to_string(i) + ".vala").c_str());
    sorvane_completion_engine_remove_source_filename(h.engine, "/life/after.vala");
}

// A caller's removal outdates what of the path is still queued, being parsed or parsed
// and waiting: the file does not come back with that version (a file deleted on disk
// would reappear). Queued again after the removal, it is merged as usual.
TEST_F(Engine, RemovalOutdatesVersionsStillOnTheirWay) {
    EngineHolder &h = *shared;
    const std::string path = "/life/removed.vala";
    LogCapture capture;
    Recorder r(h.engine);
    // Removed at once: still queued, or already taken by the thread.
    h.buffer(path, "class Early {}\n");
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
    ASSERT_TRUE(r.wait_end());
    EXPECT_FALSE(h.has_symbol("Early"));
    // Removed once parsed, while the result waits for the main loop.
    h.buffer(path, "class Late {}\n");
    const std::string parsed = "completionengine:292: engine shared: parsing source: " + path + " done";
    for (int i = 0; i < 5000 && count_prefix(capture.traces(), parsed) < 1; ++i) g_usleep(1000);
    ASSERT_EQ(count_prefix(capture.traces(), parsed), 1);
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
    ASSERT_TRUE(r.wait_end());
    EXPECT_FALSE(h.has_symbol("Late"));
    EXPECT_FALSE(h.has_file(path));
    EXPECT_EQ(count_prefix(capture.traces(), "completionengine: engine shared: dropping source " + path), 2);
    h.buffer(path, "class Again {}\n");
    ASSERT_TRUE(r.wait_end());
    EXPECT_TRUE(h.has_symbol("Again"));
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

// Two views of one file send their texts in turn, faster than the thread parses and
// while earlier versions are still in their slices: the last text is what the model
// ends with.
TEST_F(Engine, SamePathFromTwoBuffersFasterThanTheParser) {
    EngineHolder &h = *shared;
    const std::string path = "/life/shared-path.vala";
    LogCapture capture;
    Recorder r(h.engine);
    GRand *rand = g_rand_new_with_seed(13);
    const int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        std::string view = round % 2 ? "B" : "A";
        h.buffer(path, sliced_text("V" + view + std::to_string(round) + "_", 10));
        for (int i = g_rand_int_range(rand, 0, 6); i > 0; --i) g_main_context_iteration(nullptr, FALSE);
    }
    g_rand_free(rand);
    ASSERT_TRUE(run_until([&] { return !sorvane_completion_engine_get_is_parsing(h.engine) && r.ends > 0 && h.has_symbol(("VB" + std::to_string(kRounds - 1) + "_9").c_str()); }));
    for (int round = 0; round < kRounds; ++round) {
        std::string prefix = std::string(round % 2 ? "VB" : "VA") + std::to_string(round) + "_";
        bool last = round == kRounds - 1;
        EXPECT_EQ(h.has_symbol((prefix + "0").c_str()), last) << prefix;
        EXPECT_EQ(h.has_symbol((prefix + "9").c_str()), last) << prefix;
    }
    SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(h.codedom(), path.c_str());
    ASSERT_NE(file, nullptr);
    // Each class with its field, its method and its default constructor, once.
    EXPECT_EQ(size(sorvane_source_file_get_symbols(file)), 10 * 4);
    sorvane_source_file_unref(file);
    sorvane_completion_engine_remove_source_filename(h.engine, path.c_str());
}

// A hundred engines at once, each with its own buffer of the same path: each model ends
// with its own text, and all go without a trace. SORVANE_TEST_ENGINES sets another count:
// under ThreadSanitizer each parse's large stack gets a shadow of a few hundred MiB, and a
// hundred of them at once do not fit in a shared machine's memory.
TEST(EngineLifecycle, HundredEnginesAtOnce) {
    LogCapture capture;
    const char *count = g_getenv("SORVANE_TEST_ENGINES");
    const int kEngines = count && atoi(count) >= 2 ? atoi(count) : 100;
    std::vector<SorvaneCompletionEngine *> engines;
    std::vector<int> ends(kEngines, 0);
    for (int i = 0; i < kEngines; ++i) {
        engines.push_back(sorvane_completion_engine_new(("e" + std::to_string(i)).c_str()));
        g_signal_connect(engines.back(), "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, int *n) { ++*n; }), &ends[i]);
        std::string text = "class Mine" + std::to_string(i) + " {}\n";
        sorvane_completion_engine_queue_sourcefile(engines.back(), "/life/same.vala", text.c_str(), FALSE, FALSE);
    }
    ASSERT_TRUE(run_until([&] { return std::all_of(ends.begin(), ends.end(), [](int n) { return n > 0; }); }, 600000));
    for (int i = 0; i < kEngines; ++i) {
        SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(engines[i]);
        for (int other : {i, (i + 1) % kEngines}) {
            SorvaneSymbol *s = sorvane_code_dom_lookup(codedom, ("Mine" + std::to_string(other)).c_str());
            EXPECT_EQ(s != nullptr, other == i) << i << " " << other;
            if (s) g_object_unref(s);
        }
    }
    for (SorvaneCompletionEngine *e : engines) g_object_unref(e);
    run_for(300);
    EXPECT_EQ(other_criticals(capture), Strings{});
}
