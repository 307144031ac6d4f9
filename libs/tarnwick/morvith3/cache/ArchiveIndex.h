#pragma once
// Reading the archive index format (Archive::decodeIndex fills the tables).

#include <cstdint>

namespace mrth::tarnwick {

class Buffer;

// A count or id delta of an index: for protocol 7, four bytes with bit 31
// cleared when the next byte is 0x80 or above; otherwise two bytes. A read
// past the end gives 0 and sets the buffer's overrun flag.
[[nodiscard]] std::uint32_t readGroupCount(Buffer& buffer, std::int32_t protocol);

}  // namespace mrth::tarnwick
