#include "web/UrlEncode.h"

#include <cstdint>

#include "core/Cp1252.h"

namespace mrth {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool CopiedUnchanged(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '*' || c == '-' || c == '.' || c == '_';
}

// One character from position on, as the report's decoder reads it: a lead
// byte takes its low bits and six bits of each following byte; any other
// byte stands for itself with its top bit cleared. A sequence the text cuts
// off gives '?' and ends the text.
std::uint32_t DecodeOne(std::string_view text, std::size_t& position) {
    const auto byteAt = [&](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
    const std::uint8_t lead = byteAt(position);
    std::size_t extra = 0;
    std::uint32_t value = 0;
    if ((lead & 0xE0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xC0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else {
        ++position;
        return lead & 0x7F;
    }
    if (text.size() - position - 1 < extra) {
        position = text.size();
        return '?';
    }
    for (std::size_t i = 1; i <= extra; ++i) value = (value << 6) | (byteAt(position + i) & 0x3F);
    position += 1 + extra;
    return value;
}

}  // namespace

std::string urlEncode(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 3);
    std::size_t position = 0;
    while (position < utf8.size()) {
        const std::uint32_t c = DecodeOne(utf8, position);
        if (CopiedUnchanged(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // Decoded values are at most 16 bits wide.
            const std::uint8_t byte = UnicodeToCp1252(static_cast<std::uint16_t>(c));
            out.push_back('%');
            out.push_back(HexDigits[byte >> 4]);
            out.push_back(HexDigits[byte & 0x0F]);
        }
    }
    return out;
}

}  // namespace mrth
