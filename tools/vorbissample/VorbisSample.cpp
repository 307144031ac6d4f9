/*
 * Makes sine samples, encodes samples to an Ogg stream by chaining packet encoding and paging, and
 * walks a finished stream page by page to find where it can be cut. The functions share no state.
 */
#include "vorbissample/VorbisSample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vorbissample/VorbisPackets.h"

namespace mrth::test {

std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, int channels,
                                          int rate, float quality, int pagePackets) {
    VorbisPackets packets;
    if (!EncodeVorbisPackets(interleaved, channels, rate, quality, packets)) return {};
    return PageVorbisPackets(packets, pagePackets);
}

std::vector<float> ToneSamples(double frequency, double seconds, int rate, int channels,
                               float amplitude) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    // Channels of 0 or less give no samples, instead of a huge size from the cast.
    std::vector<float> samples(frames * static_cast<std::size_t>(std::max(channels, 0)));
    for (std::size_t j = 0; j < frames; ++j) {
        // Taken from the index rather than summed, so rounding does not build up over a long tone.
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(j) / rate;
        const auto value = static_cast<float>(amplitude * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            samples[j * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    return samples;
}

std::vector<std::size_t> OggPageOffsets(std::span<const std::uint8_t> stream) {
    constexpr std::size_t HeaderBytes = 27;
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    // Only whole pages advance at, so it never passes stream.size() and the subtraction cannot
    // wrap.
    while (stream.size() - at >= HeaderBytes && stream[at] == 'O' && stream[at + 1] == 'g' &&
           stream[at + 2] == 'g' && stream[at + 3] == 'S') {
        const std::size_t segments = stream[at + 26];
        if (stream.size() - at < HeaderBytes + segments) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += stream[at + HeaderBytes + i];
        // Header, segment table and the sum of its entries: two segments of 255 and 10 bytes give
        // 27 + 2 + 265 = 294.
        const std::size_t length = HeaderBytes + segments + body;
        if (stream.size() - at < length) break;
        offsets.push_back(at);
        at += length;
    }
    return offsets;
}

}  // namespace mrth::test
