#include "tarnwick/morvith3/sound/SoundEnvelope.h"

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

}  // namespace mrth::tarnwick
