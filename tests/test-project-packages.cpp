// The packages a project's build names: the readers of meson.build and
// compile_commands.json, and the search of a project folder.
#include "projectfiles.hpp"

#include <gtest/gtest.h>
#include <glib/gstdio.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Names are expected in order of first appearance and without repeats. A call counts with either
// kind of quote and across line breaks, but not inside a comment or as the tail of a longer name
// such as mydependency.
TEST(ProjectPackages, MesonDependencies) {
    struct Case {
        const char *text;
        Names expected;
    } cases[] = {
        {"deps = [dependency('glib-2.0'), dependency('gio-2.0', version : '>= 2.74')]\n", {"glib-2.0", "gio-2.0"}},
        {"dep = dependency(\n  \"json-glib-1.0\")\n", {"json-glib-1.0"}}, // over two lines
        {"x = dependency( \"gtk4\" )  # dependency('commented-out')\n", {"gtk4"}},
        {"# dependency('nothing')\nfoo = mydependency('no')\n", {}},
        {"a = dependency('glib-2.0')\nb = dependency('glib-2.0')\n", {"glib-2.0"}},
    };
    for (const Case &c : cases) {
        // A fresh list for each case, because the reader writes into the caller's vector and names
        // from one case could otherwise show up in the next.
        Names got;
        sorvane::project::packages_from_meson(c.text, got);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

// Covers both spellings, "--pkg x" and "--pkg=x", and both layouts of an entry, a command string
// or an arguments array. The program may carry a version suffix, as in valac-0.56. Input that is
// not a JSON array yields no names.
TEST(ProjectPackages, CompileCommandsOfValac) {
    struct Case {
        const char *text;
        Names expected;
    } cases[] = {
        {R"([{"directory": "/b", "command": "valac -C --pkg gio-2.0 --pkg=gee-0.8 a.vala", "file": "a.vala"}])",
         {"gio-2.0", "gee-0.8"}},
        {R"([{"arguments": ["/usr/bin/valac-0.56", "--pkg", "gtk4", "'quoted'"], "file": "a.vala"}])", {"gtk4"}},
        {R"([{"command": "cc --pkg nope -c a.c", "file": "a.c"}])", {}}, // not a valac command
        {R"([{"command": "valac --pkg \"posix\" a.vala"}, {"command": "valac --pkg posix b.vala"}])", {"posix"}},
        {R"({"not": "an array"})", {}},
        {"not JSON at all", {}},
    };
    for (const Case &c : cases) {
        Names got;
        sorvane::project::packages_from_compile_commands(c.text, got);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

// Creates missing parent folders first, so a test can name a nested path directly. The return type
// has to be void for ASSERT_TRUE, which on failure leaves just this function and not the calling
// test.
void write(const std::string &path, const char *text) {
    gchar *dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0755);
    g_free(dir);
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text, -1, nullptr));
}

TEST(ProjectPackages, FolderSearch) {
    // GLib replaces the XXXXXX with a unique ending and returns an allocated path, which is copied
    // before it is freed.
    gchar *tmp = g_dir_make_tmp("sorvane-packages-XXXXXX", nullptr);
    std::string root(tmp);
    g_free(tmp);
    write(root + "/meson.build", "project('p', 'vala')\ndeps = [dependency('glib-2.0'), dependency('gio-2.0')]\n");
    write(root + "/sub/meson.build", "dependency('gee-0.8')\n");
    write(root + "/.hidden/meson.build", "dependency('hidden')\n");
    // A build folder: its meson.build is not the project's, its compile_commands.json is.
    write(root + "/build/build.ninja", "");
    write(root + "/build/meson.build", "dependency('generated')\n");
    write(root + "/build/compile_commands.json", R"([{"command": "valac --pkg posix --pkg gio-2.0 a.vala"}])");
    // Deeper than a build folder right below the root: not looked at.
    write(root + "/sub/deep/compile_commands.json", R"([{"command": "valac --pkg deep a.vala"}])");

    // Checks order as well as content: the meson names come first, the root's before those of sub,
    // then what compile_commands.json adds. Its gio-2.0 is already listed, so only posix is new.
    // The names hidden, generated and deep must be absent.
    EXPECT_EQ(sorvane::project::find_packages(root.c_str()), (Names{"glib-2.0", "gio-2.0", "gee-0.8", "posix"}));

    // The arguments go to rm without a shell, so the path needs no quoting. The array must end in
    // a null pointer.
    gchar *argv[] = {const_cast<gchar *>("rm"), const_cast<gchar *>("-rf"), const_cast<gchar *>(root.c_str()), nullptr};
    g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace
