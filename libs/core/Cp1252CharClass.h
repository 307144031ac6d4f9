#pragma once
// Letters and case of code page 1252 bytes: A-Z and 0xC0-0xDE (but 0xD7)
// are upper case 32 below their lower case; 0x8A, 0x8C and 0x8E pair with
// 0x9A, 0x9C and 0x9E, and 0x9F with 0xFF; 0xAA, 0xB5, 0xBA and 0xDF are
// letters without case.

#include <array>
#include <cstdint>

namespace mrth {

class Cp1252CharClass {
public:
    enum class Kind : std::uint8_t { NotLetter, Caseless, Upper, Lower };

    static Kind kindOf(std::uint8_t byte) { return Table()[byte].kind; }
    static bool isLetter(std::uint8_t byte) { return kindOf(byte) != Kind::NotLetter; }
    // The other case of a cased letter; any other byte as it is.
    static std::uint8_t toLowerCase(std::uint8_t byte) {
        const Entry entry = Table()[byte];
        return entry.kind == Kind::Upper ? static_cast<std::uint8_t>(byte + entry.distance) : byte;
    }
    static std::uint8_t toUpperCase(std::uint8_t byte) {
        const Entry entry = Table()[byte];
        return entry.kind == Kind::Lower ? static_cast<std::uint8_t>(byte - entry.distance) : byte;
    }

private:
    struct Entry {
        Kind kind = Kind::NotLetter;
        std::uint8_t distance = 0;  // between the two cases
    };
    static const std::array<Entry, 256>& Table();
};

}  // namespace mrth
