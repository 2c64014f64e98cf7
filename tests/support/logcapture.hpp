// Log capture for the tests.
//
// One writer is installed per test binary. While a LogCapture is alive it records every
// message; outside one, a warning or critical fails the running test, so no test passes
// while the library complains unnoticed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glib.h>

struct LogRecord {
    std::string domain;  // empty for the default domain
    GLogLevelFlags level;
    std::string message;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> records() const;
    // Messages of one level (domain ignored), in order.
    std::vector<std::string> messages(GLogLevelFlags level) const;
    std::vector<std::string> criticals() const { return messages(G_LOG_LEVEL_CRITICAL); }
    std::vector<std::string> warnings() const { return messages(G_LOG_LEVEL_WARNING); }
    // Info-level messages of the library's trace domain.
    std::vector<std::string> traces() const;
    void clear();
    // Called with each message as it is logged, on the thread that logs it (so a test can
    // hold a thread at a known point); an empty function removes the hook.
    void set_hook(std::function<void(const LogRecord &)> hook);
};
