// What the corpus benchmarks share: the projects of the corpus, an engine loaded with one
// of them, and the compiler's own view of the same sources (every member access, with
// what the compiler bound it to when the project was checked).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

namespace corpus {

inline std::string corpus_dir() {
    const char *env = g_getenv("SORVANE_CORPUS");
    return env ? env : "/work/shared/corpus";
}

// A project of the corpus: its sources (.vala, .gs, .vapi) and the packages it uses.
struct Project {
    std::string name;
    std::vector<std::string> files;    // absolute paths, sorted
    std::vector<std::string> packages; // besides glib-2.0 and gobject-2.0, which come always
};

inline void list_sources(const std::string &dir, std::vector<std::string> &out) {
    GDir *d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return;
    while (const char *entry = g_dir_read_name(d)) {
        std::string path = dir + "/" + entry;
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            list_sources(path, out);
        } else if (g_str_has_suffix(entry, ".vala") || g_str_has_suffix(entry, ".gs") ||
                   g_str_has_suffix(entry, ".vapi")) {
            out.push_back(path);
        }
    }
    g_dir_close(d);
}

inline Project project(const std::string &name) {
    Project p;
    p.name = name;
    list_sources(corpus_dir() + "/" + name, p.files);
    std::sort(p.files.begin(), p.files.end());
    if (name == "vala-compiler") p.packages = {"gmodule-2.0"};
    else if (name == "valadoc") p.packages = {"gio-2.0", "gmodule-2.0", "libvala-0.56"};
    // The Genie programs are built against gio too (one raises GLib.IOError).
    else if (name == "genie") p.packages = {"gio-2.0"};
    return p;
}

inline std::string read_file(const std::string &path) {
    gchar *text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return {};
    std::string s(text, length);
    g_free(text);
    return s;
}

inline double now_ms() { return g_get_monotonic_time() / 1000.0; }

// ---- the engine --------------------------------------------------------------------------

struct Engine {
    SorvaneCompletionEngine *engine = nullptr;
    bool ended = false;

    Engine() {
        engine = sorvane_completion_engine_new("bench");
        g_signal_connect(engine, "end-parsing",
                         G_CALLBACK(+[](SorvaneCompletionEngine *, SorvaneCompletionEngine *, Engine *self) {
                             self->ended = true;
                         }),
                         this);
    }
    ~Engine() { g_object_unref(engine); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    SorvaneCodeDom *dom() const { return sorvane_completion_engine_get_codedom(engine); }

    // The engine's opt-in switch; false when this build of the library has none.
    bool set_extended_inference(bool on) {
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(engine), "extended-inference")) return false;
        g_object_set(engine, "extended-inference", gboolean(on), nullptr);
        return true;
    }

    // Runs the main loop until the engine says it is done with what was queued.
    void wait() {
        while (!ended) g_main_context_iteration(nullptr, TRUE);
        ended = false;
    }

    void queue_files(const std::vector<std::string> &files, bool is_vapi) {
        if (files.empty()) return;
        ValaList *paths = reinterpret_cast<ValaList *>(vala_array_list_new(
            G_TYPE_STRING, reinterpret_cast<GBoxedCopyFunc>(g_strdup), g_free, g_str_equal));
        for (const std::string &f : files) vala_collection_add(reinterpret_cast<ValaCollection *>(paths), f.c_str());
        sorvane_completion_engine_queue_sourcefiles(engine, paths, nullptr, is_vapi, FALSE);
        vala_iterable_unref(paths);
    }

    // The binding files of the project's packages.
    static std::vector<std::string> package_files(const Project &p) {
        std::vector<std::string> bindings;
        for (const std::string &pkg : p.packages) {
            // The versioned directory holds GLib's bindings, the plain one libvala's own.
            for (const char *dir : {"/usr/share/vala-0.56/vapi/", "/usr/share/vala/vapi/"}) {
                std::string path = dir + pkg + ".vapi";
                if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
                    bindings.push_back(path);
                    break;
                }
            }
        }
        return bindings;
    }

    // Loads a whole project as an editor opening it would, and waits for "end-parsing".
    void load(const Project &p) {
        std::vector<std::string> sources, bindings = package_files(p);
        for (const std::string &f : p.files)
            (g_str_has_suffix(f.c_str(), ".vapi") ? bindings : sources).push_back(f);
        queue_files(bindings, true);
        queue_files(sources, false);
        wait();
    }

    // A live buffer, queued as an editor does while the user types.
    void queue_buffer(const std::string &path, const std::string &text) {
        sorvane_completion_engine_queue_sourcefile(engine, path.c_str(), text.c_str(), FALSE, FALSE);
    }
};

// ---- the compiler's view -----------------------------------------------------------------

// One member access as written in a source file of the project.
struct Access {
    std::string file;
    size_t name_offset = 0;     // byte offset of the member name in the file
    size_t begin_offset = 0;    // byte offset where the whole access starts (the receiver)
    int line = 0;               // 1-based line of the member name
    int column = 0;             // 1-based byte column of the member name
    std::string name;
    std::string receiver;       // the receiver as written, "" for a bare name
    bool in_body = false;       // inside a method, accessor, constructor or destructor body
    // After a check: what the compiler bound.
    std::string expected_type;  // receiver's type (or "static X" for a type or namespace)
    std::string receiver_kind;  // the receiver symbol's kind: local, parameter, field, ...
    std::string symbol_kind;    // the bound member's kind (for bare names)
    std::string symbol_type;    // for a bare local or parameter: how its type reads to the compiler
    bool bound = false;
};

inline std::string full_name(ValaSymbol *s) {
    if (!s) return "";
    gchar *n = vala_symbol_get_full_name(s);
    std::string r = n ? n : "";
    g_free(n);
    return r;
}

inline std::string kind_of(ValaSymbol *s) {
    if (!s) return "none";
    if (VALA_IS_LOCAL_VARIABLE(s)) return "local";
    if (VALA_IS_PARAMETER(s)) return "parameter";
    if (VALA_IS_FIELD(s)) return "field";
    if (VALA_IS_PROPERTY(s)) return "property";
    if (VALA_IS_CREATION_METHOD(s)) return "creation method";
    if (VALA_IS_METHOD(s)) return "method";
    if (VALA_IS_SIGNAL(s)) return "signal";
    if (VALA_IS_CONSTANT(s)) return "constant";
    if (VALA_IS_ENUM_VALUE(s)) return "enum value";
    if (VALA_IS_ERROR_CODE(s)) return "error code";
    if (VALA_IS_NAMESPACE(s)) return "namespace";
    if (VALA_IS_CLASS(s)) return "class";
    if (VALA_IS_STRUCT(s)) return "struct";
    if (VALA_IS_INTERFACE(s)) return "interface";
    if (VALA_IS_ENUM(s)) return "enum";
    if (VALA_IS_ERROR_DOMAIN(s)) return "error domain";
    if (VALA_IS_DELEGATE(s)) return "delegate";
    if (VALA_IS_TYPEPARAMETER(s)) return "type parameter";
    return G_OBJECT_TYPE_NAME(s) ? g_type_name(G_TYPE_FROM_INSTANCE(s)) : "?";
}

// How the compiler reads a value's type: the full name of its type symbol, or the shape
// that has none.
inline std::string type_text(ValaDataType *t) {
    if (!t) return "(none)";
    if (VALA_IS_ARRAY_TYPE(t)) return "array of " + type_text(vala_array_type_get_element_type(VALA_ARRAY_TYPE(t)));
    if (VALA_IS_POINTER_TYPE(t)) return "pointer";
    if (VALA_IS_GENERIC_TYPE(t)) return "type parameter";
    if (VALA_IS_ERROR_TYPE(t)) {
        ValaErrorDomain *d = vala_error_type_get_error_domain(VALA_ERROR_TYPE(t));
        return d ? full_name(VALA_SYMBOL(d)) : "GLib.Error";
    }
    if (VALA_IS_DELEGATE_TYPE(t)) return full_name(VALA_SYMBOL(vala_delegate_type_get_delegate_symbol(VALA_DELEGATE_TYPE(t))));
    if (VALA_IS_NULL_TYPE(t)) return "null";
    ValaTypeSymbol *ts = vala_data_type_get_type_symbol(t);
    if (ts) return full_name(VALA_SYMBOL(ts));
    return std::string("(") + g_type_name(G_TYPE_FROM_INSTANCE(t)) + ")";
}

struct FileText {
    std::string text;
    std::vector<size_t> line_starts;
    explicit FileText(std::string t = {}) : text(std::move(t)) {
        line_starts.push_back(0);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    int line_of(size_t offset) const {
        return int(std::upper_bound(line_starts.begin(), line_starts.end(), offset) - line_starts.begin());
    }
    // 1-based byte column, as the model's spans count.
    int byte_column(size_t offset) const { return int(offset - line_starts[line_of(offset) - 1]) + 1; }
    // 0-based column in characters, as the completion call takes it.
    int char_column(size_t offset) const {
        size_t start = line_starts[line_of(offset) - 1];
        return int(g_utf8_strlen(text.data() + start, gssize(offset - start)));
    }
};

inline bool is_ident_start(char c) { return g_ascii_isalpha(c) || c == '_'; }
inline bool is_ident_char(char c) { return g_ascii_isalnum(c) || c == '_'; }

struct Walk {
    ValaCodeContext *context = nullptr;
    bool checked = false;
    std::map<ValaSourceFile *, std::pair<const char *, FileText>> texts;
    std::map<std::tuple<std::string, size_t, std::string>, size_t> seen;
    std::vector<Access> accesses;
    int body_depth = 0;

    // The parser's locations point into the file's mapped text: keep its base beside a copy.
    const std::pair<const char *, FileText> *text_of(ValaSourceFile *f) {
        auto it = texts.find(f);
        if (it != texts.end()) return &it->second;
        const char *base = vala_source_file_get_mapped_contents(f);
        size_t length = vala_source_file_get_mapped_length(f);
        if (!base) return nullptr;
        return &texts.emplace(f, std::make_pair(base, FileText(std::string(base, length)))).first->second;
    }
};

inline Walk *current_walk = nullptr;

// The text from the start of an access to its end, parsed as `ident . ident` or `ident`.
inline void record(ValaMemberAccess *ma) {
    Walk &w = *current_walk;
    ValaSourceReference *sr = vala_code_node_get_source_reference(VALA_CODE_NODE(ma));
    if (!sr) return;
    ValaSourceFile *file = vala_source_reference_get_file(sr);
    if (!file || vala_source_file_get_file_type(file) != VALA_SOURCE_FILE_TYPE_SOURCE) return;
    const auto *mapped = w.text_of(file);
    if (!mapped) return;
    const char *base = mapped->first;
    const FileText *ft = &mapped->second;
    ValaSourceLocation begin, end;
    vala_source_reference_get_begin(sr, &begin);
    vala_source_reference_get_end(sr, &end);
    if (!begin.pos || begin.pos < base || begin.pos >= base + ft->text.size()) return;
    const char *name = vala_member_access_get_member_name(ma);
    if (!name || !*name) return;
    size_t b = size_t(begin.pos - base);
    const std::string &t = ft->text;
    // Read an identifier at b; then either the access is that identifier, or `. ident`.
    size_t i = b;
    if (i >= t.size() || !is_ident_start(t[i])) return;
    while (i < t.size() && is_ident_char(t[i])) ++i;
    std::string first = t.substr(b, i - b);
    Access a;
    a.file = vala_source_file_get_filename(file);
    a.name = name;
    a.in_body = w.body_depth > 0;
    a.begin_offset = b;
    ValaExpression *inner = vala_member_access_get_inner(ma);
    // The check gives a bare instance member an implicit `this` receiver of the same span.
    bool written_inner = inner && !(VALA_IS_MEMBER_ACCESS(inner) &&
                                    vala_code_node_get_source_reference(VALA_CODE_NODE(inner)) == sr) &&
                         !(first == name && (i >= t.size() || t[i] != '.'));
    if (!written_inner) {
        if (first != name) return;
        a.name_offset = b;
    } else {
        if (!VALA_IS_MEMBER_ACCESS(inner) || vala_member_access_get_inner(VALA_MEMBER_ACCESS(inner))) return;
        size_t j = i;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
        if (j >= t.size() || t[j] != '.') return;
        ++j;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
        if (t.compare(j, strlen(name), name) != 0) return;
        if (j + strlen(name) < t.size() && is_ident_char(t[j + strlen(name)])) return;
        a.receiver = first;
        a.name_offset = j;
    }
    a.line = ft->line_of(a.name_offset);
    a.column = ft->byte_column(a.name_offset);
    auto key = std::make_tuple(a.file, a.name_offset, a.name);
    if (w.seen.count(key)) return;
    if (w.checked) {
        ValaSymbol *bound = vala_expression_get_symbol_reference(VALA_EXPRESSION(ma));
        a.bound = bound != nullptr;
        a.symbol_kind = kind_of(bound);
        if (bound && (VALA_IS_LOCAL_VARIABLE(bound) || VALA_IS_PARAMETER(bound)))
            a.symbol_type = type_text(vala_variable_get_variable_type(VALA_VARIABLE(bound)));
        if (!a.receiver.empty()) {
            ValaSymbol *rs = vala_expression_get_symbol_reference(inner);
            a.receiver_kind = kind_of(rs);
            if (rs && (VALA_IS_TYPESYMBOL(rs) || VALA_IS_NAMESPACE(rs)))
                a.expected_type = "static " + full_name(rs);
            else
                a.expected_type = type_text(vala_expression_get_value_type(inner));
        }
    }
    w.seen.emplace(key, w.accesses.size());
    w.accesses.push_back(std::move(a));
}

inline void visit_children(ValaCodeVisitor *self, ValaCodeNode *node) noexcept {
    vala_code_node_accept_children(node, self);
}
inline void visit_nothing(ValaCodeVisitor *, ValaCodeNode *) noexcept {}
inline void visit_body(ValaCodeVisitor *self, ValaCodeNode *node) noexcept {
    ++current_walk->body_depth;
    vala_code_node_accept_children(node, self);
    --current_walk->body_depth;
}
inline void visit_outside_body(ValaCodeVisitor *self, ValaCodeNode *node) noexcept {
    // A lambda inside a body is still a body; a class nested in one is not.
    int saved = current_walk->body_depth;
    current_walk->body_depth = 0;
    vala_code_node_accept_children(node, self);
    current_walk->body_depth = saved;
}
inline void visit_access(ValaCodeVisitor *self, ValaMemberAccess *ma) noexcept {
    record(ma);
    vala_code_node_accept_children(VALA_CODE_NODE(ma), self);
}

using Slot = void (*)(ValaCodeVisitor *, ValaCodeNode *);

inline void walker_class_init(gpointer klass, gpointer) noexcept {
    auto *v = static_cast<ValaCodeVisitorClass *>(klass);
    // Every slot from visit_source_file to visit_end_full_expression takes (visitor, node):
    // walk into each node's children, then give the few that matter their own.
    Slot *first = reinterpret_cast<Slot *>(&v->visit_source_file);
    Slot *last = reinterpret_cast<Slot *>(&v->visit_end_full_expression);
    for (Slot *s = first; s <= last; ++s) *s = visit_children;
    // An expression's accept calls its own visit and then visit_expression: walk it once.
    // The context walks the root namespace, then each file's nodes again: the root is enough
    // (and a source file is no code node).
    v->visit_source_file = reinterpret_cast<decltype(v->visit_source_file)>(visit_nothing);
    v->visit_expression = reinterpret_cast<decltype(v->visit_expression)>(visit_nothing);
    v->visit_end_full_expression = reinterpret_cast<decltype(v->visit_end_full_expression)>(visit_nothing);
    v->visit_member_access = visit_access;
    v->visit_method = reinterpret_cast<decltype(v->visit_method)>(visit_body);
    v->visit_creation_method = reinterpret_cast<decltype(v->visit_creation_method)>(visit_body);
    v->visit_property_accessor = reinterpret_cast<decltype(v->visit_property_accessor)>(visit_body);
    v->visit_constructor = reinterpret_cast<decltype(v->visit_constructor)>(visit_body);
    v->visit_destructor = reinterpret_cast<decltype(v->visit_destructor)>(visit_body);
    v->visit_class = reinterpret_cast<decltype(v->visit_class)>(visit_outside_body);
    v->visit_struct = reinterpret_cast<decltype(v->visit_struct)>(visit_outside_body);
    v->visit_interface = reinterpret_cast<decltype(v->visit_interface)>(visit_outside_body);
}

inline GType walker_type() {
    static GType type = 0;
    if (!type) {
        GTypeQuery q;
        g_type_query(VALA_TYPE_CODE_VISITOR, &q);
        GTypeInfo info = {};
        info.class_size = guint16(q.class_size);
        info.class_init = walker_class_init;
        info.instance_size = guint16(q.instance_size);
        type = g_type_register_static(VALA_TYPE_CODE_VISITOR, "BenchAccessWalker", &info, GTypeFlags(0));
    }
    return type;
}

// A report that counts errors and keeps the files with syntax errors (and prints
// nothing): sites are not drawn from a file the parser rejects. A second `main` in a
// project of standalone programs is an error too, but not one of the file.
inline std::set<std::string> *current_error_files = nullptr;
inline int current_error_count = 0;

inline void report_error(ValaReport *, ValaSourceReference *source, const gchar *message) noexcept {
    ++current_error_count;
    if (message && g_str_has_prefix(message, "syntax error") && source && vala_source_reference_get_file(source) && current_error_files)
        current_error_files->insert(vala_source_file_get_filename(vala_source_reference_get_file(source)));
}
inline void report_nothing(ValaReport *, ValaSourceReference *, const gchar *) noexcept {}

inline GType report_type() {
    static GType type = 0;
    if (!type) {
        GTypeQuery q;
        g_type_query(VALA_TYPE_REPORT, &q);
        GTypeInfo info = {};
        info.class_size = guint16(q.class_size);
        info.class_init = [](gpointer klass, gpointer) noexcept {
            auto *r = static_cast<ValaReportClass *>(klass);
            r->err = report_error;
            r->warn = r->note = r->depr = report_nothing;
        };
        info.instance_size = guint16(q.instance_size);
        type = g_type_register_static(VALA_TYPE_REPORT, "BenchQuietReport", &info, GTypeFlags(0));
    }
    return type;
}

// Parses the project with libvala (and checks it when `check`), then walks every member
// access written in its sources. Errors of the check are counted, not printed.
struct Compiled {
    std::vector<Access> accesses;
    std::set<std::string> files_with_errors; // syntax errors
    int errors = 0;
    double parse_ms = 0, check_ms = 0;
};

inline Compiled compile(const Project &p, bool check) {
    Compiled out;
    ValaCodeContext *ctx = vala_code_context_new();
    vala_code_context_push(ctx);
    vala_code_context_set_target_profile(ctx, VALA_PROFILE_GOBJECT, TRUE);
    ValaReport *report = vala_report_construct(report_type());
    vala_code_context_set_report(ctx, report);
    vala_report_unref(report);
    current_error_files = &out.files_with_errors;
    current_error_count = 0;
    for (const std::string &pkg : p.packages) vala_code_context_add_external_package(ctx, pkg.c_str());
    for (const std::string &f : p.files) vala_code_context_add_source_filename(ctx, f.c_str(), FALSE, FALSE);
    double t0 = now_ms();
    ValaParser *parser = vala_parser_new();
    vala_parser_parse(parser, ctx);
    vala_code_visitor_unref(parser);
    ValaGenieParser *genie = vala_genie_parser_new();
    vala_genie_parser_parse(genie, ctx);
    vala_code_visitor_unref(genie);
    double t1 = now_ms();
    out.parse_ms = t1 - t0;
    if (check) {
        vala_code_context_check(ctx);
        out.check_ms = now_ms() - t1;
    }
    out.errors = current_error_count;
    current_error_files = nullptr;
    Walk w;
    w.context = ctx;
    w.checked = check;
    current_walk = &w;
    ValaCodeVisitor *walker = vala_code_visitor_construct(walker_type());
    vala_code_context_accept(ctx, walker);
    vala_code_visitor_unref(walker);
    current_walk = nullptr;
    out.accesses = std::move(w.accesses);
    vala_code_context_pop();
    vala_code_context_unref(ctx);
    return out;
}

// ---- the library's answers ---------------------------------------------------------------

inline std::string fq(SorvaneSymbol *s) {
    gchar *n = sorvane_symbol_get_fully_qualified_name(s);
    std::string r = n ? n : "";
    g_free(n);
    return r;
}

// The type the name-and-path query gives a receiver at a place, as a full name.
inline std::string library_receiver_type(SorvaneCodeDom *dom, const std::string &path, const std::string &receiver,
                                         int line, int column) {
    SorvaneQueryOptions *options = sorvane_query_options_standard();
    SorvaneQueryResult *r = sorvane_code_dom_get_symbol_type_for_name_and_path(
        dom, options, receiver.c_str(), path.c_str(), line - 1, column);
    std::string got = "(nothing)";
    if (r && !sorvane_query_result_get_is_empty(r)) {
        ValaList *top = sorvane_query_result_get_children(r);
        auto *item = static_cast<SorvaneResultItem *>(vala_list_get(top, 0));
        SorvaneSymbol *s = sorvane_result_item_get_symbol(item);
        got = s ? fq(s) : "(no symbol)";
        sorvane_result_item_unref(item);
    }
    if (r) sorvane_query_result_unref(r);
    sorvane_query_options_unref(options);
    return got;
}

inline bool list_has_name(ValaList *list, const std::string &name) {
    if (!list) return false;
    int n = vala_collection_get_size(VALA_COLLECTION(list));
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        auto *s = static_cast<SorvaneSymbol *>(vala_list_get(list, i));
        if (s && name == sorvane_symbol_get_name(s)) found = true;
        if (s) g_object_unref(s);
    }
    return found;
}

// Whether the visible-symbol query offers `name` at the place.
inline bool library_visible(SorvaneCodeDom *dom, const std::string &path, const std::string &name, int line,
                            int column) {
    SorvaneSymbol *at = sorvane_code_dom_lookup_symbol_at(dom, path.c_str(), line - 1, column);
    if (!at) return false;
    ValaList *list = sorvane_code_dom_lookup_visible_symbols_from_symbol(
        dom, at, name.c_str(), SORVANE_COMPARE_MODE_EXACT, SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE);
    bool found = list_has_name(list, name);
    if (list) vala_iterable_unref(list);
    g_object_unref(at);
    return found;
}

// How the model records a local or parameter seen from a place: "not in the model", or
// its type text and what it is bound to. Says where a miss comes from.
struct Variable {
    bool found = false;
    bool bound = false;
    std::string type_name, bound_to, flags;
    std::string cause() const {
        if (!found) return "not in the model";
        if (!flags.empty()) return flags;
        if (!bound) {
            if (type_name.empty()) return "no type recorded";
            if (type_name[0] == '.' || type_name.find('(') != std::string::npos) return "inferred text unbound";
            return "type name unbound";
        }
        return "bound";
    }
    std::string describe() const {
        if (!found) return "not in the model";
        return "'" + type_name + "'" + (bound ? " -> " + bound_to : " unbound") + (flags.empty() ? "" : " " + flags);
    }
};

inline Variable library_variable(SorvaneCodeDom *dom, const std::string &path, const std::string &name, int line,
                                 int column) {
    Variable v;
    SorvaneSymbol *at = sorvane_code_dom_lookup_symbol_at(dom, path.c_str(), line - 1, column);
    SorvaneDataType *t = nullptr;
    for (SorvaneSymbol *s = at; s && !t; s = sorvane_symbol_get_parent(s))
        t = sorvane_symbol_lookup_datatype_for_variable_name(s, SORVANE_COMPARE_MODE_EXACT, name.c_str());
    if (at) g_object_unref(at);
    if (!t) return v;
    v.found = true;
    const char *tn = sorvane_data_type_get_type_name(t);
    v.type_name = tn ? tn : "";
    if (SorvaneSymbol *b = sorvane_data_type_get_symbol(t)) v.bound = true, v.bound_to = fq(b);
    if (sorvane_data_type_get_is_array(t)) v.flags = "array";
    else if (sorvane_data_type_get_is_pointer(t)) v.flags = "pointer";
    else if (sorvane_data_type_get_is_generic(t)) v.flags = "generic";
    sorvane_data_type_unref(t);
    return v;
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
    return v[i];
}

} // namespace corpus
