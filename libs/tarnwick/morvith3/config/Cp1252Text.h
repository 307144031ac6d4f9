#pragma once
// Comparing definition texts as the game's code page sees them.

#include <string_view>

namespace mrth::tarnwick {

// Equal when the UTF-8 texts have the same byte length and, character by
// character, agree as CP1252 bytes after lower-casing (A-Z and 0xC0-0xDE
// but 0xD7 add 32; 0x8A, 0x8C, 0x8E add 16; 0x9F becomes 0xFF). Characters
// outside the code page compare as '?'.
bool equalsIgnoreCaseCp1252(std::string_view a, std::string_view b);

}  // namespace mrth::tarnwick
