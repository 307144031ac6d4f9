/*
 * Builds the login request as one buffer: a clear header, an RSA-encrypted secret part and an
 * XTEA-enciphered remainder. The secret part is written and encrypted first, so a failure there
 * leaves the caller's output buffer untouched. The same four seeds go inside the secret part and
 * key the XTEA pass, so whoever can decrypt the first can read the second. The length field is
 * filled in last, once the final size is known.
 */
#include "tarnwick/morvith3/world/LoginBlock.h"

#include <vector>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/MachineInfo.h"

namespace mrth::tarnwick {

// Table order is wire order, and each slot pairs an archive index with the byte order its checksum
// is written in. Archive -1 marks a slot that carries zero; archive 16 has no slot.
const std::array<LoginBlock::CrcSlot, 21> LoginBlock::CrcSlots{{
    {9, Order::Middle},         {20, Order::LittleEndian}, {17, Order::Middle},
    {10, Order::Middle},        {13, Order::Middle},       {6, Order::Middle},
    {12, Order::Middle},        {18, Order::BigEndian},    {11, Order::LittleEndian},
    {5, Order::Middle},         {3, Order::LittleEndian},  {4, Order::BigEndian},
    {0, Order::InverseMiddle},  {2, Order::InverseMiddle}, {-1, Order::None},
    {14, Order::InverseMiddle}, {15, Order::LittleEndian}, {19, Order::LittleEndian},
    {8, Order::Middle},         {1, Order::Middle},        {7, Order::BigEndian},
}};

namespace {

constexpr std::int32_t ProtocolConstant = 1;
constexpr std::int32_t HeaderConstant = 4;
constexpr std::int32_t TrailerConstant = 4;
constexpr std::int32_t KindCodeWithAppended = 1;
constexpr std::int32_t KindCodeOnly = 3;

void WriteSeeds(Buffer& out, const std::array<std::uint32_t, 4>& seeds) {
    for (const std::uint32_t seed : seeds) out.writeInt(static_cast<std::int32_t>(seed));
}

// Every order writes four bytes, None included, so the slots after it keep their offsets.
void WriteCrc(Buffer& out, std::uint32_t crc, LoginBlock::Order order) {
    const auto value = static_cast<std::int32_t>(crc);
    switch (order) {
        case LoginBlock::Order::BigEndian:
            out.writeInt(value);
            return;
        case LoginBlock::Order::LittleEndian:
            out.writeIntLE(value);
            return;
        case LoginBlock::Order::Middle:
            out.writeIntME(value);
            return;
        case LoginBlock::Order::InverseMiddle:
            out.writeIntIME(value);
            return;
        case LoginBlock::Order::None:
            out.writeInt(0);
            return;
    }
}

}  // namespace

// Returns false when the buffer overran. The seeds and server key are common to both forms; a
// reconnect then adds only the previous seeds and stops before the authenticator and credentials.
bool LoginBlock::writePlainText(const LoginBlockFields& fields, Buffer& plain) {
    plain.writeByte(1);
    WriteSeeds(plain, fields.seeds);
    plain.writeLong(static_cast<std::int64_t>(fields.serverKey));
    if (fields.reconnect) {
        WriteSeeds(plain, fields.previousSeeds);
        return !plain.hasOverrun();
    }
    // An entered date of birth takes precedence over the authenticator kind. Each branch writes
    // one kind byte and four value bytes, so the credentials start at the same offset whichever is
    // taken.
    if (fields.dateOfBirthEntered) {
        plain.writeByte(DateOfBirthKind);
        plain.writeInt(fields.dateOfBirth);
    } else {
        plain.writeByte(fields.authenticatorKind);
        if (fields.authenticatorKind == KindCodeWithAppended ||
            fields.authenticatorKind == KindCodeOnly) {
            // Three bytes of code plus a zero byte fill the same four bytes as the int in the
            // other branches.
            plain.writeMedium(fields.authenticatorValue);
            plain.writeByte(0);
        } else if (fields.authenticatorKind == 0) {
            plain.writeInt(fields.authenticatorValue);
        } else {
            plain.writeInt(0);
        }
    }
    if (fields.credentials != nullptr) {
        fields.credentials->writeTo(plain);
    } else {
        // A single 0xFF stands in for absent credentials.
        plain.writeByte(0xFF);
    }
    return !plain.hasOverrun();
}

// On failure error holds the reason and the result is false; on success error is not written.
bool LoginBlock::build(const LoginBlockFields& fields, const RsaPublicKey& key, Buffer& out,
                       std::string& error) {
    Buffer plain(PlainTextCapacity);
    if (!writePlainText(fields, plain)) {
        error = "the secret part is longer than " + std::to_string(PlainTextCapacity) + " bytes";
        return false;
    }
    std::vector<std::uint8_t> cipherText;
    if (!key.encrypt({plain.data(), plain.position()}, cipherText)) {
        error = "the secret part is not below the key's modulus";
        return false;
    }

    out = Buffer(Capacity);
    out.writeByte(fields.reconnect ? ReconnectType : NewLoginType);
    // Reserves the two length bytes, which are filled in at the end.
    out.writeShort(0);
    out.writeInt(static_cast<std::int32_t>(fields.revision));
    out.writeInt(ProtocolConstant);
    out.writeByte(HeaderConstant);
    out.writeByte(fields.clientKind);
    out.writeByte(fields.platformByte);
    // Framed as n + 1, a zero byte, then the n bytes.
    out.writeShort(static_cast<int>(cipherText.size() + 1));
    out.writeByte(0);
    out.appendBytes(cipherText.data(), cipherText.size());

    // Enciphering starts here; the header and the RSA part before it stay as written.
    const std::uint64_t xteaStart = out.position();
    out.writeString(fields.loginName);
    out.writeByte(fields.flags);
    out.writeShort(fields.canvasWidth);
    out.writeShort(fields.canvasHeight);
    out.appendBytes(fields.machineId.data(), fields.machineId.size());
    out.writeString(fields.sessionParameter);
    out.writeInt(fields.aParameter);
    // machineInfo must be set, as it is dereferenced without a check; only credentials may be
    // null.
    fields.machineInfo->encode(out);
    out.writeByte(TrailerConstant);
    out.writeInt(fields.buildConstant);
    // The index test keeps slot -1 from reaching into archiveCrcs.
    for (const CrcSlot& slot : CrcSlots) {
        WriteCrc(out,
                 slot.archive >= 0 ? fields.archiveCrcs[static_cast<std::size_t>(slot.archive)] : 0,
                 slot.order);
    }
    if (out.hasOverrun()) {
        error = "the block is longer than " + std::to_string(Capacity) + " bytes";
        out = Buffer();
        return false;
    }
    // Must follow the last write and the overrun check, since it covers everything from xteaStart
    // to the current position.
    out.xteaEncipher(fields.seeds, xteaStart, out.position());
    // The length leaves out the type byte and the length field itself: a block ending at position
    // 300 stores 297.
    out.writeShortLength(static_cast<int>(out.position() - 3));
    return true;
}

}  // namespace mrth::tarnwick
