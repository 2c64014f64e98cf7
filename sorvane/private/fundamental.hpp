// The reference-counted fundamental frame, written once.
//
// A class states only what is its own in a frame description:
//
//   struct SourceItemFrame {
//       using Instance = SorvaneSourceItem;
//       using Class = SorvaneSourceItemClass;
//       using Private = SorvaneSourceItemPrivate;   // or void
//       static constexpr const char *type_name = "SorvaneSourceItem";
//       static constexpr const char *type_macro = "SORVANE_TYPE_SOURCE_ITEM";
//       static void init(Instance *self) noexcept;      // optional: public fields
//       static void finalize(Instance *self) noexcept;  // optional: release them
//   };
//
// and SORVANE_FUNDAMENTAL_DEFINE stamps out the exported C names. The instance and class
// records have the shape valac gives its own fundamental classes (class pointer,
// ref_count, priv; class: base class then finalize), so a binding generated from
// introspection data treats ours the same way.
#pragma once

#include <new>
#include <type_traits>

#include <glib-object.h>
#include <gobject/gvaluecollector.h>

#include "check.hpp"

namespace sorvane {

// Registers a reference-counted GLib fundamental type for the class that F describes, and supplies
// its reference, GValue and parameter functions. GLib runs class_init before the first instance
// exists, then instance_init on new instances, which start with a count of one. References taken
// through ref are given back through unref, and the one that brings the count to zero finalizes
// the object and frees its memory. A GValue of the type owns a reference to its object or holds
// null, and the value functions keep that balance. The private offset and the registered type id
// are shared by all instances of one F.
template <typename F> class Fundamental {
public:
    using Instance = typename F::Instance;
    using Class = typename F::Class;
    using Private = typename F::Private;
    static constexpr bool has_private = !std::is_void_v<Private>;

    static GType type() noexcept {
        static gsize once = 0;
        if (g_once_init_enter(&once)) {
            // Static storage keeps the table alive for as long as the type. Both "p" formats say
            // that one pointer argument is collected, for setting a value and for reading it out.
            static const GTypeValueTable value_table = {
                value_init, value_free, value_copy, value_peek_pointer, "p",
                value_collect, "p", value_lcopy,
            };
            const GTypeInfo info = {
                sizeof(Class), nullptr, nullptr, class_init, nullptr, nullptr,
                sizeof(Instance), 0, instance_init, &value_table,
            };
            // Deep derivable lets subclasses be subclassed in turn; derivable alone would allow
            // one level.
            const GTypeFundamentalInfo fundamental_info = {static_cast<GTypeFundamentalFlags>(
                G_TYPE_FLAG_CLASSED | G_TYPE_FLAG_INSTANTIATABLE | G_TYPE_FLAG_DERIVABLE |
                G_TYPE_FLAG_DEEP_DERIVABLE)};
            GType id = g_type_register_fundamental(g_type_fundamental_next(), F::type_name, &info,
                                                   &fundamental_info, GTypeFlags(0));
            if constexpr (has_private) {
                // GLib aligns private areas to two gsize, so 16 bytes on a 64-bit platform; a
                // Private with alignas(32) would stop the build here.
                static_assert(alignof(Private) <= 2 * sizeof(gsize),
                              "the private part must fit GLib's private-area alignment");
                // Must come before the id is published below: once another thread sees the id it
                // may create an instance, and the private area has to be part of the layout by
                // then. The number returned is not yet the final offset; class_init adjusts it.
                private_offset = g_type_add_instance_private(id, sizeof(Private));
            }
            g_once_init_leave(&once, id);
        }
        return static_cast<GType>(once);
    }

    // Registers a subclass that adds no virtual functions. Its records may be given when
    // they add a field of their own (the `priv` pointer every instance carries).
    template <typename SubInstance = Instance, typename SubClass = Class>
    static GType register_subclass(const char *name) noexcept {
        static_assert(sizeof(SubInstance) >= sizeof(Instance) && sizeof(SubClass) >= sizeof(Class),
                      "a subclass record starts with its parent's");
        // The null entries are inherited behaviour: GLib copies the parent's class record,
        // finalize slot included, into the subclass's, runs the parent's instance_init on its
        // instances and uses the parent's value table.
        const GTypeInfo info = {
            sizeof(SubClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(SubInstance), 0,
            nullptr, nullptr,
        };
        // Calling type() registers the parent first if needed. There is no once guard here, so the
        // caller must register a given name only once and keep the id.
        return g_type_register_static(type(), name, &info, GTypeFlags(0));
    }

    // The new instance belongs to the caller, with a count of one set by instance_init. The type
    // passed may be this one or a subclass of it.
    static Instance *create(GType object_type) noexcept {
        return reinterpret_cast<Instance *>(g_type_create_instance(object_type));
    }

    static Private *priv(Instance *self) noexcept { return self->priv; }

    // The func argument is the exported C function's name, so that a failed check is reported
    // under the name the caller used. Returning the instance lets the call stand in an assignment.
    static gpointer ref(const char *func, gpointer instance) noexcept {
        if (G_UNLIKELY(instance == nullptr)) {
            SORVANE_FAIL_CHECK(func, "instance != NULL");
            return nullptr;
        }
        g_atomic_int_inc(&static_cast<Instance *>(instance)->ref_count);
        return instance;
    }

    static void unref(const char *func, gpointer instance) noexcept {
        if (G_UNLIKELY(instance == nullptr)) {
            SORVANE_FAIL_CHECK(func, "instance != NULL");
            return;
        }
        auto *self = static_cast<Instance *>(instance);
        // The decrement and the test are one atomic step, so of two threads dropping the last two
        // references just one sees zero: 2 becomes 1 for the first and 0 for the second, which
        // alone finalizes.
        if (g_atomic_int_dec_and_test(&self->ref_count)) {
            // Goes through the class slot rather than calling finalize directly, so a subclass
            // that overrides the slot is honoured. The memory is freed only afterwards, because
            // finalize still reads the instance and its private part.
            reinterpret_cast<Class *>(reinterpret_cast<GTypeInstance *>(self)->g_class)
                ->finalize(self);
            g_type_free_instance(reinterpret_cast<GTypeInstance *>(self));
        }
    }

    static GParamSpec *param_spec(const char *func, const char *name, const char *nick,
                                  const char *blurb, GType object_type,
                                  GParamFlags flags) noexcept {
        if (!g_type_is_a(object_type, type())) {
            fail(func, "g_type_is_a (object_type, %s)");
            return nullptr;
        }
        GParamSpec *spec = static_cast<GParamSpec *>(
            g_param_spec_internal(G_TYPE_PARAM_OBJECT, name, nick, blurb, flags));
        // Narrows the spec from the object parameter type's default, G_TYPE_OBJECT, to the type
        // asked for, which this frame's types do not derive from.
        spec->value_type = object_type;
        return spec;
    }

    // The pointer is borrowed: the value keeps its reference, so a caller that wants the object to
    // outlive the value must take its own.
    static gpointer value_get(const char *func, const GValue *value) noexcept {
        if (!G_TYPE_CHECK_VALUE_TYPE(value, type())) {
            fail(func, "G_TYPE_CHECK_VALUE_TYPE (value, %s)");
            return nullptr;
        }
        return value->data[0].v_pointer;
    }

    // set takes a new reference; take adopts the caller's.
    static void value_store(const char *func, GValue *value, gpointer v_object,
                            bool take) noexcept {
        if (!G_TYPE_CHECK_VALUE_TYPE(value, type())) {
            fail(func, "G_TYPE_CHECK_VALUE_TYPE (value, %s)");
            return;
        }
        // The old object is released last. Setting a value to the object it already holds, with a
        // count of 1, goes to 2 and back to 1; releasing first would reach 0 and free the object
        // about to be stored. A failed check returns before anything is changed.
        gpointer old = value->data[0].v_pointer;
        if (v_object) {
            if (!G_TYPE_CHECK_INSTANCE_TYPE(v_object, type())) {
                fail(func, "G_TYPE_CHECK_INSTANCE_TYPE (v_object, %s)");
                return;
            }
            // The value may be declared for a subclass, so being an instance of the base type is
            // not enough: a plain base instance is refused by a value of a subclass type.
            if (!g_value_type_compatible(G_TYPE_FROM_INSTANCE(v_object), G_VALUE_TYPE(value))) {
                SORVANE_FAIL_CHECK(func, "g_value_type_compatible (G_TYPE_FROM_INSTANCE "
                                         "(v_object), G_VALUE_TYPE (value))");
                return;
            }
            value->data[0].v_pointer = take ? v_object : do_ref(v_object);
        } else {
            value->data[0].v_pointer = nullptr;
        }
        if (old) do_unref(old);
    }

private:
    static inline gint private_offset = 0;

    // GLib calls the value table's functions itself, so there is no exported function name to
    // report; the type name takes its place.
    static gpointer do_ref(gpointer p) noexcept { return ref(F::type_name, p); }
    static void do_unref(gpointer p) noexcept { unref(F::type_name, p); }

    // Check texts name the class's type macro, as the C code a caller reads would.
    static void fail(const char *func, const char *pattern) noexcept {
        // The pattern must hold exactly one %s. With the data type's frame, the parameter check
        // reads "g_type_is_a (object_type, SORVANE_TYPE_DATA_TYPE)".
        char *text = g_strdup_printf(pattern, F::type_macro);
        SORVANE_FAIL_CHECK(func, text);
        g_free(text);
    }

    static void class_init(gpointer klass, gpointer) noexcept {
        // Turns the number from registration into the real distance from the instance pointer to
        // its private area. instance_init depends on it to find where to build Private.
        if constexpr (has_private) g_type_class_adjust_private_offset(klass, &private_offset);
        static_cast<Class *>(klass)->finalize = finalize;
    }

    // GLib hands over zeroed memory but knows nothing of C++ constructors, so Private is built in
    // place in the area GLib reserved. The optional init hook runs last and can rely on both priv
    // and the count.
    static void instance_init(GTypeInstance *instance, gpointer) noexcept {
        auto *self = reinterpret_cast<Instance *>(instance);
        if constexpr (has_private)
            self->priv = new (G_STRUCT_MEMBER_P(self, private_offset)) Private();
        self->ref_count = 1;
        if constexpr (requires { F::init(self); }) F::init(self);
    }

    // Undoes instance_init in reverse: the hook runs while Private is still alive, then the
    // destructor is called by hand. Nothing is deleted here, since the private area is part of the
    // block that unref frees.
    static void finalize(Instance *self) noexcept {
        if constexpr (requires { F::finalize(self); }) F::finalize(self);
        if constexpr (has_private) self->priv->~Private();
    }

    static void value_init(GValue *value) noexcept { value->data[0].v_pointer = nullptr; }
    static void value_free(GValue *value) noexcept {
        if (value->data[0].v_pointer) do_unref(value->data[0].v_pointer);
    }
    // GLib passes a destination with no content to release, so it is simply overwritten. The copy
    // holds its own reference, and both values can be unset independently.
    static void value_copy(const GValue *src, GValue *dest) noexcept {
        dest->data[0].v_pointer =
            src->data[0].v_pointer ? do_ref(src->data[0].v_pointer) : nullptr;
    }
    static gpointer value_peek_pointer(const GValue *value) noexcept {
        return value->data[0].v_pointer;
    }
    // Fills a value from a variable argument, as g_object_set does. Null means success; a returned
    // string is an error message that passes to the caller. A null object is accepted and stored
    // as null.
    static gchar *value_collect(GValue *value, guint, GTypeCValue *collect_values,
                                guint) noexcept {
        gpointer object = collect_values[0].v_pointer;
        if (!object) {
            value->data[0].v_pointer = nullptr;
            return nullptr;
        }
        auto *instance = static_cast<GTypeInstance *>(object);
        // Checked first because reading the instance's type in the next test goes through its
        // class pointer.
        if (instance->g_class == nullptr)
            return g_strconcat("invalid unclassed object pointer for value type `",
                               G_VALUE_TYPE_NAME(value), "'", nullptr);
        if (!g_value_type_compatible(G_TYPE_FROM_INSTANCE(object), G_VALUE_TYPE(value)))
            return g_strconcat("invalid object type `", g_type_name(G_TYPE_FROM_INSTANCE(object)),
                               "' for value type `", G_VALUE_TYPE_NAME(value), "'", nullptr);
        value->data[0].v_pointer = do_ref(object);
        return nullptr;
    }
    // The reverse of collecting: writes the object to the caller's variable, whose address is the
    // argument. With G_VALUE_NOCOPY_CONTENTS the caller gets a borrowed pointer; without it, a new
    // reference that the caller must release.
    static gchar *value_lcopy(const GValue *value, guint, GTypeCValue *collect_values,
                              guint collect_flags) noexcept {
        auto **object_p = static_cast<gpointer *>(collect_values[0].v_pointer);
        if (!object_p)
            return g_strdup_printf("value location for `%s' passed as NULL",
                                   G_VALUE_TYPE_NAME(value));
        if (!value->data[0].v_pointer)
            *object_p = nullptr;
        else if (collect_flags & G_VALUE_NOCOPY_CONTENTS)
            *object_p = value->data[0].v_pointer;
        else
            *object_p = do_ref(value->data[0].v_pointer);
        return nullptr;
    }
};

} // namespace sorvane

// The exported names of one fundamental class. `prefix` names the type functions
// (sorvane_data_type_get_type, _ref, _unref), `vprefix` and `vname` the value and
// parameter functions (sorvane_value_set_data_type, sorvane_param_spec_data_type).
#define SORVANE_FUNDAMENTAL_DEFINE(Frame, prefix, vprefix, vname)                       \
    GType prefix##_get_type(void) { return Frame::type(); }                            \
    gpointer prefix##_ref(gpointer instance) { return Frame::ref(__func__, instance); } \
    void prefix##_unref(gpointer instance) { Frame::unref(__func__, instance); }       \
    GParamSpec *vprefix##param_spec_##vname(const gchar *name, const gchar *nick,      \
                                            const gchar *blurb, GType object_type,     \
                                            GParamFlags flags) {                       \
        return Frame::param_spec(__func__, name, nick, blurb, object_type, flags);     \
    }                                                                                  \
    void vprefix##value_set_##vname(GValue *value, gpointer v_object) {                \
        Frame::value_store(__func__, value, v_object, false);                          \
    }                                                                                  \
    void vprefix##value_take_##vname(GValue *value, gpointer v_object) {               \
        Frame::value_store(__func__, value, v_object, true);                           \
    }                                                                                  \
    gpointer vprefix##value_get_##vname(const GValue *value) {                         \
        return Frame::value_get(__func__, value);                                      \
    }
