/*
 * Computes the Whirlpool digest with lookup tables built at compile time. Update adds the input
 * length to a 256-bit counter and gathers input in a 64-byte buffer, and ProcessBlock folds each
 * full block into the hash. Finalize adds the padding and the counter, runs the last one or two
 * blocks and writes the hash out, most significant byte first. The buffer rules link the two:
 * between calls fewer than 512 bits are held, and the unused bits of the byte being filled are
 * zero, because later bits are or-ed in.
 */
#include "core/Whirlpool.h"

#include <array>
#include <cstring>

namespace mrth {
namespace {

constexpr int Rounds = 10;
constexpr int BlockBytes = 64;
constexpr int BlockBits = 512;
constexpr int LengthBytes = 32;

// The S-box from its three 4-bit mini-boxes: E, its inverse, and R.
constexpr std::array<std::uint8_t, 256> MakeSbox() {
    constexpr std::uint8_t e[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                                    0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
    constexpr std::uint8_t r[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                                    0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
    std::uint8_t eInverse[16] = {};
    // Inverts the permutation: e[8] is 0xE, so eInverse[0xE] is 8.
    for (int i = 0; i < 16; ++i) eInverse[e[i]] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, 256> sbox{};
    // For u = 0: a = 1, b = 0xF, c = r[0xE] = 1, so the high half is e[0] = 1, the low half is
    // eInverse[0xE] = 8, and sbox[0] is 0x18.
    for (int u = 0; u < 256; ++u) {
        const std::uint8_t a = e[u >> 4];
        const std::uint8_t b = eInverse[u & 15];
        const std::uint8_t c = r[a ^ b];
        sbox[u] = static_cast<std::uint8_t>(e[a ^ c] << 4 | eInverse[b ^ c]);
    }
    return sbox;
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr std::uint8_t Times(std::uint8_t value, std::uint8_t factor) {
    std::uint32_t result = 0;
    std::uint32_t v = value;
    // Shift and add: v is value times the power of two of the current factor bit. When doubling
    // sets bit 8, the polynomial 0x11D folds it back, so 0x80 doubled gives 0x1D.
    for (; factor != 0; factor >>= 1) {
        if (factor & 1) result ^= v;
        v <<= 1;
        if (v & 0x100) v ^= 0x11D;
    }
    return static_cast<std::uint8_t>(result);
}

struct Tables {
    std::array<std::array<std::uint64_t, 256>, 8> c{};  // C0..C7, Ck = C0 rotated right by 8k
    std::array<std::uint64_t, Rounds + 1> roundConstants{};
};

constexpr std::uint64_t RotateRight(std::uint64_t value, int bits) {
    // Zero is handled apart because shifting a 64-bit value by 64 is undefined; MakeTables does
    // ask for a rotation by 0.
    return bits == 0 ? value : (value >> bits) | (value << (64 - bits));
}

constexpr Tables MakeTables() {
    constexpr auto sbox = MakeSbox();
    constexpr std::uint8_t row[8] = {1, 1, 4, 1, 8, 5, 2, 9};  // the circulant MDS matrix
    Tables t;
    for (int x = 0; x < 256; ++x) {
        std::uint64_t word = 0;
        // One entry holds the S-box output multiplied by the whole matrix row, so a single lookup
        // does substitution and mixing. For x = 0 the output 0x18 gives the word
        // 0x18186018C07830D8.
        for (int j = 0; j < 8; ++j) word = word << 8 | Times(sbox[x], row[j]);
        for (int k = 0; k < 8; ++k) t.c[k][x] = RotateRight(word, 8 * k);
    }
    // Round r packs the S-box entries 8(r - 1) to 8(r - 1) + 7, so round 1 takes the first eight.
    // Index 0 stays zero and is not used by the rounds, which count from 1.
    for (int round = 1; round <= Rounds; ++round) {
        std::uint64_t word = 0;
        for (int j = 0; j < 8; ++j) word = word << 8 | sbox[8 * (round - 1) + j];
        t.roundConstants[round] = word;
    }
    return t;
}

constexpr Tables WhirlpoolTables = MakeTables();

// Computes one 64-bit row of a round's output. Byte j, counted from the top, comes from row i - j,
// which is the cipher's shift of the columns; "& 7" wraps the row, so for i = 0 and j = 1 it is
// row 7.
inline std::uint64_t Column(const std::uint64_t (&s)[8], int i) {
    const auto& c = WhirlpoolTables.c;
    return c[0][s[i & 7] >> 56] ^ c[1][(s[(i - 1) & 7] >> 48) & 0xFF] ^
           c[2][(s[(i - 2) & 7] >> 40) & 0xFF] ^ c[3][(s[(i - 3) & 7] >> 32) & 0xFF] ^
           c[4][(s[(i - 4) & 7] >> 24) & 0xFF] ^ c[5][(s[(i - 5) & 7] >> 16) & 0xFF] ^
           c[6][(s[(i - 6) & 7] >> 8) & 0xFF] ^ c[7][s[(i - 7) & 7] & 0xFF];
}

// Runs the block cipher with the old hash as key and the block as plaintext, then xors the result,
// the block and the old hash into the new hash. bytes must point to 64 readable bytes; they need
// no alignment, since words are put together byte by byte.
void ProcessBlock(const std::uint8_t* bytes, std::uint64_t (&hash)[8]) {
    std::uint64_t block[8];
    std::uint64_t key[8];
    std::uint64_t state[8];
    for (int i = 0; i < 8; ++i) {
        std::uint64_t word = 0;
        for (int j = 0; j < 8; ++j) word = word << 8 | bytes[8 * i + j];
        block[i] = word;
        key[i] = hash[i];
        state[i] = word ^ key[i];
    }
    std::uint64_t next[8];
    for (int round = 1; round <= Rounds; ++round) {
#pragma GCC unroll 8
        // All eight rows go to next before key changes, because Column reads every row of the old
        // value. The key advances first, since the state is mixed with this round's key.
        for (int i = 0; i < 8; ++i) next[i] = Column(key, i);
        next[0] ^= WhirlpoolTables.roundConstants[round];
        std::memcpy(key, next, sizeof key);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) next[i] = Column(state, i) ^ key[i];
        std::memcpy(state, next, sizeof state);
    }
    for (int i = 0; i < 8; ++i) hash[i] ^= state[i] ^ block[i];
}

// Adds to a big-endian 256-bit number from its last byte up, stopping once neither bits nor carry
// is left. If the last byte is 0xF8 and bits is 8, the sum 0x100 stores 0 and carries 1 into the
// byte before.
void AddToLength(std::uint8_t (&bitLength)[32], std::uint64_t bits) {
    std::uint32_t carry = 0;
    for (int i = 31; i >= 0 && (carry != 0 || bits != 0); --i) {
        carry += bitLength[i] + static_cast<std::uint32_t>(bits & 0xFF);
        bitLength[i] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
        bits >>= 8;
    }
}

}  // namespace

void Whirlpool::Update(const void* data, std::uint64_t bits, WhirlpoolState& s) {
    AddToLength(s.bitLength, bits);
    const auto* source = static_cast<const std::uint8_t*>(data);

    // Byte-aligned input into a byte-aligned buffer: copy whole runs.
    if ((bits & 7) == 0 && (s.bufferBits & 7) == 0) {
        std::uint64_t bytes = bits / 8;
        while (bytes > 0) {
            const std::uint64_t room = static_cast<std::uint64_t>(BlockBytes - s.bufferPos);
            // A whole block goes straight from the source without a copy, but only when nothing is
            // buffered, or blocks would be hashed out of order.
            if (s.bufferPos == 0 && bytes >= BlockBytes) {
                ProcessBlock(source, s.hash);
                source += BlockBytes;
                bytes -= BlockBytes;
                continue;
            }
            const std::uint64_t take = bytes < room ? bytes : room;
            std::memcpy(s.buffer + s.bufferPos, source, static_cast<std::size_t>(take));
            s.bufferPos += static_cast<std::int32_t>(take);
            s.bufferBits += static_cast<std::int32_t>(take * 8);
            source += take;
            bytes -= take;
            if (s.bufferPos == BlockBytes) {
                ProcessBlock(s.buffer, s.hash);
                s.bufferPos = 0;
                s.bufferBits = 0;
            }
        }
        // The byte being filled must start clear: later bits and the padding
        // are or-ed into it, and it may hold bytes of an earlier block.
        s.buffer[s.bufferPos] = 0;
        return;
    }

    // General case, bit by bit as the reference does: eight bits at a time
    // through a shifted window.
    int sourcePos = 0;
    const int sourceGap = (8 - static_cast<int>(bits & 7)) & 7;  // unused low bits of the last byte
    const int bufferRem = s.bufferBits & 7;                      // bits used in buffer[bufferPos]
    std::uint32_t b = 0;
    while (bits > 8) {
        b = ((source[sourcePos] << sourceGap) & 0xFF) | (source[sourcePos + 1] >> (8 - sourceGap));
        // The high part of b fills the current byte and the low bufferRem bits start the next one.
        // With 3 bits in use, 5 bits go here and 3 are carried over.
        s.buffer[s.bufferPos++] |= static_cast<std::uint8_t>(b >> bufferRem);
        s.bufferBits += 8 - bufferRem;
        if (s.bufferBits == BlockBits) {
            ProcessBlock(s.buffer, s.hash);
            std::memset(s.buffer, 0, sizeof s.buffer);
            s.bufferBits = 0;
            s.bufferPos = 0;
        }
        // Assigned, not or-ed, so the rest of the new byte is cleared. With bufferRem 0 the shift
        // by 8 leaves just a zero byte.
        s.buffer[s.bufferPos] = static_cast<std::uint8_t>(b << (8 - bufferRem));
        s.bufferBits += bufferRem;
        bits -= 8;
        ++sourcePos;
    }
    if (bits > 0) {
        b = (source[sourcePos] << sourceGap) & 0xFF;
        s.buffer[s.bufferPos] |= static_cast<std::uint8_t>(b >> bufferRem);
    } else {
        b = 0;
    }
    // At most 8 bits are left here. If they do not complete the current byte, only the count
    // grows; otherwise the byte is closed, a full block is processed, and the remaining bits open
    // the next byte.
    if (bufferRem + static_cast<int>(bits) < 8) {
        s.bufferBits += static_cast<std::int32_t>(bits);
    } else {
        ++s.bufferPos;
        s.bufferBits += 8 - bufferRem;
        bits -= static_cast<std::uint64_t>(8 - bufferRem);
        if (s.bufferBits == BlockBits) {
            ProcessBlock(s.buffer, s.hash);
            std::memset(s.buffer, 0, sizeof s.buffer);
            s.bufferBits = 0;
            s.bufferPos = 0;
        }
        s.buffer[s.bufferPos] = static_cast<std::uint8_t>(b << (8 - bufferRem));
        s.bufferBits += static_cast<std::int32_t>(bits);
    }
}

void Whirlpool::Finalize(WhirlpoolState& s, std::uint8_t (&digest)[DigestBytes]) {
    // The "1" bit after the data, then zeros up to the length field.
    s.buffer[s.bufferPos] |= static_cast<std::uint8_t>(0x80u >> (s.bufferBits & 7));
    ++s.bufferPos;
    // The length field needs the last 32 bytes. After 31 data bytes the marker makes 32 and one
    // block is enough; after 32 it makes 33, so this block is zero-filled and processed and the
    // length goes into another.
    if (s.bufferPos > BlockBytes - LengthBytes) {
        std::memset(s.buffer + s.bufferPos, 0, static_cast<std::size_t>(BlockBytes - s.bufferPos));
        ProcessBlock(s.buffer, s.hash);
        s.bufferPos = 0;
    }
    std::memset(s.buffer + s.bufferPos, 0,
                static_cast<std::size_t>(BlockBytes - LengthBytes - s.bufferPos));
    std::memcpy(s.buffer + BlockBytes - LengthBytes, s.bitLength, LengthBytes);
    ProcessBlock(s.buffer, s.hash);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            digest[8 * i + j] = static_cast<std::uint8_t>(s.hash[i] >> (56 - 8 * j));
        }
    }
}

}  // namespace mrth
