// Source items: kind detection, construction messages and copies.
#include <gtest/gtest.h>

#include <sorvane/sorvane.h>

#include "logcapture.hpp"

using Strings = std::vector<std::string>;

// The match is on the ending including its dot and is case-sensitive, so "UPPER.VALA" and a bare
// "vala" stay unknown. Only the last extension counts: "x.vala.vapi" is a VAPI.
TEST(SourceItem, DetectsKindFromTheExtension) {
    struct Case {
        const char *path;
        SorvaneSourceType type;
    } cases[] = {
        {"a.vala", SORVANE_SOURCE_TYPE_VALA},       {"dir/b.gs", SORVANE_SOURCE_TYPE_GENIE},
        {"/x/glib-2.0.vapi", SORVANE_SOURCE_TYPE_VAPI}, {"notes.txt", SORVANE_SOURCE_TYPE_UNKNOWN},
        {"UPPER.VALA", SORVANE_SOURCE_TYPE_UNKNOWN}, {"vala", SORVANE_SOURCE_TYPE_UNKNOWN},
        {"x.vala.vapi", SORVANE_SOURCE_TYPE_VAPI},
    };
    for (const Case &c : cases) EXPECT_EQ(sorvane_source_item_get_source_type(c.path), c.type) << c.path;
}

TEST(SourceItem, NewItemDefaults) {
    // AUTO asks the constructor to work out the kind from the path, so the stored kind is GENIE
    // and not AUTO.
    SorvaneSourceItem *item = sorvane_source_item_new("a.gs", SORVANE_SOURCE_TYPE_AUTO);
    EXPECT_STREQ(sorvane_source_item_get_path(item), "a.gs");
    EXPECT_EQ(item->source_type, SORVANE_SOURCE_TYPE_GENIE);
    EXPECT_EQ(item->content, nullptr);
    EXPECT_FALSE(item->is_glib);
    EXPECT_EQ(item->context, nullptr);
    sorvane_source_item_unref(item);
}

// An explicit kind is stored without a look at the path, which is why "a.gs" can be VALA and why
// the path may then be NULL.
TEST(SourceItem, ExplicitKindWins) {
    SorvaneSourceItem *item = sorvane_source_item_new("a.gs", SORVANE_SOURCE_TYPE_VALA);
    EXPECT_EQ(item->source_type, SORVANE_SOURCE_TYPE_VALA);
    sorvane_source_item_unref(item);
    item = sorvane_source_item_new(nullptr, SORVANE_SOURCE_TYPE_VALA); // no message
    EXPECT_EQ(sorvane_source_item_get_path(item), nullptr);
    sorvane_source_item_unref(item);
}

TEST(SourceItem, ConstructionMessages) {
    LogCapture log;
    SorvaneSourceItem *unknown = sorvane_source_item_new("notes.txt", SORVANE_SOURCE_TYPE_AUTO);
    EXPECT_EQ(unknown->source_type, SORVANE_SOURCE_TYPE_UNKNOWN);
    EXPECT_EQ(log.criticals(), Strings{"sourceitem:61: Cannot determine the source type"});
    log.clear();

    // With neither a path nor a kind, construction still yields an item. It logs its own critical
    // and then runs the detection anyway, which fails its precondition and returns AUTO, and that
    // value ends up as the kind.
    SorvaneSourceItem *none = sorvane_source_item_new(nullptr, SORVANE_SOURCE_TYPE_AUTO);
    EXPECT_EQ(none->source_type, SORVANE_SOURCE_TYPE_AUTO);
    EXPECT_EQ(log.criticals(),
              (Strings{"sourceitem:54: You have to specified either a path or a source_type",
                       "sorvane_source_item_get_source_type: assertion 'path != NULL' failed"}));
    log.clear();

    // Copying an unknown item goes through construction with an explicit kind: silent.
    SorvaneSourceItem *copy = sorvane_source_item_copy(unknown);
    // The copy receives UNKNOWN as an explicit kind, so detection does not run again and the
    // earlier critical is not repeated.
    EXPECT_EQ(copy->source_type, SORVANE_SOURCE_TYPE_UNKNOWN);
    EXPECT_TRUE(log.records().empty());
    sorvane_source_item_unref(copy);
    sorvane_source_item_unref(unknown);
    sorvane_source_item_unref(none);
}

TEST(SourceItem, CopyKeepsContentAndFlagButNotContext) {
    SorvaneSourceItem *item = sorvane_source_item_new("a.vala", SORVANE_SOURCE_TYPE_AUTO);
    // The content is set on the field directly and has to be heap memory from GLib, since the item
    // takes it over: the test does not free it.
    item->content = g_strdup("class A {}");
    item->is_glib = TRUE;
    item->context = vala_code_context_new();
    SorvaneSourceItem *copy = sorvane_source_item_copy(item);
    EXPECT_STREQ(sorvane_source_item_get_path(copy), "a.vala");
    // Equal text at different addresses shows that the copy has strings of its own and can outlive
    // the original.
    EXPECT_NE(sorvane_source_item_get_path(copy), sorvane_source_item_get_path(item));
    EXPECT_EQ(copy->source_type, SORVANE_SOURCE_TYPE_VALA);
    EXPECT_STREQ(copy->content, "class A {}");
    EXPECT_NE(copy->content, item->content);
    EXPECT_TRUE(copy->is_glib);
    // The context stays with the original, so a copy has to be given one before it can be used
    // with a compiler context.
    EXPECT_EQ(copy->context, nullptr);
    sorvane_source_item_unref(copy);
    sorvane_source_item_unref(item); // releases the context
}

TEST(SourceItem, NullArgumentsGiveThePreconditionOnly) {
    LogCapture log;
    EXPECT_EQ(sorvane_source_item_get_path(nullptr), nullptr);
    EXPECT_EQ(sorvane_source_item_copy(nullptr), nullptr);
    // The fallback is AUTO and not UNKNOWN, the same value an item without path and kind ends up
    // with.
    EXPECT_EQ(sorvane_source_item_get_source_type(nullptr), SORVANE_SOURCE_TYPE_AUTO);
    // The list is compared as a whole, so both the order and the absence of further messages are
    // checked.
    EXPECT_EQ(log.criticals(),
              (Strings{"sorvane_source_item_get_path: assertion 'self != NULL' failed",
                       "sorvane_source_item_copy: assertion 'self != NULL' failed",
                       "sorvane_source_item_get_source_type: assertion 'path != NULL' failed"}));
}
