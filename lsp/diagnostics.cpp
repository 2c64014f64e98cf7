// textDocument/publishDiagnostics from the syntax errors and warnings of each parse; a
// parse without any clears what was published before.
#include "server.hpp"

namespace lsp {

namespace {

// A null list counts as 0, so a parse result with no list of errors or warnings needs no check of
// its own.
int size_of(ValaList *list) { return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0; }

// libvala's "file:line.column-line.column: error: message" (the file name may hold
// colons itself, so the place is read from its end).
bool read_line(const char *line, const char *kind, int &first_line, int &first_column, int &last_line,
               int &last_column, std::string &message) {
    // Compiled once and kept for later calls. The greedy first group lets the file name hold
    // colons, G_REGEX_DOTALL lets a message span several lines, and the last part leaves one final
    // newline out of it. "a:b.vala:3.5-3.9: error: no such name" gives 3, 5, 3, 9 and "no such
    // name".
    static GRegex *re = g_regex_new("^(.*):(\\d+)\\.(\\d+)-(\\d+)\\.(\\d+): (error|warning): (.*?)\\n?$",
                                    GRegexCompileFlags(G_REGEX_OPTIMIZE | G_REGEX_DOTALL), GRegexMatchFlags(0),
                                    nullptr);
    GMatchInfo *match = nullptr;
    bool ok = g_regex_match(re, line, GRegexMatchFlags(0), &match);
    if (ok) {
        auto number = [&](int i) {
            GStr s(g_match_info_fetch(match, i));
            return int(g_ascii_strtoll(s.get(), nullptr, 10));
        };
        first_line = number(2), first_column = number(3), last_line = number(4), last_column = number(5);
        GStr text(g_match_info_fetch(match, 7));
        message = text.get();
        (void)kind;
    }
    // GLib hands out the match info even when nothing matched, so it is freed on both paths.
    g_match_info_free(match);
    return ok;
}

// Lines that read_line cannot take apart are left out. The severity comes from the list a line
// stands in, not from the word in its text.
void add_all(Array &out, ValaList *lines, int severity, const TextIndex *index) {
    int n = size_of(lines);
    for (int i = 0; i < n; ++i) {
        GStr line(static_cast<char *>(vala_list_get(lines, i)));
        int fl, fc, ll, lc;
        std::string message;
        if (!read_line(line.get(), nullptr, fl, fc, ll, lc, message)) continue;
        // libvala's lines count from 1 and its last column is the last character's.
        int sl = std::max(fl - 1, 0), el = std::max(ll - 1, sl);
        // The protocol's end is exclusive, hence lc + 1 with an index. Without one the columns are
        // only shifted: 5 to 9 becomes start 4 and end 9, which covers the same five characters.
        int sc = index ? index->vala_to_utf16(sl, fc) : std::max(fc - 1, 0);
        int ec = index ? index->vala_to_utf16(el, lc + 1) : lc;
        // A range on one line covers at least one unit: a start and end of 4 become 4 to 5.
        if (el == sl && ec <= sc) ec = sc + 1;
        out.add(Object()
                    .put("range", Object()
                                      .put("start", Object().put("line", sl).put("character", sc).end())
                                      .put("end", Object().put("line", el).put("character", ec).end())
                                      .end())
                    .put("severity", severity)
                    .put("source", "sorvane")
                    .put("message", message)
                    .end());
    }
}

// The separator after the root keeps "/src/app" from claiming "/src/app2/x.vala", and the size
// test keeps that index in range. An empty root holds no file.
bool under_root(const Server &s, const std::string &path) {
    return !s.root.empty() && path.size() > s.root.size() && path.compare(0, s.root.size(), s.root) == 0 &&
           path[s.root.size()] == G_DIR_SEPARATOR;
}

// with_diagnostics remembers the paths whose last publication was not empty;
// on_file_parsed_for_diagnostics and clear_diagnostics rely on it to tell whether there is
// anything to clear.
void publish(Server &s, const std::string &path, const std::string &uri, GVariant *list, bool empty,
             const gint64 *version) {
    Object params;
    params.put("uri", uri).put("diagnostics", list);
    if (version) params.put("version", *version);
    send_notification(s, "textDocument/publishDiagnostics", params.end());
    if (empty) s.with_diagnostics.erase(path);
    else s.with_diagnostics.insert(path);
}

} // namespace

void on_file_parsed_for_diagnostics(Server &s, const char *path, SorvaneParseResult *result) {
    if (s.phase != Phase::running || !path || !result) return;
    std::string p(path);
    auto doc = s.documents.find(p);
    if (doc != s.documents.end()) {
        // An open document's diagnostics come from its buffer, never from the disk.
        if (!result->is_edited) return;
    } else if (result->is_edited || !under_root(s, p)) {
        // A file that is not open counts only when parsed from disk and under the root; a late
        // parse of a buffer closed meanwhile is dropped here.
        return;
    }
    int errors = size_of(result->errors), warnings = size_of(result->warnings);
    // A parse without findings is sent only to clear earlier ones, so a project without errors
    // causes no stream of empty lists.
    if (errors + warnings == 0 && !s.with_diagnostics.count(p)) return;

    Text text;
    // If the text cannot be read, the diagnostics still go out, with the plain column arithmetic
    // of add_all.
    bool have_text = text_of_path(s, p, text);
    Array list;
    add_all(list, result->errors, 1, have_text ? text.lines : nullptr);
    add_all(list, result->warnings, 2, have_text ? text.lines : nullptr);
    std::string uri = doc != s.documents.end() ? doc->second.uri : uri_of_path(p);
    // The version sent is that of the text last queued to the engine; the document's own version
    // may be ahead of it while typing goes on.
    publish(s, p, uri, list.end(), errors + warnings == 0,
            doc != s.documents.end() ? &doc->second.queued_version : nullptr);
}

void clear_diagnostics(Server &s, const std::string &path) {
    if (!s.with_diagnostics.count(path)) return;
    publish(s, path, uri_of_path(path), Array().end(), true, nullptr);
}

} // namespace lsp
