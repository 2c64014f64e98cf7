// Type parameters, specialized copies, deep copies and specialization.
#include <gtest/gtest.h>

#include <string>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

// Keeps two failures apart in test output: "-" means there is no type object, "(null)" a type
// object without a type name.
std::string type_name(SorvaneDataType *t) {
    if (!t) return "-";
    const char *n = sorvane_data_type_get_type_name(t);
    return n ? n : "(null)";
}

// Unlike type_name, a missing object and a missing name both give "(null)" here.
std::string name_of(SorvaneDataType *t) {
    const char *n = t ? sorvane_data_type_get_name(t) : nullptr;
    return n ? n : "(null)";
}

// Collects the names in declaration order, the order in which specialization pairs type parameters
// with concrete types.
std::vector<std::string> argument_names(SorvaneSymbol *s) {
    std::vector<std::string> out;
    for (SorvaneSymbol *a : items<SorvaneSymbol>(sorvane_symbol_get_generic_type_arguments(s)))
        out.push_back(sorvane_symbol_get_name(a));
    return out;
}

// Type parameters live in a list of their own. They get the generic symbol as parent, so full
// names and upward lookups work, but they do not count among its children.
TEST(SymbolGenerics, TypeParametersStayOutOfTheChildren) {
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *k = add_child(ns.get(), "K", SORVANE_MEMBER_TYPE_CLASS);
    // The counters are attached before the first change so that no notification is missed.
    NotifyCounter list_notes(k, "generic-type-arguments");
    SymbolPtr t = make_symbol("T", SORVANE_MEMBER_TYPE_TYPE_PARAMETER);
    NotifyCounter flag_notes(t.get(), "is-generic-type-argument");
    NotifyCounter parent_notes(t.get(), "parent");
    sorvane_symbol_add_generic_type_argument(k, t.get());
    SorvaneSymbol *u = add_type_parameter(k, "U");

    EXPECT_EQ(argument_names(k), (std::vector<std::string>{"T", "U"}));
    EXPECT_EQ(list_notes.count(), 1); // the list is installed once
    EXPECT_EQ(flag_notes.count(), 1);
    EXPECT_EQ(parent_notes.count(), 1);
    EXPECT_TRUE(sorvane_symbol_get_has_generic_type_arguments(k));
    EXPECT_TRUE(sorvane_symbol_get_is_generic_type_argument(t.get()));
    EXPECT_EQ(sorvane_symbol_get_parent(u), k);
    EXPECT_FALSE(sorvane_symbol_get_has_children(k));
    EXPECT_EQ(fqn(t.get()), "N.K.T");

    // Visible from every symbol nested in the generic one.
    SorvaneSymbol *m = add_child(k, "m", SORVANE_MEMBER_TYPE_METHOD);
    SorvaneSymbol *scope = add_child(m, "!block", SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE);
    // The search climbs the parents, from the block to m to K, and finds T there. The result is a
    // reference the caller owns, hence the smart pointer.
    SymbolPtr found(sorvane_symbol_get_generic_type_argument(scope, "T"));
    EXPECT_EQ(found.get(), t.get());
    EXPECT_EQ(sorvane_symbol_get_generic_type_argument(scope, "V"), nullptr);
    // The search does not go downwards, so N, which merely contains K, does not see T.
    EXPECT_EQ(sorvane_symbol_get_generic_type_argument(ns.get(), "T"), nullptr);
    add_type_parameter(m, "T"); // the innermost declaration wins
    found.reset(sorvane_symbol_get_generic_type_argument(scope, "T"));
    // The block now meets m's own T before it reaches K's.
    EXPECT_NE(found.get(), t.get());
    EXPECT_EQ(sorvane_symbol_get_parent(found.get()), m);

    sorvane_symbol_remove_generic_type_argument(k, t.get());
    EXPECT_EQ(argument_names(k), (std::vector<std::string>{"U"}));
    EXPECT_EQ(sorvane_symbol_get_parent(t.get()), nullptr);
    // Removal clears the parent but not the flag, so a set flag alone does not prove that a symbol
    // is still listed somewhere.
    EXPECT_TRUE(sorvane_symbol_get_is_generic_type_argument(t.get()));
    SymbolPtr keep_u = retain(u);
    // K's list held the only other reference to u; without keep_u the check of its parent below
    // would read freed memory.
    sorvane_symbol_remove_generic_type_argument(k, u);
    EXPECT_FALSE(sorvane_symbol_get_has_generic_type_arguments(k));
    // An emptied list is given up and the getter returns NULL again, as before the first type
    // parameter.
    EXPECT_EQ(sorvane_symbol_get_generic_type_arguments(k), nullptr);
    EXPECT_EQ(sorvane_symbol_get_parent(u), nullptr);
    // One notification came from installing the list and just one more from the two removals
    // together.
    EXPECT_EQ(list_notes.count(), 2);
}

// Removal has to check membership before it clears the parent. The field f has K as its parent
// too, so clearing blindly would leave it listed as a child without a parent.
TEST(SymbolGenerics, RemovingWhatIsNoTypeParameterKeepsTheTree) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *t = add_type_parameter(k.get(), "T");
    SorvaneSymbol *child = add_child(k.get(), "f", SORVANE_MEMBER_TYPE_FIELD);
    sorvane_symbol_remove_generic_type_argument(k.get(), child);
    EXPECT_EQ(sorvane_symbol_get_parent(child), k.get());
    EXPECT_EQ(argument_names(k.get()), (std::vector<std::string>{"T"}));
    EXPECT_EQ(sorvane_symbol_get_parent(t), k.get());
}

TEST(SymbolGenerics, SelfReferencesAreRefused) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SymbolPtr copy(sorvane_symbol_copy(k.get()));
    // Gives k a real specialized copy, so the refused calls below have something they could
    // damage. The last two checks of the test confirm it is still linked.
    sorvane_symbol_add_specialized_symbol(k.get(), copy.get());
    NotifyCounter notes(k.get(), "generic-type-arguments");
    {
        // The refusals log one critical per call, in call order, and the NULL cases use the same
        // path.
        LogCapture log;
        sorvane_symbol_add_generic_type_argument(k.get(), k.get());
        sorvane_symbol_remove_generic_type_argument(k.get(), k.get());
        sorvane_symbol_add_specialized_symbol(k.get(), k.get());
        sorvane_symbol_remove_specialized_symbol(k.get(), k.get());
        sorvane_symbol_add_generic_type_argument(k.get(), nullptr);
        sorvane_symbol_add_specialized_symbol(k.get(), nullptr);
        EXPECT_EQ(log.criticals(),
                  (std::vector<std::string>{
                      "sorvane_symbol_add_generic_type_argument: assertion 'sym != self' failed",
                      "sorvane_symbol_remove_generic_type_argument: assertion 'sym != self' failed",
                      "sorvane_symbol_add_specialized_symbol: assertion 'item != self' failed",
                      "sorvane_symbol_remove_specialized_symbol: assertion 'item != self' failed",
                      "sorvane_symbol_add_generic_type_argument: assertion 'sym != NULL' failed",
                      "sorvane_symbol_add_specialized_symbol: assertion 'item != NULL' failed",
                  }));
    }
    EXPECT_FALSE(sorvane_symbol_get_has_generic_type_arguments(k.get()));
    EXPECT_FALSE(sorvane_symbol_get_is_generic_type_argument(k.get()));
    EXPECT_EQ(sorvane_symbol_get_parent(k.get()), nullptr);
    EXPECT_EQ(sorvane_symbol_get_generic_parent(k.get()), nullptr);
    // The arguments are checked before anything is changed, so a refused call sends no
    // notification either.
    EXPECT_EQ(notes.count(), 0);
    EXPECT_TRUE(sorvane_symbol_get_has_specialized_symbols(k.get()));
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy.get()), k.get());
}

// A direct comparison with self does not catch this case, so the check has to follow the chain of
// parents.
TEST(SymbolGenerics, AnAncestorIsRefusedAsTypeParameter) {
    // Held by its own descendant, a symbol would own itself (a reference cycle nothing
    // ever frees) and be marked a type parameter without becoming one.
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SorvaneSymbol *m = add_child(k.get(), "m", SORVANE_MEMBER_TYPE_METHOD);
    NotifyCounter notes(k.get(), "is-generic-type-argument");
    {
        LogCapture log;
        // K is the parent of m and holds it. If m's list held K in return, neither reference count
        // could reach zero.
        sorvane_symbol_add_generic_type_argument(m, k.get());
        EXPECT_EQ(log.criticals(),
                  (std::vector<std::string>{"sorvane_symbol_add_generic_type_argument: "
                                            "assertion 'sym is not an ancestor of self' failed"}));
    }
    EXPECT_FALSE(sorvane_symbol_get_has_generic_type_arguments(m));
    EXPECT_FALSE(sorvane_symbol_get_is_generic_type_argument(k.get()));
    EXPECT_EQ(sorvane_symbol_get_parent(k.get()), nullptr);
    EXPECT_EQ(notes.count(), 0);
}

TEST(SymbolGenerics, SpecializedCopiesBelongToTheirGenericSymbol) {
    SymbolPtr k = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    SymbolPtr copy(sorvane_symbol_copy(k.get()));
    FinalizeWatch watch(copy.get());
    {
        // The counter lives only in this inner scope, so it is gone before the second half of the
        // test lets the copy be finalized.
        NotifyCounter notes(copy.get(), "generic-parent");
        sorvane_symbol_add_specialized_symbol(k.get(), copy.get());
        EXPECT_EQ(sorvane_symbol_get_generic_parent(copy.get()), k.get());
        EXPECT_TRUE(sorvane_symbol_get_has_specialized_symbols(k.get()));
        sorvane_symbol_remove_specialized_symbol(k.get(), copy.get());
        EXPECT_EQ(sorvane_symbol_get_generic_parent(copy.get()), nullptr);
        EXPECT_FALSE(sorvane_symbol_get_has_specialized_symbols(k.get()));
        // One notification for setting the generic parent and one for clearing it.
        EXPECT_EQ(notes.count(), 2);
    }

    // Once handed over, the generic symbol's list keeps the copy alive.
    sorvane_symbol_add_specialized_symbol(k.get(), copy.get());
    // The list now holds the only reference, so the copy lives on until its generic symbol is
    // destroyed a few lines below.
    copy.reset();
    EXPECT_FALSE(watch.finalized());
    k.reset();
    EXPECT_TRUE(watch.finalized());
}

// Builds namespace N with class K<T> { T value; T get (T fallback, int count) { T local; { } } }.
struct GenericClass {
    // Members are initialized in the order they are declared, and the later ones use the earlier
    // ones, so this order has to stay. Only ns owns anything: the raw pointers are borrowed from
    // its tree and dangle once the namespace or the class goes.
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *k = add_child(ns.get(), "K", SORVANE_MEMBER_TYPE_CLASS,
                                 SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
    SorvaneSymbol *t = add_type_parameter(k, "T");
    SorvaneSymbol *value = add_child(k, "value", SORVANE_MEMBER_TYPE_FIELD);
    // The method is added after the field, so it is child 1 of the class. Several tests below pick
    // it by that index.
    SorvaneSymbol *get = add_child(k, "get", SORVANE_MEMBER_TYPE_METHOD,
                                   SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
    // A nested scope: the method's own variables are substituted only below one.
    SorvaneSymbol *block = add_child(get, "!block", SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE);

    GenericClass() {
        // The types are plain text at this point and not bound to a symbol. The full name "N.K.T"
        // is what specialization has to recognize as the type parameter.
        set_return_type(value, "N.K.T");
        set_return_type(get, "N.K.T");
        add_parameter(get, "N.K.T", "fallback");
        add_parameter(get, "int", "count");
        add_local_variable(get, "N.K.T", "local");
        add_base_type(k, "GLib.Object");
        // Values that differ from a plain class, so a copy that skipped these fields would be
        // noticed.
        k->binding = SORVANE_MEMBER_BINDING_CLASS;
        k->is_abstract = TRUE;
    }
};

TEST(SymbolGenerics, CopyIsDeepAndUnbound) {
    GenericClass g;
    SymbolPtr object = make_symbol("Object", SORVANE_MEMBER_TYPE_CLASS);
    // Binds two types in the original, so that the unbound types found in the copy show that
    // bindings are left out rather than missing from the start.
    bind(sorvane_symbol_get_return_type(g.get), object.get(), g.get);
    bind(items<SorvaneDataType>(sorvane_symbol_get_base_types(g.k))[0], object.get(), g.k);
    SourceReferencePtr ref(sorvane_source_reference_new());
    sorvane_symbol_add_source_reference(g.k, ref.get());

    SymbolPtr copy(sorvane_symbol_copy(g.k));
    EXPECT_NE(copy.get(), g.k);
    EXPECT_EQ(std::string(sorvane_symbol_get_name(copy.get())), "K");
    EXPECT_EQ(sorvane_symbol_get_member_type(copy.get()), SORVANE_MEMBER_TYPE_CLASS);
    EXPECT_EQ(sorvane_symbol_get_access(copy.get()), SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC);
    EXPECT_EQ(copy->binding, SORVANE_MEMBER_BINDING_CLASS);
    EXPECT_TRUE(copy->is_abstract);
    // Parented like the original, but listed by no one.
    EXPECT_EQ(sorvane_symbol_get_parent(copy.get()), g.ns.get());
    // The copy has N as its parent, but N still lists one K only. Code that walks the children
    // will therefore not meet the copy.
    EXPECT_EQ(child_names(g.ns.get()), (std::vector<std::string>{"K"}));
    EXPECT_EQ(fqn(copy.get()), "N.K");
    // The caller holds the only reference; neither the parent nor the original keeps the copy
    // alive.
    EXPECT_EQ(G_OBJECT(copy.get())->ref_count, 1u);

    EXPECT_EQ(child_names(copy.get()), (std::vector<std::string>{"value", "get"}));
    SorvaneSymbol *get = items<SorvaneSymbol>(sorvane_symbol_get_children(copy.get()))[1];
    // Children are copied as well, so changing the copy's method leaves the original's alone.
    EXPECT_NE(get, g.get);
    EXPECT_EQ(sorvane_symbol_get_parent(get), copy.get());
    SorvaneDataType *ret = sorvane_symbol_get_return_type(get);
    EXPECT_NE(ret, sorvane_symbol_get_return_type(g.get));
    EXPECT_EQ(type_name(ret), "N.K.T");
    // The text of the type survives and the link to its symbol does not, so the copy's types have
    // to be bound anew.
    EXPECT_EQ(sorvane_data_type_get_symbol(ret), nullptr);
    EXPECT_EQ(name_of(items<SorvaneDataType>(sorvane_symbol_get_parameters(get))[0]), "fallback");
    EXPECT_EQ(items<SorvaneDataType>(sorvane_symbol_get_local_variables(get)).size(), 1u);
    SorvaneDataType *base = items<SorvaneDataType>(sorvane_symbol_get_base_types(copy.get()))[0];
    EXPECT_EQ(type_name(base), "GLib.Object");
    EXPECT_EQ(sorvane_data_type_get_symbol(base), nullptr);
    // Resolution links are not copied.
    EXPECT_FALSE(sorvane_symbol_get_has_resolved_targets(copy.get()));
    EXPECT_EQ(copy->resolve_targets, nullptr);

    // Type parameters are copied too, and belong to the copy.
    EXPECT_EQ(argument_names(copy.get()), (std::vector<std::string>{"T"}));
    SorvaneSymbol *t = items<SorvaneSymbol>(sorvane_symbol_get_generic_type_arguments(copy.get()))[0];
    EXPECT_NE(t, g.t);
    EXPECT_EQ(sorvane_symbol_get_parent(t), copy.get());
    EXPECT_TRUE(sorvane_symbol_get_is_generic_type_argument(t));

    // The reference objects are shared.
    EXPECT_EQ(items<SorvaneSourceReference>(sorvane_symbol_get_source_references(copy.get())),
              (std::vector<SorvaneSourceReference *>{ref.get()}));
    // Copying alone does not make a specialized copy. The generic parent is set only by
    // add_specialized_symbol.
    EXPECT_EQ(sorvane_symbol_get_generic_parent(copy.get()), nullptr);

    // Once handed out, the copy and what it holds notify as any symbol does: the
    // specialization renames its type parameters through their setters.
    for (SorvaneSymbol *s : {copy.get(), get, t}) {
        // Checks one symbol of each sort: the copy itself, a child and a type parameter.
        // Notifications held back during copying and not resumed would show up as a count of 0.
        NotifyCounter notified(s, "access");
        sorvane_symbol_set_access(s, SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
        EXPECT_EQ(notified.count(), 1) << sorvane_symbol_get_name(s);
    }
}

// A copy shares its original's names: changing the original's, or dropping it, leaves
// the copy's as they were copied.
TEST(SymbolGenerics, CopyKeepsItsNamesWhenTheOriginalChangesAndGoes) {
    GenericClass g;
    SymbolPtr copy(sorvane_symbol_copy(g.k));
    SorvaneDataType *fallback = items<SorvaneDataType>(sorvane_symbol_get_parameters(g.get))[0];
    // The question mark is Vala's nullable marker, so this changes the type's text and, with it,
    // its nullability.
    sorvane_data_type_set_type_name(fallback, "string?");
    sorvane_data_type_set_name(fallback, "other");
    sorvane_data_type_set_type_name(sorvane_symbol_get_return_type(g.get), "int");
    // The namespace held the only reference to the class, so g.k, g.get and fallback dangle from
    // here on. Only the copy may be used below.
    sorvane_symbol_remove_child(g.ns.get(), g.k);  // the original goes

    EXPECT_EQ(std::string(sorvane_symbol_get_name(copy.get())), "K");
    EXPECT_EQ(child_names(copy.get()), (std::vector<std::string>{"value", "get"}));
    SorvaneSymbol *get = items<SorvaneSymbol>(sorvane_symbol_get_children(copy.get()))[1];
    EXPECT_EQ(type_name(sorvane_symbol_get_return_type(get)), "N.K.T");
    SorvaneDataType *copied = items<SorvaneDataType>(sorvane_symbol_get_parameters(get))[0];
    EXPECT_EQ(type_name(copied), "N.K.T");
    EXPECT_EQ(name_of(copied), "fallback");
    // The "string?" given to the original must not reach the copy through the shared name.
    EXPECT_FALSE(sorvane_data_type_get_is_nullable(copied));
    EXPECT_EQ(argument_names(copy.get()), (std::vector<std::string>{"T"}));
}

// Counters run up the parents: the static method added to K is counted by N as well, which the
// ASSERT below confirms before the copy is made.
TEST(SymbolGenerics, CopyRaisesCountersThroughAddChild) {
    SymbolPtr ns = make_symbol("N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *k = add_child(ns.get(), "K", SORVANE_MEMBER_TYPE_CLASS);
    add_child(k, "create", SORVANE_MEMBER_TYPE_METHOD, SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC,
              SORVANE_MEMBER_BINDING_STATIC);
    add_child(k, "new", SORVANE_MEMBER_TYPE_CREATION_METHOD);
    ASSERT_EQ(ns->static_child_count, 1);
    SymbolPtr copy(sorvane_symbol_copy(k));
    // The copy starts with K's count of 1, and adding the copied child raises it to 2.
    EXPECT_EQ(copy->static_child_count, 2);
    EXPECT_EQ(copy->creation_method_child_count, 2);
    // The copy has N as its parent, so the adding reaches N too and takes it from 1 to 2, although
    // N does not list the copy. K itself is not involved and stays at 1.
    EXPECT_EQ(ns->static_child_count, 2);
    EXPECT_EQ(ns->creation_method_child_count, 2);
    EXPECT_EQ(k->static_child_count, 1);
}

TEST(SymbolGenerics, SpecializationSubstitutesTheTypeParameter) {
    GenericClass g;
    SymbolPtr string_class = make_symbol("string", SORVANE_MEMBER_TYPE_CLASS);
    DataTypePtr string_type = make_type("string");
    sorvane_data_type_set_symbol(string_type.get(), string_class.get());
    SymbolPtr copy(sorvane_symbol_copy(g.k));
    // A list of bare pointers: without copy and destroy functions it holds no references, so
    // string_type has to live at least as long as the list is used. Elements are compared by
    // address.
    ListPtr types(reinterpret_cast<ValaList *>(vala_array_list_new(
        G_TYPE_POINTER, nullptr, nullptr, g_direct_equal)));
    vala_collection_add(reinterpret_cast<ValaCollection *>(types.get()), string_type.get());
    // The type parameter's own return type was written as its name.
    SorvaneSymbol *t = items<SorvaneSymbol>(sorvane_symbol_get_generic_type_arguments(copy.get()))[0];
    NotifyCounter renamed(t, "name");

    // Types and type parameters are paired by position, so the first entry, string, replaces T
    // throughout the copy.
    sorvane_symbol_specialize_generic_symbol(copy.get(), types.get());

    auto kids = items<SorvaneSymbol>(sorvane_symbol_get_children(copy.get()));
    SorvaneSymbol *value = kids[0], *get = kids[1];
    // Return types are replaced as whole objects. The field and the method therefore share one
    // type object, and a change to it shows in both.
    EXPECT_EQ(sorvane_symbol_get_return_type(value), string_type.get()); // shared object
    EXPECT_EQ(sorvane_symbol_get_return_type(get), string_type.get());
    auto pars = items<SorvaneDataType>(sorvane_symbol_get_parameters(get));
    // Parameters are changed in place instead, since the type object also carries the parameter's
    // own name. Only the type name and the symbol are taken over.
    EXPECT_EQ(type_name(pars[0]), "string");
    EXPECT_EQ(sorvane_data_type_get_symbol(pars[0]), string_class.get());
    EXPECT_EQ(name_of(pars[0]), "fallback"); // a parameter keeps its own name
    // The second parameter was not of type T and is left as it was.
    EXPECT_EQ(type_name(pars[1]), "int");
    // Variables of the member and of its nested scopes.
    SorvaneDataType *local = items<SorvaneDataType>(sorvane_symbol_get_local_variables(get))[0];
    // Local variables follow the same rule as parameters: new type name and symbol, same object
    // and same name.
    EXPECT_EQ(type_name(local), "string");
    EXPECT_EQ(name_of(local), "local");
    EXPECT_EQ(sorvane_data_type_get_symbol(local), string_class.get());
    // The type parameter now carries the concrete type.
    EXPECT_EQ(std::string(sorvane_symbol_get_name(t)), "string");
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(sorvane_symbol_get_return_type(t), string_type.get());
    // The original is untouched.
    EXPECT_EQ(type_name(sorvane_symbol_get_return_type(g.get)), "N.K.T");
    // Specialization changes the symbol it is given, which is why it is run on a copy here. The
    // generic class can then be specialized again with other types.
    EXPECT_EQ(std::string(sorvane_symbol_get_name(g.t)), "T");

    // Bindings made here are recorded, so the concrete class's teardown clears them.
    EXPECT_TRUE(sorvane_symbol_get_has_resolved_targets(string_class.get()));
    // Destroys the concrete class while the copy still names it. Bindings that had not been
    // recorded would now point to freed memory.
    string_class.reset();
    EXPECT_EQ(sorvane_data_type_get_symbol(pars[0]), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(local), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(string_type.get()), nullptr);
}

// Substitution needs both a type and a type parameter of the symbol itself. If either is missing,
// the call returns without a change and without a critical.
TEST(SymbolGenerics, SpecializationWithoutPairsChangesNothing) {
    GenericClass g;
    ListPtr empty(reinterpret_cast<ValaList *>(vala_array_list_new(
        G_TYPE_POINTER, nullptr, nullptr, g_direct_equal)));
    sorvane_symbol_specialize_generic_symbol(g.k, empty.get());
    EXPECT_EQ(std::string(sorvane_symbol_get_name(g.t)), "T");
    DataTypePtr string_type = make_type("string");
    // Despite its name, the list holds one type from here on, so the next call lacks only the type
    // parameters.
    vala_collection_add(reinterpret_cast<ValaCollection *>(empty.get()), string_type.get());
    // The field lies inside K<T>, but the type parameters of an enclosing symbol are not used, so
    // its type remains "N.K.T".
    sorvane_symbol_specialize_generic_symbol(g.value, empty.get()); // no type parameters
    EXPECT_EQ(type_name(sorvane_symbol_get_return_type(g.value)), "N.K.T");
    LogCapture log;
    // NULL is not treated like an empty list but refused as a failed precondition.
    sorvane_symbol_specialize_generic_symbol(g.k, nullptr);
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_symbol_specialize_generic_symbol: assertion 'types != NULL' failed"}));
}

// Teardown of generic symbols with copies, in every order a model may release them.
TEST(SymbolGenerics, GenericSymbolsAndCopiesTearDownCleanly) {
    {   // The namespace goes first; nobody else holds the class or its copies.
        // Each copy is handed to the list and the local reference dropped, so leaving the block
        // frees the namespace, the class and both copies in one go.
        GenericClass g;
        for (int i = 0; i < 2; i++) {
            SymbolPtr copy(sorvane_symbol_copy(g.k));
            sorvane_symbol_add_specialized_symbol(g.k, copy.get());
        }
    }
    {   // A caller keeps a copy beyond its generic symbol.
        GenericClass g;
        SymbolPtr copy(sorvane_symbol_copy(g.k));
        sorvane_symbol_add_specialized_symbol(g.k, copy.get());
        // Moves the only owner out of g and drops it, which destroys the namespace and the class
        // while the copy is still held here.
        SymbolPtr ns = std::move(g.ns);
        ns.reset();
        // Both pointers are plain back links that hold no reference, so the owners have to clear
        // them on their way out.
        EXPECT_EQ(sorvane_symbol_get_generic_parent(copy.get()), nullptr);
        EXPECT_EQ(sorvane_symbol_get_parent(copy.get()), nullptr);
    }
    {   // A copy destroyed on its own leaves its generic symbol.
        GenericClass g;
        SymbolPtr copy(sorvane_symbol_copy(g.k));
        sorvane_symbol_add_specialized_symbol(g.k, copy.get());
        // Removing and adding again checks that a copy can return to the list after its generic
        // parent was cleared.
        sorvane_symbol_remove_specialized_symbol(g.k, copy.get());
        sorvane_symbol_add_specialized_symbol(g.k, copy.get());
        // The second reference has to be taken before the first is dropped, so that the copy
        // outlives its removal from the list.
        SymbolPtr held = retain(copy.get());
        copy.reset();
        // Only the list and we hold it now; the list's removal leaves ours.
        sorvane_symbol_remove_specialized_symbol(g.k, held.get());
        EXPECT_FALSE(sorvane_symbol_get_has_specialized_symbols(g.k));
    }
}

// A copy's parent is its generic symbol's parent, which lists only the generic symbol:
// when that parent goes while a caller keeps the generic symbol, the copies must not
// keep pointing at it.
TEST(SymbolGenerics, CopiesForgetTheParentTheirGenericSymbolLost) {
    GenericClass g;
    SymbolPtr copy(sorvane_symbol_copy(g.k));
    sorvane_symbol_add_specialized_symbol(g.k, copy.get());
    // The list keeps the copy alive after the local reference goes, so the bare pointer remains
    // valid as long as k does.
    SorvaneSymbol *kept_copy = copy.get();
    copy.reset();
    SymbolPtr k = retain(g.k);
    // Destroys N alone: k is retained above and keeps its specialized copy.
    g.ns.reset();
    EXPECT_EQ(sorvane_symbol_get_parent(k.get()), nullptr);
    // ASSERT, because fqn below follows the parent and would read freed memory if a stale pointer
    // were left.
    ASSERT_EQ(sorvane_symbol_get_parent(kept_copy), nullptr);
    // Without a parent the full name shrinks from "N.K" to "K".
    EXPECT_EQ(fqn(kept_copy), "K");
}

// Copies made for a file's symbol join that file's symbol list, and leave it again.
TEST(SymbolGenerics, CopiesJoinAndLeaveTheFilesOfTheirReferences) {
    gchar *dir = g_dir_make_tmp("sorvane-generics-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    std::string path = std::string(dir) + "/k.vala";
    // An empty file is enough: it only has to exist so that its modification time can be read.
    g_file_set_contents(path.c_str(), "", 0, nullptr);
    {
        // The inner scope ends the DOM and its symbols before the file and its directory are
        // deleted.
        CodeDomPtr dom = make_code_dom();
        SorvaneSymbol *k = add_declared(dom.get(), root_of(dom.get()), "K",
                                        SORVANE_MEMBER_TYPE_CLASS, path.c_str());
        add_type_parameter(k, "T");
        SorvaneSourceFile *file = file_of(dom.get(), path.c_str());
        SymbolPtr copy(sorvane_symbol_copy(k));
        // The copy shares the original's source reference and enters the file's list as soon as it
        // is made, before it is attached to its generic symbol.
        EXPECT_EQ(items<SorvaneSymbol>(sorvane_source_file_get_symbols(file)),
                  (std::vector<SorvaneSymbol *>{k, copy.get()}));
        sorvane_symbol_add_specialized_symbol(k, copy.get());
        // After the reset only k's list owns the copy, and c merely observes it.
        SorvaneSymbol *c = copy.get();
        copy.reset();
        FinalizeWatch watch(c);
        // Removing the class's reference takes its copies out of the file as well.
        SymbolPtr hold = retain(k);
        // The retained k keeps the copy alive through the removal, so the copy's own references
        // can still be examined afterwards.
        sorvane_source_file_remove_symbol(file, k);
        EXPECT_FALSE(sorvane_source_file_get_has_symbols(file));
        EXPECT_FALSE(sorvane_symbol_get_has_source_references(c));
        // Dropping the last reference to the class frees its list, and the copy with it.
        hold.reset();
        EXPECT_TRUE(watch.finalized());
    }
    g_unlink(path.c_str());
    g_rmdir(dir);
    g_free(dir);
}

} // namespace
