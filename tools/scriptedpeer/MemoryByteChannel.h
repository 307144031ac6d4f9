#pragma once
// A byte channel over bytes in memory, in place of the connection's socket:
// reads take the bytes in order and fail, as a peer that closed does, once
// fewer are left than asked (consuming what was left); sends are kept.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "tarnwick/morvith3/net/ByteChannel.h"

namespace mrth::test {

class MemoryByteChannel final : public tarnwick::ByteChannel {
public:
    explicit MemoryByteChannel(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool read(void* destination, std::uint64_t n,
                            tarnwick::SocketError& error) override {
        error.clear();
        if (n > remaining()) {
            m_position = m_bytes.size();
            return false;
        }
        if (n > 0) std::memcpy(destination, m_bytes.data() + m_position, n);
        m_position += n;
        return true;
    }
    [[nodiscard]] bool send(const void* bytes, std::uint64_t length,
                            tarnwick::SocketError& error) override {
        error.clear();
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        m_sent.insert(m_sent.end(), first, first + length);
        return true;
    }

    std::uint64_t remaining() const { return m_bytes.size() - m_position; }
    const std::vector<std::uint8_t>& sent() const { return m_sent; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    std::vector<std::uint8_t> m_sent;
};

}  // namespace mrth::test
