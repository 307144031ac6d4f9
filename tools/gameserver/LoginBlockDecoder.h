#pragma once
// The game server's side of the login block: the RSA part opened with the
// private key, the XTEA part deciphered with the seeds, every field exposed.
// Secrets stay in the record; the server's log masks them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mrth::test {

struct DecodedLoginBlock {
    int type = 0;
    int length = 0;  // the length field
    std::int32_t revision = 0;
    std::int32_t protocolConstant = 0;
    int headerConstant = 0;
    int clientKind = 0;
    int platformByte = 0;

    std::vector<std::uint8_t> plainText;  // the RSA part opened
    std::array<std::uint32_t, 4> seeds{};
    std::uint64_t serverKey = 0;
    bool reconnect = false;
    std::array<std::uint32_t, 4> previousSeeds{};
    // The byte after the server key (the authenticator kind, 4 for a date
    // of birth) and the bytes that follow it (4).
    int authenticatorKind = -1;
    std::vector<std::uint8_t> authenticatorBytes;
    int credentialKind = -1;  // the kind byte (0xFF for none)
    bool hasSecret = false;
    std::string secret;

    std::string loginName;
    int flags = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::array<std::uint8_t, 24> machineId{};
    std::string sessionParameter;
    std::int32_t aParameter = 0;
    std::vector<std::uint8_t> machineInfo;  // the block's bytes
    int trailerConstant = 0;
    std::int32_t buildConstant = 0;
    // Slot by slot, each read in its byte order (slot 15 holds 0).
    std::array<std::uint32_t, 21> archiveCrcs{};
    std::size_t totalBytes = 0;
};

// Decimal texts of the key (testsupport/TestRsaKey.h). False with the
// reason in error when the block is cut, malformed or does not open.
[[nodiscard]] bool DecodeLoginBlock(std::span<const std::uint8_t> bytes, const char* modulus,
                                    const char* privateExponent, DecodedLoginBlock& out,
                                    std::string& error);

// The block's length in bytes from its first three: 3 + the length field.
std::size_t LoginBlockBytes(std::span<const std::uint8_t, 3> header);

}  // namespace mrth::test
