#pragma once
// A clipboard in memory: what was set, and what a paste reads.

#include <string>
#include <string_view>

#include "console/ConsoleClipboard.h"

namespace mrth::test {

class MemoryConsoleClipboard final : public ConsoleClipboard {
public:
    bool SetText(std::string_view cp1252) override {
        text = cp1252;
        ++sets;
        return true;
    }
    std::string Text() override { return text; }

    std::string text;
    int sets = 0;
};

}  // namespace mrth::test
