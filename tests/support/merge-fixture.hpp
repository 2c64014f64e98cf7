// Parsing sources and merging them into a code DOM, for the merger's suites.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

namespace merge {

inline int size(ValaList *list) {
    return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0;
}

// Borrowed element of a list of the model (owning or not) or of libvala.
template <typename T> T *at(ValaList *list, int i) {
    return static_cast<T *>(reinterpret_cast<ValaArrayList *>(list)->_items[i]);
}

// One parsed source: text in memory (or a file on disk when `text` is null).
struct Parsed {
    SorvaneParseResult *result = nullptr;
    Parsed(const std::string &path, const char *text, bool is_glib = false) {
        SorvaneSourceItem *item = sorvane_source_item_new(path.c_str(), SORVANE_SOURCE_TYPE_AUTO);
        if (text) item->content = g_strdup(text);
        item->is_glib = is_glib;
        SorvaneParser *parser = sorvane_parser_new_with_source(item);
        result = sorvane_parser_parse(parser);
        g_object_unref(parser);
        sorvane_source_item_unref(item);
    }
    ~Parsed() { vala_report_unref(result); }
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ValaSourceFile *file() const {
        ValaList *files = vala_code_context_get_source_files(result->context);
        return size(files) > 0 ? at<ValaSourceFile>(files, 0) : nullptr;
    }
};

// Runs one merge to its end, counting the main-loop iterations it took.
struct MergeRun {
    bool done = false;
    int idles = 0;
    bool done_inside_call = false;

    static void on_done(GObject *, GAsyncResult *res, gpointer data) {
        auto *run = static_cast<std::pair<MergeRun *, SorvaneAstMerger *> *>(data);
        sorvane_ast_merger_merge_vala_context_finish(run->second, res);
        run->first->done = true;
    }

    void operator()(SorvaneAstMerger *merger, const Parsed &parsed, bool edited = false,
                    const std::function<void(int)> &between = nullptr) {
        std::pair<MergeRun *, SorvaneAstMerger *> data{this, merger};
        sorvane_ast_merger_merge_vala_context(merger, parsed.file(), parsed.result->context,
                                              parsed.result->is_glib, edited, on_done, &data);
        done_inside_call = done;
        if (between) between(0);
        while (!done) {
            g_main_context_iteration(nullptr, TRUE);
            ++idles;
            if (between && !done) between(idles);
        }
    }
};

// Merges sources one after the other into `codedom`.
inline void merge_into(SorvaneCodeDom *codedom, const Parsed &parsed, bool edited = false) {
    SorvaneAstMerger *merger = sorvane_ast_merger_new(codedom);
    MergeRun run;
    run(merger, parsed, edited);
    vala_code_visitor_unref(merger);
}

// A code DOM holding the merged sources, dropped at the end of the test. The sources
// are written to a directory of their own too: a source file of the model reads its
// modification time from disk.
struct Model {
    SorvaneCodeDom *codedom = sorvane_code_dom_new();
    std::string dir;
    std::vector<std::string> written;
    Model() {
        gchar *made = g_dir_make_tmp("merger-XXXXXX", nullptr);
        dir = made;
        g_free(made);
    }
    ~Model() {
        sorvane_code_dom_unref(codedom);
        for (const auto &f : written) g_remove(f.c_str());
        g_rmdir(dir.c_str());
    }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Writes the file and returns its path.
    std::string write(const std::string &name, const char *text) {
        std::string p = path(name);
        g_file_set_contents(p.c_str(), text, -1, nullptr);
        written.push_back(p);
        return p;
    }
    void add(const std::string &name, const char *text, bool edited = false) {
        Parsed parsed(write(name, text), text);
        merge_into(codedom, parsed, edited);
    }
    // The symbol of a fully qualified name (borrowed; the model keeps it).
    SorvaneSymbol *operator[](const std::string &fqn) const {
        SorvaneSymbol *s = sorvane_code_dom_lookup(codedom, fqn.c_str());
        if (s) g_object_unref(s);
        return s;
    }
    SorvaneSymbol *root() const { return sorvane_code_dom_get_root(codedom); }
};

// Counts the symbols of a tree into `alive`; each one takes itself off the count when it
// is finalized, so `alive` is 0 once the whole tree is gone.
inline void watch_tree(SorvaneSymbol *root, int &alive) {
    GWeakNotify gone = [](gpointer data, GObject *) { --*static_cast<int *>(data); };
    std::vector<SorvaneSymbol *> stack{root};
    while (!stack.empty()) {
        SorvaneSymbol *s = stack.back();
        stack.pop_back();
        ++alive;
        g_object_weak_ref(G_OBJECT(s), gone, &alive);
        ValaList *children = sorvane_symbol_get_children(s);
        for (int i = 0; i < size(children); ++i) stack.push_back(at<SorvaneSymbol>(children, i));
    }
}

inline std::string str(const char *s) { return s ? s : "(null)"; }

// Splits a fixture holding several files: each "//- name" line starts a file of that
// name, and what comes before the first such line is "a.vala". Calls `file (name, body)`
// for each file that has a body, in order.
inline void split_fixture(const std::string &text,
                          const std::function<void(const std::string &name, std::string &body)> &file) {
    std::string name = "a.vala", body;
    auto flush = [&] {
        if (!body.empty()) file(name, body);
        body.clear();
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string l = text.substr(pos, end == std::string::npos ? end : end - pos + 1);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (l.rfind("//- ", 0) == 0) {
            flush();
            name = l.substr(4, l.find_last_not_of("\n ") - 3);
        } else {
            body += l;
        }
    }
    flush();
}

// Child of `parent` by name, borrowed.
inline SorvaneSymbol *child(SorvaneSymbol *parent, const char *name, int nth = 0) {
    ValaList *children = parent ? sorvane_symbol_get_children(parent) : nullptr;
    for (int i = 0; i < size(children); ++i) {
        auto *c = at<SorvaneSymbol>(children, i);
        if (str(sorvane_symbol_get_name(c)) == name && nth-- == 0) return c;
    }
    return nullptr;
}

inline std::vector<std::string> child_names(SorvaneSymbol *parent) {
    std::vector<std::string> out;
    ValaList *children = parent ? sorvane_symbol_get_children(parent) : nullptr;
    for (int i = 0; i < size(children); ++i)
        out.push_back(str(sorvane_symbol_get_name(at<SorvaneSymbol>(children, i))));
    return out;
}

// The symbol's source reference in `filename` (borrowed).
inline SorvaneSourceReference *span(SorvaneSymbol *symbol, const char *filename) {
    return symbol ? sorvane_symbol_lookup_source_reference_filename(symbol, filename) : nullptr;
}

inline SorvaneDataType *local(SorvaneSymbol *scope, const char *name) {
    SorvaneDataType *dt = scope ? sorvane_symbol_lookup_local_variable(scope, name) : nullptr;
    if (dt) sorvane_data_type_unref(dt);
    return dt;
}

} // namespace merge
