// AudioBuffer::MixResampled: the one mix every source goes through.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarnwick/morvith3/sound/AudioBuffer.h"

namespace mrth::tarnwick {
namespace {

// The quarter turn of the pan law, as a float.
constexpr float QuarterPi = 0.7853982f;

// The pan law's gains of the even and the odd channel; the centre's, the
// common case, worked out once.
float PanGain(float pan, bool odd) {
    static const float centreEven = std::cos(QuarterPi);
    static const float centreOdd = std::sin(QuarterPi);
    if (pan == 0.0f) return odd ? centreOdd : centreEven;
    const float angle = (pan + 1.0f) * QuarterPi;
    return odd ? std::sin(angle) : std::cos(angle);
}

// out[i] += src[i] × gain for i < n: four frames a step with SSE2 (the
// same product and sum per frame as the plain loop).
void AddScaledRun(float* out, const float* src, std::uint32_t n, float gain) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i), g);
        const __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + 4), g);
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), a));
        _mm_storeu_ps(out + i + 4, _mm_add_ps(_mm_loadu_ps(out + i + 4), b));
    }
#endif
    for (; i < n; ++i) out[i] += src[i] * gain;
}

// dst[w + i] += src[i] × gain for i < n, the destination wrapping once at
// capacity.
void AddScaled(float* dst, std::uint32_t w, std::uint32_t capacity, const float* src,
               std::uint32_t n, float gain) {
    const std::uint32_t first = std::min(n, capacity - w);
    AddScaledRun(dst + w, src, first, gain);
    AddScaledRun(dst, src + first, n - first, gain);
}

// Every source sample twice.
void AddDoubled(float* dst, std::uint32_t w, std::uint32_t capacity, const float* src,
                std::uint32_t n, float gain) {
    std::uint32_t k = w;
    for (std::uint32_t i = 0; i < n; ++i) {
        dst[k] += src[i / 2] * gain;
        if (++k == capacity) k = 0;
    }
}

// Linear interpolation at output i from x = i × rateS / rateD source frames
// after r, the indices clamped to the source's capacity.
void AddInterpolated(float* dst, std::uint32_t w, std::uint32_t capacity, const float* src,
                     std::uint32_t r, std::uint32_t sourceCapacity, std::uint32_t n, float rateD,
                     float rateS, float gain) {
    const float step = rateS / rateD;
    const std::uint32_t last = sourceCapacity - 1;
    // The outputs whose two taps both lie inside the source need no clamp:
    // those below (last - r) / step, checked in float as the loop computes.
    std::uint32_t safe = 0;
    if (last > r && step > 0.0f) {
        safe = static_cast<std::uint32_t>(
            std::min<double>(n, std::floor(static_cast<double>(last - r) / step)));
        while (safe > 0 &&
               r + static_cast<std::uint32_t>(static_cast<float>(safe - 1) * step) + 1 > last)
            --safe;
    }
    std::uint32_t i = 0;
    std::uint32_t k = w;  // the destination frame of output i
    while (i < safe) {
        // Up to the destination's end at most: then it wraps.
        const std::uint32_t run = std::min(safe - i, capacity - k);
        float* const out = dst + k;
        for (std::uint32_t j = 0; j < run; ++j) {
            const float x = static_cast<float>(i + j) * step;
            const auto whole = static_cast<std::uint32_t>(x);  // x is never negative
            const float t = x - static_cast<float>(whole);
            const float a = src[r + whole];
            out[j] += (a + (src[r + whole + 1] - a) * t) * gain;
        }
        i += run;
        k += run;
        if (k == capacity) k = 0;
    }
    for (; i < n; ++i) {
        const float x = static_cast<float>(i) * step;
        const auto whole = static_cast<std::uint32_t>(x);
        const std::uint32_t i0 = std::min(r + whole, last);
        std::uint32_t i1 = r + whole + (x > static_cast<float>(whole) ? 1u : 0u);
        if (i1 > last) i1 = i0;
        float t = x - static_cast<float>(whole);
        if (!(t >= 0.0f && t <= 1.0f)) t = 1.0f;
        const float a = src[i0];
        dst[k] += (a + (src[i1] - a) * t) * gain;
        if (++k == capacity) k = 0;
    }
}

}  // namespace

AudioBuffer::MixCounts AudioBuffer::MixResampled(AudioReader& source, std::uint32_t s,
                                                 std::uint32_t d, bool skip, float gain,
                                                 float pan) {
    if (s >= source.Channels() || d >= m_channels) return {};
    if (m_format->kind != SampleKind::Float32 || m_format->interleaved) return {};
    const std::span<float> src = source.ChannelData(s);
    const std::uint32_t sourceCapacity =
        std::min<std::uint32_t>(source.CapacityFrames(), static_cast<std::uint32_t>(src.size()));
    const std::uint32_t r = source.ReadPosition(s);
    const std::uint32_t room = FreeFrames(d);
    // Never past the source's storage: a reader presents its frames without
    // a wrap, so this keeps every frame of a well-formed one.
    const std::uint32_t avail =
        r < sourceCapacity ? std::min(source.Readable(s), sourceCapacity - r) : 0;

    const auto rateD = static_cast<float>(Rate());
    const auto rateS = static_cast<float>(source.Rate());
    const bool equalRates = rateD == rateS;
    float ratio = 1.0f;
    std::uint32_t n = 0;
    if (equalRates) {
        n = std::min(avail, room);
    } else {
        ratio = rateD / rateS;
        const float product = static_cast<float>(avail) * ratio;
        n = product >= static_cast<float>(room) ? room : static_cast<std::uint32_t>(product);
    }
    if (avail == 0 || room == 0) return {};
    // The few source frames left would yield no output frame: dropped.
    if (n == 0 && ratio != 1.0f) return {avail, 0};

    if (!skip) {
        const float channelGain = PanGain(pan, d % 2 != 0) * gain;
        float* const dst = reinterpret_cast<float*>(m_rings[d].bytes);
        const std::uint32_t w = m_rings[d].writePos >> m_format->sizeShift;
        if (equalRates) {
            AddScaled(dst, w, m_capacityFrames, src.data() + r, n, channelGain);
        } else if (ratio == 2.0f) {
            AddDoubled(dst, w, m_capacityFrames, src.data() + r, n, channelGain);
        } else {
            AddInterpolated(dst, w, m_capacityFrames, src.data(), r, sourceCapacity, n, rateD,
                            rateS, channelGain);
        }
    }

    MixCounts counts;
    counts.written = n;
    if (equalRates) {
        counts.used = n;
    } else {
        // Rounded half away from zero.
        const float used = rateS / rateD * static_cast<float>(n);
        counts.used = std::min(avail, static_cast<std::uint32_t>(used + 0.5f));
    }
    return counts;
}

}  // namespace mrth::tarnwick
