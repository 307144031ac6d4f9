#include "audiodemo/SampleDemo.h"

#include <vector>

#include "audiodemo/SoundDemo.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::test {
namespace {

constexpr std::int32_t SampleVolume = 255;

}  // namespace

std::shared_ptr<tarnwick::RawSound> LoadArchiveSample(tarnwick::Archive& archive,
                                                      std::int32_t id, std::string& error) {
    const bool oneGroup = archive.groupCount() == 1;
    const std::int32_t group = oneGroup ? 0 : id;
    const std::int32_t file = oneGroup ? id : 0;
    // The archive delivers what it is asked for at once: a second try
    // finds the setup and the sample there.
    std::unique_ptr<tarnwick::VorbisSample> sample;
    for (int attempt = 0; attempt < 2 && !sample; ++attempt)
        sample = tarnwick::VorbisSample::Load(archive, group, file);
    if (!sample) {
        error = "no sample " + std::to_string(id) + " in archive " +
                std::to_string(archive.archiveId()) + " (missing, or it or the setup refused)";
        return nullptr;
    }
    return sample->ToRawSound(nullptr);
}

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
            voice->SetLoopCount(SampleLoops);
            return std::vector<std::shared_ptr<tarnwick::RawPcmStream>>{voice};
        },
        pace);
}

}  // namespace mrth::test
