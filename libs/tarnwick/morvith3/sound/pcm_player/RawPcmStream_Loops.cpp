// The mix loops of RawPcmStream: forward or backward, direct (rate ±256 at
// a whole sample) or interpolating, mono or stereo, with or without a
// ramp; each template instance is one of the family's 16 loops, and the
// instances without Write do the same bookkeeping without mixing (a skip).
//
// Integer arithmetic only. Products and sums wrap as unsigned 32-bit
// numbers would: for the volumes the game sets they never reach that far
// (a full-volume peak is about 2^23), and out of range they wrap rather
// than being undefined.
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {
namespace {

inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

inline void WrapAdd(std::int32_t& into, std::int32_t value) {
    into = static_cast<std::int32_t>(static_cast<std::uint32_t>(into) +
                                     static_cast<std::uint32_t>(value));
}

// Frames a loop may run: count clamped to 0 .. room.
inline std::int32_t Clamped(std::int64_t count, std::int32_t room) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, room));
}

// The volumes a loop works with, and their steps during a ramp.
struct Gains {
    std::int32_t current, left, right;
    std::int32_t stepCurrent, stepLeft, stepRight;
};

// Adds one frame of the value v (a direct sample × 4, or an interpolated
// sample × 256 shifted down by 6) and steps a ramp.
template <bool Stereo, bool Ramp, bool Direct>
inline void Emit(std::int32_t* out, std::int32_t frame, std::int32_t v, Gains& g) {
    if constexpr (Stereo) {
        std::int32_t* const at = out + 2 * static_cast<std::ptrdiff_t>(frame);
        if constexpr (Direct) {
            WrapAdd(at[0], WrapMul(v, g.left * 4));
            WrapAdd(at[1], WrapMul(v, g.right * 4));
        } else {
            WrapAdd(at[0], WrapMul(g.left, v) >> 6);
            WrapAdd(at[1], WrapMul(g.right, v) >> 6);
        }
        if constexpr (Ramp) {
            g.left += g.stepLeft;
            g.right += g.stepRight;
        }
    } else {
        if constexpr (Direct) {
            WrapAdd(out[frame], WrapMul(v, g.current * 4));
        } else {
            WrapAdd(out[frame], WrapMul(g.current, v) >> 6);
        }
        if constexpr (Ramp) g.current += g.stepCurrent;
    }
}

// The direct loop without a ramp, the common case. With SSE2, eight frames
// a step while the gains fit 16 bits (volumes the game sets always do):
// the sample times the gain as two 16-bit halves of the 32-bit product,
// then × 4 — the same products as the plain loop below.
inline void AddDirect(std::int32_t* out, std::int32_t frame, const std::int8_t* in, std::int32_t n,
                      bool stereo, const Gains& g) {
    std::int32_t i = 0;
    auto* const at = reinterpret_cast<std::uint32_t*>(out + (stereo ? 2 : 1) *
                                                                static_cast<std::ptrdiff_t>(frame));
#if defined(__SSE2__)
    const auto fits = [](std::int32_t gain) { return gain >= -32768 && gain <= 32767; };
    if (stereo ? fits(g.left) && fits(g.right) : fits(g.current)) {
        const __m128i gains =
            stereo ? _mm_set_epi16(static_cast<short>(g.right), static_cast<short>(g.left),
                                   static_cast<short>(g.right), static_cast<short>(g.left),
                                   static_cast<short>(g.right), static_cast<short>(g.left),
                                   static_cast<short>(g.right), static_cast<short>(g.left))
                   : _mm_set1_epi16(static_cast<short>(g.current));
        // Four 32-bit products of four 16-bit samples and the gains, × 4.
        const auto products = [&gains](__m128i samples, std::uint32_t* into) {
            const __m128i low = _mm_mullo_epi16(samples, gains);
            const __m128i high = _mm_mulhi_epi16(samples, gains);
            __m128i* const first = reinterpret_cast<__m128i*>(into);
            __m128i* const second = first + 1;
            _mm_storeu_si128(first,
                             _mm_add_epi32(_mm_loadu_si128(first),
                                           _mm_slli_epi32(_mm_unpacklo_epi16(low, high), 2)));
            _mm_storeu_si128(second,
                             _mm_add_epi32(_mm_loadu_si128(second),
                                           _mm_slli_epi32(_mm_unpackhi_epi16(low, high), 2)));
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
            const __m128i samples = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
            if (stereo) {
                products(_mm_unpacklo_epi16(samples, samples), at + 2 * i);
                products(_mm_unpackhi_epi16(samples, samples), at + 2 * i + 8);
            } else {
                products(samples, at + i);
            }
        }
    }
#endif
    if (stereo) {
        const std::uint32_t left = static_cast<std::uint32_t>(g.left) * 4;
        const std::uint32_t right = static_cast<std::uint32_t>(g.right) * 4;
        for (; i < n; ++i) {
            const auto v = static_cast<std::uint32_t>(in[i]);
            at[2 * i] += v * left;
            at[2 * i + 1] += v * right;
        }
    } else {
        const std::uint32_t gain = static_cast<std::uint32_t>(g.current) * 4;
        for (; i < n; ++i) at[i] += static_cast<std::uint32_t>(in[i]) * gain;
    }
}

// After n frames of a ramp: the volumes the loop did not step advance by n
// steps, so all three stay consistent (all three when nothing was mixed).
template <bool Write, bool Ramp>
inline void FinishSteps(Gains& g, std::int32_t n, bool stereo) {
    if constexpr (!Ramp) return;
    if (!Write || stereo) g.current += n * g.stepCurrent;
    if (!Write || !stereo) {
        g.left += n * g.stepLeft;
        g.right += n * g.stepRight;
    }
}

}  // namespace

template <bool Write, bool Ramp>
std::int32_t RawPcmStream::LoopForward(std::int32_t* out, std::int32_t frame, std::int32_t limit,
                                       std::int32_t last, std::int32_t next) {
    const std::int8_t* const s = Sound()->samples.data();
    const bool stereo = PCMPlayer::IsStereo();
    Gains g{m_currentVolume,  m_leftVolume,   m_rightVolume,
            m_rampStepVolume, m_rampStepLeft, m_rampStepRight};
    std::int32_t p = m_position;
    const std::int32_t rate = m_rate;
    std::int32_t f = frame;
    if (rate == 256 && (p & 255) == 0) {
        // Direct: whole samples up to the limit.
        const std::int32_t k = p >> 8;
        const std::int32_t n = Clamped(std::int64_t{limit >> 8} - k, last - f);
        if constexpr (Write) {
            const std::int8_t* const in = s + k;
            if constexpr (!Ramp) {
                AddDirect(out, f, in, n, stereo, g);
            } else if (stereo) {
                for (std::int32_t i = 0; i < n; ++i) Emit<true, Ramp, true>(out, f + i, in[i], g);
            } else {
                for (std::int32_t i = 0; i < n; ++i) Emit<false, Ramp, true>(out, f + i, in[i], g);
            }
        }
        FinishSteps<Write, Ramp>(g, n, stereo);
        p = (k + n) * 256;
        f += n;
    } else {
        // Interpolating: while s[k + 1] lies inside the limit, then with
        // the next sample in its place until the position reaches it.
        const auto framesWhile = [rate, &f, last](std::int64_t numerator, bool inside) {
            if (rate == 0) return inside ? last - f : 0;
            return Clamped(numerator / rate, last - f);
        };
        const std::int32_t main =
            framesWhile(std::int64_t{limit} + rate - p - 257, p + 256 < limit);
        if constexpr (Write) {
            for (std::int32_t i = 0; i < main; ++i, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = s[k] * 256 + (s[k + 1] - s[k]) * (p & 255);
                if (stereo) {
                    Emit<true, Ramp, false>(out, f + i, v, g);
                } else {
                    Emit<false, Ramp, false>(out, f + i, v, g);
                }
            }
        } else {
            p += main * rate;
        }
        FinishSteps<Write, Ramp>(g, main, stereo);
        f += main;
        const std::int32_t tail = framesWhile(std::int64_t{limit} + rate - p - 1, p < limit);
        if constexpr (Write) {
            for (std::int32_t i = 0; i < tail; ++i, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = s[k] * 256 + (next - s[k]) * (p & 255);
                if (stereo) {
                    Emit<true, Ramp, false>(out, f + i, v, g);
                } else {
                    Emit<false, Ramp, false>(out, f + i, v, g);
                }
            }
        } else {
            p += tail * rate;
        }
        FinishSteps<Write, Ramp>(g, tail, stereo);
        f += tail;
    }
    m_position = p;
    m_currentVolume = g.current;
    m_leftVolume = g.left;
    m_rightVolume = g.right;
    return f;
}

template <bool Write, bool Ramp>
std::int32_t RawPcmStream::LoopBackward(std::int32_t* out, std::int32_t frame, std::int32_t limit,
                                        std::int32_t last, std::int32_t next) {
    const std::int8_t* const s = Sound()->samples.data();
    const bool stereo = PCMPlayer::IsStereo();
    Gains g{m_currentVolume,  m_leftVolume,   m_rightVolume,
            m_rampStepVolume, m_rampStepLeft, m_rampStepRight};
    std::int32_t p = m_position;
    const std::int32_t rate = m_rate;  // negative
    std::int32_t f = frame;
    if (rate == -256 && (p & 255) == 0) {
        // Direct: whole samples down to the limit's.
        const std::int32_t k = p >> 8;
        const std::int32_t n = Clamped(std::int64_t{k} - (limit >> 8) + 1, last - f);
        if constexpr (Write) {
            const std::int8_t* const in = s + k;
            if (stereo) {
                for (std::int32_t i = 0; i < n; ++i) Emit<true, Ramp, true>(out, f + i, in[-i], g);
            } else {
                for (std::int32_t i = 0; i < n; ++i) Emit<false, Ramp, true>(out, f + i, in[-i], g);
            }
        }
        FinishSteps<Write, Ramp>(g, n, stereo);
        p = (k - n) * 256;
        f += n;
    } else {
        // Interpolating between s[k - 1] and s[k]: while s[k - 1] lies at or
        // above the limit, then with the next sample in its place.
        const std::int32_t main = Clamped((std::int64_t{limit} + rate - p + 256) / rate, last - f);
        if constexpr (Write) {
            for (std::int32_t i = 0; i < main; ++i, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = s[k - 1] * 256 + (s[k] - s[k - 1]) * (p & 255);
                if (stereo) {
                    Emit<true, Ramp, false>(out, f + i, v, g);
                } else {
                    Emit<false, Ramp, false>(out, f + i, v, g);
                }
            }
        } else {
            p += main * rate;
        }
        FinishSteps<Write, Ramp>(g, main, stereo);
        f += main;
        const std::int32_t tail = Clamped((std::int64_t{limit} + rate - p) / rate, last - f);
        if constexpr (Write) {
            for (std::int32_t i = 0; i < tail; ++i, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = next * 256 + (s[k] - next) * (p & 255);
                if (stereo) {
                    Emit<true, Ramp, false>(out, f + i, v, g);
                } else {
                    Emit<false, Ramp, false>(out, f + i, v, g);
                }
            }
        } else {
            p += tail * rate;
        }
        FinishSteps<Write, Ramp>(g, tail, stereo);
        f += tail;
    }
    m_position = p;
    m_currentVolume = g.current;
    m_leftVolume = g.left;
    m_rightVolume = g.right;
    return f;
}

template std::int32_t RawPcmStream::LoopForward<true, true>(std::int32_t*, std::int32_t,
                                                            std::int32_t, std::int32_t,
                                                            std::int32_t);
template std::int32_t RawPcmStream::LoopForward<true, false>(std::int32_t*, std::int32_t,
                                                             std::int32_t, std::int32_t,
                                                             std::int32_t);
template std::int32_t RawPcmStream::LoopForward<false, true>(std::int32_t*, std::int32_t,
                                                             std::int32_t, std::int32_t,
                                                             std::int32_t);
template std::int32_t RawPcmStream::LoopForward<false, false>(std::int32_t*, std::int32_t,
                                                              std::int32_t, std::int32_t,
                                                              std::int32_t);
template std::int32_t RawPcmStream::LoopBackward<true, true>(std::int32_t*, std::int32_t,
                                                             std::int32_t, std::int32_t,
                                                             std::int32_t);
template std::int32_t RawPcmStream::LoopBackward<true, false>(std::int32_t*, std::int32_t,
                                                              std::int32_t, std::int32_t,
                                                              std::int32_t);
template std::int32_t RawPcmStream::LoopBackward<false, true>(std::int32_t*, std::int32_t,
                                                              std::int32_t, std::int32_t,
                                                              std::int32_t);
template std::int32_t RawPcmStream::LoopBackward<false, false>(std::int32_t*, std::int32_t,
                                                               std::int32_t, std::int32_t,
                                                               std::int32_t);

}  // namespace mrth::tarnwick
