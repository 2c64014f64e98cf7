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

GVariant *position(int line, int character) {
    return Object().put("line", line).put("character", character).end();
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
    GVariant *replace = Object().put("start", position(line, prefix_start)).put("end", position(line, u16)).end();
    g_variant_ref_sink(replace);

    Array items;
    for (guint i = 0; candidates && i < candidates->len; ++i) {
        auto *c = static_cast<SorvaneCompletionCandidate *>(candidates->pdata[i]);
        const char *name = sorvane_completion_candidate_get_name(c);
        if (!name || !*name) continue;
        Object item;
        item.put("label", name).put("kind", item_kind(sorvane_completion_candidate_get_kind(c)));
        if (const char *description = sorvane_completion_candidate_get_description(c)) item.put("detail", description);
        if (const char *info = sorvane_completion_candidate_get_info(c)) {
            std::string plain = markup_to_text(info);
            if (!plain.empty()) item.put("documentation", plain);
        }
        // The layer's order is the order shown: rank group, then its place in the list.
        GStr sort(g_strdup_printf("%04d%06u", std::max(0, sorvane_completion_candidate_get_rank(c)), i));
        item.put("sortText", sort.get())
            .put("filterText", name)
            .put("textEdit", Object().put("range", replace).put("newText", name).end());
        items.add(item.end());
    }
    g_variant_unref(replace);
    send_result(s, id, Object().put("isIncomplete", false).put("items", items.end()).end());
}

} // namespace lsp
