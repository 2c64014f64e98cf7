// sorvane index PATH...: load a project as an editor would and say how big the model is
// and what it took.
#include <cstdio>

#include "commands.hpp"

namespace sorvane::cli {

int run_index(const Command &command, const Options &options,
              const std::vector<std::string> &paths) {
    Index index(options);
    if (!add_paths(command, index, paths) || !index.add_project_and_packages(command)) return 2;
    index.run();
    IndexStats s = index.stats();
    std::printf("indexed %d files, %d symbols, %d of %d data types unresolved, "
                "parse %.2fs merge %.2fs resolve %.2fs total %.2fs\n",
                s.files, s.symbols, s.unresolved, s.data_types, s.parse, s.merge, s.resolve,
                s.total);
    return 0;
}

} // namespace sorvane::cli
