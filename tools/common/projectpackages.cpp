// The packages a project's build names: dependency('...') in meson.build, --pkg in the
// valac commands of compile_commands.json.
#include "projectfiles.hpp"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace sorvane::project {

// Defined in projectfiles.cpp and declared by hand, since the header leaves it out. The two
// signatures must stay the same or the link fails.
bool walk_for_packages(const char *dir, std::vector<std::string> &meson_files) noexcept;

namespace {

struct Freer {
    void operator()(void *p) const noexcept { g_free(p); }
};
using Str = std::unique_ptr<char, Freer>;

// Null and empty names are dropped. The linear search keeps the list in first-seen order.
void add_unique(std::vector<std::string> &out, const char *name) {
    if (!name || !*name) return;
    if (std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
}

// The --pkg values of one command line, split into words.
void packages_from_words(char **words, std::vector<std::string> &out) {
    // Two passes, because valac need not be the first word: in "ccache valac --pkg gtk4" the
    // second word marks the command. The prefix test also accepts a versioned name such as
    // valac-0.56.
    bool is_valac = false;
    for (char **w = words; *w; ++w) {
        Str base(g_path_get_basename(*w));
        if (g_str_has_prefix(base.get(), "valac")) is_valac = true;
    }
    if (!is_valac) return;
    for (char **w = words; *w; ++w) {
        // The separate form steps onto its value, so that word is not looked at again as an
        // option; a --pkg at the very end has no value and is passed over. In the joined form the
        // name starts after six characters: "--pkg=gtk4" gives "gtk4".
        if (std::strcmp(*w, "--pkg") == 0 && w[1]) add_unique(out, *++w);
        else if (g_str_has_prefix(*w, "--pkg=")) add_unique(out, *w + 6);
    }
}

// Accepts null, which is what looking up an absent member gives.
bool is_string(JsonNode *node) {
    return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING;
}

} // namespace

void packages_from_meson(const char *text, std::vector<std::string> &out) noexcept {
    // Compiled once and kept for later calls. Group 1 is the quoted first argument, so
    // dependency('gtk4', required: false) gives gtk4. The word boundary keeps declare_dependency(
    // from matching, as an underscore counts as part of a word.
    static GRegex *re = g_regex_new("\\bdependency\\s*\\(\\s*['\"]([^'\"]+)['\"]", G_REGEX_OPTIMIZE,
                                    GRegexMatchFlags(0), nullptr);
    // Meson comments run from '#' to the end of the line; a call may span lines.
    std::string code;
    char **lines = g_strsplit(text, "\n", -1);
    for (char **line = lines; *line; ++line) {
        if (char *hash = std::strchr(*line, '#')) *hash = '\0';
        code += *line;
        // Puts back the newline the split removed, so words on neighbouring lines do not run
        // together.
        code += '\n';
    }
    g_strfreev(lines);
    // The match info refers to the text of code, which must stay unchanged until the match info is
    // freed.
    GMatchInfo *match = nullptr;
    g_regex_match(re, code.c_str(), GRegexMatchFlags(0), &match);
    while (g_match_info_matches(match)) {
        Str name(g_match_info_fetch(match, 1));
        add_unique(out, name.get());
        g_match_info_next(match, nullptr);
    }
    g_match_info_free(match);
}

void packages_from_compile_commands(const char *text, std::vector<std::string> &out) noexcept {
    // An array of {"directory", "command" or "arguments", "file", ...}.
    JsonParser *parser = json_parser_new();
    // Text that is not JSON, or whose root is not an array, adds no packages.
    if (json_parser_load_from_data(parser, text, -1, nullptr)) {
        JsonNode *root = json_parser_get_root(parser);
        JsonArray *entries = root && JSON_NODE_HOLDS_ARRAY(root) ? json_node_get_array(root) : nullptr;
        guint n = entries ? json_array_get_length(entries) : 0;
        for (guint i = 0; i < n; ++i) {
            JsonNode *node = json_array_get_element(entries, i);
            if (!JSON_NODE_HOLDS_OBJECT(node)) continue;
            JsonObject *entry = json_node_get_object(node);
            JsonNode *command = json_object_get_member(entry, "command");
            char **words = nullptr;
            // The command string is split by shell quoting rules. When that fails, as with an
            // unclosed quote, words is not filled and there is nothing to free.
            if (is_string(command) && g_shell_parse_argv(json_node_get_string(command), nullptr, &words, nullptr)) {
                packages_from_words(words, out);
                g_strfreev(words);
            }
            JsonNode *arguments = json_object_get_member(entry, "arguments");
            if (arguments && JSON_NODE_HOLDS_ARRAY(arguments)) {
                JsonArray *array = json_node_get_array(arguments);
                // These pointers borrow the parser's strings, so the parser is released only at
                // the end. The closing null is what packages_from_words stops at.
                std::vector<char *> argv;
                for (guint j = 0; j < json_array_get_length(array); ++j) {
                    JsonNode *word = json_array_get_element(array, j);
                    if (is_string(word)) argv.push_back(const_cast<char *>(json_node_get_string(word)));
                }
                argv.push_back(nullptr);
                packages_from_words(argv.data(), out);
            }
        }
    }
    g_object_unref(parser);
}

std::vector<std::string> find_packages(const char *dir) noexcept {
    std::vector<std::string> packages, meson_files;
    walk_for_packages(dir, meson_files);
    // Orders by whole path, which differs from the walk's own order: app/meson.build now comes
    // before meson.build, and its packages are named first.
    std::sort(meson_files.begin(), meson_files.end());
    for (const std::string &file : meson_files) {
        char *text = nullptr;
        if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) continue;
        packages_from_meson(text, packages);
        g_free(text);
    }

    // compile_commands.json in the folder, or in a build folder right below it.
    std::vector<std::string> candidates;
    // Added without a test for existence; the reading loop below skips a file it cannot open.
    candidates.emplace_back(Str(g_build_filename(dir, "compile_commands.json", nullptr)).get());
    if (GDir *handle = g_dir_open(dir, 0, nullptr)) {
        std::vector<std::string> below;
        while (const char *name = g_dir_read_name(handle)) {
            Str sub(g_build_filename(dir, name, nullptr));
            Str file(g_build_filename(dir, name, "compile_commands.json", nullptr));
            // Unlike the walk, this looks at hidden folders too, so a build folder called .build
            // is found.
            if (is_build_folder(sub.get()) && g_file_test(file.get(), G_FILE_TEST_IS_REGULAR))
                below.emplace_back(file.get());
        }
        g_dir_close(handle);
        // Directory entries come in no fixed order, and the order of files decides the order of
        // packages.
        std::sort(below.begin(), below.end());
        candidates.insert(candidates.end(), below.begin(), below.end());
    }
    for (const std::string &file : candidates) {
        char *text = nullptr;
        if (!g_file_get_contents(file.c_str(), &text, nullptr, nullptr)) continue;
        packages_from_compile_commands(text, packages);
        g_free(text);
    }
    return packages;
}

} // namespace sorvane::project
