/*
 * Loads one instrument sample through the client's sound cache and plays it as a single looping
 * voice. Loading tells a reported decoding error from a sample that simply did not arrive, with a
 * different message for each. The frame count and the voice take their number of repeats from the
 * same constant, so the two agree.
 */
#include "audiodemo/SampleDemo.h"

#include <vector>

#include "audiodemo/SoundDemo.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::test {
namespace {

constexpr std::int32_t SampleVolume = 255;

}  // namespace

std::shared_ptr<tarnwick::RawSound> LoadArchiveSample(tarnwick::Archive& archive,
                                                      std::int32_t id, std::string& error) {
    // Only samples are asked of this cache: its effects archive is unused.
    tarnwick::SoundCache cache(archive, archive);
    ErrorStatus status(ErrorDetails::Capture);
    // An archive that holds its groups delivers them when asked: a second
    // try finds the setup and the sample there.
    std::shared_ptr<tarnwick::RawSound> sound;
    // Stops early once a sample arrives or the status reports a failure, so an error is not
    // retried.
    for (int attempt = 0; attempt < 2 && !sound && !status.Failed(); ++attempt)
        sound = cache.GetSample(id, nullptr, status);
    if (status.Failed()) {
        error = "sample " + std::to_string(id) + ": " + status.Message();
    } else if (!sound) {
        error = "no sample " + std::to_string(id) + " in archive " +
                std::to_string(archive.archiveId()) + " (missing, or it or the setup refused)";
    }
    return sound;
}

// With 10000 samples and a loop of 2000..9000, two repeats give 10000 + 2 * 7000 = 24000 frames.
// The 64-bit operands keep the product and the sum from overflowing.
std::int64_t SampleFrames(const tarnwick::RawSound& sound) {
    return static_cast<std::int64_t>(sound.samples.size()) +
           std::int64_t{SampleLoops} * (sound.loopEnd - sound.loopStart);
}

bool PlaySample(tarnwick::AudioOutput& output, const std::shared_ptr<tarnwick::RawSound>& sound,
                const std::function<void()>& pace) {
    return PlayVoices(
        output,
        [&sound] {
            std::shared_ptr<tarnwick::RawPcmStream> voice =
                tarnwick::RawPcmStream::Create(sound, SampleVolume);
            // Set before the voice is handed over, so that its loop count is already in place when
            // playback begins.
            voice->SetLoopCount(SampleLoops);
            return std::vector<std::shared_ptr<tarnwick::RawPcmStream>>{voice};
        },
        pace);
}

}  // namespace mrth::test
