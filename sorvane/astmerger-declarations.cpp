// The merger's declarations: one symbol per class, struct, interface, enum, error
// domain, delegate, signal, constant, property, field, method, creation method,
// constructor and destructor; and the data types, type parameters and parameters
// they carry.
// The visits receive the nodes libvala's dispatch typed for them, and the merger casts
// only those and what their accessors return: GLib's checked casts, which warn on a
// mismatch and return the pointer all the same, cost the merge of every node an
// interface look-up and check nothing. The same holds in the merger's other files.
#define G_DISABLE_CAST_CHECKS
#include "sorvane.h"

#include <cstring>
#include <string>
#include <vector>

#include "private/astmerger.hpp"
#include "private/check.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"

using namespace sorvane;
using namespace sorvane::merger;

namespace {

// The whole type as libvala prints it, for return and value types.
Ref<SorvaneDataType> type_from_text(ValaDataType *t) noexcept {
    // A null type turns into an empty name instead of a null one. Both branches yield a newly
    // allocated string, so the GStr can free either.
    GStr text(t ? type_text(t).release() : g_strdup(""));
    return adopt(sorvane_data_type_new(text.get(), nullptr));
}

// Records the written type's arguments on the symbol's value type, as a method's return
// type keeps them: without them a field, property or constant of type Bag<Item> is never
// bound to a specialized copy, and what its members return stays unknown.
void keep_type_arguments(SorvaneAstMerger *self, ValaDataType *t, SorvaneSymbol *symbol) noexcept {
    // The value type has to be set on the symbol before this runs, because the arguments are added
    // to it. Both pointers are tested here because visit_type_for_generics reports a failed check
    // when either is null.
    SorvaneDataType *value_type = sorvane_symbol_get_return_type(symbol);
    if (t && value_type) visit_type_for_generics(self, t, value_type);
}

// Marks the return type generic when it names a type parameter visible from `current`.
void generic_return_check(SorvaneAstMerger *self) noexcept {
    // Works on the current symbol, so callers run it after set_current. They also run it after
    // visiting any type parameters, since the look-up finds only those already added to the
    // symbol.
    SorvaneSymbol *current = self->priv->current.get();
    SorvaneDataType *rt = current ? sorvane_symbol_get_return_type(current) : nullptr;
    const char *name = rt ? sorvane_data_type_get_type_name(rt) : nullptr;
    if (!name) return;
    auto argument = adopt(sorvane_symbol_get_generic_type_argument(current, name));
    if (argument) sorvane_data_type_set_is_generic(rt, TRUE);
}

// The dotted text libvala's to_string gives an unresolved name, built without its
// formatting for the common case of a plain dotted name (the most frequent type text of
// a binding); a name qualified with global:: anywhere is left to libvala.
GStr unresolved_name(ValaUnresolvedSymbol *symbol) noexcept {
    // libvala links such a name from its last part to its first: for Gee.List the symbol is List
    // and its inner one is Gee. The chain is therefore filled back to front. It holds 16 parts,
    // and a seventeenth sends the whole name to libvala.
    ValaUnresolvedSymbol *chain[16];
    int depth = 0;
    size_t length = 0;
    for (ValaUnresolvedSymbol *s = symbol; s; s = vala_unresolved_symbol_get_inner(s)) {
        const char *name = vala_symbol_get_name(reinterpret_cast<ValaSymbol *>(s));
        if (depth == G_N_ELEMENTS(chain) || !name || vala_unresolved_symbol_get_qualified(s))
            return GStr(vala_code_node_to_string(node_of(symbol)));
        chain[depth++] = s;
        // The extra byte per part is its dot, or the terminator for the last one. Gee.List counts
        // 3 + 1 and 4 + 1, which is 9 bytes: eight characters and the final zero.
        length += strlen(name) + 1;
    }
    char *text = static_cast<char *>(g_malloc(length));
    char *p = text;
    // Runs from the outermost part down to index 0, which ends in the terminator rather than a
    // dot, so exactly the counted length is written.
    for (int i = depth - 1; i >= 0; --i) {
        const char *name = vala_symbol_get_name(reinterpret_cast<ValaSymbol *>(chain[i]));
        size_t n = strlen(name);
        memcpy(p, name, n);
        p += n;
        *p++ = i > 0 ? '.' : '\0';
    }
    return GStr(text);
}

// Dispatches the nodes in list order. What they record hangs from the symbol that is current at
// that moment, so a declaration calls set_current before it visits its children.
void visit_each(ValaList *list, SorvaneAstMerger *self) noexcept {
    for (auto *node : view<ValaCodeNode>(list)) accept(node, self);
}

// Class, struct and interface share their shape: the symbol, then every child.
void visit_type_declaration(SorvaneAstMerger *self, SorvaneMemberType member_type,
                            ValaSymbol *node) noexcept {
    // Keeps the enclosing context across the visit. The current symbol and source reference become
    // this type's below, and the next sibling has to find the outer ones again.
    SavedContext saved(self);
    SorvaneSourceReference *sr = nullptr;
    auto symbol = visit_symbol(self, member_type, node, &sr);
    // Without a symbol the children are skipped as well; otherwise they would be attached to the
    // enclosing symbol as if they were its members.
    if (!symbol) return;
    self->priv->current_sr = sr;
    set_current(self, symbol.get());
    if (VALA_IS_CLASS(node)) symbol->is_abstract = vala_class_get_is_abstract(VALA_CLASS(node));
    // Type parameters, base types and members all arrive at their own visits while this type is
    // current. merger_visit_data_type depends on that to recognise a base type.
    accept_children(node_of(node), self);
}

void merger_visit_class(ValaCodeVisitor *base, ValaClass *c) noexcept {
    SORVANE_RETURN_IF_FAIL(c != NULL);
    visit_type_declaration(as_merger(base), SORVANE_MEMBER_TYPE_CLASS, VALA_SYMBOL(c));
}

void merger_visit_struct(ValaCodeVisitor *base, ValaStruct *s) noexcept {
    SORVANE_RETURN_IF_FAIL(s != NULL);
    visit_type_declaration(as_merger(base), SORVANE_MEMBER_TYPE_STRUCT, VALA_SYMBOL(s));
}

void merger_visit_interface(ValaCodeVisitor *base, ValaInterface *iface) noexcept {
    SORVANE_RETURN_IF_FAIL(iface != NULL);
    visit_type_declaration(as_merger(base), SORVANE_MEMBER_TYPE_INTERFACE, VALA_SYMBOL(iface));
}

// The name, the symbol and its span: the first steps of every other declaration.
Ref<SorvaneSymbol> begin_declaration(SorvaneAstMerger *self, SorvaneMemberType member_type,
                                     ValaSymbol *node, int last_line = 0) noexcept {
    // add_symbol is handed the node and the merger but not this name, so the name is put into the
    // merger's state first. An unnamed node contributes an empty one.
    set_fqn(self, vala_symbol_get_name(node) ? vala_symbol_get_name(node) : "");
    // Zero stands for an end that the caller could not supply; enums and error domains get theirs
    // filled in just below.
    int end_line = last_line, end_column = 0;
    // Of the declarations made here only these two have a body whose end libvala leaves out.
    if (member_type == SORVANE_MEMBER_TYPE_ENUM || member_type == SORVANE_MEMBER_TYPE_ERROR_DOMAIN)
        declaration_end(self, node, &end_line, &end_column);
    SorvaneSourceReference *sr = nullptr;
    // The new symbol is not made current here. Enum values, error codes and creation methods still
    // read their owner from current after this returns, so each visit calls set_current itself
    // when it is ready.
    auto symbol = add_symbol(self, self->priv->current.get(), member_type, node, &sr, end_line,
                             end_column);
    self->priv->current_sr = sr;
    return symbol;
}

void merger_visit_enum(ValaCodeVisitor *base, ValaEnum *e) noexcept {
    SORVANE_RETURN_IF_FAIL(e != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_ENUM, VALA_SYMBOL(e));
    if (!symbol) return;
    set_current(self, symbol.get());
    // The three lists are visited explicitly, values first, with the enum as current, so that each
    // value can copy the enum's access and binding.
    visit_each(vala_enum_get_values(e), self);
    visit_each(vala_enum_get_methods(e), self);
    visit_each(vala_enum_get_constants(e), self);
}

void merger_visit_enum_value(ValaCodeVisitor *base, ValaEnumValue *ev) noexcept {
    SORVANE_RETURN_IF_FAIL(ev != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_ENUM_VALUE, VALA_SYMBOL(ev));
    if (!symbol) return;
    // Nothing has called set_current in this visit, so current is still the enum. A value takes
    // both its access and its binding from there: the values of a private enum are private too.
    SorvaneSymbol *owner = self->priv->current.get();
    sorvane_symbol_set_access(symbol.get(), sorvane_symbol_get_access(owner));
    symbol->binding = owner->binding;
}

void merger_visit_error_domain(ValaCodeVisitor *base, ValaErrorDomain *ed) noexcept {
    SORVANE_RETURN_IF_FAIL(ed != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_ERROR_DOMAIN, VALA_SYMBOL(ed));
    if (!symbol) return;
    // Codes and methods below are added under the domain, and a code reads its access from it, so
    // the domain must be current first.
    set_current(self, symbol.get());
    visit_each(vala_error_domain_get_codes(ed), self);
    visit_each(vala_error_domain_get_methods(ed), self);
}

void merger_visit_error_code(ValaCodeVisitor *base, ValaErrorCode *ecode) noexcept {
    SORVANE_RETURN_IF_FAIL(ecode != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_ERROR_CODE, VALA_SYMBOL(ecode));
    if (!symbol) return;
    // As with enum values, current is still the owner, here the error domain. Only the access is
    // copied; the binding stays as add_symbol left it.
    sorvane_symbol_set_access(symbol.get(), sorvane_symbol_get_access(self->priv->current.get()));
}

void merger_visit_delegate(ValaCodeVisitor *base, ValaDelegate *d) noexcept {
    SORVANE_RETURN_IF_FAIL(d != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_DELEGATE, VALA_SYMBOL(d));
    if (!symbol) return;
    // The return type goes on before the children are visited, while its generic mark has to wait
    // until the type parameters are known.
    sorvane_symbol_set_return_type(
        symbol.get(), type_from_text(return_type_of(VALA_CALLABLE(d))).get());
    set_current(self, symbol.get());
    // Type parameters come before parameters, because merger_visit_formal_parameter looks up its
    // type's name among those already added. In delegate T Map<T> (T item), item is marked generic
    // only if T has been recorded by then.
    visit_each(vala_delegate_get_type_parameters(d), self);
    visit_each(parameters_of(VALA_CALLABLE(d)), self);
    generic_return_check(self);
}

void merger_visit_signal(ValaCodeVisitor *base, ValaSignal *s) noexcept {
    SORVANE_RETURN_IF_FAIL(s != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_SIGNAL, VALA_SYMBOL(s));
    if (!symbol) return;
    sorvane_symbol_set_return_type(
        symbol.get(), type_from_text(return_type_of(VALA_CALLABLE(s))).get());
    symbol->is_virtual = vala_signal_get_is_virtual(s);
    set_current(self, symbol.get());
    visit_each(parameters_of(VALA_CALLABLE(s)), self);
    // A default handler is a method, and visiting it reaches its body through merger_visit_method.
    // The signal's own body is visited only when there is no handler, so that one body is not
    // walked twice.
    ValaMethod *handler = vala_signal_get_default_handler(s);
    if (!handler && vala_signal_get_body(s))
        accept(node_of(vala_signal_get_body(s)), self);
    else if (handler)
        accept(node_of(handler), self);
    generic_return_check(self);
}

void merger_visit_constant(ValaCodeVisitor *base, ValaConstant *c) noexcept {
    SORVANE_RETURN_IF_FAIL(c != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_CONSTANT, VALA_SYMBOL(c));
    if (!symbol) return;
    // A constant is reached through its owner's name and not through an instance, so it is static
    // whatever its owner is.
    symbol->binding = SORVANE_MEMBER_BINDING_STATIC;
    sorvane_symbol_set_return_type(
        symbol.get(), type_from_text(vala_constant_get_type_reference(c)).get());
    // Needs the return type set just above. The constant does not have to be current for this,
    // since type arguments are collected through current_type.
    keep_type_arguments(self, vala_constant_get_type_reference(c), symbol.get());
}

void merger_visit_property(ValaCodeVisitor *base, ValaProperty *p) noexcept {
    SORVANE_RETURN_IF_FAIL(p != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    ValaPropertyAccessor *getter = vala_property_get_get_accessor(p);
    ValaPropertyAccessor *setter = vala_property_get_set_accessor(p);
    ValaExpression *initializer = vala_property_get_initializer(p);
    int last = 0;
    if (getter) last = body_last_line(self, node_of(vala_subroutine_get_body(VALA_SUBROUTINE(getter))));
    if (setter) last = MAX(last, body_last_line(self, node_of(vala_subroutine_get_body(VALA_SUBROUTINE(setter)))));
    if (initializer) last = MAX(last, last_line_of(node_of(initializer)));
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_PROPERTY, VALA_SYMBOL(p), last);
    if (!symbol) return;
    // The plain model records no binding for a property; extended inference records a
    // static one, so that a type's name offers its static properties.
    if (self->priv->extended_inference)
        symbol->binding = get_vala_member_binding(vala_property_get_binding(p));
    sorvane_symbol_set_return_type(symbol.get(),
                                   type_from_text(vala_property_get_property_type(p)).get());
    set_current(self, symbol.get());
    // Follows the setting of the return type, because the arguments are added to that very object.
    keep_type_arguments(self, vala_property_get_property_type(p), symbol.get());
    // Accessors and initializer are visited while the property is current, so what they record
    // belongs to the property and not to the enclosing type.
    accept(node_of(getter), self);
    accept(node_of(setter), self);
    accept(node_of(initializer), self);
    generic_return_check(self);
}

void merger_visit_field(ValaCodeVisitor *base, ValaField *f) noexcept {
    SORVANE_RETURN_IF_FAIL(f != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_FIELD, VALA_SYMBOL(f));
    if (!symbol) return;
    // For a type not yet resolved this gives the bare dotted name, so a field of type Bag<Item> is
    // named Bag here. Item is added by keep_type_arguments below.
    GStr type_name(get_datatype_typename(self, vala_variable_get_variable_type(VALA_VARIABLE(f))));
    sorvane_symbol_set_return_type(symbol.get(),
                                   adopt(sorvane_data_type_new(type_name.get(), nullptr)).get());
    symbol->binding = get_vala_member_binding(vala_field_get_binding(f));
    set_current(self, symbol.get());
    keep_type_arguments(self, vala_variable_get_variable_type(VALA_VARIABLE(f)), symbol.get());
    generic_return_check(self);
}

// The part methods and creation methods share once their symbol exists.
void visit_method_members(SorvaneAstMerger *self, ValaMethod *m, SorvaneSymbol *symbol,
                          bool visit_body) noexcept {
    // Everything below is attached to the current symbol, so the method takes that place first.
    set_current(self, symbol);
    // Both callers have set the return type by now; a null one would fail the check in
    // visit_type_for_generics.
    visit_type_for_generics(self, return_type_of(VALA_CALLABLE(m)),
                            sorvane_symbol_get_return_type(symbol));
    // Type parameters precede parameters for the same reason as in a delegate: a parameter of type
    // T can be marked generic only once T is on the method.
    visit_each(vala_method_get_type_parameters(m), self);
    visit_each(parameters_of(VALA_CALLABLE(m)), self);
    ValaBlock *body = vala_subroutine_get_body(VALA_SUBROUTINE(m));
    if (body && visit_body) accept(node_of(body), self);
}

// The binding is left out because both callers set it themselves, through get_vala_member_binding.
void copy_method_flags(SorvaneSymbol *symbol, ValaMethod *m) noexcept {
    symbol->is_abstract = vala_method_get_is_abstract(m);
    symbol->is_virtual = vala_method_get_is_virtual(m);
    symbol->overrides = vala_method_get_overrides(m);
}

void merger_visit_method(ValaCodeVisitor *base, ValaMethod *m) noexcept {
    SORVANE_RETURN_IF_FAIL(m != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    ValaBlock *body = vala_subroutine_get_body(VALA_SUBROUTINE(m));
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_METHOD, VALA_SYMBOL(m),
                                    body_last_line(self, node_of(body)));
    if (!symbol) return;
    // Has to come before visit_method_members, which adds the type's arguments to it, and before
    // generic_return_check, which marks it.
    sorvane_symbol_set_return_type(
        symbol.get(), type_from_text(return_type_of(VALA_CALLABLE(m))).get());
    copy_method_flags(symbol.get(), m);
    symbol->binding = get_vala_member_binding(vala_method_get_binding(m));
    // Bodies in binding files are only of interest while that file is being edited.
    const char *filename = sorvane_source_file_get_filename(self->priv->source_file.get());
    // For a binding file that is not being edited, the symbol, its types and its parameters are
    // still recorded and just the body is skipped. A file without a name counts as ordinary
    // source.
    bool visit_body = self->priv->merge_edited_file || !filename ||
                      !g_str_has_suffix(filename, ".vapi");
    visit_method_members(self, m, symbol.get(), visit_body);
    // Runs last, when the method's own type parameters are on the symbol and the return type's
    // name can match one of them.
    generic_return_check(self);
}

// libvala adds a default creation method to a class that declares none, placed at the
// class's header: written nowhere, it takes the class's whole span and its place in the
// file's list right after the class, so that it ties with the class wherever the class
// is found (the class, listed first, wins) and never with the class's members.
void give_implicit_creation_method_class_span(SorvaneAstMerger *self, ValaCreationMethod *cm,
                                              SorvaneSymbol *owner, SorvaneSymbol *symbol) noexcept {
    ValaSymbol *parent = vala_symbol_get_parent_symbol(VALA_SYMBOL(cm));
    // A default creation method is told apart by identity, not by position: it holds the very same
    // source reference object as its class, whereas a written one has its own.
    ValaSourceReference *own = vala_code_node_get_source_reference(VALA_CODE_NODE(cm));
    if (!parent || !own || own != vala_code_node_get_source_reference(VALA_CODE_NODE(parent)))
        return;
    const char *filename = sorvane_source_file_get_filename(self->priv->source_file.get());
    if (!filename || !owner) return;
    // The spans are looked up by file name, so only the references for the file being merged are
    // read and changed. If either symbol has none there, the span and the order stay as they are.
    SorvaneSourceReference *from = sorvane_symbol_lookup_source_reference_filename(owner, filename);
    SorvaneSourceReference *to = sorvane_symbol_lookup_source_reference_filename(symbol, filename);
    if (!from || !to) return;
    sorvane_source_reference_set_first_line(to, sorvane_source_reference_get_first_line(from));
    sorvane_source_reference_set_first_column(to, sorvane_source_reference_get_first_column(from));
    sorvane_source_reference_set_last_line(to, sorvane_source_reference_get_last_line(from));
    sorvane_source_reference_set_last_column(to, sorvane_source_reference_get_last_column(from));
    // The symbol was added a moment ago and is expected at the end of the list; anything else
    // there, or a list too short to hold the owner as well, leaves the order alone.
    ValaList *listed = sorvane_source_file_get_symbols(self->priv->source_file.get());
    int n = list_size(listed);
    if (n < 2 || list_at<SorvaneSymbol>(listed, n - 1) != symbol) return;
    // Searches backwards for the owner. In the list A, x, y, m with n = 4 and owner A at 0, m is
    // taken from index 3 and put at 1, giving A, m, x, y. If the owner is at n - 2, the method
    // already follows it and nothing moves.
    for (int i = n - 2; i >= 0; --i) {
        if (list_at<SorvaneSymbol>(listed, i) != owner) continue;
        if (i + 1 < n - 1) {
            // The insertion index lies below the removed one, so taking the last entry out does
            // not shift it.
            vala_list_remove_at(listed, n - 1);
            vala_list_insert(listed, i + 1, symbol);
        }
        break;
    }
}

// The dotted name of a symbol, as libvala's own get_full_name gives it. That one asks
// its parent for its name twice per level, which takes exponential time in the depth
// of nested types; this walks the chain once.
GStr full_name_of(ValaSymbol *symbol) noexcept {
    // Holds borrowed pointers, innermost name first. The symbols own the text, and it is copied
    // before this returns. Levels without a name, such as the root namespace, are left out.
    std::vector<const char *> names;
    for (ValaSymbol *s = symbol; s; s = vala_symbol_get_parent_symbol(s))
        if (const char *name = vala_symbol_get_name(s)) names.push_back(name);
    std::string text;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // A name that begins with a dot brings its own separator: Foo followed by .new gives
        // Foo.new, not Foo..new.
        if (!text.empty() && (*it)[0] != '.') text += '.';
        text += *it;
    }
    // With no name on the whole chain the result is null rather than an empty string, since
    // g_strdup passes null through.
    return GStr(g_strdup(names.empty() ? nullptr : text.c_str()));
}

void merger_visit_creation_method(ValaCodeVisitor *base, ValaCreationMethod *cm) noexcept {
    SORVANE_RETURN_IF_FAIL(cm != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    auto *m = VALA_METHOD(cm);
    ValaBlock *body = vala_subroutine_get_body(VALA_SUBROUTINE(m));
    auto symbol = begin_declaration(self, SORVANE_MEMBER_TYPE_CREATION_METHOD, VALA_SYMBOL(m),
                                    body_last_line(self, node_of(body)));
    if (!symbol) return;
    const char *name = vala_symbol_get_name(VALA_SYMBOL(m));
    // libvala names the unnamed creation method .new; any other name belongs to a named one, such
    // as from_file.
    bool is_default = g_strcmp0(name, ".new") == 0;
    GStr type_text;
    ValaDataType *rt = return_type_of(VALA_CALLABLE(m));
    // libvala 0.56 gives every creation method the return type void; the class is
    // what it returns, as for a named one.
    if (is_default && rt && !VALA_IS_VOID_TYPE(rt)) {
        type_text = merger::type_text(rt);
    } else {
        // The return type is the full name of the enclosing type, or an empty name when the method
        // has no parent.
        ValaSymbol *parent = vala_symbol_get_parent_symbol(VALA_SYMBOL(m));
        type_text = parent ? full_name_of(parent) : GStr(g_strdup(""));
    }
    auto return_type = adopt(sorvane_data_type_new(type_text.get(), nullptr));
    sorvane_symbol_set_return_type(symbol.get(), return_type.get());
    copy_method_flags(symbol.get(), m);
    const char *class_name = vala_creation_method_get_class_name(cm);
    // The default method is shown by the class name alone, as in Foo, and a named one as
    // Foo.from_file.
    GStr display(is_default ? g_strdup(class_name) : g_strdup_printf("%s.%s", class_name, name));
    sorvane_symbol_set_display_name(symbol.get(), display.get());
    symbol->binding = get_vala_member_binding(vala_method_get_binding(m));
    // Read before visit_method_members makes the new symbol current; until then current is the
    // enclosing type.
    SorvaneSymbol *owner = self->priv->current.get();
    // Ties the return type directly to the owner's symbol, so that it does not have to be found
    // again by name.
    sorvane_data_type_set_symbol(return_type.get(), owner);
    sorvane_symbol_add_resolved_target(owner, symbol.get());
    // Must come before the members are visited. It moves the symbol only while that is the last
    // entry in the file's list, and visiting the members may append others.
    give_implicit_creation_method_class_span(self, cm, owner, symbol.get());
    // Unlike those of methods, these bodies are visited whatever kind of file they are in.
    visit_method_members(self, m, symbol.get(), true);
}

void merger_visit_constructor(ValaCodeVisitor *base, ValaConstructor *c) noexcept {
    SORVANE_RETURN_IF_FAIL(c != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    SorvaneSymbol *owner = self->priv->current.get();
    // A construct block has no usable name of its own, so one is made from its owner: for A.Foo it
    // is constructor:A.Foo. This is why the visit calls set_fqn and add_symbol directly instead of
    // begin_declaration, which takes the name from the node.
    GStr owner_fqn(sorvane_symbol_get_fully_qualified_name(owner));
    GStr segment(g_strdup_printf("constructor:%s", owner_fqn.get()));
    set_fqn(self, segment.get());
    ValaBlock *body = vala_subroutine_get_body(VALA_SUBROUTINE(c));
    SorvaneSourceReference *sr = nullptr;
    auto symbol = add_symbol(self, owner, SORVANE_MEMBER_TYPE_CONSTRUCTOR, VALA_SYMBOL(c), &sr,
                             body_last_line(self, node_of(body)), 0);
    if (!symbol) return;
    self->priv->current_sr = sr;
    symbol->binding = get_vala_member_binding(vala_constructor_get_binding(c));
    // The block yields its owner's type: the type is named after the owner and bound to its
    // symbol, as for a creation method.
    auto return_type = adopt(sorvane_data_type_new(owner_fqn.get(), nullptr));
    sorvane_data_type_set_symbol(return_type.get(), owner);
    sorvane_symbol_set_return_type(symbol.get(), return_type.get());
    sorvane_symbol_add_resolved_target(owner, symbol.get());
    set_current(self, symbol.get());
    accept(node_of(body), self);
    saved.restore_current();
    // Users see the owner's plain name; the constructor: form serves only as the internal name.
    sorvane_symbol_set_display_name(symbol.get(), sorvane_symbol_get_name(owner));
}

void merger_visit_destructor(ValaCodeVisitor *base, ValaDestructor *d) noexcept {
    SORVANE_RETURN_IF_FAIL(d != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SavedContext saved(self);
    SorvaneSymbol *owner = self->priv->current.get();
    GStr owner_fqn(sorvane_symbol_get_fully_qualified_name(owner));
    // Built like the constructor's name, here as destructor:A.Foo. No return type is set, and the
    // symbol is not added to the owner's resolved targets.
    GStr segment(g_strdup_printf("destructor:%s", owner_fqn.get()));
    set_fqn(self, segment.get());
    ValaBlock *body = vala_subroutine_get_body(VALA_SUBROUTINE(d));
    SorvaneSourceReference *sr = nullptr;
    auto symbol = add_symbol(self, owner, SORVANE_MEMBER_TYPE_DESTRUCTOR, VALA_SYMBOL(d), &sr,
                             body_last_line(self, node_of(body)), 0);
    if (!symbol) return;
    self->priv->current_sr = sr;
    symbol->binding = get_vala_member_binding(vala_destructor_get_binding(d));
    // Follows Vala's own notation: an owner displayed as Foo gives ~Foo.
    GStr display(g_strdup_printf("~%s", sorvane_symbol_get_display_name(owner)));
    sorvane_symbol_set_display_name(symbol.get(), display.get());
    set_current(self, symbol.get());
    accept(node_of(body), self);
}

// ---- Data types, type parameters, parameters --------------------------------------

void merger_visit_data_type(ValaCodeVisitor *base, ValaDataType *type) noexcept {
    SORVANE_RETURN_IF_FAIL(type != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneAstMergerPrivate *priv = self->priv;
    GStr text(get_datatype_typename(self, type));
    auto dt = adopt(sorvane_data_type_new(text.get(), nullptr));
    if (!dt) return;
    // A set current_type means the call comes from visit_type_for_generics and this node is a type
    // argument, so for Bag<Item> Item is added to Bag. The argument's own arguments are not
    // followed here.
    if (priv->current_type) {
        sorvane_data_type_add_generic_type(priv->current_type.get(), dt.get());
        return;
    }
    SorvaneSymbol *current = priv->current.get();
    if (!current) return;
    // Outside type arguments, a type node counts as a base type, and only when a class, interface
    // or struct is current. One met under another kind of symbol is ignored.
    SorvaneMemberType kind = sorvane_symbol_get_member_type(current);
    if (kind != SORVANE_MEMBER_TYPE_CLASS && kind != SORVANE_MEMBER_TYPE_INTERFACE &&
        kind != SORVANE_MEMBER_TYPE_STRUCT)
        return;
    const char *type_name = sorvane_data_type_get_type_name(dt.get());
    // The test looks at the text alone, one ASCII capital: T matches, Tk does not. A match is
    // traced and not recorded as a base type.
    if (type_name && strlen(type_name) == 1 && g_ascii_isupper(type_name[0])) {
        // A type parameter that a base type list names as if it were a type.
        ValaTypeParameter *tp =
            VALA_IS_GENERIC_TYPE(type) ? vala_generic_type_get_type_parameter(VALA_GENERIC_TYPE(type)) : nullptr;
        GStr tp_text(tp ? vala_code_node_to_string(node_of(tp)) : g_strdup("type parameter is null"));
        GStr fqn(sorvane_symbol_get_fully_qualified_name(current));
        sorvane_utils_trace("astmerger:1097: You should fix this hack: %s - %s: '%s' to '%s'",
                            vala_code_node_get_type_name(node_of(type)), tp_text.get(), type_name,
                            fqn.get());
        return;
    }
    sorvane_symbol_add_base_type(current, dt.get());
    // Comes back into this visit once per argument, now with current_type set, so the arguments
    // land on the base type and not in the symbol's list of bases.
    visit_type_for_generics(self, type, dt.get());
}

void merger_visit_type_parameter(ValaCodeVisitor *base, ValaTypeParameter *p) noexcept {
    SORVANE_RETURN_IF_FAIL(p != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneSymbol *current = self->priv->current.get();
    // The type parameter is added to the current symbol, where generic_return_check and the
    // parameter visit later find it by name. It never becomes current itself, and its children are
    // visited even when there is no symbol to add it to.
    if (current) {
        auto symbol = adopt(sorvane_symbol_new(vala_symbol_get_name(VALA_SYMBOL(p)),
                                               SORVANE_MEMBER_TYPE_TYPE_PARAMETER));
        sorvane_symbol_set_access(symbol.get(), SORVANE_SYMBOL_ACCESSIBILITY_ANY);
        sorvane_symbol_add_generic_type_argument(current, symbol.get());
    }
    accept_children(node_of(p), self);
}

void merger_visit_formal_parameter(ValaCodeVisitor *base, ValaParameter *p) noexcept {
    SORVANE_RETURN_IF_FAIL(p != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneSymbol *current = self->priv->current.get();
    if (!current) return;
    Ref<SorvaneDataType> dt;
    if (vala_parameter_get_ellipsis(p)) {
        // The ellipsis type is one shared object, so a reference is taken instead of adopting it.
        // Default value, direction and array mark are set only on the types created in the other
        // branch.
        dt = Ref<SorvaneDataType>::retain(reinterpret_cast<SorvaneDataType *>(sorvane_symbol_ELLIPSIS));
    } else {
        ValaDataType *type = vala_variable_get_variable_type(VALA_VARIABLE(p));
        GStr text(get_datatype_typename(self, type));
        dt = adopt(sorvane_data_type_new(text.get(), vala_symbol_get_name(VALA_SYMBOL(p))));
        if (!dt) return;
        if (ValaExpression *initializer = vala_variable_get_initializer(VALA_VARIABLE(p))) {
            // Null means an expression of a kind that expression_to_string does not render; the
            // parameter is then recorded without a default.
            GStr value(expression_to_string(initializer));
            if (value) sorvane_data_type_set_default_expression(dt.get(), value.get());
        }
        // An in parameter, the usual case, sets neither mark.
        switch (vala_parameter_get_direction(p)) {
        case VALA_PARAMETER_DIRECTION_OUT: sorvane_data_type_set_is_out(dt.get(), TRUE); break;
        case VALA_PARAMETER_DIRECTION_REF: sorvane_data_type_set_is_ref(dt.get(), TRUE); break;
        default: break;
        }
        // 0.56 has no is_array () on data types: an array is its own type class.
        sorvane_data_type_set_is_array(dt.get(), type && VALA_IS_ARRAY_TYPE(type));
    }
    sorvane_symbol_add_parameter(current, dt.get());
    const char *type_name = sorvane_data_type_get_type_name(dt.get());
    if (type_name) {
        // Marks the type generic when its name equals one of the owner's type parameters. The
        // callers visit those first, so for T pick<T> (T item) the look-up of T succeeds.
        auto argument = adopt(sorvane_symbol_get_generic_type_argument(current, type_name));
        if (argument) sorvane_data_type_set_is_generic(dt.get(), TRUE);
    }
}

} // namespace

namespace sorvane::merger {

GStr without_ownership(GStr text) noexcept {
    static constexpr char marker[] = "(unowned ";
    // The array's size includes the terminating zero, so 10 - 1 leaves the nine characters that
    // are compared and skipped.
    constexpr size_t marker_length = sizeof marker - 1;
    if (!text || !strstr(text.get(), marker)) return text;
    // Drops each "(unowned " and the parenthesis that closes it; other parentheses stay.
    std::string out;
    // Used as a stack, so each closing parenthesis is matched with the latest open one. (unowned
    // Foo)[] pushes true, copies Foo, drops the closing parenthesis and copies the brackets,
    // giving Foo[]. In (unowned (A)) the inner pair was pushed as false and stays, giving (A).
    std::vector<bool> dropped;  // per open parenthesis: whether it was an ownership's
    for (const char *p = text.get(); *p; ++p) {
        if (strncmp(p, marker, marker_length) == 0) {
            dropped.push_back(true);
            // Moves eight characters; the loop's own increment makes the ninth.
            p += marker_length - 1;
        } else if (*p == '(') {
            dropped.push_back(false);
            out += *p;
        } else if (*p == ')' && !dropped.empty()) {
            if (!dropped.back()) out += *p;
            dropped.pop_back();
        } else {
            // A closing parenthesis with nothing open also ends up here and is copied unchanged.
            out += *p;
        }
    }
    return GStr(g_strndup(out.data(), out.size()));
}

// Does not test for null itself; the callers here do so beforehand. The string that libvala
// returns is owned by the caller and passes through the GStr.
GStr type_text(ValaDataType *t) noexcept {
    return without_ownership(GStr(vala_code_node_to_string(node_of(t))));
}

GStr get_datatype_typename(SorvaneAstMerger *self, ValaDataType *t) noexcept {
    // Callers always get some text: a missing type is spelled out together with the name of the
    // declaration being merged.
    if (!t)
        return GStr(g_strdup_printf("DataType is null: %s", self->priv->vala_symbol_fqn.get()));
    if (VALA_IS_UNRESOLVED_TYPE(t)) {
        ValaUnresolvedSymbol *symbol = vala_unresolved_type_get_unresolved_symbol(VALA_UNRESOLVED_TYPE(t));
        // Gives the name alone, without type arguments: Bag for Bag<Item>. Callers that need the
        // arguments collect them with visit_type_for_generics, while the resolved types below are
        // printed whole.
        if (symbol) return unresolved_name(symbol);
    }
    return type_text(t);
}

void visit_type_for_generics(SorvaneAstMerger *self, ValaDataType *t, SorvaneDataType *dt) noexcept {
    if (G_UNLIKELY(t == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_visit_type_for_generics", "t != NULL");
        return;
    }
    if (G_UNLIKELY(dt == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_visit_type_for_generics", "ct != NULL");
        return;
    }
    SorvaneAstMergerPrivate *priv = self->priv;
    // The outer type is moved aside and put back at the end, so calls may nest. If current_type
    // stayed set, the next base type visited would be taken for a type argument.
    Ref<SorvaneDataType> saved = std::move(priv->current_type);
    priv->current_type = Ref<SorvaneDataType>::retain(dt);
    // Each argument is dispatched to merger_visit_data_type, which sees current_type and adds the
    // argument to dt.
    visit_each(vala_data_type_get_type_arguments(t), self);
    priv->current_type = std::move(saved);
}

// Renders literals, member accesses, and binary and unary expressions built from them, by
// recursion. Null is returned for a null expression and for any other kind.
GStr expression_to_string(ValaExpression *e) noexcept {
    if (!e) return nullptr;
    if (VALA_IS_LITERAL(e)) return GStr(vala_code_node_to_string(node_of(e)));
    // Keeps only the last name of an access: Foo.BAR becomes BAR.
    if (VALA_IS_MEMBER_ACCESS(e))
        return GStr(g_strdup(vala_member_access_get_member_name(VALA_MEMBER_ACCESS(e))));
    // The operator is set between spaces and no parentheses are added, so 1 + 2 stays 1 + 2. An
    // operand that cannot be rendered appears as (null), which keeps the rest of the text.
    if (VALA_IS_BINARY_EXPRESSION(e)) {
        auto *b = VALA_BINARY_EXPRESSION(e);
        GStr left(expression_to_string(vala_binary_expression_get_left(b)));
        GStr op(sorvane_utils_binary_operator_to_string(vala_binary_expression_get_operator(b)));
        GStr right(expression_to_string(vala_binary_expression_get_right(b)));
        return GStr(g_strdup_printf("%s %s %s", left ? left.get() : "(null)", op.get(),
                                    right ? right.get() : "(null)"));
    }
    // The operator is written directly before its operand, so a minus applied to the literal 1
    // gives -1.
    if (VALA_IS_UNARY_EXPRESSION(e)) {
        auto *u = VALA_UNARY_EXPRESSION(e);
        GStr op(sorvane_utils_unary_operator_to_string(vala_unary_expression_get_operator(u)));
        GStr inner(expression_to_string(vala_unary_expression_get_inner(u)));
        return GStr(g_strdup_printf("%s%s", op.get(), inner ? inner.get() : "(null)"));
    }
    sorvane_utils_trace("astmerger:746: expression_to_string, unknown expression type: %s",
                        vala_code_node_get_type_name(node_of(e)));
    return nullptr;
}

// The visits have internal linkage, so these slots are how libvala's dispatch reaches them. A new
// visit in this file does nothing until it is assigned here; slots not named here are left
// untouched.
void install_declaration_visits(ValaCodeVisitorClass *k) noexcept {
    k->visit_class = merger_visit_class;
    k->visit_struct = merger_visit_struct;
    k->visit_interface = merger_visit_interface;
    k->visit_enum = merger_visit_enum;
    k->visit_enum_value = merger_visit_enum_value;
    k->visit_error_domain = merger_visit_error_domain;
    k->visit_error_code = merger_visit_error_code;
    k->visit_delegate = merger_visit_delegate;
    k->visit_constant = merger_visit_constant;
    k->visit_field = merger_visit_field;
    k->visit_method = merger_visit_method;
    k->visit_creation_method = merger_visit_creation_method;
    k->visit_formal_parameter = merger_visit_formal_parameter;
    k->visit_property = merger_visit_property;
    k->visit_signal = merger_visit_signal;
    k->visit_constructor = merger_visit_constructor;
    k->visit_destructor = merger_visit_destructor;
    k->visit_type_parameter = merger_visit_type_parameter;
    k->visit_data_type = merger_visit_data_type;
}

} // namespace sorvane::merger
