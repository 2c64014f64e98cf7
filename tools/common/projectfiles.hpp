// Finding a project's source files: the one directory walk the command-line tool and the
// language server share, so both see the same project.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace sorvane::project {

// A Vala, Genie or binding file, by its extension.
bool is_source_file(const char *path) noexcept;

// A folder a build system owns (Meson's or Ninja's): it holds build.ninja or meson-private.
bool is_build_folder(const char *dir) noexcept;

// Appends every source file below `dir` to `files`, in a stable order (sorted by name
// within each folder). Hidden folders, build folders and symbolic links to folders are
// not entered (a link may lead back up the tree); `dir` itself is always walked. A
// folder below `dir` that cannot be read is skipped. Returns false and sets `error`
// when `dir` itself cannot be read. When `folders` is not null it receives every folder
// walked, `dir` first (the language server watches them).
bool collect_source_files(const char *dir, std::vector<std::string> &files, GError **error,
                          std::vector<std::string> *folders = nullptr) noexcept;

// The packages a project names, in first-seen order without repeats: the
// dependency('...') names of every meson.build the walk above would enter, then the
// --pkg options of the valac commands of a compile_commands.json in `dir` or in a build
// folder directly below it.
std::vector<std::string> find_packages(const char *dir) noexcept;

// The two readers on one file's text.
void packages_from_meson(const char *text, std::vector<std::string> &packages) noexcept;
void packages_from_compile_commands(const char *text, std::vector<std::string> &packages) noexcept;

} // namespace sorvane::project
