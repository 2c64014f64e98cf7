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
// when `dir` itself cannot be read.
bool collect_source_files(const char *dir, std::vector<std::string> &files,
                          GError **error) noexcept;

} // namespace sorvane::project
