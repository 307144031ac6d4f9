#include "core/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mrth {

namespace {

// zlib's braided CRC runs well ahead of a table loop (bench/checksums) and
// gives the same value; it takes what the folding loop leaves.
std::uint32_t ZlibCrc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, length));
}

#if defined(__x86_64__)

#define MRTH_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

MRTH_CRC_TARGET inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One lane carried 128 bits on by the key's two halves, the next bytes
// folded in.
MRTH_CRC_TARGET inline __m128i Fold(__m128i x, __m128i key, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, key, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, key, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The fold keys, x^(d + 32) and x^(d - 32) mod P bit-reflected and shifted
// left by one, for a fold over d bits: 512 (four lanes), 128 (one lane);
// then the 64-bit step and Barrett's constants.
alignas(16) constexpr std::uint64_t K1K2[] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr std::uint64_t K3K4[] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t K5K0[] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr std::uint64_t Poly[] = {0x01db710641, 0x01f7011641};

// One folded lane: the remaining 16-byte blocks folded in, then reduced to
// the 32-bit register state.
MRTH_CRC_TARGET inline std::uint32_t Finish(__m128i x1, const std::uint8_t* buf, std::size_t len) {
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
    __m128i x2;
    while (len >= 16) {
        x1 = Fold(x1, k, Load(buf));
        buf += 16;
        len -= 16;
    }

    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(K5K0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(Poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

// Carry-less multiply folding of 64-byte blocks, four lanes at once, then
// one lane, then Barrett reduction (the bit-reflected constants of Intel's
// PCLMULQDQ CRC paper for this polynomial). The cache check runs every
// downloaded group through here, and zlib's braided loop was a third of the
// network thread. Takes the register state (not inverted), at least 64
// bytes, a multiple of 16; returns the register state.
MRTH_CRC_TARGET std::uint32_t FoldCrc(std::uint32_t crc, const std::uint8_t* buf, std::size_t len) {
    __m128i x1 = _mm_xor_si128(Load(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(buf + 16);
    __m128i x3 = Load(buf + 32);
    __m128i x4 = Load(buf + 48);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(K1K2));
    buf += 64;
    len -= 64;
    while (len >= 64) {
        x1 = Fold(x1, k, Load(buf));
        x2 = Fold(x2, k, Load(buf + 16));
        x3 = Fold(x3, k, Load(buf + 32));
        x4 = Fold(x4, k, Load(buf + 48));
        buf += 64;
        len -= 64;
    }
    const __m128i k3k4 = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    return Finish(x1, buf, len);
}

bool HasFolding() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#define MRTH_CRC_WIDE_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

// Keys of the 256-bit multiplies: folds over 1024 bits (four registers of
// two lanes each) and 256 bits (one register onto the next).
alignas(16) constexpr std::uint64_t K1024[] = {0x01e88ef372, 0x014a7fe880};
alignas(16) constexpr std::uint64_t K256[] = {0x00f1da05aa, 0x015a546366};

MRTH_CRC_WIDE_TARGET inline __m256i Load256(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

MRTH_CRC_WIDE_TARGET inline __m256i Key256(const std::uint64_t* key) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(key)));
}

MRTH_CRC_WIDE_TARGET inline __m256i Fold256(__m256i x, __m256i key, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(x, key, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(x, key, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

// The same folding eight lanes at once, two to a 256-bit multiply, 128
// bytes a step: the four-lane loop waits on the multiplies' latency and ran
// at libdeflate's speed, not past it. Takes at least 256 bytes, a multiple
// of 16.
MRTH_CRC_WIDE_TARGET std::uint32_t FoldCrcWide(std::uint32_t crc, const std::uint8_t* buf,
                                               std::size_t len) {
    __m256i x0 = _mm256_xor_si256(Load256(buf),
                                  _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i x1 = Load256(buf + 32);
    __m256i x2 = Load256(buf + 64);
    __m256i x3 = Load256(buf + 96);
    buf += 128;
    len -= 128;
    const __m256i k1024 = Key256(K1024);
    while (len >= 128) {
        x0 = Fold256(x0, k1024, Load256(buf));
        x1 = Fold256(x1, k1024, Load256(buf + 32));
        x2 = Fold256(x2, k1024, Load256(buf + 64));
        x3 = Fold256(x3, k1024, Load256(buf + 96));
        buf += 128;
        len -= 128;
    }
    const __m256i k256 = Key256(K256);
    x1 = Fold256(x0, k256, x1);
    x2 = Fold256(x1, k256, x2);
    x3 = Fold256(x2, k256, x3);
    // The register's first lane onto its second.
    const __m128i k3k4 = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
    const __m128i lane = Fold(_mm256_castsi256_si128(x3), k3k4, _mm256_extracti128_si256(x3, 1));
    return Finish(lane, buf, len);
}

// Below this the eight-lane loop's set-up and reduction cost more than its
// steps save.
constexpr std::size_t WideFoldBytes = 256;

bool HasWideFolding() {
    static const bool has =
        HasFolding() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}

#undef MRTH_CRC_WIDE_TARGET
#undef MRTH_CRC_TARGET

#endif

}  // namespace

std::uint32_t Crc32(const void* bytes, std::size_t length) {
    if (length == 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
#if defined(__x86_64__)
    if (length >= WideFoldBytes && HasWideFolding()) {
        const std::size_t folded = length & ~std::size_t{15};
        const std::uint32_t state = FoldCrcWide(0xFFFFFFFFu, in, folded);
        return ZlibCrc(~state, in + folded, length - folded);
    }
    if (length >= 64 && HasFolding()) {
        const std::size_t folded = length & ~std::size_t{15};
        const std::uint32_t state = FoldCrc(0xFFFFFFFFu, in, folded);
        return ZlibCrc(~state, in + folded, length - folded);
    }
#endif
    return ZlibCrc(0, in, length);
}

}  // namespace mrth
