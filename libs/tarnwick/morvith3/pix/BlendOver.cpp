#include "tarnwick/morvith3/pix/BlendOver.h"

#include "tarnwick/morvith3/pix/TurnedSamples.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {

#if defined(__SSE2__)

void PreparedBlend::overSpanSse2(std::uint32_t* pixels, std::size_t count) const {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i empty = _mm_set1_epi32(static_cast<int>(m_empty));
    // Lanes blue, green, red, alpha of two pixels; alpha gets nothing.
    const __m128i colourShare =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(m_redBlue | m_green)), zero);
    const auto share = static_cast<short>(m_opaqueShare);
    const __m128i opaqueShare = _mm_set_epi16(0, share, share, share, 0, share, share, share);
    std::size_t mixedRun = 16;
    for (; i + 4 <= count; i += 4) {
        auto* const four = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i d = _mm_loadu_si128(four);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alphaMask), alphaMask)) == 0xFFFF) {
            // d x (254 - a) < 65536 per lane, and the sum stays below 255.
            const __m128i low = _mm_add_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), opaqueShare), 8),
                colourShare);
            const __m128i high = _mm_add_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), opaqueShare), 8),
                colourShare);
            _mm_storeu_si128(four, _mm_or_si128(_mm_packus_epi16(low, high), alphaMask));
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, zero)) == 0xFFFF) {
            _mm_storeu_si128(four, empty);
        } else {
            // Mixed groups come in runs: the pixels after one go one at a
            // time without the tests, four times as many after each mixed
            // group in a row (a restarted loop costs more than the tests).
            const std::size_t stop = std::min(i + mixedRun, count);
            overEach(pixels + i, stop - i);
            i = stop - 4;
            mixedRun *= 4;
            continue;
        }
        mixedRun = 16;
    }
    overEach(pixels + i, count - i);
}

#else

void PreparedBlend::overSpanSse2(std::uint32_t* pixels, std::size_t count) const {
    overEach(pixels, count);
}

#endif

#if defined(__x86_64__)

__attribute__((target("avx2"))) void PreparedBlend::overSpanAvx2(std::uint32_t* pixels,
                                                                 std::size_t count) const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i empty = _mm256_set1_epi32(static_cast<int>(m_empty));
    // The opaque group: lanes blue, green, red, alpha of two pixels, alpha
    // getting nothing, as in the SSE2 kernel.
    const __m256i colourShare =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(m_redBlue | m_green)), zero);
    const auto share = static_cast<short>(m_opaqueShare);
    const __m256i opaqueShare = _mm256_set_epi16(0, share, share, share, 0, share, share, share, 0,
                                                 share, share, share, 0, share, share, share);
    // Any other group: over() in a 32-bit lane a pixel.
    const __m256i destinationShare = _mm256_set1_epi32(static_cast<int>(255 - m_alpha));
    const __m256i alphaAndOne = _mm256_set1_epi32(static_cast<int>(m_alpha + 1));
    const __m256i colourRedBlueHigh = _mm256_set1_epi32(static_cast<int>(m_redBlue << 8));
    const __m256i colourGreenLow = _mm256_set1_epi32(static_cast<int>(m_green >> 8));
    const __m256i redBlueMask = _mm256_set1_epi32(0xFF00FF);
    const __m256i greenMask = _mm256_set1_epi32(0xFF00);
    const __m256i highBytes = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
    // A lane's low 16 bits into both its halves.
    const __m256i bothHalves = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,
                                                0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
    const __m256 dividend = _mm256_set1_ps(65280.0f);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* const eight = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i d = _mm256_loadu_si256(eight);
        // Every alpha byte 255.
        if (_mm256_testc_si256(d, alphaMask) != 0) {
            const __m256i low = _mm256_add_epi16(
                _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), opaqueShare),
                                  8),
                colourShare);
            const __m256i high = _mm256_add_epi16(
                _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), opaqueShare),
                                  8),
                colourShare);
            _mm256_storeu_si256(eight, _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
            continue;
        }
        if (_mm256_testz_si256(d, d) != 0) {
            _mm256_storeu_si256(eight, empty);
            continue;
        }
        // k = dest alpha x (255 - a) / 256: the product fits the lane's low
        // 16 bits, and so do red x k and blue x k in their halves.
        const __m256i k =
            _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(d, 24), destinationShare), 8);
        const __m256i outAlpha = _mm256_add_epi32(k, alphaAndOne);
        // 65280 / out alpha: the float quotient is never within 1/255 of
        // the next integer up, further than its rounding moves it.
        const __m256i q =
            _mm256_cvttps_epi32(_mm256_div_ps(dividend, _mm256_cvtepi32_ps(outAlpha)));
        // Red and blue sums m = colour share + d x k / 256 in their halves,
        // kept 8 bits up; the products fit the halves.
        const __m256i redBlue = _mm256_add_epi32(
            colourRedBlueHigh,
            _mm256_and_si256(_mm256_mullo_epi16(_mm256_and_si256(d, redBlueMask),
                                                _mm256_shuffle_epi8(k, bothHalves)),
                             highBytes));
        // Green's sum in the low half: the high half of (green << 8) x k.
        const __m256i green =
            _mm256_add_epi32(colourGreenLow, _mm256_mulhi_epu16(_mm256_and_si256(d, greenMask), k));
        // Each channel m x q / 256. No channel reaches 255, so red and blue
        // share a lane without carrying into each other (over()'s 32-bit
        // products give the same): the high halves of (m << 8) x q, and
        // green's in bits 8..15 of m x q.
        const __m256i redBlueOut = _mm256_mulhi_epu16(redBlue, _mm256_shuffle_epi8(q, bothHalves));
        const __m256i greenOut = _mm256_and_si256(_mm256_mullo_epi16(green, q), greenMask);
        const __m256i blended =
            _mm256_or_si256(_mm256_slli_epi32(outAlpha, 24), _mm256_or_si256(redBlueOut, greenOut));
        _mm256_storeu_si256(eight, _mm256_blendv_epi8(blended, empty, _mm256_cmpeq_epi32(d, zero)));
    }
    overEach(pixels + i, count - i);
}

void PreparedBlend::overSpanGroups(std::uint32_t* pixels, std::size_t count) const {
    if (count >= 8 && CpuHasAvx2()) {
        overSpanAvx2(pixels, count);
    } else {
        overSpanSse2(pixels, count);
    }
}

#else

void PreparedBlend::overSpanAvx2(std::uint32_t* pixels, std::size_t count) const {
    overSpanSse2(pixels, count);
}

void PreparedBlend::overSpanGroups(std::uint32_t* pixels, std::size_t count) const {
    overSpanSse2(pixels, count);
}

#endif

}  // namespace mrth::tarnwick
