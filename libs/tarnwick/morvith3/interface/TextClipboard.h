#pragma once
// Where a text field's copy and paste go: UTF-8 text in both directions.
// The system clipboard in the program, an in-memory one in tests.

#include <string>

namespace mrth::tarnwick {

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual void setText(const std::string& utf8) = 0;
    // Empty when the clipboard holds no text.
    virtual std::string text() = 0;
};

// The desktop's clipboard, read and written on the main thread.
class SystemClipboard final : public TextClipboard {
public:
    void setText(const std::string& utf8) override;
    std::string text() override;
};

}  // namespace mrth::tarnwick
