// The workspace: every source under the root folder with the project's packages, queued
// after initialize and reported with work-done progress; then kept current from the
// disk through file monitors (and the client's watched-file notifications).
#include "server.hpp"

#include "projectfiles.hpp"

namespace lsp {

namespace {

// Queues the project's files with the engine once at the start, then feeds it later changes from
// the disk. The first run records its paths in the server's Progress; parse callbacks cross them
// off, while the client's answer to the create request decides whether anything is reported. That
// answer and the end of parsing may come in either order, and the end message waits for both.
// Folder monitors and client notifications meet in one function that queues or removes paths and
// leaves open documents alone. Stopping disconnects the monitors from the server.
constexpr const char *progress_token = "sorvane/indexing";
constexpr gint64 report_interval_us = 50 * 1000;

// The separator test keeps /a/library/x from counting as under /a/lib. A folder is not under
// itself, and it must be given without a trailing separator.
bool under(const std::string &folder, const std::string &path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == G_DIR_SEPARATOR;
}

// Whether a path on disk belongs to the workspace: under the root, and in no folder the
// walk skips.
bool skipped_folder(const std::string &path) {
    GStr base(g_path_get_basename(path.c_str()));
    return base.get()[0] == '.' || sorvane::project::is_build_folder(path.c_str());
}

bool in_workspace(const Server &s, const std::string &path) {
    if (s.root.empty() || !under(s.root, path)) return false;
    GStr dir(g_path_get_dirname(path.c_str()));
    // Climbs from the parent folder to just below the root: for root /w and /w/a/b/c it tests
    // /w/a/b and /w/a. The root's own name is not tested, so a hidden root still works.
    for (std::string d = dir.get(); d.size() > s.root.size(); d = GStr(g_path_get_dirname(d.c_str())).get())
        if (skipped_folder(d)) return false;
    return true;
}

bool is_source(const std::string &path) { return sorvane::project::is_source_file(path.c_str()); }

void send_progress(Server &s, GVariant *value) {
    send_notification(s, "$/progress", Object().put("token", progress_token).put("value", value).end());
}

std::string count_text(const Progress &p) {
    GStr text(g_strdup_printf("%d/%d files", p.merged, p.queued));
    return text.get();
}

// 3 of 8 files give 37. With nothing queued the answer is 100, which also avoids a division by
// zero.
int percentage(const Progress &p) { return p.queued ? p.merged * 100 / p.queued : 100; }

void progress_begin(Server &s) {
    Progress &p = s.progress;
    p.begun = true;
    send_progress(s, Object()
                         .put("kind", "begin")
                         .put("title", "Indexing")
                         .put("cancellable", false)
                         .put("message", count_text(p))
                         .put("percentage", percentage(p))
                         .end());
}

void progress_end(Server &s) {
    Progress &p = s.progress;
    // When parsing ends before the client has accepted the token, nothing is sent here;
    // on_progress_created then sends begin and end together.
    if (!p.begun || p.ended) return;
    p.ended = true;
    GStr text(g_strdup_printf("%d files indexed", p.merged));
    send_progress(s, Object().put("kind", "end").put("message", text.get()).end());
}

void watch(Server &s, const std::string &folder);

void on_disk_change(Server &s, const std::string &path, bool gone) {
    if (s.phase != Phase::running) return;
    if (s.documents.count(path)) return; // the open buffer is what counts
    if (gone) {
        // A path that is gone can no longer be tested on disk, so the set of watched folders tells
        // whether it was a folder.
        if (s.watched_folders.count(path)) {
            // A folder went away with whatever the model had from it.
            SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
            ValaList *files = sorvane_code_dom_get_source_files(dom);
            int n = files ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(files)) : 0;
            // Names are gathered first, because the removals below change the engine's files while
            // this loop would still be walking them.
            std::vector<std::string> inside;
            for (int i = 0; i < n; ++i) {
                auto *file = static_cast<SorvaneSourceFile *>(vala_list_get(files, i));
                std::string name = sorvane_source_file_get_filename(file);
                sorvane_source_file_unref(file);
                if (under(path, name)) inside.push_back(name);
            }
            for (const std::string &name : inside) on_disk_change(s, name, true);
            s.watched_folders.erase(path);
            return;
        }
        if (!is_source(path)) return;
        sorvane_completion_engine_remove_source_filename(s.engine.get(), path.c_str());
        clear_diagnostics(s, path);
        return;
    }
    if (!in_workspace(s, path)) return;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        if (skipped_folder(path) || s.watched_folders.count(path)) return;
        // A folder may arrive already filled, with no events for what is inside, so its sources
        // are queued and its folders watched from here.
        std::vector<std::string> folders, files;
        sorvane::project::collect_source_files(path.c_str(), files, nullptr, &folders);
        for (const std::string &file : files)
            sorvane_completion_engine_queue_sourcefile(s.engine.get(), file.c_str(), nullptr, FALSE, FALSE);
        for (const std::string &folder : folders) watch(s, folder);
        return;
    }
    if (!is_source(path) || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return;
    // An unchanged file is skipped by the engine itself.
    sorvane_completion_engine_queue_sourcefile(s.engine.get(), path.c_str(), nullptr, FALSE, FALSE);
}

// GLib calls this from C code, which an exception must not unwind through. The data pointer is the
// server, and stop_workspace finds the handler by it.
void on_monitor_event(GFileMonitor *, GFile *file, GFile *other, GFileMonitorEvent event, gpointer data) noexcept {
    auto *s = static_cast<Server *>(data);
    GStr path(g_file_get_path(file));
    if (!path) return;
    switch (event) {
    // Plain change events fall to the default; the done hint follows once the writing has settled.
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
        on_disk_change(*s, path.get(), false);
        break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
        on_disk_change(*s, path.get(), true);
        break;
    // The old name goes first, then the new one is judged by itself: a file that becomes a source
    // only through its new name is still queued.
    case G_FILE_MONITOR_EVENT_RENAMED: {
        on_disk_change(*s, path.get(), true);
        GStr to(other ? g_file_get_path(other) : nullptr);
        if (to) on_disk_change(*s, to.get(), false);
        break;
    }
    default:
        break;
    }
}

void watch(Server &s, const std::string &folder) {
    // Entered before the monitor exists, so each folder is tried once; one that cannot be watched
    // is still recognised as a folder when it goes away.
    if (!s.watched_folders.insert(folder).second) return;
    g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
    g_autoptr(GError) error = nullptr;
    // A directory monitor does not reach into subfolders, so each needs its own. The flag brings
    // the move and rename events handled above.
    GFileMonitor *monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    if (!monitor) {
        log("cannot watch %s: %s", folder.c_str(), error->message);
        return;
    }
    g_signal_connect(monitor, "changed", G_CALLBACK(on_monitor_event), &s);
    s.monitors.push_back(monitor);
}

} // namespace

void start_workspace(Server &s) {
    if (s.root.empty()) {
        log("no root folder: only open documents are known");
        return;
    }
    std::vector<std::string> folders, sources;
    g_autoptr(GError) error = nullptr;
    if (!sorvane::project::collect_source_files(s.root.c_str(), sources, &error, &folders))
        log("cannot read the root folder: %s", error->message);
    s.packages = sorvane::project::find_packages(s.root.c_str());

    Progress &p = s.progress;
    p.indexing = true;
    // The packages' binding files first, then the project's sources; glib-2.0 and
    // gobject-2.0 the engine adds itself.
    std::set<std::string> seen;
    std::vector<std::string> bindings;
    ValaCodeContext *context = vala_code_context_new();
    for (const std::string &package : s.packages) {
        if (package == "glib-2.0" || package == "gobject-2.0") continue;
        ValaList *paths = sorvane_utils_get_package_paths(package.c_str(), context, nullptr, 0);
        if (!paths) {
            log("package %s: no binding file found", package.c_str());
            continue;
        }
        int n = vala_collection_get_size(reinterpret_cast<ValaCollection *>(paths));
        for (int i = 0; i < n; ++i) {
            GStr path(static_cast<char *>(vala_list_get(paths, i)));
            if (seen.insert(path.get()).second) bindings.push_back(path.get());
        }
        vala_iterable_unref(paths);
    }
    vala_code_context_unref(context);

    for (const std::string &path : bindings) {
        p.pending.insert(path);
        sorvane_completion_engine_queue_sourcefile(s.engine.get(), path.c_str(), nullptr, TRUE, TRUE);
    }
    for (const std::string &path : sources) {
        // A source that is also a package's binding file was queued above and must not be queued
        // twice.
        if (!seen.insert(path).second) continue;
        p.pending.insert(path);
        sorvane_completion_engine_queue_sourcefile(s.engine.get(), path.c_str(), nullptr, FALSE, FALSE);
    }
    // Counts distinct paths: 12 bindings and 30 sources with one in common give 41. Files queued
    // later by disk changes are not pending and leave this total alone.
    p.queued = int(p.pending.size());
    log("indexing %s: %zu sources, %zu binding files", s.root.c_str(), sources.size(), bindings.size());

    for (const std::string &folder : folders) watch(s, folder);

    // The token may be used only after the client accepts it, so begin waits for the answer.
    if (p.supported) send_request(s, "window/workDoneProgress/create", Object().put("token", progress_token).end());
    // With nothing to parse, the run counts as over, and the client's answer brings begin and end
    // at once.
    if (p.queued == 0) p.indexing = false;
}

void on_progress_created(Server &s, bool ok) {
    Progress &p = s.progress;
    if (!ok || p.created) return;
    p.created = true;
    progress_begin(s);
    if (!p.indexing) progress_end(s);
}

void on_file_parsed_for_progress(Server &s, const char *path) {
    Progress &p = s.progress;
    // A path counts once: a file parsed again, or one outside the first run, is no longer or not
    // pending.
    if (!p.indexing || !path || !p.pending.erase(path)) return;
    ++p.merged;
    // Files merged before the client's answer are still counted, so begin starts from the true
    // number.
    if (!p.begun || p.ended) return;
    gint64 now = g_get_monotonic_time();
    // Reports closer than 50 ms to the last are dropped, except for the final file, so the count
    // shown reaches the total.
    if (p.merged < p.queued && now - p.last_report < report_interval_us) return;
    p.last_report = now;
    send_progress(s, Object()
                         .put("kind", "report")
                         .put("message", count_text(p))
                         .put("percentage", percentage(p))
                         .end());
}

void on_end_parsing_for_progress(Server &s) {
    Progress &p = s.progress;
    if (!p.indexing) return;
    p.indexing = false;
    log("indexing done: %d of %d files merged", p.merged, p.queued);
    progress_end(s);
}

void handle_did_change_watched_files(Server &s, GVariant *params) {
    g_autoptr(GVariant) changes = member(params, "changes");
    if (!changes || !g_variant_is_of_type(changes, G_VARIANT_TYPE("av"))) return;
    gsize n = g_variant_n_children(changes);
    for (gsize i = 0; i < n; ++i) {
        g_autoptr(GVariant) boxed = g_variant_get_child_value(changes, i);
        g_autoptr(GVariant) change = g_variant_get_variant(boxed);
        std::string uri;
        gint64 type = 0;
        if (!string_member(change, "uri", uri) || !int_member(change, "type", type)) continue;
        std::string path = path_of_uri(uri);
        if (path.empty()) {
            // A deleted file no longer resolves through realpath; take the URI as it is.
            GStr plain(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
            if (!plain) continue;
            path = plain.get();
        }
        // Type 3 is the protocol's Deleted; created and changed files take the same path.
        on_disk_change(s, path, type == 3);
    }
}

void stop_workspace(Server &s) {
    for (GFileMonitor *monitor : s.monitors) {
        // The handlers hold a bare pointer to the server, so they are cut before the monitor is
        // released, in case something else still holds it.
        g_signal_handlers_disconnect_by_data(monitor, &s);
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    s.monitors.clear();
}

} // namespace lsp
