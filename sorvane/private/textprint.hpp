// A short print of a text: enough to tell, without keeping the text, whether two parses
// read the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sorvane {

struct TextPrint {
    bool known = false;  // false: the text could not be read, and nothing compares equal
    std::size_t length = 0;
    std::uint64_t hash = 0;

    static TextPrint of(const char *text, std::size_t length) noexcept {
        if (!text) return {};
        return {true, length, std::hash<std::string_view>{}(std::string_view(text, length))};
    }
    bool same_as(const TextPrint &other) const noexcept {
        return known && other.known && length == other.length && hash == other.hash;
    }
};

} // namespace sorvane
