// textDocument/hover: what the identifier under the cursor denotes, as Markdown: its
// declaration in a code block, then the information text.
#include "server.hpp"

#include "markup.hpp"

#include <cstring>

namespace lsp {

namespace {

// Copies the markup piece by piece, dropping tags and expanding entities; for Markdown, bold tags
// become "**" and special characters get a backslash. "<b>a_b</b> &lt; c" gives "**a\_b** < c" as
// Markdown and "a_b < c" as plain text.
std::string unmark(const char *markup, bool markdown) {
    std::string out;
    for (const char *p = markup; *p;) {
        if (*p == '<') {
            const char *close = std::strchr(p, '>');
            // A '<' that is never closed ends the output: the rest of the text is dropped.
            if (!close) break;
            std::string tag(p + 1, close);
            if (markdown && (tag == "b" || tag == "/b")) out += "**";
            p = close + 1;
        } else if (*p == '&') {
            static const struct { const char *entity, *text; } entities[] = {
                {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}};
            // The expansion is not read again, so "&amp;lt;" comes out as "&lt;" and not as "<".
            bool known = false;
            for (const auto &e : entities) {
                size_t n = std::strlen(e.entity);
                if (std::strncmp(p, e.entity, n) == 0) {
                    out += e.text;
                    p += n;
                    known = true;
                    break;
                }
            }
            // Only the '&' is copied, and the rest follows as ordinary text. Stepping past it is
            // also what keeps the loop moving.
            if (!known) out += *p++;
        } else {
            // Without the backslash, underscores in identifiers could turn into emphasis.
            if (markdown && (*p == '*' || *p == '_' || *p == '`' || *p == '\\')) out += '\\';
            out += *p++;
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

} // namespace

std::string markup_to_text(const char *markup) { return markup ? unmark(markup, false) : std::string(); }
std::string markup_to_markdown(const char *markup) { return markup ? unmark(markup, true) : std::string(); }

void handle_hover(Server &s, GVariant *id, GVariant *params) {
    Text text;
    int line, u16;
    // Both helpers answer the request with an error before returning false, so leaving here does
    // not leave the client waiting.
    if (!text_for_request(s, id, params, text) || !position_for_request(s, id, params, text, line, u16)) return;
    const TextIndex &lines = *text.lines;
    SorvaneCodeDom *dom = sorvane_completion_engine_get_codedom(s.engine.get());
    // The lookup uses the current text, which may be newer than what the engine has parsed. The
    // client's UTF-16 column is turned into characters first: a character outside the basic plane
    // takes two units but counts once.
    Ref<SorvaneCompletionCandidate> what = sorvane::adopt(sorvane_code_dom_identify(
        dom, nullptr, text.path.c_str(), text.text->c_str(), line, lines.utf16_to_chars(line, u16)));
    if (!what) {
        send_result(s, id, nullptr);
        return;
    }
    std::string value = "```vala\n";
    const char *description = sorvane_completion_candidate_get_description(what.get());
    // The name stands in when there is no description. Neither passes through unmark, as the code
    // block shows its text literally.
    value += description ? description : sorvane_completion_candidate_get_name(what.get());
    value += "\n```";
    std::string info = markup_to_markdown(sorvane_completion_candidate_get_info(what.get()));
    if (!info.empty()) value += "\n\n" + info;

    Object hover;
    hover.put("contents", Object().put("kind", "markdown").put("value", value).end());
    int start, end;
    // The range is optional in the protocol; start and end are used only when word_at finds a
    // word.
    if (word_at(lines, line, u16, start, end))
        hover.put("range", Object()
                               .put("start", Object().put("line", line).put("character", start).end())
                               .put("end", Object().put("line", line).put("character", end).end())
                               .end());
    send_result(s, id, hover.end());
}

} // namespace lsp
