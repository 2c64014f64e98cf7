// The frame of our subclasses of libvala's fundamental classes (ValaReport,
// ValaCodeVisitor), written once.
//
//   struct ParseResultFrame {
//       using Instance = SorvaneParseResult;
//       using Class = SorvaneParseResultClass;
//       using Private = void;                   // or a C++ struct
//       using ParentInstance = ValaReport;
//       using ParentClass = ValaReportClass;
//       static constexpr const char *type_name = "SorvaneParseResult";
//       static GType parent_type() noexcept { return VALA_TYPE_REPORT; }
//       static void class_init(Class *klass) noexcept;  // optional: override slots
//       static void init(Instance *self) noexcept;      // optional
//       static void finalize(Instance *self) noexcept;  // optional
//   };
//
// Instances are created with the parent's construct function (vala_report_construct,
// vala_code_visitor_construct), which runs our instance initialisation.
#pragma once

#include <new>
#include <type_traits>

#include <glib-object.h>

namespace sorvane {

template <typename F> class DerivedFrame {
public:
    using Instance = typename F::Instance;
    using Class = typename F::Class;
    using Private = typename F::Private;
    using ParentInstance = typename F::ParentInstance;
    using ParentClass = typename F::ParentClass;
    static constexpr bool has_private = !std::is_void_v<Private>;

    static GType type() noexcept {
        static gsize once = 0;
        if (g_once_init_enter(&once)) {
            const GTypeInfo info = {
                sizeof(Class), nullptr, nullptr, class_init, nullptr, nullptr,
                sizeof(Instance), 0, instance_init, nullptr,
            };
            GType id = g_type_register_static(F::parent_type(), F::type_name, &info, GTypeFlags(0));
            if constexpr (has_private) {
                static_assert(alignof(Private) <= 2 * sizeof(gsize),
                              "the private part must fit GLib's private-area alignment");
                private_offset = g_type_add_instance_private(id, sizeof(Private));
            }
            g_once_init_leave(&once, id);
        }
        return static_cast<GType>(once);
    }

    // The parent's implementation of a virtual function, for chaining up.
    static ParentClass *parent_class() noexcept { return parent_class_; }

private:
    static inline gint private_offset = 0;
    static inline ParentClass *parent_class_ = nullptr;

    static void class_init(gpointer klass, gpointer) noexcept {
        parent_class_ = static_cast<ParentClass *>(g_type_class_peek_parent(klass));
        if constexpr (has_private) g_type_class_adjust_private_offset(klass, &private_offset);
        static_cast<ParentClass *>(klass)->finalize = finalize;
        if constexpr (requires { F::class_init(static_cast<Class *>(klass)); })
            F::class_init(static_cast<Class *>(klass));
    }

    static void instance_init(GTypeInstance *instance, gpointer) noexcept {
        auto *self = reinterpret_cast<Instance *>(instance);
        if constexpr (has_private)
            self->priv = new (G_STRUCT_MEMBER_P(self, private_offset)) Private();
        if constexpr (requires { F::init(self); }) F::init(self);
    }

    static void finalize(ParentInstance *parent) noexcept {
        auto *self = reinterpret_cast<Instance *>(parent);
        if constexpr (requires { F::finalize(self); }) F::finalize(self);
        if constexpr (has_private) self->priv->~Private();
        parent_class_->finalize(parent);
    }
};

} // namespace sorvane
