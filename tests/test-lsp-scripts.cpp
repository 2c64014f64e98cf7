// Scripts of editor sessions played through the language server in-process (see
// lspdriver.hpp): the fuzz target's seeds, and every script it found a fault with.
#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "lspdriver.hpp"

namespace {

std::vector<std::string> scripts() {
    std::vector<std::string> paths;
    std::string seeds = g_getenv("SORVANE_LSP_SEEDS");
    std::string found = std::string(g_getenv("SORVANE_TEST_FIXTURES")) + "/lsp-scripts";
    for (const std::string &folder : {seeds, found}) {
        GDir *d = g_dir_open(folder.c_str(), 0, nullptr);
        if (!d) continue;
        while (const char *name = g_dir_read_name(d)) paths.push_back(folder + "/" + name);
        g_dir_close(d);
    }
    return paths;
}

} // namespace

TEST(LspScripts, EveryScriptKeepsTheServerSound) {
    lspdriver::setup();
    auto paths = scripts();
    ASSERT_FALSE(paths.empty());
    for (const std::string &path : paths) {
        gchar *contents = nullptr;
        gsize length = 0;
        ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, &length, nullptr)) << path;
        std::string fault;
        bool ok = lspdriver::run(reinterpret_cast<const uint8_t *>(contents), length, fault);
        g_free(contents);
        EXPECT_TRUE(ok) << path << ": " << fault;
    }
}
