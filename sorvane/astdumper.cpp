// A readable listing of a code model on standard output: the symbol tree with the places
// each symbol is defined in, the local variables, and the source files with their using
// directives. A debugging aid; nothing in the library reads it.
#include "sorvane.h"

#include "private/check.hpp"
#include "private/derived.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;

struct _SorvaneAstDumperPrivate {
    GStr pad; // `level` tabs while a listing is open, null otherwise
    int level = 0;
    int symbols = 0;
    int unresolved_types = 0;
    int types = 0;
    // The indentation and the counters belong to one dump at a time. A print handler
    // that dumps again with the same dumper would reset them under the running dump and
    // unbalance its indentation, so a nested dump is refused instead.
    bool dumping = false;
};

namespace sorvane {
SORVANE_REF_TRAITS(SorvaneAstDumper, vala_code_visitor_ref, vala_code_visitor_unref);
} // namespace sorvane

namespace {

struct AstDumperFrame {
    using Instance = SorvaneAstDumper;
    using Class = SorvaneAstDumperClass;
    using Private = SorvaneAstDumperPrivate;
    using ParentInstance = ValaCodeVisitor;
    using ParentClass = ValaCodeVisitorClass;
    static constexpr const char *type_name = "SorvaneAstDumper";
    static GType parent_type() noexcept { return VALA_TYPE_CODE_VISITOR; }
};

using Frame = DerivedFrame<AstDumperFrame>;

const char *text_or_null(const char *text) noexcept { return text ? text : "(null)"; }

const char *filename_of(SorvaneSourceReference *sr) noexcept {
    SorvaneSourceFile *file = sr ? sorvane_source_reference_get_file(sr) : nullptr;
    return text_or_null(file ? sorvane_source_file_get_filename(file) : nullptr);
}

// A description as plain text; a missing one prints as nothing.
GStr plain(GStr escaped) noexcept {
    return GStr(sorvane_utils_unescape_xml_string(escaped ? escaped.get() : ""));
}

void set_pad(SorvaneAstDumperPrivate *priv) noexcept {
    priv->pad.reset(g_strnfill(static_cast<gsize>(priv->level), '\t'));
}

// The first call of a dump opens the outermost level, without indentation.
void inc_pad(SorvaneAstDumperPrivate *priv) noexcept {
    if (!priv->pad) {
        priv->pad.reset(g_strdup(""));
        priv->level = 0;
        return;
    }
    ++priv->level;
    set_pad(priv);
}

// Every dec_pad of a dump follows its own inc_pad, and a nested dump is refused, so a
// closed listing is never closed again.
void dec_pad(SorvaneAstDumperPrivate *priv) noexcept {
    if (G_UNLIKELY(!priv->pad)) {
        priv->pad.reset(g_strdup(""));
        priv->level = 0;
        g_error("astdumper:51: dec_pad call!!!");
    }
    if (priv->level > 0) {
        --priv->level;
        set_pad(priv);
    } else {
        priv->pad.reset();
    }
}

bool lists_kind(SorvaneMemberType type) noexcept {
    switch (type) {
    case SORVANE_MEMBER_TYPE_NAMESPACE:
    case SORVANE_MEMBER_TYPE_CLASS:
    case SORVANE_MEMBER_TYPE_STRUCT:
    case SORVANE_MEMBER_TYPE_INTERFACE:
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN:
        return true;
    default:
        return false;
    }
}

void print_local_variables(SorvaneAstDumperPrivate *priv, SorvaneSymbol *symbol) noexcept {
    inc_pad(priv);
    g_print("%slocal variables\n", priv->pad.get());
    for (SorvaneDataType *variable : symbol_local_variables(symbol)) {
        GStr description = plain(GStr(sorvane_data_type_get_description(variable)));
        SorvaneSourceReference *sr = sorvane_data_type_get_source_reference(variable);
        g_print("%s   %s     - [(%d - %d) %s]\n", priv->pad.get(), description.get(),
                sr ? sorvane_source_reference_get_first_line(sr) : 0,
                sr ? sorvane_source_reference_get_last_line(sr) : 0, filename_of(sr));
    }
    dec_pad(priv);
}

void print_symbol(SorvaneAstDumper *self, SorvaneSymbol *symbol) noexcept {
    GStr line(sorvane_ast_dumper_create_symbol_dump_info(self, symbol, TRUE));
    g_print("%s\n", line.get());
}

void dump_symbols(SorvaneAstDumper *self, const SymbolList &symbols, const char *filter) noexcept {
    SorvaneAstDumperPrivate *priv = self->priv;
    inc_pad(priv);
    for (SorvaneSymbol *borrowed : symbols) {
        // Held while printing: the host's print handler runs in between.
        Ref<SorvaneSymbol> symbol = retain(borrowed);
        if (filter && *filter) {
            GStr fqn(sorvane_symbol_get_fully_qualified_name(symbol.get()));
            if (g_strcmp0(filter, fqn.get()) != 0) continue;
        }
        print_symbol(self, symbol.get());
        if (sorvane_symbol_get_has_local_variables(symbol.get()))
            print_local_variables(priv, symbol.get());
        if (sorvane_symbol_get_has_children(symbol.get()))
            dump_symbols(self, symbol_children(symbol.get()), nullptr);
    }
    dec_pad(priv);
}

void print_source_files(SorvaneCodeDom *ast) noexcept {
    if (!sorvane_code_dom_get_has_source_files(ast)) return;
    g_print("Source files:\n");
    for (SorvaneSourceFile *file : view<SorvaneSourceFile>(sorvane_code_dom_get_source_files(ast))) {
        g_print("\tsource: %s\n", text_or_null(sorvane_source_file_get_filename(file)));
        if (!sorvane_source_file_get_has_using_directives(file)) continue;
        g_print("\t\tusing directives:\n");
        for (SorvaneDataType *directive :
             view<SorvaneDataType>(sorvane_source_file_get_using_directives(file)))
            g_print("\t\t\tusing: %s\n", text_or_null(sorvane_data_type_get_type_name(directive)));
    }
}

} // namespace

GType sorvane_ast_dumper_get_type(void) { return Frame::type(); }

SorvaneAstDumper *sorvane_ast_dumper_construct(GType object_type) {
    return reinterpret_cast<SorvaneAstDumper *>(vala_code_visitor_construct(object_type));
}

SorvaneAstDumper *sorvane_ast_dumper_new(void) {
    return sorvane_ast_dumper_construct(SORVANE_TYPE_AST_DUMPER);
}

gchar *sorvane_ast_dumper_create_symbol_dump_info(SorvaneAstDumper *self, SorvaneSymbol *s,
                                                  gboolean update_counters) {
    SORVANE_RETURN_VAL_IF_FAIL(self != NULL, nullptr);
    if (!s) return g_strdup("(empty)");
    SorvaneAstDumperPrivate *priv = self->priv;
    if (!priv->pad) inc_pad(priv);

    GString *line = g_string_new(priv->pad.get());
    SorvaneMemberType member_type = sorvane_symbol_get_member_type(s);
    if (lists_kind(member_type)) {
        GStr kind(sorvane_utils_symbols_get_symbol_type_description(member_type));
        g_string_append_printf(line, "%s ", text_or_null(kind.get()));
    }
    GStr description = plain(GStr(sorvane_symbol_get_description(s)));
    g_string_append_printf(line, "%s ", description.get());
    if (sorvane_symbol_get_has_source_references(s)) {
        g_string_append(line, "   - [");
        for (SorvaneSourceReference *sr :
             symbol_source_references(s))
            g_string_append_printf(line, "(%d - %d) %s, ",
                                   sorvane_source_reference_get_first_line(sr),
                                   sorvane_source_reference_get_last_line(sr), filename_of(sr));
        g_string_truncate(line, line->len - 2);
        g_string_append(line, "]");
    }
    if (update_counters) ++priv->symbols;
    return g_string_free(line, FALSE);
}

void sorvane_ast_dumper_dump(SorvaneAstDumper *self, SorvaneCodeDom *ast,
                             const gchar *filter_symbol) {
    SORVANE_RETURN_IF_FAIL(self != NULL);
    SORVANE_RETURN_IF_FAIL(ast != NULL);
    SORVANE_RETURN_IF_FAIL(!self->priv->dumping);
    // Both stay alive for the whole dump, whatever the print handler does.
    Ref<SorvaneAstDumper> keep_self = retain(self);
    Ref<SorvaneCodeDom> keep_ast = retain(ast);
    SorvaneAstDumperPrivate *priv = self->priv;
    priv->dumping = true;
    priv->pad.reset();
    priv->level = 0;
    priv->symbols = 0;
    priv->unresolved_types = 0;
    priv->types = 0;

    GTimer *timer = g_timer_new();
    SorvaneSymbol *root = sorvane_code_dom_get_root(ast);
    if (root && sorvane_symbol_get_has_children(root)) {
        dump_symbols(self, symbol_children(root), filter_symbol);
        g_print("Dump done. Symbols %d, Types examinated %d of which unresolved %d\n\n",
                priv->symbols, priv->types, priv->unresolved_types);
    } else {
        g_print("context empty!\n");
    }
    print_source_files(ast);
    g_timer_stop(timer);
    g_print("Dump done in %g\n", g_timer_elapsed(timer, nullptr));
    g_timer_destroy(timer);
    priv->dumping = false;
}
