// The class frames: enumerations, the fundamental value table and reference counting.
#include <gtest/gtest.h>

#include <gobject/gvaluecollector.h>
#include <sorvane/sorvane.h>

#include "logcapture.hpp"

// Each row pairs an enum type with one of its values, and the loop expects the GType system to
// return exactly that name and nick. Renumbering or renaming a listed member fails here, because
// the number, the full name and the nick are all checked.
TEST(Enumerations, RegisteredWithNamesAndNicks) {
    struct Case {
        GType type;
        const char *type_name;
        int value;
        const char *name;
        const char *nick;
    } cases[] = {
        {SORVANE_TYPE_MEMBER_TYPE, "SorvaneMemberType", 0, "SORVANE_MEMBER_TYPE_NONE", "none"},
        {SORVANE_TYPE_MEMBER_TYPE, "SorvaneMemberType", 22, "SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE", "scoped-code-node"},
        {SORVANE_TYPE_MEMBER_TYPE, "SorvaneMemberType", 4, "SORVANE_MEMBER_TYPE_ENUM_VALUE", "enum-value"},
        {SORVANE_TYPE_COMPARE_MODE, "SorvaneCompareMode", 1, "SORVANE_COMPARE_MODE_START_WITH", "start-with"},
        {SORVANE_TYPE_CASE_SENSITIVENESS, "SorvaneCaseSensitiveness", 2, "SORVANE_CASE_SENSITIVENESS_AUTO", "auto"},
        {SORVANE_TYPE_LOOKUP_MODE, "SorvaneLookupMode", 0, "SORVANE_LOOKUP_MODE_Symbol", "symbol"},
        {SORVANE_TYPE_LOOKUP_MODE, "SorvaneLookupMode", 1, "SORVANE_LOOKUP_MODE_Type", "type"},
        {SORVANE_TYPE_SOURCE_TYPE, "SorvaneSourceType", 3, "SORVANE_SOURCE_TYPE_VAPI", "vapi"},
        {SORVANE_TYPE_SOURCE_TYPE, "SorvaneSourceType", 4, "SORVANE_SOURCE_TYPE_UNKNOWN", "unknown"},
    };
    for (const Case &c : cases) {
        // The assertion comes before the class is cast to GEnumClass, since that cast is only
        // valid for an enum type.
        ASSERT_TRUE(G_TYPE_IS_ENUM(c.type)) << c.type_name;
        EXPECT_STREQ(g_type_name(c.type), c.type_name);
        GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(c.type));
        GEnumValue *v = g_enum_get_value(klass, c.value);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_STREQ(v->value_name, c.name);
        EXPECT_STREQ(v->value_nick, c.nick);
        // The reference is dropped after the string checks because v points into the class's own
        // value table.
        g_type_class_unref(klass);
    }
    GEnumClass *members = static_cast<GEnumClass *>(g_type_class_ref(SORVANE_TYPE_MEMBER_TYPE));
    // The count catches a member added or removed without a row above: values 0 to 22 make 23
    // entries.
    EXPECT_EQ(members->n_values, 23u);
    g_type_class_unref(members);
}

// The "any" rows are masks of the lower bits: 15 is 1|2|4|8 and 7 is 1|2|4.
TEST(Enumerations, FlagsAreSingleBitsWithAnyMasks) {
    struct Case {
        GType type;
        const char *type_name;
        unsigned value;
        const char *nick;
    } cases[] = {
        {SORVANE_TYPE_SYMBOL_ACCESSIBILITY, "SorvaneSymbolAccessibility", 1, "private"},
        {SORVANE_TYPE_SYMBOL_ACCESSIBILITY, "SorvaneSymbolAccessibility", 8, "public"},
        {SORVANE_TYPE_SYMBOL_ACCESSIBILITY, "SorvaneSymbolAccessibility", 15, "any"},
        {SORVANE_TYPE_MEMBER_BINDING, "SorvaneMemberBinding", 4, "static"},
        {SORVANE_TYPE_MEMBER_BINDING, "SorvaneMemberBinding", 7, "any"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(G_TYPE_IS_FLAGS(c.type));
        EXPECT_STREQ(g_type_name(c.type), c.type_name);
        GFlagsClass *klass = static_cast<GFlagsClass *>(g_type_class_ref(c.type));
        // The lookup goes by nick because a flags lookup by value returns the first entry whose
        // bits are contained in it, so 15 could match a single-bit entry before "any".
        GFlagsValue *v = g_flags_get_value_by_nick(klass, c.nick);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->value, c.value);
        g_type_class_unref(klass);
    }
}

// The fundamental frame is one template; the source item stands for every class in it.
TEST(FundamentalFrame, RegisteredAsDeepDerivableFundamental) {
    GType type = SORVANE_TYPE_SOURCE_ITEM;
    EXPECT_STREQ(g_type_name(type), "SorvaneSourceItem");
    EXPECT_TRUE(G_TYPE_IS_FUNDAMENTAL(type));
    EXPECT_TRUE(G_TYPE_IS_CLASSED(type));
    EXPECT_TRUE(G_TYPE_IS_INSTANTIATABLE(type));
    EXPECT_TRUE(G_TYPE_IS_DERIVABLE(type));
    // Deep derivable means that subclasses can themselves be subclassed, not just the root type.
    EXPECT_TRUE(G_TYPE_IS_DEEP_DERIVABLE(type));
    GTypeValueTable *table = g_type_value_table_peek(type);
    ASSERT_NE(table, nullptr);
    // The format "p" says that one pointer argument is consumed, which is why the collect and
    // copy-out calls in CollectAndCopyOut pass a count of 1.
    EXPECT_STREQ(table->collect_format, "p");
    EXPECT_STREQ(table->lcopy_format, "p");
}

TEST(FundamentalFrame, RefCountingIsExact) {
    SorvaneSourceItem *item = sorvane_source_item_new("a.vala", SORVANE_SOURCE_TYPE_AUTO);
    EXPECT_EQ(item->ref_count, 1);
    // Ref returns its argument, so it can be used inline where a new reference is handed over.
    EXPECT_EQ(sorvane_source_item_ref(item), item);
    EXPECT_EQ(item->ref_count, 2);
    sorvane_source_item_unref(item);
    EXPECT_EQ(item->ref_count, 1);
    sorvane_source_item_unref(item); // finalizes; ASan would catch a second run
}

TEST(FundamentalFrame, ValueFunctionsAndTable) {
    SorvaneSourceItem *item = sorvane_source_item_new("a.vala", SORVANE_SOURCE_TYPE_AUTO);
    GValue a = G_VALUE_INIT, b = G_VALUE_INIT;
    g_value_init(&a, SORVANE_TYPE_SOURCE_ITEM);
    // A freshly initialised value holds no instance, so the getter gives null rather than failing.
    EXPECT_EQ(sorvane_value_get_source_item(&a), nullptr);
    // Set adds the value's own reference, taking the count from 1 to 2, while the caller keeps its
    // own. The getter only lends the pointer, so the count is still 2 before the copy below.
    sorvane_value_set_source_item(&a, item);
    EXPECT_EQ(item->ref_count, 2);
    EXPECT_EQ(sorvane_value_get_source_item(&a), item);

    g_value_init(&b, SORVANE_TYPE_SOURCE_ITEM);
    g_value_copy(&a, &b);
    EXPECT_EQ(item->ref_count, 3);
    // Each unset releases one reference, 3 to 1, and zeroes the GValue, which is what allows a to
    // be initialised again below.
    g_value_unset(&a);
    g_value_unset(&b);
    EXPECT_EQ(item->ref_count, 1);

    g_value_init(&a, SORVANE_TYPE_SOURCE_ITEM);
    // Take adopts the reference passed in: the inline ref raises the count to 2 and take adds
    // nothing. With set here instead, the count would be 3 and one reference would leak.
    sorvane_value_take_source_item(&a, sorvane_source_item_ref(item));
    EXPECT_EQ(item->ref_count, 2);
    // Setting null releases the held instance and leaves the value empty, so the later unset has
    // nothing to drop.
    sorvane_value_set_source_item(&a, nullptr);
    EXPECT_EQ(item->ref_count, 1);
    g_value_unset(&a);
    sorvane_source_item_unref(item);
}

// Three calls get a wrong type and must each log a critical and back out. The text includes the
// type macro as written in the check, so changing that expression changes the expected message.
TEST(FundamentalFrame, ValueChecksNameTheTypeMacro) {
    LogCapture log;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_INT);
    EXPECT_EQ(sorvane_value_get_source_item(&v), nullptr);
    SorvaneSourceItem *item = sorvane_source_item_new("a.vala", SORVANE_SOURCE_TYPE_AUTO);
    GValue s = G_VALUE_INIT;
    g_value_init(&s, G_TYPE_STRING);
    sorvane_value_set_source_item(&s, item);
    EXPECT_EQ(sorvane_param_spec_source_item("x", "x", "x", G_TYPE_OBJECT, G_PARAM_READABLE), nullptr);
    // The whole list is compared, so order matters and an extra critical fails the test too.
    EXPECT_EQ(log.criticals(),
              (std::vector<std::string>{
                  "sorvane_value_get_source_item: assertion 'G_TYPE_CHECK_VALUE_TYPE (value, "
                  "SORVANE_TYPE_SOURCE_ITEM)' failed",
                  "sorvane_value_set_source_item: assertion 'G_TYPE_CHECK_VALUE_TYPE (value, "
                  "SORVANE_TYPE_SOURCE_ITEM)' failed",
                  "sorvane_param_spec_source_item: assertion 'g_type_is_a (object_type, "
                  "SORVANE_TYPE_SOURCE_ITEM)' failed",
              }));
    // The rejected set must not have taken a reference.
    EXPECT_EQ(item->ref_count, 1);
    g_value_unset(&s);
    sorvane_source_item_unref(item);
}

// The table functions are called directly, as GLib does when it moves values through variable
// arguments. Null means success; otherwise they return an error string that the caller frees.
TEST(FundamentalFrame, CollectAndCopyOut) {
    SorvaneSourceItem *item = sorvane_source_item_new("a.vala", SORVANE_SOURCE_TYPE_AUTO);
    GTypeValueTable *table = g_type_value_table_peek(SORVANE_TYPE_SOURCE_ITEM);
    GValue v = G_VALUE_INIT;
    g_value_init(&v, SORVANE_TYPE_SOURCE_ITEM);

    GTypeCValue cv;
    cv.v_pointer = nullptr;
    EXPECT_EQ(table->collect_value(&v, 1, &cv, 0), nullptr);
    EXPECT_EQ(sorvane_value_get_source_item(&v), nullptr);

    // An instance of another type is refused with the joined error text.
    SorvaneParser *parser = sorvane_parser_new();
    // The parser is a valid instance of an unrelated type, so the refusal comes from the type
    // check and not from a bad pointer.
    cv.v_pointer = parser;
    char *error = table->collect_value(&v, 1, &cv, 0);
    EXPECT_STREQ(error, "invalid object type `SorvaneParser' for value type `SorvaneSourceItem'");
    g_free(error);
    g_object_unref(parser);

    cv.v_pointer = item;
    EXPECT_EQ(table->collect_value(&v, 1, &cv, 0), nullptr);
    // Collecting without flags takes a reference for the value, 1 to 2.
    EXPECT_EQ(item->ref_count, 2);

    gpointer out = nullptr;
    // For copying out, the argument is the address of the caller's variable, not the instance
    // itself.
    cv.v_pointer = &out;
    EXPECT_EQ(table->lcopy_value(&v, 1, &cv, 0), nullptr);
    EXPECT_EQ(out, item);
    // The three references belong to the local variable, the value and out, so out needs its own
    // unref.
    EXPECT_EQ(item->ref_count, 3);
    sorvane_source_item_unref(out);
    // With G_VALUE_NOCOPY_CONTENTS the pointer is lent without a reference. The count stays at 2,
    // and unreferencing out again would take away a reference owned elsewhere.
    EXPECT_EQ(table->lcopy_value(&v, 1, &cv, G_VALUE_NOCOPY_CONTENTS), nullptr);
    EXPECT_EQ(item->ref_count, 2);

    cv.v_pointer = nullptr;
    error = table->lcopy_value(&v, 1, &cv, 0);
    EXPECT_STREQ(error, "value location for `SorvaneSourceItem' passed as NULL");
    g_free(error);

    g_value_unset(&v);
    EXPECT_EQ(item->ref_count, 1);
    sorvane_source_item_unref(item);
}

TEST(FundamentalFrame, ParamSpecCarriesTheValueType) {
    GParamSpec *spec = sorvane_param_spec_source_item("item", "item", "item",
                                                      SORVANE_TYPE_SOURCE_ITEM, G_PARAM_READABLE);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(G_PARAM_SPEC_VALUE_TYPE(spec), SORVANE_TYPE_SOURCE_ITEM);
    // A new param spec starts with a floating reference. Sinking it makes that reference ours, so
    // the unref that follows frees the spec.
    g_param_spec_ref_sink(spec);
    g_param_spec_unref(spec);
}

TEST(Logging, TraceAndLogMessage) {
    LogCapture log;
    sorvane_utils_trace("engine %s: %d", "e1", 3);
    auto records = log.records();
    // This must stop the test on a mismatch, because the checks below index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].domain, "Sorvane");
    EXPECT_EQ(records[0].level, G_LOG_LEVEL_INFO);
    EXPECT_EQ(records[0].message, "engine e1: 3");
}
