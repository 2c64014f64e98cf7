// Turns one source item into a syntax tree with libvala's grammars, without semantic
// analysis.
#include "sorvane.h"

#include "private/check.hpp"
#include <cstring>

#include <glib/gstdio.h>

#include "private/context.hpp"
#include "private/list.hpp"
#include "private/object.hpp"
#include "private/parser-limits.hpp"
#include "private/ref.hpp"

using namespace sorvane;

struct _SorvaneParserPrivate {
    Ref<ValaCodeContext> context;
    // Not owned: the caller keeps the item alive until parsing has ended.
    SorvaneSourceItem *source = nullptr;
};

namespace {

struct ParserFrame {
    using Instance = SorvaneParser;
    using Class = SorvaneParserClass;
    using Private = SorvaneParserPrivate;
    static constexpr const char *type_name = "SorvaneParser";
    static GType parent_type() noexcept { return G_TYPE_OBJECT; }
};

using Frame = ObjectFrame<ParserFrame>;

void sorvane_parser_add_source_item(SorvaneParser *self, SorvaneSourceItem *source_item) noexcept {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(source_item != NULL);
    ValaCodeContext *context = self->priv->context.get();
    const char *path = sorvane_source_item_get_path(source_item);

    if (source_item->content == nullptr && (path == nullptr || !g_file_test(path, G_FILE_TEST_EXISTS))) {
        g_warning("parser:45: file %s not exists", path ? path : "(null)");
        return;
    }
    if (source_item->content != nullptr && source_item->content[0] == '\0') return;
    if (path == nullptr) {
        // A buffer needs a name: the code model lists every source under its path.
        g_warning("parser:48: a source item with content but no path cannot be parsed");
        return;
    }

    ValaSourceFileType file_type = source_item->source_type == SORVANE_SOURCE_TYPE_VAPI
                                       ? VALA_SOURCE_FILE_TYPE_PACKAGE
                                       : VALA_SOURCE_FILE_TYPE_SOURCE;
    auto source_file =
        adopt(vala_source_file_new(context, file_type, path, source_item->content, FALSE));
    auto glib = adopt(vala_unresolved_symbol_new(nullptr, "GLib", nullptr));
    auto using_directive = adopt(
        vala_using_directive_new(reinterpret_cast<ValaSymbol *>(glib.get()), nullptr));
    if (!source_item->is_glib)
        vala_namespace_add_using_directive(vala_code_context_get_root(context),
                                           using_directive.get());
    vala_code_context_add_source_file(context, source_file.get());
    if (!source_item->is_glib)
        vala_source_file_add_using_directive(source_file.get(), using_directive.get());
}

} // namespace

GType sorvane_parser_get_type(void) { return Frame::type(); }

SorvaneParser *sorvane_parser_construct(GType object_type) { return Frame::create(object_type); }

SorvaneParser *sorvane_parser_new(void) { return sorvane_parser_construct(SORVANE_TYPE_PARSER); }

SorvaneParser *sorvane_parser_construct_with_source(GType object_type,
                                                    SorvaneSourceItem *source_item) {
    SORVANE_RETURN_VAL_IF_FAIL(source_item != NULL, nullptr);
    SorvaneParser *self = Frame::create(object_type);
    self->priv->context = adopt(vala_code_context_new());
    sorvane_parser_add_source_item(self, source_item);
    self->priv->source = source_item;
    return self;
}

SorvaneParser *sorvane_parser_new_with_source(SorvaneSourceItem *source_item) {
    return sorvane_parser_construct_with_source(SORVANE_TYPE_PARSER, source_item);
}

namespace {

size_t input_length(SorvaneSourceItem *source) noexcept {
    if (source->content) return strlen(source->content);
    GStatBuf buf;
    const char *path = sorvane_source_item_get_path(source);
    return path && g_stat(path, &buf) == 0 ? size_t(buf.st_size) : 0;
}

void report_too_deep(SorvaneParseResult *result, ValaSourceFile *file,
                     const parser_limits::Fault &fault, const char *message) noexcept {
    ValaSourceLocation where = {nullptr, fault.line, fault.column};
    auto sr = adopt(vala_source_reference_new(file, &where, &where));
    vala_report_err(reinterpret_cast<ValaReport *>(result), sr.get(), message);
}

ValaSourceFile *first_file(ValaCodeContext *context) noexcept {
    ValaList *files = vala_code_context_get_source_files(context);
    return list_size(files) > 0 ? list_at<ValaSourceFile>(files, 0) : nullptr;
}

// Runs on the large-stack thread: libvala's parse, and the freeing of a tree too deep
// for anyone else to walk.
void parse_guarded(SorvaneParser *self, SorvaneSourceItem *source,
                   SorvaneParseResult *result) noexcept {
    Ref<ValaCodeContext> dropped;
    {
        ValaCodeContext *context = self->priv->context.get();
        ContextScope current(context);
        vala_code_context_set_assert(context, FALSE);
        vala_code_context_set_checking(context, FALSE);
        vala_code_context_set_experimental(context, FALSE);
        vala_code_context_set_experimental_non_null(context, FALSE);
        vala_code_context_set_compile_only(context, TRUE);
        vala_code_context_set_report(context, reinterpret_cast<ValaReport *>(result));
        // Sets the profile and defines "GOBJECT"; adds no standard packages. A fresh
        // context already defines VALA_0_2 ... VALA_0_56 and GLIB_2_16 ... GLIB_2_48.
        vala_code_context_set_target_profile(context, VALA_PROFILE_GOBJECT, FALSE);

        bool parse = true;
        if (ValaSourceFile *file = first_file(context)) {
            // The text libvala is about to read; null when the file cannot be read,
            // which libvala has just reported.
            const char *text = vala_source_file_get_mapped_contents(file);
            auto fault = parser_limits::scan_brackets(text, text ? vala_source_file_get_mapped_length(file) : 0);
            if (!text) {
                parse = false;
            } else if (fault.found) {
                GStr message(g_strdup_printf("too deeply nested: more than %d levels of brackets",
                                             parser_limits::kMaxBracketNesting));
                report_too_deep(result, file, fault, message.get());
                parse = false;
            }
        }

        if (parse && source->source_type == SORVANE_SOURCE_TYPE_GENIE) {
            auto parser = adopt(vala_genie_parser_new());
            vala_genie_parser_parse(parser.get(), context);
        } else if (parse) {
            auto parser = adopt(vala_parser_new());
            vala_parser_parse(parser.get(), context);
        }

        if (parse) {
            auto fault = parser_limits::check_tree_depth(context);
            if (fault.found) {
                GStr message(g_strdup_printf("too deeply nested: more than %d levels",
                                             parser_limits::kMaxTreeDepth));
                report_too_deep(result, first_file(context), fault, message.get());
                // The file stays known with nothing in it, as one whose text was
                // refused before parsing.
                dropped = std::move(self->priv->context);
                self->priv->context = adopt(vala_code_context_new());
                sorvane_parser_add_source_item(self, source);
            }
        }
        // The result holds the context; the context must not hold the result back,
        // or neither would ever be freed. Parsing is over, so a plain report takes
        // its place.
        vala_code_context_set_report(context, adopt(vala_report_new()).get());
    }
    dropped = nullptr;
}

} // namespace

SorvaneParseResult *sorvane_parser_parse(SorvaneParser *self) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    SorvaneParseResult *result = sorvane_parse_result_new();
    SorvaneSourceItem *source = self->priv->source;
    // A parser made without a source has nothing to parse: its result stays empty.
    if (!self->priv->context || !source) return result;

    // libvala recurses once per level of nesting: it runs on a stack sized for this
    // input, whichever thread called.
    parser_limits::run_on_large_stack(input_length(source),
                                      [&] { parse_guarded(self, source, result); });

    g_free(result->source_path);
    result->source_path = g_strdup(sorvane_source_item_get_path(source));
    result->is_glib = source->is_glib;
    result->is_edited = source->content != nullptr;
    result->context = static_cast<ValaCodeContext *>(vala_code_context_ref(self->priv->context.get()));
    return result;
}
