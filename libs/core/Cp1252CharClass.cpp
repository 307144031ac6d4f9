/*
 * Classifies bytes through one 256-entry table computed at compile time. Both halves of a case
 * pair store the same distance, which the lower-case conversion adds and the upper-case one
 * subtracts.
 */
#include "core/Cp1252CharClass.h"

namespace mrth {
namespace {

using Kind = Cp1252CharClass::Kind;

}  // namespace

const std::array<Cp1252CharClass::Entry, 256>& Cp1252CharClass::Table() {
    static constexpr std::array<Entry, 256> table = [] {
        std::array<Entry, 256> entries{};
        auto pair = [&entries](int upper, int distance) {
            const auto gap = static_cast<std::uint8_t>(distance);
            entries[static_cast<std::size_t>(upper)] = {Kind::Upper, gap};
            entries[static_cast<std::size_t>(upper + distance)] = {Kind::Lower, gap};
        };
        for (int byte = 'A'; byte <= 'Z'; ++byte) pair(byte, 32);
        for (int byte = 0xC0; byte <= 0xDE; ++byte) {
            // Skipping 0xD7 also leaves 0xF7, 32 above it, as NotLetter.
            if (byte != 0xD7) pair(byte, 32);
        }
        pair(0x8A, 16);
        pair(0x8C, 16);
        pair(0x8E, 16);
        // 0x9F + 96 = 0xFF, the last index.
        pair(0x9F, 96);
        for (const int byte : {0xAA, 0xB5, 0xBA, 0xDF})
            entries[static_cast<std::size_t>(byte)] = {Kind::Caseless, 0};
        return entries;
    }();
    return table;
}

}  // namespace mrth
