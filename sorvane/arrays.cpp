// Array forms of the calls that take or give libvala's lists, and the engine's shortcuts
// to its code DOM: the interface as language bindings can describe it. Each array is a
// copy made at the call; the list it copies stays as it was.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"

using namespace sorvane;

namespace {

// The elements of a model list, borrowed: the array has no free function.
GPtrArray *borrowed_array(ValaList *list) noexcept {
    // The pointers stay the property of the list's owner, so the array is good for as long as that
    // owner keeps the elements. Freeing the array leaves them untouched.
    int n = list_size(list);
    // The size reserves room but leaves `len` at 0, so the elements have to be appended rather
    // than written by index. With n = 3, `len` goes from 0 to 3 in the loop.
    GPtrArray *array = g_ptr_array_sized_new(guint(n));
    for (int i = 0; i < n; i++) g_ptr_array_add(array, list_at<void>(list, i));
    return array;
}

// A list of strings, or of source items, built from what a binding passes in.
Ref<ValaList> string_list(const gchar *const *strings) noexcept {
    // The copy and free functions make the list own duplicates, so the caller may free its strings
    // once the call is over.
    auto list = adopt(reinterpret_cast<ValaList *>(vala_array_list_new(
        G_TYPE_STRING, reinterpret_cast<GBoxedCopyFunc>(g_strdup), g_free, g_str_equal)));
    // A null array gives an empty list. The loop ends at the null pointer, not at an empty string:
    // {"a", "", NULL} adds two elements.
    for (const gchar *const *s = strings; s && *s; s++) list_add(list.get(), *s);
    return list;
}

} // namespace

extern "C" {

// The caller owns the array and its strings and frees both with g_strfreev.
gchar **sorvane_utils_get_package_paths_strv(const gchar *pkg, const gchar *const *vapi_dirs) {
    SORVANE_RETURN_VAL_IF_FAIL(pkg != NULL, nullptr);
    // The directories come without a count, so -1 is passed in place of a length. The list
    // returned is owned here and released when `paths` goes out of scope.
    auto paths = adopt(sorvane_utils_get_package_paths(pkg, nullptr,
                                                       const_cast<gchar **>(vapi_dirs), -1));
    int n = list_size(paths.get());
    // The extra zeroed slot is the terminator: two paths give {p0, p1, NULL}. No paths give an
    // array holding just NULL, which a caller can tell from the null returned for a missing `pkg`.
    auto **result = g_new0(gchar *, n + 1);
    // Duplicated because the list is let go on return, and the result must not depend on it.
    for (int i = 0; i < n; i++) result[i] = g_strdup(list_at<gchar>(paths.get(), i));
    return result;
}

void sorvane_completion_engine_queue_sourcefiles_strv(SorvaneCompletionEngine *self,
                                                      const gchar *const *paths,
                                                      const gchar *content, gboolean is_vapi,
                                                      gboolean is_glib) {
    SORVANE_RETURN_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self));
    // Checked here because string_list would quietly turn a null array into an empty list.
    SORVANE_RETURN_IF_FAIL(paths != NULL);
    // The temporary list lives until the end of this statement, so it is valid throughout the call
    // and its reference is dropped right after.
    sorvane_completion_engine_queue_sourcefiles(self, string_list(paths).get(), content, is_vapi,
                                                is_glib);
}

gboolean sorvane_completion_engine_queue_sources_array(SorvaneCompletionEngine *self,
                                                       GPtrArray *sources,
                                                       gboolean no_update_check) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), FALSE);
    SORVANE_RETURN_VAL_IF_FAIL(sources != NULL, FALSE);
    // The list takes a reference of its own on an item and compares items by identity. The
    // caller's array keeps its references.
    auto list = adopt(reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_SOURCE_ITEM, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_item_ref),
        sorvane_source_item_unref, g_direct_equal)));
    for (guint i = 0; i < sources->len; i++) {
        // The queue call comes after the loop, so a null element means nothing is queued. For {a,
        // NULL, b}, `a` is added, the check fails at index 1, and returning drops the partial
        // list.
        SORVANE_RETURN_VAL_IF_FAIL(g_ptr_array_index(sources, i) != NULL, FALSE);
        list_add(list.get(), g_ptr_array_index(sources, i));
    }
    return sorvane_completion_engine_queue_sources(self, list.get(), no_update_check);
}

SorvaneSymbol *sorvane_completion_engine_lookup_symbol(SorvaneCompletionEngine *self,
                                                       const gchar *fully_qualified_name) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(fully_qualified_name != NULL, nullptr);
    // The symbol is handed on as the code DOM gives it, with no reference taken or dropped here,
    // so the DOM call decides its ownership.
    return sorvane_code_dom_lookup(sorvane_completion_engine_get_codedom(self),
                                   fully_qualified_name);
}

SorvaneSymbol *sorvane_completion_engine_lookup_symbol_at(SorvaneCompletionEngine *self,
                                                          const gchar *path, gint line,
                                                          gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    // Line and column go through unchanged, with no range check at this level.
    return sorvane_code_dom_lookup_symbol_at(sorvane_completion_engine_get_codedom(self), path,
                                             line, column);
}

SorvaneCompletion *sorvane_completion_engine_complete(SorvaneCompletionEngine *self,
                                                      const gchar *path, const gchar *text,
                                                      gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), nullptr);
    // Unlike the lookups above, `path` and `text` are not checked here, so a null reaches the DOM
    // call as it is.
    return sorvane_code_dom_complete(sorvane_completion_engine_get_codedom(self), nullptr, path,
                                     text, line, column);
}

SorvaneCompletionCandidate *sorvane_completion_engine_identify(SorvaneCompletionEngine *self,
                                                               const gchar *path,
                                                               const gchar *text, gint line,
                                                               gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION_ENGINE(self), nullptr);
    return sorvane_code_dom_identify(sorvane_completion_engine_get_codedom(self), nullptr, path,
                                     text, line, column);
}

// The getter's list is not released, so this fits getters that keep ownership of what they return.
// One that hands over a new list would leak here and needs the adopting form used at the end of
// the file.
#define SORVANE_BORROWED_ARRAY(func, Type, getter)                                          \
    GPtrArray *func(Type *self) {                                                  \
        SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);                                  \
        return borrowed_array(getter(self));                                                \
    }

// The macro expands to a whole function definition, which is why its uses take no semicolon.
SORVANE_BORROWED_ARRAY(sorvane_source_file_get_using_directives_array, SorvaneSourceFile,
                       sorvane_source_file_get_using_directives)
SORVANE_BORROWED_ARRAY(sorvane_source_file_get_symbols_array, SorvaneSourceFile,
                       sorvane_source_file_get_symbols)
SORVANE_BORROWED_ARRAY(sorvane_data_type_get_generic_types_array, SorvaneDataType,
                       sorvane_data_type_get_generic_types)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_children_array, SorvaneSymbol,
                       sorvane_symbol_get_children)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_parameters_array, SorvaneSymbol,
                       sorvane_symbol_get_parameters)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_local_variables_array, SorvaneSymbol,
                       sorvane_symbol_get_local_variables)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_base_types_array, SorvaneSymbol,
                       sorvane_symbol_get_base_types)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_source_references_array, SorvaneSymbol,
                       sorvane_symbol_get_source_references)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_resolved_targets_array, SorvaneSymbol,
                       sorvane_symbol_get_resolved_targets)
SORVANE_BORROWED_ARRAY(sorvane_symbol_get_generic_type_arguments_array, SorvaneSymbol,
                       sorvane_symbol_get_generic_type_arguments)
SORVANE_BORROWED_ARRAY(sorvane_code_dom_get_source_files_array, SorvaneCodeDom,
                       sorvane_code_dom_get_source_files)
SORVANE_BORROWED_ARRAY(sorvane_query_result_get_children_array, SorvaneQueryResult,
                       sorvane_query_result_get_children)
SORVANE_BORROWED_ARRAY(sorvane_result_item_get_children_array, SorvaneResultItem,
                       sorvane_result_item_get_children)

#undef SORVANE_BORROWED_ARRAY

GPtrArray *sorvane_code_dom_lookup_visible_symbols_array(SorvaneCodeDom *self,
                                                         SorvaneSymbol *symbol, const gchar *name,
                                                         SorvaneCompareMode mode,
                                                         SorvaneCaseSensitiveness case_sensitiveness) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(symbol != NULL, nullptr);
    // This call hands over its list, unlike the getters above, so it is adopted and released on
    // return.
    auto visible = adopt(sorvane_code_dom_lookup_visible_symbols_from_symbol(
        self, symbol, name, mode, case_sensitiveness));
    int n = list_size(visible.get());
    // The array owns a reference to its symbols and drops it when freed. A caller that keeps a
    // symbol for longer must take its own.
    GPtrArray *array = g_ptr_array_new_full(guint(n), g_object_unref);
    // The reference is taken while the list still holds the symbol. Without it, freeing the array
    // would drop a reference the array never had.
    for (int i = 0; i < n; i++) g_ptr_array_add(array, g_object_ref(list_at<SorvaneSymbol>(visible.get(), i)));
    return array;
}

} // extern "C"
