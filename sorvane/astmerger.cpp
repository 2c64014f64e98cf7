// Merges the syntax tree of one parsed file into the code model: the frame of the walk,
// the asynchronous slicing, symbols found or created under their parent, and their
// source references.
// Casts unchecked, as in astmerger-declarations.cpp.
#define G_DISABLE_CAST_CHECKS
#include "sorvane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <vector>

#include "private/astmerger.hpp"
#include "private/sourcefile.hpp"
#include "private/check.hpp"
#include "private/context.hpp"
#include "private/derived.hpp"
#include "private/list.hpp"
#include "private/reaper.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;
using namespace sorvane::merger;

namespace sorvane {

// One namespace being walked: where its member lists stand, and the walk's context
// from before it, put back when it is done.
struct NamespaceWalk {
    ValaNamespace *ns;
    int category = 0;
    int index = 0;
    // Whether the walk of this namespace waited for the main loop at least once.
    bool yielded = false;
    RunningName::Mark saved_fqn{0, false};
    Ref<SorvaneSymbol> saved_current;
    SorvaneSourceReference *saved_sr = nullptr;
};

// Where a body opened by a '{' of the merged text closes: line and column of its '}',
// or line 0 when it never closes.
struct BraceEnd {
    int line;
    int column;
};

// Every brace the span scans have matched so far, by the position of its '{'. A scan
// records the braces it meets in the order they open, so each scan adds a sorted run;
// a run that starts before the ones already kept is merged in, and a brace recorded
// twice keeps its first record.
class BraceEnds {
public:
    const BraceEnd *find(const char *open) noexcept {
        settle();
        auto at = std::lower_bound(entries_.begin(), entries_.end(), open,
                                   [](const Entry &e, const char *p) { return e.open < p; });
        return at != entries_.end() && at->open == open ? &at->end : nullptr;
    }
    // A '{' met by the scan: never closed until close () is given what open () returned.
    std::size_t open(const char *p) {
        entries_.push_back({p, {0, 0}});
        return entries_.size() - 1;
    }
    void close(std::size_t entry, BraceEnd end) noexcept { entries_[entry].end = end; }

private:
    struct Entry {
        const char *open;
        BraceEnd end;
    };
    void settle() {
        if (kept_ == entries_.size()) return;
        auto run = entries_.begin() + std::ptrdiff_t(kept_);
        if (kept_ > 0 && run->open <= (run - 1)->open) {
            auto by_open = [](const Entry &a, const Entry &b) { return a.open < b.open; };
            std::inplace_merge(entries_.begin(), run, entries_.end(), by_open);
            auto same = [](const Entry &a, const Entry &b) { return a.open == b.open; };
            entries_.erase(std::unique(entries_.begin(), entries_.end(), same), entries_.end());
        }
        kept_ = entries_.size();
    }

    std::vector<Entry> entries_;
    std::size_t kept_ = 0;  // entries in order; a scan's run follows
};

struct MergeRun {
    Ref<GTask> task;
    Ref<ValaSourceFile> source;
    Ref<ValaCodeContext> context;
    std::vector<NamespaceWalk> walks;
    bool completing = false;
    // A declaration nested in one already scanned finds its end here instead of
    // scanning its body once more for each enclosing declaration.
    BraceEnds brace_ends;
    // Where the code DOM's registry held the file when last asked (see file_still_held).
    int held_at = -1;
};

} // namespace sorvane

namespace {

// Below the engine's results handler, so a merge never starves the editor's own idle work.
constexpr int merge_priority = G_PRIORITY_DEFAULT_IDLE + 100;

struct AstMergerFrame {
    using Instance = SorvaneAstMerger;
    using Class = SorvaneAstMergerClass;
    using Private = SorvaneAstMergerPrivate;
    using ParentInstance = ValaCodeVisitor;
    using ParentClass = ValaCodeVisitorClass;
    static constexpr const char *type_name = "SorvaneAstMerger";
    static GType parent_type() noexcept { return VALA_TYPE_CODE_VISITOR; }

    static void class_init(SorvaneAstMergerClass *klass) noexcept {
        auto *visitor = reinterpret_cast<ValaCodeVisitorClass *>(klass);
        install_declaration_visits(visitor);
        install_body_visits(visitor);
    }
};

using Frame = DerivedFrame<AstMergerFrame>;

// The member lists of a namespace, in the order the walk takes them.
enum Category {
    ENUMS,
    ERROR_DOMAINS,
    NAMESPACES,
    CLASSES,
    INTERFACES,
    STRUCTS,
    DELEGATES,
    CONSTANTS,
    FIELDS,
    METHODS,
    CATEGORY_COUNT
};

ValaList *category_list(ValaNamespace *ns, int category) noexcept {
    switch (category) {
    case ENUMS: return vala_namespace_get_enums(ns);
    case ERROR_DOMAINS: return vala_namespace_get_error_domains(ns);
    case NAMESPACES: return vala_namespace_get_namespaces(ns);
    case CLASSES: return vala_namespace_get_classes(ns);
    case INTERFACES: return vala_namespace_get_interfaces(ns);
    case STRUCTS: return vala_namespace_get_structs(ns);
    case DELEGATES: return vala_namespace_get_delegates(ns);
    case CONSTANTS: return vala_namespace_get_constants(ns);
    case FIELDS: return vala_namespace_get_fields(ns);
    case METHODS: return vala_namespace_get_methods(ns);
    default: return nullptr;
    }
}

void schedule(SorvaneAstMerger *self) noexcept;

// Enters a namespace: the first half of visit_namespace_sliced.
void begin_namespace(SorvaneAstMerger *self, ValaNamespace *ns) noexcept {
    SorvaneAstMergerPrivate *priv = self->priv;
    NamespaceWalk walk;
    walk.ns = ns;
    walk.saved_fqn = priv->vala_symbol_fqn.mark();
    walk.saved_current = priv->current;
    walk.saved_sr = priv->current_sr;
    if (vala_symbol_get_name(reinterpret_cast<ValaSymbol *>(ns)) != nullptr) {
        SorvaneSourceReference *sr = nullptr;
        priv->current = visit_symbol(self, SORVANE_MEMBER_TYPE_NAMESPACE,
                                     reinterpret_cast<ValaSymbol *>(ns), &sr);
        priv->current_sr = sr;
    }
    priv->run->walks.push_back(std::move(walk));
}

void end_namespace(SorvaneAstMerger *self, NamespaceWalk &walk) noexcept {
    SorvaneAstMergerPrivate *priv = self->priv;
    priv->current = std::move(walk.saved_current);
    priv->current_sr = walk.saved_sr;
    priv->vala_symbol_fqn.restore(walk.saved_fqn);
}

// The syntax tree of a finished merge. Whoever drops the last reference to a parsed
// tree frees all of it at once, and that of a large binding takes longer than the
// editor may wait (gtk4's: tens of milliseconds), so the merger hands its references to
// the reaper thread. Nothing of the code model points into the tree, and the walk's
// own pointers into it are gone with the run.
struct TreeRelease {
    Ref<ValaSourceFile> source;
    Ref<ValaCodeContext> context;
};

void schedule_release(MergeRun &run) noexcept {
    auto *release = new TreeRelease{std::move(run.source), std::move(run.context)};
    reap([](gpointer data) noexcept { delete static_cast<TreeRelease *>(data); }, release);
}

void complete(SorvaneAstMerger *self) noexcept {
    // The run holds the task and the task's data holds us: take the run apart first.
    std::unique_ptr<MergeRun> run = std::move(self->priv->run);
    Ref<GTask> task = std::move(run->task);
    self->priv->text = nullptr;
    self->priv->text_length = 0;
    schedule_release(*run);
    run.reset();
    g_task_return_boolean(task.get(), TRUE);
}

// Whether the code DOM still holds the file this merge adds to. Between two slices the
// main loop may have removed it (the editor closed or deleted it): its symbols went with
// it, and the rest of the tree must not follow into a file nobody holds, where they
// would stay in the model for good.
// Asked before each declaration of the file, it first looks where the file was found
// the last time: a binding file has thousands of declarations, and the registry of a
// large project thousands of files. A file new to the registry is its last.
bool file_still_held(SorvaneAstMerger *self) noexcept {
    SorvaneAstMergerPrivate *priv = self->priv;
    ValaList *files = sorvane_code_dom_get_source_files(priv->codedom.get());
    int &at = priv->run->held_at;
    const int size = list_size(files);
    if (at >= 0 && at < size && list_at<SorvaneSourceFile>(files, at) == priv->source_file.get())
        return true;
    for (int i = size - 1; i >= 0; --i) {
        if (list_at<SorvaneSourceFile>(files, i) == priv->source_file.get()) {
            at = i;
            return true;
        }
    }
    return false;
}

// Runs the namespace walks until a sliced declaration has been merged (then waits for
// the main loop) or every walk is done.
void walk(SorvaneAstMerger *self) noexcept {
    MergeRun &run = *self->priv->run;
    if (!file_still_held(self)) {
        // Every walk has waited at least once (the file was there when the merge began),
        // so this is the main loop and the end may be told at once.
        while (!run.walks.empty()) {
            end_namespace(self, run.walks.back());
            run.walks.pop_back();
        }
        complete(self);
        return;
    }
    // libvala 0.56 prints types through the current context: ours, for each slice. The
    // main thread's stack of contexts holds a reference: it is let go before the end
    // hands the tree to the reaper, or this thread would free the tree on the pop.
    std::optional<ContextScope> scope;
    scope.emplace(run.context.get());
    while (!run.walks.empty()) {
        NamespaceWalk &top = run.walks.back();
        if (top.category == CATEGORY_COUNT) {
            bool yielded = top.yielded;
            end_namespace(self, top);
            run.walks.pop_back();
            if (run.walks.empty()) {
                // Done. A walk that never waited is still inside the caller's call,
                // and the caller hears of the end only from the main loop.
                if (yielded) {
                    scope.reset();
                    complete(self);
                } else {
                    run.completing = true;
                    schedule(self);
                }
                return;
            }
            if (!yielded) {
                // A nested walk that never waited ends in the main loop all the same,
                // and its parent goes on from there.
                schedule(self);
                return;
            }
            continue;
        }
        ValaList *list = category_list(top.ns, top.category);
        if (top.index >= list_size(list)) {
            ++top.category;
            top.index = 0;
            continue;
        }
        auto *node = list_at<ValaCodeNode>(list, top.index++);
        switch (top.category) {
        case ERROR_DOMAINS: accept(node, self); break;
        case NAMESPACES: begin_namespace(self, reinterpret_cast<ValaNamespace *>(node)); break;
        default:
            accept(node, self);
            schedule(self);
            return;
        }
    }
}

gboolean on_idle(gpointer data) noexcept {
    auto *self = static_cast<SorvaneAstMerger *>(data);
    if (!self->priv->run) return G_SOURCE_REMOVE;
    if (self->priv->run->completing)
        complete(self);
    else
        walk(self);
    return G_SOURCE_REMOVE;
}

// Waits for the main loop: every walk in progress waits with it.
void schedule(SorvaneAstMerger *self) noexcept {
    MergeRun &run = *self->priv->run;
    for (NamespaceWalk &w : run.walks) w.yielded = true;
    GSource *idle = g_idle_source_new();
    g_source_set_priority(idle, merge_priority);
    g_source_set_callback(idle, on_idle, vala_code_visitor_ref(self), vala_code_visitor_unref);
    g_source_attach(idle, g_task_get_context(run.task.get()));
    g_source_unref(idle);
}

// ---- Spans from the source text --------------------------------------------------

// A position in the text that libvala's scanner would give: lines from 1; columns
// from 1, counting characters inside literals and bytes elsewhere.
struct TextCursor {
    const char *p;
    const char *end;
    int line;
    int column;

    bool done() const noexcept { return p >= end; }
    void advance(bool in_literal = false) noexcept {
        if (*p == '\n') {
            ++line;
            column = 0;
        } else if (!in_literal || (static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
            ++column;
        }
        ++p;
    }
    bool at(const char *s) const noexcept {
        for (const char *q = p; *s; ++q, ++s)
            if (q >= end || *q != *s) return false;
        return true;
    }
};

// The bits set in a mask of sixteen bytes' tests: without the processor's own count,
// which the baseline instruction set lacks, a table of bytes beats the library call.
constexpr auto byte_bits = [] {
    std::array<std::uint8_t, 256> bits{};
    for (unsigned i = 0; i < 256; ++i) bits[i] = std::uint8_t((i & 1) + bits[i / 2]);
    return bits;
}();

inline int bits_of(unsigned mask16) noexcept {
    return byte_bits[mask16 & 0xFF] + byte_bits[(mask16 >> 8) & 0xFF];
}

// Passes the text of a one-line literal up to its closing `quote`, a backslash or the end
// of the line, one column a character. Sixteen bytes at a time where the processor has
// the instructions.
void skip_literal_text(TextCursor &c, char quote) noexcept {
    const char *p = c.p;
    int column = c.column;
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8(quote), backslash = _mm_set1_epi8('\\'),
                  newline = _mm_set1_epi8('\n'), top = _mm_set1_epi8(char(0xC0)),
                  follow = _mm_set1_epi8(char(0x80));
    for (; c.end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        auto stops = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, backslash)),
            _mm_cmpeq_epi8(v, newline))));
        // The bytes that continue a character take no column of their own.
        auto continuing = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), follow)));
        const unsigned at = stops ? unsigned(__builtin_ctz(stops)) : 16;
        column += int(at) - bits_of(continuing & ((1u << at) - 1));
        if (stops) {
            p += at;
            c.p = p;
            c.column = column;
            return;
        }
    }
#endif
    for (; p < c.end && *p != quote && *p != '\\' && *p != '\n'; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++column;
    c.p = p;
    c.column = column;
}

// Skips a comment or literal starting at the cursor; false when none starts there.
bool skip_comment_or_literal(TextCursor &c) noexcept {
    // Comments hold no literal: their bytes are columns as they are, and a line break
    // starts the count again, as advance () has it.
    if (c.at("//")) {
        const void *newline = memchr(c.p, '\n', size_t(c.end - c.p));
        const char *stop = newline ? static_cast<const char *>(newline) : c.end;
        c.column += int(stop - c.p);
        c.p = stop;
        return true;
    }
    if (c.at("/*")) {
        const char *q = c.p + 2;
        const char *line_begin = nullptr;  // after the comment's last line break so far
        while (q < c.end && !(q[0] == '*' && q + 1 < c.end && q[1] == '/')) {
            if (*q == '\n') {
                ++c.line;
                line_begin = q + 1;
            }
            ++q;
        }
        if (q < c.end) q += 2;
        c.column = line_begin ? int(q - line_begin) : c.column + int(q - c.p);
        c.p = q;
        return true;
    }
    if (c.at("\"\"\"")) {
        for (int i = 0; i < 3; ++i) c.advance();
        while (!c.done() && !c.at("\"\"\"")) c.advance(true);
        for (int i = 0; i < 3 && !c.done(); ++i) c.advance();
        return true;
    }
    if (*c.p == '"' || *c.p == '\'') {
        char quote = *c.p;
        c.advance();
        while (true) {
            skip_literal_text(c, quote);
            if (c.done() || *c.p == quote || *c.p == '\n') break;
            // A backslash, and what it escapes.
            if (c.p + 1 < c.end) c.advance(true);
            c.advance(true);
        }
        if (!c.done()) c.advance(true);
        return true;
    }
    return false;
}

// The first byte from `p` on, before `end`, that is no space or tab. Sixteen bytes at a
// time where the processor has the instructions: every line of a body is indented.
const char *skip_blanks(const char *p, const char *end) noexcept {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab));
        if (int other = ~_mm_movemask_epi8(blank) & 0xFFFF) return p + __builtin_ctz(unsigned(other));
        p += 16;
    }
#endif
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

// At the start of a line: passes a preprocessor directive and, after an #elif or an
// #else, the rest of the conditional up to its #endif. Only the first branch of a
// conditional counts, as its branches repeat the same braces with other headers (two
// versions of one method), and counting both would never close the body.
void skip_directive(TextCursor &c) noexcept {
    // The indentation: one column a byte, as advance () counts it.
    const char *text = skip_blanks(c.p, c.end);
    c.column += int(text - c.p);
    c.p = text;
    if (c.done() || *c.p != '#') return;
    auto is_word = [&](const char *p, const char *word) {
        size_t n = strlen(word);
        return p + n <= c.end && strncmp(p, word, n) == 0 &&
               (p + n == c.end || !g_ascii_isalnum(p[n]));
    };
    auto directive_at = [&](const char *p, const char *word) {
        while (p < c.end && (*p == ' ' || *p == '\t')) ++p;
        if (p >= c.end || *p != '#') return false;
        ++p;
        while (p < c.end && (*p == ' ' || *p == '\t')) ++p;
        return is_word(p, word);
    };
    auto rest_of_line = [&] {
        while (!c.done() && *c.p != '\n') c.advance();
    };
    bool skip_branches = directive_at(c.p, "elif") || directive_at(c.p, "else");
    rest_of_line();
    if (!skip_branches) return;
    for (int depth = 0; !c.done();) {
        c.advance();  // the newline
        if (directive_at(c.p, "if")) {
            ++depth;
        } else if (directive_at(c.p, "endif")) {
            if (depth-- == 0) {
                rest_of_line();
                return;
            }
        }
        rest_of_line();
    }
}

// The bytes at which the scan of a body has something to do: braces, what may begin a
// comment or a literal, and '#', which begins a directive at the start of a line.
constexpr auto body_stop = [] {
    std::array<bool, 256> stop{};
    for (unsigned char ch : {'{', '}', '/', '"', '\'', '#'}) stop[ch] = true;
    return stop;
}();

// Moves the cursor to the first byte from it on that is one of body_stop's (or to the
// end), counting the lines it passes. Sixteen bytes at a time where the processor has
// the instructions: a body's lines are mostly plain, one column a byte.
void to_body_stop(TextCursor &c) noexcept {
    const char *p = c.p;
    const char *const end = c.end;
    int line = c.line;
    const char *line_begin = nullptr;  // after the last line break passed, if any
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'),
                  slash = _mm_set1_epi8('/'), quote = _mm_set1_epi8('"'),
                  apostrophe = _mm_set1_epi8('\''), hash = _mm_set1_epi8('#'),
                  newline = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, quote))),
            _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, hash)));
        auto stops = unsigned(_mm_movemask_epi8(hit));
        auto breaks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
        const unsigned at = stops ? unsigned(__builtin_ctz(stops)) : 16;
        breaks &= (1u << at) - 1;
        if (breaks) {
            line += bits_of(breaks);
            line_begin = p + (31 - __builtin_clz(breaks)) + 1;
        }
        if (stops) {
            p += at;
            goto found;
        }
    }
#endif
    for (; p < end && !body_stop[static_cast<unsigned char>(*p)]; ++p)
        if (*p == '\n') {
            ++line;
            line_begin = p + 1;
        }
#if defined(__SSE2__)
found:
#endif
    c.column = line_begin ? int(p - line_begin) : c.column + int(p - c.p);
    c.line = line;
    c.p = p;
}

// Whether only blanks stand between the start of the line and `p`: the body's first
// byte, '{', stands before any `p` the scan asks about.
bool starts_line(const char *p) noexcept {
    while (p[-1] == ' ' || p[-1] == '\t') --p;
    return p[-1] == '\n';
}

// Vala: the brace that closes the body opened after the header. The scan from the body's
// '{' on records the end of every brace it matches, so that the declarations nested in
// the body are found in `ends` without a scan of their own.
bool vala_declaration_end(TextCursor c, BraceEnds &ends,
                          int *line, int *column) noexcept {
    // Up to the body: a ';' or a '}' first means that there is none.
    while (true) {
        if (c.done()) return false;
        if (skip_comment_or_literal(c)) continue;
        char ch = *c.p;
        if (ch == ';' || ch == '}') return false;
        if (ch == '{') break;
        c.advance();
    }
    if (const BraceEnd *known = ends.find(c.p)) {
        if (known->line == 0) return false;
        *line = known->line;
        *column = known->column;
        return true;
    }
    std::vector<std::size_t> open;
    while (true) {
        to_body_stop(c);
        if (c.done()) break;
        char ch = *c.p;
        if ((ch == '/' || ch == '"' || ch == '\'') && skip_comment_or_literal(c)) continue;
        if (ch == '{') {
            open.push_back(ends.open(c.p));
        } else if (ch == '}') {
            BraceEnd end{c.line, c.column + 1};
            ends.close(open.back(), end);
            open.pop_back();
            if (open.empty()) {
                *line = end.line;
                *column = end.column;
                return true;
            }
        } else if (ch == '#' && starts_line(c.p)) {
            skip_directive(c);
            continue;
        }
        c.advance();
    }
    return false;  // what is still open stays recorded as never closed
}

int indentation(const char *p, const char *end) noexcept {
    int width = 0;
    while (p < end && (*p == ' ' || *p == '\t')) ++p, ++width;
    return width;
}

// A line's block level as the Genie scanner counts it: its leading tabs, or with
// [indent=N] its leading spaces by N. The two never mix: the first character of the
// other kind ends the count.
int genie_level(const char *p, const char *end, int indent_spaces) noexcept {
    char unit = indent_spaces > 0 ? ' ' : '\t';
    int count = 0;
    while (p < end && *p == unit) ++p, ++count;
    return indent_spaces > 0 ? count / indent_spaces : count;
}

// Genie: the last line indented deeper than the header's line, before the first line
// that is not (blank lines and comments do not end a block).
bool genie_declaration_end(const char *text, const char *end, const char *header, int header_line,
                           int indent_spaces, int *line, int *column) noexcept {
    const char *line_start = header;
    while (line_start > text && line_start[-1] != '\n') --line_start;
    int header_indent = genie_level(line_start, end, indent_spaces);

    const char *p = header;
    while (p < end && *p != '\n') ++p;
    int number = header_line;
    bool in_comment = false;
    bool found = false;
    while (p < end) {
        ++p;  // past the newline
        ++number;
        const char *eol = p;
        while (eol < end && *eol != '\n') ++eol;
        const char *first = p + indentation(p, eol);
        bool blank = first >= eol || (eol - first >= 2 && first[0] == '/' && first[1] == '/');
        bool inside_comment = in_comment;
        for (const char *q = first; q + 1 < eol; ++q) {
            if (!in_comment && q[0] == '/' && q[1] == '*') in_comment = true, ++q;
            else if (in_comment && q[0] == '*' && q[1] == '/') in_comment = false, ++q;
        }
        if (inside_comment || (first + 1 < eol && first[0] == '/' && first[1] == '*')) blank = true;
        if (!blank) {
            if (genie_level(p, eol, indent_spaces) <= header_indent) break;
            const char *last = eol;
            while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r')) --last;
            *line = number;
            *column = static_cast<int>(last - p);
            found = true;
        }
        p = eol;
    }
    return found;
}

// The N of a Genie source's [indent=N] line; 0 (tabs) without one.
int genie_indent_spaces(const char *text, gsize length) noexcept {
    static constexpr char attribute[] = "[indent=";
    const char *end = text ? text + length : nullptr;
    for (const char *p = text; p && p < end;) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        if (static_cast<gsize>(end - p) > sizeof attribute - 1 &&
            strncmp(p, attribute, sizeof attribute - 1) == 0)
            return MAX(0, atoi(std::string(p + sizeof attribute - 1,
                                           MIN(end, p + sizeof attribute + 8)).c_str()));
        p = static_cast<const char *>(memchr(p, '\n', end - p));
        if (p) ++p;
    }
    return 0;
}

// The namespace symbol of the running fully qualified name: a namespace is always the
// child of its enclosing namespace. Looking among those children, rather than through
// the code DOM's table (a scan of every symbol, each naming itself anew), keeps the
// merge of a large binding from growing with the model; and it never mistakes a class
// of the same name for the namespace.
Ref<SorvaneSymbol> find_namespace(SorvaneSymbol *parent, const char *name) noexcept {
    if (!parent || !name) return nullptr;
    for (auto *child : symbol_children(parent))
        if (sorvane_symbol_get_member_type(child) == SORVANE_MEMBER_TYPE_NAMESPACE &&
            g_strcmp0(sorvane_symbol_get_name(child), name) == 0)
            return Ref<SorvaneSymbol>::retain(child);
    return nullptr;
}

} // namespace

// ---- The context of the walk ------------------------------------------------------

namespace sorvane::merger {

SavedContext::SavedContext(SorvaneAstMerger *self) noexcept
    : self_(self), fqn_(self->priv->vala_symbol_fqn.mark()),
      current_(self->priv->current), current_sr_(self->priv->current_sr) {}

SavedContext::~SavedContext() {
    SorvaneAstMergerPrivate *priv = self_->priv;
    priv->vala_symbol_fqn.restore(fqn_);
    priv->current = std::move(current_);
    priv->current_sr = current_sr_;
}

void SavedContext::restore_current() noexcept { self_->priv->current = current_; }

void set_fqn(SorvaneAstMerger *self, const char *name) noexcept {
    if (G_UNLIKELY(name == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_set_fqn", "name != NULL");
        return;
    }
    self->priv->vala_symbol_fqn.append(name);
}

Ref<SorvaneSourceReference> create_source_reference(SorvaneAstMerger *self, ValaCodeNode *node,
                                                    int last_line, int last_column) noexcept {
    SorvaneSourceFile *file = self->priv->source_file.get();
    ValaSourceReference *vsr = node ? vala_code_node_get_source_reference(node) : nullptr;
    if (!vsr) return adopt(source_reference_new_span(file, 0, 0, last_line, last_column));
    ValaSourceLocation begin{}, end{};
    vala_source_reference_get_begin(vsr, &begin);
    vala_source_reference_get_end(vsr, &end);
    return adopt(source_reference_new_span(file, begin.line, begin.column,
                                           last_line != 0 ? last_line : end.line,
                                           last_column != 0 ? last_column : end.column));
}

Ref<SorvaneSymbol> add_symbol(SorvaneAstMerger *self, SorvaneSymbol *parent,
                              SorvaneMemberType member_type, ValaSymbol *node,
                              SorvaneSourceReference **sr, int last_line,
                              int last_column) noexcept {
    if (sr) *sr = nullptr;
    if (G_UNLIKELY(parent == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_add_symbol", "parent != NULL");
        return nullptr;
    }
    if (G_UNLIKELY(node == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_add_symbol", "node != NULL");
        return nullptr;
    }
    SorvaneAstMergerPrivate *priv = self->priv;
    const char *name = vala_symbol_get_name(node);
    GStr made;
    if (!name) {
        auto *klass = static_cast<GEnumClass *>(g_type_class_ref(SORVANE_TYPE_MEMBER_TYPE));
        const GEnumValue *value = g_enum_get_value(klass, member_type);
        GStr kind(g_ascii_strdown(value ? value->value_name : "sorvane_member_type_none", -1));
        g_type_class_unref(klass);
        GStr fqn(priv->current ? sorvane_symbol_get_fully_qualified_name(priv->current.get())
                               : nullptr);
        made.reset(g_strdup_printf("%s:%s", kind.get(), fqn.get()));
        name = made.get();
    }
    // Until it joins its parent the new symbol is reachable from nothing, and it joins
    // in the same dispatch, with no caller's code run in between: nobody can have
    // connected to it, so its setters up to there skip their notifications.
    auto symbol = adopt(symbol_new_quiet(name, member_type));
    auto ref = create_source_reference(self, reinterpret_cast<ValaCodeNode *>(node),
                                       last_line, last_column);
    sorvane_symbol_add_source_reference(symbol.get(), ref.get());
    if (sr) *sr = ref.get();
    sorvane_symbol_set_access(symbol.get(), get_vala_symbol_access(vala_symbol_get_access(node)));
    symbol_add_new_child(parent, symbol.get());
    symbol->priv->quiet = false;
    sorvane_source_file_add_symbol(priv->source_file.get(), symbol.get());
    return symbol;
}

Ref<SorvaneSymbol> visit_symbol(SorvaneAstMerger *self, SorvaneMemberType member_type,
                                ValaSymbol *node, SorvaneSourceReference **sr) noexcept {
    if (sr) *sr = nullptr;
    if (G_UNLIKELY(node == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_visit_symbol", "node != NULL");
        return nullptr;
    }
    SorvaneAstMergerPrivate *priv = self->priv;
    set_fqn(self, vala_symbol_get_name(node));

    // libvala gives these declarations a span of their header alone; the queries
    // find the enclosing type of a cursor through spans that cover the body.
    int last_line = 0, last_column = 0;
    declaration_end(self, node, &last_line, &last_column);

    if (g_strcmp0(vala_code_node_get_type_name(reinterpret_cast<ValaCodeNode *>(node)),
                  "ValaNamespace") == 0) {
        auto found = find_namespace(priv->current.get(), vala_symbol_get_name(node));
        if (found) {
            const char *filename = sorvane_source_file_get_filename(priv->source_file.get());
            SorvaneSourceReference *existing =
                filename ? sorvane_symbol_lookup_source_reference_filename(found.get(), filename)
                         : nullptr;
            if (existing) {
                GStr fqn(sorvane_symbol_get_fully_qualified_name(found.get()));
                g_warning("astmerger:212: two sources with the same name were merged %s: %s",
                          fqn.get(), filename);
                if (sr) *sr = existing;
                return found;
            }
            auto ref = create_source_reference(self, reinterpret_cast<ValaCodeNode *>(node),
                                               last_line, last_column);
            sorvane_symbol_add_source_reference(found.get(), ref.get());
            sorvane_source_file_add_symbol(priv->source_file.get(), found.get());
            if (sr) *sr = ref.get();
            return found;
        }
    }
    return add_symbol(self, priv->current.get(), member_type, node, sr, last_line, last_column);
}

SorvaneSymbolAccessibility get_vala_symbol_access(ValaSymbolAccessibility access) noexcept {
    switch (access) {
    case VALA_SYMBOL_ACCESSIBILITY_PRIVATE: return SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE;
    case VALA_SYMBOL_ACCESSIBILITY_INTERNAL: return SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL;
    case VALA_SYMBOL_ACCESSIBILITY_PROTECTED: return SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED;
    case VALA_SYMBOL_ACCESSIBILITY_PUBLIC: return SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
    default:
        g_warning("astmerger:264: Unknown vala symbol accessibility constant");
        return SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL;
    }
}

SorvaneMemberBinding get_vala_member_binding(ValaMemberBinding binding) noexcept {
    switch (binding) {
    case VALA_MEMBER_BINDING_INSTANCE: return SORVANE_MEMBER_BINDING_INSTANCE;
    case VALA_MEMBER_BINDING_CLASS: return SORVANE_MEMBER_BINDING_CLASS;
    case VALA_MEMBER_BINDING_STATIC: return SORVANE_MEMBER_BINDING_STATIC;
    default:
        g_warning("astmerger:279: Unknown vala member binding constant");
        return SORVANE_MEMBER_BINDING_INSTANCE;
    }
}

bool declaration_end(SorvaneAstMerger *self, ValaSymbol *node, int *line, int *column) noexcept {
    if (!(VALA_IS_NAMESPACE(node) || VALA_IS_CLASS(node) || VALA_IS_STRUCT(node) ||
          VALA_IS_INTERFACE(node) || VALA_IS_ENUM(node) || VALA_IS_ERROR_DOMAIN(node)))
        return false;
    SorvaneAstMergerPrivate *priv = self->priv;
    ValaSourceReference *vsr = vala_code_node_get_source_reference(reinterpret_cast<ValaCodeNode *>(node));
    if (!vsr || !priv->text || !priv->run) return false;
    // A declaration from another file (libvala joins namespaces of the same name) has
    // positions in that file's text, not in ours.
    if (vala_source_reference_get_file(vsr) != priv->run->source.get()) return false;
    ValaSourceLocation begin{}, end{};
    vala_source_reference_get_begin(vsr, &begin);
    vala_source_reference_get_end(vsr, &end);
    const char *text_end = priv->text + priv->text_length;
    if (begin.pos < priv->text || end.pos < begin.pos || end.pos > text_end) return false;
    if (priv->genie)
        return genie_declaration_end(priv->text, text_end, begin.pos, begin.line,
                                     priv->genie_indent, line, column);
    // The end location points just past the header.
    TextCursor cursor{end.pos, text_end, end.line, end.column};
    return vala_declaration_end(cursor, priv->run->brace_ends, line, column);
}

int body_last_line(SorvaneAstMerger *self, ValaCodeNode *body) noexcept {
    int last = last_line_of(body);
    SorvaneAstMergerPrivate *priv = self->priv;
    ValaSourceReference *vsr = body ? vala_code_node_get_source_reference(body) : nullptr;
    if (!vsr || !priv->text || !priv->run || priv->genie) return last;
    if (vala_source_reference_get_file(vsr) != priv->run->source.get()) return last;
    ValaSourceLocation begin{};
    vala_source_reference_get_begin(vsr, &begin);
    const char *text_end = priv->text + priv->text_length;
    if (begin.pos < priv->text || begin.pos >= text_end) return last;
    TextCursor cursor{begin.pos, text_end, begin.line, begin.column};
    int line = 0, column = 0;
    if (vala_declaration_end(cursor, priv->run->brace_ends, &line, &column) && line > last) last = line;
    return last;
}

} // namespace sorvane::merger

// ---- The exported interface ---------------------------------------------------------

GType sorvane_ast_merger_get_type(void) { return Frame::type(); }

SorvaneAstMerger *sorvane_ast_merger_construct(GType object_type, SorvaneCodeDom *codedom) {
    SORVANE_RETURN_VAL_IF_FAIL(codedom != NULL, nullptr);
    auto *self = reinterpret_cast<SorvaneAstMerger *>(vala_code_visitor_construct(object_type));
    self->priv->codedom = Ref<SorvaneCodeDom>::retain(codedom);
    return self;
}

SorvaneAstMerger *sorvane_ast_merger_new(SorvaneCodeDom *codedom) {
    return sorvane_ast_merger_construct(SORVANE_TYPE_AST_MERGER, codedom);
}

void sorvane_ast_merger_merge_vala_context(SorvaneAstMerger *self, ValaSourceFile *source,
                                           ValaCodeContext *context, gboolean merge_glib,
                                           gboolean merge_edited_file,
                                           GAsyncReadyCallback _callback_, gpointer _user_data_) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(source != NULL);
    SORVANE_RETURN_IF_FAIL(context != NULL);
    SorvaneAstMergerPrivate *priv = self->priv;

    // The merger is no GObject: the task has no source object and holds us as its data.
    auto task = adopt(g_task_new(nullptr, nullptr, _callback_, _user_data_));
    g_task_set_source_tag(task.get(), reinterpret_cast<gpointer>(sorvane_ast_merger_merge_vala_context));
    g_task_set_priority(task.get(), merge_priority);
    g_task_set_task_data(task.get(), vala_code_visitor_ref(self), vala_code_visitor_unref);

    auto run = std::make_unique<MergeRun>();
    run->task = task;
    run->source = Ref<ValaSourceFile>::retain(source);
    run->context = Ref<ValaCodeContext>::retain(context);

    const char *filename = vala_source_file_get_filename(source);
    if (priv->run) {
        // One merger runs one merge: the walk's state lives in the merger.
        g_critical("astmerger:121: a merge is already running in this merger, %s is not merged",
                   filename);
        // Completed from the main loop like any merge, touching nothing of the one running.
        GSource *idle = g_idle_source_new();
        g_source_set_priority(idle, merge_priority);
        g_source_set_callback(
            idle,
            [](gpointer t) noexcept -> gboolean {
                g_task_return_boolean(static_cast<GTask *>(t), TRUE);
                return G_SOURCE_REMOVE;
            },
            task.release(), g_object_unref);
        g_source_attach(idle, g_task_get_context(run->task.get()));
        g_source_unref(idle);
        return;
    }
    priv->run = std::move(run);

    // The caller guarantees that no earlier version of this file is in the code DOM.
    // Merged over one, the old symbols would stay listed under the same file and the
    // new ones would join them; so a broken guarantee changes nothing.
    Ref<SorvaneSourceFile> existing =
        filename ? adopt(sorvane_code_dom_lookup_source_file(priv->codedom.get(), filename))
                 : nullptr;
    if (existing || !filename) {
        g_critical("astmerger:138: the code DOM already holds source file %s: not merged",
                   filename ? filename : "(null)");
        priv->run->completing = true;
        schedule(self);
        return;
    }

    priv->merge_glib = merge_glib;
    priv->merge_edited_file = merge_edited_file;
    priv->vala_symbol_fqn.reset();
    priv->current_type = nullptr;
    priv->current = Ref<SorvaneSymbol>::retain(sorvane_code_dom_get_root(priv->codedom.get()));
    // Reading the text may report through the current context (a directory given as a
    // file cannot be mapped), so the tree's own context is current from here on.
    ContextScope scope(context);
    priv->text = vala_source_file_get_mapped_contents(source);
    priv->text_length = priv->text ? vala_source_file_get_mapped_length(source) : 0;
    priv->genie = g_str_has_suffix(filename, ".gs");
    priv->genie_indent = priv->genie ? genie_indent_spaces(priv->text, priv->text_length) : 0;

    priv->source_file = adopt(sorvane_code_dom_add_source_file(priv->codedom.get(), filename));
    // The completion layer maps a newer buffer's cursor through this text. The GLib
    // family's bindings are large and never edited: they keep none.
    if (!merge_glib) source_file_set_text(priv->source_file.get(), priv->text, priv->text_length);
    for (auto *directive : view<ValaUsingDirective>(vala_source_file_get_current_using_directives(source))) {
        ValaSymbol *ns = vala_using_directive_get_namespace_symbol(directive);
        if (!ns) continue;
        GStr name(vala_code_node_to_string(reinterpret_cast<ValaCodeNode *>(ns)));
        if (name)
            adopt(sorvane_source_file_add_using_directive(priv->source_file.get(), name.get()));
    }

    begin_namespace(self, vala_code_context_get_root(context));
    walk(self);
}

void sorvane_ast_merger_merge_vala_context_finish(SorvaneAstMerger *self, GAsyncResult *_res_) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(g_task_is_valid(_res_, nullptr));
    g_task_propagate_boolean(G_TASK(_res_), nullptr);
}
