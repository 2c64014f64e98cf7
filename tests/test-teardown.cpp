// Every way a part of the model goes away while other parts still point at it. These
// run under AddressSanitizer in the second build: a pointer read after its object was
// freed fails them there.
#include <gtest/gtest.h>

#include <sorvane/sorvane.h>

#include <string>
#include <vector>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

constexpr const char *kA = "/nonexistent/a.vala";
constexpr const char *kB = "/nonexistent/b.vala";

SorvaneSymbol *declare(SorvaneCodeDom *dom, SorvaneSymbol *parent, const char *name,
                       SorvaneMemberType type, const char *filename) {
    LogCapture log; // the first declaration in a file registers it, whose time is unreadable
    return add_declared(dom, parent, name, type, filename);
}

ValaMap *table(SorvaneCodeDom *dom) { return reinterpret_cast<ValaMap *>(dom->symbols); }

} // namespace

TEST(Teardown, CodeDomDestroyedWhileACallerHoldsOneOfItsFiles) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, kA);
    SymbolPtr held_class = retain(k);
    SourceFilePtr held_file(sorvane_source_file_ref(file_of(dom.get(), kA)));

    dom.reset();
    EXPECT_EQ(sorvane_source_file_get_codedom(held_file.get()), nullptr);
    // The class outlived its namespace; the file still lists it and detaches it now.
    EXPECT_EQ(sorvane_symbol_get_parent(k), nullptr);
    {
        LogCapture log;
        held_file.reset();
        EXPECT_TRUE(log.criticals().empty());
    }
    EXPECT_FALSE(sorvane_symbol_get_has_source_references(k));
}

TEST(Teardown, FileDestroyedWhileAnotherFileDeclaresItsNamespace) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    {
        LogCapture log;
        declare_in(dom.get(), ns, kB);
    }
    SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *m = declare(dom.get(), k, "m", SORVANE_MEMBER_TYPE_METHOD, kA);
    FinalizeWatch k_gone(k), m_gone(m);

    {
        LogCapture log;
        sorvane_code_dom_remove_source(dom.get(), file_of(dom.get(), kA));
    }
    EXPECT_TRUE(k_gone.finalized());
    EXPECT_TRUE(m_gone.finalized());
    EXPECT_TRUE(child_names(ns).empty());
    EXPECT_EQ(vala_map_get(table(dom.get()), "N"), ns);
    EXPECT_EQ(vala_map_get_size(table(dom.get())), 1);
    EXPECT_EQ(symbol_names(sorvane_source_file_get_symbols(file_of(dom.get(), kB))),
              (std::vector<std::string>{"N"}));
}

TEST(Teardown, CallerHoldsAClassAcrossItsFilesDestruction) {
    // The namespace dies first and leaves its class without a parent, so the class's
    // name changes while it is still entered under "N.K".
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, kA);
    SymbolPtr held = retain(k);
    sorvane_code_dom_set_source_files(dom.get(), nullptr); // drops the files, tables kept
    EXPECT_EQ(vala_map_get_size(table(dom.get())), 0);
    EXPECT_TRUE(items<SorvaneSymbol>(dom->unresolved_symbols).empty());
    held.reset();
    LogCapture log;
    EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), "N.K"), nullptr);
    EXPECT_TRUE(log.criticals().empty());
}

TEST(Teardown, SymbolDestroyedWhileTheTableStillRefersToIt) {
    // Listed in a file without a reference into it, the symbol's own teardown would not
    // find the table; the entry must still never be read after the symbol is gone.
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    SorvaneSourceFile *file = file_of(dom.get(), kA);
    SymbolPtr stray = make_symbol("Stray", SORVANE_MEMBER_TYPE_CLASS);
    sorvane_symbol_add_child(ns, stray.get());
    sorvane_source_file_add_symbol(file, stray.get());
    void *address = stray.get();
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.Stray"), address);

    sorvane_symbol_remove_child(ns, stray.get());
    stray.reset();

    // Readers of the public table never see it again.
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.Stray"), nullptr);
    EXPECT_TRUE(items<SorvaneSymbol>(dom->unresolved_symbols) ==
                (std::vector<SorvaneSymbol *>{ns}));
    EXPECT_EQ(symbol_names(sorvane_source_file_get_symbols(file)), (std::vector<std::string>{"N"}));

    // The lookup reports the dead entry once per call and still finds the others.
    char *report = g_strdup_printf("codedom:71: FIXME: destroyed object in symbol table: %p", address);
    const std::vector<std::string> expected{report};
    g_free(report);
    {
        LogCapture log;
        EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), "N.Stray"), nullptr);
        EXPECT_EQ(log.criticals(), expected);
    }
    {
        LogCapture log;
        SymbolPtr found(sorvane_code_dom_lookup(dom.get(), "N"));
        EXPECT_EQ(found.get(), ns);
        EXPECT_EQ(log.criticals(), expected);
    }
    // A symbol entered again under that name replaces the dead entry.
    declare(dom.get(), ns, "Stray", SORVANE_MEMBER_TYPE_CLASS, kA);
    LogCapture log;
    SymbolPtr again(sorvane_code_dom_lookup(dom.get(), "N.Stray"));
    EXPECT_NE(again.get(), nullptr);
    EXPECT_TRUE(log.criticals().empty());
}

TEST(Teardown, SymbolWhoseReferencesWereReplacedStillLeavesTheFileAndTheTable) {
    // The public setter of "source-references" can take a registered symbol's reference
    // into its file away; its teardown then no longer finds that file, and neither the
    // file's list nor the table may keep pointing at it.
    struct Case {
        const char *what;
        bool other_list; // replace the list by a list of a fresh reference, not by nothing
    };
    for (const Case &c : {Case{"cleared", false}, Case{"replaced", true}}) {
        SCOPED_TRACE(c.what);
        CodeDomPtr dom = make_code_dom();
        SorvaneSymbol *ns =
            declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
        SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, kA);
        SorvaneSourceFile *file = file_of(dom.get(), kA);
        void *address = k;
        if (c.other_list) {
            ListPtr list(vala_array_list_new(SORVANE_TYPE_SOURCE_REFERENCE,
                                             (GBoxedCopyFunc)sorvane_source_reference_ref,
                                             sorvane_source_reference_unref, g_direct_equal));
            SourceReferencePtr fresh(sorvane_source_reference_new());
            vala_collection_add(reinterpret_cast<ValaCollection *>(list.get()), fresh.get());
            sorvane_symbol_set_source_references(k, list.get());
        } else {
            sorvane_symbol_set_source_references(k, nullptr);
        }
        sorvane_symbol_remove_child(ns, k);

        EXPECT_EQ(vala_map_get(table(dom.get()), "N.K"), nullptr);
        EXPECT_EQ(symbol_names(sorvane_source_file_get_symbols(file)),
                  (std::vector<std::string>{"N"}));
        EXPECT_TRUE(items<SorvaneSymbol>(dom->unresolved_symbols) ==
                    (std::vector<SorvaneSymbol *>{ns}));
        char *report =
            g_strdup_printf("codedom:71: FIXME: destroyed object in symbol table: %p", address);
        const std::vector<std::string> expected{report};
        g_free(report);
        LogCapture log;
        EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), "N.K"), nullptr);
        EXPECT_EQ(log.criticals(), expected);
    }
}

TEST(Teardown, GenericSymbolWithSpecializedCopies) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    SorvaneSymbol *list = declare(dom.get(), ns, "List", SORVANE_MEMBER_TYPE_CLASS, kA);
    add_type_parameter(list, "T");
    SorvaneSymbol *get = declare(dom.get(), list, "get", SORVANE_MEMBER_TYPE_METHOD, kA);
    set_return_type(get, "N.List.T");

    SymbolPtr copy(sorvane_symbol_copy(list));
    DataTypePtr string_type = make_type("string");
    ListPtr types(vala_array_list_new(SORVANE_TYPE_DATA_TYPE,
                                      reinterpret_cast<GBoxedCopyFunc>(sorvane_data_type_ref),
                                      sorvane_data_type_unref, g_direct_equal));
    vala_collection_add(reinterpret_cast<ValaCollection *>(types.get()), string_type.get());
    sorvane_symbol_specialize_generic_symbol(copy.get(), types.get());
    sorvane_symbol_add_specialized_symbol(list, copy.get());
    FinalizeWatch copy_gone(copy.get());
    copy.reset();

    SorvaneSourceFile *file = file_of(dom.get(), kA);
    // The copy stands in the file's list beside its generic symbol.
    EXPECT_GT(items<SorvaneSymbol>(sorvane_source_file_get_symbols(file)).size(), 3u);
    {
        LogCapture log;
        sorvane_code_dom_remove_source(dom.get(), file);
    }
    EXPECT_TRUE(copy_gone.finalized());
    EXPECT_TRUE(child_names(root_of(dom.get())).empty()); // N was declared in this file only
    EXPECT_EQ(vala_map_get_size(table(dom.get())), 0);
}

TEST(Teardown, SignalSymbol) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *k = declare(dom.get(), root_of(dom.get()), "K", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *sig = declare(dom.get(), k, "changed", SORVANE_MEMBER_TYPE_SIGNAL, kA);
    SorvaneDataType *signal_type = sorvane_symbol_get_symbol_type(sig);
    ASSERT_NE(signal_type, nullptr);
    SorvaneSymbol *signal_class = sorvane_data_type_get_symbol(signal_type);
    FinalizeWatch sig_gone(sig);
    {
        LogCapture log;
        sorvane_code_dom_remove_source(dom.get(), file_of(dom.get(), kA));
    }
    EXPECT_TRUE(sig_gone.finalized());
    // The shared signal type outlives every signal and still leads to its members.
    EXPECT_EQ(sorvane_data_type_get_symbol(signal_type), signal_class);
    SymbolPtr other = make_symbol("other", SORVANE_MEMBER_TYPE_SIGNAL);
    EXPECT_EQ(sorvane_symbol_get_symbol_type(other.get()), signal_type);
}

TEST(Teardown, CodeDomDestroyedWhileACallerHoldsAClassAndADataType) {
    // T dies before U's method and W after it, all three bound to each other; K and a
    // data type of the method are held past the model.
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, kA);
    SorvaneSymbol *t = declare(dom.get(), ns, "T", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *u = declare(dom.get(), ns, "U", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *w = declare(dom.get(), ns, "W", SORVANE_MEMBER_TYPE_CLASS, kA);
    SorvaneSymbol *m = declare(dom.get(), u, "m", SORVANE_MEMBER_TYPE_METHOD, kA);
    SorvaneDataType *base = bind(add_base_type(k, "T"), t, k);
    SorvaneDataType *list = bind(set_return_type(m, "List"), w, m);
    SorvaneDataType *argument = bind(add_generic_type(list, "T"), t, m);
    bind(add_parameter(m, "K", "k"), k, m);
    bind(add_parameter(m, "W", "w"), w, m);
    bind(add_parameter(t, "W", "w"), w, t);
    bind(add_parameter(w, "T", "t"), t, w);
    SymbolPtr held_class = retain(k);
    DataTypePtr held_argument(static_cast<SorvaneDataType *>(sorvane_data_type_ref(argument)));
    FinalizeWatch t_gone(t), m_gone(m), w_gone(w);

    {
        LogCapture log;
        dom.reset();
        EXPECT_TRUE(log.criticals().empty());
    }
    EXPECT_TRUE(t_gone.finalized());
    EXPECT_TRUE(m_gone.finalized());
    EXPECT_TRUE(w_gone.finalized());
    // What the caller holds points at nothing that went.
    EXPECT_EQ(sorvane_symbol_get_parent(k), nullptr);
    EXPECT_EQ(sorvane_data_type_get_symbol(base), nullptr);
    EXPECT_TRUE(items<SorvaneSymbol>(k->resolve_targets).empty());
    EXPECT_TRUE(items<SorvaneSymbol>(k->resolved_targets).empty());
    EXPECT_EQ(sorvane_data_type_get_symbol(held_argument.get()), nullptr);
}
