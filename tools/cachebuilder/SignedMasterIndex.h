#pragma once
// Builds the cache worker's signed master index: 80-byte entries (CRC,
// version, group bound, extra value, Whirlpool digest of each archive's
// index container) and a signature block made with the project's test key.
// The test key signs test data only; no deployment trusts it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace mrth::test {

// The test key's public half (decimal texts), for the worker's settings.
extern const char* const MasterTestKeyExponent;
extern const char* const MasterTestKeyModulus;

struct SignedMasterEntry {
    std::uint32_t crc = 0;
    std::int32_t version = 0;
    std::int32_t groupBound = -1;
    std::int32_t extra = 0;
    std::array<std::uint8_t, 64> digest{};
};

enum class MasterSignature {
    TestKey,  // the digest block raised to the test key's private exponent
    None,     // the bare 65-byte digest block, as an unkeyed reader would take it
};

[[nodiscard]] std::array<std::uint8_t, 64> WhirlpoolOf(std::span<const std::uint8_t> bytes);

// The entry of an archive whose index container is indexContainer.
[[nodiscard]] SignedMasterEntry MasterEntryFor(std::span<const std::uint8_t> indexContainer,
                                               std::int32_t version, std::int32_t groupBound);

// The container: type 0, length L, entry count C, the entries, the block.
[[nodiscard]] std::vector<std::uint8_t> BuildSignedMasterIndex(
    const std::vector<SignedMasterEntry>& entries,
    MasterSignature signature = MasterSignature::TestKey);
// The same signed with another key, given as hexadecimal text (a peer's own
// key). Empty when the key is not one.
[[nodiscard]] std::vector<std::uint8_t> BuildSignedMasterIndex(
    const std::vector<SignedMasterEntry>& entries, std::string_view privateExponentHex,
    std::string_view modulusHex);

}  // namespace mrth::test
