// The outcome of parsing one source: the code context with its syntax tree and the
// diagnostics, formatted one line each.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/derived.hpp"
#include "private/list.hpp"
#include "private/parser-limits.hpp"
#include "private/ref.hpp"

using namespace sorvane;

namespace {

// Makes the result a subclass of libvala's report, so that it can be handed over wherever a report
// is expected and collects what passes through it. Notes, warnings and errors each enter through a
// class slot set in class_init, and all three end in record(), which runs the parent's slot before
// it adds a line to the matching list. The instance holds its lists from init to finalize.
struct ParseResultFrame {
    using Instance = SorvaneParseResult;
    using Class = SorvaneParseResultClass;
    using Private = void;
    using ParentInstance = ValaReport;
    using ParentClass = ValaReportClass;
    static constexpr const char *type_name = "SorvaneParseResult";
    static GType parent_type() noexcept { return VALA_TYPE_REPORT; }

    static void class_init(SorvaneParseResultClass *klass) noexcept;

    // The lists must exist before the first diagnostic arrives, because record() adds to them
    // without a null check.
    static void init(SorvaneParseResult *self) noexcept {
        self->warnings = new_string_list();
        self->errors = new_string_list();
        self->notes = new_string_list();
    }

    static void finalize(SorvaneParseResult *self) noexcept {
        list_clear(self->warnings);
        list_clear(self->errors);
        list_clear(self->notes);
        g_free(self->source_path);
        // A result can end without ever having had a context; g_free accepts null, but this unref
        // does not.
        if (self->context) vala_code_context_unref(self->context);
    }
};

using Frame = DerivedFrame<ParseResultFrame>;

using ReportSlot = void (*)(ValaReport *, ValaSourceReference *, const gchar *);

// Chains to libvala's report (its counting and its own output), then records the
// diagnostic when it has a place in a source.
void record(const char *func, ReportSlot inherited, ValaReport *base, ValaSourceReference *source,
            const gchar *message, ValaList *SorvaneParseResult::*list, const char *format) {
    // Tested before chaining, so a null message is neither counted by libvala nor recorded.
    if (G_UNLIKELY(message == nullptr)) {
        SORVANE_FAIL_CHECK(func, "message != NULL");
        return;
    }
    inherited(base, source, message);
    // Such a diagnostic has already gone through the parent, so the lists can hold fewer entries
    // than libvala counted.
    if (!source) return;
    auto *self = reinterpret_cast<SorvaneParseResult *>(base);
    GStr where(vala_source_reference_to_string(source));
    // With the place "a.vala:3.5-3.9" and the message "bad", an error becomes "a.vala:3.5-3.9:
    // error: bad" plus a newline. The message is an argument, so percent signs in it stay literal.
    GStr line(g_strdup_printf(format, where.get(), message));
    list_add(self->*list, line.get());
}

void parse_result_note(ValaReport *base, ValaSourceReference *source, const gchar *message) noexcept {
    // The slot comes from the parent class; vala_report_note on this instance would dispatch back
    // here and recurse.
    record("sorvane_parse_result_real_note", Frame::parent_class()->note, base, source, message,
           &SorvaneParseResult::notes, "%s: note: %s\n");
}
void parse_result_warn(ValaReport *base, ValaSourceReference *source, const gchar *message) noexcept {
    record("sorvane_parse_result_real_warn", Frame::parent_class()->warn, base, source, message,
           &SorvaneParseResult::warnings, "%s: warning: %s\n");
}
void parse_result_err(ValaReport *base, ValaSourceReference *source, const gchar *message) noexcept {
    // First, before anything of ours holds a resource: it may not return.
    parser_limits::note_error(source);
    record("sorvane_parse_result_real_err", Frame::parent_class()->err, base, source, message,
           &SorvaneParseResult::errors, "%s: error: %s\n");
}

void ParseResultFrame::class_init(SorvaneParseResultClass *klass) noexcept {
    auto *report = reinterpret_cast<ValaReportClass *>(klass);
    report->note = parse_result_note;
    report->warn = parse_result_warn;
    report->err = parse_result_err;
}

} // namespace

GType sorvane_parse_result_get_type(void) { return Frame::type(); }

// Takes the type so that a subclass can chain up with its own.
SorvaneParseResult *sorvane_parse_result_construct(GType object_type) {
    return reinterpret_cast<SorvaneParseResult *>(vala_report_construct(object_type));
}

SorvaneParseResult *sorvane_parse_result_new(void) {
    return sorvane_parse_result_construct(SORVANE_TYPE_PARSE_RESULT);
}
