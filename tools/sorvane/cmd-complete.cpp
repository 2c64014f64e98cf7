// sorvane complete FILE LINE:COL: what the completion layer offers at a cursor.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands.hpp"

namespace sorvane::cli {

namespace {

// Copies the pointers out of the library's array without taking references, so the result is
// usable only while the completion is alive. A null array gives an empty vector.
std::vector<SorvaneCompletionCandidate *> candidates_of(SorvaneCompletion *completion) {
    std::vector<SorvaneCompletionCandidate *> out;
    if (GPtrArray *array = sorvane_completion_get_candidates(completion))
        for (guint i = 0; i < array->len; ++i)
            out.push_back(static_cast<SorvaneCompletionCandidate *>(g_ptr_array_index(array, i)));
    return out;
}

} // namespace

// Builds one object with the same six keys for every candidate: a missing info or file, or a line
// below 1, becomes an explicit null rather than a dropped key. The caller owns the returned node.
JsonNode *candidate_json(SorvaneCompletionCandidate *candidate) {
    JsonObject *object = json_object_new();
    json_object_set_string_member(object, "name", sorvane_completion_candidate_get_name(candidate));
    json_object_set_string_member(object, "kind",
                                  kind_name(sorvane_completion_candidate_get_kind(candidate)));
    // The temporary string lives until the call ends, which is enough because json-glib copies the
    // value.
    json_object_set_string_member(
        object, "description", plain_text(sorvane_completion_candidate_get_description(candidate)).c_str());
    if (const char *info = sorvane_completion_candidate_get_info(candidate))
        json_object_set_string_member(object, "info", plain_text(info).c_str());
    else
        json_object_set_null_member(object, "info");
    const char *file = sorvane_completion_candidate_get_file(candidate);
    if (file)
        json_object_set_string_member(object, "file", model_path(file).c_str());
    else
        json_object_set_null_member(object, "file");
    int line = sorvane_completion_candidate_get_line(candidate);
    if (line > 0)
        json_object_set_int_member(object, "line", line);
    else
        json_object_set_null_member(object, "line");
    // The node takes over the object's reference, so the object is not released here.
    JsonNode *node = json_node_new(JSON_NODE_OBJECT);
    json_node_take_object(node, object);
    return node;
}

int run_complete(const Command &command, const Options &options,
                 const std::vector<std::string> &arguments) {
    Query query;
    // Arguments are checked before an engine exists, so a mistyped position fails without the cost
    // of indexing. Both helpers have already reported the error, which leaves only the status to
    // return.
    if (!prepare_query(command, options, arguments, true, query)) return 2;
    Index index(options);
    if (!index_for_query(command, query, index)) return 2;

    // Editors count from 1; the completion layer from 0, the column in characters too.
    SorvaneCompletion *completion = sorvane_code_dom_complete(
        index.codedom(), nullptr, query.path.c_str(), query.has_buffer ? query.text.c_str() : nullptr,
        query.position.line - 1, query.position.column - 1);
    // With no completion the list stays empty: JSON output is then an empty array, plain output is
    // nothing, and the status is still 0.
    std::vector<SorvaneCompletionCandidate *> candidates;
    if (completion) candidates = candidates_of(completion);

    if (options.json) {
        JsonArray *array = json_array_new();
        for (SorvaneCompletionCandidate *candidate : candidates)
            json_array_add_element(array, candidate_json(candidate));
        JsonNode *node = json_node_new(JSON_NODE_ARRAY);
        json_node_take_array(node, array);
        // The array holds the candidate nodes and this node holds the array, so handing it over
        // passes on the whole tree.
        print_json(node);
    } else {
        // Columns line up: name, kind, description.
        size_t name_width = 0, kind_width = 0;
        // A first pass finds the widest name and kind. With names "add" and "add_all" the width is
        // 7, so "add" gets four spaces of padding before the two-space gap.
        for (SorvaneCompletionCandidate *candidate : candidates) {
            name_width = std::max(name_width, std::strlen(sorvane_completion_candidate_get_name(candidate)));
            kind_width = std::max(kind_width,
                                  std::strlen(kind_name(sorvane_completion_candidate_get_kind(candidate))));
        }
        for (SorvaneCompletionCandidate *candidate : candidates)
            std::printf("%-*s  %-*s  %s\n", int(name_width),
                        sorvane_completion_candidate_get_name(candidate), int(kind_width),
                        kind_name(sorvane_completion_candidate_get_kind(candidate)),
                        plain_text(sorvane_completion_candidate_get_description(candidate)).c_str());
    }
    // Released only after printing, since the candidate pointers were borrowed from it. The check
    // is needed because g_object_unref does not accept null.
    if (completion) g_object_unref(completion);
    return 0;
}

} // namespace sorvane::cli
