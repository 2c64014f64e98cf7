// Ranking: exact-case prefix matches before all others, then by group (locals and
// parameters, members of the receiver's or the enclosing types, inherited members,
// namespaces), then by name. A name offered twice keeps its best place only: a local
// hides the field of its name, an override the method it overrides.
#include "sorvane.h"

#include <algorithm>

#include "private/completer.hpp"

namespace sorvane::completer {

void rank(std::vector<Candidate> &candidates, std::string_view prefix) noexcept {
    for (Candidate &c : candidates) {
        bool exact = c.name.substr(0, prefix.size()) == prefix;
        c.rank = c.group + (exact ? 0 : kNotExactCase);
    }
    // A name's best place first, then one entry per name; then the order shown.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         if (a.name != b.name) return a.name < b.name;
                         return a.rank < b.rank;
                     });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate &a, const Candidate &b) { return a.name == b.name; }),
                     candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         if (a.rank != b.rank) return a.rank < b.rank;
                         return a.name < b.name;
                     });
}

} // namespace sorvane::completer
