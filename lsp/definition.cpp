// textDocument/definition: where the identifier under the cursor is declared (a local,
// a parameter, a type, a member after a dot).
#include "server.hpp"

namespace lsp {

void handle_definition(Server &s, GVariant *id, GVariant *params) {
    Text text;
    int line, u16;
    if (!text_for_request(s, id, params, text) || !position_for_request(s, id, params, text, line, u16)) return;
    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
    Ref<SorvaneCompletionCandidate> what = sorvane::adopt(sorvane_code_dom_identify(
        dom, nullptr, text.path.c_str(), text.text->c_str(), line, text.lines->utf16_to_chars(line, u16)));
    const char *file = what ? sorvane_completion_candidate_get_file(what.get()) : nullptr;
    int decl_line = what ? sorvane_completion_candidate_get_line(what.get()) : 0;
    Text target;
    if (!file || decl_line <= 0 || !text_of_path(s, file, target)) {
        send_result(s, id, nullptr);
        return;
    }
    // The model's place is where the declaration starts ("public class ..."): point at
    // the name in it when it stands on that line.
    const TextIndex &lines = *target.lines;
    int l = std::min(decl_line - 1, lines.line_count() - 1);
    int start = lines.vala_to_utf16(l, sorvane_completion_candidate_get_column(what.get()));
    int end = start;
    int name_start, name_end;
    if (find_word(lines, l, start, sorvane_completion_candidate_get_name(what.get()), name_start, name_end))
        start = name_start, end = name_end;
    send_result(s, id,
                Object()
                    .put("uri", target.uri)
                    .put("range", Object()
                                      .put("start", Object().put("line", l).put("character", start).end())
                                      .put("end", Object().put("line", l).put("character", end).end())
                                      .end())
                    .end());
}

} // namespace lsp
