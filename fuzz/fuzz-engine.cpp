// libFuzzer target: arbitrary bytes as a live buffer's text, through a completion engine
// (parse, merge, resolve), then every query at places taken from the text, the
// completion layer and the dump. The first byte chooses the grammar ('G' or 'g' is
// Genie, anything else Vala) and the engine: a lower-case letter goes to the one with
// extended inference (as the command-line tool runs it), anything else to a plain one.
//
// Two engines serve the whole run, each with the glib bindings merged once; each input
// is queued as a buffer, asked about, then removed again.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "probe.hpp"

// The engine waits 250 ms before it takes the first result of a run, a courtesy to an
// editor that is still typing. Here it would only make every input cost a quarter of a
// second of sleep, so the harness hands out timeouts that fire at once.
extern "C" GSource *g_timeout_source_new(guint) {
    using Real = GSource *(*)(guint);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_timeout_source_new"));
    return real(0);
}

namespace {

SorvaneCompletionEngine *plain = nullptr;
SorvaneCompletionEngine *extended = nullptr;
int ends = 0;

void on_end(SorvaneCompletionEngine *, SorvaneCompletionEngine *, gpointer) { ++ends; }

void run_until_end(int before) {
    while (ends == before) g_main_context_iteration(nullptr, TRUE);
}

// libvala prints every diagnostic of every input; the run's own output is what counts.
void quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// Line (from 0) and column (from 1) of a byte offset.
std::pair<int, int> place_of(const std::string &text, size_t offset) {
    int line = 0, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_log_set_default_handler(quiet, nullptr);
    plain = sorvane_completion_engine_new("fuzz");
    extended = sorvane_completion_engine_new("fuzz-extended");
    sorvane_completion_engine_set_extended_inference(extended, TRUE);
    for (SorvaneCompletionEngine *engine : {plain, extended}) {
        g_signal_connect(engine, "end-parsing", G_CALLBACK(on_end), nullptr);
        int before = ends;
        sorvane_completion_engine_queue_sourcefile(engine, "/fuzz/warm.vala", "class Warm {}\n", FALSE, FALSE);
        run_until_end(before);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    bool genie = data[0] == 'G' || data[0] == 'g';
    SorvaneCompletionEngine *engine = g_ascii_islower(data[0]) ? extended : plain;
    // The buffer is a C string: it ends at the first NUL, as an editor's would.
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    text = text.c_str();
    const char *path = genie ? "/fuzz/input.gs" : "/fuzz/input.vala";

    int before = ends;
    sorvane_completion_engine_queue_sourcefile(engine, path, text.c_str(), FALSE, FALSE);
    run_until_end(before);

    SorvaneCodeDom *codedom = sorvane_completion_engine_get_codedom(engine);
    // Places: after each of the first dots and at a few spread offsets, plus one
    // beyond the text and one before it.
    std::vector<size_t> offsets;
    for (size_t i = 0; i < text.size() && offsets.size() < 8; ++i)
        if (text[i] == '.') offsets.push_back(i + 1);
    for (int k = 0; k <= 4; ++k) offsets.push_back(text.size() * size_t(k) / 4);
    for (size_t offset : offsets) {
        auto [line, column] = place_of(text, offset);
        probe::ask_everything(codedom, path, text, line, column);
    }
    probe::ask_everything(codedom, path, text, 1 << 20, 1 << 20);
    probe::ask_everything(codedom, path, text, -1, -1);

    // The dump of what this input declared (the whole model would be mostly glib).
    if (SorvaneSourceFile *file = sorvane_code_dom_lookup_source_file(codedom, path)) {
        ValaList *symbols = sorvane_source_file_get_symbols(file);
        int n = symbols ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(symbols)) : 0;
        GPrintFunc previous = g_set_print_handler([](const gchar *) {});
        SorvaneAstDumper *dumper = sorvane_ast_dumper_new();
        for (int i = 0; i < n && i < 4; ++i) {
            auto *symbol = static_cast<SorvaneSymbol *>(vala_list_get(symbols, i));
            gchar *name = sorvane_symbol_get_fully_qualified_name(symbol);
            if (name) sorvane_ast_dumper_dump(dumper, codedom, name);
            g_free(name);
        }
        vala_code_visitor_unref(dumper);
        g_set_print_handler(previous);
        sorvane_source_file_unref(file);
    }

    sorvane_completion_engine_remove_source_filename(engine, path);
    return 0;
}
