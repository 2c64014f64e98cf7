// The completion layer's entry points: what can be typed at a cursor of a buffer, and
// what the identifier under the cursor denotes.
//
// Each call reads the buffer's current text around the cursor, maps the cursor to the
// version of the file the model holds, finds the symbol there and asks the gatherers
// (completer-members.cpp) for candidates, which the ranking (completer-rank.cpp) orders.
// The model is only read.
#include "sorvane.h"

#include <algorithm>

#include "private/check.hpp"
#include "private/completer.hpp"
#include "private/list.hpp"
#include "private/sourcefile.hpp"
#include "private/sourcereference.hpp"
#include "private/symbol.hpp"

using namespace sorvane;
using namespace sorvane::completer;

namespace {

// The text the call is about: the buffer's, or the file's on disk.
struct Text {
    GStr owned;
    std::string_view view;
};

Text text_of(const char *path, const char *text) noexcept {
    Text t;
    if (text) {
        t.view = text;
        return t;
    }
    gchar *contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(path, &contents, &length, nullptr)) {
        t.owned.reset(contents);
        t.view = std::string_view(contents, length);
    }
    return t;
}

// Whether `s` is, or lies inside, a specialized copy of a generic type (Box<int> of
// Box<G>): the copy shares the original's spans, but not its bodies' variables.
bool in_specialized_copy(SorvaneSymbol *s) noexcept {
    for (; s; s = sorvane_symbol_get_parent(s))
        if (sorvane_symbol_get_generic_parent(s)) return true;
    return false;
}

bool within(SorvaneSymbol *inner, SorvaneSymbol *outer) noexcept {
    for (SorvaneSymbol *s = inner; s; s = sorvane_symbol_get_parent(s))
        if (s == outer) return true;
    return false;
}

bool same_span(SorvaneSourceReference *a, SorvaneSourceReference *b) noexcept {
    return sorvane_source_reference_contains_source_reference(a, b) &&
           sorvane_source_reference_contains_source_reference(b, a);
}

// The implicit creation method libvala adds to a class repeats the class's span; an
// explicit one (also named ".new") has a span of its own.
bool is_implicit_creation_method(SorvaneSymbol *symbol, SorvaneSourceReference *reference,
                                 SorvaneSourceFile *file) noexcept {
    const char *name = sorvane_symbol_get_name(symbol);
    if (!name || name[0] != '.') return false;
    SorvaneSymbol *parent = sorvane_symbol_get_parent(symbol);
    if (!parent) return true;
    Ref<SorvaneSourceReference> own = adopt(sorvane_symbol_lookup_source_reference_sourcefile(parent, file));
    return !own || same_span(own.get(), reference) ||
           sorvane_source_reference_get_first_line(own.get()) ==
               sorvane_source_reference_get_first_line(reference);
}

// The innermost symbol of the file whose span holds the position. Unlike the position
// query, which keeps the first of two symbols with the same span, the inner one wins (a
// class `Vala.K` spans the same lines as the namespace `Vala` the file declares with it);
// and a specialized copy or an implicit creation method never answers: they repeat the
// spans of what the user wrote, without its scopes.
Ref<SorvaneSymbol> symbol_at(SorvaneSourceFile *file, int line, int column) noexcept {
    SorvaneSymbol *best = nullptr;
    SorvaneSourceReference *best_reference = nullptr;
    // The file's list holds every symbol with a span in it: thousands in a large file, so
    // the spans are read in place, without a reference taken on each.
    for (SorvaneSymbol *symbol : view<SorvaneSymbol>(sorvane_source_file_get_symbols(file))) {
        if (!symbol) continue;  // a hole left while a whole tree is dropped
        SorvaneSourceReference *reference = nullptr;
        for (SorvaneSourceReference *r : symbol_source_references(symbol))
            if (r && source_reference_file(r) == file) {
                reference = r;
                break;
            }
        if (!reference) continue;
        if (!source_reference_contains_position(reference, line + 1, column)) continue;
        if (best) {
            if (!sorvane_source_reference_contains_source_reference(best_reference, reference))
                continue;
            if (same_span(best_reference, reference) && !within(symbol, best)) continue;
        }
        if (in_specialized_copy(symbol) || is_implicit_creation_method(symbol, reference, file))
            continue;
        best = symbol;
        best_reference = reference;
    }
    return retain(best);
}

// Everything a call needs before gathering; `ready` is false when the model knows
// nothing of the file.
// The part of the buffer whose words the ranking counts: what was written near the
// cursor says best what comes next, and the window bounds the cost in a long file. It
// starts and ends between words.
constexpr size_t kRankingReach = 8 * 1024;

std::string_view around(std::string_view text, size_t line_start) noexcept {
    size_t from = line_start > kRankingReach ? line_start - kRankingReach : 0;
    size_t to = std::min(text.size(), line_start + kRankingReach);
    auto inside_word = [&](size_t at) {
        return at > 0 && at < text.size() && is_identifier_byte(static_cast<unsigned char>(text[at - 1])) &&
               is_identifier_byte(static_cast<unsigned char>(text[at]));
    };
    while (from < to && inside_word(from)) ++from;
    while (to > from && inside_word(to)) --to;
    return text.substr(from, to - from);
}

struct Prepared {
    Text text;
    CursorContext cursor;
    Ref<SorvaneSourceFile> file;
    Ref<SorvaneSymbol> at;
    Query query{};
    bool ready = false;
};

void prepare(Prepared &p, SorvaneCodeDom *dom, SorvaneQueryOptions *options, const char *path,
             const char *text, int line, int column) noexcept {
    p.text = text_of(path, text);
    p.cursor = read_cursor(p.text.view, line, column);
    if (p.cursor.in_comment_or_literal) return;
    p.file = adopt(sorvane_code_dom_lookup_source_file(dom, path));
    if (!p.file) return;
    ModelPosition at = map_to_model(p.text.view, source_file_get_text(p.file.get()), p.cursor.line,
                                    p.cursor.line_start, column);
    p.at = symbol_at(p.file.get(), at.line, at.column);
    if (!p.at) p.at = retain(sorvane_code_dom_get_root(dom));
    if (!p.at) return;
    p.query.dom = dom;
    p.query.file = p.file.get();
    p.query.at = p.at.get();
    p.query.genie = g_str_has_suffix(path, ".gs");
    p.query.model_line = at.line + 1;
    p.query.prefix = p.cursor.prefix;
    p.query.access = options ? options->access : SORVANE_SYMBOL_ACCESSIBILITY_ANY;
    p.query.binding = options ? options->binding : SORVANE_MEMBER_BINDING_ANY;
    p.ready = true;
}

} // namespace

SorvaneCompletion *sorvane_code_dom_complete(SorvaneCodeDom *self, SorvaneQueryOptions *options,
                                             const gchar *path, const gchar *text, gint line,
                                             gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(line >= 0, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(column >= 0, nullptr);
    Prepared p;
    prepare(p, self, options, path, text, line, column);
    std::vector<Candidate> candidates;
    if (p.ready) {
        if (p.cursor.member_access)
            gather_members(p.query, p.cursor, candidates);
        else
            gather_scope(p.query, candidates);
        rank(candidates, p.cursor.prefix, around(p.text.view, p.cursor.line_start));
    }
    GPtrArray *array = g_ptr_array_new_full(static_cast<guint>(candidates.size()), g_object_unref);
    FileNames files;
    for (Candidate &c : candidates) g_ptr_array_add(array, candidate_new(std::move(c), files));
    return completion_new(p.cursor.prefix, p.cursor.prefix_column, p.cursor.member_access,
                          p.cursor.receiver.c_str(), array);
}

SorvaneCompletionCandidate *sorvane_code_dom_identify(SorvaneCodeDom *self,
                                                      SorvaneQueryOptions *options,
                                                      const gchar *path, const gchar *text,
                                                      gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(line >= 0, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(column >= 0, nullptr);
    Prepared p;
    prepare(p, self, options, path, text, line, column);
    Candidate found;
    if (!p.ready || !identify(p.query, p.cursor, found)) return nullptr;
    std::vector<Candidate> one;
    one.push_back(std::move(found));
    rank(one, one[0].name, {});
    FileNames files;
    return candidate_new(std::move(one[0]), files);
}
