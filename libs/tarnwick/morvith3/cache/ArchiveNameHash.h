#pragma once
// Name hashes of archive groups and files.

#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

// The hash of a UTF-8 name: each character in code page 1252, lower-cased by
// the code page's case table, folded as h = h * 31 + byte (32-bit wrap).
// An empty name hashes to 0.
[[nodiscard]] std::uint32_t archiveNameHash(std::string_view name);

// The code page 1252 lower case of one byte.
[[nodiscard]] std::uint8_t cp1252LowerCase(std::uint8_t byte);

}  // namespace mrth::tarnwick
