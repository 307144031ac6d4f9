/*
 * Takes a whole login block apart into a DecodedLoginBlock. DecodeLoginBlock reads the clear
 * header, OpenRsa recovers the secret part and DecodePlainText takes the seeds from it; those
 * seeds are the XTEA key for the rest, so the stages cannot be reordered. Reads run on without a
 * check each, and hasOverrun is asked at the end of a stage. The secret part and the enciphered
 * part must each be used up exactly, and the first failure stops the decoding.
 */
#include "gameserver/LoginBlockDecoder.h"

#include <tommath.h>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

using tarnwick::Buffer;

Buffer BufferOf(std::span<const std::uint8_t> bytes) {
    Buffer buffer(bytes.size());
    buffer.appendBytes(bytes.data(), bytes.size());
    buffer.setPosition(0);
    return buffer;
}

// Computes m = c^d mod n, with both key texts read as decimal. The number is written without
// leading zero bytes; a secret part that starts with 1 therefore keeps that 1 as byte 0. Once
// mp_init_multi has succeeded, the four numbers are cleared on success and failure alike.
bool OpenRsa(std::span<const std::uint8_t> cipher, const char* modulus, const char* exponent,
             std::vector<std::uint8_t>& plain) {
    mp_int c, n, d, m;
    if (mp_init_multi(&c, &n, &d, &m, nullptr) != MP_OKAY) return false;
    bool ok = mp_from_ubin(&c, cipher.data(), cipher.size()) == MP_OKAY &&
              mp_read_radix(&n, modulus, 10) == MP_OKAY &&
              mp_read_radix(&d, exponent, 10) == MP_OKAY && mp_exptmod(&c, &d, &n, &m) == MP_OKAY;
    if (ok) {
        plain.resize(mp_ubin_size(&m));
        std::size_t written = 0;
        ok = mp_to_ubin(&m, plain.data(), plain.size(), &written) == MP_OKAY;
        plain.resize(written);
    }
    mp_clear_multi(&c, &n, &d, &m, nullptr);
    return ok;
}

// A flagged text: 0, the text, 0.
bool SkipFlagged(Buffer& in) {
    if (in.readUnsignedByte() != 0) return false;
    (void)in.readString();
    return !in.hasOverrun();
}

bool SkipMachineInfo(Buffer& in) {
    const std::uint64_t start = in.position();
    // The first 18 bytes are fixed fields; then come four texts, 3 bytes, two texts, 18 bytes and
    // two texts. Nothing is stored, as the caller copies the range passed over.
    in.setPosition(start + 1 + 1 + 1 + 2 + 5 + 2 + 1 + 3 + 2);
    for (int i = 0; i < 4; ++i) {
        if (!SkipFlagged(in)) return false;
    }
    in.setPosition(in.position() + 3);
    for (int i = 0; i < 2; ++i) {
        if (!SkipFlagged(in)) return false;
    }
    in.setPosition(in.position() + 2 + 16);
    for (int i = 0; i < 2; ++i) {
        if (!SkipFlagged(in)) return false;
    }
    return in.position() <= in.readableEnd();
}

// The slot must be below 21. The letter picks the byte order; 'Z', at index 14 counted from 0,
// takes the default branch, and its four bytes are still consumed, which keeps the later slots
// aligned.
std::uint32_t ReadCrc(Buffer& in, std::size_t slot) {
    // The orders of the 21 slots, as the client writes them.
    static constexpr char Orders[] = "MLMMMMMBLMLBIIZILLMMB";
    switch (Orders[slot]) {
        case 'B':
            return static_cast<std::uint32_t>(in.readInt());
        case 'L':
            return static_cast<std::uint32_t>(in.readIntLE());
        case 'M':
            return static_cast<std::uint32_t>(in.readIntME());
        case 'I':
            return static_cast<std::uint32_t>(in.readIntIME());
        default:
            return static_cast<std::uint32_t>(in.readInt());
    }
}

// Needs out.plainText and out.reconnect set beforehand. A reconnect carries 1 + 16 + 8 + 16 = 41
// bytes; otherwise 4 authenticator bytes stand between two kind bytes, and a secret text follows
// for the kinds tested below.
bool DecodePlainText(DecodedLoginBlock& out, std::string& error) {
    Buffer in = BufferOf(out.plainText);
    if (in.readUnsignedByte() != 1) {
        error = "the secret part does not start with 1";
        return false;
    }
    for (std::uint32_t& seed : out.seeds) seed = static_cast<std::uint32_t>(in.readInt());
    out.serverKey = static_cast<std::uint64_t>(in.readLong());
    if (out.reconnect) {
        for (std::uint32_t& seed : out.previousSeeds)
            seed = static_cast<std::uint32_t>(in.readInt());
    } else {
        out.authenticatorKind = in.readUnsignedByte();
        const std::uint64_t at = in.position();
        // Both ends are clamped to the readable end, so a cut block gives a shorter vector instead
        // of a read past the buffer; the kind byte read next then overruns and is reported below.
        out.authenticatorBytes.assign(in.data() + std::min(at, in.readableEnd()),
                                      in.data() + std::min(at + 4, in.readableEnd()));
        in.setPosition(at + 4);
        out.credentialKind = in.readUnsignedByte();
        const int kind = out.credentialKind;
        if (kind == 0 || kind == 1 || kind == 2 || kind == 4 || (kind >= 5 && kind <= 8)) {
            out.hasSecret = true;
            out.secret = in.readString();
        }
    }
    if (in.hasOverrun()) {
        error = "the secret part is cut short";
        return false;
    }
    if (in.remaining() != 0) {
        error = "the secret part has " + std::to_string(in.remaining()) + " bytes too many";
        return false;
    }
    return true;
}

}  // namespace

// The length field is high byte first: a header of 18, 1, 44 gives 3 + 300 = 303.
std::size_t LoginBlockBytes(std::span<const std::uint8_t, 3> header) {
    return 3 + (static_cast<std::size_t>(header[1]) << 8 | header[2]);
}

bool DecodeLoginBlock(std::span<const std::uint8_t> bytes, const char* modulus,
                      const char* privateExponent, DecodedLoginBlock& out, std::string& error) {
    out = DecodedLoginBlock();
    Buffer in = BufferOf(bytes);
    out.type = in.readUnsignedByte();
    out.length = in.readUnsignedShort();
    out.reconnect = out.type == 18;
    // A block under three bytes also fails here, as length + 3 is at least 3; the min in the
    // message keeps the subtraction from wrapping.
    if (static_cast<std::size_t>(out.length) + 3 != bytes.size()) {
        error = "the length field says " + std::to_string(out.length) + ", " +
                std::to_string(bytes.size() - std::min<std::size_t>(3, bytes.size())) + " follow";
        return false;
    }
    out.totalBytes = bytes.size();
    out.revision = in.readInt();
    out.protocolConstant = in.readInt();
    out.headerConstant = in.readUnsignedByte();
    out.clientKind = in.readUnsignedByte();
    out.platformByte = in.readUnsignedByte();
    const int framed = in.readUnsignedShort();
    // framed counts the zero byte too: 129 means a 0 and then 128 cipher bytes. Refusing framed <
    // 1 first keeps framed - 1 from turning into a huge size in the cast.
    if (in.readUnsignedByte() != 0 || framed < 1 || in.hasOverrun() ||
        in.remaining() < static_cast<std::uint64_t>(framed - 1)) {
        error = "the RSA part is not framed as n + 1, 0, n bytes";
        return false;
    }
    const std::span<const std::uint8_t> cipher(in.data() + in.position(),
                                               static_cast<std::size_t>(framed - 1));
    in.setPosition(in.position() + cipher.size());
    if (!OpenRsa(cipher, modulus, privateExponent, out.plainText) || !DecodePlainText(out, error)) {
        // DecodePlainText gives its own reason and OpenRsa gives none, so the general text is set
        // only if error came in empty.
        if (error.empty()) error = "the RSA part does not open";
        return false;
    }

    Buffer xtea = BufferOf({in.data() + in.position(), in.remaining()});
    xtea.xteaDecipher(out.seeds, xtea.readableEnd());
    out.loginName = xtea.readString();
    out.flags = xtea.readUnsignedByte();
    out.canvasWidth = xtea.readUnsignedShort();
    out.canvasHeight = xtea.readUnsignedShort();
    for (std::uint8_t& byte : out.machineId)
        byte = static_cast<std::uint8_t>(xtea.readUnsignedByte());
    out.sessionParameter = xtea.readString();
    out.aParameter = xtea.readInt();
    const std::uint64_t infoStart = xtea.position();
    if (xtea.hasOverrun() || !SkipMachineInfo(xtea)) {
        error = "the machine information is cut short";
        return false;
    }
    // SkipMachineInfo has checked the position against the readable end, so this range stays
    // inside the buffer.
    out.machineInfo.assign(xtea.data() + infoStart, xtea.data() + xtea.position());
    out.trailerConstant = xtea.readUnsignedByte();
    out.buildConstant = xtea.readInt();
    for (std::size_t slot = 0; slot < out.archiveCrcs.size(); ++slot) {
        out.archiveCrcs[slot] = ReadCrc(xtea, slot);
    }
    if (xtea.hasOverrun() || xtea.remaining() != 0) {
        error = "the enciphered part does not end with the checksums";
        return false;
    }
    return true;
}

}  // namespace mrth::test
