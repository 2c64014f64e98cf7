// textDocument/documentSymbol: the file's outline as the model holds it (the last parse
// without errors), as hierarchical document symbols or, for clients that cannot take
// a tree, as flat symbol information.
#include "server.hpp"

#include <algorithm>
#include <cstring>

namespace lsp {

namespace {

// Answers an outline request from the engine's model of one file. The handler queries the model by
// path, takes the children of the first top item and gives them to one of two recursive walkers,
// for nested entries or a flat list. Both need a name to show and a position in this file; an item
// lacking either is left out with everything below it. Positions pass through the line index of
// the request's text, and nothing is kept between requests.
int symbol_kind(SorvaneMemberType type) {
    switch (type) {
    case SORVANE_MEMBER_TYPE_NAMESPACE: return 3;
    case SORVANE_MEMBER_TYPE_CLASS: return 5;
    case SORVANE_MEMBER_TYPE_METHOD: return 6;
    case SORVANE_MEMBER_TYPE_PROPERTY: return 7;
    case SORVANE_MEMBER_TYPE_FIELD: return 8;
    case SORVANE_MEMBER_TYPE_CREATION_METHOD:
    case SORVANE_MEMBER_TYPE_CONSTRUCTOR:
    case SORVANE_MEMBER_TYPE_DESTRUCTOR: return 9;
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN: return 10;
    case SORVANE_MEMBER_TYPE_INTERFACE: return 11;
    case SORVANE_MEMBER_TYPE_DELEGATE: return 12;
    case SORVANE_MEMBER_TYPE_LOCAL_VARIABLE:
    case SORVANE_MEMBER_TYPE_PARAMETER: return 13;
    case SORVANE_MEMBER_TYPE_CONSTANT: return 14;
    case SORVANE_MEMBER_TYPE_ENUM_VALUE:
    case SORVANE_MEMBER_TYPE_ERROR_CODE: return 22;
    case SORVANE_MEMBER_TYPE_STRUCT: return 23;
    case SORVANE_MEMBER_TYPE_SIGNAL: return 24;
    case SORVANE_MEMBER_TYPE_TYPE_PARAMETER: return 26;
    default: return 13;
    }
}

GVariant *position(int line, int character) {
    return Object().put("line", line).put("character", character).end();
}

GVariant *range(int sl, int sc, int el, int ec) {
    return Object().put("start", position(sl, sc)).put("end", position(el, ec)).end();
}

// Lines and columns count from zero, columns in UTF-16 units, and end columns are exclusive. A
// name stays on one line, so nl serves both its ends.
struct Span {
    int sl, sc, el, ec;   // the declaration
    int nl, nsc, nec;     // its name
};

// The declaration's span in protocol positions, and where its name stands in it.
bool span_of(SorvaneSymbol *symbol, const Text &text, Span &out) {
    SorvaneSourceReference *ref = sorvane_symbol_lookup_source_reference_filename(symbol, text.path.c_str());
    if (!ref) return false;
    const TextIndex &lines = *text.lines;
    int last = lines.line_count() - 1;
    // The model may stem from an older text, so lines are clamped: in a text of 10 lines, a model
    // line of 14 becomes 13 and then 9. std::clamp needs line_count() to be at least 1.
    int fl = std::clamp(sorvane_source_reference_get_first_line(ref) - 1, 0, last);
    int ll = std::clamp(sorvane_source_reference_get_last_line(ref) - 1, fl, last);
    int fc = sorvane_source_reference_get_first_column(ref);
    int lc = sorvane_source_reference_get_last_column(ref);
    out.sl = fl;
    out.sc = lines.vala_to_utf16(fl, fc);
    out.el = ll;
    // The model's last column is still part of the symbol, the protocol's end is not: last column
    // 8 is converted as 9. Without a last column the range runs to the end of the line.
    out.ec = lc > 0 ? lines.vala_to_utf16(ll, lc + 1) : lines.utf16_length(ll);
    if (out.el == out.sl && out.ec < out.sc) out.ec = out.sc;

    // The name: its first whole-word occurrence from the start on the first line.
    out.nl = out.sl, out.nsc = out.sc, out.nec = out.sc;
    int start, end;
    // If the word is not found, the name stays an empty range at the declaration's start. Callers
    // have already dropped symbols without a name.
    if (find_word(lines, fl, out.sc, sorvane_symbol_get_name(symbol), start, end)) {
        out.nsc = start, out.nec = end;
        // The protocol wants the selection range inside the full one: with a range of 4 to 10 and
        // a name at 8 to 14, the end moves to 14.
        if (out.el == out.sl && out.nec > out.ec) out.ec = out.nec;
    }
    return true;
}

ValaList *children_of(SorvaneResultItem *item) { return sorvane_result_item_get_children(item); }

// The name an outline shows, empty for what it leaves out: a creation method reads as
// its class ("Book", "Book.with_title"), and the field libvala adds behind an automatic
// property ("_title" beside "title") is not the user's.
std::string shown_name(SorvaneSymbol *symbol) {
    const char *name = sorvane_symbol_get_name(symbol);
    if (!name || !*name) return {};
    SorvaneSymbol *parent = sorvane_symbol_get_parent(symbol);
    SorvaneMemberType type = sorvane_symbol_get_member_type(symbol);
    if (type == SORVANE_MEMBER_TYPE_CREATION_METHOD && name[0] == '.' && parent) {
        std::string owner = sorvane_symbol_get_name(parent) ? sorvane_symbol_get_name(parent) : "";
        return std::strcmp(name, ".new") == 0 ? owner : owner + name;
    }
    if (type == SORVANE_MEMBER_TYPE_FIELD && name[0] == '_' && parent) {
        // Only a property of that name in the same parent hides the field, so a lone _count stays
        // in the outline.
        Ref<SorvaneSymbol> property = sorvane::adopt(sorvane_symbol_lookup_child(parent, name + 1));
        if (property && sorvane_symbol_get_member_type(property.get()) == SORVANE_MEMBER_TYPE_PROPERTY) return {};
    }
    return name;
}

int size_of(ValaList *list) { return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0; }

// Builds one level and calls itself for the next. A null or empty list gives an empty array, so a
// leaf still has a children member.
GVariant *tree(ValaList *items, const Text &text) {
    // In the order of the text, whatever order the model keeps its children in.
    std::vector<std::pair<std::pair<int, int>, GVariant *>> entries;
    int n = size_of(items);
    for (int i = 0; i < n; ++i) {
        // The list hands out a new reference, given back at the end of the round for skipped items
        // too. The symbol is borrowed from the item.
        auto *item = static_cast<SorvaneResultItem *>(vala_list_get(items, i));
        SorvaneSymbol *symbol = sorvane_result_item_get_symbol(item);
        Span span;
        std::string name = symbol ? shown_name(symbol) : std::string();
        if (!name.empty() && span_of(symbol, text, span)) {
            GStr detail(sorvane_symbol_get_description(symbol));
            Object entry;
            entry.put("name", name)
                .put("kind", symbol_kind(sorvane_symbol_get_member_type(symbol)))
                .put("range", range(span.sl, span.sc, span.el, span.ec))
                .put("selectionRange", range(span.nl, span.nsc, span.nl, span.nec));
            if (detail) entry.put("detail", detail.get());
            entry.put("children", tree(children_of(item), text));
            // end() returns a floating value; sinking it keeps the entry alive through the sort,
            // until the array holds its own reference.
            entries.push_back({{span.sl, span.sc}, g_variant_ref_sink(entry.end())});
        }
        sorvane_result_item_unref(item);
    }
    // Compares line, then column, so (3, 8) comes before (10, 0); equal starts keep the model's
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Array out;
    for (auto &[at, entry] : entries) {
        out.add(entry);
        g_variant_unref(entry);
    }
    return out.end();
}

// Appends each parent before its children, in the model's order. A null container marks the top
// level.
void flat(ValaList *items, const Text &text, const char *container, Array &out) {
    int n = size_of(items);
    for (int i = 0; i < n; ++i) {
        auto *item = static_cast<SorvaneResultItem *>(vala_list_get(items, i));
        SorvaneSymbol *symbol = sorvane_result_item_get_symbol(item);
        Span span;
        std::string name = symbol ? shown_name(symbol) : std::string();
        if (!name.empty() && span_of(symbol, text, span)) {
            Object entry;
            entry.put("name", name)
                .put("kind", symbol_kind(sorvane_symbol_get_member_type(symbol)))
                .put("location", Object().put("uri", text.uri).put("range", range(span.sl, span.sc, span.el, span.ec)).end());
            if (container) entry.put("containerName", container);
            out.add(entry.end());
            // Children name their container by its qualified name, not the shown one. The string
            // must outlive the recursive call.
            GStr qualified(sorvane_symbol_get_fully_qualified_name(symbol));
            flat(children_of(item), text, qualified.get(), out);
        }
        sorvane_result_item_unref(item);
    }
}

} // namespace

void handle_document_symbol(Server &s, GVariant *id, GVariant *params) {
    Text text;
    if (!text_for_request(s, id, params, text)) return;
    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
    SorvaneQueryOptions *options = sorvane_query_options_new();
    options->all_symbols = TRUE; // every declaration; statement scopes stay out
    SorvaneQueryResult *result = sorvane_code_dom_get_symbols_for_path(dom, options, text.path.c_str());
    sorvane_query_options_unref(options);

    // The result's one top item is the model's root.
    ValaList *top = result ? sorvane_query_result_get_children(result) : nullptr;
    // Stays null when the model has nothing for the path; both walkers then yield an empty array,
    // and the client still gets a reply.
    ValaList *items = nullptr;
    if (size_of(top) > 0) {
        auto *root = static_cast<SorvaneResultItem *>(vala_list_get(top, 0));
        items = children_of(root);
        sorvane_result_item_unref(root); // the result keeps it
    }
    if (s.client_hierarchical_symbols) {
        send_result(s, id, tree(items, text));
    } else {
        Array out;
        flat(items, text, nullptr, out);
        send_result(s, id, out.end());
    }
    // Released last, because the items walked above belong to the root this result holds.
    if (result) sorvane_query_result_unref(result);
}

} // namespace lsp
