// Inputs the fuzz target found a fault with, run the way it runs them: each as a live
// buffer through an engine (the first byte chooses: 'G' or 'g' Genie, anything else
// Vala; a lower-case letter the engine with extended inference), then every query at
// places of the text, and the dump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "probe.hpp"

namespace {

std::vector<std::string> inputs() {
    std::vector<std::string> paths;
    std::string dir = std::string(g_getenv("SORVANE_TEST_FIXTURES")) + "/fuzz";
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return paths;
    while (const char *name = g_dir_read_name(d)) paths.push_back(dir + "/" + name);
    g_dir_close(d);
    return paths;
}

} // namespace

TEST(FuzzRegressions, EveryFoundInputRunsThroughTheEngine) {
    LogCapture capture;  // whatever the inputs make libvala and the model say
    SorvaneCompletionEngine *plain = sorvane_completion_engine_new("fuzz");
    SorvaneCompletionEngine *extended = sorvane_completion_engine_new("fuzz-extended");
    sorvane_completion_engine_set_extended_inference(extended, TRUE);
    int ends = 0;
    // The errors of the last input, as the editor would list them.
    int errors = 0;
    for (SorvaneCompletionEngine *engine : {plain, extended}) {
        g_signal_connect(engine, "end-parsing", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, int *n) { ++*n; }), &ends);
        g_signal_connect(engine, "file-parsed", G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, const char *, SorvaneParseResult *r, int *n) {
            *n = r->errors ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(r->errors)) : 0;
        }), &errors);
    }
    auto paths = inputs();
    ASSERT_FALSE(paths.empty());
    for (const std::string &input : paths) {
        std::ifstream in(input, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        ASSERT_FALSE(data.empty()) << input;
        const char *path = data[0] == 'G' || data[0] == 'g' ? "/fuzz/input.gs" : "/fuzz/input.vala";
        SorvaneCompletionEngine *engine = g_ascii_islower(data[0]) ? extended : plain;
        std::string text = std::string(data, 1).c_str();

        int before = ends;
        sorvane_completion_engine_queue_sourcefile(engine, path, text.c_str(), FALSE, FALSE);
        gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (ends == before && g_get_monotonic_time() < deadline)
            g_main_context_iteration(nullptr, TRUE);
        ASSERT_GT(ends, before) << input;
        // A parse stopped in a loop lists the loop's error once, not each time round.
        EXPECT_LT(errors, 200) << input;

        SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(engine);
        for (size_t offset = 0; offset <= text.size(); offset += 1 + text.size() / 8) {
            int line = 0, column = 1;
            for (size_t i = 0; i < offset; ++i) {
                if (text[i] == '\n') ++line, column = 1;
                else ++column;
            }
            probe::ask_everything(codedom, path, text, line, column);
        }
        sorvane_completion_engine_remove_source_filename(engine, path);
    }
    for (SorvaneCompletionEngine *engine : {plain, extended}) {
        probe::dump_quietly(sorvane_completion_engine_get_codedom(engine));
        g_object_unref(engine);
    }
}
