// sorvane outline FILE: the symbols a file declares, as the model's outline query gives
// them.
#include <algorithm>
#include <cstdio>

#include "commands.hpp"

namespace sorvane::cli {

namespace {

// The field libvala declares behind an automatic property ("_title" for "title"), on
// the property's own line: not something the file's author wrote.
bool is_backing_field(SorvaneSymbol *symbol, const std::vector<SorvaneResultItem *> &siblings,
                      const std::string &path) {
    const char *name = sorvane_symbol_get_name(symbol);
    if (sorvane_symbol_get_member_type(symbol) != SORVANE_MEMBER_TYPE_FIELD || !name ||
        name[0] != '_')
        return false;
    for (SorvaneResultItem *item : siblings) {
        SorvaneSymbol *other = sorvane_result_item_get_symbol(item);
        if (sorvane_symbol_get_member_type(other) == SORVANE_MEMBER_TYPE_PROPERTY &&
            g_strcmp0(sorvane_symbol_get_name(other), name + 1) == 0 &&
            declaration_line(other, path) == declaration_line(symbol, path))
            return true;
    }
    return false;
}

// The creation method the model gives a class that declares none: it sits on the class's
// own line, where nobody writes one.
bool is_implicit_creation_method(SorvaneSymbol *symbol, const std::string &path) {
    SorvaneSymbol *parent = sorvane_symbol_get_parent(symbol);
    return sorvane_symbol_get_member_type(symbol) == SORVANE_MEMBER_TYPE_CREATION_METHOD &&
           parent && declaration_line(symbol, path) == declaration_line(parent, path);
}

// An item's children as the outline shows them: in the order of the file.
std::vector<SorvaneResultItem *> children_of(ValaList *list, const std::string &path);

std::vector<SorvaneResultItem *> items_of(ValaList *list) {
    std::vector<SorvaneResultItem *> out;
    int n = list ? vala_collection_get_size(reinterpret_cast<ValaCollection *>(list)) : 0;
    for (int i = 0; i < n; ++i) {
        // The item lists own their items: the reference vala_list_get adds is dropped
        // at once, the list keeps the item.
        auto *item = static_cast<SorvaneResultItem *>(vala_list_get(list, i));
        out.push_back(item);
        sorvane_result_item_unref(item);
    }
    return out;
}

std::vector<SorvaneResultItem *> children_of(ValaList *list, const std::string &path) {
    std::vector<SorvaneResultItem *> all = items_of(list), out;
    for (SorvaneResultItem *item : all)
        if (!is_backing_field(sorvane_result_item_get_symbol(item), all, path) &&
            !is_implicit_creation_method(sorvane_result_item_get_symbol(item), path))
            out.push_back(item);
    std::stable_sort(out.begin(), out.end(), [&](SorvaneResultItem *a, SorvaneResultItem *b) {
        return declaration_line(sorvane_result_item_get_symbol(a), path) <
               declaration_line(sorvane_result_item_get_symbol(b), path);
    });
    return out;
}

void print_tree(const std::vector<SorvaneResultItem *> &items, const std::string &path,
                int depth) {
    for (SorvaneResultItem *item : items) {
        SorvaneSymbol *symbol = sorvane_result_item_get_symbol(item);
        std::printf("%*s%s %s  line %d\n", 2 * depth, "",
                    kind_name(sorvane_symbol_get_member_type(symbol)),
                    sorvane_symbol_get_display_name(symbol), declaration_line(symbol, path));
        print_tree(children_of(sorvane_result_item_get_children(item), path), path, depth + 1);
    }
}

JsonNode *json_tree(const std::vector<SorvaneResultItem *> &items, const std::string &path) {
    JsonArray *array = json_array_new();
    for (SorvaneResultItem *item : items) {
        SorvaneSymbol *symbol = sorvane_result_item_get_symbol(item);
        JsonObject *object = json_object_new();
        json_object_set_string_member(object, "name", sorvane_symbol_get_display_name(symbol));
        json_object_set_string_member(object, "kind",
                                      kind_name(sorvane_symbol_get_member_type(symbol)));
        Str description(sorvane_symbol_get_description(symbol));
        json_object_set_string_member(object, "description", plain_text(description.get()).c_str());
        json_object_set_int_member(object, "line", declaration_line(symbol, path));
        json_object_set_member(object, "children",
                               json_tree(children_of(sorvane_result_item_get_children(item), path), path));
        json_array_add_object_element(array, object);
    }
    JsonNode *node = json_node_new(JSON_NODE_ARRAY);
    json_node_take_array(node, array);
    return node;
}

} // namespace

int run_outline(const Command &command, const Options &options,
                const std::vector<std::string> &arguments) {
    Query query;
    if (!prepare_query(command, options, arguments, false, query)) return 2;
    Index index(options);
    if (!index_for_query(command, query, index)) return 2;

    SorvaneQueryOptions *query_options = sorvane_query_options_new();
    query_options->exclude_creation_methods = FALSE;  // an outline shows the constructors
    SorvaneQueryResult *result =
        sorvane_code_dom_get_symbols_for_path(index.codedom(), query_options, query.path.c_str());
    // The one top item is the model's root; what the file declares is below it.
    std::vector<SorvaneResultItem *> top;
    for (SorvaneResultItem *root : items_of(sorvane_query_result_get_children(result)))
        for (SorvaneResultItem *item :
             children_of(sorvane_result_item_get_children(root), query.path))
            top.push_back(item);
    if (options.json)
        print_json(json_tree(top, query.path));
    else
        print_tree(top, query.path, 0);
    sorvane_query_result_unref(result);
    sorvane_query_options_unref(query_options);
    return 0;
}

} // namespace sorvane::cli
