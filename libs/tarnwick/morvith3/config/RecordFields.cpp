/*
 * Reads small payload shapes out of a Buffer for the definition decoders. The list readers check
 * the count against the bytes left before they resize anything, so a refused count leaves the
 * caller's lists as they were.
 */
#include "tarnwick/morvith3/config/RecordFields.h"

#include "tarnwick/morvith3/config/Cp1252Text.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

bool readReplacementPairs(Buffer& buffer, std::vector<std::uint16_t>& from,
                          std::vector<std::uint16_t>& to) {
    const std::uint64_t count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    // A pair takes 4 bytes: with 10 left, at most 10 / 4 = 2 pairs are accepted.
    if (buffer.hasOverrun() || count > buffer.remaining() / 4) return false;
    from.resize(count);
    to.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        from[i] = static_cast<std::uint16_t>(buffer.readUnsignedShort());
        to[i] = static_cast<std::uint16_t>(buffer.readUnsignedShort());
    }
    return true;
}

bool readShortList(Buffer& buffer, std::vector<std::int32_t>& ids) {
    const std::uint64_t count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (buffer.hasOverrun() || count > buffer.remaining() / 2) return false;
    ids.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) ids[i] = buffer.readUnsignedShort();
    return true;
}

std::string readOptionText(Buffer& buffer) {
    std::string text = buffer.readString();
    if (equalsIgnoreCaseCp1252(text, "Hidden")) text.clear();
    return text;
}

std::int32_t readSignedByte(Buffer& buffer) {
    // The narrowing cast brings in the sign: byte 200 becomes -56 and 255 becomes -1.
    return static_cast<std::int8_t>(buffer.readUnsignedByte());
}

std::int32_t readOptionalShort(Buffer& buffer) {
    const std::int32_t value = buffer.readUnsignedShort();
    return value == 0xFFFF ? -1 : value;
}

// Bytes 0xAC 0x02 give 0x2C + (2 << 7) = 44 + 256 = 300. Five bytes carry 35 bits, so the sum is
// kept in 64 bits and the cast drops the top three. The output is written only on success.
bool readVarint(Buffer& buffer, std::uint32_t& value) {
    constexpr int MaxVarintBytes = 5;
    std::uint64_t sum = 0;
    for (int i = 0; i < MaxVarintBytes; ++i) {
        const int byte = buffer.readUnsignedByte();
        if (buffer.hasOverrun()) return false;
        sum |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            value = static_cast<std::uint32_t>(sum);
            return true;
        }
    }
    return false;
}

}  // namespace mrth::tarnwick
