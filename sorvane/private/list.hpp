// Helpers for the model's lists: libvala's ValaArrayList, handed out as ValaList.
//
// Model lists are created on the first addition and set back to absent when a removal
// empties them. A list either owns its elements (dup/destroy are the element family's
// ref/unref) or points at them (G_TYPE_POINTER, no dup/destroy). vala_list_get returns a
// new reference only from an owning list, so reading goes through borrowed views here
// and no call site has to remember which kind it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <glib-object.h>
#include "sorvane.h"

#include "ref.hpp"

namespace sorvane {

// Creates an empty list. Elements are compared by identity.
inline ValaList *new_owning_list(GType type, GBoxedCopyFunc dup, GDestroyNotify destroy) noexcept {
    return reinterpret_cast<ValaList *>(vala_array_list_new(type, dup, destroy, g_direct_equal));
}
inline ValaList *new_pointer_list() noexcept {
    return reinterpret_cast<ValaList *>(
        vala_array_list_new(G_TYPE_POINTER, nullptr, nullptr, g_direct_equal));
}
inline ValaList *new_string_list() noexcept {
    return reinterpret_cast<ValaList *>(vala_array_list_new(
        G_TYPE_STRING, reinterpret_cast<GBoxedCopyFunc>(g_strdup), g_free, g_str_equal));
}

// libvala's array list type, looked up once: the model's lists are all of exactly this
// type, and reading their fields in place spares a virtual call per size and a type
// check per element in every walk.
inline GType array_list_type() noexcept {
    static const GType type = vala_array_list_get_type();
    return type;
}

inline bool is_plain_array_list(ValaList *list) noexcept {
    return G_TYPE_FROM_INSTANCE(list) == array_list_type();
}

inline int list_size(ValaList *list) noexcept {
    if (!list) return 0;
    if (G_LIKELY(is_plain_array_list(list))) return reinterpret_cast<ValaArrayList *>(list)->_size;
    return vala_collection_get_size(reinterpret_cast<ValaCollection *>(list));
}

// The element at `index`, borrowed: valid while the list holds it. Works for owning and
// pointing lists alike.
template <typename T> T *list_at(ValaList *list, int index) noexcept {
    // Every list of the model, and every list libvala hands out, is an array list; its
    // slots are read in place.
    if (G_UNLIKELY(!is_plain_array_list(list) && !VALA_IS_ARRAY_LIST(list))) {
        g_return_if_fail_warning(nullptr, __func__, "VALA_IS_ARRAY_LIST (list)");
        return nullptr;
    }
    return static_cast<T *>(reinterpret_cast<ValaArrayList *>(list)->_items[index]);
}

// A borrowed, index-based view. Sizes are read live, so appending while iterating is
// safe; removing while iterating is the caller's business.
template <typename T> class ListView {
public:
    explicit ListView(ValaList *list) noexcept : list_(list) {}

    class iterator {
    public:
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        iterator(ValaList *l, int i) noexcept : l_(l), i_(i) {}
        T *operator*() const noexcept { return list_at<T>(l_, i_); }
        iterator &operator++() noexcept {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator &) const noexcept { return i_ < list_size(l_); }
        bool operator==(const iterator &o) const noexcept { return !(*this != o); }

    private:
        ValaList *l_;
        int i_;
    };

    iterator begin() const noexcept { return iterator(list_, 0); }
    iterator end() const noexcept { return iterator(list_, 0); }
    int size() const noexcept { return list_size(list_); }
    bool empty() const noexcept { return size() == 0; }
    T *operator[](int i) const noexcept { return list_at<T>(list_, i); }

private:
    ValaList *list_;
};

template <typename T> ListView<T> view(ValaList *list) noexcept { return ListView<T>(list); }

// Appends to a lazily created list (`make` builds it on the first addition).
template <typename Make> void list_add_lazily(ValaList *&list, gconstpointer item, Make make) noexcept {
    if (!list) list = make();
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
}

// Removes `item` and drops the list when that empties it. Returns whether it was there.
inline bool list_remove_and_drop_if_empty(ValaList *&list, gconstpointer item) noexcept {
    if (!list) return false;
    bool removed = vala_collection_remove(reinterpret_cast<ValaCollection *>(list), item);
    if (list_size(list) == 0) {
        vala_iterable_unref(list);
        list = nullptr;
    }
    return removed;
}

inline bool list_contains(ValaList *list, gconstpointer item) noexcept {
    return list && vala_collection_contains(reinterpret_cast<ValaCollection *>(list), item);
}

// For the pointing lists the model makes itself (new_pointer_list: identity, no destroy
// function): the same first occurrence as the collection's own search, without a call
// through its equality function per element (the referrer lists of common types hold
// thousands).
inline int identity_index_of(ValaList *list, gconstpointer item) noexcept {
    if (!list) return -1;
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    gpointer *slots = array->_items;
    for (int i = 0, n = array->_size; i < n; ++i)
        if (slots[i] == item) return i;
    return -1;
}

inline bool identity_contains(ValaList *list, gconstpointer item) noexcept {
    return identity_index_of(list, item) >= 0;
}

// For pointing lists that hold an element at most once (the resolution links): its one
// slot, looked for from both ends at once. A link being dropped is often among the last
// made (a copy released soon after it was made) or among the first (a model torn down in
// the order it was built), and the referrer lists of common types hold thousands.
inline int unique_index_of(ValaList *list, gconstpointer item) noexcept {
    if (!list) return -1;
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    gpointer *slots = array->_items;
    for (int i = 0, j = array->_size - 1; i <= j; ++i, --j) {
        if (slots[j] == item) return j;
        if (slots[i] == item) return i;
    }
    return -1;
}

inline bool unique_remove_and_drop_if_empty(ValaList *&list, gconstpointer item) noexcept {
    int at = unique_index_of(list, item);
    if (at >= 0) vala_list_remove_at(list, at);
    if (list && list_size(list) == 0) {
        vala_iterable_unref(list);
        list = nullptr;
    }
    return at >= 0;
}

inline bool identity_remove_and_drop_if_empty(ValaList *&list, gconstpointer item) noexcept {
    int at = identity_index_of(list, item);
    if (at >= 0) vala_list_remove_at(list, at);
    if (list && list_size(list) == 0) {
        vala_iterable_unref(list);
        list = nullptr;
    }
    return at >= 0;
}

inline void list_add(ValaList *list, gconstpointer item) noexcept {
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
}

// Closes up the null slots a pointing array list was given in place of removals, from
// slot `from` on (none before it), keeping the order of the rest. `moved(item, index)` is
// told each element's slot from `from` on. Returns the new size.
template <typename Moved> int list_close_up(ValaList *list, int from, Moved &&moved) noexcept {
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    gpointer *slots = array->_items;
    int kept = from < array->_size ? from : array->_size;
    for (int i = kept; i < array->_size; ++i) {
        if (!slots[i]) continue;
        moved(slots[i], kept);
        slots[kept++] = slots[i];
    }
    for (int i = kept; i < array->_size; ++i) slots[i] = nullptr;
    array->_size = kept;
    return kept;
}

// Releases a list held in a raw field and sets the field to absent.
inline void list_clear(ValaList *&list) noexcept {
    if (ValaList *l = std::exchange(list, nullptr)) vala_iterable_unref(l);
}

// A model list kept small until somebody asks for it as a libvala list. Nearly every
// symbol has one source reference, a method often one or two parameters, and a block a
// local or two, while a libvala array list costs about 270 bytes of heap even for one
// element. So a SlimList is one word: empty, one element held in place, a small array of
// its own, or the array list it became when a caller asked for the public list (`list()`)
// or set one. All four mean the same list; the library's own readers go through size(),
// at() and iteration and never make the public one.
//
// `Ref`/`Unref` are the element family's reference functions (the list owns its
// elements) and `Make` makes the owning array list of that family.
template <typename T, gpointer (*Ref)(gpointer), void (*Unref)(gpointer), ValaList *(*Make)()>
class SlimList {
public:
    SlimList() noexcept = default;
    SlimList(const SlimList &) = delete;
    SlimList &operator=(const SlimList &) = delete;
    ~SlimList() { clear(); }

    // True while there is a list, even an empty one a caller set: the "has" getters.
    bool present() const noexcept { return bits_ != 0; }
    explicit operator bool() const noexcept { return present(); }
    int size() const noexcept {
        switch (tag()) {
        case ONE: return bits_ ? 1 : 0;
        case ARRAY: return array()->size;
        default: return list_size(vala_list());
        }
    }
    bool empty() const noexcept { return size() == 0; }
    T *at(int index) const noexcept {
        switch (tag()) {
        case ONE: return reinterpret_cast<T *>(bits_);
        case ARRAY: return items(array())[index];
        default: return list_at<T>(vala_list(), index);
        }
    }
    T *operator[](int index) const noexcept { return at(index); }
    int index_of(const T *item) const noexcept {
        for (int i = 0, n = size(); i < n; ++i)
            if (at(i) == item) return i;
        return -1;
    }
    bool contains(const T *item) const noexcept { return index_of(item) >= 0; }

    void add(T *item) noexcept {
        if (!bits_) {
            bits_ = reinterpret_cast<std::uintptr_t>(Ref(item));
            return;
        }
        switch (tag()) {
        case ONE: {
            Array *a = new_array(2);
            items(a)[0] = reinterpret_cast<T *>(bits_);
            items(a)[1] = static_cast<T *>(Ref(item));
            a->size = 2;
            bits_ = reinterpret_cast<std::uintptr_t>(a) | ARRAY;
            break;
        }
        case ARRAY: {
            Array *a = array();
            if (a->size == a->capacity) {
                a = static_cast<Array *>(
                    g_realloc(a, sizeof(Array) + sizeof(T *) * std::size_t(a->capacity) * 2));
                a->capacity *= 2;
                bits_ = reinterpret_cast<std::uintptr_t>(a) | ARRAY;
            }
            items(a)[a->size++] = static_cast<T *>(Ref(item));
            break;
        }
        default: list_add(vala_list(), item);
        }
    }

    // Removes the first occurrence of `item`; a list emptied this way becomes absent. The
    // element may lose its last reference here, after the list is consistent again.
    bool remove(const T *item) noexcept {
        if (tag() == LIST) {
            ValaList *l = vala_list();
            bool removed = list_remove_and_drop_if_empty(l, item);
            bits_ = l ? reinterpret_cast<std::uintptr_t>(l) | LIST : 0;
            return removed;
        }
        int i = index_of(item);
        if (i < 0) return false;
        T *gone = at(i);
        if (tag() == ONE) {
            bits_ = 0;
        } else {
            Array *a = array();
            std::memmove(items(a) + i, items(a) + i + 1, sizeof(T *) * std::size_t(a->size - i - 1));
            if (--a->size == 0) {
                g_free(a);
                bits_ = 0;
            }
        }
        Unref(gone);
        return true;
    }

    // Hands every element over to `out` (with the list's references) and leaves the list
    // absent.
    void take(std::vector<T *> &out) noexcept {
        int n = size();
        out.reserve(out.size() + std::size_t(n));
        if (tag() == LIST) {
            ValaList *l = vala_list();
            for (int i = 0; i < n; ++i) out.push_back(static_cast<T *>(Ref(list_at<T>(l, i))));
            bits_ = 0;
            vala_iterable_unref(l);
            return;
        }
        for (int i = 0; i < n; ++i) out.push_back(at(i));
        if (tag() == ARRAY) g_free(array());
        bits_ = 0;
    }

    // The public list (borrowed), made on first request; null when absent.
    ValaList *list() noexcept {
        if (!bits_ || tag() == LIST) return vala_list();
        ValaList *l = Make();
        int n = size();
        for (int i = 0; i < n; ++i) list_add(l, at(i));
        std::uintptr_t old = std::exchange(bits_, reinterpret_cast<std::uintptr_t>(l) | LIST);
        release(old);
        return l;
    }

    // Installs a caller's list (a new reference is taken), or none.
    void set(ValaList *value) noexcept {
        if (value) vala_iterable_ref(value);
        std::uintptr_t old =
            std::exchange(bits_, value ? reinterpret_cast<std::uintptr_t>(value) | LIST : 0);
        release(old);
    }

    void clear() noexcept { set(nullptr); }

    // Index-based iteration that reads the size live, as ListView does: appending while
    // iterating is safe.
    class iterator {
    public:
        using value_type = T *;
        using difference_type = std::ptrdiff_t;
        iterator(const SlimList *l, int i) noexcept : l_(l), i_(i) {}
        T *operator*() const noexcept { return l_->at(i_); }
        iterator &operator++() noexcept {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator &) const noexcept { return i_ < l_->size(); }
        bool operator==(const iterator &o) const noexcept { return !(*this != o); }

    private:
        const SlimList *l_;
        int i_;
    };
    iterator begin() const noexcept { return iterator(this, 0); }
    iterator end() const noexcept { return iterator(this, 0); }

private:
    // The low bits of `bits_` say what it holds (elements and lists are at least 8-byte
    // aligned): ONE is an element (or nothing when zero), ARRAY an Array, LIST a ValaList.
    enum Tag : std::uintptr_t { ONE = 0, ARRAY = 1, LIST = 2, TAGS = 3 };
    struct Array {
        int size;
        int capacity;
        // followed by `capacity` element pointers
    };
    static T **items(Array *a) noexcept { return reinterpret_cast<T **>(a + 1); }
    static Array *new_array(int capacity) noexcept {
        auto *a = static_cast<Array *>(g_malloc(sizeof(Array) + sizeof(T *) * std::size_t(capacity)));
        a->size = 0;
        a->capacity = capacity;
        return a;
    }
    static_assert(sizeof(Array) % alignof(T *) == 0);

    std::uintptr_t tag() const noexcept { return bits_ & TAGS; }
    Array *array() const noexcept { return reinterpret_cast<Array *>(bits_ & ~std::uintptr_t(TAGS)); }
    ValaList *vala_list() const noexcept {
        return tag() == LIST ? reinterpret_cast<ValaList *>(bits_ & ~std::uintptr_t(TAGS)) : nullptr;
    }
    // Lets go of a representation that is no longer installed.
    static void release(std::uintptr_t bits) noexcept {
        if (!bits) return;
        void *p = reinterpret_cast<void *>(bits & ~std::uintptr_t(TAGS));
        switch (bits & TAGS) {
        case ONE: Unref(p); break;
        case ARRAY: {
            auto *a = static_cast<Array *>(p);
            for (int i = 0; i < a->size; ++i) Unref(items(a)[i]);
            g_free(a);
            break;
        }
        default: vala_iterable_unref(static_cast<ValaList *>(p));
        }
    }

    std::uintptr_t bits_ = 0;
};

// The owning array lists of each element family of the model (symbols; data types;
// source references), and their compact holders.
ValaList *new_symbol_list() noexcept;
ValaList *new_data_type_list() noexcept;
ValaList *new_source_reference_list() noexcept;
using SymbolList = SlimList<SorvaneSymbol, g_object_ref, g_object_unref, new_symbol_list>;
using DataTypeList =
    SlimList<SorvaneDataType, sorvane_data_type_ref, sorvane_data_type_unref, new_data_type_list>;
using SourceReferenceList = SlimList<SorvaneSourceReference, sorvane_source_reference_ref,
                                     sorvane_source_reference_unref, new_source_reference_list>;

// The list readers above, for a SlimList too.
template <typename T, typename U, gpointer (*R)(gpointer), void (*D)(gpointer), ValaList *(*M)()>
const SlimList<U, R, D, M> &view(const SlimList<U, R, D, M> &list) noexcept {
    static_assert(std::is_same_v<T, U>);
    return list;
}
template <typename U, gpointer (*R)(gpointer), void (*D)(gpointer), ValaList *(*M)()>
int list_size(const SlimList<U, R, D, M> &list) noexcept {
    return list.size();
}

} // namespace sorvane
