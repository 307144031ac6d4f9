// CP1252 strings of Buffer: UTF-8 inside the program, CP1252 on the wire.
#include "tarnwick/morvith3/net/Buffer.h"

#include <algorithm>

#include "core/Cp1252.h"

namespace mrth::tarnwick {
namespace {

// Calls emit with the CP1252 byte of each character of UTF-8 text, decoding
// sequences as the protocol's writer always has: a lead with its top three
// bits set takes three bytes, one with its top two bits set two, any other
// byte is one character of its low seven bits. A 4-byte sequence, a
// sequence cut off by the end, and a character that decodes to 0 give '?',
// so that no 0 byte ends the string early on the wire.
template <typename Emit>
void ForEachCp1252Byte(std::string_view text, Emit&& emit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = bytes[i];
        if (lead == 0) return;
        std::uint32_t value = 0;
        if (lead >= 0xF0) {
            emit('?');
            i += std::min<std::size_t>(4, size - i);
            continue;
        }
        if ((lead & 0xE0) == 0xE0) {
            if (size - i < 3) {
                emit('?');
                return;
            }
            value = (lead & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
            i += 3;
        } else if ((lead & 0xC0) == 0xC0) {
            if (size - i < 2) {
                emit('?');
                return;
            }
            value = (lead & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu);
            i += 2;
        } else {
            value = lead & 0x7Fu;
            i += 1;
        }
        emit(value == 0 ? std::uint8_t{'?'} : UnicodeToCp1252(static_cast<std::uint16_t>(value)));
    }
}

}  // namespace

std::string Buffer::textOf(const std::uint8_t* bytes, std::size_t length) {
    std::string text;
    Cp1252ToUtf8(reinterpret_cast<const char*>(bytes), length, text);
    return text;
}

std::string Buffer::readPrefixedString() {
    if (!canRead(1)) {
        m_overrun = true;
        return {};
    }
    const std::uint64_t start = m_position++;
    if (m_data[start] != 0) return {};
    std::string text = readString();
    // A string that fails reads nothing, not even its prefix.
    if (m_position == start + 1) m_position = start;
    return text;
}

std::uint64_t Buffer::stringBytes(std::string_view text) {
    std::uint64_t length = 1;
    ForEachCp1252Byte(text, [&length](std::uint8_t) { ++length; });
    return length;
}

void Buffer::writeString(std::string_view text, LeadingZero leadingZero) {
    std::uint64_t length = leadingZero == LeadingZero::Yes ? 2 : 1;
    ForEachCp1252Byte(text, [&length](std::uint8_t) { ++length; });
    if (!canWrite(length)) {
        m_overrun = true;
        return;
    }
    std::uint8_t* out = m_data + m_position;
    if (leadingZero == LeadingZero::Yes) *out++ = 0;
    ForEachCp1252Byte(text, [&out](std::uint8_t byte) { *out++ = byte; });
    *out = 0;
    m_position += length;
}

}  // namespace mrth::tarnwick
