// Ranking: exact-case prefix matches before all others, then by group (locals and
// parameters, members of the receiver's or the enclosing types, inherited members,
// namespaces); within a group, the names the buffer uses most near the cursor, then by
// name. A name offered twice keeps its best place only: a local hides the field of its
// name, an override the method it overrides.
#include "sorvane.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "private/completer.hpp"

namespace sorvane::completer {

namespace {

// Counts each candidate's name where the buffer has it as a whole identifier (code,
// comments and literals alike: a name the user has written is a name they are likely
// to write again). `candidates` are in name order, one per name, so a word is looked up
// by halving. Every candidate starts with the typed prefix in some case, so when it
// starts with an ASCII character only the words that start with that character are
// read; otherwise every word is, and only those that could be a candidate's name by
// their first byte and length are looked up.
void count_uses(std::vector<Candidate> &candidates, std::string_view prefix,
                std::string_view text) noexcept {
    if (candidates.empty() || text.empty()) return;
    std::bitset<256> first_bytes;
    size_t shortest = text.size() + 1, longest = 0;
    for (const Candidate &c : candidates) {
        if (c.name.empty()) continue;
        first_bytes.set(static_cast<unsigned char>(c.name.front()));
        shortest = std::min(shortest, c.name.size());
        longest = std::max(longest, c.name.size());
    }
    const char *data = text.data();
    const size_t size = text.size();
    auto is_part = [data](size_t at) { return is_identifier_byte(static_cast<unsigned char>(data[at])); };
    // Counts the word that starts at `start`; returns where it ends.
    auto count_word = [&](size_t start) {
        size_t end = start;
        while (end < size && is_part(end)) ++end;
        size_t length = end - start;
        if (length >= shortest && length <= longest &&
            first_bytes.test(static_cast<unsigned char>(data[start]))) {
            std::string_view word(data + start, length);
            auto found = std::lower_bound(candidates.begin(), candidates.end(), word,
                                          [](const Candidate &c, std::string_view w) { return c.name < w; });
            if (found != candidates.end() && found->name == word) ++found->uses;
        }
        return end;
    };
    const unsigned char lead = prefix.empty() ? 0 : static_cast<unsigned char>(prefix.front());
    if (lead != 0 && lead < 0x80) {
        const char cases[2] = {g_ascii_tolower(static_cast<char>(lead)),
                               g_ascii_toupper(static_cast<char>(lead))};
        for (int k = 0; k < (cases[0] == cases[1] ? 1 : 2); ++k) {
            for (const void *hit = std::memchr(data, cases[k], size); hit;) {
                size_t start = static_cast<size_t>(static_cast<const char *>(hit) - data);
                if (start == 0 || !is_part(start - 1)) count_word(start);
                hit = start + 1 < size ? std::memchr(data + start + 1, cases[k], size - start - 1) : nullptr;
            }
        }
        return;
    }
    for (size_t i = 0; i < size;) i = is_part(i) ? count_word(i) : i + 1;
}

} // namespace

void rank(std::vector<Candidate> &candidates, std::string_view prefix,
          std::string_view text) noexcept {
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
    count_uses(candidates, prefix, text);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         if (a.rank != b.rank) return a.rank < b.rank;
                         if (a.uses != b.uses) return a.uses > b.uses;
                         return a.name < b.name;
                     });
}

} // namespace sorvane::completer
