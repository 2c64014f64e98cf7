// The answer of one completion call: the ranked candidates and what the layer read
// before the cursor (the typed prefix and where it starts, the receiver of a member
// access).
#include "sorvane.h"

#include "private/check.hpp"
#include "private/completer.hpp"
#include "private/object.hpp"
#include "private/ref.hpp"

using namespace sorvane;

// completion_new fills these fields once and no function here rewrites the prefix or the receiver
// afterwards, so the strings the getters lend stay valid for as long as the object lives.
struct _SorvaneCompletionPrivate {
    GPtrArray *candidates = nullptr;  // owned, owns its elements
    std::string prefix;
    int prefix_column = 0;
    bool member_access = false;
    // Null means the call was no member access. For one, completion_new stores at least an empty
    // string, so the two cases can be told apart.
    GStr receiver;

    // Drops only this object's reference: a caller that took its own with g_ptr_array_ref keeps
    // the array and its candidates alive.
    ~_SorvaneCompletionPrivate() {
        if (candidates) g_ptr_array_unref(candidates);
    }
};

namespace {

// The values are the property ids and also the indexes into specs in class_init, so both must keep
// the same order: PROP_RECEIVER is 4, and specs[4] is "receiver". GObject reserves id 0, hence
// PROP_0 and the null first slot.
enum { PROP_0, PROP_PREFIX, PROP_PREFIX_COLUMN, PROP_IS_MEMBER_ACCESS, PROP_RECEIVER, N_PROPS };

void get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec) noexcept {
    auto *p = reinterpret_cast<SorvaneCompletion *>(object)->priv;
    switch (prop_id) {
    case PROP_PREFIX: g_value_set_string(value, p->prefix.c_str()); break;
    case PROP_PREFIX_COLUMN: g_value_set_int(value, p->prefix_column); break;
    case PROP_IS_MEMBER_ACCESS: g_value_set_boolean(value, p->member_access); break;
    case PROP_RECEIVER: g_value_set_string(value, p->receiver.get()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec); break;
    }
}

struct CompletionFrame {
    using Instance = SorvaneCompletion;
    using Class = SorvaneCompletionClass;
    using Private = SorvaneCompletionPrivate;
    static constexpr const char *type_name = "SorvaneCompletion";
    static constexpr GTypeFlags flags = G_TYPE_FLAG_FINAL;
    static GType parent_type() noexcept { return G_TYPE_OBJECT; }
    static void class_init(Class *klass) noexcept {
        auto *object_class = G_OBJECT_CLASS(klass);
        object_class->get_property = get_property;
        GParamSpec *specs[N_PROPS] = {
            nullptr,
            props::string("prefix", false),
            props::integer("prefix-column", false),
            props::boolean("is-member-access", false),
            props::string("receiver", false),
        };
        g_object_class_install_properties(object_class, N_PROPS, specs);
    }
};

using Frame = ObjectFrame<CompletionFrame>;

} // namespace

namespace sorvane::completer {

// Takes over the caller's reference to the candidates, which the caller must not drop afterwards.
// The prefix and receiver are copied, so the buffer they were read from may go once this returns.
SorvaneCompletion *completion_new(std::string_view prefix, int prefix_column, bool member_access,
                                  const char *receiver, GPtrArray *candidates) noexcept {
    SorvaneCompletion *self = Frame::create(Frame::type());
    SorvaneCompletionPrivate *p = self->priv;
    // An empty array stands in for a null one, so a valid completion has an array to lend, and
    // callers can loop over it without a null test.
    p->candidates = candidates ? candidates : g_ptr_array_new_with_free_func(g_object_unref);
    p->prefix.assign(prefix);
    p->prefix_column = prefix_column;
    p->member_access = member_access;
    // Without a member access the receiver argument is ignored, whatever it holds, and the field
    // stays null.
    if (member_access) p->receiver.reset(g_strdup(receiver ? receiver : ""));
    return self;
}

} // namespace sorvane::completer

GType sorvane_completion_get_type(void) { return Frame::type(); }

// The array is borrowed. To keep it beyond the completion, take a reference to it, or to the
// single candidates wanted.
GPtrArray *sorvane_completion_get_candidates(SorvaneCompletion *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION(self), nullptr);
    return self->priv->candidates;
}

const gchar *sorvane_completion_get_prefix(SorvaneCompletion *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION(self), nullptr);
    return self->priv->prefix.c_str();
}

// A failed check also gives 0, the same value as a prefix that starts at column 0.
gint sorvane_completion_get_prefix_column(SorvaneCompletion *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION(self), 0);
    return self->priv->prefix_column;
}

gboolean sorvane_completion_get_is_member_access(SorvaneCompletion *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION(self), FALSE);
    return self->priv->member_access;
}

const gchar *sorvane_completion_get_receiver(SorvaneCompletion *self) {
    SORVANE_RETURN_VAL_IF_FAIL(SORVANE_IS_COMPLETION(self), nullptr);
    return self->priv->receiver.get();
}
