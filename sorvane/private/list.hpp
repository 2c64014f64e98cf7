// Helpers for the model's lists: libvala's ValaArrayList, handed out as ValaList.
//
// Model lists are created on the first addition and set back to absent when a removal
// empties them. A list either owns its elements (dup/destroy are the element family's
// ref/unref) or points at them (G_TYPE_POINTER, no dup/destroy). vala_list_get returns a
// new reference only from an owning list, so reading goes through borrowed views here
// and no call site has to remember which kind it holds.
#pragma once

#include <cstddef>
#include <utility>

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

inline int list_size(ValaList *list) noexcept {
    return list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0;
}

// The element at `index`, borrowed: valid while the list holds it. Works for owning and
// pointing lists alike.
template <typename T> T *list_at(ValaList *list, int index) noexcept {
    // Every list of the model, and every list libvala hands out, is an array list; its
    // slots are read in place.
    if (G_UNLIKELY(!VALA_IS_ARRAY_LIST(list))) {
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

inline void list_add(ValaList *list, gconstpointer item) noexcept {
    vala_collection_add(reinterpret_cast<ValaCollection *>(list), item);
}

// Releases a list held in a raw field and sets the field to absent.
inline void list_clear(ValaList *&list) noexcept {
    if (ValaList *l = std::exchange(list, nullptr)) vala_iterable_unref(l);
}

// A model list whose first element is held inline. Most symbols have one source
// reference, and a method often one parameter, while a libvala array list costs about
// 270 bytes of heap for it. The element sits in `one_` until a second arrives or a caller
// asks for the public list (`list()`); from then on the array list holds them all. Either
// representation means the same list, so internal readers go through size(), at() and
// iteration and never make the public one.
//
// `Ref`/`Unref` are the element family's reference functions and `Make` makes the owning
// array list of that family.
template <typename T, gpointer (*Ref)(gpointer), void (*Unref)(gpointer), ValaList *(*Make)()>
class SlimList {
public:
    SlimList() noexcept = default;
    SlimList(const SlimList &) = delete;
    SlimList &operator=(const SlimList &) = delete;
    ~SlimList() { clear(); }

    // True while there is a list, even an empty one a caller set: the "has" getters.
    bool present() const noexcept { return one_ || list_; }
    int size() const noexcept { return list_ ? list_size(list_) : (one_ ? 1 : 0); }
    bool empty() const noexcept { return size() == 0; }
    T *at(int index) const noexcept { return list_ ? list_at<T>(list_, index) : one_; }
    bool contains(const T *item) const noexcept {
        return list_ ? list_contains(list_, item) : (item && one_ == item);
    }

    void add(T *item) noexcept {
        if (list_) {
            list_add(list_, item);
        } else if (!one_) {
            one_ = static_cast<T *>(Ref(item));
        } else {
            list_ = Make();
            list_add(list_, one_);
            list_add(list_, item);
            Unref(std::exchange(one_, nullptr));
        }
    }

    // Removes the first occurrence of `item`; an array list emptied this way is dropped.
    // The element may lose its last reference here.
    bool remove(const T *item) noexcept {
        if (list_) return list_remove_and_drop_if_empty(list_, item);
        if (!one_ || one_ != item) return false;
        Unref(std::exchange(one_, nullptr));
        return true;
    }

    // The public list (borrowed), made on first request; null when absent.
    ValaList *list() noexcept {
        if (one_) {
            list_ = Make();
            list_add(list_, one_);
            Unref(std::exchange(one_, nullptr));
        }
        return list_;
    }

    // Installs a caller's list (a new reference is taken), or none.
    void set(ValaList *value) noexcept {
        if (value) vala_iterable_ref(value);
        T *one = std::exchange(one_, nullptr);
        ValaList *old = std::exchange(list_, value);
        if (one) Unref(one);
        if (old) vala_iterable_unref(old);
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
    T *one_ = nullptr;       // owned reference; only while list_ is null
    ValaList *list_ = nullptr;
};

} // namespace sorvane
