/*
 * Converts text between one-byte code page 1252 and UTF-8 through a single 32-entry table, read by
 * index in one direction and searched in the other. Bytes outside 0x80-0x9F have the same number
 * as their code point and need no lookup. The string converters fill a local buffer sized for the
 * worst case, trim it and move it into destination last, so the input may view destination's own
 * characters.
 */
#include "core/Cp1252.h"

#include "core/Utf8.h"

namespace mrth {
namespace {

// Bytes 0x80-0x9F; the five bytes the code page leaves undefined map to 0.
constexpr std::uint16_t HighTable[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

}  // namespace

std::uint16_t Cp1252ToCodePoint(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return HighTable[byte - 0x80];
    return byte;
}

std::uint8_t UnicodeToCp1252(std::uint16_t unit) {
    // Units 0x80-0x9F are left to the search, since those bytes mean other characters here; they
    // match nothing and become '?'.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<std::uint8_t>(unit);
    for (std::uint8_t i = 0; i < 32; ++i) {
        // The index found is the byte's offset from 0x80: 0x2122 sits at 25 and gives 0x99.
        if (HighTable[i] == unit && unit != 0) return static_cast<std::uint8_t>(0x80 + i);
    }
    return '?';
}

std::size_t AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint == 0 || codePoint > 0xFFFF) return 0;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        // Two bytes carry 5 and 6 bits: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes 0xE2 0x82 0xAC.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
}

std::size_t Cp1252ToUtf8(const char* bytes, std::size_t length, std::string& destination) {
    // Each byte gives at most three UTF-8 bytes: write into room for that
    // and cut the string to what was written.
    std::string result;
    result.resize(length * 3);
    // The pointer holds only while result is not resized, so the trim waits until the loop is
    // done.
    char* out = result.data();
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80) {
            if (byte != 0) *out++ = static_cast<char>(byte);
            continue;
        }
        const std::uint32_t codePoint = Cp1252ToCodePoint(byte);
        if (codePoint == 0) continue;
        if (codePoint < 0x800) {
            *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        }
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    destination = std::move(result);
    return length;
}

std::size_t Cp1252ToUtf8(std::string_view cp1252, std::string& destination) {
    return Cp1252ToUtf8(cp1252.data(), cp1252.size(), destination);
}

std::size_t Utf8ToCp1252(std::string_view utf8, std::string& destination) {
    std::string result;
    result.resize(utf8.size());
    char* out = result.data();
    std::size_t position = 0;
    while (position < utf8.size()) {
        const auto byte = static_cast<std::uint8_t>(utf8[position]);
        // Zero bytes pass through here too, while Cp1252ToUtf8 drops them.
        if (byte < 0x80) {  // the common case: ASCII passes through
            *out++ = static_cast<char>(byte);
            ++position;
            continue;
        }
        // The call has to move position forward: the loop's end and the one-byte-out-per-byte-in
        // buffer size both depend on it.
        const std::uint32_t codePoint = Utf8DecodeAt(utf8.data(), utf8.size(), position);
        *out++ = static_cast<char>(UnicodeToCp1252(static_cast<std::uint16_t>(codePoint)));
    }
    const auto characters = static_cast<std::size_t>(out - result.data());
    result.resize(characters);
    destination = std::move(result);
    return characters;
}

}  // namespace mrth
