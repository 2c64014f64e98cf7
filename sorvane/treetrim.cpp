// Trimming a parsed tree of the statements the merger never reads (private/treetrim.hpp).
//
// A waiting tree costs some tens of times its text, and most of it is in bodies: the
// calls, assignments and returns of every method. The merger reads a body for its
// scopes (blocks, if, loops, try, catch, switch sections, lambdas), its declarations
// and their initializers; of an expression statement it reads only the lambdas written
// in it, and it never looks into a return, a throw, or the condition of an if or a
// loop. Those expressions go here, on the parser thread, before the tree waits; the
// statements stay, with their spans.
#include "private/treetrim.hpp"

#include <cstring>

#include "private/context.hpp"
#include "private/derived.hpp"
#include "private/list.hpp"
#include "private/reaper.hpp"
#include "private/ref.hpp"

namespace sorvane {

namespace {

struct TreeTrimmer {
    ValaCodeVisitor parent_instance;
    const char *text;  // of the file being walked
    const char *text_end;
    ValaList *dropped;          // owning; the expressions taken out, for the reaper
    ValaExpression *stand_in;   // owned; what the statements hold instead
};

struct TreeTrimmerClass {
    ValaCodeVisitorClass parent_class;
};

TreeTrimmer *as_trimmer(ValaCodeVisitor *base) noexcept { return reinterpret_cast<TreeTrimmer *>(base); }

void descend(ValaCodeVisitor *base, gpointer node) noexcept {
    vala_code_node_accept_children(static_cast<ValaCodeNode *>(node), base);
}

// True when the statement's text may hold a lambda (`=>`), or when its span cannot be
// read: such a statement is kept.
bool may_hold_lambda(TreeTrimmer *self, ValaCodeNode *statement) noexcept {
    ValaSourceReference *sr = vala_code_node_get_source_reference(statement);
    if (!sr || !self->text) return true;
    ValaSourceLocation begin, end;
    vala_source_reference_get_begin(sr, &begin);
    vala_source_reference_get_end(sr, &end);
    const char *p = begin.pos, *last = end.pos;
    if (!p || !last || p < self->text || last < p || last > self->text_end) return true;
    // Wherever in its last token the span ends, `=>` is never that token.
    for (; p < last; ++p) {
        p = static_cast<const char *>(std::memchr(p, '=', std::size_t(last - p)));
        if (!p) return false;
        if (p + 1 < self->text_end && p[1] == '>') return true;
    }
    return false;
}

// Swaps the expression `held` of `statement` for the tree's one stand-in, handing the old
// one to the reaper's list. In place: the statement keeps its span, which is where a
// switch section's scope ends when it is the section's last.
void drop_expression(TreeTrimmer *self, ValaCodeNode *statement, ValaExpression *held) noexcept {
    if (!held) return;
    if (!self->stand_in)
        self->stand_in = reinterpret_cast<ValaExpression *>(vala_null_literal_new(nullptr));
    if (!self->dropped)
        self->dropped = new_owning_list(VALA_TYPE_CODE_NODE,
                                        reinterpret_cast<GBoxedCopyFunc>(vala_code_node_ref),
                                        vala_code_node_unref);
    list_add(self->dropped, held);
    vala_code_node_replace_expression(statement, held, self->stand_in);
}

// The merger reads an expression statement only for the lambdas written in it, and
// never looks into a return or a throw.
void trim_expression_statement(ValaCodeVisitor *base, gpointer node) noexcept {
    TreeTrimmer *self = as_trimmer(base);
    auto *statement = static_cast<ValaCodeNode *>(node);
    if (!may_hold_lambda(self, statement))
        drop_expression(self, statement,
                        vala_expression_statement_get_expression(static_cast<ValaExpressionStatement *>(node)));
}

void trim_return_statement(ValaCodeVisitor *base, gpointer node) noexcept {
    drop_expression(as_trimmer(base), static_cast<ValaCodeNode *>(node),
                    vala_return_statement_get_return_expression(static_cast<ValaReturnStatement *>(node)));
}

void trim_throw_statement(ValaCodeVisitor *base, gpointer node) noexcept {
    drop_expression(as_trimmer(base), static_cast<ValaCodeNode *>(node),
                    vala_throw_statement_get_error_expression(static_cast<ValaThrowStatement *>(node)));
}

// The merger walks the body of an if or a loop for its scope, never the condition.
void trim_if_statement(ValaCodeVisitor *base, gpointer node) noexcept {
    auto *statement = static_cast<ValaIfStatement *>(node);
    if (vala_if_statement_get_true_statement(statement))
        drop_expression(as_trimmer(base), static_cast<ValaCodeNode *>(node),
                        vala_if_statement_get_condition(statement));
    descend(base, node);
}

void trim_loop(ValaCodeVisitor *base, gpointer node) noexcept {
    auto *loop = static_cast<ValaLoop *>(node);
    if (vala_loop_get_body(loop))
        drop_expression(as_trimmer(base), static_cast<ValaCodeNode *>(node),
                        vala_loop_get_condition(loop));
    descend(base, node);
}

struct TreeTrimmerFrame {
    using Instance = TreeTrimmer;
    using Class = TreeTrimmerClass;
    using Private = void;
    using ParentInstance = ValaCodeVisitor;
    using ParentClass = ValaCodeVisitorClass;
    static constexpr const char *type_name = "SorvaneTreeTrimmer";
    static GType parent_type() noexcept { return VALA_TYPE_CODE_VISITOR; }

    static void class_init(TreeTrimmerClass *klass) noexcept {
        auto *v = &klass->parent_class;
        // Down through declarations and the statements that hold blocks; every other
        // visit (expressions, data types) stays libvala's, which does nothing.
        using Slot = void (*)(ValaCodeVisitor *, gpointer);
        auto set = [](auto &slot, Slot f) { slot = reinterpret_cast<std::decay_t<decltype(slot)>>(f); };
        set(v->visit_namespace, descend);
        set(v->visit_class, descend);
        set(v->visit_struct, descend);
        set(v->visit_interface, descend);
        set(v->visit_enum, descend);
        set(v->visit_error_domain, descend);
        set(v->visit_method, descend);
        set(v->visit_creation_method, descend);
        set(v->visit_property, descend);
        set(v->visit_property_accessor, descend);
        set(v->visit_signal, descend);
        set(v->visit_constructor, descend);
        set(v->visit_destructor, descend);
        set(v->visit_block, descend);
        set(v->visit_switch_section, descend);
        set(v->visit_expression_statement, trim_expression_statement);
        set(v->visit_return_statement, trim_return_statement);
        set(v->visit_throw_statement, trim_throw_statement);
        set(v->visit_if_statement, trim_if_statement);
        set(v->visit_switch_statement, descend);
        set(v->visit_while_statement, trim_loop);
        set(v->visit_do_statement, trim_loop);
        set(v->visit_for_statement, trim_loop);
        set(v->visit_foreach_statement, descend);
        set(v->visit_try_statement, descend);
        set(v->visit_catch_clause, descend);
    }
};

using TrimmerFrame = DerivedFrame<TreeTrimmerFrame>;

} // namespace

void trim_unread_statements(ValaCodeContext *context) noexcept {
    if (!context) return;
    // A block's accept_children asks for the current context.
    ContextScope current(context);
    auto *trimmer =
        reinterpret_cast<TreeTrimmer *>(vala_code_visitor_construct(TrimmerFrame::type()));
    trimmer->dropped = nullptr;
    trimmer->stand_in = nullptr;
    for (ValaSourceFile *file : view<ValaSourceFile>(vala_code_context_get_source_files(context))) {
        // Genie writes its lambdas otherwise, and a binding file has no bodies.
        const char *name = vala_source_file_get_filename(file);
        if (!name || !g_str_has_suffix(name, ".vala")) continue;
        trimmer->text = vala_source_file_get_mapped_contents(file);
        trimmer->text_end = trimmer->text ? trimmer->text + vala_source_file_get_mapped_length(file) : nullptr;
        vala_source_file_accept_children(file, &trimmer->parent_instance);
    }
    // Freeing them is the reaper's work, as freeing the rest of the tree is: the parser
    // thread takes their memory back from the allocator's shared cache.
    if (trimmer->dropped)
        reap(reinterpret_cast<GDestroyNotify>(vala_iterable_unref), trimmer->dropped);
    if (trimmer->stand_in) vala_code_node_unref(trimmer->stand_in);
    vala_code_visitor_unref(trimmer);
}

} // namespace sorvane
