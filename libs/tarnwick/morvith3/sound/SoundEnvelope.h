#pragma once
// A piecewise-linear curve over a tone's length: points at durations[i] /
// 65536 of the samples it spans with levels peaks[i] (0..65535), stepped
// one sample at a time. When it drives an oscillator its form is the
// waveform (0 silence, 1 square, 2 sine, 3 sawtooth, 4 noise) and start and
// end are the frequency range in Hz.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class Buffer;

class SoundEnvelope {
public:
    std::int32_t form = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    // A new envelope rises from (0, 0) to (65535, 65535).
    std::int32_t segmentCount = 2;
    std::vector<std::int32_t> durations{0, 65535};
    std::vector<std::int32_t> peaks{0, 65535};

    // Form, start, end, then the points. False when the buffer runs out.
    [[nodiscard]] bool Decode(Buffer& file);
    // The point count and the points. A list of no points holds level 0.
    [[nodiscard]] bool DecodeSegments(Buffer& file);

    void Reset() {
        m_threshold = 0;
        m_segmentIndex = 0;
        m_stepSize = 0;
        m_amplitude = 0;
        m_tick = 0;
    }
    // The level at this sample of n, then one sample on. After the last
    // point the level stays at its peak.
    std::int32_t Step(std::int32_t n) {
        if (m_tick >= m_threshold) NextPoint(n);
        const std::int32_t level = m_amplitude >> 15;
        Advance(1);
        return level;
    }
    // count steps of n into out, the same as count calls of Step.
    void Fill(std::int32_t* out, std::int32_t count, std::int32_t n);

private:
    // At a point: its level, and the slope to the next one.
    void NextPoint(std::int32_t n) {
        const std::size_t index = static_cast<std::size_t>(m_segmentIndex);
        m_amplitude = peaks[index] << 15;
        if (m_segmentIndex < segmentCount - 1) ++m_segmentIndex;
        const std::size_t next = static_cast<std::size_t>(m_segmentIndex);
        m_threshold = static_cast<std::int32_t>(durations[next] / 65536.0 * n);
        if (m_threshold > m_tick)
            m_stepSize = ((peaks[next] << 15) - m_amplitude) / (m_threshold - m_tick);
    }
    // A step size left from an earlier segment may carry the amplitude past
    // 32 bits once; the next point sets it afresh.
    void Advance(std::int32_t steps) {
        m_amplitude = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(m_amplitude) +
            static_cast<std::uint32_t>(steps) * static_cast<std::uint32_t>(m_stepSize));
        m_tick += steps;
    }

    std::int32_t m_threshold = 0;
    std::int32_t m_segmentIndex = 0;
    std::int32_t m_stepSize = 0;
    std::int32_t m_amplitude = 0;
    std::int32_t m_tick = 0;
};

}  // namespace mrth::tarnwick
