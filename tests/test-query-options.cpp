// Query options and their presets, the symbol filter, and the result and item classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"
#include "model.hpp"

using Strings = std::vector<std::string>;

namespace {

// The deleters forward to the unref functions, so letting a handle go drops one reference and does
// not by itself mean the object is gone. The result tests below depend on this: an item outlives
// its handle for as long as a result or a parent item still holds it.
struct OptionsUnref {
    void operator()(gpointer p) const noexcept { sorvane_query_options_unref(p); }
};
struct ResultUnref {
    void operator()(gpointer p) const noexcept { sorvane_query_result_unref(p); }
};
struct ItemUnref {
    void operator()(gpointer p) const noexcept { sorvane_result_item_unref(p); }
};
using OptionsPtr = Owned<SorvaneQueryOptions, OptionsUnref>;
using ResultPtr = Owned<SorvaneQueryResult, ResultUnref>;
using ItemPtr = Owned<SorvaneResultItem, ItemUnref>;

// The dump's fourteen lines as one letter each: T or F for a value, - for the heading.
std::string dumped(SorvaneQueryOptions *options) {
    // The capture has to exist before the dump runs, since the settings come back only as trace
    // messages and not as a return value.
    LogCapture log;
    sorvane_query_options_dump_settings(options);
    std::string out;
    for (const std::string &t : log.traces()) {
        // The length check must come first: for a line shorter than the tail, the unsigned
        // subtraction would wrap and compare would throw std::out_of_range.
        auto ends = [&t](const std::string &tail) {
            return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
        };
        // The tails with a parenthesis are for the binding line, which ends in "(autoadapt:
        // true)". That line gives T, "    Instance: false" gives F, and "Scope" matches no tail
        // and gives the dash.
        out += ends("true") || ends("true)") ? "T" : ends("false") || ends("false)") ? "F" : "-";
    }
    return out;
}

TEST(QueryOptions, DefaultsAndTheDumpText) {
    OptionsPtr o(sorvane_query_options_new());
    // The flags are joined into one expectation, so a failure here says that one of them is set
    // but not which.
    EXPECT_FALSE(o->all_symbols || o->only_creation_methods || o->only_static_factories ||
                 o->only_error_domains);
    EXPECT_TRUE(o->exclude_creation_methods && o->exclude_code_node && o->auto_member_binding_mode);
    EXPECT_EQ(o->access, SORVANE_SYMBOL_ACCESSIBILITY_ANY);
    EXPECT_EQ(o->binding, SORVANE_MEMBER_BINDING_ANY);
    EXPECT_EQ(o->compare_mode, SORVANE_COMPARE_MODE_EXACT);
    EXPECT_EQ(o->priv, nullptr);
    // One binding and one scope leave a single true line in each group, so a flag printed under
    // the wrong label would show.
    o->binding = SORVANE_MEMBER_BINDING_STATIC;
    o->access = SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED;
    LogCapture log;
    sorvane_query_options_dump_settings(o.get());
    // The number after "queryoptions:" is part of the compared text, so messages that carry other
    // numbers fail here even when the settings are right.
    EXPECT_EQ(log.traces(),
              (Strings{"queryoptions:72: Member Binding (autoadapt: true)",
                       "queryoptions:73:     Instance: false", "queryoptions:74:     Static: true",
                       "queryoptions:75:     Class: false", "queryoptions:77: Scope",
                       "queryoptions:78:     Private: false", "queryoptions:79:     Protected: true",
                       "queryoptions:80:     Internal: false", "queryoptions:81:     Public: false",
                       "queryoptions:83: All symbols.............: false",
                       "queryoptions:84: Error domains only......: false",
                       "queryoptions:85: Static factories only...: false",
                       "queryoptions:86: Creation methods only...: false",
                       "queryoptions:87: Creation methods exclude: true"}));
    // The null call goes to the same capture, so the single expected critical also shows that the
    // valid dump before it raised none.
    sorvane_query_options_dump_settings(nullptr);
    EXPECT_EQ(log.criticals(),
              Strings{"sorvane_query_options_dump_settings: assertion 'self != NULL' failed"});
}

TEST(QueryOptions, Presets) {
    struct {
        SorvaneQueryOptions *(*make)();
        // The last five letters follow the dump's order: all symbols, error domains only, static
        // factories only, creation methods only, creation methods excluded. The creation methods
        // preset therefore ends in FFFTF: its "only" switch goes on and the exclusion goes off
        // with it.
        const char *dump; // autoadapt, 3 bindings, heading, 4 scopes, the five switches
    } presets[] = {
        {sorvane_query_options_standard, "TTTT-TTTTFFFFT"},
        {sorvane_query_options_creation_methods, "TTTT-TTTTFFFTF"},
        {sorvane_query_options_factory_methods, "TTTT-TTTTFFTFT"},
        {sorvane_query_options_error_domains, "TTTT-TTTTFTFFT"},
    };
    for (auto &p : presets) {
        OptionsPtr o(p.make());
        EXPECT_EQ(dumped(o.get()), p.dump);
    }
}

// ---- the symbol filter -------------------------------------------------------------------

struct FilterCase {
    // Becomes the last part of the test's name, as in Rules/Filter.CheckOptions/StaticFactory, so
    // it must be unique among the cases and hold no spaces or dashes.
    const char *what;
    // May be null, which is a case of its own: such a symbol is turned down under the default
    // options.
    const char *name;
    SorvaneMemberType type;
    SorvaneSymbolAccessibility access;
    SorvaneMemberBinding binding;
    // Runs on newly made options, so a case states only how it departs from the defaults. It is
    // called unchecked and must not be null; defaults() serves the cases that change nothing.
    void (*configure)(SorvaneQueryOptions *);
    bool accepted;
    // Cases without children leave these out. The values are positional, static first: a trailing
    // "0, 1" means one creation method and no static member.
    int static_children = 0, creation_children = 0;
};

void public_instance(SorvaneQueryOptions *o) {
    o->access = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
    o->binding = SORVANE_MEMBER_BINDING_INSTANCE;
}
void all_symbols(SorvaneQueryOptions *o) { o->all_symbols = TRUE; }
// With both masks at zero, no access or binding value can match, so a symbol accepted under these
// options got through by some other rule. The casts are needed because C++ does not turn an
// integer into an enum by itself.
void nothing_at_all(SorvaneQueryOptions *o) {
    o->access = SorvaneSymbolAccessibility(0);
    o->binding = SorvaneMemberBinding(0);
}
void keep_code_nodes(SorvaneQueryOptions *o) { o->exclude_code_node = FALSE; }
// Both switches have to move, because new options start with creation methods excluded.
void creation_methods(SorvaneQueryOptions *o) {
    o->only_creation_methods = TRUE;
    o->exclude_creation_methods = FALSE;
}
void factories(SorvaneQueryOptions *o) { o->only_static_factories = TRUE; }
void defaults(SorvaneQueryOptions *) {}

class Filter : public testing::TestWithParam<FilterCase> {};

TEST_P(Filter, CheckOptions) {
    const FilterCase &c = GetParam();
    SymbolPtr s = make_symbol(c.name, c.type, c.access, c.binding);
    // The counts are set directly instead of adding real children, so the container cases depend
    // only on how the filter reads these two fields.
    s->static_child_count = c.static_children;
    s->creation_method_child_count = c.creation_children;
    OptionsPtr o(sorvane_query_options_new());
    c.configure(o.get());
    // The gboolean is an int, and the cast makes any nonzero value compare equal to true.
    EXPECT_EQ(bool(sorvane_symbol_check_options(s.get(), o.get())), c.accepted);
}

constexpr auto PUB = SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
constexpr auto PRIV = SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE;
constexpr auto INST = SORVANE_MEMBER_BINDING_INSTANCE;
constexpr auto STAT = SORVANE_MEMBER_BINDING_STATIC;

// Neighbouring cases often differ in one input, which pins down the rule at work.
// PublicInstanceMethod and PublicStaticMethod differ only in binding, so binding decides.
// Destructor has the very access and binding that public_instance asks for and is still refused;
// all_symbols lets it in, yet does not let in a code node.
INSTANTIATE_TEST_SUITE_P(
    Rules, Filter,
    testing::Values(
        FilterCase{"CodeNodeEvenWithAllSymbols", "!foreach", SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE,
                   PRIV, INST, all_symbols, false},
        FilterCase{"CodeNodeKept", "!foreach", SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE, PRIV, INST,
                   keep_code_nodes, true},
        FilterCase{"NamelessIsACodeNode", nullptr, SORVANE_MEMBER_TYPE_NONE, PUB, INST, defaults, false},
        FilterCase{"StarPassesAnyOptions", "*any", SORVANE_MEMBER_TYPE_DESTRUCTOR, PRIV, STAT,
                   nothing_at_all, true},
        FilterCase{"PublicInstanceMethod", "m", SORVANE_MEMBER_TYPE_METHOD, PUB, INST, public_instance, true},
        FilterCase{"PublicStaticMethod", "m", SORVANE_MEMBER_TYPE_METHOD, PUB, STAT, public_instance, false},
        FilterCase{"PrivateInstanceField", "f", SORVANE_MEMBER_TYPE_FIELD, PRIV, INST, public_instance, false},
        FilterCase{"Destructor", "~K", SORVANE_MEMBER_TYPE_DESTRUCTOR, PUB, INST, public_instance, false},
        FilterCase{"DestructorWithAllSymbols", "~K", SORVANE_MEMBER_TYPE_DESTRUCTOR, PUB, INST, all_symbols, true},
        FilterCase{"CreationMethodExcluded", "new", SORVANE_MEMBER_TYPE_CREATION_METHOD, PUB, INST, defaults, false},
        FilterCase{"CreationMethodWanted", "new", SORVANE_MEMBER_TYPE_CREATION_METHOD, PUB, INST,
                   creation_methods, true},
        FilterCase{"ErrorDomainAmongCreationMethods", "E", SORVANE_MEMBER_TYPE_ERROR_DOMAIN, PUB, INST,
                   creation_methods, true},
        FilterCase{"ContainerOfACreationMethod", "N", SORVANE_MEMBER_TYPE_NAMESPACE, PUB, INST,
                   creation_methods, true, 0, 1},
        FilterCase{"MethodIsNoCreationMethod", "m", SORVANE_MEMBER_TYPE_METHOD, PUB, INST,
                   creation_methods, false},
        FilterCase{"StaticFactory", "make", SORVANE_MEMBER_TYPE_METHOD, PUB, STAT, factories, true},
        FilterCase{"ContainerOfAStaticMember", "K", SORVANE_MEMBER_TYPE_CLASS, PUB, INST, factories,
                   true, 1, 0},
        FilterCase{"InstanceMethodIsNoFactory", "m", SORVANE_MEMBER_TYPE_METHOD, PUB, INST, factories, false}),
    [](const testing::TestParamInfo<FilterCase> &info) { return info.param.what; });

// FALSE is also the answer for an ordinary mismatch, so the messages are what show that the null
// argument was caught, and which one it was. They are expected in the order of the calls.
TEST(FilterArguments, NullSymbolOrOptions) {
    SymbolPtr s = make_symbol("m", SORVANE_MEMBER_TYPE_METHOD);
    OptionsPtr o(sorvane_query_options_new());
    LogCapture log;
    EXPECT_FALSE(sorvane_symbol_check_options(nullptr, o.get()));
    EXPECT_FALSE(sorvane_symbol_check_options(s.get(), nullptr));
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_symbol_check_options: assertion 'self != NULL' failed",
                       "sorvane_symbol_check_options: assertion 'options != NULL' failed"}));
}

// ---- results and items --------------------------------------------------------------------

TEST(QueryResult, ItemsAreCountedWhenMadeAndOwnedWhereAdded) {
    SymbolPtr s = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    ResultPtr r(sorvane_query_result_new());
    EXPECT_TRUE(sorvane_query_result_get_is_empty(r.get()));
    EXPECT_EQ(r->items_created, 0);
    // Making an item raises the counter but does not attach it: after two calls items_created is 2
    // and the result is still empty.
    ItemPtr top(sorvane_query_result_new_result_item(r.get(), nullptr, s.get()));
    ItemPtr loose(sorvane_query_result_new_result_item(r.get(), top.get(), s.get()));
    EXPECT_EQ(r->items_created, 2);
    EXPECT_TRUE(sorvane_query_result_get_is_empty(r.get()));
    // The parent is recorded when the item is made, before the item is added to that parent's
    // children.
    EXPECT_EQ(sorvane_result_item_get_parent(loose.get()), top.get());
    EXPECT_EQ(sorvane_result_item_get_symbol(loose.get()), s.get());
    sorvane_query_result_add_result_item(r.get(), top.get());
    sorvane_result_item_add_result_item(top.get(), loose.get());
    EXPECT_FALSE(sorvane_query_result_get_is_empty(r.get()));
    EXPECT_EQ(items<SorvaneResultItem>(sorvane_result_item_get_children(top.get())),
              std::vector<SorvaneResultItem *>{loose.get()});
    // The result keeps the items alive after the caller let go.
    FinalizeWatch symbol_watch(s.get());
    // release() gives up the handle without an unref, so the address stays at hand for the
    // comparison below while the explicit unref drops the test's own reference. From here the
    // symbol lives on through the items.
    SorvaneSymbol *raw = s.release();
    g_object_unref(raw);
    // With both handles gone, the result holds the top item and the top item holds the other one.
    top.reset();
    loose.reset();
    ValaList *children = sorvane_query_result_get_children(r.get());
    SorvaneResultItem *kept = items<SorvaneResultItem>(children)[0];
    EXPECT_EQ(sorvane_result_item_get_symbol(kept), raw);
    EXPECT_FALSE(symbol_watch.finalized());
    // Dropping the result releases the whole chain down to the symbol. The children list and the
    // kept item were only borrowed from it and must not be used after this line.
    r.reset();
    EXPECT_TRUE(symbol_watch.finalized());
}

// An item the caller keeps after its parent went does not point back at freed memory.
TEST(QueryResult, ItemKeptPastItsParentBecomesATopItem) {
    SymbolPtr s = make_symbol("K", SORVANE_MEMBER_TYPE_CLASS);
    ResultPtr r(sorvane_query_result_new());
    ItemPtr top(sorvane_query_result_new_result_item(r.get(), nullptr, s.get()));
    ItemPtr kept(sorvane_query_result_new_result_item(r.get(), top.get(), s.get()));
    sorvane_result_item_add_result_item(top.get(), kept.get());
    sorvane_query_result_add_result_item(r.get(), top.get());
    // Both references to the parent have to go before the check: this drops the caller's, and the
    // reset of the result drops the one taken when the item was added. The child survives through
    // its own handle.
    top.reset();
    r.reset();
    EXPECT_EQ(sorvane_result_item_get_parent(kept.get()), nullptr);
}

TEST(QueryResult, ChildrenSettersAndNullArguments) {
    ResultPtr r(sorvane_query_result_new());
    ItemPtr item(sorvane_result_item_new());
    // The list gets the item's ref and unref functions, so it holds its own reference to what is
    // added, and g_direct_equal makes it compare items by address.
    ListPtr replacement(reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_RESULT_ITEM, reinterpret_cast<GBoxedCopyFunc>(sorvane_result_item_ref),
        sorvane_result_item_unref, g_direct_equal)));
    vala_collection_add(reinterpret_cast<ValaCollection *>(replacement.get()), item.get());
    // The setter keeps the given list itself and not a copy, as the pointer comparison after it
    // shows.
    sorvane_query_result_set_children(r.get(), replacement.get());
    EXPECT_EQ(sorvane_query_result_get_children(r.get()), replacement.get());
    EXPECT_FALSE(sorvane_query_result_get_is_empty(r.get()));
    // A null list is allowed and counts as empty.
    sorvane_query_result_set_children(r.get(), nullptr);
    EXPECT_TRUE(sorvane_query_result_get_is_empty(r.get()));
    sorvane_result_item_set_children(item.get(), nullptr);
    EXPECT_EQ(sorvane_result_item_get_children(item.get()), nullptr);
    ItemPtr child(sorvane_result_item_new());
    // Adding must work even though the children were just set to null, so a list has to be created
    // on demand.
    sorvane_result_item_add_result_item(item.get(), child.get());
    EXPECT_EQ(items<SorvaneResultItem>(sorvane_result_item_get_children(item.get())).size(), 1u);

    LogCapture log;
    // The null parent is fine, since that is how a top item is made; only the missing symbol is
    // refused.
    EXPECT_EQ(sorvane_query_result_new_result_item(r.get(), nullptr, nullptr), nullptr);
    sorvane_query_result_add_result_item(r.get(), nullptr);
    sorvane_result_item_add_result_item(nullptr, item.get());
    // The refused call is not counted, and neither are the items above, which came from
    // sorvane_result_item_new and not from this result.
    EXPECT_EQ(r->items_created, 0);
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_query_result_new_result_item: assertion 'symbol != NULL' failed",
                       "sorvane_query_result_add_result_item: assertion 'item != NULL' failed",
                       "sorvane_result_item_add_result_item: assertion 'self != NULL' failed"}));
}

} // namespace
