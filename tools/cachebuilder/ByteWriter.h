/*
 * Collects bytes in a vector, with the wider writes built from the narrower ones, high part first.
 * Values are cut to the width written, without a check.
 */
#pragma once
// Big-endian appends to a growing byte vector, for building cache fixtures.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

class ByteWriter {
public:
    void u8(std::uint32_t value) { m_bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u16(std::uint32_t value) {
        u8(value >> 8);
        u8(value);
    }
    void u32(std::uint32_t value) {
        u16(value >> 16);
        u16(value);
    }
    void bytes(std::span<const std::uint8_t> data) {
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    }

    // A live reference, so bytes already written can be patched in place, for example with
    // StoreU32.
    std::vector<std::uint8_t>& data() { return m_bytes; }
    // Moves the bytes out, so this is the last call on a writer's contents.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Stores a big-endian value over four existing bytes.
inline void StoreU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // at() throws std::out_of_range past the end; the vector is never grown here.
    bytes.at(offset) = static_cast<std::uint8_t>(value >> 24);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 16);
    bytes.at(offset + 2) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(offset + 3) = static_cast<std::uint8_t>(value);
}

}  // namespace mrth::test
