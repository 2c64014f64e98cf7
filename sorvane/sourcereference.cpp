// A span of one source file: first and last line and column, 0 for an unset column.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/fundamental.hpp"
#include "private/sourcefile.hpp"
#include "private/sourcereference.hpp"

using namespace sorvane;


namespace {

struct SourceReferenceFrame {
    using Instance = SorvaneSourceReference;
    using Class = SorvaneSourceReferenceClass;
    using Private = SorvaneSourceReferencePrivate;
    static constexpr const char *type_name = "SorvaneSourceReference";
    static constexpr const char *type_macro = "SORVANE_TYPE_SOURCE_REFERENCE";

    static void finalize(SorvaneSourceReference *self) noexcept { self->priv->file = nullptr; }
};

using Frame = Fundamental<SourceReferenceFrame>;

} // namespace

SORVANE_FUNDAMENTAL_DEFINE(Frame, sorvane_source_reference, sorvane_, source_reference)

SorvaneSourceReference *sorvane_source_reference_construct(GType object_type) {
    return Frame::create(object_type);
}

SorvaneSourceReference *sorvane_source_reference_new(void) {
    return sorvane_source_reference_construct(SORVANE_TYPE_SOURCE_REFERENCE);
}

SorvaneSourceReference *sorvane::source_reference_new_span(SorvaneSourceFile *file, int first_line,
                                                           int first_column, int last_line,
                                                           int last_column) noexcept {
    SorvaneSourceReference *self = Frame::create(SORVANE_TYPE_SOURCE_REFERENCE);
    *self->priv = {file, first_line, last_line, first_column, last_column};
    return self;
}

SorvaneSourceFile *sorvane_source_reference_get_file(SorvaneSourceReference *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    return self->priv->file;
}

void sorvane_source_reference_set_file(SorvaneSourceReference *self, SorvaneSourceFile *value) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    self->priv->file = value;
}

#define SORVANE_SOURCE_REFERENCE_INT_FIELD(field)                                          \
    gint sorvane_source_reference_get_##field(SorvaneSourceReference *self) {             \
        SORVANE_RETURN_VAL_IF_FAIL(self != NULL, 0);                                       \
        return self->priv->field;                                                          \
    }                                                                                      \
    void sorvane_source_reference_set_##field(SorvaneSourceReference *self, gint value) { \
        SORVANE_RETURN_IF_FAIL(self != NULL);                                              \
        self->priv->field = value;                                                         \
    }

SORVANE_SOURCE_REFERENCE_INT_FIELD(first_line)
SORVANE_SOURCE_REFERENCE_INT_FIELD(last_line)
SORVANE_SOURCE_REFERENCE_INT_FIELD(first_column)
SORVANE_SOURCE_REFERENCE_INT_FIELD(last_column)

#undef SORVANE_SOURCE_REFERENCE_INT_FIELD

// Every column of the last line is inside: the end test looks at lines only. An unset
// column widens its end of the span to everything.
gboolean sorvane_source_reference_contains_position(SorvaneSourceReference *self, gint line,
                                                    gint column) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    return source_reference_contains_position(self, line, column);
}

// True when self is wider than child at either end. The position lookup applies it to two
// spans that both contain the cursor, where "wider at one end" is what it needs; equal
// spans give false.
gboolean sorvane_source_reference_contains_source_reference(SorvaneSourceReference *self,
                                                            SorvaneSourceReference *child) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, FALSE);
    SORVANE_RETURN_VAL_IF_FAIL(child != NULL, FALSE);
    const auto *s = self->priv;
    const auto *c = child->priv;
    bool starts_before = s->first_line < c->first_line ||
                         (s->first_line == c->first_line && s->first_column != 0 &&
                          c->first_column != 0 && s->first_column < c->first_column);
    bool ends_after = s->last_line > c->last_line ||
                      (s->last_line == c->last_line && s->last_column != 0 &&
                       c->last_column != 0 && s->last_column > c->last_column);
    return starts_before || ends_after;
}
