// Package paths: binding files of a package and its dependencies, depth first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"

using Strings = std::vector<std::string>;

namespace {

// A temporary directory of binding files that lives as long as the object. The paths handed out by
// package() name real files only until the destructor has run, so keep the object in scope for the
// whole test.
class VapiDir {
public:
    VapiDir() {
        char *dir = g_dir_make_tmp("sorvane-vapi-XXXXXX", nullptr);
        path_ = dir;
        g_free(dir);
    }
    ~VapiDir() {
        // g_rmdir removes only an empty directory, so each entry goes first. g_remove does not
        // descend, which is enough because package() writes its files directly into the directory.
        GDir *dir = g_dir_open(path_.c_str(), 0, nullptr);
        while (const char *name = g_dir_read_name(dir)) g_remove((path_ + "/" + name).c_str());
        g_dir_close(dir);
        g_rmdir(path_.c_str());
    }
    // A package with an (empty) binding file and, when given, a dependency file.
    std::string package(const std::string &name, const char *deps = nullptr) const {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a lookup can read it.
        std::ofstream(path_ + "/" + name + ".vapi") << "";
        if (deps) std::ofstream(path_ + "/" + name + ".deps") << deps;
        return path_ + "/" + name + ".vapi";
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Copies the looked-up list into strings that EXPECT_EQ can compare and print. A null list becomes
// the single entry "<null>", so it cannot be mistaken for an empty list.
Strings paths(const char *pkg, const VapiDir &dir, ValaCodeContext *context = nullptr) {
    // The length passed below is 1: it counts the directory and not the closing null.
    char *dirs[] = {const_cast<char *>(dir.path().c_str()), nullptr};
    ValaList *list = sorvane_utils_get_package_paths(pkg, context, dirs, 1);
    Strings out;
    if (!list) return {"<null>"};
    int n = vala_collection_get_size(reinterpret_cast<ValaCollection *>(list));
    for (int i = 0; i < n; ++i) {
        char *s = static_cast<char *>(vala_list_get(list, i));
        out.emplace_back(s);
        g_free(s);
    }
    vala_iterable_unref(list);
    return out;
}

} // namespace

TEST(PackagePaths, DependenciesComeFirstDepthFirst) {
    VapiDir dir;
    std::string a0 = dir.package("a0");
    std::string a = dir.package("a", "a0\n");
    std::string c = dir.package("c");
    // A carriage return, an empty line, a line of blanks and trailing blanks surround the two
    // names; only a and c may come out of it.
    std::string b = dir.package("b", "a\r\n\n  \nc  \n");
    EXPECT_EQ(paths("a0", dir), Strings{a0});
    // For b the walk enters a, which first brings a0, then c, and b itself comes last.
    EXPECT_EQ(paths("b", dir), (Strings{a0, a, c, b}));
}

TEST(PackagePaths, DuplicatesAreKept) {
    VapiDir dir;
    std::string base = dir.package("base");
    std::string x = dir.package("x", "base");
    std::string top = dir.package("top", "base\nx\n");
    // top names base directly and again through x, so base is listed once for each way it is
    // reached.
    EXPECT_EQ(paths("top", dir), (Strings{base, base, x, top}));
}

TEST(PackagePaths, MissingPackageAndMissingDependency) {
    VapiDir dir;
    LogCapture log;
    // An unknown top package gives null and logs nothing, whereas an unknown dependency below is
    // warned about and skipped while the rest is still listed.
    EXPECT_EQ(paths("no-such-package-anywhere", dir), Strings{"<null>"});
    EXPECT_TRUE(log.records().empty());

    std::string ok = dir.package("ok");
    std::string p = dir.package("p", "ghost-dependency\nok\n");
    EXPECT_EQ(paths("p", dir), (Strings{ok, p}));
    EXPECT_EQ(log.warnings(),
              Strings{"utils:73: ghost-dependency, dependency of p, not found in specified Vala "
                      "API directories"});
}

TEST(PackagePaths, CycleIsCutNotFollowed) {
    VapiDir dir;
    std::string a = dir.package("cyc-a", "cyc-b\n");
    std::string b = dir.package("cyc-b", "cyc-a\n");
    std::string self = dir.package("cyc-self", "cyc-self\n");
    LogCapture log;
    // cyc-a leads to cyc-b, whose way back to cyc-a is cut, so cyc-b is finished first. The two
    // lookups together log two warnings.
    EXPECT_EQ(paths("cyc-a", dir), (Strings{b, a}));
    EXPECT_EQ(paths("cyc-self", dir), Strings{self});
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST(PackagePaths, GivenDirectoriesComeBeforeDefaultsAndStayOnTheContext) {
    VapiDir dir;
    std::string mine = dir.package("glib-2.0");
    ValaCodeContext *context = vala_code_context_new();
    // The name is that of a real binding, which the next test finds in the default places; getting
    // the temporary file shows that the given directory wins.
    EXPECT_EQ(paths("glib-2.0", dir, context), Strings{mine});
    gint n = 0;
    char **dirs = vala_code_context_get_vapi_directories(context, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(dirs[0], dir.path());
    vala_code_context_unref(context);
}

TEST(PackagePaths, RealGObjectBinding) {
    // With no context and no directories the lookup relies on the installed bindings. Only the
    // ends of the paths are compared, since the folder differs between systems.
    ValaList *list = sorvane_utils_get_package_paths("gobject-2.0", nullptr, nullptr, 0);
    ASSERT_NE(list, nullptr);
    int n = vala_collection_get_size(reinterpret_cast<ValaCollection *>(list));
    ASSERT_EQ(n, 2);
    char *first = static_cast<char *>(vala_list_get(list, 0));
    char *last = static_cast<char *>(vala_list_get(list, 1));
    EXPECT_TRUE(g_str_has_suffix(first, "/glib-2.0.vapi")) << first;
    EXPECT_TRUE(g_str_has_suffix(last, "/gobject-2.0.vapi")) << last;
    g_free(first);
    g_free(last);
    vala_iterable_unref(list);
}

TEST(PackagePaths, NullPackage) {
    LogCapture log;
    EXPECT_EQ(sorvane_utils_get_package_paths(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(log.criticals(),
              Strings{"sorvane_utils_get_package_paths: assertion 'pkg != NULL' failed"});
}
