/*
 * Compares two UTF-8 texts in step, one decoded character at a time, after folding each to a
 * lower-case CP1252 byte, and stops at the first difference.
 */
#include "tarnwick/morvith3/config/Cp1252Text.h"

#include <cstdint>

#include "core/Cp1252.h"
#include "core/Utf8.h"

namespace mrth::tarnwick {
namespace {

std::uint8_t lowerCp1252(std::uint8_t byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<std::uint8_t>(byte + 32);
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return static_cast<std::uint8_t>(byte + 16);
    if (byte == 0x9F) return 0xFF;
    return byte;
}

// The next character as a lower-cased CP1252 byte.
std::uint8_t nextLower(const std::uint8_t*& cursor, const std::uint8_t* end) {
    std::uint32_t codePoint = 0;
    if (!Utf8Decode(cursor, end, codePoint)) codePoint = 0xFFFF;
    // Larger code points are capped, because the 16-bit cast would otherwise turn 0x10041 into
    // 0x41, the letter A.
    if (codePoint > 0xFFFF) codePoint = 0xFFFF;
    return lowerCp1252(UnicodeToCp1252(static_cast<std::uint16_t>(codePoint)));
}

}  // namespace

bool equalsIgnoreCaseCp1252(std::string_view a, std::string_view b) {
    // The lengths are in UTF-8 bytes, not characters, so texts of unequal byte length differ even
    // where their folded characters would agree.
    if (a.size() != b.size()) return false;
    const auto* left = reinterpret_cast<const std::uint8_t*>(a.data());
    const auto* right = reinterpret_cast<const std::uint8_t*>(b.data());
    const std::uint8_t* const leftEnd = left + a.size();
    const std::uint8_t* const rightEnd = right + b.size();
    while (left < leftEnd && right < rightEnd) {
        if (nextLower(left, leftEnd) != nextLower(right, rightEnd)) return false;
    }
    // One ran out of characters first: different character counts.
    return left == leftEnd && right == rightEnd;
}

}  // namespace mrth::tarnwick
