// sorvane info FILE LINE:COL: what the identifier under the cursor denotes.
#include <cstdio>

#include "commands.hpp"

namespace sorvane::cli {

// Exits with 2 when the query or the index cannot be prepared, 1 when nothing is found and 0
// otherwise; --json changes the output but not the status.
int run_info(const Command &command, const Options &options,
             const std::vector<std::string> &arguments) {
    Query query;
    if (!prepare_query(command, options, arguments, true, query)) return 2;
    Index index(options);
    if (!index_for_query(command, query, index)) return 2;

    // The command line counts lines and columns from 1 and the model from 0, so 12:5 is looked up
    // as 11, 4. Buffer text is passed only when the query has one, otherwise null.
    SorvaneCompletionCandidate *found = sorvane_code_dom_identify(
        index.codedom(), nullptr, query.path.c_str(), query.has_buffer ? query.text.c_str() : nullptr,
        query.position.line - 1, query.position.column - 1);
    if (options.json) {
        if (found) {
            print_json(candidate_json(found));
        } else {
            // A miss still prints a JSON value, null, so a reader of the output need not handle
            // empty text.
            JsonNode *null = json_node_new(JSON_NODE_NULL);
            print_json(null);
        }
    } else if (found) {
        std::printf("%s  %s\n%s\n", sorvane_completion_candidate_get_name(found),
                    kind_name(sorvane_completion_candidate_get_kind(found)),
                    plain_text(sorvane_completion_candidate_get_description(found)).c_str());
        const char *file = sorvane_completion_candidate_get_file(found);
        int line = sorvane_completion_candidate_get_line(found);
        // Without a positive line number only the file is named.
        if (file && line > 0)
            std::printf("declared at %s:%d\n", model_path(file).c_str(), line);
        else if (file)
            std::printf("declared in %s\n", model_path(file).c_str());
        // Information text that merely repeats the description is left out.
        std::string info = plain_text(sorvane_completion_candidate_get_info(found));
        if (!info.empty() &&
            info != plain_text(sorvane_completion_candidate_get_description(found)))
            std::printf("\n%s\n", info.c_str());
    } else {
        // Not a failure of the tool: there is just nothing to say about that place.
        std::fprintf(error_stream(), "sorvane: info: nothing known at %s %s\n", arguments[0].c_str(),
                     arguments[1].c_str());
    }
    // The candidate is released here, after its last use, and g_object_unref must not be given
    // null.
    if (!found) return 1;
    g_object_unref(found);
    return 0;
}

} // namespace sorvane::cli
