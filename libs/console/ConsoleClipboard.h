#pragma once
// Where the console's copy and paste go, in code page 1252 both ways: the
// desktop's clipboard in the program, an in-memory one in tests.

#include <string>
#include <string_view>

namespace mrth {

class ConsoleClipboard {
public:
    virtual ~ConsoleClipboard() = default;
    // False when the text could not be handed over.
    virtual bool SetText(std::string_view cp1252) = 0;
    // Empty when the clipboard holds no text.
    virtual std::string Text() = 0;

    // The desktop's clipboard (through the main thread), one per process.
    static ConsoleClipboard& System();
};

}  // namespace mrth
