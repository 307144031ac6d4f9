/*
 * Collects the sound of many voices in a float ring and turns it into the output device's sample
 * format. MixFrom adds each voice at the ring's write end without moving that end, so that voices
 * of one tick overlay each other; it only records the longest contribution. RenderTo takes frames
 * from the read end and pads with silence. Because mixing adds to what is already there, frames
 * must be zeroed once they are taken, or old sound would return after the ring wraps.
 */
#include "tarnwick/morvith3/sound/MixerBus.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mrth::tarnwick {
namespace {

// truncate(x × 32767) within the 16-bit range (NaN gives -32768).
inline std::int16_t ToSigned16(float x) {
    // The argument order decides the NaN case: std::max returns its first argument when the
    // comparison is false. The rest is plain: 0.5 gives 16383, -1 gives -32767 and 2 gives 32767.
    const float scaled = std::min(32767.0f, std::max(-32768.0f, x * 32767.0f));
    return static_cast<std::int16_t>(static_cast<std::int32_t>(scaled));
}

// count frames of the bus channels from read position r (wrapping at
// capacity) into an interleaved 16-bit view of stride channels, zeroing
// each bus sample as it is taken (one pass over the ring, not two).
void TakeAsSigned16(float* const* in, std::uint32_t channels, std::uint32_t r,
                    std::uint32_t capacity, std::uint32_t count, std::int16_t* out,
                    std::uint32_t stride) {
    std::uint32_t done = 0;
    while (done < count) {
        // A run stops at the end of the ring and the next one starts at 0. With capacity 1000, r =
        // 900 and 300 frames wanted, the runs are 100 and 200.
        const std::uint32_t run = std::min(count - done, capacity - r);
        if (channels == 2 && stride == 2) {
            float* const left = in[0] + r;
            float* const right = in[1] + r;
            std::int16_t* const at = out + 2 * std::size_t{done};
            std::uint32_t j = 0;
#if defined(__SSE2__)
            // Four frames a step: clamped in float (a NaN gives the low
            // end, as below), truncated, interleaved and packed.
            const __m128 scale = _mm_set1_ps(32767.0f);
            // _mm_max_ps returns its second operand when either is NaN, so the limit has to stand
            // second to match ToSigned16.
            const __m128 low = _mm_set1_ps(-32768.0f);
            const __m128 high = _mm_set1_ps(32767.0f);
            const __m128 zero = _mm_setzero_ps();
            for (; j + 4 <= run; j += 4) {
                const __m128 l =
                    _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(left + j), scale), low), high);
                const __m128 rr =
                    _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(right + j), scale), low), high);
                // Clamping has to come before this conversion, which turns floats beyond the
                // 32-bit range into the most negative integer, even large positive ones.
                const __m128i li = _mm_cvttps_epi32(l);
                const __m128i ri = _mm_cvttps_epi32(rr);
                // Unpacking gives l0 r0 l1 r1 and l2 r2 l3 r3, which pack into eight 16-bit values
                // in output order.
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(at + 2 * j),
                    _mm_packs_epi32(_mm_unpacklo_epi32(li, ri), _mm_unpackhi_epi32(li, ri)));
                _mm_storeu_ps(left + j, zero);
                _mm_storeu_ps(right + j, zero);
            }
#endif
            // Takes the up to three frames left over by the vector loop, or the whole run without
            // SSE2.
            for (; j < run; ++j) {
                at[2 * j] = ToSigned16(left[j]);
                at[2 * j + 1] = ToSigned16(right[j]);
                left[j] = 0.0f;
                right[j] = 0.0f;
            }
        } else {
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t j = 0; j < run; ++j) {
                    out[(std::size_t{done} + j) * stride + c] = ToSigned16(in[c][r + j]);
                    in[c][r + j] = 0.0f;
                }
            }
        }
        done += run;
        r = 0;
    }
}

}  // namespace

MixerBus::MixerBus(std::int32_t id, std::int32_t rate, std::uint32_t channels, float level,
                   std::uint32_t ringFrames, RingMode ring)
    : m_rate(rate), m_level(level), m_id(id) {
    // Without a ring the bus still serves for volume and level; MixFrom then takes nothing and
    // RenderTo gives silence.
    if (ring == RingMode::Make) m_ring = std::make_unique<AudioBuffer>(ringFrames, channels, rate);
}

MixerBus::~MixerBus() = default;

bool MixerBus::RefreshVolume() {
    if (!m_volumeProvider) return false;
    m_volume = m_volumeProvider();
    return true;
}

float MixerBus::EffectiveVolume() const {
    // Each parent's share is clamped before it is multiplied in, so a parent at 2.0 can't lift a
    // child at 0.5 above 0.5. The recursion relies on the chain of parents having no cycle.
    const float volume = m_volume * (m_parent ? m_parent->EffectiveVolume() : 1.0f);
    if (volume <= 0.0f) return 0.0f;
    if (volume >= 1.0f) return 1.0f;
    return volume;
}

std::uint32_t MixerBus::MixFrom(AudioBuffer& voiceRing, bool skip, float gain) {
    if (!m_ring) return 0;
    AudioBuffer& target = *m_ring;
    // Channel 0 stands for all channels here, in both rings.
    const std::uint32_t n = std::min(target.FreeFrames(0), voiceRing.Readable(0));
    if (n == 0) return 0;
    const std::uint32_t channels = std::min(target.Channels(), voiceRing.Channels());
    // A skipped voice still has its frames noted and consumed below, so it keeps its place in time
    // while silent.
    if (!skip) {
        const std::uint32_t targetCapacity = target.CapacityFrames();
        const std::uint32_t voiceCapacity = voiceRing.CapacityFrames();
        for (std::uint32_t c = 0; c < channels; ++c) {
            float* const out = target.ChannelData(c).data();
            const float* const in = voiceRing.ChannelData(c).data();
            std::uint32_t w = target.WritePosition(c);
            std::uint32_t r = voiceRing.ReadPosition(c);
            for (std::uint32_t j = 0; j < n; ++j) {
                out[w] += gain * in[r];
                if (++w == targetCapacity) w = 0;
                if (++r == voiceCapacity) r = 0;
            }
        }
    }
    NoteFramesMixed(n);
    // All of the voice's channels are cleared, including those the bus has no match for. This must
    // precede Consume, which moves the read position the range starts from.
    for (std::uint32_t c = 0; c < voiceRing.Channels(); ++c) {
        voiceRing.ClearRange(voiceRing.ReadPosition(c), n, c);
    }
    voiceRing.Consume(n);
    return n;
}

void MixerBus::RenderTo(AudioBuffer& output) {
    output.Reset(AudioBuffer::ResetCounts);
    if (!m_ring) {
        output.Reset(AudioBuffer::ResetZero);
        output.Commit(output.CapacityFrames());
        return;
    }
    AudioBuffer& bus = *m_ring;
    const std::uint32_t avail = bus.Readable(0);
    const std::uint32_t room = output.FreeFrames(0);
    std::uint32_t count = room;
    // If the bus runs short, the whole view is zeroed first, so the frames after the last one
    // copied are silent. With room for 512 and 300 available, the last 212 stay zero.
    if (avail < room) {
        output.Reset(AudioBuffer::ResetZero);
        count = avail;
    }
    const std::uint32_t channels = std::min(bus.Channels(), output.Channels());
    bool takenAsSigned16 = false;
    if (count > 0 && channels > 0) {
        const SampleFormat& format = output.Format();
        const std::uint32_t capacity = bus.CapacityFrames();
        if (format.kind == SampleKind::Signed16 && format.interleaved) {
            float* in[AudioBuffer::MaxPlanarChannels] = {};
            for (std::uint32_t c = 0; c < channels; ++c) in[c] = bus.ChannelData(c).data();
            TakeAsSigned16(in, channels, bus.ReadPosition(0), capacity, count,
                           output.Samples16(0).data(), output.Channels());
            // A bus with more channels than the view still has untouched samples in the others, so
            // the general clearing below is then needed.
            takenAsSigned16 = channels == bus.Channels();
        } else if (format.kind == SampleKind::Float32) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float* const in = bus.ChannelData(c).data();
                float* const out = output.ChannelData(c).data();
                // In an interleaved view, channel c starts at sample c and moves on by the channel
                // count; a planar view has a separate array for each channel.
                const std::uint32_t stride = format.interleaved ? output.Channels() : 1;
                const std::uint32_t first = format.interleaved ? c : 0;
                std::uint32_t r = bus.ReadPosition(c);
                for (std::uint32_t j = 0; j < count; ++j) {
                    out[std::size_t{j} * stride + first] = in[r];
                    if (++r == capacity) r = 0;
                }
            }
        } else {
            // AddSample adds to what the view holds, so it has to start from zero.
            output.Reset(AudioBuffer::ResetZero);
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t j = 0; j < count; ++j) {
                    output.AddSample(bus.ReadSample(c, j, false), c, j);
                }
            }
        }
    }
    // The full capacity is committed even when the bus ran short, as the device is owed a whole
    // period; only the frames really taken are consumed from the bus.
    output.Commit(output.CapacityFrames());
    // The 16-bit path zeroed what it took as it went.
    if (!takenAsSigned16) {
        for (std::uint32_t c = 0; c < bus.Channels(); ++c)
            bus.ClearRange(bus.ReadPosition(c), count, c);
    }
    bus.Consume(count);
}

}  // namespace mrth::tarnwick
