// The merger inside code bodies: statement scopes become scoped code nodes, local
// variables become data types of the innermost scope, and `var` takes a type name
// inferred from its initializer.
// Casts unchecked, as in astmerger-declarations.cpp.
#define G_DISABLE_CAST_CHECKS
#include "sorvane.h"

#include <array>

#include "private/astmerger.hpp"
#include "private/check.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"
#include "private/symbol.hpp"

using namespace sorvane;
using namespace sorvane::merger;

namespace {

// Sets the inference target for a scope and puts the previous one back after it.
class InferenceTarget {
public:
    InferenceTarget(SorvaneAstMerger *self, SorvaneDataType *target) noexcept
        : self_(self), saved_(std::move(self->priv->inferred_type)) {
        self->priv->inferred_type = Ref<SorvaneDataType>::retain(target);
    }
    ~InferenceTarget() { self_->priv->inferred_type = std::move(saved_); }
    InferenceTarget(const InferenceTarget &) = delete;
    InferenceTarget &operator=(const InferenceTarget &) = delete;

private:
    SorvaneAstMerger *self_;
    Ref<SorvaneDataType> saved_;
};

Ref<SorvaneSymbol> add_codenode(SorvaneAstMerger *self, const char *name, ValaCodeNode *node,
                                SorvaneSourceReference **sr, int last_line,
                                int last_column) noexcept {
    *sr = nullptr;
    SorvaneAstMergerPrivate *priv = self->priv;
    if (!priv->current) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_add_codenode", "parent != NULL");
        return nullptr;
    }
    // Until it joins its parent nobody can reach the new symbol (see add_symbol).
    auto symbol = adopt(symbol_new_quiet(name, SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE));
    auto ref = create_source_reference(self, node, last_line, last_column);
    sorvane_symbol_add_source_reference(symbol.get(), ref.get());
    *sr = ref.get();
    sorvane_symbol_set_access(symbol.get(), SORVANE_SYMBOL_ACCESSIBILITY_PRIVATE);
    symbol_add_new_child(priv->current.get(), symbol.get());
    symbol->priv->quiet = false;
    sorvane_source_file_add_symbol(priv->source_file.get(), symbol.get());
    return symbol;
}

// Adds `dt` to the local variables of `scope`, replacing an earlier one of its name.
void add_local(SorvaneSymbol *scope, SorvaneDataType *dt) noexcept {
    const char *name = sorvane_data_type_get_name(dt);
    if (name && sorvane_symbol_get_has_local_variables(scope)) {
        auto earlier = adopt(sorvane_symbol_lookup_local_variable(scope, name));
        if (earlier) sorvane_symbol_remove_local_variable(scope, earlier.get());
    }
    sorvane_symbol_add_local_variable(scope, dt);
}

// A scope whose variables a name in a code body may refer to: a scoped code node or a
// callable (method, creation method, constructor, signal handler...), not a type or a
// namespace, whose members are no variables.
bool in_code_body(SorvaneSymbol *s) noexcept {
    switch (sorvane_symbol_get_member_type(s)) {
    case SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE:
    case SORVANE_MEMBER_TYPE_METHOD:
    case SORVANE_MEMBER_TYPE_CREATION_METHOD:
    case SORVANE_MEMBER_TYPE_CONSTRUCTOR:
    case SORVANE_MEMBER_TYPE_DESTRUCTOR:
    case SORVANE_MEMBER_TYPE_PROPERTY:
    case SORVANE_MEMBER_TYPE_SIGNAL:
        return true;
    default:
        return false;
    }
}

// The target's type name if it is still empty: the first literal met wins.
void infer_literal(SorvaneAstMerger *self, const char *type_name) noexcept {
    SorvaneDataType *target = self->priv->inferred_type.get();
    if (!target) return;
    const char *now = sorvane_data_type_get_type_name(target);
    if (now == nullptr || now[0] == '\0') sorvane_data_type_set_type_name(target, type_name);
}

void merger_visit_block(ValaCodeVisitor *base, ValaBlock *b) noexcept {
    SORVANE_RETURN_IF_FAIL(b != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneAstMergerPrivate *priv = self->priv;
    int last = last_line_of(node_of(b));
    if (priv->current && priv->current_sr && last != 0 &&
        last > sorvane_source_reference_get_last_line(priv->current_sr))
        sorvane_source_reference_set_last_line(priv->current_sr, last);
    accept_children(node_of(b), self);
}

void merger_visit_declaration_statement(ValaCodeVisitor *base, ValaDeclarationStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    accept_children(node_of(stmt), as_merger(base));
}

void merger_visit_initializer_list(ValaCodeVisitor *base, ValaInitializerList *list) noexcept {
    SORVANE_RETURN_IF_FAIL(list != NULL);
    accept_children(node_of(list), as_merger(base));
}

void merger_visit_binary_expression(ValaCodeVisitor *base, ValaBinaryExpression *expr) noexcept {
    SORVANE_RETURN_IF_FAIL(expr != NULL);
    accept_children(node_of(expr), as_merger(base));
}

// The lambdas among a call's arguments (a signal handler, a parser rule) have scopes of
// their own. The arguments are walked for them with no inference target: what they
// compute says nothing of the call's own type.
//
// Whether an argument is of those kinds depends on its class alone, and most arguments
// are names and literals, each of which failed four type checks: the answer is kept
// for the last classes seen.
bool may_hold_lambdas(ValaCodeNode *argument) noexcept {
    struct Known {
        GType type;
        bool answer;
    };
    static thread_local std::array<Known, 16> known{};
    const GType type = G_TYPE_FROM_INSTANCE(argument);
    Known &slot = known[(type >> 4) % known.size()];
    if (slot.type != type) {
        bool answer = g_type_is_a(type, VALA_TYPE_LAMBDA_EXPRESSION) ||
                      g_type_is_a(type, VALA_TYPE_METHOD_CALL) ||
                      g_type_is_a(type, VALA_TYPE_OBJECT_CREATION_EXPRESSION) ||
                      g_type_is_a(type, VALA_TYPE_INITIALIZER_LIST);
        slot = {type, answer};
    }
    return slot.answer;
}

void visit_lambda_arguments(SorvaneAstMerger *self, ValaCallableExpression *call) noexcept {
    InferenceTarget none(self, nullptr);
    for (auto *argument : view<ValaCodeNode>(arguments_of(call)))
        if (may_hold_lambdas(argument)) accept(argument, self);
}

void merger_visit_method_call(ValaCodeVisitor *base, ValaMethodCall *mc) noexcept {
    SORVANE_RETURN_IF_FAIL(mc != NULL);
    SorvaneAstMerger *self = as_merger(base);
    accept(node_of(call_of(VALA_CALLABLE_EXPRESSION(mc))), self);
    visit_lambda_arguments(self, VALA_CALLABLE_EXPRESSION(mc));
}

// A statement that is an expression: only a call leads to lambdas.
void merger_visit_expression_statement(ValaCodeVisitor *base, ValaExpressionStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    ValaExpression *e = vala_expression_statement_get_expression(stmt);
    if (e && (VALA_IS_METHOD_CALL(e) || VALA_IS_OBJECT_CREATION_EXPRESSION(e))) {
        InferenceTarget none(as_merger(base), nullptr);
        accept(node_of(e), as_merger(base));
    }
}

void merger_visit_object_creation_expression(ValaCodeVisitor *base,
                                             ValaObjectCreationExpression *expr) noexcept {
    SORVANE_RETURN_IF_FAIL(expr != NULL);
    SorvaneAstMerger *self = as_merger(base);
    accept(node_of(vala_object_creation_expression_get_member_name(expr)), self);
    visit_lambda_arguments(self, VALA_CALLABLE_EXPRESSION(expr));
}

// With extended inference, `var box = new Box<Item> ()` keeps the written type arguments
// as a declared `Box<Item> box` does, so that the local is bound to the specialized copy
// and what its members return is known (the plain model records the type's path only).
void keep_creation_type_arguments(SorvaneAstMerger *self, ValaExpression *initializer,
                                  SorvaneDataType *dt) noexcept {
    if (!initializer || !VALA_IS_OBJECT_CREATION_EXPRESSION(initializer)) return;
    ValaMemberAccess *type_name =
        vala_object_creation_expression_get_member_name(VALA_OBJECT_CREATION_EXPRESSION(initializer));
    ValaList *arguments = type_name ? vala_member_access_get_type_arguments(type_name) : nullptr;
    if (list_size(arguments) == 0) return;
    SorvaneAstMergerPrivate *priv = self->priv;
    Ref<SorvaneDataType> saved = std::move(priv->current_type);
    priv->current_type = Ref<SorvaneDataType>::retain(dt);
    for (auto *argument : view<ValaCodeNode>(arguments)) accept(argument, self);
    priv->current_type = std::move(saved);
}

void merger_visit_local_variable(ValaCodeVisitor *base, ValaLocalVariable *local) noexcept {
    SORVANE_RETURN_IF_FAIL(local != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneAstMergerPrivate *priv = self->priv;
    SavedContext saved(self);
    const char *name = vala_symbol_get_name(VALA_SYMBOL(local));
    if (name) set_fqn(self, name);
    ValaDataType *declared = vala_variable_get_variable_type(VALA_VARIABLE(local));
    // libvala 0.56 writes `var` as a type of its own; it declares nothing.
    if (declared && VALA_IS_VAR_TYPE(declared)) declared = nullptr;
    GStr declared_text(declared ? get_datatype_typename(self, declared) : nullptr);
    auto dt = adopt(sorvane_data_type_new(declared_text ? declared_text.get() : "", name));
    if (!dt) return;
    if (declared) {
        if (!declared_text) sorvane_data_type_set_type_name(dt.get(), nullptr);  // reported there
        // Nothing is inferred from the initializer, but its lambdas are scopes.
        if (ValaExpression *initializer = vala_variable_get_initializer(VALA_VARIABLE(local))) {
            InferenceTarget none(self, nullptr);
            accept(node_of(initializer), self);
        }
    } else {
        ValaExpression *initializer = vala_variable_get_initializer(VALA_VARIABLE(local));
        if (initializer) {
            InferenceTarget target(self, dt.get());
            accept(node_of(initializer), self);
            const char *inferred = sorvane_data_type_get_type_name(dt.get());
            if (inferred && (g_str_has_prefix(inferred, "this.") || g_str_has_prefix(inferred, "base."))) {
                GStr rest(g_strdup(inferred + 5));
                sorvane_data_type_set_type_name(dt.get(), rest.get());
            }
            inferred = sorvane_data_type_get_type_name(dt.get());
            if (VALA_IS_BINARY_EXPRESSION(initializer) && inferred) {
                // An arithmetic on a member keeps the member's owner: a.b.c + 1 is an a.b.
                gchar **parts = g_strsplit(inferred, ".", -1);
                guint count = g_strv_length(parts);
                GStr kept;
                if (count > 2) {
                    gchar *last = parts[count - 1];
                    parts[count - 1] = nullptr;
                    kept.reset(g_strjoinv(".", parts));
                    parts[count - 1] = last;
                } else if (count > 0) {
                    kept.reset(g_strdup(parts[0]));
                } else {
                    // Nothing was inferred: the name stays empty rather than absent.
                    kept.reset(g_strdup(""));
                }
                g_strfreev(parts);
                sorvane_data_type_set_type_name(dt.get(), kept.get());
            }
        }
        const char *inferred = sorvane_data_type_get_type_name(dt.get());
        if (inferred && g_str_has_suffix(inferred, "Literal")) {
            static const struct {
                const char *literal, *type;
            } literals[] = {
                {"ValaIntegerLiteral", "int"},     {"ValaBooleanLiteral", "bool"},
                {"ValaCharacterLiteral", "char"},  {"ValaStringLiteral", "string"},
                {"ValaRealLiteral", "double"},
            };
            for (const auto &l : literals)
                if (strcmp(inferred, l.literal) == 0) {
                    sorvane_data_type_set_type_name(dt.get(), l.type);
                    break;
                }
        }
    }
    sorvane_data_type_set_source_reference(
        dt.get(), create_source_reference(self, node_of(local), 0, 0).get());
    if (priv->current) {
        add_local(priv->current.get(), dt.get());
        if (declared) visit_type_for_generics(self, declared, dt.get());
        else if (priv->extended_inference)
            keep_creation_type_arguments(self, vala_variable_get_initializer(VALA_VARIABLE(local)), dt.get());
    }
}

// ---- Literals and member accesses: what a `var` is inferred from -------------------

void merger_visit_boolean_literal(ValaCodeVisitor *base, ValaBooleanLiteral *lit) noexcept {
    SORVANE_RETURN_IF_FAIL(lit != NULL);
    infer_literal(as_merger(base), "bool");
}

void merger_visit_character_literal(ValaCodeVisitor *base, ValaCharacterLiteral *lit) noexcept {
    SORVANE_RETURN_IF_FAIL(lit != NULL);
    infer_literal(as_merger(base), "char");
}

void merger_visit_string_literal(ValaCodeVisitor *base, ValaStringLiteral *lit) noexcept {
    SORVANE_RETURN_IF_FAIL(lit != NULL);
    infer_literal(as_merger(base), "string");
}

void merger_visit_integer_literal(ValaCodeVisitor *base, ValaIntegerLiteral *lit) noexcept {
    SORVANE_RETURN_IF_FAIL(lit != NULL);
    infer_literal(as_merger(base), vala_code_node_get_type_name(node_of(lit)));
}

void merger_visit_real_literal(ValaCodeVisitor *base, ValaRealLiteral *lit) noexcept {
    SORVANE_RETURN_IF_FAIL(lit != NULL);
    // 0.56 no longer names a real literal's type: the suffix does.
    const char *value = vala_real_literal_get_value(lit);
    bool is_float = value && (g_str_has_suffix(value, "f") || g_str_has_suffix(value, "F"));
    infer_literal(as_merger(base), is_float ? "float" : "double");
}

// `(T) e` and `e as T` name their type. The plain model takes nothing from them (the
// inferred name is left as the rest of the expression gives it); extended inference
// takes the type, and ends the chain there: what the cast's operand is matters no more.
void merger_visit_cast_expression(ValaCodeVisitor *base, ValaCastExpression *expr) noexcept {
    SORVANE_RETURN_IF_FAIL(expr != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneAstMergerPrivate *priv = self->priv;
    SorvaneDataType *target = priv->inferred_type.get();
    if (!target || !priv->extended_inference) return;
    ValaDataType *type = vala_cast_expression_get_type_reference(expr);
    // `(!) e` only drops the nullability: the operand tells the type.
    if (vala_cast_expression_get_is_non_null_cast(expr) || !type) {
        accept(node_of(vala_cast_expression_get_inner(expr)), self);
        return;
    }
    GStr name(get_datatype_typename(self, type));
    if (!name) return;
    const char *now = sorvane_data_type_get_type_name(target);
    if (now && now[0] != '\0') {
        GStr joined(g_strdup_printf("%s.%s", name.get(), now));
        sorvane_data_type_set_type_name(target, joined.get());
    } else {
        sorvane_data_type_set_type_name(target, name.get());
    }
}

void merger_visit_member_access(ValaCodeVisitor *base, ValaMemberAccess *expr) noexcept {
    SORVANE_RETURN_IF_FAIL(expr != NULL);
    SorvaneAstMerger *self = as_merger(base);
    SorvaneAstMergerPrivate *priv = self->priv;
    SorvaneDataType *target = priv->inferred_type.get();
    if (!target) {
        // Nothing is inferred here, but a call further in may hold a lambda:
        // `rule.set_start (() => {...}).set_end (() => {...})`.
        ValaExpression *inner = vala_member_access_get_inner(expr);
        if (inner && (VALA_IS_METHOD_CALL(inner) || VALA_IS_OBJECT_CREATION_EXPRESSION(inner)))
            accept(node_of(inner), self);
        return;
    }
    const char *member = vala_member_access_get_member_name(expr);
    GStr name(g_strdup(member ? member : ""));
    ValaExpression *inner = vala_member_access_get_inner(expr);
    if (!inner && priv->current) {
        auto variable = adopt(sorvane_symbol_lookup_datatype_for_variable_name(
            priv->current.get(), SORVANE_COMPARE_MODE_EXACT, name.get()));
        // The plain model looks in the innermost scope only; extended inference finds a
        // local of the method, or a parameter, from inside an `if` or a loop too.
        if (priv->extended_inference)
            for (SorvaneSymbol *s = priv->current.get(); !variable && s && in_code_body(s);
                 s = sorvane_symbol_get_parent(s)) {
                SorvaneSymbol *up = sorvane_symbol_get_parent(s);
                if (up && in_code_body(up))
                    variable = adopt(sorvane_symbol_lookup_datatype_for_variable_name(
                        up, SORVANE_COMPARE_MODE_EXACT, name.get()));
            }
        if (variable) name.reset(g_strdup(sorvane_data_type_get_type_name(variable.get())));
    }
    const char *now = sorvane_data_type_get_type_name(target);
    if (now && now[0] != '\0') {
        GStr joined(g_strdup_printf("%s.%s", name.get(), now));
        sorvane_data_type_set_type_name(target, joined.get());
    } else {
        sorvane_data_type_set_type_name(target, name.get() ? name.get() : "");
    }
    accept(node_of(inner), self);
}

// ---- Statement scopes ---------------------------------------------------------------

void merger_visit_while_statement(ValaCodeVisitor *base, ValaWhileStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    visit_scoped_codenode(as_merger(base), "!while", node_of(stmt), node_of(vala_loop_get_body(VALA_LOOP(stmt))));
}

void merger_visit_do_statement(ValaCodeVisitor *base, ValaDoStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    visit_scoped_codenode(as_merger(base), "!do", node_of(stmt), node_of(vala_loop_get_body(VALA_LOOP(stmt))));
}

void merger_visit_for_statement(ValaCodeVisitor *base, ValaForStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    visit_scoped_codenode(as_merger(base), "!for", node_of(stmt), node_of(vala_loop_get_body(VALA_LOOP(stmt))));
}

void merger_visit_try_statement(ValaCodeVisitor *base, ValaTryStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    SorvaneAstMerger *self = as_merger(base);
    visit_scoped_codenode(self, "!try", node_of(stmt), node_of(vala_try_statement_get_body(stmt)));
    // The catch clauses stand beside the try body, and nothing else leads to them: the
    // error variable and the handler's locals live in scopes of their own.
    for (auto *clause : view<ValaCodeNode>(vala_try_statement_get_catch_clauses(stmt)))
        accept(clause, self);
}

void merger_visit_if_statement(ValaCodeVisitor *base, ValaIfStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    SorvaneAstMerger *self = as_merger(base);
    visit_scoped_codenode(self, "!if", node_of(stmt), node_of(vala_if_statement_get_true_statement(stmt)));
    if (ValaBlock *otherwise = vala_if_statement_get_false_statement(stmt))
        visit_scoped_codenode(self, "!else", node_of(stmt), node_of(otherwise));
}

void merger_visit_switch_statement(ValaCodeVisitor *base, ValaSwitchStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    visit_scoped_codenode(as_merger(base), "!switch", node_of(stmt), nullptr);
}

void merger_visit_switch_section(ValaCodeVisitor *base, ValaSwitchSection *section) noexcept {
    SORVANE_RETURN_IF_FAIL(section != NULL);
    // A section's own span is its labels; its scope runs to its last statement, so that
    // the locals declared in it are seen below their declaration.
    int last = 0;
    Ref<ValaList> statements = adopt(vala_block_get_statements(VALA_BLOCK(section)));
    for (auto *statement : view<ValaCodeNode>(statements.get()))
        last = MAX(last, last_line_of(statement));
    visit_scoped_codenode(as_merger(base), "!switch-section", node_of(section), node_of(section),
                          nullptr, last);
}

void merger_visit_lambda_expression(ValaCodeVisitor *base, ValaLambdaExpression *expr) noexcept {
    SORVANE_RETURN_IF_FAIL(expr != NULL);
    SorvaneAstMerger *self = as_merger(base);
    // A lambda's own span is its head; its scope runs to the end of its body, so that the
    // locals declared in the body are found there.
    ValaBlock *body = vala_lambda_expression_get_statement_body(expr);
    int last = body ? body_last_line(self, node_of(body)) : 0;
    auto scope = visit_scoped_codenode(self, "!lambda-section", node_of(expr), nullptr, nullptr, last);
    // Its parameters have no written type; extended inference declares them by name, so
    // that a user sees the names in scope.
    if (!scope || !self->priv->extended_inference) return;
    for (auto *parameter : view<ValaSymbol>(vala_lambda_expression_get_parameters(expr))) {
        const char *name = vala_symbol_get_name(parameter);
        if (!name) continue;
        auto dt = adopt(sorvane_data_type_new("", name));
        if (dt) sorvane_symbol_add_parameter(scope.get(), dt.get());
    }
}

void merger_visit_property_accessor(ValaCodeVisitor *base, ValaPropertyAccessor *a) noexcept {
    SORVANE_RETURN_IF_FAIL(a != NULL);
    SorvaneAstMerger *self = as_merger(base);
    bool readable = vala_property_accessor_get_readable(a);
    // A setter's body sees the new value as `value`: extended inference declares it, typed
    // as the property, so that completion and inference inside the setter know it.
    Ref<SorvaneDataType> value;
    ValaProperty *prop = vala_property_accessor_get_prop(a);
    ValaDataType *type = prop ? vala_property_get_property_type(prop) : nullptr;
    if (self->priv->extended_inference && !readable && type) {
        GStr text(get_datatype_typename(self, type));
        value = adopt(sorvane_data_type_new(text.get(), "value"));
        if (value) visit_type_for_generics(self, type, value.get());
    }
    visit_scoped_codenode(self, readable ? "!get" : "!set", node_of(a),
                          node_of(vala_subroutine_get_body(VALA_SUBROUTINE(a))), value.get());
}

void merger_visit_catch_clause(ValaCodeVisitor *base, ValaCatchClause *clause) noexcept {
    SORVANE_RETURN_IF_FAIL(clause != NULL);
    SorvaneAstMerger *self = as_merger(base);
    auto scope = visit_scoped_codenode(self, "!catch", node_of(clause),
                                       node_of(vala_catch_clause_get_body(clause)));
    const char *name = vala_catch_clause_get_variable_name(clause);
    // `catch { }` and `catch (Error)` name no variable.
    if (!scope || !name) return;
    GStr type_name(get_datatype_typename(self, vala_catch_clause_get_error_type(clause)));
    auto dt = adopt(sorvane_data_type_new(type_name.get(), name));
    if (dt) add_local(scope.get(), dt.get());
}

void merger_visit_foreach_statement(ValaCodeVisitor *base, ValaForeachStatement *stmt) noexcept {
    SORVANE_RETURN_IF_FAIL(stmt != NULL);
    SorvaneAstMerger *self = as_merger(base);
    auto scope = visit_scoped_codenode(self, "!foreach", node_of(stmt),
                                       node_of(vala_foreach_statement_get_body(stmt)));
    if (!scope) return;
    auto dt = adopt(sorvane_data_type_new("", vala_foreach_statement_get_variable_name(stmt)));
    if (!dt) return;
    ValaDataType *declared = vala_foreach_statement_get_type_reference(stmt);
    if (declared && VALA_IS_VAR_TYPE(declared)) declared = nullptr;
    if (declared) {
        GStr text(get_datatype_typename(self, declared));
        sorvane_data_type_set_type_name(dt.get(), text.get());
    } else {
        // Only the collection tells the type: the statement's children would include
        // the body, whose declarations are merged already.
        InferenceTarget target(self, dt.get());
        accept(node_of(vala_foreach_statement_get_collection(stmt)), self);
    }
    sorvane_data_type_set_is_iterator(dt.get(), TRUE);
    sorvane_data_type_set_source_reference(
        dt.get(), create_source_reference(self, node_of(stmt), 0, 0).get());
    add_local(scope.get(), dt.get());
}

} // namespace

namespace sorvane::merger {

Ref<SorvaneSymbol> visit_scoped_codenode(SorvaneAstMerger *self, const char *name,
                                         ValaCodeNode *node, ValaCodeNode *body,
                                         SorvaneDataType *parameter, int last_line_at_least) noexcept {
    if (G_UNLIKELY(node == nullptr)) {
        SORVANE_FAIL_CHECK("sorvane_ast_merger_visit_scoped_codenode", "node != NULL");
        return nullptr;
    }
    SorvaneAstMergerPrivate *priv = self->priv;
    SavedContext saved(self);
    set_fqn(self, name);
    int last_line = MAX(body ? last_line_of(body) : 0, last_line_at_least);
    SorvaneSourceReference *sr = nullptr;
    auto scope = add_codenode(self, name, node, &sr, last_line, 0);
    priv->current_sr = sr;
    if (scope) set_current(self, scope.get());
    if (scope && parameter) sorvane_symbol_add_parameter(scope.get(), parameter);
    if (body)
        accept_children(body, self);
    else
        accept_children(node, self);
    return scope;
}

void install_body_visits(ValaCodeVisitorClass *k) noexcept {
    k->visit_property_accessor = merger_visit_property_accessor;
    k->visit_block = merger_visit_block;
    k->visit_declaration_statement = merger_visit_declaration_statement;
    k->visit_local_variable = merger_visit_local_variable;
    k->visit_initializer_list = merger_visit_initializer_list;
    k->visit_if_statement = merger_visit_if_statement;
    k->visit_switch_statement = merger_visit_switch_statement;
    k->visit_switch_section = merger_visit_switch_section;
    k->visit_while_statement = merger_visit_while_statement;
    k->visit_do_statement = merger_visit_do_statement;
    k->visit_for_statement = merger_visit_for_statement;
    k->visit_foreach_statement = merger_visit_foreach_statement;
    k->visit_try_statement = merger_visit_try_statement;
    k->visit_catch_clause = merger_visit_catch_clause;
    k->visit_boolean_literal = merger_visit_boolean_literal;
    k->visit_character_literal = merger_visit_character_literal;
    k->visit_integer_literal = merger_visit_integer_literal;
    k->visit_real_literal = merger_visit_real_literal;
    k->visit_string_literal = merger_visit_string_literal;
    k->visit_member_access = merger_visit_member_access;
    k->visit_cast_expression = merger_visit_cast_expression;
    k->visit_method_call = merger_visit_method_call;
    k->visit_expression_statement = merger_visit_expression_statement;
    k->visit_object_creation_expression = merger_visit_object_creation_expression;
    k->visit_binary_expression = merger_visit_binary_expression;
    k->visit_lambda_expression = merger_visit_lambda_expression;
}

} // namespace sorvane::merger
