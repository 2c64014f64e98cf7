// Drives sorvane-lsp's server in-process with a script of messages, the way an editor
// would send them, and checks what an editor relies on: the server survives, every
// request gets one answer, notifications get none, every frame it writes is sound JSON
// whose ranges are in order (a symbol's name inside its declaration), and an open
// document's line index follows its text through the edits.
//
// The script is text: records separated by a line "%%". Each record's first byte says
// what it is:
//
//   I<flags>   initialize (then initialized), written by the driver; flags is a digit
//              whose bits ask for: 1 hierarchical document symbols, 2 work-done
//              progress, 4 whole-text sync, 8 a root folder (a small project the driver
//              lays out). Only the first one may name the folder.
//   M<json>    one message, framed by the driver.
//   R<bytes>   bytes written as they are (headers and all): framing of any kind.
//   W          wait until the engine has merged everything it was given.
//
// In M and R records %A, %B, %G and %D stand for the URIs of the project's a.vala,
// b.vala, c.gs and d.vala (in Latin-1), %N for that of a file that does not exist, and %%
// for a '%'.
//
// Until the server is initialized, records that name a root folder or workspace folders,
// or escape characters in a way that could hide such a name, are skipped: the server
// would index whatever folder they named. The driver's own initialize is the only way
// to a root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lspdriver {

// Lays out the project and quiets the logs; called once.
void setup();

// Runs one script through a fresh server. Returns false, with what went wrong, when the
// server broke one of the rules above (a crash ends the process on its own).
bool run(const uint8_t *data, size_t size, std::string &fault);

} // namespace lspdriver
