// CP1252 strings of Buffer: UTF-8 inside the program, CP1252 on the wire.
#include "tarnwick/morvith3/net/Buffer.h"

#include "core/Cp1252.h"
#include "tarnwick/morvith3/net/ProtocolText.h"

namespace mrth::tarnwick {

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
    // A nonzero prefix stays consumed and sets no flag, so only this one byte is used up.
    if (m_data[start] != 0) return {};
    // A successful read moves at least past the terminator, even for an empty text. A position
    // still just after the prefix therefore means failure.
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
    // The first pass only counts, so the room is checked before any byte is written. "abc" with a
    // leading zero needs 5 bytes.
    std::uint64_t length = leadingZero == LeadingZero::Yes ? 2 : 1;
    ForEachCp1252Byte(text, [&length](std::uint8_t) { ++length; });
    if (!canWrite(length)) {
        m_overrun = true;
        return;
    }
    std::uint8_t* out = m_data + m_position;
    if (leadingZero == LeadingZero::Yes) *out++ = 0;
    // This pass yields the same bytes as the counting one, so the unchecked pointer stays within
    // the room tested above.
    ForEachCp1252Byte(text, [&out](std::uint8_t byte) { *out++ = byte; });
    *out = 0;
    m_position += length;
}

}  // namespace mrth::tarnwick
