/*
 * Checks source references, which hold a line and column span, and source files, which hold a
 * modification time, using directives and a list of symbols. The reference tests build bare spans
 * and compare them, while the file tests start from a real temporary file or from a name that
 * exists on no disk. The later tests register files with a code DOM and follow a symbol through
 * the file's list, the DOM's name table and the symbol tree, since removal has to reach all three.
 * Log output is part of the expected results, so a capture has to open right before the calls it
 * is meant to count.
 */
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <sorvane/sorvane.h>

#include <string>
#include <vector>

#include "logcapture.hpp"
#include "model.hpp"

namespace {

// Both lines come first, then both columns: make_span(3, 7, 2, 9) runs from 3:2 to 7:9. The file
// is left unset, because the containment checks here compare positions only.
SourceReferencePtr make_span(int first_line, int last_line, int first_column, int last_column) {
    SourceReferencePtr r(sorvane_source_reference_new());
    sorvane_source_reference_set_first_line(r.get(), first_line);
    sorvane_source_reference_set_last_line(r.get(), last_line);
    sorvane_source_reference_set_first_column(r.get(), first_column);
    sorvane_source_reference_set_last_column(r.get(), last_column);
    return r;
}

// A file name that exists on no disk, as for a buffer never saved: creating a file for
// it reports the unreadable modification time as a critical (the buffer case included;
// an earlier version traced it instead).
SourceFilePtr make_unsaved_file(const char *name) {
    // The capture ends with this helper, so the critical from construction is not counted by a
    // capture the test opens afterwards.
    LogCapture log;
    SourceFilePtr file(sorvane_source_file_new(name));
    // An EXPECT is needed here: the ASSERT macros return without a value, which does not compile
    // in a function that returns a pointer.
    EXPECT_EQ(log.criticals().size(), 1u);
    return file;
}

// Returns a borrowed pointer that lasts only as long as something else, normally the DOM, holds
// the file. Messages logged while adding it are captured and dropped, so callers start with a
// quiet log.
SorvaneSourceFile *register_unsaved(SorvaneCodeDom *dom, const char *name) {
    LogCapture log;
    // The call hands back a reference of its own, which the smart pointer gives up on return.
    // Without it that reference would outlive the DOM, and the file would never be destroyed.
    SourceFilePtr file(sorvane_code_dom_add_source_file(dom, name));
    return file.get(); // the code DOM keeps it
}

// A real file on disk, removed again by the destructor.
struct TempFile {
    std::string path;
    TempFile() {
        // GLib replaces the XXXXXX with characters that make the directory unique, so parallel
        // runs do not share a file. The returned string belongs to the caller, hence the copy and
        // the g_free.
        char *dir = g_dir_make_tmp("sorvane-sourcefile-XXXXXX", nullptr);
        dirname = dir;
        g_free(dir);
        path = dirname + "/a.vala";
        // A length of -1 makes GLib take the text up to its terminating NUL.
        g_file_set_contents(path.c_str(), "namespace N {}\n", -1, nullptr);
    }
    ~TempFile() {
        // The file has to go first, since g_rmdir removes only an empty directory.
        g_remove(path.c_str());
        g_rmdir(dirname.c_str());
    }
    // Sets the time explicitly, in seconds since the Unix epoch, so that a test need not wait for
    // the clock to move between two versions of the file.
    void set_mtime(guint64 seconds) {
        GFile *f = g_file_new_for_path(path.c_str());
        g_file_set_attribute_uint64(f, G_FILE_ATTRIBUTE_TIME_MODIFIED, seconds,
                                    G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        g_object_unref(f);
    }
    std::string dirname;
};

} // namespace

TEST(SourceReference, NewReferenceIsZero) {
    // Zero doubles as "unset" for columns, which the containment tests below rely on.
    SourceReferencePtr r(sorvane_source_reference_new());
    EXPECT_EQ(sorvane_source_reference_get_file(r.get()), nullptr);
    EXPECT_EQ(sorvane_source_reference_get_first_line(r.get()), 0);
    EXPECT_EQ(sorvane_source_reference_get_last_line(r.get()), 0);
    EXPECT_EQ(sorvane_source_reference_get_first_column(r.get()), 0);
    EXPECT_EQ(sorvane_source_reference_get_last_column(r.get()), 0);
}

TEST(SourceReference, ContainsPosition) {
    struct Case {
        int first_line, last_line, first_column, last_column, line, column;
        bool inside;
    };
    const Case cases[] = {
        {10, 12, 5, 8, 10, 4, false},   // before the first column
        {10, 12, 5, 8, 10, 5, true},    // on it
        {10, 12, 5, 8, 12, 200, true},  // every column of the last line
        {10, 12, 5, 8, 13, 1, false},   // after the last line
        {10, 12, 5, 8, 9, 50, false},   // before the first line
        {10, 12, 0, 0, 1, 1, true},     // unset columns admit everything
        {10, 12, 0, 0, 99, 1, true},
        {10, 12, 5, 0, 99, 1, true},    // an unset last column opens the end
        {10, 12, 0, 8, 1, 1, true},     // an unset first column opens the start
    };
    for (const Case &c : cases) {
        SourceReferencePtr r = make_span(c.first_line, c.last_line, c.first_column, c.last_column);
        EXPECT_EQ(sorvane_source_reference_contains_position(r.get(), c.line, c.column), c.inside)
            << c.first_line << "-" << c.last_line << " cols " << c.first_column << "-"
            << c.last_column << " at " << c.line << ":" << c.column;
    }
}

// The check asks whether self starts earlier or ends later than the child, and either one is
// enough. It is strict, so two equal spans do not contain each other.
TEST(SourceReference, ContainsSourceReferenceIsWiderAtEitherEnd) {
    SourceReferencePtr a = make_span(3, 7, 2, 9);
    SourceReferencePtr same = make_span(3, 7, 2, 9);
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(a.get(), same.get()));
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(same.get(), a.get()));

    SourceReferencePtr outer = make_span(1, 20, 0, 0);
    SourceReferencePtr inner = make_span(5, 10, 0, 0);
    EXPECT_TRUE(sorvane_source_reference_contains_source_reference(outer.get(), inner.get()));
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(inner.get(), outer.get()));

    // Same lines: the columns decide, but only when both are set.
    SourceReferencePtr narrow = make_span(3, 7, 4, 9);
    EXPECT_TRUE(sorvane_source_reference_contains_source_reference(a.get(), narrow.get()));
    // A first column of 0 is not read as smaller than 4. It takes the column out of the
    // comparison, and with equal lines and equal last columns neither span is then wider.
    SourceReferencePtr unset = make_span(3, 7, 0, 9);
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(unset.get(), narrow.get()));
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(narrow.get(), unset.get()));

    // OR, not AND: a span wholly after self counts as "starting later".
    SourceReferencePtr later = make_span(30, 40, 0, 0);
    EXPECT_TRUE(sorvane_source_reference_contains_source_reference(a.get(), later.get()));
}

// A failed precondition logs one critical and returns the type's zero value, FALSE or 0, instead
// of crashing.
TEST(SourceReference, RefusesNullArguments) {
    SourceReferencePtr r(sorvane_source_reference_new());
    LogCapture log;
    EXPECT_FALSE(sorvane_source_reference_contains_source_reference(r.get(), nullptr));
    EXPECT_EQ(sorvane_source_reference_get_first_line(nullptr), 0);
    // ASSERT stops the test here if the count is off, because the next lines index into the list.
    ASSERT_EQ(log.criticals().size(), 2u);
    EXPECT_EQ(log.criticals()[0], "sorvane_source_reference_contains_source_reference: "
                                  "assertion 'child != NULL' failed");
    EXPECT_EQ(log.criticals()[1],
              "sorvane_source_reference_get_first_line: assertion 'self != NULL' failed");
}

// An update compares the time on disk with the stored one, stores it if it differs and reports
// whether it did. Here 1000000 was stored by the constructor, so the first update gives FALSE;
// after the change to 2000000 the next gives TRUE, and the one after that FALSE again.
TEST(SourceFile, ModificationTimeFollowsTheDisk) {
    TempFile disk;
    disk.set_mtime(1000000);
    SourceFilePtr file(sorvane_source_file_new(disk.path.c_str()));
    EXPECT_STREQ(sorvane_source_file_get_filename(file.get()), disk.path.c_str());
    EXPECT_EQ(file->last_modification_time.tv_sec, 1000000);
    EXPECT_FALSE(sorvane_source_file_update_last_modification_time(file.get()));

    disk.set_mtime(2000000);
    EXPECT_TRUE(sorvane_source_file_update_last_modification_time(file.get()));
    EXPECT_EQ(file->last_modification_time.tv_sec, 2000000);
    EXPECT_FALSE(sorvane_source_file_update_last_modification_time(file.get()));
}

TEST(SourceFile, UnreadableTimeCountsAsChangedAndKeepsTheStoredOne) {
    SourceFilePtr file = make_unsaved_file("/nonexistent/sorvane/buffer.vala");
    EXPECT_EQ(file->last_modification_time.tv_sec, 0);
    LogCapture log;
    // The failure leaves nothing behind that a later call could find equal, so a repeated call
    // reports a change again.
    EXPECT_TRUE(sorvane_source_file_update_last_modification_time(file.get()));
    EXPECT_TRUE(sorvane_source_file_update_last_modification_time(file.get()));
    // A missing file (a buffer never saved among them): one critical per call.
    ASSERT_EQ(log.criticals().size(), 2u);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The rest of the message is the system's error text and may differ between
    // machines.
    EXPECT_EQ(log.criticals()[0].rfind("sourcefile:64: error while updating last modification "
                                       "time: ", 0),
              0u);
    EXPECT_EQ(file->last_modification_time.tv_sec, 0);
}

TEST(SourceFile, RefusesNullFileNames) {
    LogCapture log;
    EXPECT_EQ(sorvane_source_file_new(nullptr), nullptr);
    SourceFilePtr file(sorvane_source_file_new("/nonexistent/x.vala"));
    // The constructor above logged its own critical for the missing file. Clearing here leaves
    // only the setter's message to count.
    log.clear();
    sorvane_source_file_set_filename(file.get(), nullptr);
    // The setter refuses NULL before it touches the stored name.
    EXPECT_STREQ(sorvane_source_file_get_filename(file.get()), "/nonexistent/x.vala");
    ASSERT_EQ(log.criticals().size(), 1u);
    EXPECT_EQ(log.criticals()[0],
              "sorvane_source_file_set_filename: assertion 'value != NULL' failed");
}

// Directives are keyed by name: adding a known name returns the existing object, and the list
// keeps the order of first addition.
TEST(SourceFile, UsingDirectivesAreKeptOncePerName) {
    SourceFilePtr file = make_unsaved_file("/nonexistent/u.vala");
    EXPECT_FALSE(sorvane_source_file_get_has_using_directives(file.get()));

    DataTypePtr glib(sorvane_source_file_add_using_directive(file.get(), "GLib"));
    DataTypePtr again(sorvane_source_file_add_using_directive(file.get(), "GLib"));
    DataTypePtr gtk(sorvane_source_file_add_using_directive(file.get(), "Gtk"));
    EXPECT_EQ(glib.get(), again.get());
    EXPECT_STREQ(sorvane_data_type_get_type_name(glib.get()), "GLib");
    // The name is the same fixed word whatever the namespace; the namespace itself is kept as the
    // type name.
    EXPECT_STREQ(sorvane_data_type_get_name(glib.get()), "UsingDirective");
    EXPECT_EQ(items<SorvaneDataType>(sorvane_source_file_get_using_directives(file.get())),
              (std::vector<SorvaneDataType *>{glib.get(), gtk.get()}));

    DataTypePtr found(sorvane_source_file_lookup_using_directive(file.get(), "Gtk"));
    EXPECT_EQ(found.get(), gtk.get());
    // Lookup is case-sensitive, so "glib" does not find "GLib".
    EXPECT_EQ(sorvane_source_file_lookup_using_directive(file.get(), "glib"), nullptr);

    // Removing a name that was not added is accepted and changes nothing.
    sorvane_source_file_remove_using_directive(file.get(), "Nope");
    sorvane_source_file_remove_using_directive(file.get(), "GLib");
    sorvane_source_file_remove_using_directive(file.get(), "Gtk");
    EXPECT_FALSE(sorvane_source_file_get_has_using_directives(file.get()));
    // Once the last directive goes, the getter returns NULL and not an empty list, so callers have
    // to check before iterating.
    EXPECT_EQ(sorvane_source_file_get_using_directives(file.get()), nullptr);
}

TEST(SourceFile, AddingASymbolTwiceListsItTwiceAndEntersItOnce) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSourceFile *file = register_unsaved(dom.get(), "/nonexistent/a.vala");
    SorvaneSymbol *ns = add_child(root_of(dom.get()), "N", SORVANE_MEMBER_TYPE_NAMESPACE);
    SorvaneSymbol *k = add_child(ns, "K", SORVANE_MEMBER_TYPE_CLASS);
    SourceReferencePtr ref(sorvane_source_reference_new());
    sorvane_source_reference_set_file(ref.get(), file);
    // Removal looks for the symbol's reference to this file, so the reference has to be in place
    // before remove_symbol runs.
    sorvane_symbol_add_source_reference(k, ref.get());

    sorvane_source_file_add_symbol(file, k);
    sorvane_source_file_add_symbol(file, k);
    EXPECT_EQ(items<SorvaneSymbol>(sorvane_source_file_get_symbols(file)),
              (std::vector<SorvaneSymbol *>{k, k}));
    EXPECT_EQ(items<SorvaneSymbol>(dom->unresolved_symbols),
              (std::vector<SorvaneSymbol *>{k, k}));
    // The table is keyed by full name, so the second add lands on the same "N.K" entry. N is
    // missing from it because it was never passed to add_symbol.
    EXPECT_EQ(vala_map_get_size(reinterpret_cast<ValaMap *>(dom->symbols)), 1);
    EXPECT_EQ(vala_map_get(reinterpret_cast<ValaMap *>(dom->symbols), "N.K"), k);

    // Removing it takes out every listing and both unresolved entries.
    sorvane_source_file_remove_symbol(file, k);
    EXPECT_FALSE(sorvane_source_file_get_has_symbols(file));
    EXPECT_TRUE(items<SorvaneSymbol>(dom->unresolved_symbols).empty());
    EXPECT_EQ(vala_map_get_size(reinterpret_cast<ValaMap *>(dom->symbols)), 0);
    // With its only reference gone, K is also taken out of its parent in the tree.
    EXPECT_FALSE(sorvane_symbol_get_has_children(ns));
}

TEST(SourceFile, RemovingASymbolWithoutAReferenceHereStillEnds) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSourceFile *file = register_unsaved(dom.get(), "/nonexistent/a.vala");
    SorvaneSymbol *k = add_child(root_of(dom.get()), "K", SORVANE_MEMBER_TYPE_CLASS);
    // The watch has to be set up while k is alive, since the removal below frees it and leaves the
    // pointer dangling.
    FinalizeWatch watch(k);
    sorvane_source_file_add_symbol(file, k);
    {
        LogCapture log;
        sorvane_source_file_remove_symbol(file, k);
        // The missing reference is reported, yet the symbol still leaves the list, the table and
        // the tree, as the checks below show.
        ASSERT_EQ(log.criticals().size(), 1u);
        EXPECT_EQ(log.criticals()[0],
                  "sorvane_source_file_remove_symbol: assertion 'sr != NULL' failed");
    }
    EXPECT_FALSE(sorvane_source_file_get_has_symbols(file));
    EXPECT_EQ(vala_map_get_size(reinterpret_cast<ValaMap *>(dom->symbols)), 0);
    EXPECT_TRUE(watch.finalized()); // detached from the root, which held the last reference
}

TEST(SourceFile, DestroyingAFileDetachesOnlyItsOwnSymbols) {
    CodeDomPtr dom = make_code_dom();
    SorvaneSourceFile *a = register_unsaved(dom.get(), "/nonexistent/a.vala");
    SorvaneSourceFile *b = register_unsaved(dom.get(), "/nonexistent/b.vala");
    SorvaneSymbol *ns = add_declared(dom.get(), root_of(dom.get()), "N",
                                     SORVANE_MEMBER_TYPE_NAMESPACE, "/nonexistent/a.vala");
    // N is now declared in both files, which is what lets it survive the loss of a.vala. K and L
    // have one file each.
    declare_in(dom.get(), ns, "/nonexistent/b.vala");
    SorvaneSymbol *k = add_declared(dom.get(), ns, "K", SORVANE_MEMBER_TYPE_CLASS,
                                    "/nonexistent/a.vala");
    add_declared(dom.get(), ns, "L", SORVANE_MEMBER_TYPE_CLASS, "/nonexistent/b.vala");
    FinalizeWatch k_gone(k);
    (void)b;

    // The extra reference separates two steps that would otherwise run together: leaving the DOM,
    // which clears the table, and destruction, which detaches the symbols.
    SourceFilePtr held(sorvane_source_file_ref(a));
    sorvane_code_dom_remove_source(dom.get(), a);
    SymbolPtr k_lookup(sorvane_code_dom_lookup(dom.get(), "N.K"));
    EXPECT_EQ(k_lookup.get(), nullptr); // gone from the table at once
    EXPECT_EQ(child_names(ns), (std::vector<std::string>{"K", "L"})); // the tree is not touched

    LogCapture log;
    // Drops the last reference, so the destructor runs inside the capture and its two traces are
    // the only ones recorded.
    held.reset();
    EXPECT_EQ(log.traces(), (std::vector<std::string>{
                                "sourcefile:71: SourceFile destroying: /nonexistent/a.vala",
                                "sourcefile:76: SourceFile destroyed: /nonexistent/a.vala"}));
    EXPECT_TRUE(k_gone.finalized());
    EXPECT_EQ(child_names(ns), (std::vector<std::string>{"L"}));
    SymbolPtr ns_lookup(sorvane_code_dom_lookup(dom.get(), "N"));
    EXPECT_EQ(ns_lookup.get(), ns);
    // N has lost its reference to a.vala and kept the one to b.vala.
    auto refs = items<SorvaneSourceReference>(sorvane_symbol_get_source_references(ns));
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_STREQ(sorvane_source_file_get_filename(sorvane_source_reference_get_file(refs[0])),
                 "/nonexistent/b.vala");
}
