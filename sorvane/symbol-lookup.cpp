// Searches a symbol answers about itself and its surroundings: a child by name, a
// local variable, the data type a name denotes in the symbol's scope, the default
// constructor.
//
// Completion and the merger's type inference run these for every member access, over
// models of tens of thousands of symbols, so the searches read the fields in place and
// allocate nothing on the common path. The walk through base types keeps its own small
// stack: erroneous sources can make base types form a cycle (A : B, B : A, or a class
// deriving from itself), so it remembers which symbols it has searched and never
// searches one twice. For an acyclic model that changes no result: a symbol reached a
// second time through the base types is searched with the same name and mask as the
// first time, and that search found nothing, or we would have stopped.
#include <cstring>
#include <utility>

#include "sorvane.h"

#include "private/check.hpp"
#include "private/datatype.hpp"
#include "private/list.hpp"
#include "private/symbol.hpp"

namespace {

using sorvane::list_size;
using sorvane::view;

// A stack that lives on the caller's frame while it is small and moves to the heap
// only for unusually deep or wide base-type graphs.
template <typename T, int Inline> class SmallStack {
public:
    SmallStack() noexcept = default;
    SmallStack(const SmallStack &) = delete;
    SmallStack &operator=(const SmallStack &) = delete;
    ~SmallStack() {
        if (data_ != inline_) g_free(data_);
    }

    void push(const T &value) noexcept {
        if (size_ == capacity_) grow();
        data_[size_++] = value;
    }
    void pop() noexcept { --size_; }
    T &back() noexcept { return data_[size_ - 1]; }
    bool empty() const noexcept { return size_ == 0; }
    int size() const noexcept { return size_; }
    T &operator[](int i) noexcept { return data_[i]; }

private:
    void grow() noexcept {
        int capacity = capacity_ * 2;
        T *data = g_new(T, capacity);
        std::memcpy(static_cast<void *>(data), data_, sizeof(T) * size_);
        if (data_ != inline_) g_free(data_);
        data_ = data;
        capacity_ = capacity;
    }

    T inline_[Inline];
    T *data_ = inline_;
    int size_ = 0;
    int capacity_ = Inline;
};

template <int Inline> bool contains(SmallStack<SorvaneSymbol *, Inline> &set,
                                    SorvaneSymbol *symbol) noexcept {
    for (int i = 0; i < set.size(); i++)
        if (set[i] == symbol) return true;
    return false;
}

// Byte-wise and case-sensitive; in exact mode, or when either side is absent, the two
// must be equal (two absent names are).
inline bool compare_symbol_names(const char *candidate, const char *wanted,
                                 SorvaneCompareMode mode) noexcept {
    if (mode == SORVANE_COMPARE_MODE_START_WITH && candidate && wanted)
        return std::strncmp(candidate, wanted, std::strlen(wanted)) == 0;
    return g_strcmp0(candidate, wanted) == 0;
}

SorvaneDataType *new_ref(SorvaneDataType *type) noexcept {
    return type ? static_cast<SorvaneDataType *>(sorvane_data_type_ref(type)) : nullptr;
}

// The first data type of `list` whose variable name matches.
SorvaneDataType *find_variable(const sorvane::DataTypeList &list, SorvaneCompareMode mode,
                               const char *name) noexcept {
    for (SorvaneDataType *type : view<SorvaneDataType>(list))
        if (compare_symbol_names(type->priv->name, name, mode)) return type;
    return nullptr;
}

// The first child that has an access bit of `access` and a matching name decides:
// `*decided` becomes true and its return type (borrowed, possibly null) is the answer.
SorvaneDataType *match_member(SorvaneSymbol *symbol, SorvaneCompareMode mode, const char *name,
                              unsigned access, bool *decided) noexcept {
    for (SorvaneSymbol *child : view<SorvaneSymbol>(symbol->priv->children)) {
        if ((child->priv->access & access) && compare_symbol_names(child->priv->name, name, mode)) {
            *decided = true;
            return child->priv->return_type;
        }
    }
    *decided = false;
    return nullptr;
}

// Members of a base type are searched with this fixed mask.
constexpr unsigned BASE_MEMBER_ACCESS =
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED;
// Members of a namespace opened with a using directive are searched with this one.
constexpr unsigned USING_MEMBER_ACCESS =
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;

// The member search of one symbol, then of its base types depth first, in order.
// Borrowed result.
SorvaneDataType *lookup_member_type(SorvaneSymbol *self, SorvaneCompareMode mode,
                                    const char *name, unsigned access) noexcept {
    bool decided;
    SorvaneDataType *found = match_member(self, mode, name, access, &decided);
    if (decided || !self->priv->base_types) return found;

    struct Frame {
        SorvaneSymbol *symbol;
        int next_base;
    };
    SmallStack<Frame, 16> walk;
    SmallStack<SorvaneSymbol *, 32> searched;
    searched.push(self);
    walk.push({self, 0});
    while (!walk.empty()) {
        Frame &frame = walk.back();
        const sorvane::DataTypeList &bases = frame.symbol->priv->base_types;
        if (frame.next_base >= bases.size()) {
            walk.pop();
            continue;
        }
        auto *base = bases.at(frame.next_base++);
        SorvaneSymbol *base_symbol = base->priv->symbol;
        if (!base_symbol || contains(searched, base_symbol)) continue;
        searched.push(base_symbol);
        found = match_member(base_symbol, mode, name, BASE_MEMBER_ACCESS, &decided);
        if (found) return found;
        // A matching member without a type ends this base's search, not the caller's.
        if (!decided && base_symbol->priv->base_types) walk.push({base_symbol, 0});
    }
    return nullptr;
}

SorvaneDataType *lookup_name_type(SorvaneSymbol *self, SorvaneCompareMode mode,
                                  const char *name, unsigned access) noexcept {
    SorvaneDataType *found = find_variable(self->priv->local_variables, mode, name);
    if (!found) found = find_variable(self->priv->parameters, mode, name);
    if (!found) found = lookup_member_type(self, mode, name, access);
    return found;
}

// The members of the namespaces opened by the using directives of the files that
// declare `self`.
SorvaneDataType *lookup_using_type(SorvaneSymbol *self, SorvaneCompareMode mode,
                                   const char *name) noexcept {
    for (SorvaneSourceReference *reference : self->priv->source_references) {
        SorvaneSourceFile *file = sorvane_source_reference_get_file(reference);
        if (!file) continue;
        for (SorvaneDataType *directive :
             view<SorvaneDataType>(sorvane_source_file_get_using_directives(file))) {
            SorvaneSymbol *opened = directive->priv->symbol;
            if (!opened) continue;
            if (SorvaneDataType *found = lookup_member_type(opened, mode, name, USING_MEMBER_ACCESS))
                return found;
        }
    }
    return nullptr;
}

} // namespace

extern "C" {

SorvaneSymbol *sorvane_symbol_lookup_child(SorvaneSymbol *self, const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    for (SorvaneSymbol *child : view<SorvaneSymbol>(self->priv->children))
        if (g_strcmp0(child->priv->name, name) == 0)
            return static_cast<SorvaneSymbol *>(g_object_ref(child));
    return nullptr;
}

SorvaneDataType *sorvane_symbol_lookup_local_variable(SorvaneSymbol *self,
                                                      const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    return new_ref(find_variable(self->priv->local_variables, SORVANE_COMPARE_MODE_EXACT, name));
}

SorvaneDataType *sorvane_symbol_lookup_datatype_for_variable_name(SorvaneSymbol *self,
                                                                  SorvaneCompareMode mode,
                                                                  const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    // Local variables hide parameters of the same name.
    SorvaneDataType *found = find_variable(self->priv->local_variables, mode, name);
    if (!found) found = find_variable(self->priv->parameters, mode, name);
    return new_ref(found);
}

SorvaneDataType *sorvane_symbol_lookup_datatype_for_symbol_name(
    SorvaneSymbol *self, SorvaneCompareMode mode, const gchar *name,
    SorvaneSymbolAccessibility access) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    return new_ref(lookup_member_type(self, mode, name, access));
}

SorvaneDataType *sorvane_symbol_lookup_datatype_for_name(SorvaneSymbol *self,
                                                         SorvaneCompareMode mode,
                                                         const gchar *name,
                                                         SorvaneSymbolAccessibility access) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    // The mask filters members only, never variables.
    return new_ref(lookup_name_type(self, mode, name, access));
}

SorvaneDataType *sorvane_symbol_scope_lookup_datatype_for_name(SorvaneSymbol *self,
                                                               SorvaneCompareMode mode,
                                                               const gchar *name) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(name != NULL, nullptr);
    // Outward first: the symbol, then each enclosing symbol up to the root. Only then
    // the using directives, from the outermost symbol's files inward to the symbol's
    // own, so a name the code itself declares always wins over an opened namespace.
    SmallStack<SorvaneSymbol *, 32> chain;
    for (SorvaneSymbol *s = self; s && !contains(chain, s); s = s->priv->parent) {
        if (SorvaneDataType *found = lookup_name_type(s, mode, name, SORVANE_SYMBOL_ACCESSIBILITY_ANY))
            return new_ref(found);
        chain.push(s);
    }
    for (int i = chain.size() - 1; i >= 0; i--)
        if (SorvaneDataType *found = lookup_using_type(chain[i], mode, name)) return new_ref(found);
    return nullptr;
}

SorvaneSymbol *sorvane_symbol_get_default_constructor(SorvaneSymbol *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    for (SorvaneSymbol *child : view<SorvaneSymbol>(self->priv->children))
        if (g_strcmp0(child->priv->name, "new") == 0)
            return static_cast<SorvaneSymbol *>(g_object_ref(child));
    return nullptr;
}

} // extern "C"
