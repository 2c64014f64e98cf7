// libFuzzer target: a script of messages for the language server (see lspdriver.hpp
// for its form), played through a fresh server in this process. A broken rule of the
// protocol ends the run like a crash, with the rule on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lspdriver.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    lspdriver::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string fault;
    if (!lspdriver::run(data, size, fault)) {
        std::fprintf(stderr, "fuzz-lsp: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
