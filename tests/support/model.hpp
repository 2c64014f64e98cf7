// Model-building helpers for the tests: holders for the model's objects, builders for
// symbol trees, data types and code DOMs, and readers that turn what the model holds
// into plain strings a test can compare.
//
// The builders mimic what the merger and the resolver do, so a suite can set up the
// exact shape it is about without parsing a source:
//
//   auto dom = make_code_dom();
//   SorvaneSymbol *ns = add_declared(dom.get(), root_of(dom.get()), "N",
//                                    SORVANE_MEMBER_TYPE_NAMESPACE, "a.vala");
//   SorvaneSymbol *k = add_declared(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, "a.vala");
//   SorvaneSymbol *f = add_child(k, "f", SORVANE_MEMBER_TYPE_FIELD);
//   bind(set_return_type(f, "K"), k, f);   // f's type resolved to K
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sorvane/sorvane.h>

// ---- holders --------------------------------------------------------------------------

struct ObjectUnref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
struct DataTypeUnref {
    void operator()(gpointer p) const noexcept { sorvane_data_type_unref(p); }
};
struct SourceReferenceUnref {
    void operator()(gpointer p) const noexcept { sorvane_source_reference_unref(p); }
};
struct SourceFileUnref {
    void operator()(gpointer p) const noexcept { sorvane_source_file_unref(p); }
};
struct CodeDomUnref {
    void operator()(gpointer p) const noexcept { sorvane_code_dom_unref(p); }
};
struct ListUnref {
    void operator()(gpointer p) const noexcept { vala_iterable_unref(p); }
};

// Owns one reference. Also takes the untyped pointer that the fundamental classes'
// ref functions return: DataTypePtr keep(sorvane_data_type_ref(t));
template <typename T, typename Unref> class Owned : public std::unique_ptr<T, Unref> {
public:
    using std::unique_ptr<T, Unref>::unique_ptr;
    explicit Owned(gpointer p) noexcept : std::unique_ptr<T, Unref>(static_cast<T *>(p)) {}
};

using SymbolPtr = Owned<SorvaneSymbol, ObjectUnref>;
using DataTypePtr = Owned<SorvaneDataType, DataTypeUnref>;
using SourceReferencePtr = Owned<SorvaneSourceReference, SourceReferenceUnref>;
using SourceFilePtr = Owned<SorvaneSourceFile, SourceFileUnref>;
using CodeDomPtr = Owned<SorvaneCodeDom, CodeDomUnref>;
using ListPtr = Owned<ValaList, ListUnref>;

// Takes over a new string from the library and frees it; null becomes "(null)".
std::string take_string(gchar *s);
// A new reference on a borrowed symbol (for tests that must keep one alive).
SymbolPtr retain(SorvaneSymbol *s);

// ---- symbols --------------------------------------------------------------------------

SymbolPtr make_symbol(const char *name, SorvaneMemberType type,
                      SorvaneSymbolAccessibility access = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL,
                      SorvaneMemberBinding binding = SORVANE_MEMBER_BINDING_INSTANCE);

// Creates a symbol, adds it to `parent` and returns it borrowed (the parent owns it).
// The binding is set before the symbol is added, so the parent's counters see it.
SorvaneSymbol *add_child(SorvaneSymbol *parent, const char *name, SorvaneMemberType type,
                         SorvaneSymbolAccessibility access = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL,
                         SorvaneMemberBinding binding = SORVANE_MEMBER_BINDING_INSTANCE);

// Adds a type parameter (member type type-parameter, access any) to `generic`.
SorvaneSymbol *add_type_parameter(SorvaneSymbol *generic, const char *name);

// ---- data types -----------------------------------------------------------------------

DataTypePtr make_type(const char *type_name, const char *name = nullptr);

// Each returns the new data type borrowed (the symbol owns it).
SorvaneDataType *set_return_type(SorvaneSymbol *s, const char *type_name);
SorvaneDataType *add_parameter(SorvaneSymbol *s, const char *type_name, const char *name);
SorvaneDataType *add_local_variable(SorvaneSymbol *s, const char *type_name, const char *name);
SorvaneDataType *add_base_type(SorvaneSymbol *s, const char *type_name);
SorvaneDataType *add_generic_type(SorvaneDataType *type, const char *type_name);

// Resolves `type` (held by `referrer`) to `target` the way the resolver does: sets the
// symbol and records the resolution link. Returns `type`.
SorvaneDataType *bind(SorvaneDataType *type, SorvaneSymbol *target, SorvaneSymbol *referrer);

// ---- code DOMs and source files ---------------------------------------------------------

CodeDomPtr make_code_dom();
SorvaneSymbol *root_of(SorvaneCodeDom *dom);

// The path the helpers below use for a file name: an absolute path as it is, a bare
// name as an (empty) file of that name in a temporary directory of the test process,
// created on first use, so that the code DOM can read its modification time.
std::string source_path(const char *filename);

// Declares `s` in the file `filename` of `dom` the way the merger does: registers the
// file, gives the symbol a source reference into it (lines first..last, columns unset)
// and adds the symbol to the file (which enters it into the symbol table). Returns the
// reference borrowed (the symbol owns it).
SorvaneSourceReference *declare_in(SorvaneCodeDom *dom, SorvaneSymbol *s, const char *filename,
                                   int first_line = 1, int last_line = 1);

// add_child followed by declare_in.
SorvaneSymbol *add_declared(SorvaneCodeDom *dom, SorvaneSymbol *parent, const char *name,
                            SorvaneMemberType type, const char *filename,
                            SorvaneSymbolAccessibility access = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
                            SorvaneMemberBinding binding = SORVANE_MEMBER_BINDING_INSTANCE);

// The registered file of that name (as source_path maps it), borrowed (the code DOM owns it), or null.
SorvaneSourceFile *file_of(SorvaneCodeDom *dom, const char *filename);

// ---- readers ----------------------------------------------------------------------------

// The elements of a model list, borrowed; an absent list gives an empty vector.
template <typename T> std::vector<T *> items(ValaList *list) {
    std::vector<T *> out;
    if (!list) return out;
    auto *array = reinterpret_cast<ValaArrayList *>(list);
    for (int i = 0; i < array->_size; ++i) out.push_back(static_cast<T *>(array->_items[i]));
    return out;
}

std::string fqn(SorvaneSymbol *s);
// The names of the children, in order.
std::vector<std::string> child_names(SorvaneSymbol *s);
// The fully qualified names of the symbols of a list, in order.
std::vector<std::string> symbol_names(ValaList *symbols);

// ---- observers ----------------------------------------------------------------------------

// Counts the "notify::NAME" emissions of one object while alive.
class NotifyCounter {
public:
    NotifyCounter(gpointer object, const char *property);
    ~NotifyCounter();
    NotifyCounter(const NotifyCounter &) = delete;
    NotifyCounter &operator=(const NotifyCounter &) = delete;
    int count() const { return count_; }

private:
    static void gone(gpointer data, GObject *) noexcept;
    gpointer object_;
    gulong handler_;
    int count_ = 0;
};

// Tells whether an object has been finalised, without keeping it alive.
class FinalizeWatch {
public:
    explicit FinalizeWatch(gpointer object);
    ~FinalizeWatch();
    FinalizeWatch(const FinalizeWatch &) = delete;
    FinalizeWatch &operator=(const FinalizeWatch &) = delete;
    bool finalized() const { return object_ == nullptr; }

private:
    static void gone(gpointer data, GObject *) noexcept;
    gpointer object_;
};
