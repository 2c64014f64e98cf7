// Turns one source item into a syntax tree with libvala's grammars, without semantic
// analysis.
#include "sorvane.h"

#include "private/check.hpp"
#include <alloca.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>


#include "private/context.hpp"
#include "private/list.hpp"
#include "private/object.hpp"
#include "private/parser-limits.hpp"
#include "private/parser.hpp"
#include "private/ref.hpp"

using namespace sorvane;

struct _SorvaneParserPrivate {
    Ref<ValaCodeContext> context;
    // Not owned: the caller keeps the item alive until parsing has ended.
    SorvaneSourceItem *source = nullptr;
    TextPrint print;  // see parser_text_print
    std::size_t input_length = 0;  // of the text read for the source: see parser_input_length
    // The last parse left its tree's depth check to parser_check_depth.
    bool depth_unchecked = false;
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
    // A pipe or a device would block the parse (and the engine waiting for it) or never
    // end: only regular files (and folders, which libvala reports) are read.
    if (source_item->content == nullptr && !g_file_test(path, G_FILE_TEST_IS_REGULAR) &&
        !g_file_test(path, G_FILE_TEST_IS_DIR)) {
        g_warning("parser:46: file %s is not a regular file", path);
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
    // A file's text is read here, not mapped by libvala: the tree and the merge read the
    // text long after the parse, and a file cut short in place meanwhile (an editor
    // writing over it) would fault the reader of a mapping past its new end. A file
    // that cannot be read is left to libvala, which reports it.
    GStr text;
    if (source_item->content == nullptr) {
        gchar *read = nullptr;
        gsize length = 0;
        if (g_file_get_contents(path, &read, &length, nullptr)) {
            text.reset(read);
            self->priv->input_length = length;
        }
    } else {
        self->priv->input_length = strlen(source_item->content);
    }
    auto source_file = adopt(vala_source_file_new(
        context, file_type, path, source_item->content ? source_item->content : text.get(), FALSE));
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

void report_refusal(SorvaneParseResult *result, ValaSourceFile *file,
                     const parser_limits::Fault &fault, const char *message) noexcept {
    ValaSourceLocation where = {nullptr, fault.line, fault.column};
    auto sr = adopt(vala_source_reference_new(file, &where, &where));
    vala_report_err(reinterpret_cast<ValaReport *>(result), sr.get(), message);
}

ValaSourceFile *first_file(ValaCodeContext *context) noexcept {
    ValaList *files = vala_code_context_get_source_files(context);
    return list_size(files) > 0 ? list_at<ValaSourceFile>(files, 0) : nullptr;
}

// A loop's errors are a few lines over and over: the editor needs each once, and the
// first ones at that.
constexpr int kErrorsKeptFromALoop = 100;

void drop_repeated_lines(ValaList *lines) noexcept {
    std::set<std::string> seen;
    std::vector<std::string> kept;
    for (const char *line : view<const char>(lines))
        if (kept.size() < size_t(kErrorsKeptFromALoop) && seen.insert(line).second) kept.push_back(line);
    vala_collection_clear(reinterpret_cast<ValaCollection *>(lines));
    for (const std::string &line : kept) list_add(lines, line.c_str());
}

// Room that whatever runs after a tripped guard may use without reaching the frames
// the jump abandoned below it: the report of the refusal and the thread's own exit.
constexpr size_t kGapBelowGuard = 256 * 1024;

[[gnu::noinline]] void descend_and_parse(ValaCodeVisitor *parser, ValaCodeContext *context,
                                         bool genie) noexcept {
    volatile char *gap = static_cast<volatile char *>(alloca(kGapBelowGuard));
    gap[0] = 0;
    if (genie) vala_genie_parser_parse(reinterpret_cast<ValaGenieParser *>(parser), context);
    else vala_parser_parse(reinterpret_cast<ValaParser *>(parser), context);
    gap[kGapBelowGuard - 1] = 0;
}

// libvala's parse of the context's file, under a loop guard; false when the guard
// stopped it. Nothing of ours with a destructor lives between the setjmp and the parse:
// the jump back passes over libvala's frames only.
bool run_grammar(SorvaneSourceItem *source, ValaCodeContext *context,
                 parser_limits::LoopGuard &guard) noexcept {
    const volatile bool genie = source->source_type == SORVANE_SOURCE_TYPE_GENIE;
    ValaCodeVisitor *parser = genie ? reinterpret_cast<ValaCodeVisitor *>(vala_genie_parser_new())
                                    : reinterpret_cast<ValaCodeVisitor *>(vala_parser_new());
    volatile bool finished = false;
    if (setjmp(guard.exit) == 0) {
        parser_limits::arm(&guard);
        descend_and_parse(parser, context, genie);
        finished = true;
    }
    parser_limits::arm(nullptr);
    if (!finished) {
        // The parser, the context and all that libvala was building stay where the
        // abandoned frames hold them; those frames are kept.
        parser_limits::keep_abandoned_frames(guard.stack_low);
        return false;
    }
    vala_code_visitor_unref(parser);
    return true;
}

// libvala's Genie grammar can loop for ever on a byte that is no UTF-8 (with or without
// reporting it) and on some statements cut off by the end of a text without a final
// line break ("init\n\tfor"). Such bytes are read as '?', which keeps every position
// where it was, and reported once; a missing final line break is added. Returns the
// text that libvala will read.
const char *prepare_genie_text(SorvaneParseResult *result, ValaSourceFile *file,
                               const char *text, size_t length) noexcept {
    const gchar *invalid = nullptr;
    bool valid = g_utf8_validate(text, gssize(length), &invalid);
    bool ends_line = length > 0 && text[length - 1] == '\n';
    if (valid && ends_line) return text;
    GStr clean;
    if (!valid) {
        parser_limits::Fault where = parser_limits::place_of(text, size_t(invalid - text));
        report_refusal(result, file, where, "invalid UTF-8 character (read as '?')");
        clean.reset(parser_limits::utf8_with_replacements(text, length));
    } else {
        clean.reset(g_strndup(text, length));
    }
    if (!ends_line) clean.reset(g_strconcat(clean.get(), "\n", nullptr));
    vala_source_file_set_content(file, clean.get());
    return vala_source_file_get_mapped_contents(file);
}

// Reports the refusal of the parser's text, and gives the parser a fresh context that
// knows the file with nothing in it, as one whose text was refused before parsing.
// Returns the context that holds the refused tree, for the caller to free or keep.
Ref<ValaCodeContext> refuse_text(SorvaneParser *self, SorvaneParseResult *result,
                                 const parser_limits::Fault &fault, const char *message) noexcept {
    report_refusal(result, first_file(self->priv->context.get()), fault, message);
    Ref<ValaCodeContext> refused = std::move(self->priv->context);
    self->priv->context = adopt(vala_code_context_new());
    sorvane_parser_add_source_item(self, self->priv->source);
    return refused;
}

char *too_deep_message() noexcept {
    return g_strdup_printf("too deeply nested: more than %d levels", parser_limits::kMaxTreeDepth);
}

// Runs on the large-stack thread: libvala's parse, and the freeing of a tree too deep
// for anyone else to walk (unless check_depth leaves the depth to parser_check_depth).
void parse_guarded(SorvaneParser *self, SorvaneSourceItem *source, SorvaneParseResult *result,
                   bool check_depth) noexcept {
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
        parser_limits::LoopGuard guard;
        if (ValaSourceFile *file = first_file(context)) {
            // The text libvala is about to read; null when the file cannot be read,
            // which libvala has just reported.
            const char *text = vala_source_file_get_mapped_contents(file);
            size_t length = text ? vala_source_file_get_mapped_length(file) : 0;
            if (text && source->source_type == SORVANE_SOURCE_TYPE_GENIE) {
                text = prepare_genie_text(result, file, text, length);
                length = strlen(text);
            }
            if (source->content == nullptr) self->priv->print = TextPrint::of(text, length);
            if (text) {
                guard.error_limit += long(length) * parser_limits::kMaxErrorsPerByte;
                guard.token_limit += long(length) * parser_limits::kMaxTokensPerByte;
            }
            auto fault = parser_limits::scan_brackets(text, length);
            if (!text) {
                parse = false;
            } else if (fault.found) {
                GStr message(g_strdup_printf("too deeply nested: more than %d levels of brackets",
                                             parser_limits::kMaxBracketNesting));
                report_refusal(result, file, fault, message.get());
                parse = false;
            }
        }

        parser_limits::Fault fault;
        GStr message;
        bool abandoned = false;
        if (parse) {
            if (!run_grammar(source, context, guard)) {
                abandoned = true;
                fault.found = true;
                fault.line = guard.line;
                fault.column = guard.column;
                if (fault.line == 0) fault.line = fault.column = 1;
                drop_repeated_lines(result->errors);
                message.reset(g_strdup_printf("the parser made no progress (%ld errors, %ld "
                                              "tokens read); the file is not used",
                                              guard.total, guard.tokens));
            }
        }
        self->priv->depth_unchecked = parse && !fault.found && !check_depth;
        if (parse && !fault.found && check_depth) {
            fault = parser_limits::check_tree_depth(context);
            if (fault.found) message.reset(too_deep_message());
        }
        if (fault.found) {
            Ref<ValaCodeContext> refused = refuse_text(self, result, fault, message.get());
            // An abandoned parse's context is never freed: libvala's frames that were
            // building its tree still point into it (see run_grammar).
            if (abandoned) static_cast<void>(refused.release());
            else dropped = std::move(refused);
        }
        // The result holds the context; the context must not hold the result back,
        // or neither would ever be freed. Parsing is over, so a plain report takes
        // its place.
        vala_code_context_set_report(context, adopt(vala_report_new()).get());
    }
    dropped = nullptr;
}

} // namespace

TextPrint sorvane::parser_text_print(SorvaneParser *parser) noexcept { return parser->priv->print; }

std::size_t sorvane::parser_input_length(SorvaneParser *parser) noexcept {
    return parser->priv->input_length;
}

namespace {

// What a parse result says of its source, once parsed.
void describe_result(SorvaneParser *self, SorvaneParseResult *result) noexcept {
    SorvaneSourceItem *source = self->priv->source;
    g_free(result->source_path);
    result->source_path = g_strdup(sorvane_source_item_get_path(source));
    result->is_glib = source->is_glib;
    result->is_edited = source->content != nullptr;
    result->context = static_cast<ValaCodeContext *>(vala_code_context_ref(self->priv->context.get()));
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
    parser_limits::run_on_large_stack(self->priv->input_length,
                                      [&] { parse_guarded(self, source, result, true); });
    describe_result(self, result);
    return result;
}

sorvane::ParseRun::ParseRun(SorvaneParser *parser) noexcept
    : parser_(parser), result_(adopt(sorvane_parse_result_new())) {
    SorvaneSourceItem *source = parser->priv->source;
    if (!parser->priv->context || !source) return;
    run_.emplace(parser->priv->input_length, [this, source] {
        const gint64 start = g_get_monotonic_time();
        parse_guarded(parser_, source, result_.get(), false);
        seconds_ = double(g_get_monotonic_time() - start) / G_USEC_PER_SEC;
    });
}

SorvaneParseResult *sorvane::ParseRun::finish() noexcept {
    if (!run_) return result_.release();
    run_->wait();
    run_.reset();
    describe_result(parser_, result_.get());
    return result_.release();
}

void sorvane::parser_check_depth(SorvaneParser *self, SorvaneParseResult *result) noexcept {
    if (!self->priv->depth_unchecked) return;
    self->priv->depth_unchecked = false;
    parser_limits::Fault fault;
    // The walk goes no deeper than the limit, but the freeing of a tree past it is a
    // walk of the whole depth: both run on a stack sized for the input.
    parser_limits::run_on_large_stack(self->priv->input_length, [&] {
        ValaCodeContext *context = self->priv->context.get();
        {
            ContextScope current(context);
            fault = parser_limits::check_tree_depth(context);
        }
        if (!fault.found) return;
        GStr message(too_deep_message());
        // The tree goes here, with the last references to it.
        Ref<ValaCodeContext> dropped = refuse_text(self, result, fault, message.get());
        vala_code_context_unref(std::exchange(result->context, nullptr));
        dropped = nullptr;
        result->context =
            static_cast<ValaCodeContext *>(vala_code_context_ref(self->priv->context.get()));
    });
}
