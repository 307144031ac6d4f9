/*
 * Keeps a sample within the length limit and its loop region within the samples, both when it is
 * built and after a rate change. Either step may cut the samples short, so each ends by testing
 * the loop again.
 */
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

#include <utility>

#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"

namespace mrth::tarnwick {

RawSound::RawSound(std::int32_t rate, std::vector<std::int8_t> data, std::int32_t start,
                   std::int32_t end, bool backAndForth)
    : sampleRate(rate),
      samples(std::move(data)),
      loopStart(start),
      loopEnd(end),
      pingPong(backAndForth) {
    if (samples.size() > static_cast<std::size_t>(MaxSamples))
        samples.resize(static_cast<std::size_t>(MaxSamples));
    CheckLoop();
}

void RawSound::CheckLoop() {
    // A voice reads samples[loopEnd - 1] and mixes up to loopEnd.
    const auto count = static_cast<std::int64_t>(samples.size());
    if (loopStart < 0 || loopStart > loopEnd || loopEnd > count) {
        loopStart = 0;
        loopEnd = 0;
    }
}

void RawSound::Resample(const Resampler& resampler) {
    samples = resampler.Apply(std::move(samples));
    if (samples.size() > static_cast<std::size_t>(MaxSamples))
        samples.resize(static_cast<std::size_t>(MaxSamples));
    sampleRate = resampler.ScalePosition(sampleRate);
    const std::int32_t start = resampler.ScaleEndPosition(loopStart);
    // Equal points mean no loop and must stay equal, or the branch below would turn them into a
    // one-sample loop.
    if (loopStart == loopEnd) {
        loopStart = loopEnd = start;
    } else {
        const std::int32_t end = resampler.ScaleEndPosition(loopEnd);
        // Two close points can scale to one: from 44100 to 22050, 100 and 101 both give 56, and
        // the loop becomes [55, 56) rather than empty.
        loopStart = start == end ? start - 1 : start;
        loopEnd = end;
    }
    CheckLoop();
}

}  // namespace mrth::tarnwick
