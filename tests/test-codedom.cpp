#include <gtest/gtest.h>

#include <sorvane/sorvane.h>

#include <string>
#include <vector>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

// Files of names that exist on no disk: registering one traces its unreadable time.
SorvaneSourceFile *register_unsaved(SorvaneCodeDom *dom, const char *name) {
    LogCapture log;
    SourceFilePtr file(sorvane_code_dom_add_source_file(dom, name));
    return file.get(); // the code DOM keeps it
}

SorvaneSymbol *declare(SorvaneCodeDom *dom, SorvaneSymbol *parent, const char *name,
                       SorvaneMemberType type, const char *filename) {
    LogCapture log; // the first declaration in a file registers it
    return add_declared(dom, parent, name, type, filename);
}

ValaMap *table(SorvaneCodeDom *dom) { return reinterpret_cast<ValaMap *>(dom->symbols); }

} // namespace

TEST(CodeDom, NewCodeDomIsEmpty) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *root = sorvane_code_dom_get_root(dom.get());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(sorvane_symbol_get_is_root(root));
    EXPECT_EQ(sorvane_symbol_get_member_type(root), SORVANE_MEMBER_TYPE_NONE);
    EXPECT_FALSE(sorvane_code_dom_get_has_source_files(dom.get()));
    EXPECT_EQ(vala_map_get_size(table(dom.get())), 0);
    EXPECT_TRUE(items<SorvaneSymbol>(dom->unresolved_symbols).empty());
    LogCapture log;
    EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), "N"), nullptr);
    EXPECT_TRUE(log.records().empty()); // no message on an empty table
}

TEST(CodeDom, RegistryMatchesNamesByteForByte) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSourceFile *a = register_unsaved(dom.get(), "/nonexistent/a.vala");
    SourceFilePtr again(sorvane_code_dom_add_source_file(dom.get(), "/nonexistent/a.vala"));
    EXPECT_EQ(again.get(), a);
    EXPECT_EQ(sorvane_source_file_get_codedom(a), dom.get());
    register_unsaved(dom.get(), "/nonexistent/A.vala");
    register_unsaved(dom.get(), "/nonexistent//a.vala");
    EXPECT_EQ(items<SorvaneSourceFile>(sorvane_code_dom_get_source_files(dom.get())).size(), 3u);

    SourceFilePtr found(sorvane_code_dom_lookup_source_file(dom.get(), "/nonexistent/a.vala"));
    EXPECT_EQ(found.get(), a);
    EXPECT_EQ(sorvane_code_dom_lookup_source_file(dom.get(), "/nonexistent/b.vala"), nullptr);

    for (SorvaneSourceFile *f : items<SorvaneSourceFile>(sorvane_code_dom_get_source_files(dom.get())))
        sorvane_code_dom_remove_source(dom.get(), f);
    EXPECT_TRUE(sorvane_code_dom_get_has_source_files(dom.get())); // present, though empty
}

// The registry is a public list: what is done to it, or to its files, from outside the
// code DOM's functions shows in the next look-up as in a scan of the list.
TEST(CodeDom, RegistryFollowsChangesMadeFromOutside) {
    CodeDomPtr dom = make_code_dom();
    auto lookup = [&](const char *name) {
        SourceFilePtr found(sorvane_code_dom_lookup_source_file(dom.get(), name));
        return found.get();
    };
    register_unsaved(dom.get(), "/nonexistent/a.vala");
    auto *files = reinterpret_cast<ValaCollection *>(sorvane_code_dom_get_source_files(dom.get()));
    SorvaneSourceFile *b = register_unsaved(dom.get(), "/nonexistent/b.vala");
    ASSERT_EQ(lookup("/nonexistent/b.vala"), b);

    // Renamed: found by its new name only.
    {
        LogCapture log;  // reads the new name's modification time
        sorvane_source_file_set_filename(b, "/nonexistent/c.vala");
    }
    EXPECT_EQ(lookup("/nonexistent/b.vala"), nullptr);
    EXPECT_EQ(lookup("/nonexistent/c.vala"), b);

    // Taken out of the list by hand: a new file of that name is made.
    SourceFilePtr kept(sorvane_source_file_ref(b));
    vala_collection_remove(files, b);
    EXPECT_EQ(lookup("/nonexistent/c.vala"), nullptr);
    SorvaneSourceFile *c = register_unsaved(dom.get(), "/nonexistent/c.vala");
    EXPECT_NE(c, b);

    // Put back by hand in front of the list: the first file of a name is the one found,
    // also once it moved to the end, the list keeping its size.
    auto *list = reinterpret_cast<ValaList *>(files);
    vala_list_insert(list, 0, b);
    EXPECT_EQ(lookup("/nonexistent/c.vala"), b);
    sorvane_source_file_unref(vala_list_remove_at(list, 0));
    vala_collection_add(files, b);
    EXPECT_EQ(lookup("/nonexistent/c.vala"), c);

    // Another list set in its place: only its files are found.
    ValaList *other = reinterpret_cast<ValaList *>(vala_array_list_new(
        SORVANE_TYPE_SOURCE_FILE, reinterpret_cast<GBoxedCopyFunc>(sorvane_source_file_ref),
        sorvane_source_file_unref, g_direct_equal));
    vala_collection_add(reinterpret_cast<ValaCollection *>(other), b);
    sorvane_code_dom_set_source_files(dom.get(), other);
    vala_iterable_unref(other);
    EXPECT_EQ(lookup("/nonexistent/a.vala"), nullptr);
    EXPECT_EQ(lookup("/nonexistent/c.vala"), b);
    EXPECT_EQ(register_unsaved(dom.get(), "/nonexistent/c.vala"), b);
}

TEST(CodeDom, RemoveSourceRefusesACodeDomWithoutFiles) {
    CodeDomPtr dom = make_code_dom();
    CodeDomPtr other = make_code_dom();
    SorvaneSourceFile *file = register_unsaved(other.get(), "/nonexistent/a.vala");
    LogCapture log;
    sorvane_code_dom_remove_source(dom.get(), file);
    sorvane_code_dom_remove_source(dom.get(), nullptr);
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_code_dom_remove_source: assertion 'self->priv->_source_files != "
                  "NULL' failed",
                  "sorvane_code_dom_remove_source: assertion 'source != NULL' failed"}));
    EXPECT_EQ(sorvane_source_file_get_codedom(file), other.get());
}

TEST(CodeDom, LookupFindsSymbolsByTheirCurrentName) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE,
                                "/nonexistent/a.vala");
    SorvaneSymbol *k = declare(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS, "/nonexistent/a.vala");
    SymbolPtr by_key(sorvane_code_dom_lookup(dom.get(), "N.K"));
    EXPECT_EQ(by_key.get(), k);

    // Moved after it was entered: its key is "N.K", its name now "M.K".
    SorvaneSymbol *m = add_child(root_of(dom.get()), "M", SORVANE_MEMBER_TYPE_NAMESPACE);
    SymbolPtr hold = retain(k);
    sorvane_symbol_remove_child(ns, k);
    sorvane_symbol_add_child(m, k);
    // A member entered now is keyed by the name it has, not after its parent's old key.
    SorvaneSymbol *c = declare(dom.get(), k, "C", SORVANE_MEMBER_TYPE_FIELD, "/nonexistent/a.vala");
    EXPECT_EQ(vala_map_get(table(dom.get()), "M.K.C"), c);
    SymbolPtr by_name(sorvane_code_dom_lookup(dom.get(), "M.K"));
    EXPECT_EQ(by_name.get(), k);
    EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), "N.K"), nullptr);

    // Leaving the model takes out its own entry, under whatever key it was entered.
    sorvane_source_file_remove_symbol(file_of(dom.get(), "/nonexistent/a.vala"), k);
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.K"), nullptr);
    EXPECT_EQ(vala_map_get_size(table(dom.get())), 2); // N, and K's member
}

TEST(CodeDom, MembersAreFoundUnderTheirKeysWhateverTheirBytes) {
    // A member's key is made from its parent's; the table must find it under the text,
    // bytes beyond ASCII included, as under a key made whole.
    CodeDomPtr dom = make_code_dom();
    const char *file = "/nonexistent/a.vala";
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE, file);
    SorvaneSymbol *k = declare(dom.get(), ns, "\xc3\x91" "and\xc3\xba", SORVANE_MEMBER_TYPE_CLASS, file);
    SorvaneSymbol *f = declare(dom.get(), k, "\xc3\xbc", SORVANE_MEMBER_TYPE_FIELD, file);
    SorvaneSymbol *m = declare(dom.get(), k, "m", SORVANE_MEMBER_TYPE_METHOD, file);
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.\xc3\x91" "and\xc3\xba"), k);
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.\xc3\x91" "and\xc3\xba.\xc3\xbc"), f);
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.\xc3\x91" "and\xc3\xba.m"), m);
    SymbolPtr found(sorvane_code_dom_lookup(dom.get(), "N.\xc3\x91" "and\xc3\xba.\xc3\xbc"));
    EXPECT_EQ(found.get(), f);
}

TEST(CodeDom, RemovingOneOfTwoSameNamedSymbolsKeepsTheOthersEntry) {
    // Two files each declaring class N.B give two sibling symbols of one name.
    CodeDomPtr dom = make_code_dom();
    SorvaneSymbol *ns = declare(dom.get(), root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE,
                                "/nonexistent/a.vala");
    {
        LogCapture log;
        declare_in(dom.get(), ns, "/nonexistent/b.vala");
    }
    SorvaneSymbol *b1 = declare(dom.get(), ns, "B", SORVANE_MEMBER_TYPE_CLASS, "/nonexistent/a.vala");
    SorvaneSymbol *b2 = declare(dom.get(), ns, "B", SORVANE_MEMBER_TYPE_CLASS, "/nonexistent/b.vala");
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.B"), b2);

    sorvane_source_file_remove_symbol(file_of(dom.get(), "/nonexistent/a.vala"), b1);
    EXPECT_EQ(vala_map_get(table(dom.get()), "N.B"), b2);
    SymbolPtr found(sorvane_code_dom_lookup(dom.get(), "N.B"));
    EXPECT_EQ(found.get(), b2);
}

TEST(CodeDom, DumpAndDestroyTrace) {
    SorvaneCodeDom *dom = sorvane_code_dom_new();
    SorvaneSymbol *ns = declare(dom, root_of(dom), "N", SORVANE_MEMBER_TYPE_NAMESPACE,
                                "/nonexistent/a.vala");
    LogCapture log;
    sorvane_code_dom_dump_symbols(dom);
    char *expected = g_strdup_printf("codedom:49: N (%p)", static_cast<void *>(ns));
    EXPECT_EQ(log.traces(), (std::vector<std::string>{expected}));
    g_free(expected);

    log.clear();
    sorvane_code_dom_unref(dom);
    std::vector<std::string> traces = log.traces();
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front(), "codedom:36: CodeDom destroy");
    EXPECT_EQ(traces.back(), "codedom:43: CodeDom destroyed");
}

TEST(CodeDom, RefusesNullArguments) {
    CodeDomPtr dom = make_code_dom();
    LogCapture log;
    EXPECT_EQ(sorvane_code_dom_lookup(dom.get(), nullptr), nullptr);
    EXPECT_EQ(sorvane_code_dom_add_source_file(dom.get(), nullptr), nullptr);
    EXPECT_EQ(sorvane_code_dom_get_root(nullptr), nullptr);
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_code_dom_lookup: assertion 'fully_qualified_name != NULL' failed",
                  "sorvane_code_dom_add_source_file: assertion 'filename != NULL' failed",
                  "sorvane_code_dom_get_root: assertion 'self != NULL' failed"}));
}
