#pragma once
// The process's log manager: a per-thread line prefix, a maximum level and
// the sinks. Its entry point is switched off in this program, so it writes
// nothing unless a caller (a test, a tool) switches it on.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/LogSink.h"

namespace mrth {

class LogManager {
public:
    static constexpr int MaxLevel = 8;
    static constexpr int FatalLevel = 2;
    static constexpr int InfoLevel = 6;

    static LogManager& Instance();

    void Log(int channel, int level, const char* file, unsigned line, const char* format, ...)
        __attribute__((format(printf, 6, 7)));

    void AddSink(std::shared_ptr<LogSink> sink);
    void RemoveSink(const std::shared_ptr<LogSink>& sink);

    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Replaces out with the calling thread's prefix: "[MAIN]", "[name]" or "[%04X]".
    static void WriteThreadPrefix(std::string& out);

private:
    LogManager();

    std::atomic<bool> m_enabled{false};
    std::mutex m_sinksLock;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
};

}  // namespace mrth
