#pragma once
// Byte-aligned update-block fields, with the protocol's transforms: a
// growable byte list over the client's Buffer writes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::test {

class BlockWriter {
public:
    static constexpr std::uint64_t MaxBytes = 1 << 20;

    BlockWriter() : m_buffer(MaxBytes) { m_buffer.setPosition(0); }
    Buffer& out() { return m_buffer; }
    void unsignedSmart(std::int32_t value);
    // -1 as 0x7FFF; values from 0x8000 on as four bytes with bit 31 set.
    void smartInt(std::int32_t value);
    void bytes(const std::vector<std::uint8_t>& values);
    std::vector<std::uint8_t> take() const;

private:
    Buffer m_buffer;
};

}  // namespace mrth::tarnwick::test
