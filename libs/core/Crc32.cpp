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

// Carry-less multiply folding of 64-byte blocks, four lanes at once, then
// one lane, then Barrett reduction (the bit-reflected constants of Intel's
// PCLMULQDQ CRC paper for this polynomial). The cache check runs every
// downloaded group through here, and zlib's braided loop was a third of the
// network thread. Takes the register state (not inverted), at least 64
// bytes, a multiple of 16; returns the register state.
MRTH_CRC_TARGET std::uint32_t FoldCrc(std::uint32_t crc, const std::uint8_t* buf, std::size_t len) {
    alignas(16) static constexpr std::uint64_t K1K2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static constexpr std::uint64_t K3K4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static constexpr std::uint64_t K5K0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static constexpr std::uint64_t Poly[] = {0x01db710641, 0x01f7011641};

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
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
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

bool HasFolding() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#undef MRTH_CRC_TARGET

#endif

}  // namespace

std::uint32_t Crc32(const void* bytes, std::size_t length) {
    if (length == 0) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
#if defined(__x86_64__)
    if (length >= 64 && HasFolding()) {
        const std::size_t folded = length & ~std::size_t{15};
        const std::uint32_t state = FoldCrc(0xFFFFFFFFu, in, folded);
        return ZlibCrc(~state, in + folded, length - folded);
    }
#endif
    return ZlibCrc(0, in, length);
}

}  // namespace mrth
