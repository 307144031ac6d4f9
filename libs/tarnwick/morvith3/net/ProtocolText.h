#pragma once
// Game text on the wire: UTF-8 inside the program, one CP1252 byte per
// character in packets.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Cp1252.h"

namespace mrth::tarnwick {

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
        if (lead < 0x80) {  // the common case: ASCII is its own CP1252 byte
            emit(lead);
            ++i;
            continue;
        }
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
            value = lead & 0x7Fu;  // a stray continuation byte
            i += 1;
        }
        emit(value == 0 ? std::uint8_t{'?'} : UnicodeToCp1252(static_cast<std::uint16_t>(value)));
    }
}

// The CP1252 bytes of UTF-8 text as ForEachCp1252Byte gives them (the
// decoding of Buffer::writeString), replacing out.
inline void Utf8ToCp1252Bytes(std::string_view text, std::string& out) {
    out.resize(text.size());  // a character takes at least one byte of text
    char* next = out.data();
    ForEachCp1252Byte(text, [&next](std::uint8_t byte) { *next++ = static_cast<char>(byte); });
    out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace mrth::tarnwick
