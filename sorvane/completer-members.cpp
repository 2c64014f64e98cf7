// What the completion layer offers: the receiver walk of a member access, the members of
// the receiver's type, and the names in scope at the cursor. It reads the model and
// changes nothing in it.
//
// The walk follows the model's own lookups (variables innermost first, then the members
// of the enclosing scopes and what they inherit, then the imported namespaces) but keeps
// what the plain queries drop on the way: whether a name is a type or a value, whether
// the value is an array, and the variables whose type did not resolve.
#include "sorvane.h"

#include <cstring>

#include "private/completer.hpp"
#include "private/list.hpp"
#include "private/symbol.hpp"

namespace sorvane::completer {

namespace {

constexpr unsigned ANY_ACCESS = SORVANE_SYMBOL_ACCESSIBILITY_ANY;
constexpr unsigned NOT_PRIVATE = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL |
                                 SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED |
                                 SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
constexpr unsigned IMPORTED_ACCESS =
    SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
// Deep enough for any real hierarchy; it only cuts the cycles of erroneous sources.
constexpr int kMaxBaseDepth = 32;

// A call reads these for every member of every type it walks, so they read the private
// part in place, not through the checked getters.
SorvaneMemberType kind_of(SorvaneSymbol *s) noexcept {
    return s ? static_cast<SorvaneMemberType>(s->priv->member_type) : SORVANE_MEMBER_TYPE_NONE;
}
SorvaneSymbol *parent_of(SorvaneSymbol *s) noexcept { return s ? s->priv->parent : nullptr; }
const char *name_of(SorvaneSymbol *s) noexcept { return s ? s->priv->name : nullptr; }
unsigned access_of(SorvaneSymbol *s) noexcept { return s->priv->access; }

bool is_type(SorvaneMemberType k) noexcept {
    switch (k) {
    case SORVANE_MEMBER_TYPE_CLASS:
    case SORVANE_MEMBER_TYPE_STRUCT:
    case SORVANE_MEMBER_TYPE_INTERFACE:
    case SORVANE_MEMBER_TYPE_ENUM:
    case SORVANE_MEMBER_TYPE_ERROR_DOMAIN:
    case SORVANE_MEMBER_TYPE_DELEGATE:
        return true;
    default:
        return false;
    }
}

bool is_container(SorvaneMemberType k) noexcept {
    return k == SORVANE_MEMBER_TYPE_NAMESPACE || (is_type(k) && k != SORVANE_MEMBER_TYPE_DELEGATE);
}

// Scoped code nodes ("!if", "!catch", ...) and the "*" entries are the model's own.
// So is the implicit ".new" of a class: `new T ()` calls it, no name does.
bool is_code_node(SorvaneSymbol *s) noexcept {
    const char *n = name_of(s);
    return !n || n[0] == '!' || n[0] == '*' || n[0] == '.' || n[0] == '\0' ||
           kind_of(s) == SORVANE_MEMBER_TYPE_SCOPED_CODE_NODE;
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether `name` starts with `prefix`, ASCII letters in any case. Most names differ in
// their first byte, so the loop is written out rather than called.
[[gnu::always_inline]] inline bool prefix_matches(const char *name, std::string_view prefix) noexcept {
    if (!name) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (name[i] == '\0' || ascii_lower(name[i]) != ascii_lower(prefix[i])) return false;
    return true;
}


// Whether `a` names `name` (neither null), the first bytes compared in place.
bool same_name(const char *a, const char *name) noexcept {
    return a && a[0] == name[0] && strcmp(a, name) == 0;
}

SorvaneSymbol *child_named(SorvaneSymbol *scope, const char *name) noexcept {
    if (!name) return nullptr;
    for (SorvaneSymbol *child : symbol_children(scope))
        if (same_name(name_of(child), name) && !is_code_node(child)) return child;
    return nullptr;
}

// The base types of a type. A specialized copy (List<string> of List<G>) that carries
// none of its own inherits through its generic type's.
const DataTypeList &bases_of(SorvaneSymbol *type) noexcept {
    const DataTypeList &own = symbol_base_types(type);
    if (own) return own;
    SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(type);
    return generic ? symbol_base_types(generic) : own;
}

// A member of `type` or of its base types, nearest first.
SorvaneSymbol *member_named(SorvaneSymbol *type, const char *name, int depth = 0) noexcept {
    if (!type || depth > kMaxBaseDepth) return nullptr;
    if (SorvaneSymbol *own = child_named(type, name)) return own;
    for (SorvaneDataType *base : bases_of(type))
        if (SorvaneSymbol *found = member_named(sorvane_data_type_get_symbol(base), name, depth + 1))
            if ((access_of(found) & NOT_PRIVATE) != 0) return found;
    return nullptr;
}

// The type `this` names inside `at`: the innermost class, struct or interface.
SorvaneSymbol *this_type(SorvaneSymbol *at) noexcept {
    for (SorvaneSymbol *s = at; s; s = parent_of(s)) {
        SorvaneMemberType k = kind_of(s);
        if (k == SORVANE_MEMBER_TYPE_CLASS || k == SORVANE_MEMBER_TYPE_STRUCT ||
            k == SORVANE_MEMBER_TYPE_INTERFACE)
            return s;
        if (k == SORVANE_MEMBER_TYPE_NAMESPACE) return nullptr;
    }
    return nullptr;
}

// The base class `base` names (an interface is no base).
SorvaneSymbol *base_type(SorvaneSymbol *type) noexcept {
    if (!type) return nullptr;
    for (SorvaneDataType *base : symbol_base_types(type)) {
        SorvaneSymbol *b = sorvane_data_type_get_symbol(base);
        if (b && kind_of(b) == SORVANE_MEMBER_TYPE_CLASS) return b;
    }
    // A struct's base is a struct.
    for (SorvaneDataType *base : symbol_base_types(type))
        if (SorvaneSymbol *b = sorvane_data_type_get_symbol(base)) return b;
    return nullptr;
}

// Whether `inner` is `outer` or lies inside it.
bool within(SorvaneSymbol *inner, SorvaneSymbol *outer) noexcept {
    for (SorvaneSymbol *s = inner; s; s = parent_of(s))
        if (s == outer) return true;
    return false;
}

// Whether `type` is `base` or derives from it.
bool derives_from(SorvaneSymbol *type, SorvaneSymbol *base, int depth = 0) noexcept {
    if (!type || depth > kMaxBaseDepth) return false;
    if (type == base) return true;
    for (SorvaneDataType *b : symbol_base_types(type))
        if (derives_from(sorvane_data_type_get_symbol(b), base, depth + 1)) return true;
    return false;
}

// A variable's declaration comes after the cursor in the cursor's file.
bool declared_after(const Query &q, SorvaneDataType *variable) noexcept {
    SorvaneSourceReference *where = sorvane_data_type_get_source_reference(variable);
    if (!where || sorvane_source_reference_get_file(where) != q.file) return false;
    return sorvane_source_reference_get_first_line(where) > q.model_line;
}

// What a receiver, or a part of it, stands for.
struct Value {
    SorvaneSymbol *type = nullptr;      // the type (or namespace) whose members follow
    SorvaneDataType *variable = nullptr;
    bool type_name = false;             // a type or namespace named, not a value of it
    bool array = false;
    bool self = false;                  // this or base: private and protected members too
};

// The value a member gives: its type's, or the type itself for a type name.
bool value_of_member(SorvaneSymbol *m, bool called, bool indexed, Value &v) noexcept {
    // `called` would make a type a value of it; the callers say so through the path's
    // type_segments instead.
    SorvaneMemberType k = kind_of(m);
    v = Value{};
    if (is_container(k) || k == SORVANE_MEMBER_TYPE_NAMESPACE) {
        v.type = m;
        // Foo () and new Foo () make a Foo.
        v.type_name = !called;
        return true;
    }
    if (k == SORVANE_MEMBER_TYPE_CREATION_METHOD || k == SORVANE_MEMBER_TYPE_ENUM_VALUE ||
        k == SORVANE_MEMBER_TYPE_ERROR_CODE) {
        v.type = parent_of(m);
        return v.type != nullptr;
    }
    SorvaneDataType *t = sorvane_symbol_get_symbol_type(m);
    if (!t) return false;
    v.variable = t;
    v.type = sorvane_data_type_get_symbol(t);
    v.array = sorvane_data_type_get_is_array(t) && !indexed;
    return v.type != nullptr && v.type != reinterpret_cast<SorvaneSymbol *>(sorvane_symbol_VOID);
}

bool value_of_text(const Query &q, const char *text, int depth, Value &v) noexcept;

// A variable's value. One whose type the resolver left unbound, an inferred text such
// as "get_temp_variable" or "node.symbol.scope", is followed here the way a receiver is.
bool value_of_variable(const Query &q, SorvaneDataType *variable, bool indexed, Value &v,
                       int depth = 0) noexcept {
    v = Value{};
    v.variable = variable;
    v.type = sorvane_data_type_get_symbol(variable);
    bool array = sorvane_data_type_get_is_array(variable) && !indexed;
    if (!v.type) {
        const char *text = sorvane_data_type_get_type_name(variable);
        if (!text || !*text || !value_of_text(q, text, depth + 1, v)) return false;
        v.variable = variable;
        v.type_name = false;
    }
    v.array = array;
    return v.type != nullptr;
}

// What a name means at the cursor: a variable, or a symbol.
struct Found {
    SorvaneDataType *variable = nullptr;
    SorvaneMemberType variable_kind = SORVANE_MEMBER_TYPE_LOCAL_VARIABLE;
    SorvaneSymbol *symbol = nullptr;
    int group = GROUP_NAMESPACE;
};

Found lookup_name(const Query &q, const char *name) noexcept {
    Found f;
    for (SorvaneSymbol *s = q.at; s; s = parent_of(s)) {
        for (SorvaneDataType *v : symbol_local_variables(s))
            if (g_strcmp0(sorvane_data_type_get_name(v), name) == 0) {
                f.variable = v;
                f.group = GROUP_LOCAL;
                return f;
            }
        for (SorvaneDataType *v : symbol_parameters(s))
            if (g_strcmp0(sorvane_data_type_get_name(v), name) == 0) {
                f.variable = v;
                f.variable_kind = SORVANE_MEMBER_TYPE_PARAMETER;
                f.group = GROUP_LOCAL;
                return f;
            }
    }
    for (SorvaneSymbol *s = q.at; s; s = parent_of(s)) {
        bool type = is_type(kind_of(s));
        if (SorvaneSymbol *c = child_named(s, name)) {
            f.symbol = c;
            f.group = type ? GROUP_MEMBER : GROUP_NAMESPACE;
            return f;
        }
        if (type) {
            for (SorvaneDataType *base : symbol_base_types(s))
                if (SorvaneSymbol *m = member_named(sorvane_data_type_get_symbol(base), name))
                    if ((access_of(m) & NOT_PRIVATE) != 0) {
                        f.symbol = m;
                        f.group = GROUP_INHERITED;
                        return f;
                    }
        }
    }
    for (SorvaneDataType *directive :
         view<SorvaneDataType>(sorvane_source_file_get_using_directives(q.file))) {
        SorvaneSymbol *ns = sorvane_data_type_get_symbol(directive);
        if (!ns) continue;
        if (SorvaneSymbol *c = child_named(ns, name)) {
            f.symbol = c;
            return f;
        }
    }
    return f;
}

// Deep enough for a chain of inferred locals; it only cuts the loops of `var a = a.b`.
constexpr int kMaxTextDepth = 4;

bool value_of_text(const Query &q, const char *text, int depth, Value &v) noexcept {
    if (depth > kMaxTextDepth) return false;
    std::string_view rest = text;
    // A written type's arguments and suffixes say nothing of its members.
    size_t cut = rest.find_first_of("<[?*");
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    bool first = true;
    while (!rest.empty()) {
        size_t dot = rest.find('.');
        std::string name(rest.substr(0, dot));
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        if (name.empty()) return false;
        if (first) {
            first = false;
            if (name == "this" || name == "base") {
                v = Value{};
                v.type = name == "this" ? this_type(q.at) : base_type(this_type(q.at));
                if (!v.type) return false;
                continue;
            }
            Found f = lookup_name(q, name.c_str());
            if (f.variable) {
                if (!value_of_variable(q, f.variable, false, v, depth)) return false;
            } else if (!f.symbol || !value_of_member(f.symbol, false, false, v)) {
                return false;
            }
            continue;
        }
        if (v.array) return false;
        SorvaneSymbol *m = member_named(v.type, name.c_str());
        if (!m || !value_of_member(m, false, false, v)) return false;
    }
    return v.type != nullptr;
}

// The value of the receiver's path, or false when some part of it is unknown.
bool walk_receiver(const Query &q, const CursorContext &cursor, Value &v) noexcept {
    if (cursor.path.empty()) return false;
    const std::string &head = cursor.path[0];
    bool head_indexed = cursor.indexed[0];
    // A type's name made a value: a cast, `new T ()`, a literal.
    auto made_value = [&](size_t walked) {
        if (walked != cursor.type_segments || !v.type_name) return true;
        if (kind_of(v.type) == SORVANE_MEMBER_TYPE_NAMESPACE) return false;
        v.type_name = false;
        return true;
    };
    if (head == "this" || (q.genie && head == "self")) {
        v = Value{};
        v.type = this_type(q.at);
        v.self = true;
        if (!v.type) return false;
    } else if (head == "base" || (q.genie && head == "super")) {
        v = Value{};
        v.type = base_type(this_type(q.at));
        v.self = true;
        if (!v.type) return false;
    } else {
        Found f = lookup_name(q, head.c_str());
        if (f.variable) {
            if (!value_of_variable(q, f.variable, head_indexed, v)) return false;
        } else if (f.symbol) {
            if (!value_of_member(f.symbol, false, head_indexed, v)) return false;
        } else {
            return false;
        }
    }
    if (!made_value(1)) return false;
    for (size_t i = 1; i < cursor.path.size(); ++i) {
        if (v.array) return false;  // length and the rest have no members worth a walk
        SorvaneSymbol *m = member_named(v.type, cursor.path[i].c_str());
        if (!m) return false;
        // value_of_member starts afresh: past `this.x` the value is no longer this.
        if (!value_of_member(m, false, cursor.indexed[i], v)) return false;
        if (!made_value(i + 1)) return false;
    }
    return true;
}

struct Gatherer {
    const Query &q;
    std::vector<Candidate> &out;
    bool after_new = false;  // `new T.`: creation methods only

    bool prefix_fits(SorvaneSymbol *s) const { return prefix_matches(name_of(s), q.prefix); }

    void add_symbol(SorvaneSymbol *s, int group) {
        if (prefix_matches(name_of(s), q.prefix)) add_matched(s, group);
    }

    // A symbol whose name has been checked against the prefix.
    void add_matched(SorvaneSymbol *s, int group) {
        Candidate c;
        c.name = name_of(s);
        c.kind = kind_of(s);
        c.symbol = retain(s);
        c.group = group;
        out.push_back(std::move(c));
    }

    void add_variable(SorvaneDataType *v, SorvaneMemberType kind) {
        const char *name = sorvane_data_type_get_name(v);
        if (!name || !*name || !prefix_matches(name, q.prefix)) return;
        Candidate c;
        c.name = name;
        c.kind = kind;
        c.data_type = retain(v);
        GStr text(sorvane_data_type_get_description(v));
        c.description = text ? text.get() : std::string(name);
        c.group = GROUP_LOCAL;
        out.push_back(std::move(c));
    }

    void add_builtin(const char *name, SorvaneMemberType kind, std::string description) {
        if (!prefix_matches(name, q.prefix)) return;
        Candidate c;
        c.name = name;
        c.kind = kind;
        c.description = std::move(description);
        c.group = GROUP_MEMBER;
        out.push_back(std::move(c));
    }

    // The members of `type` a value (or, with `type_name`, the type's name) offers.
    void members(SorvaneSymbol *type, bool type_name, unsigned access, int group, int depth) {
        if (!type || depth > kMaxBaseDepth) return;
        for (SorvaneSymbol *m : symbol_children(type)) {
            // The prefix first: it turns away most members at their first byte.
            if (!prefix_matches(name_of(m), q.prefix) || is_code_node(m)) continue;
            SorvaneMemberType k = kind_of(m);
            if (k == SORVANE_MEMBER_TYPE_CONSTRUCTOR || k == SORVANE_MEMBER_TYPE_DESTRUCTOR)
                continue;
            // An enum's values and a domain's codes are as visible as the type, whose access
            // they carry.
            bool value = k == SORVANE_MEMBER_TYPE_ENUM_VALUE || k == SORVANE_MEMBER_TYPE_ERROR_CODE;
            if (!value && (access_of(m) & access & q.access) == 0) continue;
            if (type_name && after_new) {
                // `new T.` names a creation method, or an error code of a domain.
                if (k != SORVANE_MEMBER_TYPE_CREATION_METHOD && k != SORVANE_MEMBER_TYPE_ERROR_CODE &&
                    !is_type(k))
                    continue;
                if (k == SORVANE_MEMBER_TYPE_CREATION_METHOD && depth > 0) continue;
            } else if (type_name) {
                // A type's name leads to what needs no instance.
                bool wanted = k == SORVANE_MEMBER_TYPE_CREATION_METHOD || is_type(k) ||
                              k == SORVANE_MEMBER_TYPE_ENUM_VALUE ||
                              k == SORVANE_MEMBER_TYPE_ERROR_CODE ||
                              k == SORVANE_MEMBER_TYPE_CONSTANT ||
                              (m->binding & SORVANE_MEMBER_BINDING_STATIC) != 0;
                if (!wanted) continue;
                // The creation methods of a base type make no instance of this one.
                if (k == SORVANE_MEMBER_TYPE_CREATION_METHOD && depth > 0) continue;
            } else {
                if (k == SORVANE_MEMBER_TYPE_CREATION_METHOD || is_type(k) ||
                    k == SORVANE_MEMBER_TYPE_ENUM_VALUE || k == SORVANE_MEMBER_TYPE_ERROR_CODE ||
                    k == SORVANE_MEMBER_TYPE_CONSTANT)
                    continue;
                if ((m->binding & q.binding & ~SORVANE_MEMBER_BINDING_STATIC) == 0) continue;
            }
            add_matched(m, group);
        }
        for (SorvaneDataType *base : bases_of(type))
            members(sorvane_data_type_get_symbol(base), type_name, access & NOT_PRIVATE,
                    GROUP_INHERITED, depth + 1);
    }

    void namespace_members(SorvaneSymbol *ns, unsigned access) {
        for (SorvaneSymbol *m : symbol_children(ns)) {
            if (!prefix_matches(name_of(m), q.prefix) || is_code_node(m)) continue;
            if ((access_of(m) & access & q.access) == 0) continue;
            add_matched(m, GROUP_NAMESPACE);
        }
    }

    void array_members(SorvaneDataType *array) {
        // The description of an array variable reads "T[] name"; the copy returns a T[].
        std::string type = "T[]";
        if (array) {
            const char *type_name = sorvane_data_type_get_type_name(array);
            if (type_name && *type_name) type = std::string(type_name) + "[]";
        }
        add_builtin("length", SORVANE_MEMBER_TYPE_FIELD, "int length");
        add_builtin("resize", SORVANE_MEMBER_TYPE_METHOD, "void resize (int length)");
        add_builtin("move", SORVANE_MEMBER_TYPE_METHOD, "void move (int src, int dest, int length)");
        add_builtin("copy", SORVANE_MEMBER_TYPE_METHOD, type + " copy ()");
    }

    void error_members() {
        add_builtin("message", SORVANE_MEMBER_TYPE_FIELD, "string message");
        add_builtin("code", SORVANE_MEMBER_TYPE_FIELD, "int code");
        add_builtin("domain", SORVANE_MEMBER_TYPE_FIELD, "GLib.Quark domain");
    }
};

} // namespace

void gather_members(const Query &q, const CursorContext &cursor,
                    std::vector<Candidate> &out) noexcept {
    Value v;
    if (!walk_receiver(q, cursor, v)) return;
    Gatherer g{q, out, cursor.after_new};
    if (v.array) {
        g.array_members(v.variable);
        return;
    }
    SorvaneMemberType k = kind_of(v.type);
    if (k == SORVANE_MEMBER_TYPE_NAMESPACE) {
        g.namespace_members(v.type, ANY_ACCESS);
        return;
    }
    // Private members are seen from inside the type, protected ones from inside a type
    // that derives from it too; `this` and `base` are both.
    unsigned access = SORVANE_SYMBOL_ACCESSIBILITY_INTERNAL | SORVANE_SYMBOL_ACCESSIBILITY_PUBLIC;
    // A specialized copy (Box<int>) stands for its generic type (Box<G>) here.
    SorvaneSymbol *generic = sorvane_symbol_get_generic_parent(v.type);
    if (v.self || within(q.at, v.type) || (generic && within(q.at, generic))) access = ANY_ACCESS;
    else
        for (SorvaneSymbol *s = q.at; s; s = parent_of(s))
            if (is_type(kind_of(s)) && (derives_from(s, v.type) || (generic && derives_from(s, generic)))) {
                access |= SORVANE_SYMBOL_ACCESSIBILITY_PROTECTED;
                break;
            }
    if (k == SORVANE_MEMBER_TYPE_ERROR_DOMAIN && !v.type_name) g.error_members();
    g.members(v.type, v.type_name, access, GROUP_MEMBER, 0);
}

void gather_scope(const Query &q, std::vector<Candidate> &out) noexcept {
    Gatherer g{q, out};
    for (SorvaneSymbol *s = q.at; s; s = parent_of(s)) {
        for (SorvaneDataType *v : symbol_local_variables(s))
            if (!declared_after(q, v)) g.add_variable(v, SORVANE_MEMBER_TYPE_LOCAL_VARIABLE);
        for (SorvaneDataType *v : symbol_parameters(s))
            g.add_variable(v, SORVANE_MEMBER_TYPE_PARAMETER);
    }
    for (SorvaneSymbol *s = q.at; s; s = parent_of(s)) {
        SorvaneMemberType k = kind_of(s);
        if (is_type(k)) {
            for (SorvaneSymbol *m : symbol_children(s)) {
                if (!g.prefix_fits(m) || is_code_node(m)) continue;
                SorvaneMemberType mk = kind_of(m);
                if (mk == SORVANE_MEMBER_TYPE_CREATION_METHOD ||
                    mk == SORVANE_MEMBER_TYPE_CONSTRUCTOR || mk == SORVANE_MEMBER_TYPE_DESTRUCTOR)
                    continue;
                if ((access_of(m) & q.access) == 0) continue;
                g.add_matched(m, GROUP_MEMBER);
            }
            for (SorvaneDataType *base : symbol_base_types(s))
                g.members(sorvane_data_type_get_symbol(base), false, NOT_PRIVATE, GROUP_INHERITED, 1);
            // Static members and nested types of the bases are in scope as well.
            for (SorvaneDataType *base : symbol_base_types(s))
                g.members(sorvane_data_type_get_symbol(base), true, NOT_PRIVATE, GROUP_INHERITED, 1);
        } else if (k == SORVANE_MEMBER_TYPE_NAMESPACE || name_of(s) == nullptr) {
            g.namespace_members(s, ANY_ACCESS);
        }
    }
    for (SorvaneDataType *directive :
         view<SorvaneDataType>(sorvane_source_file_get_using_directives(q.file)))
        if (SorvaneSymbol *ns = sorvane_data_type_get_symbol(directive))
            g.namespace_members(ns, IMPORTED_ACCESS);
}

bool identify(const Query &q, const CursorContext &cursor, Candidate &out) noexcept {
    if (cursor.word.empty()) return false;
    std::vector<Candidate> found;
    Query exact = q;
    exact.prefix = cursor.word;
    const std::string &w = cursor.word;
    bool self = w == "this" || (q.genie && w == "self");
    bool base = w == "base" || (q.genie && w == "super");
    if (cursor.member_access) {
        gather_members(exact, cursor, found);
    } else if (self || base) {
        // `this` and `base` denote the enclosing type and its base class.
        SorvaneSymbol *type = this_type(q.at);
        if (base) type = base_type(type);
        if (!type) return false;
        Gatherer g{exact, found};
        exact.prefix = name_of(type);
        g.add_symbol(type, GROUP_MEMBER);
        if (found.empty()) return false;
        out = std::move(found[0]);
        return true;
    } else {
        Found f = lookup_name(q, cursor.word.c_str());
        Gatherer g{exact, found};
        if (f.variable) g.add_variable(f.variable, f.variable_kind);
        else if (f.symbol) g.add_symbol(f.symbol, f.group);
    }
    for (Candidate &c : found)
        if (c.name == cursor.word) {
            out = std::move(c);
            return true;
        }
    return false;
}

} // namespace sorvane::completer
