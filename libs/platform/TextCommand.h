#pragma once
// Editing commands that reach text fields through the window input.

#include <cstdint>

namespace mrth {

enum class TextCommand : std::int32_t {
    Copy = 0,
    Cut = 1,
    Paste = 2,
    SelectWord = 3,
    SelectAll = 4,
};

}  // namespace mrth
