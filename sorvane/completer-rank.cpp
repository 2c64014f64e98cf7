// Ranking: exact-case prefix matches before all others, then by group (locals and
// parameters, members of the receiver's or the enclosing types, inherited members,
// namespaces); within a group, the names the buffer uses most near the cursor, then by
// name. A name offered twice keeps its best place only: a local hides the field of its
// name, an override the method it overrides.
#include "sorvane.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "private/completer.hpp"

namespace sorvane::completer {

namespace {

// Counts each candidate's name where the buffer has it as a whole identifier (code,
// comments and literals alike: a name the user has written is a name they are likely
// to write again). `candidates` hold one entry per name. A word is looked up only when
// some name of its length starts with its byte, and then in a small open-addressing table
// of the names, built for the call (a few hundred names at most). Every candidate starts
// with the typed prefix in some case, so when it starts with an ASCII character only the
// words that start with that character are read; otherwise every word is.
std::uint32_t name_hash(const char *data, size_t length) noexcept {
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 16777619u;
    return h;
}

void count_uses(std::vector<Candidate> &candidates, std::string_view prefix,
                std::string_view text) noexcept {
    if (candidates.empty() || text.empty()) return;
    // For each first byte, the lengths its names have (bit n for length n, the last bit
    // for every length from 63 on).
    std::array<std::uint64_t, 256> lengths{};
    auto length_bit = [](size_t length) { return std::uint64_t(1) << std::min<size_t>(length, 63); };
    size_t slots = 16;
    while (slots < 2 * candidates.size()) slots *= 2;
    const size_t mask = slots - 1;
    std::vector<std::uint32_t> table(slots, 0);  // a candidate's index + 1; 0 is free
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string_view name = candidates[i].name;
        if (name.empty()) continue;
        lengths[static_cast<unsigned char>(name.front())] |= length_bit(name.size());
        size_t at = name_hash(name.data(), name.size()) & mask;
        while (table[at] != 0) at = (at + 1) & mask;
        table[at] = static_cast<std::uint32_t>(i + 1);
    }
    const char *data = text.data();
    const size_t size = text.size();
    auto is_part = [data](size_t at) { return is_identifier_byte(static_cast<unsigned char>(data[at])); };
    // Counts the word that starts at `start`; returns where it ends.
    auto count_word = [&](size_t start) {
        size_t end = start;
        while (end < size && is_part(end)) ++end;
        size_t length = end - start;
        if ((lengths[static_cast<unsigned char>(data[start])] & length_bit(length)) != 0) {
            std::string_view word(data + start, length);
            for (size_t at = name_hash(word.data(), length) & mask; table[at] != 0; at = (at + 1) & mask) {
                Candidate &c = candidates[table[at] - 1];
                if (c.name == word) {
                    ++c.uses;
                    break;
                }
            }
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
    for (size_t i = 0; i < size;) {
        if (!is_part(i)) {
            ++i;
            continue;
        }
        // A word whose first byte starts no name is only skipped.
        if (lengths[static_cast<unsigned char>(data[i])] == 0) {
            while (i < size && is_part(i)) ++i;
            continue;
        }
        i = count_word(i);
    }
}

} // namespace

void rank(std::vector<Candidate> &candidates, std::string_view prefix,
          std::string_view text) noexcept {
    for (Candidate &c : candidates) {
        bool exact = c.name.substr(0, prefix.size()) == prefix;
        c.rank = c.group + (exact ? 0 : kNotExactCase);
    }
    // The candidates are sorted through their indices, and moved once at the end of each
    // sort: a candidate is many times larger than an index. Each order below is total (the
    // first ends on the gathering order, the second on the name, one per name by then), so
    // it is the one a stable sort of the candidates would give.
    std::vector<std::uint32_t> order(candidates.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    // A name's best place first, then one entry per name.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Candidate &x = candidates[a], &y = candidates[b];
        if (int c = x.name.compare(y.name)) return c < 0;
        if (x.rank != y.rank) return x.rank < y.rank;
        return a < b;
    });
    std::vector<Candidate> named;
    named.reserve(order.size());
    for (std::uint32_t i : order)
        if (named.empty() || named.back().name != candidates[i].name)
            named.push_back(std::move(candidates[i]));
    count_uses(named, prefix, text);
    // Then the order shown.
    order.resize(named.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Candidate &x = named[a], &y = named[b];
        if (x.rank != y.rank) return x.rank < y.rank;
        if (x.uses != y.uses) return x.uses > y.uses;
        return x.name < y.name;
    });
    candidates.clear();
    for (std::uint32_t i : order) candidates.push_back(std::move(named[i]));
}

} // namespace sorvane::completer
