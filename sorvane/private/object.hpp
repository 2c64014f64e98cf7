// The GObject frame, written once, and the property-table helpers.
//
//   struct ParserFrame {
//       using Instance = SorvaneParser;
//       using Class = SorvaneParserClass;
//       using Private = SorvaneParserPrivate;          // a C++ struct, or void
//       static constexpr const char *type_name = "SorvaneParser";
//       static GType parent_type() noexcept { return G_TYPE_OBJECT; }
//       static void class_init(Class *klass) noexcept;   // optional: properties, vfuncs
//       static void init(Instance *self) noexcept;       // optional: public fields
//       static void finalize(Instance *self) noexcept;   // optional: release them
//       static constexpr GTypeFlags flags = G_TYPE_FLAG_FINAL; // optional
//   };
//   using Frame = sorvane::ObjectFrame<ParserFrame>;
//
// The private part is built by placement new when the instance is initialised and
// destroyed explicitly when it is finalised, before the parent's finalize runs; a
// zero-filled block never stands in for a constructed C++ object.
#pragma once

#include <new>
#include <type_traits>

#include <glib-object.h>

namespace sorvane {

template <typename F> class ObjectFrame {
public:
    using Instance = typename F::Instance;
    using Class = typename F::Class;
    using Private = typename F::Private;
    static constexpr bool has_private = !std::is_void_v<Private>;

    static GType type() noexcept {
        static gsize once = 0;
        if (g_once_init_enter(&once)) {
            GType id = g_type_register_static_simple(
                F::parent_type(), g_intern_static_string(F::type_name), sizeof(Class),
                reinterpret_cast<GClassInitFunc>(class_init), sizeof(Instance),
                reinterpret_cast<GInstanceInitFunc>(instance_init), type_flags());
            if constexpr (has_private) {
                static_assert(alignof(Private) <= 2 * sizeof(gsize),
                              "the private part must fit GLib's private-area alignment");
                private_offset = g_type_add_instance_private(id, sizeof(Private));
            }
            g_once_init_leave(&once, id);
        }
        return static_cast<GType>(once);
    }

    static Instance *create(GType object_type) noexcept {
        return static_cast<Instance *>(g_object_new(object_type, nullptr));
    }

    static GObjectClass *parent_class() noexcept { return parent_class_; }

private:
    // A frame may say `static constexpr GTypeFlags flags = G_TYPE_FLAG_FINAL;`.
    static constexpr GTypeFlags type_flags() noexcept {
        if constexpr (requires { F::flags; })
            return F::flags;
        else
            return GTypeFlags(0);
    }

    static inline gint private_offset = 0;
    static inline GObjectClass *parent_class_ = nullptr;

    static void class_init(Class *klass, gpointer) noexcept {
        parent_class_ = static_cast<GObjectClass *>(g_type_class_peek_parent(klass));
        if constexpr (has_private) g_type_class_adjust_private_offset(klass, &private_offset);
        G_OBJECT_CLASS(klass)->finalize = finalize;
        if constexpr (requires { F::class_init(klass); }) F::class_init(klass);
    }

    static void instance_init(Instance *self, gpointer) noexcept {
        if constexpr (has_private)
            self->priv = new (G_STRUCT_MEMBER_P(self, private_offset)) Private();
        if constexpr (requires { F::init(self); }) F::init(self);
    }

    static void finalize(GObject *object) noexcept {
        auto *self = reinterpret_cast<Instance *>(object);
        if constexpr (requires { F::finalize(self); }) F::finalize(self);
        if constexpr (has_private) self->priv->~Private();
        parent_class_->finalize(object);
    }
};

// Property specifications: name, nick and blurb are the property name, strings are
// static, defaults as the object frame gives them (0, false, null).
namespace props {

inline GParamFlags flags(bool writable) noexcept {
    return static_cast<GParamFlags>(G_PARAM_READABLE | (writable ? G_PARAM_WRITABLE : 0) |
                                    G_PARAM_STATIC_STRINGS);
}
inline GParamSpec *boolean(const char *name, bool writable) noexcept {
    return g_param_spec_boolean(name, name, name, FALSE, flags(writable));
}
inline GParamSpec *integer(const char *name, bool writable) noexcept {
    return g_param_spec_int(name, name, name, G_MININT32, G_MAXINT32, 0, flags(writable));
}
inline GParamSpec *string(const char *name, bool writable) noexcept {
    return g_param_spec_string(name, name, name, nullptr, flags(writable));
}
inline GParamSpec *object(const char *name, GType type, bool writable) noexcept {
    return g_param_spec_object(name, name, name, type, flags(writable));
}
inline GParamSpec *enumeration(const char *name, GType type, bool writable) noexcept {
    return g_param_spec_enum(name, name, name, type, 0, flags(writable));
}
inline GParamSpec *flag_set(const char *name, GType type, bool writable) noexcept {
    return g_param_spec_flags(name, name, name, type, 0, flags(writable));
}
// A fundamental class's own param-spec function, e.g. sorvane_param_spec_data_type.
using FundamentalSpecFn = GParamSpec *(*)(const gchar *, const gchar *, const gchar *, GType,
                                          GParamFlags);
inline GParamSpec *fundamental(const char *name, FundamentalSpecFn make, GType type,
                               bool writable) noexcept {
    return make(name, name, name, type, flags(writable));
}

} // namespace props

} // namespace sorvane
