/*
 * Turns one Log call into one finished line and passes it to the registered sinks. Log joins the
 * thread's prefix, a space and the formatted message in per-thread buffers, then writes the line
 * to a copy of the sink list. AddSink and RemoveSink change that list under the same mutex that
 * guards the copy.
 */
#include "core/LogManager.h"

#include <algorithm>
#include <cstdarg>

#include "core/ConsoleLogSink.h"
#include "core/StringUtils.h"
#include "core/ThreadRecord.h"

namespace mrth {

LogManager& LogManager::Instance() {
    static LogManager manager;
    return manager;
}

LogManager::LogManager() {
    m_sinks.push_back(std::make_shared<ConsoleLogSink>());
}

void LogManager::Log(int, int level, const char*, unsigned, const char* format, ...) {
    if (!IsEnabled() || level > MaxLevel || format == nullptr) return;
    thread_local std::string line;
    thread_local std::string message;
    WriteThreadPrefix(line);
    std::va_list args;
    va_start(args, format);
    AssignFormatV(message, format, args);
    va_end(args);
    line += ' ';
    line += message;
    // Writing from a copy keeps slow sinks outside the lock and lets a sink add or remove sinks
    // without deadlock. A sink removed meanwhile stays alive and can still get this line.
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard<std::mutex> guard(m_sinksLock);
        sinks = m_sinks;
    }
    for (const auto& sink : sinks) sink->Write(line, level);
}

void LogManager::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard<std::mutex> guard(m_sinksLock);
    m_sinks.push_back(std::move(sink));
}

void LogManager::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard<std::mutex> guard(m_sinksLock);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void LogManager::WriteThreadPrefix(std::string& out) {
    if (IsMainThread()) {
        out = "[MAIN]";
    } else if (const char* name = CurrentThreadName()) {
        FormatToString(out, "[%s]", name);
    } else {
        FormatToString(out, "[%04llX]", static_cast<unsigned long long>(CurrentThreadId()));
    }
}

}  // namespace mrth
