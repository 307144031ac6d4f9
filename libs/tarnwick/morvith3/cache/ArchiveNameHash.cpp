#include "tarnwick/morvith3/cache/ArchiveNameHash.h"

#include "core/Cp1252.h"
#include "core/Utf8.h"

namespace mrth::tarnwick {
namespace {

// A four-byte sequence is one code point above U+FFFF: one character, which
// counts as U+FFFF (the shared decoder reads such a lead as three bytes).
bool IsFourByteSequence(std::string_view name, std::size_t position) {
    const auto lead = static_cast<std::uint8_t>(name[position]);
    return lead >= 0xF0 && lead <= 0xF7 && name.size() - position >= 4;
}

}  // namespace

std::uint8_t cp1252LowerCase(std::uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte + 32);
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return static_cast<std::uint8_t>(byte + 16);
    if (byte == 0x9F) return 0xFF;
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<std::uint8_t>(byte + 32);
    return byte;
}

std::uint32_t archiveNameHash(std::string_view name) {
    std::uint32_t hash = 0;
    std::size_t position = 0;
    while (position < name.size()) {
        std::uint32_t codePoint = 0xFFFF;
        if (IsFourByteSequence(name, position)) {
            position += 4;
        } else {
            codePoint = Utf8DecodeAt(name.data(), name.size(), position);
            if (codePoint > 0xFFFF) codePoint = 0xFFFF;
        }
        const std::uint8_t byte =
            cp1252LowerCase(UnicodeToCp1252(static_cast<std::uint16_t>(codePoint)));
        hash = hash * 31u + byte;
    }
    return hash;
}

}  // namespace mrth::tarnwick
