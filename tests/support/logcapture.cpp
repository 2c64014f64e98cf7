/*
 * Routes GLib's structured log through one process-wide writer, installed during static
 * initialization. While a LogCapture lives, records go to a shared list that its accessors copy
 * and filter; otherwise warnings, criticals and errors queue up for a test listener, which turns
 * them into failures when the test ends. One mutex guards the lists, the count and the hook.
 */
#include "logcapture.hpp"

#include <mutex>

#include <gtest/gtest.h>

namespace {

std::mutex mutex;
// Live LogCapture objects. Nested ones share one list: going from 1 to 2 clears nothing, so the
// inner capture also sees the outer's records.
int active = 0;
std::vector<LogRecord> captured;
std::vector<LogRecord> unexpected;
std::function<void(const LogRecord &)> hook;

const char *field(const GLogField *fields, gsize n, const char *key) {
    for (gsize i = 0; i < n; ++i)
        if (g_strcmp0(fields[i].key, key) == 0)
            return static_cast<const char *>(fields[i].value);
    return nullptr;
}

GLogWriterOutput writer(GLogLevelFlags level, const GLogField *fields, gsize n, gpointer) {
    const char *domain = field(fields, n, "GLIB_DOMAIN");
    const char *message = field(fields, n, "MESSAGE");
    // The mask strips flag bits such as G_LOG_FLAG_FATAL, so messages() can compare levels with
    // ==.
    LogRecord record{domain ? domain : "", GLogLevelFlags(level & G_LOG_LEVEL_MASK),
                     message ? message : ""};
    std::unique_lock<std::mutex> lock(mutex);
    if (active > 0) {
        captured.push_back(record);
        // After the lock: the hook may wait, and its thread holds nothing of ours.
        std::function<void(const LogRecord &)> call = hook;
        lock.unlock();
        if (call) call(record);
        return G_LOG_WRITER_HANDLED;
    }
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        unexpected.push_back(record);
        return g_log_writer_standard_streams(level, fields, n, nullptr);
    }
    // Outside a capture, info and debug messages are dropped here without being printed.
    return G_LOG_WRITER_HANDLED;
}

class UnexpectedLogs : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override {
        std::vector<LogRecord> seen;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Swapping empties the queue, so a message fails one test and not the next as well.
            seen.swap(unexpected);
        }
        for (const LogRecord &r : seen)
            ADD_FAILURE() << "unexpected log message: " << r.message;
    }
};

struct Install {
    Install() {
        g_log_set_writer_func(writer, nullptr, nullptr);
        // The listener list takes ownership of the pointer.
        testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedLogs);
    }
} install;

} // namespace

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(mutex);
    if (active++ == 0) captured.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(mutex);
    // Ending an inner capture keeps both the records and the hook for the outer one.
    if (--active == 0) {
        captured.clear();
        hook = nullptr;
    }
}

void LogCapture::set_hook(std::function<void(const LogRecord &)> h) {
    std::lock_guard<std::mutex> lock(mutex);
    hook = std::move(h);
}

std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

std::vector<std::string> LogCapture::messages(GLogLevelFlags level) const {
    std::vector<std::string> out;
    for (const LogRecord &r : records())
        if (r.level == level) out.push_back(r.message);
    return out;
}

std::vector<std::string> LogCapture::traces() const {
    std::vector<std::string> out;
    for (const LogRecord &r : records())
        if (r.level == G_LOG_LEVEL_INFO && r.domain == "Sorvane") out.push_back(r.message);
    return out;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    captured.clear();
}
