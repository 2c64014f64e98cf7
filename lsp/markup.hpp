// The library's information texts carry Pango markup (<b>name</b>, &lt;); the protocol
// wants plain text or Markdown.
#pragma once

#include <string>

namespace lsp {

std::string markup_to_text(const char *markup);
std::string markup_to_markdown(const char *markup);

} // namespace lsp
