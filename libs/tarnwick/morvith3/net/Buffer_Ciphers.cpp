// Buffer operations over many fields at once: the RSA block, XTEA ranges
// and the CRC-32 trailer.
#include "tarnwick/morvith3/net/Buffer.h"

#include <vector>

#include "core/Crc32.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"

namespace mrth::tarnwick {

bool Buffer::rsaEncrypt(const RsaPublicKey& key) {
    if (m_position > m_capacity) return false;
    std::vector<std::uint8_t> block;
    if (!key.encrypt({m_data, m_position}, block)) return false;
    // The length goes out as 16 bits, so 65535 bytes is the most it can describe. Both limits are
    // tested before the position changes, which keeps a refusal from altering the buffer.
    if (block.size() > 0xFFFF || block.size() + 2 > m_capacity) return false;
    // The plaintext can be overwritten because the result sits in its own vector. A 128-byte block
    // leaves the position at 130.
    m_position = 0;
    writeShort(static_cast<int>(block.size()));
    appendBytes(block.data(), block.size());
    return true;
}

void Buffer::xteaEncipher(const XteaKey& key, std::uint64_t start, std::uint64_t end) {
    // Testing start against end first keeps end - start from wrapping to a huge length.
    if (start > end || end > m_readEnd) {
        m_overrun = true;
        return;
    }
    XteaEncipher({m_data + start, end - start}, key);
}

void Buffer::xteaDecipher(const XteaKey& key, std::uint64_t length) {
    if (length > m_readEnd) {
        m_overrun = true;
        return;
    }
    XteaDecipher({m_data, length}, key);
}

bool Buffer::checkCrc32() {
    if (m_position < 4) return false;
    if (m_position > m_readEnd) {
        m_overrun = true;
        return false;
    }
    // With the position at 10, bytes 0 to 5 are summed and bytes 6 to 9 hold the stored value.
    const std::uint64_t trailer = m_position - 4;
    const std::uint32_t crc = Crc32(m_data, trailer);
    std::uint32_t stored;
    std::memcpy(&stored, m_data + trailer, sizeof stored);
    return swapToHost(stored) == crc;
}

}  // namespace mrth::tarnwick
