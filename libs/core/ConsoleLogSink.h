#pragma once
// Writes log lines to standard output, coloured by level on a terminal, or
// to standard error while a debugger is attached. Lines from several
// threads are serialised.

#include <string_view>

#include "core/LogSink.h"

namespace mrth {

class ConsoleLogSink final : public LogSink {
public:
    void Write(std::string_view text, int level) override;

    // The ANSI colour sequence of a level.
    static const char* ColourOf(int level);

    // Titles the terminal window (OSC 0) when standard output is a terminal.
    static void SetConsoleTitle(const char* title);
};

}  // namespace mrth
