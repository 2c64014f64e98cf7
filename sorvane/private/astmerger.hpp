// The merger's private state and the operations its three source files share: the
// frame (astmerger.cpp), the declarations and data types (astmerger-declarations.cpp)
// and the code bodies (astmerger-bodies.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sorvane.h"

#include "ref.hpp"

namespace sorvane {

struct MergeRun;

namespace merger {

// The running fully qualified name of the walk. It only ever grows by a segment on
// entering a declaration and shrinks back to what it was on leaving it, so a saved state
// is just a count of segments. Only a report reads the whole name: the segments are kept
// as the walk's own strings (names in the syntax tree, or strings of the visit that
// entered them, which outlive its segment), and joined when asked for.
class RunningName {
public:
    struct Mark {
        size_t length;
        bool set;
    };

    // Null until the first segment, as a fresh name has no text at all.
    const char *get() const noexcept {
        if (segments_.empty()) return nullptr;
        text_.clear();
        for (size_t i = 0; i < segments_.size(); ++i) {
            if (i > 0) text_ += '.';
            text_ += segments_[i];
        }
        return text_.c_str();
    }
    Mark mark() const noexcept { return {segments_.size(), !segments_.empty()}; }
    void restore(Mark mark) noexcept { segments_.resize(mark.length); }
    void reset() noexcept { segments_.clear(); }
    void append(const char *segment) { segments_.push_back(segment); }

private:
    std::vector<const char *> segments_;
    mutable std::string text_;
};

} // namespace merger
} // namespace sorvane

struct _SorvaneAstMergerPrivate {
    sorvane::Ref<SorvaneSymbol> current;
    sorvane::Ref<SorvaneDataType> current_type;
    // Borrowed: the symbol that holds it keeps it alive.
    SorvaneSourceReference *current_sr = nullptr;
    sorvane::Ref<SorvaneSourceFile> source_file;
    sorvane::Ref<SorvaneDataType> inferred_type;
    sorvane::merger::RunningName vala_symbol_fqn;
    bool merge_glib = true;
    bool merge_edited_file = false;
    sorvane::Ref<SorvaneCodeDom> codedom;

    // The walk between two slices; present while a merge runs.
    std::unique_ptr<sorvane::MergeRun> run;
    // The text of the file being merged and what we know of its layout, for the spans
    // of declarations whose own reference covers only their header.
    const char *text = nullptr;
    gsize text_length = 0;
    bool genie = false;
    // Genie's [indent=N]: 0 when blocks are indented by tabs.
    int genie_indent = 0;
    // The engine's "extended-inference" switch for this merge.
    bool extended_inference = false;
};

namespace sorvane::merger {

// The walk's context, saved on entry to a declaration and put back on leaving it.
class SavedContext {
public:
    explicit SavedContext(SorvaneAstMerger *self) noexcept;
    ~SavedContext();
    SavedContext(const SavedContext &) = delete;
    SavedContext &operator=(const SavedContext &) = delete;

    // Puts `current` back early (the constructor names itself after its parent);
    // the rest still comes back at the end of the scope.
    void restore_current() noexcept;

private:
    SorvaneAstMerger *self_;
    RunningName::Mark fqn_;
    Ref<SorvaneSymbol> current_;
    SorvaneSourceReference *current_sr_;
};

// The visit functions receive the merger as its base class and libvala nodes as pointers.
inline SorvaneAstMerger *as_merger(ValaCodeVisitor *base) noexcept {
    return reinterpret_cast<SorvaneAstMerger *>(base);
}

inline ValaCodeNode *node_of(gpointer p) noexcept { return static_cast<ValaCodeNode *>(p); }

// The table of libvala interface `Iface` (type `iface_type`) of a node's class. libvala's
// interface getters look it up on every call; a walk meets a few classes over and over,
// so the last ones seen keep theirs (a class's table never moves).
template <typename Iface> const Iface *interface_of(gpointer node, GType iface_type) noexcept {
    struct Known {
        GType type;
        const Iface *iface;
    };
    static thread_local Known known[8];
    if (!node) return nullptr;
    const GType type = G_TYPE_FROM_INSTANCE(node);
    Known &slot = known[(type >> 4) % G_N_ELEMENTS(known)];
    if (slot.type != type) {
        auto *klass = G_TYPE_INSTANCE_GET_CLASS(node, type, GTypeClass);
        slot = {type, static_cast<const Iface *>(g_type_interface_peek(klass, iface_type))};
    }
    return slot.iface;
}

// vala_callable_expression_get_call, get_argument_list, vala_callable_get_return_type and
// get_parameters, through the kept interface tables.
inline ValaExpression *call_of(ValaCallableExpression *e) noexcept {
    auto *iface = interface_of<ValaCallableExpressionIface>(e, VALA_TYPE_CALLABLE_EXPRESSION);
    return iface && iface->get_call ? iface->get_call(e) : nullptr;
}
inline ValaList *arguments_of(ValaCallableExpression *e) noexcept {
    auto *iface = interface_of<ValaCallableExpressionIface>(e, VALA_TYPE_CALLABLE_EXPRESSION);
    return iface && iface->get_argument_list ? iface->get_argument_list(e) : nullptr;
}
inline ValaDataType *return_type_of(ValaCallable *c) noexcept {
    auto *iface = interface_of<ValaCallableIface>(c, VALA_TYPE_CALLABLE);
    return iface && iface->get_return_type ? iface->get_return_type(c) : nullptr;
}
inline ValaList *parameters_of(ValaCallable *c) noexcept {
    auto *iface = interface_of<ValaCallableIface>(c, VALA_TYPE_CALLABLE);
    return iface && iface->get_parameters ? iface->get_parameters(c) : nullptr;
}

// The last line of a node's own source reference, 0 when it has none.
inline int last_line_of(ValaCodeNode *node) noexcept {
    ValaSourceReference *sr = node ? vala_code_node_get_source_reference(node) : nullptr;
    if (!sr) return 0;
    ValaSourceLocation end{};
    vala_source_reference_get_end(sr, &end);
    return end.line;
}

// Sets `current` for the rest of a scope; SavedContext puts the old one back.
inline void set_current(SorvaneAstMerger *self, SorvaneSymbol *symbol) noexcept {
    self->priv->current = Ref<SorvaneSymbol>::retain(symbol);
}

void set_fqn(SorvaneAstMerger *self, const char *name) noexcept;

// The frame's private operations.
Ref<SorvaneSymbol> add_symbol(SorvaneAstMerger *self, SorvaneSymbol *parent,
                              SorvaneMemberType member_type, ValaSymbol *node,
                              SorvaneSourceReference **sr, int last_line, int last_column) noexcept;
Ref<SorvaneSymbol> visit_symbol(SorvaneAstMerger *self, SorvaneMemberType member_type,
                                ValaSymbol *node, SorvaneSourceReference **sr) noexcept;
Ref<SorvaneSourceReference> create_source_reference(SorvaneAstMerger *self, ValaCodeNode *node,
                                                    int last_line, int last_column) noexcept;
SorvaneSymbolAccessibility get_vala_symbol_access(ValaSymbolAccessibility access) noexcept;
SorvaneMemberBinding get_vala_member_binding(ValaMemberBinding binding) noexcept;

// Where a namespace, class, struct, interface, enum or error domain really ends: its
// closing brace in Vala, its last indented line in Genie. False when the text does
// not tell (no text, or a body we cannot follow); the node's own span then stands.
bool declaration_end(SorvaneAstMerger *self, ValaSymbol *node, int *line, int *column) noexcept;
// The last line of a code body: its closing brace as the text has it. libvala 0.56 ends a
// body that holds a lambda at the lambda's end, which would leave the rest of the method
// outside its span. Genie bodies, and bodies without text, keep their own last line.
int body_last_line(SorvaneAstMerger *self, ValaCodeNode *body) noexcept;

// Data types (astmerger-declarations.cpp).
GStr get_datatype_typename(SorvaneAstMerger *self, ValaDataType *t) noexcept;
// libvala's text of a type, without the ownership that 0.56 prints around some
// elements and arguments ("(unowned string)[]" is a "string[]" to us): a type name
// with it would never resolve.
GStr type_text(ValaDataType *t) noexcept;
GStr without_ownership(GStr text) noexcept;
void visit_type_for_generics(SorvaneAstMerger *self, ValaDataType *t, SorvaneDataType *dt) noexcept;
GStr expression_to_string(ValaExpression *e) noexcept;
// Visits a child node if it is there.
inline void accept(ValaCodeNode *node, SorvaneAstMerger *self) noexcept {
    if (node) vala_code_node_accept(node, reinterpret_cast<ValaCodeVisitor *>(self));
}
inline void accept_children(ValaCodeNode *node, SorvaneAstMerger *self) noexcept {
    if (node) vala_code_node_accept_children(node, reinterpret_cast<ValaCodeVisitor *>(self));
}

// Code bodies (astmerger-bodies.cpp).
// The scope is named after the statement, with a '!' no declared name can start with
// ("!if", "!foreach"). `parameter`, when given, is declared in the scope before its body
// is visited; the scope's span reaches `last_line_at_least` at least.
Ref<SorvaneSymbol> visit_scoped_codenode(SorvaneAstMerger *self, const char *name,
                                         ValaCodeNode *node, ValaCodeNode *body,
                                         SorvaneDataType *parameter = nullptr,
                                         int last_line_at_least = 0) noexcept;

// Fill the visitor slots of each concern.
void install_declaration_visits(ValaCodeVisitorClass *klass) noexcept;
void install_body_visits(ValaCodeVisitorClass *klass) noexcept;

} // namespace sorvane::merger

namespace sorvane {
// Turns on what the engine's "extended-inference" switch adds to the model.
inline void ast_merger_set_extended_inference(SorvaneAstMerger *self, bool on) noexcept {
    self->priv->extended_inference = on;
}
} // namespace sorvane
