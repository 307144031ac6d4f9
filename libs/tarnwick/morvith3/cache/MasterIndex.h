#pragma once
// The cache worker's master index: one 80-byte entry per archive (the CRC,
// version, group bound, extra value and Whirlpool digest of its index),
// signed. The container (type byte 0, length L, entry count C, the entries,
// then the signature block) is accepted only when the block, raised to the
// key's exponent modulo its modulus, is 65 bytes whose last 64 equal the
// Whirlpool digest of the count byte and the entries.
//
// Without a key nothing is accepted: an unsigned digest proves nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mrth::tarnwick {

class RsaPublicKey;

struct MasterIndexEntry {
    std::uint32_t m_crc = 0;         // CRC-32 of the archive's index container
    std::int32_t m_version = 0;      // the archive index's revision
    std::int32_t m_groupBound = -1;  // the disk store keeps groupBound + 1 group states
    std::int32_t m_extra = 0;
    std::array<std::uint8_t, 64> m_digest{};  // Whirlpool of the archive's index
};

class MasterIndex {
public:
    static constexpr std::uint8_t ContainerType = 0;
    static constexpr std::size_t HeaderBytes = 6;  // type, L, C
    static constexpr std::size_t EntryBytes = 80;
    static constexpr std::size_t SignedBytes = 65;

    enum class Status { Accepted, NoKey, Malformed, BadSignature };

    // The index of a received container, or null with status saying why.
    [[nodiscard]] static std::unique_ptr<MasterIndex> decode(
        std::span<const std::uint8_t> container, const RsaPublicKey* key, Status& status);

    // The entry count minus one.
    [[nodiscard]] std::int32_t lastArchive() const {
        return static_cast<std::int32_t>(m_entries.size()) - 1;
    }
    [[nodiscard]] const std::vector<MasterIndexEntry>& entries() const { return m_entries; }
    // The archive's entry, or null.
    [[nodiscard]] const MasterIndexEntry* entry(std::int32_t archive) const {
        return archive >= 0 && static_cast<std::size_t>(archive) < m_entries.size()
                   ? &m_entries[static_cast<std::size_t>(archive)]
                   : nullptr;
    }

private:
    std::vector<MasterIndexEntry> m_entries;
};

}  // namespace mrth::tarnwick
