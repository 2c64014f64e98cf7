// Helpers without a class: tracing and logging, package paths.
#include "sorvane.h"

#include <string>
#include <vector>

#include "private/check.hpp"
#include "private/list.hpp"
#include "private/ref.hpp"

using namespace sorvane;

void sorvane_utils_trace(const gchar *format, ...) {
    SORVANE_RETURN_IF_FAIL(format != NULL);
    va_list args;
    va_start(args, format);
    g_logv("Sorvane", G_LOG_LEVEL_INFO, format, args);
    va_end(args);
}

void sorvane_utils_log_message(const gchar *log_domain, const gchar *format, va_list args) {
    SORVANE_RETURN_IF_FAIL(log_domain != NULL);
    SORVANE_RETURN_IF_FAIL(format != NULL);
    g_logv(log_domain, G_LOG_LEVEL_INFO, format, args);
}

namespace {

// Expands one package depth first. `expanding` holds the packages whose dependency
// files are being read further up the recursion: real dependency files form no cycle,
// but a broken one must not make us recurse without end, so a package met again while
// it is being expanded is skipped with a warning.
ValaList *package_paths(const char *pkg, ValaCodeContext *context,
                        std::vector<std::string> &expanding) {
    GStr path(vala_code_context_get_vapi_path(context, pkg));
    if (!path) return nullptr;

    ValaList *result = new_string_list();
    GStr dir(g_path_get_dirname(path.get()));
    GStr deps_name(g_strdup_printf("%s.deps", pkg));
    GStr deps_path(g_build_filename(dir.get(), deps_name.get(), nullptr));

    if (g_file_test(deps_path.get(), G_FILE_TEST_EXISTS)) {
        char *text = nullptr;
        GError *error = nullptr;
        if (!g_file_get_contents(deps_path.get(), &text, nullptr, &error)) {
            GStr message(g_strdup_printf("Unable to read dependency file: %s", error->message));
            g_warning("utils:82: %s", message.get());
            g_error_free(error);
        } else {
            GStr owned_text(text);
            expanding.emplace_back(pkg);
            char **lines = g_strsplit(text, "\n", -1);
            for (char **line = lines; *line; ++line) {
                const char *dep = g_strstrip(*line);
                if (*dep == '\0') continue;
                bool in_cycle = false;
                for (const std::string &outer : expanding) in_cycle = in_cycle || outer == dep;
                if (in_cycle) {
                    g_warning("utils:76: %s, dependency of %s, is part of a dependency cycle; "
                              "skipped",
                              dep, pkg);
                    continue;
                }
                ValaList *dep_paths = package_paths(dep, context, expanding);
                if (!dep_paths) {
                    GStr message(g_strdup_printf(
                        "%s, dependency of %s, not found in specified Vala API directories", dep,
                        pkg));
                    g_warning("utils:73: %s", message.get());
                    continue;
                }
                for (const char *p : view<const char>(dep_paths)) list_add(result, p);
                vala_iterable_unref(dep_paths);
            }
            g_strfreev(lines);
            expanding.pop_back();
        }
    }
    list_add(result, path.get());
    return result;
}

} // namespace

ValaList *sorvane_utils_get_package_paths(const gchar *pkg, ValaCodeContext *context,
                                          gchar **vapi_dirs, gint vapi_dirs_length1) {
    SORVANE_RETURN_VAL_IF_FAIL(pkg != NULL, nullptr);
    Ref<ValaCodeContext> ctx =
        context ? Ref<ValaCodeContext>::retain(context) : adopt(vala_code_context_new());
    // libvala copies the array. A null array means none; a negative length, as bindings
    // pass for a null-terminated array, means "count them".
    int n = !vapi_dirs ? 0 : vapi_dirs_length1 < 0 ? int(g_strv_length(vapi_dirs)) : vapi_dirs_length1;
    vala_code_context_set_vapi_directories(ctx.get(), vapi_dirs, n);
    std::vector<std::string> expanding;
    return package_paths(pkg, ctx.get(), expanding);
}
