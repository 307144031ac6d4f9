/*
 * Converts between UTF-16 and UTF-8 one code unit or byte at a time, holding the unfinished code
 * point in a single variable. Both directions are lenient: malformed input never stops them, only
 * a zero or the end of the count does.
 */
#include "platform/Utf16.h"

#include <cstdint>

namespace mrth {
namespace {

void AppendUtf8(std::uint32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, std::string& out) {
    out.clear();
    if (units == nullptr) return 0;
    out.reserve(count);
    std::uint32_t pending = 0;
    std::size_t consumed = 0;
    for (; consumed < count; ++consumed) {
        const std::uint32_t unit = units[consumed];
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The product leaves the low ten bits clear for the low surrogate to be ORed in: D83D
            // gives 0x1F400, and DE00 then adds 0x200 for U+1F600. A high surrogate at the very
            // end is counted as consumed but writes nothing.
            pending = (unit - 0xD800) * 1024 + 0x10000;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            pending |= unit - 0xDC00;
        } else {
            pending = unit;
        }
        AppendUtf8(pending, out);
        // Without this reset a later lone low surrogate would merge with the previous code point.
        pending = 0;
    }
    return consumed;
}

std::size_t Utf8ToUtf16(const char* bytes, std::size_t count, std::u16string& out) {
    out.clear();
    if (bytes == nullptr) return 0;
    out.reserve(count + 1);
    const auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    std::uint32_t value = 0;
    std::size_t i = 0;
    for (; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0) break;
        if (byte < 0x80) {
            value = byte;
        } else if (byte < 0xC0) {
            value = value << 6 | (byte & 0x3Fu);
        } else if (byte < 0xE0) {
            value = byte & 0x1Fu;
        } else if (byte < 0xF0) {
            value = byte & 0x0Fu;
        } else {
            value = byte & 0x07u;
        }
        // Looking one byte ahead decides when a value is complete: E2 82 AC builds 0x2, 0x82, then
        // 0x20AC, and only the last is written.
        const bool more = i + 1 < count && isContinuation(static_cast<unsigned char>(bytes[i + 1]));
        if (more || value > 0x10FFFF) continue;
        if (value > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            // The low half needs no subtraction, since 0x10000 has no bits in the low ten. U+1F600
            // gives D83D DE00.
            out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else if (value < 0xD800 || value > 0xDFFF) {
            out += static_cast<char16_t>(value);
        }
    }
    return i;
}

}  // namespace mrth
