// Ranking: exact-case prefix matches before all others, then by group (locals and
// parameters, members of the receiver's or the enclosing types, inherited members,
// namespaces). Within a rank the names the buffer already uses near the cursor come
// first, the most used first (a user about to type CCodeIdentifier once more has
// written it above), then the rest by name. A name offered twice keeps its best place
// only: a local hides the field of its name, an override the method it overrides.
#include "sorvane.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "private/completer.hpp"

namespace sorvane::completer {

namespace {

// How far around the cursor uses are counted, in bytes each way: a few hundred lines,
// which keeps the count well under the call's time budget on the largest files.
constexpr size_t kUseWindow = 24 * 1024;

bool identifier_byte(unsigned char c) noexcept { return g_ascii_isalnum(c) || c == '_' || c >= 0x80; }

// Counts the identifiers of the window that start with `prefix` (any case), the one at
// the cursor excepted.
std::unordered_map<std::string_view, int> count_uses(std::string_view text, size_t cursor,
                                                     std::string_view prefix) noexcept {
    std::unordered_map<std::string_view, int> uses;
    size_t from = cursor > kUseWindow ? cursor - kUseWindow : 0;
    size_t to = std::min(text.size(), cursor + kUseWindow);
    // Start on an identifier's boundary.
    while (from > 0 && from < to && identifier_byte(text[from - 1])) ++from;
    size_t i = from;
    while (i < to) {
        if (!identifier_byte(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < to && identifier_byte(text[i])) ++i;
        if (start <= cursor && cursor <= i) continue;  // what is being typed
        std::string_view word = text.substr(start, i - start);
        if (word.size() < prefix.size() ||
            (!prefix.empty() && g_ascii_strncasecmp(word.data(), prefix.data(), prefix.size()) != 0))
            continue;
        ++uses[word];
    }
    return uses;
}

} // namespace

void rank(std::vector<Candidate> &candidates, std::string_view prefix, std::string_view text,
          size_t cursor) noexcept {
    if (candidates.size() > 1 && !text.empty()) {
        auto uses = count_uses(text, cursor, prefix);
        for (Candidate &c : candidates) {
            auto it = uses.find(c.name);
            c.uses = it == uses.end() ? 0 : it->second;
        }
    }
    for (Candidate &c : candidates) {
        bool exact = c.name.compare(0, prefix.size(), prefix) == 0;
        c.rank = c.group + (exact ? 0 : kNotExactCase);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         if (a.rank != b.rank) return a.rank < b.rank;
                         if (a.uses != b.uses) return a.uses > b.uses;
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
