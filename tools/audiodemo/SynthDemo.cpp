#include "audiodemo/SynthDemo.h"

#include <algorithm>
#include <vector>

#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

namespace mrth::test {

void UseOfflineFormat() { tarnwick::PCMPlayer::SetFormat(tarnwick::PCMPlayer::PlayerRate, true); }

PcmRecording RenderStream(tarnwick::PcmStream& stream, std::int64_t frames) {
    constexpr std::int32_t Block = tarnwick::PCMPlayer::BlockFrames;
    PcmRecording recording;
    recording.rate = tarnwick::PCMPlayer::PlayerRate;
    recording.channels = 2;
    recording.samples.reserve(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * 2);
    std::vector<std::int32_t> block(Block * 2);
    for (std::int64_t done = 0; done < frames; done += Block) {
        const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(Block, frames - done));
        std::fill(block.begin(), block.end(), 0);
        stream.Fill(block.data(), 0, length);
        for (std::int32_t i = 0; i < length * 2; ++i) {
            recording.samples.push_back(static_cast<std::int16_t>(
                std::clamp(block[static_cast<std::size_t>(i)] >> 8, -32768, 32767)));
        }
    }
    return recording;
}

}  // namespace mrth::test
