// Open documents: didOpen, didChange (ranges or whole texts), didSave and didClose. The
// server keeps each document's current text and hands it to the engine as a live
// buffer; once a document is closed the engine goes back to the file on disk.
#include "server.hpp"

#include <glib/gstdio.h>

namespace lsp {

namespace {

// Typing sends a change per key: the engine gets the text once typing pauses. Requests
// never wait for it, they read the current text themselves.
constexpr guint requeue_delay_ms = 150;

const char *as_source(const std::string &path) { return path.c_str(); }

// The engine reads a file by the grammar its extension names; a buffer with another name
// (a script without one, "x.vala.in") is kept for requests but never analysed.
bool analysable(const std::string &path) {
    return sorvane_source_item_get_source_type(path.c_str()) != SORVANE_SOURCE_TYPE_UNKNOWN;
}

void queue_buffer(Server &s, const std::string &path, Document &doc) {
    if (!analysable(path)) return;
    sorvane_completion_engine_queue_sourcefile(s.engine.get(), as_source(path), doc.text.c_str(), FALSE, FALSE);
    doc.handed_over = true;
    doc.queued_version = doc.version;
}

// The text of a file on disk, if it is a regular file: a request naming a pipe or a
// device (file:///dev/zero) must not block the server or read without end.
bool read_regular_file(const std::string &path, std::string &out) {
    GStatBuf buf;
    if (g_stat(path.c_str(), &buf) != 0 || !S_ISREG(buf.st_mode)) return false;
    gchar *contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return false;
    out.assign(contents, length);
    g_free(contents);
    return true;
}

bool same_as_disk(const std::string &path, const std::string &text) {
    std::string contents;
    return read_regular_file(path, contents) && contents == text;
}

struct Requeue {
    Server *server;
    std::string path;
};

gboolean on_requeue(gpointer data) noexcept {
    auto *r = static_cast<Requeue *>(data);
    auto it = r->server->documents.find(r->path);
    if (it != r->server->documents.end()) {
        Document &doc = it->second;
        doc.requeue_id = 0;
        // Typed back to what the model has from the disk: nothing to merge.
        if (!doc.handed_over && same_as_disk(r->path, doc.text)) return G_SOURCE_REMOVE;
        queue_buffer(*r->server, r->path, doc);
    }
    return G_SOURCE_REMOVE;
}

void schedule_requeue(Server &s, const std::string &path, Document &doc) {
    if (doc.requeue_id) g_source_remove(doc.requeue_id);
    doc.requeue_id = g_timeout_add_full(G_PRIORITY_DEFAULT, requeue_delay_ms, on_requeue,
                                        new Requeue{&s, path},
                                        [](gpointer p) noexcept { delete static_cast<Requeue *>(p); });
}

bool document_of(Server &s, GVariant *params, std::string &path, Document *&doc) {
    g_autoptr(GVariant) td = member(params, "textDocument");
    std::string uri;
    if (!td || !string_member(td, "uri", uri)) {
        log("a document notification without textDocument.uri");
        return false;
    }
    path = path_of_uri(uri);
    auto it = s.documents.find(path);
    if (it == s.documents.end()) {
        log("%s is not open", uri.c_str());
        return false;
    }
    doc = &it->second;
    return true;
}

// One change event: a range and its new text, or a whole new text without a range.
bool apply_change(Document &doc, GVariant *change) {
    std::string text;
    if (!string_member(change, "text", text)) return false;
    g_autoptr(GVariant) range = member(change, "range");
    if (!range) {
        doc.text = std::move(text);
        doc.index.reset();
        return true;
    }
    g_autoptr(GVariant) start = member(range, "start");
    g_autoptr(GVariant) end = member(range, "end");
    gint64 sl, sc, el, ec;
    if (!start || !end || !int_member(start, "line", sl) || !int_member(start, "character", sc) ||
        !int_member(end, "line", el) || !int_member(end, "character", ec) || sl < 0 || sc < 0 || el < 0 ||
        ec < 0)
        return false;
    const TextIndex &lines = doc.lines();
    size_t from = lines.offset(int(std::min<gint64>(sl, G_MAXINT)), int(std::min<gint64>(sc, G_MAXINT)));
    size_t to = lines.offset(int(std::min<gint64>(el, G_MAXINT)), int(std::min<gint64>(ec, G_MAXINT)));
    if (to < from) std::swap(from, to);
    doc.text.replace(from, to - from, text);
    doc.index->replaced(from, to - from, text);
    return true;
}

} // namespace

const TextIndex &Document::lines() {
    if (!index) index = std::make_unique<TextIndex>(text);
    return *index;
}

std::string path_of_uri(const std::string &uri) {
    GStr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (!path) return {};
    // The same file reached through a link is one document.
    if (char *real = realpath(path.get(), nullptr)) {
        std::string out(real);
        free(real);
        return out;
    }
    GStr canonical(g_canonicalize_filename(path.get(), nullptr));
    return canonical.get();
}

std::string uri_of_path(const std::string &path) {
    GStr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? uri.get() : std::string();
}

void handle_did_open(Server &s, GVariant *params) {
    g_autoptr(GVariant) td = member(params, "textDocument");
    std::string uri, text;
    if (!td || !string_member(td, "uri", uri) || !string_member(td, "text", text)) {
        log("didOpen without textDocument.uri or text");
        return;
    }
    std::string path = path_of_uri(uri);
    if (path.empty()) {
        log("didOpen: not a file URI: %s", uri.c_str());
        return;
    }
    Document &doc = s.documents[path];
    doc.uri = uri;
    if (!analysable(path)) log("%s is not a .vala, .gs or .vapi file: it is not analysed", uri.c_str());
    int_member(td, "version", doc.version);
    doc.text = std::move(text);
    doc.index.reset();
    if (doc.requeue_id) g_source_remove(doc.requeue_id), doc.requeue_id = 0;
    // Opening a file the model holds (or is about to) as it is on disk changes nothing; a
    // merge of the same text would only take the file out of the model for a while.
    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
    Ref<SorvaneSourceFile> known = sorvane::adopt(sorvane_code_dom_lookup_source_file(dom, path.c_str()));
    doc.handed_over = false;
    if ((known || s.progress.pending.count(path)) && same_as_disk(path, doc.text)) return;
    queue_buffer(s, path, doc);
}

void handle_did_change(Server &s, GVariant *params) {
    std::string path;
    Document *doc;
    if (!document_of(s, params, path, doc)) return;
    g_autoptr(GVariant) td = member(params, "textDocument");
    int_member(td, "version", doc->version);
    g_autoptr(GVariant) changes = member(params, "contentChanges");
    if (!changes || !g_variant_is_of_type(changes, G_VARIANT_TYPE("av"))) {
        log("didChange without contentChanges");
        return;
    }
    gsize n = g_variant_n_children(changes);
    for (gsize i = 0; i < n; ++i) {
        g_autoptr(GVariant) boxed = g_variant_get_child_value(changes, i);
        g_autoptr(GVariant) change = g_variant_get_variant(boxed);
        if (!apply_change(*doc, change)) log("didChange: a change without text or with a bad range was skipped");
    }
    schedule_requeue(s, path, *doc);
}

void handle_did_save(Server &s, GVariant *params) {
    std::string path;
    Document *doc;
    if (!document_of(s, params, path, doc)) return;
    // The buffer stays the engine's source while it is open; a text sent along wins.
    std::string text;
    if (string_member(params, "text", text) && text != doc->text) {
        doc->text = std::move(text);
        doc->index.reset();
        schedule_requeue(s, path, *doc);
    }
}

void handle_did_close(Server &s, GVariant *params) {
    std::string path;
    Document *doc;
    if (!document_of(s, params, path, doc)) return;
    if (doc->requeue_id) g_source_remove(doc->requeue_id);
    bool handed_over = doc->handed_over;
    s.documents.erase(path);
    if (!handed_over) {
        // The model never had anything but the disk's text of it.
    } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        // Back to the file on disk, even if its time did not change since the buffer.
        Ref<SorvaneSourceItem> item = sorvane::adopt(sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO));
        ValaArrayList *list = vala_array_list_new(SORVANE_TYPE_SOURCE_ITEM, (GBoxedCopyFunc)sorvane_source_item_ref,
                                                  (GDestroyNotify)sorvane_source_item_unref, g_direct_equal);
        vala_collection_add(reinterpret_cast<ValaCollection *>(list), item.get());
        sorvane_completion_engine_queue_sources(s.engine.get(), reinterpret_cast<ValaList *>(list), TRUE);
        vala_iterable_unref(list);
    } else {
        // A buffer that never was a file on disk (or whose file is gone) leaves the model.
        sorvane_completion_engine_remove_source_filename(s.engine.get(), path.c_str());
        clear_diagnostics(s, path);
    }
}

void close_documents(Server &s) {
    for (auto &[path, doc] : s.documents)
        if (doc.requeue_id) g_source_remove(doc.requeue_id), doc.requeue_id = 0;
    s.documents.clear();
}

// ---- the text a request works on -----------------------------------------------------

bool text_of_path(Server &s, const std::string &path, Text &out) {
    out.path = path;
    out.uri = uri_of_path(path);
    auto it = s.documents.find(path);
    if (it != s.documents.end()) {
        out.uri = it->second.uri;
        out.text = &it->second.text;
        out.lines = &it->second.lines();
        return true;
    }
    if (!read_regular_file(path, out.owned_text)) return false;
    out.text = &out.owned_text;
    out.owned_lines = std::make_unique<TextIndex>(out.owned_text);
    out.lines = out.owned_lines.get();
    return true;
}

bool text_for_request(Server &s, GVariant *id, GVariant *params, Text &out) {
    g_autoptr(GVariant) td = member(params, "textDocument");
    std::string uri;
    if (!td || !string_member(td, "uri", uri)) {
        send_error(s, id, INVALID_PARAMS, "textDocument.uri is missing");
        return false;
    }
    std::string path = path_of_uri(uri);
    if (path.empty()) {
        GStr text(g_strdup_printf("not a file URI: %s", uri.c_str()));
        send_error(s, id, INVALID_PARAMS, text.get());
        return false;
    }
    if (!text_of_path(s, path, out)) {
        GStr text(g_strdup_printf("%s is neither open nor readable", uri.c_str()));
        send_error(s, id, INVALID_PARAMS, text.get());
        return false;
    }
    out.uri = uri;
    return true;
}

bool position_for_request(Server &s, GVariant *id, GVariant *params, const Text &text, int &line,
                          int &utf16_column) {
    g_autoptr(GVariant) position = member(params, "position");
    gint64 l, c;
    if (!position || !int_member(position, "line", l) || !int_member(position, "character", c) || l < 0 ||
        c < 0) {
        send_error(s, id, INVALID_PARAMS, "position must hold a line and a character, both at least 0");
        return false;
    }
    // Past the end of a line is its end; past the last line is the end of the text.
    int last = text.lines->line_count() - 1;
    if (l > last) {
        line = last;
        utf16_column = text.lines->utf16_length(last);
    } else {
        line = int(l);
        utf16_column = int(std::min<gint64>(c, text.lines->utf16_length(line)));
    }
    return true;
}

} // namespace lsp
