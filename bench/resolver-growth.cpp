// How the resolver's time per merged file grows with the model: merges the binding files
// of the system's vapi directory one by one (glib, gobject and gio first, then the rest
// in name order), resolving the whole code DOM after each, as the engine does, and
// prints per file the size of the model, the resolver's time and its time per thousand
// symbols of the table. Time that grows with the model while the work per file does not
// shows up as a rising last column.
//
//   bench-resolver-growth [max-files] [vapi-dir]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

namespace {

void ignore_log(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

void merged(GObject *, GAsyncResult *res, gpointer data) {
    auto *p = static_cast<std::pair<SorvaneAstMerger *, bool *> *>(data);
    sorvane_ast_merger_merge_vala_context_finish(p->first, res);
    *p->second = true;
}

// Parses and merges one binding file; false when it does not parse.
bool merge_file(SorvaneCodeDom *dom, const std::string &path, bool is_glib) {
    SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_VAPI);
    item->is_glib = is_glib;
    SorvaneParser *parser = sorvane_parser_new_with_source(item);
    SorvaneParseResult *result = sorvane_parser_parse(parser);
    g_object_unref(parser);
    sorvane_source_item_unref(item);
    ValaList *files = vala_code_context_get_source_files(result->context);
    bool ok = files && vala_collection_get_size(reinterpret_cast<ValaCollection *>(files)) > 0;
    if (ok) {
        auto *file = static_cast<ValaSourceFile *>(reinterpret_cast<ValaArrayList *>(files)->_items[0]);
        SorvaneAstMerger *merger = sorvane_ast_merger_new(dom);
        bool done = false;
        std::pair<SorvaneAstMerger *, bool *> data{merger, &done};
        sorvane_ast_merger_merge_vala_context(merger, file, result->context, is_glib, FALSE, merged,
                                              &data);
        while (!done) g_main_context_iteration(nullptr, TRUE);
        vala_code_visitor_unref(merger);
    }
    vala_report_unref(result);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    int max_files = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string dir = argc > 2 ? argv[2] : "/usr/share/vala-0.56/vapi";
    // The resolver traces and reports leftovers on every run; keep the figures readable.
    g_log_set_handler("Sorvane", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), ignore_log, nullptr);
    g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_WARNING |
                                              G_LOG_LEVEL_CRITICAL), ignore_log, nullptr);

    std::vector<std::string> names;
    if (GDir *d = g_dir_open(dir.c_str(), 0, nullptr)) {
        while (const char *n = g_dir_read_name(d))
            if (g_str_has_suffix(n, ".vapi")) names.emplace_back(n);
        g_dir_close(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> order = {"glib-2.0.vapi", "gobject-2.0.vapi", "gio-2.0.vapi"};
    for (const std::string &n : names)
        if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);

    SorvaneCodeDom *dom = sorvane_code_dom_new();
    std::printf("%4s %-34s %8s %8s %10s %12s\n", "n", "file", "table", "left", "resolve ms",
                "ms/1k table");
    double total = 0, first_half = 0, second_half = 0;
    int done = 0;
    GTimer *timer = g_timer_new();
    for (const std::string &name : order) {
        if (done >= max_files) break;
        if (!merge_file(dom, dir + "/" + name, done < 2)) continue;
        SorvaneSymbolResolver *resolver = sorvane_symbol_resolver_new();
        g_timer_start(timer);
        sorvane_symbol_resolver_resolve(resolver, dom);
        double ms = g_timer_elapsed(timer, nullptr) * 1000;
        sorvane_symbol_resolver_unref(resolver);
        int table = vala_map_get_size(reinterpret_cast<ValaMap *>(dom->symbols));
        int left = vala_collection_get_size(reinterpret_cast<ValaCollection *>(dom->unresolved_symbols));
        done++;
        total += ms;
        std::printf("%4d %-34s %8d %8d %10.2f %12.3f\n", done, name.c_str(), table, left, ms,
                    ms * 1000.0 / std::max(table, 1));
        (done <= int(std::min<size_t>(order.size(), max_files)) / 2 ? first_half : second_half) += ms;
    }
    g_timer_destroy(timer);
    std::printf("files %d, resolver total %.1f ms (first half %.1f, second half %.1f)\n", done,
                total, first_half, second_half);
    sorvane_code_dom_unref(dom);
    return 0;
}
