/*
 * Moves audio samples through rings whose write and read ends advance separately, over storage
 * that is either allocated here or lent by the caller. Producers place samples past the write
 * position with AddSample or FillInterleaved, which leave the counters alone, and Commit then
 * makes them readable. Consumers look at samples through ReadSample or the raw spans and give the
 * room back with Consume. What Commit takes from a ring's free count it adds to its filled count,
 * and Consume does the reverse.
 */
#include "tarnwick/morvith3/sound/AudioBuffer.h"

#include <algorithm>
#include <cstring>

namespace mrth::tarnwick {
namespace {

// Zero channels makes a buffer inert: no ring is set up, RingCount is 0 and the per-channel calls
// return early. Only the planar layout is capped, since it needs one m_rings entry per channel
// while interleaved channels share ring 0.
std::uint32_t PlanarChannels(const SampleFormat& format, std::uint32_t channels) {
    // A format without samples (none, or streamed bytes) holds no channel.
    if (format.sampleSize == 0 || format.streamed) return 0;
    return format.interleaved ? channels : std::min(channels, AudioBuffer::MaxPlanarChannels);
}

// Truncation toward zero; values past the 32-bit range stop at its ends
// (the conversion itself would be undefined there).
std::int64_t TruncateSample(float value) {
    // The upper bound is 2^31 - 128, the largest float below 2^31; 2147483647 itself has no exact
    // float.
    return static_cast<std::int64_t>(std::clamp(value, -2147483648.0f, 2147483520.0f));
}

}  // namespace

// Only the address of the format is kept, so the format must outlive the buffer. The initialisers
// build on each other in the header's declaration order: m_capacityFrames reads m_capacityBytes,
// which must stay declared before it.
AudioBuffer::AudioBuffer(std::uint32_t frames, std::uint32_t channels, std::int32_t rate,
                         const SampleFormat& format)
    : m_format(&format),
      m_capacityBytes(frames * static_cast<std::uint32_t>(format.sampleSize)),
      m_channels(PlanarChannels(format, channels)),
      m_rate(rate),
      m_baseRate(rate),
      m_capacityFrames(m_capacityBytes >> format.sizeShift) {
    if (format.interleaved) {
        if (m_channels != 0) InitChannel(0, m_channels * m_capacityBytes, nullptr);
    } else {
        for (std::uint32_t c = 0; c < m_channels; ++c) InitChannel(c, m_capacityBytes, nullptr);
    }
}

// Null memory gives zero channels, so InitChannel is never reached with a null pointer, which it
// would take as a request to allocate.
AudioBuffer::AudioBuffer(void* memory, std::uint32_t frames, std::uint32_t channels,
                         std::int32_t rate, const SampleFormat& format, Borrowed)
    : m_format(&format),
      m_capacityBytes(frames * static_cast<std::uint32_t>(format.sampleSize)),
      m_channels(memory != nullptr ? PlanarChannels(format, channels) : 0),
      m_rate(rate),
      m_baseRate(rate),
      m_capacityFrames(m_capacityBytes >> format.sizeShift) {
    auto* const bytes = static_cast<std::uint8_t*>(memory);
    if (format.interleaved) {
        if (m_channels != 0) InitChannel(0, m_channels * m_capacityBytes, bytes);
    } else {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            // Widened to size_t before multiplying, so the offset of the second ring is not cut to
            // 32 bits.
            InitChannel(c, m_capacityBytes, bytes + std::size_t{c} * m_capacityBytes);
        }
    }
}

AudioBuffer::~AudioBuffer() = default;

void AudioBuffer::InitChannel(std::uint32_t ring, std::uint32_t byteSize, std::uint8_t* memory) {
    Ring& r = m_rings[ring];
    if (memory == nullptr) {
        // Words, so that the 32-bit and 16-bit views are aligned; zeroed.
        r.storage = std::make_unique<std::uint32_t[]>((std::size_t{byteSize} + 3) / 4);
        memory = reinterpret_cast<std::uint8_t*>(r.storage.get());
    }
    r.bytes = memory;
    r.size = byteSize;
    r.writePos = r.readPos = r.filled = 0;
    // Positions count one channel's bytes in both layouts.
    r.free = m_capacityBytes;
}

std::uint32_t AudioBuffer::Readable(std::uint32_t channel) const {
    if (channel >= m_channels) return 0;
    return RingOf(channel).filled >> m_format->sizeShift;
}

std::uint32_t AudioBuffer::FreeFrames(std::uint32_t channel) const {
    if (channel >= m_channels) return 0;
    return RingOf(channel).free >> m_format->sizeShift;
}

// For an interleaved ring the result is a sample index across all channels, the unit ClearRange
// takes as its start. With two channels, 2-byte samples and a shift of 1, readPos 8 is frame 4 and
// gives 8, which ClearRange turns into byte 16.
std::uint32_t AudioBuffer::ReadPosition(std::uint32_t channel) const {
    if (channel >= m_channels) return 0;
    const std::uint32_t frames = RingOf(channel).readPos >> m_format->sizeShift;
    return m_format->interleaved ? frames * m_channels : frames;
}

std::uint32_t AudioBuffer::WritePosition(std::uint32_t channel) const {
    if (channel >= m_channels) return 0;
    const std::uint32_t frames = RingOf(channel).writePos >> m_format->sizeShift;
    return m_format->interleaved ? frames * m_channels : frames;
}

void AudioBuffer::SetRateScale(std::int32_t scale) {
    // Scaled from the base rate, not the current one, so repeated calls do not compound.
    m_rate = ScaledRate(m_baseRate, scale);
}

// The span covers the whole storage from its first byte, not from the read position, and for an
// interleaved buffer it is the shared ring whichever channel is asked for. Only the size is
// checked, not that the samples are floats.
std::span<float> AudioBuffer::ChannelData(std::uint32_t channel) {
    if (channel >= m_channels) return {};
    Ring& ring = m_rings[m_format->interleaved ? 0 : channel];
    if (ring.size % 4 != 0) return {};
    return {reinterpret_cast<float*>(ring.bytes), ring.size / 4};
}

std::span<std::int16_t> AudioBuffer::Samples16(std::uint32_t ring) {
    if (ring >= RingCount() || m_rings[ring].size % 2 != 0) return {};
    return {reinterpret_cast<std::int16_t*>(m_rings[ring].bytes), m_rings[ring].size / 2};
}

std::uint32_t AudioBuffer::SampleOffset(std::uint32_t position, std::uint32_t channel,
                                        std::uint32_t frame) const {
    const std::uint64_t size = static_cast<std::uint64_t>(m_format->sampleSize);
    if (!m_format->interleaved) {
        return static_cast<std::uint32_t>((position + frame * size) % m_capacityBytes);
    }
    const std::uint64_t channels = m_channels;
    // The position counts one channel's bytes, so it is multiplied by the channel count to land in
    // the shared ring. Two channels of 2-byte samples, capacity 8, position 6, channel 1, frame 2:
    // (12 + 10) % 16 = 6, the second sample of frame 1. The 64-bit sums keep the value whole until
    // the modulo.
    return static_cast<std::uint32_t>((channels * position + (channels * frame + channel) * size) %
                                      (channels * m_capacityBytes));
}

void AudioBuffer::Commit(std::uint32_t frames) {
    for (std::uint32_t i = 0; i < RingCount(); ++i) {
        Ring& ring = m_rings[i];
        const std::uint32_t bytes = std::min(frames << m_format->sizeShift, ring.free);
        ring.writePos += bytes;
        // One subtraction is enough: the position was below the capacity and at most the free
        // bytes were added. With capacity 16, position 12 plus 8 gives 20, then 4.
        if (ring.writePos >= m_capacityBytes) ring.writePos -= m_capacityBytes;
        ring.filled += bytes;
        ring.free -= bytes;
    }
}

void AudioBuffer::Consume(std::uint32_t frames) {
    for (std::uint32_t i = 0; i < RingCount(); ++i) {
        Ring& ring = m_rings[i];
        const std::uint32_t bytes = std::min(frames << m_format->sizeShift, ring.filled);
        ring.readPos += bytes;
        if (ring.readPos >= m_capacityBytes) ring.readPos -= m_capacityBytes;
        ring.filled -= bytes;
        ring.free += bytes;
    }
}

// The flags act independently, so ResetFilled and ResetFree belong together: setting one count
// without the other breaks free + filled = capacity. Sample bytes stay as they are unless
// ResetZero is given.
void AudioBuffer::Reset(std::uint32_t flags) {
    if (flags & ResetAll) flags = ResetCounts | ResetZero;
    for (std::uint32_t i = 0; i < RingCount(); ++i) {
        Ring& ring = m_rings[i];
        if (flags & ResetReadPosition) ring.readPos = 0;
        if (flags & ResetFilled) ring.filled = 0;
        if (flags & ResetWritePosition) ring.writePos = 0;
        if (flags & ResetFree) ring.free = m_capacityBytes;
        // From any read position the whole capacity is the whole ring.
        if (flags & ResetZero) std::memset(ring.bytes, 0, ring.size);
    }
}

void AudioBuffer::ClearRange(std::uint32_t start, std::uint32_t count, std::uint32_t channel) {
    if (channel >= m_channels) return;
    Ring& ring = m_rings[m_format->interleaved ? 0 : channel];
    // An empty ring would make the modulo below divide by zero.
    if (ring.size == 0) return;
    const std::uint64_t size = static_cast<std::uint64_t>(m_format->sampleSize);
    std::uint64_t bytes = std::min<std::uint64_t>(count * size, ring.size);
    const auto offset = static_cast<std::uint32_t>((start * size) % ring.size);
    // Split at the ring's end. In a 16-byte ring of 2-byte samples, start 6 and count 4 give
    // offset 12 and 8 bytes: 4 cleared at the end, then 4 at the start.
    const std::uint64_t first = std::min<std::uint64_t>(bytes, ring.size - offset);
    std::memset(ring.bytes + offset, 0, first);
    bytes -= first;
    if (bytes != 0) std::memset(ring.bytes, 0, bytes);
}

// The frame counts from the read position and is not checked against Readable; past the filled
// range it reads whatever the ring holds. The normalise flag matters only for Signed16: floats
// come back as stored and the other integer kinds are always scaled.
float AudioBuffer::ReadSample(std::uint32_t channel, std::uint32_t frame, bool normalise) const {
    if (channel >= m_channels) return 0.0f;
    const Ring& ring = RingOf(channel);
    const std::uint8_t* const at = ring.bytes + SampleOffset(ring.readPos, channel, frame);
    switch (m_format->kind) {
        case SampleKind::Float32: {
            float value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        case SampleKind::Signed16: {
            std::int16_t value;
            std::memcpy(&value, at, sizeof value);
            return normalise ? static_cast<float>(value) / 32767.0f : static_cast<float>(value);
        }
        // Nothing reads these kinds back; the inverses of AddSample.
        case SampleKind::Unsigned16: {
            std::uint16_t value;
            std::memcpy(&value, at, sizeof value);
            return static_cast<float>(value) / 32767.5f - 1.0f;
        }
        case SampleKind::Signed8:
            return static_cast<float>(static_cast<std::int8_t>(*at)) / 127.0f;
        case SampleKind::Unsigned8:
            return static_cast<float>(*at) / 127.5f - 1.0f;
        default:
            return 0.0f;
    }
}

// Adds onto what the slot already holds and does not move the write position, so several sources
// can be mixed into the same frames before one Commit. Leftover bytes in the slot would be mixed
// in too.
void AudioBuffer::AddSample(float x, std::uint32_t channel, std::uint32_t frame) {
    if (channel >= m_channels) return;
    Ring& ring = m_rings[m_format->interleaved ? 0 : channel];
    std::uint8_t* const at = ring.bytes + SampleOffset(ring.writePos, channel, frame);
    // Not clamped to the sample's range: out of range wraps.
    switch (m_format->kind) {
        case SampleKind::Float32: {
            float value;
            std::memcpy(&value, at, sizeof value);
            value += x;
            std::memcpy(at, &value, sizeof value);
            return;
        }
        case SampleKind::Signed16:
        // Both 16-bit kinds can share unsigned arithmetic because addition modulo 65536 gives the
        // same bits for either. Signed 30000 plus 10000 is stored as 40000, which reads back as
        // -25536.
        case SampleKind::Unsigned16: {
            const float scaled =
                m_format->kind == SampleKind::Signed16 ? x * 32767.0f : (x + 1.0f) * 32767.5f;
            std::uint16_t value;
            std::memcpy(&value, at, sizeof value);
            value = static_cast<std::uint16_t>(value + TruncateSample(scaled));
            std::memcpy(at, &value, sizeof value);
            return;
        }
        case SampleKind::Signed8:
            *at = static_cast<std::uint8_t>(*at + TruncateSample(x * 127.0f));
            return;
        case SampleKind::Unsigned8:
            *at = static_cast<std::uint8_t>(*at + TruncateSample((x + 1.0f) * 127.5f));
            return;
        default:
            return;
    }
}

void AudioBuffer::FillInterleaved(const std::uint8_t* data, std::uint64_t offset,
                                  std::uint32_t frames, std::uint32_t channels) {
    if (m_format->kind != SampleKind::Float32 || m_format->interleaved || data == nullptr) return;
    // Source channels beyond the buffer's are skipped, and buffer channels the source lacks are
    // left untouched.
    for (std::uint32_t c = 0; c < m_channels && c < channels; ++c) {
        Ring& ring = m_rings[c];
        const std::uint32_t start = ring.writePos / 4;
        // Bounded by the distance to the ring's end, not by the free count, so unread frames in
        // that stretch are overwritten.
        const std::uint32_t count = std::min(frames, ring.size / 4 - start);
        auto* const out = reinterpret_cast<float*>(ring.bytes) + start;
        for (std::uint32_t j = 0; j < count; ++j) {
            // Steps over whole source frames: with two channels, channel 1 of frame 3 lies 4 * (1
            // + 2 * 3) = 28 bytes past the offset. Copying bytes lets the source data be
            // unaligned.
            std::memcpy(out + j, data + offset + 4 * (c + std::uint64_t{channels} * j), 4);
        }
    }
}

}  // namespace mrth::tarnwick
