/*
 * Builds each log line completely, with colour codes and newline, before writing it in one call.
 * Log lines and title sequences share one lock, so neither lands in the middle of the other.
 */
#include "core/ConsoleLogSink.h"

#include <mutex>
#include <string>

#include "platform/os/OsConsole.h"

namespace mrth {
namespace {

constexpr const char* BrightRed = "\x1b[91m";
constexpr const char* Yellow = "\x1b[33m";
constexpr const char* Grey = "\x1b[37m";
constexpr const char* DarkGreen = "\x1b[32m";
constexpr const char* Reset = "\x1b[0m";

// Created on first use, so logging from static initialisers finds a constructed lock.
std::mutex& ConsoleLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

const char* ConsoleLogSink::ColourOf(int level) {
    switch (level) {
        case 1:
        case 2:
            return BrightRed;
        case 3:
        case 4:
            return Yellow;
        case 8:
            return Grey;
        // Covers 0, 5 to 7 and anything out of range.
        default:
            return DarkGreen;
    }
}

void ConsoleLogSink::Write(std::string_view text, int level) {
    // Keeps its capacity between calls, and being per thread it can be filled before the lock is
    // taken.
    thread_local std::string line;
    const bool toDebugger = os::IsDebuggerAttached();
    const os::Stream stream = toDebugger ? os::Stream::Error : os::Stream::Out;
    // Escape codes are left out for a debugger, a file or a pipe.
    const bool coloured = !toDebugger && os::IsTerminal(stream);
    line.clear();
    if (coloured) line += ColourOf(level);
    line.append(text);
    if (coloured) line += Reset;
    line += '\n';
    std::lock_guard<std::mutex> guard(ConsoleLock());
    os::WriteAll(stream, line.data(), line.size());
}

void ConsoleLogSink::SetConsoleTitle(const char* title) {
    if (title == nullptr || !os::IsTerminal(os::Stream::Out)) return;
    std::string sequence = "\x1b]0;";
    sequence += title;
    // The bell character ends the title sequence.
    sequence += '\a';
    std::lock_guard<std::mutex> guard(ConsoleLock());
    os::WriteAll(os::Stream::Out, sequence.data(), sequence.size());
}

}  // namespace mrth
