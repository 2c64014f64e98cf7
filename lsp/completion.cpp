// textDocument/completion: the completion layer's answer at the cursor, from the
// document's text as it is now and the model as it stands (the edit just received is
// not waited for: after "foo." the model still knows foo).
#include "server.hpp"

#include "markup.hpp"

namespace lsp {

namespace {

int item_kind(SorvaneMemberType type) {
    switch (type) {
    case SORVANE_MEMBER_TYPE_METHOD: return 2;
    case SORVANE_MEMBER_TYPE_DELEGATE:
    case SORVANE_MEMBER_TYPE_DESTRUCTOR: return 3;
    case SORVANE_MEMBER_TYPE_CREATION_METHOD:
    case SORVANE_MEMBER_TYPE_CONSTRUCTOR: return 4;
    case SORVANE_MEMBER_TYPE_FIELD: return 5;
    case SORVANE_MEMBER_TYPE_LOCAL_VARIABLE:
    case SORVANE_MEMBER_TYPE_PARAMETER: return 6;
    case SORVANE_MEMBER_TYPE_CLASS: return 7;
    case SORVANE_MEMBER_TYPE_INTERFACE: return 8;
    case SORVANE_MEMBER_TYPE_NAMESPACE: return 9;
    case SORVANE_MEMBER_TYPE_PROPERTY: return 10;
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN: return 13;
    case SORVANE_MEMBER_TYPE_ENUM_VALUE:
    case SORVANE_MEMBER_TYPE_ERROR_CODE: return 20;
    case SORVANE_MEMBER_TYPE_CONSTANT: return 21;
    case SORVANE_MEMBER_TYPE_STRUCT: return 22;
    case SORVANE_MEMBER_TYPE_SIGNAL: return 23;
    case SORVANE_MEMBER_TYPE_TYPE_PARAMETER: return 25;
    default: return 1;
    }
}

} // namespace

void handle_completion(Server &s, GVariant *id, GVariant *params) {
    Text text;
    int line, u16;
    if (!text_for_request(s, id, params, text) || !position_for_request(s, id, params, text, line, u16)) return;
    const TextIndex &lines = *text.lines;
    int column = lines.utf16_to_chars(line, u16);

    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
    Ref<SorvaneCompletion> completion =
        sorvane::adopt(sorvane_code_dom_complete(dom, nullptr, text.path.c_str(), text.text->c_str(), line, column));
    GPtrArray *candidates = completion ? sorvane_completion_get_candidates(completion.get()) : nullptr;
    int prefix_start = completion ? lines.chars_to_utf16(line, sorvane_completion_get_prefix_column(completion.get()))
                                  : u16;
    if (prefix_start > u16) prefix_start = u16;

    // The documentation comes with completionItem/resolve: lists run to hundreds of
    // items, and the client shows the text of one at a time.
    auto &last = s.last_completion;
    last.path = text.path, last.text = *text.text, last.line = line, last.column = column;
    gint64 generation = ++last.generation;

    // Written as JSON text directly: this is the one answer asked for at every key.
    JsonText range;
    range.begin_object()
        .key("start").begin_object().key("line").value(gint64(line)).key("character").value(gint64(prefix_start)).end_object()
        .key("end").begin_object().key("line").value(gint64(line)).key("character").value(gint64(u16)).end_object()
        .end_object();
    JsonText out;
    out.begin_object().key("isIncomplete").value(false).key("items").begin_array();
    for (guint i = 0; candidates && i < candidates->len; ++i) {
        auto *c = static_cast<SorvaneCompletionCandidate *>(candidates->pdata[i]);
        const char *name = sorvane_completion_candidate_get_name(c);
        if (!name || !*name) continue;
        out.begin_object()
            .key("label").value(name)
            .key("kind").value(gint64(item_kind(sorvane_completion_candidate_get_kind(c))));
        if (const char *description = sorvane_completion_candidate_get_description(c))
            out.key("detail").value(description);
        // The layer's order is the order shown: rank group, then its place in the list.
        char sort[24];
        g_snprintf(sort, sizeof sort, "%04d%06u", std::max(0, sorvane_completion_candidate_get_rank(c)), i);
        out.key("sortText").value(sort)
            .key("filterText").value(name)
            .key("textEdit").begin_object().key("range").raw(range.str()).key("newText").value(name).end_object()
            .key("data").begin_array().value(generation).value(gint64(i)).end_array()
            .end_object();
    }
    out.end_array().end_object();
    send_result_json(s, id, out.str());
}

void handle_completion_resolve(Server &s, GVariant *id, GVariant *params) {
    // The item comes back as sent, with its documentation when it came from the last
    // list: that request is asked again and the item found by its place and name.
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE_VARDICT)) {
        send_error(s, id, INVALID_PARAMS, "the params must be a completion item");
        return;
    }
    GVariantDict item;
    g_variant_dict_init(&item, params);
    g_autoptr(GVariant) data = member(params, "data");
    std::string label;
    auto &last = s.last_completion;
    if (data && g_variant_is_of_type(data, G_VARIANT_TYPE("av")) && g_variant_n_children(data) == 2 &&
        string_member(params, "label", label)) {
        g_autoptr(GVariant) g = g_variant_get_child_value(data, 0), i = g_variant_get_child_value(data, 1);
        g_autoptr(GVariant) gv = g_variant_get_variant(g), iv = g_variant_get_variant(i);
        if (g_variant_is_of_type(gv, G_VARIANT_TYPE_INT64) && g_variant_is_of_type(iv, G_VARIANT_TYPE_INT64) &&
            g_variant_get_int64(gv) == last.generation) {
            SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
            Ref<SorvaneCompletion> again = sorvane::adopt(sorvane_code_dom_complete(
                dom, nullptr, last.path.c_str(), last.text.c_str(), last.line, last.column));
            GPtrArray *candidates = again ? sorvane_completion_get_candidates(again.get()) : nullptr;
            gint64 at = g_variant_get_int64(iv);
            SorvaneCompletionCandidate *found = nullptr;
            auto named = [&](guint k) {
                auto *c = static_cast<SorvaneCompletionCandidate *>(candidates->pdata[k]);
                const char *name = sorvane_completion_candidate_get_name(c);
                return name && label == name ? c : nullptr;
            };
            if (candidates && at >= 0 && guint64(at) < candidates->len) found = named(guint(at));
            for (guint k = 0; candidates && !found && k < candidates->len; ++k) found = named(k);
            std::string plain = found ? markup_to_text(sorvane_completion_candidate_get_info(found)) : std::string();
            if (!plain.empty()) g_variant_dict_insert_value(&item, "documentation", text_value(plain.c_str()));
        }
    }
    send_result(s, id, g_variant_dict_end(&item));
}

} // namespace lsp
