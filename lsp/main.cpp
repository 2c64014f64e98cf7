// sorvane-lsp: a Language Server Protocol server for Vala, Genie and .vapi files, over
// standard input and output.
#include "server.hpp"

#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using lsp::GStr;

// Everything the library and GLib log goes to standard error: standard output carries
// the protocol. Info and debug lines show only with G_MESSAGES_DEBUG, as usual.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField *fields, gsize n, gpointer) noexcept {
    const char *domain = nullptr;
    for (gsize i = 0; i < n; ++i)
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = static_cast<const char *>(fields[i].value);
    if (g_log_writer_default_would_drop(level, domain)) return G_LOG_WRITER_HANDLED;
    GStr line(g_log_writer_format_fields(level, fields, n, FALSE));
    std::fprintf(stderr, "%s\n", line.get());
    return G_LOG_WRITER_HANDLED;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: sorvane-lsp\n\n"
                  "A language server for Vala, Genie and .vapi files: it speaks the Language\n"
                  "Server Protocol on standard input and output, and logs to standard error.");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--stdio") != 0) {
        std::fprintf(stderr, "sorvane-lsp: unknown option '%s' (try --help)\n", argv[1]);
        return 2;
    }
    // A client that goes away must end in an error on write, not in a signal.
    std::signal(SIGPIPE, SIG_IGN);
    g_log_set_writer_func(write_log, nullptr, nullptr);

    // The protocol gets its own descriptor; whatever else writes to standard output
    // lands on standard error instead of corrupting a message.
    int protocol_out = dup(STDOUT_FILENO);
    if (protocol_out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("sorvane-lsp");
        return 1;
    }

    lsp::Server server;
    server.loop = g_main_loop_new(nullptr, FALSE);
    GInputStream *in = g_unix_input_stream_new(STDIN_FILENO, FALSE);
    server.output = g_unix_output_stream_new(protocol_out, TRUE);
    server.input = jsonrpc_input_stream_new(in);
    g_object_unref(in);

    lsp::start_reading(server);
    g_main_loop_run(server.loop);

    lsp::stop_workspace(server);
    lsp::close_documents(server);
    server.engine = nullptr;
    g_object_unref(server.input);
    g_object_unref(server.output);
    g_main_loop_unref(server.loop);
    return server.exit_status;
}
