#pragma once
// The login block: the one message that carries the player's credentials
// and the client's identity to the game server. A header in clear, an RSA
// part (the cipher seeds, the server key and the credentials) and an XTEA
// part keyed by the seeds (the login name, the display, the machine
// identifier, the web parameters, the machine information and the archive
// checksums), with a two-byte length.

#include <array>
#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class Buffer;
class LoginCredentials;
class MachineInfo;
class RsaPublicKey;

struct LoginBlockFields {
    static constexpr std::size_t ArchiveSlots = 22;  // by archive id, 0..21
    static constexpr std::size_t MachineIdBytes = 24;

    bool reconnect = false;  // type 18 with the previous seeds
    std::uint32_t revision = 0;
    std::int32_t buildConstant = 0;
    std::int32_t clientKind = 0;
    std::int32_t platformByte = 0;
    std::array<std::uint32_t, 4> seeds{};
    std::uint64_t serverKey = 0;
    std::array<std::uint32_t, 4> previousSeeds{};
    // The authenticator part: a date of birth just entered (kind byte 4 and
    // the value), else the kind (0..4) and its value (trust token, or the
    // six-digit code for kinds 1 and 3).
    bool dateOfBirthEntered = false;
    std::int32_t dateOfBirth = 0;
    std::int32_t authenticatorKind = 0;
    std::int32_t authenticatorValue = 0;
    const LoginCredentials* credentials = nullptr;  // null writes kind -1
    std::string loginName;
    std::int32_t flags = 0;  // bit 0 low memory, bit 1 resizable
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    std::array<std::uint8_t, MachineIdBytes> machineId{};
    std::string sessionParameter;
    std::int32_t aParameter = 0;
    const MachineInfo* machineInfo = nullptr;  // required
    std::array<std::uint32_t, ArchiveSlots> archiveCrcs{};
};

class LoginBlock {
public:
    static constexpr std::int32_t NewLoginType = 16;
    static constexpr std::int32_t ReconnectType = 18;
    static constexpr std::uint64_t Capacity = 4998;
    static constexpr std::uint64_t PlainTextCapacity = 500;
    static constexpr std::int32_t DateOfBirthKind = 4;
    // Archive of each checksum slot (-1: four zero bytes), and its byte order.
    enum class Order { BigEndian, LittleEndian, Middle, InverseMiddle, None };
    struct CrcSlot {
        std::int32_t archive;
        Order order;
    };
    static const std::array<CrcSlot, 21> CrcSlots;

    // The whole block into out (made for Capacity bytes). False, with out
    // holding nothing to send, when the RSA part cannot be made (the plain
    // text does not fit 500 bytes or is not below the modulus, or the
    // library failed) or the block does not fit; error says which.
    [[nodiscard]] static bool build(const LoginBlockFields& fields, const RsaPublicKey& key,
                                    Buffer& out, std::string& error);
    // The RSA part's plain text alone (tests compare it with a decoder's).
    [[nodiscard]] static bool writePlainText(const LoginBlockFields& fields, Buffer& plain);
};

}  // namespace mrth::tarnwick
