// The names a symbol and its data types carry (a symbol's name, a data type's type
// name, variable name and written type name), shared with the specialized copies made
// of them: a copy of a generic class takes the names of every member and data type of
// it, and copies are made and released by the thousand while a project loads.
//
// A shared string is a plain C string with a reference count ahead of its first
// character. Readers use it as any string; only these functions make, share and free
// it, never g_free. GLib's reference-counted strings would do the same, but their calls
// are not inlined: with them, a load's main loop ran 1.4 % more instructions.
#pragma once

#include <cstddef>
#include <cstring>

#include <glib.h>

namespace sorvane {

namespace shared_string_detail {
// Keeps the characters at the alignment malloc gives, so the count is read in place.
struct alignas(8) Header {
    gint refs;
};
inline Header *header_of(char *s) noexcept {
    return reinterpret_cast<Header *>(s - sizeof(Header));
}
} // namespace shared_string_detail

// A new shared string holding the first `length` bytes of `s` (null for null).
inline char *shared_strndup(const char *s, std::size_t length) noexcept {
    using shared_string_detail::Header;
    if (!s) return nullptr;
    auto *header = static_cast<Header *>(g_malloc(sizeof(Header) + length + 1));
    header->refs = 1;
    char *chars = reinterpret_cast<char *>(header + 1);
    std::memcpy(chars, s, length);
    chars[length] = '\0';
    return chars;
}

inline char *shared_strdup(const char *s) noexcept {
    return s ? shared_strndup(s, std::strlen(s)) : nullptr;
}

// Another holder of `s` (a shared string, or null).
inline char *shared_ref(char *s) noexcept {
    if (s) g_atomic_int_inc(&shared_string_detail::header_of(s)->refs);
    return s;
}

// Lets go of `s` (a shared string, or null); the last holder frees it.
inline void shared_free(char *s) noexcept {
    if (!s) return;
    shared_string_detail::Header *header = shared_string_detail::header_of(s);
    if (g_atomic_int_dec_and_test(&header->refs)) g_free(header);
}

} // namespace sorvane
