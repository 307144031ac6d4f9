#pragma once
// A platform's own text entry for the title screen's fields.

#include <string>

namespace mrth {

class TextInputHook {
public:
    virtual ~TextInputHook() = default;
    // Main thread: the entry opens with text.
    virtual void Show(const std::string& text) = 0;
};

}  // namespace mrth
