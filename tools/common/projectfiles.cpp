/*
 * Walks a directory tree and sorts what it meets into source files, visited folders and
 * meson.build files. One recursive walk serves both entry points: each passes null for the lists
 * it does not want, so the source listing and the package search skip the same folders. Results
 * are appended, so whatever a caller's list already holds stays in front.
 */
#include "projectfiles.hpp"

#include <algorithm>
#include <memory>

namespace sorvane::project {

namespace {

struct DirCloser {
    void operator()(GDir *dir) const noexcept { g_dir_close(dir); }
};
struct Freer {
    void operator()(char *p) const noexcept { g_free(p); }
};
using Str = std::unique_ptr<char, Freer>;

bool has_entry(const char *dir, const char *name) noexcept {
    Str path(g_build_filename(dir, name, nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS);
}

bool walk(const char *dir, std::vector<std::string> &files, GError **error,
          std::vector<std::string> *folders_walked, std::vector<std::string> *meson_files) noexcept {
    std::unique_ptr<GDir, DirCloser> handle(g_dir_open(dir, 0, error));
    if (!handle) return false;
    if (folders_walked) folders_walked->emplace_back(dir);
    std::vector<std::string> names;
    while (const char *name = g_dir_read_name(handle.get())) names.emplace_back(name);
    // Closed before the recursion below, so a deep tree does not keep one directory open per
    // level.
    handle.reset();
    std::sort(names.begin(), names.end());

    std::vector<std::string> folders;
    for (const std::string &name : names) {
        Str path(g_build_filename(dir, name.c_str(), nullptr));
        if (g_file_test(path.get(), G_FILE_TEST_IS_DIR)) {
            if (name[0] == '.' || g_file_test(path.get(), G_FILE_TEST_IS_SYMLINK) ||
                is_build_folder(path.get()))
                continue;
            folders.emplace_back(path.get());
        } else if (is_source_file(path.get()) && g_file_test(path.get(), G_FILE_TEST_IS_REGULAR)) {
            // The regular-file test follows symbolic links, so a linked source file is listed
            // although a linked folder is not entered.
            files.emplace_back(path.get());
        } else if (meson_files && name == "meson.build") {
            meson_files->emplace_back(path.get());
        }
    }
    // A folder's own files come before those of its subfolders.
    for (const std::string &folder : folders)
        walk(folder.c_str(), files, nullptr, folders_walked, meson_files);
    // The results of the recursive calls are ignored: true says only that this folder could be
    // opened.
    return true;
}

} // namespace

bool is_source_file(const char *path) noexcept {
    return g_str_has_suffix(path, ".vala") || g_str_has_suffix(path, ".gs") ||
           g_str_has_suffix(path, ".vapi");
}

bool is_build_folder(const char *dir) noexcept {
    return has_entry(dir, "build.ninja") || has_entry(dir, "meson-private");
}

// The meson.build files the walk meets (projectpackages.cpp reads them).
bool walk_for_packages(const char *dir, std::vector<std::string> &meson_files) noexcept {
    // The walk needs a source list to fill; this one is dropped.
    std::vector<std::string> files;
    return walk(dir, files, nullptr, nullptr, &meson_files);
}

bool collect_source_files(const char *dir, std::vector<std::string> &files, GError **error,
                          std::vector<std::string> *folders) noexcept {
    return walk(dir, files, error, folders, nullptr);
}

} // namespace sorvane::project
