// The commands of the sorvane tool, one file each.
#pragma once

#include "cli.hpp"

namespace sorvane::cli {

int run_parse(const Command &, const Options &, const std::vector<std::string> &);
int run_index(const Command &, const Options &, const std::vector<std::string> &);
int run_complete(const Command &, const Options &, const std::vector<std::string> &);
int run_info(const Command &, const Options &, const std::vector<std::string> &);
int run_outline(const Command &, const Options &, const std::vector<std::string> &);
int run_dump(const Command &, const Options &, const std::vector<std::string> &);

// A completion candidate as complete and info print it with --json.
JsonNode *candidate_json(SorvaneCompletionCandidate *candidate);

} // namespace sorvane::cli
