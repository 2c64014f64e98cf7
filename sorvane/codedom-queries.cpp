// The code DOM's completion queries: the symbol at a cursor, the symbols visible from
// it, the symbol or type a dotted expression before the cursor names, and the outline
// of one file.
//
// Every query reads the model as it is at the call and changes nothing in it (the
// name-and-path queries adapt the caller's options, which is theirs to see). What a
// query hands out holds references, so an editor that keeps an answer on screen while
// the next merge runs never reads freed memory.
#include "sorvane.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "private/check.hpp"
#include "private/list.hpp"
#include "private/query.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;

namespace {

constexpr auto ANY_ACCESS = SORVANE_SYMBOL_ACCESSIBILITY_ANY;
constexpr auto ANY_BINDING = SORVANE_MEMBER_BINDING_ANY;

// Members a using directive makes visible: internal and public ones.
constexpr auto IMPORTED_ACCESS = static_cast<SorvaneSymbolAccessibility>(
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
// Members a derived type sees of its base types: all but the private ones.
constexpr auto INHERITED_ACCESS = static_cast<SorvaneSymbolAccessibility>(
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED |
    SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);

// ---- small readers ---------------------------------------------------------------------------

SorvaneSymbol *parent_of(SorvaneSymbol *s) noexcept { return sorvane_symbol_get_parent(s); }

bool has_children(SorvaneSymbol *s) noexcept { return sorvane_symbol_get_has_children(s); }

GStr fqn(SorvaneSymbol *s) noexcept { return GStr(sorvane_symbol_get_fully_qualified_name(s)); }

bool accessible(SorvaneSymbol *s, unsigned access, unsigned binding) noexcept {
    return (sorvane_symbol_get_access(s) & access) != 0 && (s->binding & binding) != 0;
}

// The symbol a data type names, with a new reference; null when it is unbound.
Ref<SorvaneSymbol> symbol_of(SorvaneDataType *type) noexcept {
    return retain(type ? sorvane_data_type_get_symbol(type) : nullptr);
}

Ref<SorvaneSymbol> symbol_type_of(SorvaneSymbol *s) noexcept {
    return symbol_of(sorvane_symbol_get_symbol_type(s));
}

// ---- names -----------------------------------------------------------------------------------

// A lower-cased copy. Names typed in an editor need not be valid UTF-8; those are lowered
// byte by byte, which GLib's UTF-8 functions would not survive.
GStr lowered(const char *s) noexcept {
    if (!s) return nullptr;
    if (!g_utf8_validate(s, -1, nullptr)) return GStr(g_ascii_strdown(s, -1));
    return GStr(g_utf8_strdown(s, -1));
}

bool has_upper_case(const char *s) noexcept {
    if (!s) return false;
    GStr lower = lowered(s);
    return strcmp(lower.get(), s) != 0;
}

bool compare_symbol_names(const char *candidate, const char *searched, SorvaneCompareMode mode,
                          SorvaneCaseSensitiveness case_sensitiveness) noexcept {
    GStr a, b;
    bool lower = case_sensitiveness == SORVANE_CASE_SENSITIVENESS_CASE_INSENSITIVE ||
                 (case_sensitiveness == SORVANE_CASE_SENSITIVENESS_AUTO && !has_upper_case(searched));
    if (lower) {
        a = lowered(candidate);
        b = lowered(searched);
        candidate = a.get();
        searched = b.get();
    }
    if (mode == SORVANE_COMPARE_MODE_START_WITH)
        return candidate && searched && g_str_has_prefix(candidate, searched);
    return g_strcmp0(candidate, searched) == 0;
}

bool matches(const char *candidate, const char *searched, SorvaneCompareMode mode) noexcept {
    return compare_symbol_names(candidate, searched, mode, SORVANE_CASE_SENSITIVENESS_CASE_SENSITIVE);
}

// ---- symbol at a position ----------------------------------------------------------------------

// The class or struct that `this` means inside `symbol`; the walk stays inside the
// innermost namespace.
Ref<SorvaneSymbol> lookup_this_symbol(SorvaneSymbol *symbol) noexcept {
    for (SorvaneSymbol *s = symbol; s; s = parent_of(s)) {
        SorvaneMemberType type = sorvane_symbol_get_member_type(s);
        if (type == SORVANE_MEMBER_TYPE_CLASS || type == SORVANE_MEMBER_TYPE_STRUCT) return retain(s);
        if (type == SORVANE_MEMBER_TYPE_NAMESPACE) return nullptr;
    }
    return nullptr;
}

// ---- visible symbols -----------------------------------------------------------------------

ValaList *new_result_symbol_list() noexcept {
    return new_owning_list(SORVANE_TYPE_SYMBOL, g_object_ref, g_object_unref);
}

struct Visible {
    ValaList *results;
    const char *name;
    SorvaneCompareMode mode;
    SorvaneCaseSensitiveness case_sensitiveness;
    // The base types being walked, outermost first: a type met again among its own
    // bases (erroneous source) is not walked a second time. Only the current chain
    // counts, so an interface reached along two paths is still listed along both.
    std::vector<SorvaneSymbol *> bases;

    bool wanted(const char *candidate) const noexcept {
        return !name || compare_symbol_names(candidate, name, mode, case_sensitiveness);
    }

    // A variable or parameter stands in the list as a symbol of its own, typed with a
    // copy of its data type. The copy is bound the way the resolver binds, with a link,
    // so that the type's teardown unbinds it and a list kept past the next merge holds
    // no pointer to a destroyed symbol.
    void append_variables(const DataTypeList &variables, SorvaneMemberType member_type) const noexcept {
        for (SorvaneDataType *variable : variables) {
            SorvaneSymbol *target = sorvane_data_type_get_symbol(variable);
            if (!target) continue;
            const char *variable_name = sorvane_data_type_get_name(variable);
            if (!wanted(variable_name)) continue;
            Ref<SorvaneSymbol> entry = adopt(sorvane_symbol_new(variable_name, member_type));
            Ref<SorvaneDataType> type = adopt(sorvane_data_type_copy(variable));
            // The entry carries the name; kept on its type as well, every description
            // would read it twice ("Shop.Item first first").
            sorvane_data_type_set_name(type.get(), nullptr);
            sorvane_data_type_set_symbol(type.get(), target);
            sorvane_symbol_set_return_type(entry.get(), type.get());
            if (target != reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID))
                sorvane_symbol_add_resolved_target(target, entry.get());
            list_add(results, entry.get());
        }
    }

    void append(SorvaneSymbol *symbol, unsigned access) noexcept {
        if (access & SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE) {
            append_variables(symbol_local_variables(symbol), SORVANE_MEMBER_TYPE_LOCAL_VARIABLE);
            append_variables(symbol_parameters(symbol), SORVANE_MEMBER_TYPE_PARAMETER);
        }
        GStr own = fqn(symbol);
        for (SorvaneSymbol *child : symbol_children(symbol)) {
            if ((sorvane_symbol_get_access(child) & access) == 0) continue;
            if (g_strcmp0(fqn(child).get(), own.get()) == 0) continue;
            if (!wanted(sorvane_symbol_get_name(child))) continue;
            list_add(results, child);
        }
        bases.push_back(symbol);
        for (SorvaneDataType *base : symbol_base_types(symbol)) {
            SorvaneSymbol *b = sorvane_data_type_get_symbol(base);
            if (!b) continue;
            bool cycle = false;
            for (SorvaneSymbol *walked : bases) cycle = cycle || walked == b;
            if (!cycle) append(b, INHERITED_ACCESS);
        }
        bases.pop_back();
    }
};

// ---- names and paths -------------------------------------------------------------------------

// A dotted name among the children of `parent_symbol`: each part takes the first child
// that matches, without trying later ones when the rest fails.
Ref<SorvaneSymbol> lookup_symbol(const char *qualified_name, SorvaneSymbol *parent_symbol,
                                 SorvaneCompareMode mode, unsigned access,
                                 unsigned binding) noexcept {
    GStr rest_copy(g_strdup(qualified_name));
    char *head = rest_copy.get();
    SorvaneSymbol *parent = parent_symbol;
    for (;;) {
        char *dot = strchr(head, '.');
        if (dot) *dot = '\0';
        if (!has_children(parent)) return nullptr;
        SorvaneSymbol *found = nullptr;
        for (SorvaneSymbol *child : symbol_children(parent)) {
            if (matches(sorvane_symbol_get_name(child), head, mode) &&
                accessible(child, access, binding)) {
                found = child;
                break;
            }
        }
        if (!found) return nullptr;
        if (!dot) return retain(found);
        head = dot + 1;
        parent = found;
    }
}

// A member inherited by `symbol`. The direct base types are searched first, in order,
// each by its own name and then among its members; only when none of them has the name
// are their own base types searched the same way, so that a member declared two levels
// up is found too. `seen` cuts the cycles of erroneous sources.
Ref<SorvaneSymbol> lookup_name_in_base_types(const char *name, SorvaneSymbol *symbol,
                                             unsigned access, unsigned binding,
                                             std::vector<SorvaneSymbol *> &seen) noexcept {
    seen.push_back(symbol);
    std::vector<SorvaneSymbol *> bases;
    for (SorvaneDataType *base : symbol_base_types(symbol)) {
        SorvaneSymbol *b = sorvane_data_type_get_symbol(base);
        if (!b) continue;
        if (g_strcmp0(sorvane_symbol_get_name(b), name) == 0 && accessible(b, access, binding))
            return retain(b);
        if (has_children(b))
            if (Ref<SorvaneSymbol> r = lookup_symbol(name, b, SORVANE_COMPARE_MODE_EXACT, access,
                                                     binding))
                return r;
        bases.push_back(b);
    }
    for (SorvaneSymbol *b : bases) {
        bool walked = false;
        for (SorvaneSymbol *s : seen) walked = walked || s == b;
        if (walked) continue;
        if (Ref<SorvaneSymbol> r = lookup_name_in_base_types(name, b, access, binding, seen))
            return r;
    }
    return nullptr;
}

Ref<SorvaneSymbol> lookup_name_in_base_types(const char *name, SorvaneSymbol *symbol,
                                             unsigned access, unsigned binding) noexcept {
    std::vector<SorvaneSymbol *> seen;
    return lookup_name_in_base_types(name, symbol, access, binding, seen);
}

// The first name of an expression, seen from the symbol at the cursor. A variable
// answers with its type, not itself: what follows the dot are the type's members.
Ref<SorvaneSymbol> lookup_name_with_symbol(SorvaneCodeDom *self, const char *name,
                                           SorvaneSymbol *symbol, SorvaneSourceFile *source,
                                           SorvaneCompareMode compare_mode) noexcept {
    if (strcmp(name, "this") == 0) return lookup_this_symbol(symbol);
    if (strcmp(name, "base") == 0) {
        Ref<SorvaneSymbol> t = lookup_this_symbol(symbol);
        if (!t) return nullptr;
        // Only a class is a base; the interfaces a class implements are not.
        for (SorvaneDataType *base : symbol_base_types(t.get())) {
            SorvaneSymbol *b = sorvane_data_type_get_symbol(base);
            if (b && sorvane_symbol_get_member_type(b) == SORVANE_MEMBER_TYPE_CLASS) return retain(b);
        }
        return nullptr;
    }

    // 1. Variables in scope, innermost first.
    for (SorvaneSymbol *s = symbol; s; s = parent_of(s)) {
        for (const DataTypeList *variables : {&symbol_local_variables(s), &symbol_parameters(s)}) {
            for (SorvaneDataType *variable : *variables) {
                SorvaneSymbol *target = sorvane_data_type_get_symbol(variable);
                if (target && matches(sorvane_data_type_get_name(variable), name, compare_mode) &&
                    accessible(target, ANY_ACCESS, ANY_BINDING))
                    return retain(target);
            }
        }
    }
    // 2. Members of the enclosing scopes.
    for (SorvaneSymbol *s = parent_of(symbol); s; s = parent_of(s)) {
        for (SorvaneSymbol *child : symbol_children(s)) {
            if (child != symbol && matches(sorvane_symbol_get_name(child), name, compare_mode) &&
                accessible(child, ANY_ACCESS, ANY_BINDING))
                return retain(child);
        }
    }
    // 3. Inherited members, of the symbol and of the symbols enclosing it: from inside a
    //    method, the members its class inherits are in scope as well.
    for (SorvaneSymbol *s = symbol; s; s = parent_of(s))
        if (sorvane_symbol_get_has_base_types(s))
            if (Ref<SorvaneSymbol> r = lookup_name_in_base_types(name, s, ANY_ACCESS, ANY_BINDING))
                return r;
    // 4. The namespaces the file opens with using directives.
    for (SorvaneDataType *directive :
         view<SorvaneDataType>(sorvane_source_file_get_using_directives(source))) {
        const char *namespace_name = sorvane_data_type_get_type_name(directive);
        if (!namespace_name) continue;
        Ref<SorvaneSymbol> opened = adopt(sorvane_code_dom_lookup(self, namespace_name));
        if (!opened) continue;
        if (matches(sorvane_symbol_get_name(opened.get()), name, compare_mode)) return opened;
        if (has_children(opened.get()))
            if (Ref<SorvaneSymbol> r =
                    lookup_symbol(name, opened.get(), compare_mode, ANY_ACCESS, ANY_BINDING))
                return r;
    }
    return nullptr;
}

Ref<SorvaneSymbol> get_symbol_or_type_for_name_and_path(SorvaneCodeDom *self,
                                                        SorvaneLookupMode mode,
                                                        SorvaneMemberBinding binding,
                                                        SorvaneQueryOptions *options,
                                                        const char *expression, const char *path,
                                                        int line, int column) noexcept {
    Ref<SorvaneSourceFile> file = adopt(sorvane_code_dom_lookup_source_file(self, path));
    if (!file || !sorvane_source_file_get_has_symbols(file.get())) {
        g_warning("codedom:203: source file %s %s without any symbols", path,
                  file ? "found but" : "not found, so");
        return nullptr;
    }
    Ref<SorvaneSymbol> at =
        adopt(sorvane_code_dom_get_symbol_for_source_and_position(self, file.get(), line, column));
    if (!at) return nullptr;

    std::unique_ptr<gchar *, void (*)(gchar **)> parts(g_strsplit(expression, ".", -1), g_strfreev);
    // An empty expression is one empty name, as an expression without a dot is one name.
    static const char *const empty[] = {"", nullptr};
    const char *const *names = parts.get()[0] ? parts.get() : empty;
    int count = static_cast<int>(g_strv_length(const_cast<gchar **>(names)));
    const char *first = names[0];

    if (options->auto_member_binding_mode) {
        auto without_static = static_cast<SorvaneMemberBinding>(binding & ~SORVANE_MEMBER_BINDING_STATIC);
        if (strcmp(first, "this") == 0) {
            options->binding = without_static;
            options->access = static_cast<SorvaneSymbolAccessibility>(
                options->access | SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
        } else if (strcmp(first, "base") == 0) {
            options->binding = without_static;
            options->access = static_cast<SorvaneSymbolAccessibility>(
                (options->access & ~SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE) |
                SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED);
        }
    }

    SorvaneCompareMode compare_mode = options->compare_mode;
    Ref<SorvaneSymbol> result = lookup_name_with_symbol(self, first, at.get(), file.get(), compare_mode);
    if (result && sorvane_symbol_get_symbol_type(result.get()) &&
        (mode == SORVANE_LOOKUP_MODE_Type || count >= 2))
        result = symbol_type_of(result.get());

    if (count >= 2 && result && has_children(result.get())) {
        for (int i = 1; i < count && result; ++i) {
            Ref<SorvaneSymbol> next =
                lookup_symbol(names[i], result.get(), compare_mode, ANY_ACCESS, ANY_BINDING);
            if (!next) next = lookup_name_in_base_types(names[i], result.get(), ANY_ACCESS, ANY_BINDING);
            result = std::move(next);
            if (!result) break;
            // Only a type step goes on: the symbol mode names the member after the first dot.
            if (mode == SORVANE_LOOKUP_MODE_Type && sorvane_symbol_get_symbol_type(result.get()))
                result = symbol_type_of(result.get());
            else
                break;
        }
    }

    if (result && mode == SORVANE_LOOKUP_MODE_Type && sorvane_symbol_get_symbol_type(result.get()))
        return symbol_type_of(result.get());
    return result;
}

SorvaneQueryResult *answer_for_name_and_path(SorvaneCodeDom *self, SorvaneLookupMode mode,
                                             SorvaneQueryOptions *options, const char *expression,
                                             const char *path, int line, int column) noexcept {
    Ref<SorvaneSymbol> found = get_symbol_or_type_for_name_and_path(
        self, mode, options->binding, options, expression, path, line, column);
    SorvaneQueryResult *result = sorvane_query_result_new();
    if (found) {
        Ref<SorvaneResultItem> item =
            adopt(sorvane_query_result_new_result_item(result, nullptr, found.get()));
        sorvane_query_result_add_result_item(result, item.get());
    }
    return result;
}

// ---- outline of a file ---------------------------------------------------------------------

bool declared_in(SorvaneSymbol *symbol, const char *path) noexcept {
    for (SorvaneSourceReference *r : symbol_source_references(symbol)) {
        SorvaneSourceFile *file = sorvane_source_reference_get_file(r);
        if (file && g_strcmp0(sorvane_source_file_get_filename(file), path) == 0) return true;
    }
    return false;
}

void get_child_symbols_for_path(SorvaneQueryResult *result, SorvaneQueryOptions *options,
                                const char *path, SorvaneResultItem *parent_item) noexcept {
    SorvaneSymbol *parent = sorvane_result_item_get_symbol(parent_item);
    if (!has_children(parent)) return;
    for (SorvaneSymbol *child : symbol_children(parent)) {
        if (!declared_in(child, path) || !sorvane_symbol_check_options(child, options)) continue;
        Ref<SorvaneResultItem> item =
            adopt(sorvane_query_result_new_result_item(result, parent_item, child));
        sorvane_result_item_add_result_item(parent_item, item.get());
        if (!has_children(child)) continue;
        // The items above this one are the descent so far: a child met among them again
        // would make the walk endless.
        bool circular = false;
        for (SorvaneResultItem *up = parent_item; up && !circular;
             up = sorvane_result_item_get_parent(up))
            circular = sorvane_result_item_get_symbol(up) == child;
        if (circular) {
            g_critical("codedom:305: circular reference %s", fqn(child).get());
            continue;
        }
        get_child_symbols_for_path(result, options, path, item.get());
    }
}

} // namespace

// ---- exported --------------------------------------------------------------------------------

SorvaneSymbol *sorvane_code_dom_lookup_symbol_at(SorvaneCodeDom *self, const gchar *filename,
                                                 gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(filename != NULL, nullptr);
    Ref<SorvaneSourceFile> file = adopt(sorvane_code_dom_lookup_source_file(self, filename));
    if (!file || !sorvane_source_file_get_has_symbols(file.get())) return nullptr;
    return sorvane_code_dom_get_symbol_for_source_and_position(self, file.get(), line, column);
}

// The innermost span wins: a candidate replaces the best only when it is narrower at
// one end, so of two symbols with the same span the one the file lists first stays.
SorvaneSymbol *sorvane_code_dom_get_symbol_for_source_and_position(SorvaneCodeDom *self,
                                                                   SorvaneSourceFile *source,
                                                                   gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(source != NULL, nullptr);
    ValaList *symbols = sorvane_source_file_get_symbols(source);
    if (!symbols) {
        sorvane_utils_trace("codedom:635: no symbol found");
        return nullptr;
    }
    // The model counts lines from 1, the editor from 0.
    int model_line = line < G_MAXINT ? line + 1 : line;
    SorvaneSymbol *best = nullptr;
    Ref<SorvaneSourceReference> best_reference;
    for (SorvaneSymbol *symbol : view<SorvaneSymbol>(symbols)) {
        Ref<SorvaneSourceReference> reference =
            adopt(sorvane_symbol_lookup_source_reference_sourcefile(symbol, source));
        if (!reference) continue;
        if (!sorvane_source_reference_contains_position(reference.get(), model_line, column)) continue;
        if (best && !sorvane_source_reference_contains_source_reference(best_reference.get(),
                                                                        reference.get()))
            continue;
        best = symbol;
        best_reference = std::move(reference);
    }
    if (!best) {
        sorvane_utils_trace("codedom:635: no symbol found");
        return nullptr;
    }
    sorvane_utils_trace("codedom:637:    found %s", fqn(best).get());
    return retain(best).release();
}

ValaList *sorvane_code_dom_lookup_visible_symbols_from_symbol(
    SorvaneCodeDom *self, SorvaneSymbol *symbol, const gchar *name, SorvaneCompareMode mode,
    SorvaneCaseSensitiveness case_sensitiveness) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(symbol != NULL, nullptr);
    Visible visible{new_result_symbol_list(), name, mode, case_sensitiveness, {}};

    for (SorvaneSymbol *s = symbol; s; s = parent_of(s)) visible.append(s, ANY_ACCESS);

    // The namespaces opened by the files that declare the symbol, each once.
    std::vector<std::string> imported;
    for (SorvaneSourceReference *reference : symbol_source_references(symbol)) {
        SorvaneSourceFile *file = sorvane_source_reference_get_file(reference);
        if (!file || !sorvane_source_file_get_has_using_directives(file)) continue;
        sorvane_utils_trace("codedom:465: import symbol from symbol %s, file: %s", fqn(symbol).get(),
                            sorvane_source_file_get_filename(file));
        for (SorvaneDataType *directive :
             view<SorvaneDataType>(sorvane_source_file_get_using_directives(file))) {
            const char *namespace_name = sorvane_data_type_get_type_name(directive);
            std::string text = namespace_name ? namespace_name : "";
            bool seen = false;
            for (const std::string &done : imported) seen = seen || done == text;
            if (seen) continue;
            imported.push_back(text);
            sorvane_utils_trace("codedom:469:     import symbol from namespace: %s", namespace_name);
            if (SorvaneSymbol *opened = sorvane_data_type_get_symbol(directive))
                visible.append(opened, IMPORTED_ACCESS);
        }
    }
    return visible.results;
}

SorvaneQueryResult *sorvane_code_dom_get_symbol_for_name_and_path(
    SorvaneCodeDom *self, SorvaneQueryOptions *options, const gchar *symbol_qualified_name,
    const gchar *path, gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(options != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(symbol_qualified_name != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    return answer_for_name_and_path(self, SORVANE_LOOKUP_MODE_Symbol, options,
                                    symbol_qualified_name, path, line, column);
}

SorvaneQueryResult *sorvane_code_dom_get_symbol_type_for_name_and_path(
    SorvaneCodeDom *self, SorvaneQueryOptions *options, const gchar *symbol_qualified_name,
    const gchar *path, gint line, gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(options != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(symbol_qualified_name != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    return answer_for_name_and_path(self, SORVANE_LOOKUP_MODE_Type, options,
                                    symbol_qualified_name, path, line, column);
}

SorvaneQueryResult *sorvane_code_dom_get_symbols_for_path(SorvaneCodeDom *self,
                                                          SorvaneQueryOptions *options,
                                                          const gchar *path) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(options != NULL, nullptr);
    SORVANE_RETURN_VAL_IF_FAIL(path != NULL, nullptr);
    SorvaneQueryResult *result = sorvane_query_result_new();
    Ref<SorvaneResultItem> root = adopt(
        sorvane_query_result_new_result_item(result, nullptr, sorvane_code_dom_get_root(self)));
    get_child_symbols_for_path(result, options, path, root.get());
    if (list_size(sorvane_result_item_get_children(root.get())) > 0)
        sorvane_query_result_add_result_item(result, root.get());
    return result;
}
