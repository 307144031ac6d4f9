#pragma once
// Payloads that several definition types share. Each returns false when a
// count is more than the bytes left can hold.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

// count (1), then count × (from (2), to (2)); both lists replaced.
[[nodiscard]] bool readReplacementPairs(Buffer& buffer, std::vector<std::uint16_t>& from,
                                        std::vector<std::uint16_t>& to);
// count (1), then count ids (2); the list replaced.
[[nodiscard]] bool readShortList(Buffer& buffer, std::vector<std::int32_t>& ids);
// An option text; one equal to "Hidden" in any letter case reads as empty.
std::string readOptionText(Buffer& buffer);
// One byte taken as two's complement.
std::int32_t readSignedByte(Buffer& buffer);
// Two bytes; 65535 reads as -1.
std::int32_t readOptionalShort(Buffer& buffer);
// 7 bits a byte, least significant first, bit 7 set on every byte but the
// last; kept to 32 bits. False when cut short or longer than 5 bytes.
[[nodiscard]] bool readVarint(Buffer& buffer, std::uint32_t& value);

}  // namespace mrth::tarnwick
