// Every binding file that ships with the compiler merges into one code DOM, and the
// code DOM lets go of every symbol again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "merge-fixture.hpp"

using namespace merge;

namespace {

// An unreadable directory gives an empty list, which the size check in the test turns into a
// failure. The sort makes the merge order repeatable, because g_dir_read_name returns names in no
// defined order.
std::vector<std::string> binding_files() {
    std::vector<std::string> out;
    const char *dir = "/usr/share/vala-0.56/vapi";
    GDir *d = g_dir_open(dir, 0, nullptr);
    if (!d) return out;
    while (const char *name = g_dir_read_name(d))
        if (g_str_has_suffix(name, ".vapi")) out.push_back(std::string(dir) + "/" + name);
    g_dir_close(d);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MergerCorpus, EveryBindingFileMergesIntoOneCodeDom) {
    std::vector<std::string> files = binding_files();
    ASSERT_GT(files.size(), 100u);
    SorvaneCodeDom *codedom = sorvane_code_dom_new();
    for (const std::string &path : files) {
        Parsed parsed(path, nullptr, path.find("/glib-2.0.vapi") != std::string::npos);
        ASSERT_NE(parsed.file(), nullptr) << path;
        merge_into(codedom, parsed);
    }
    EXPECT_EQ(size(sorvane_code_dom_get_source_files(codedom)), int(files.size()));
    SorvaneSymbol *gtk = sorvane_code_dom_lookup(codedom, "Gtk.Widget");
    EXPECT_NE(gtk, nullptr);
    // The lookup returned a reference of its own; kept, it would hold Gtk.Widget alive past the
    // teardown below.
    if (gtk) g_object_unref(gtk);

    int alive = 0;
    // The watch is set while the tree still exists; releasing the code DOM must then bring the
    // count back to 0.
    merge::watch_tree(sorvane_code_dom_get_root(codedom), alive);
    sorvane_code_dom_unref(codedom);
    EXPECT_EQ(alive, 0);
}

} // namespace
