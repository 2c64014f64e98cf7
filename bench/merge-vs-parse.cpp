// Merge time against libvala's own parse time of the same binding files, in one run.
//
//   bench/merge-vs-parse [repetitions]
//
// Parses glib-2.0, gobject-2.0, gio-2.0 and gtk4 with libvala (through our parser,
// which adds nothing but the context setup), then merges the parsed trees into a fresh
// code DOM, main loop included. Prints the median of each and their ratio; the aim is
// a merge that costs less than half of the parse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

namespace {

const char *const bindings[] = {"glib-2.0", "gobject-2.0", "gio-2.0", "gtk4"};

std::string binding_path(const char *name) {
    return std::string("/usr/share/vala-0.56/vapi/") + name + ".vapi";
}

SorvaneParseResult *parse(const char *name) {
    std::string path = binding_path(name);
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_VAPI);
    item->is_glib = g_str_equal(name, "glib-2.0");
    SorvaneParser *parser = sorvane_parser_new_with_source(item);
    SorvaneParseResult *result = sorvane_parser_parse(parser);
    g_object_unref(parser);
    sorvane_source_item_unref(item);
    return result;
}

ValaSourceFile *first_file(SorvaneParseResult *result) {
    ValaList *files = vala_code_context_get_source_files(result->context);
    return static_cast<ValaSourceFile *>(reinterpret_cast<ValaArrayList *>(files)->_items[0]);
}

void merge(SorvaneCodeDom *codedom, SorvaneParseResult *result) {
    SorvaneAstMerger *merger = sorvane_ast_merger_new(codedom);
    bool done = false;
    sorvane_ast_merger_merge_vala_context(
        merger, first_file(result), result->context, result->is_glib, FALSE,
        [](GObject *, GAsyncResult *res, gpointer data) {
            *static_cast<bool *>(data) = true;
            (void)res;
        },
        &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    vala_code_visitor_unref(merger);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // Traces of the library go to the "Sorvane" domain at info level: not shown here.
    for (const char *name : bindings)
        if (!g_file_test(binding_path(name).c_str(), G_FILE_TEST_EXISTS)) {
            fprintf(stderr, "missing %s\n", binding_path(name).c_str());
            return 1;
        }

    std::vector<double> parse_times, merge_times;
    GTimer *timer = g_timer_new();
    for (int r = 0; r < repetitions; ++r) {
        std::vector<SorvaneParseResult *> results;
        g_timer_start(timer);
        for (const char *name : bindings) results.push_back(parse(name));
        parse_times.push_back(g_timer_elapsed(timer, nullptr));

        SorvaneCodeDom *codedom = sorvane_code_dom_new();
        g_timer_start(timer);
        for (SorvaneParseResult *result : results) merge(codedom, result);
        merge_times.push_back(g_timer_elapsed(timer, nullptr));

        sorvane_code_dom_unref(codedom);
        for (SorvaneParseResult *result : results) vala_report_unref(result);
        // Whatever the main loop still has queued belongs to this repetition's teardown,
        // not to the next one's merge. (The trees themselves go on the reaper thread.)
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    }
    g_timer_destroy(timer);

    double p = median(parse_times), m = median(merge_times);
    printf("bindings: glib-2.0 gobject-2.0 gio-2.0 gtk4, %d repetitions (medians)\n", repetitions);
    printf("parse  %8.1f ms\n", p * 1000);
    printf("merge  %8.1f ms\n", m * 1000);
    printf("merge / parse = %.3f (target < 0.5)\n", m / p);
    return 0;
}
