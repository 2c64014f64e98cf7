// Reference holders for the GObject, libvala and libsorvane families.
//
// Ref<T> owns exactly one reference. It is created from a raw pointer only through
// adopt() (the pointer already carries a reference we now own) or retain() (a
// borrowed pointer we take a new reference on), so every call site states which
// of the two it has. release() hands the reference out through the C interface.
#pragma once

#include <memory>
#include <utility>

#include <glib-object.h>
#include <glib.h>
#include "sorvane.h"

namespace sorvane {

// One specialisation per family, one line each (see SORVANE_REF_TRAITS below).
template <typename T> struct RefTraits;

#define SORVANE_REF_TRAITS(Type, ref_fn, unref_fn)                                   \
    template <> struct RefTraits<Type> {                                             \
        static void ref(Type *p) noexcept { ref_fn(p); }                             \
        static void unref(Type *p) noexcept { unref_fn(p); }                         \
    }

template <typename T> class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(const Ref &other) noexcept : p_(other.p_) {
        if (p_) RefTraits<T>::ref(p_);
    }
    Ref(Ref &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~Ref() { reset(); }

    Ref &operator=(const Ref &other) noexcept {
        Ref copy(other);
        swap(copy);
        return *this;
    }
    Ref &operator=(Ref &&other) noexcept {
        Ref moved(std::move(other));
        swap(moved);
        return *this;
    }
    Ref &operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    // Takes over a reference the caller already owns.
    static Ref adopt(T *p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Takes a new reference on a borrowed pointer.
    static Ref retain(T *p) noexcept {
        Ref r;
        r.p_ = p;
        if (p) RefTraits<T>::ref(p);
        return r;
    }

    T *get() const noexcept { return p_; }
    T *operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Hands the reference to the caller; the holder is empty afterwards.
    [[nodiscard]] T *release() noexcept { return std::exchange(p_, nullptr); }

    void reset() noexcept {
        if (T *p = std::exchange(p_, nullptr)) RefTraits<T>::unref(p);
    }
    void swap(Ref &other) noexcept { std::swap(p_, other.p_); }

    friend bool operator==(const Ref &a, const Ref &b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref &a, const T *b) noexcept { return a.p_ == b; }

private:
    T *p_ = nullptr;
};

template <typename T> Ref<T> adopt(T *p) noexcept { return Ref<T>::adopt(p); }
template <typename T> Ref<T> retain(T *p) noexcept { return Ref<T>::retain(p); }

// Owned C strings.
struct GFreeDeleter {
    void operator()(void *p) const noexcept { g_free(p); }
};
using GStr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError *e) const noexcept { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// GObject family: anything whose first member chain leads to GObject.
SORVANE_REF_TRAITS(GObject, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(GFile, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(GFileInfo, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(GTask, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(GSimpleAsyncResult, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(GMainContext, g_main_context_ref, g_main_context_unref);
SORVANE_REF_TRAITS(GSource, g_source_ref, g_source_unref);
SORVANE_REF_TRAITS(GAsyncQueue, g_async_queue_ref, g_async_queue_unref);

// libvala families.
SORVANE_REF_TRAITS(ValaCodeContext, vala_code_context_ref, vala_code_context_unref);
SORVANE_REF_TRAITS(ValaSourceFile, vala_source_file_ref, vala_source_file_unref);
SORVANE_REF_TRAITS(ValaSourceReference, vala_source_reference_ref, vala_source_reference_unref);
SORVANE_REF_TRAITS(ValaReport, vala_report_ref, vala_report_unref);
SORVANE_REF_TRAITS(ValaCodeVisitor, vala_code_visitor_ref, vala_code_visitor_unref);
SORVANE_REF_TRAITS(ValaParser, vala_code_visitor_ref, vala_code_visitor_unref);
SORVANE_REF_TRAITS(ValaGenieParser, vala_code_visitor_ref, vala_code_visitor_unref);
SORVANE_REF_TRAITS(ValaIterable, vala_iterable_ref, vala_iterable_unref);
SORVANE_REF_TRAITS(ValaCollection, vala_iterable_ref, vala_iterable_unref);
SORVANE_REF_TRAITS(ValaList, vala_iterable_ref, vala_iterable_unref);
SORVANE_REF_TRAITS(ValaArrayList, vala_iterable_ref, vala_iterable_unref);
SORVANE_REF_TRAITS(ValaIterator, vala_iterator_ref, vala_iterator_unref);
SORVANE_REF_TRAITS(ValaMap, vala_map_ref, vala_map_unref);
SORVANE_REF_TRAITS(ValaHashMap, vala_map_ref, vala_map_unref);
SORVANE_REF_TRAITS(ValaMapIterator, vala_map_iterator_ref, vala_map_iterator_unref);

// Every syntax-tree class shares the code-node reference count.
#define SORVANE_CODE_NODE_REF_TRAITS(Type) \
    SORVANE_REF_TRAITS(Type, vala_code_node_ref, vala_code_node_unref)

SORVANE_CODE_NODE_REF_TRAITS(ValaCodeNode);
SORVANE_CODE_NODE_REF_TRAITS(ValaSymbol);
SORVANE_CODE_NODE_REF_TRAITS(ValaNamespace);
SORVANE_CODE_NODE_REF_TRAITS(ValaUsingDirective);
SORVANE_CODE_NODE_REF_TRAITS(ValaUnresolvedSymbol);
SORVANE_CODE_NODE_REF_TRAITS(ValaDataType);

// libsorvane's own classes.
SORVANE_REF_TRAITS(SorvaneSymbol, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(SorvaneParser, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(SorvaneCompletionEngine, g_object_ref, g_object_unref);
SORVANE_REF_TRAITS(SorvaneParseResult, vala_report_ref, vala_report_unref);
SORVANE_REF_TRAITS(SorvaneAstMerger, vala_code_visitor_ref, vala_code_visitor_unref);
SORVANE_REF_TRAITS(SorvaneDataType, sorvane_data_type_ref, sorvane_data_type_unref);
SORVANE_REF_TRAITS(SorvaneSourceItem, sorvane_source_item_ref, sorvane_source_item_unref);
SORVANE_REF_TRAITS(SorvaneSourceReference, sorvane_source_reference_ref, sorvane_source_reference_unref);
SORVANE_REF_TRAITS(SorvaneSourceFile, sorvane_source_file_ref, sorvane_source_file_unref);
SORVANE_REF_TRAITS(SorvaneCodeDom, sorvane_code_dom_ref, sorvane_code_dom_unref);
SORVANE_REF_TRAITS(SorvaneSymbolResolver, sorvane_symbol_resolver_ref, sorvane_symbol_resolver_unref);

} // namespace sorvane
