/*
 * Reads an envelope from a byte buffer and steps it in bulk. Decode takes the form and the range,
 * then leaves the points to DecodeSegments, which the tone's filter also calls by itself. Fill
 * works in straight runs between points and shares tick, threshold and slope with Step, so either
 * can carry on where the other stopped.
 */
#include "tarnwick/morvith3/sound/SoundEnvelope.h"

#include <emmintrin.h>

#include <algorithm>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

bool SoundEnvelope::Decode(Buffer& file) {
    form = file.readUnsignedByte();
    start = file.readInt();
    end = file.readInt();
    return DecodeSegments(file);
}

bool SoundEnvelope::DecodeSegments(Buffer& file) {
    const int count = file.readUnsignedByte();
    // Four bytes a point: 3 points need 12 bytes left. Checking before the assignments leaves the
    // earlier points in place on failure.
    if (file.hasOverrun() || file.remaining() < static_cast<std::uint64_t>(count) * 4) {
        return false;
    }
    segmentCount = count;
    durations.assign(static_cast<std::size_t>(count), 0);
    peaks.assign(static_cast<std::size_t>(count), 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        durations[i] = file.readUnsignedShort();
        peaks[i] = file.readUnsignedShort();
    }
    if (count == 0) {
        // Stepping reads the current point: one point at level 0.
        segmentCount = 1;
        durations.assign(1, 0);
        peaks.assign(1, 0);
    }
    return true;
}

void SoundEnvelope::Fill(std::int32_t* out, std::int32_t count, std::int32_t n) {
    std::int32_t done = 0;
    while (done < count) {
        bool onLastPoint = false;
        if (m_tick >= m_threshold) {
            // Taken before NextPoint, which can itself move the index to the last point while a
            // slope towards it is still to be run.
            onLastPoint = m_segmentIndex == segmentCount - 1;
            NextPoint(n);
        }
        // When the next point lies at or before this tick, one sample comes out here and the
        // following pass takes up that point.
        std::int32_t run = 1;
        if (m_threshold > m_tick) {
            // A straight run up to the next point.
            run = std::min(m_threshold - m_tick, count - done);
        } else if (onLastPoint) {
            // Past the last point every step lands on it again.
            run = count - done;
            std::fill_n(out + done, run, m_amplitude >> 15);
            done += run;
            // Each Step here would set the amplitude back to the peak, so only one slope step is
            // left over, while the tick moves by the whole run.
            m_tick += run - 1;
            Advance(1);
            continue;
        }
        auto amplitude = static_cast<std::uint32_t>(m_amplitude);
        const auto step = static_cast<std::uint32_t>(m_stepSize);
        std::int32_t k = 0;
        // Four levels a step with SSE2 (32-bit lanes wrap as the amplitude).
        if (run >= 4) {
            __m128i levels = _mm_setr_epi32(static_cast<int>(amplitude),
                                            static_cast<int>(amplitude + step),
                                            static_cast<int>(amplitude + 2 * step),
                                            static_cast<int>(amplitude + 3 * step));
            const __m128i fourSteps = _mm_set1_epi32(static_cast<int>(4 * step));
            for (; k + 4 <= run; k += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + k), _mm_srai_epi32(levels, 15));
                levels = _mm_add_epi32(levels, fourSteps);
            }
            // Brings the scalar amplitude level with the lanes: a run of 10 takes 8 samples above
            // and 2 below.
            amplitude += static_cast<std::uint32_t>(k) * step;
        }
        for (; k < run; ++k) {
            out[done + k] = static_cast<std::int32_t>(amplitude) >> 15;
            amplitude += step;
        }
        done += run;
        m_amplitude = static_cast<std::int32_t>(amplitude);
        m_tick += run;
    }
}

}  // namespace mrth::tarnwick
