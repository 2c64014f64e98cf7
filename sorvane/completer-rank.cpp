// Ranking: exact-case prefix matches before all others, then by group (locals and
// parameters, members of the receiver's or the enclosing types, inherited members,
// namespaces), then by name. A name offered twice keeps its best place only: a local
// hides the field of its name, an override the method it overrides.
#include "sorvane.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "private/completer.hpp"

namespace sorvane::completer {

void rank(std::vector<Candidate> &candidates, std::string_view prefix) noexcept {
    for (Candidate &c : candidates) {
        bool exact = c.name.compare(0, prefix.size(), prefix) == 0;
        c.rank = c.group + (exact ? 0 : kNotExactCase);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         if (a.rank != b.rank) return a.rank < b.rank;
                         return a.name < b.name;
                     });
    // Sorted by rank, the first of each name is its best.
    std::unordered_set<std::string> seen;
    seen.reserve(candidates.size());
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!seen.insert(candidates[i].name).second) continue;
        if (kept != i) candidates[kept] = std::move(candidates[i]);
        ++kept;
    }
    candidates.resize(kept);
}

} // namespace sorvane::completer
