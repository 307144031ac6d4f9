#pragma once
// An instrument sample of a cache's music-sample archive (14) as the
// client makes it: decoded over the archive's shared setup into a RawSound
// and played through the real PCM player by one RawPcmStream at full
// volume and the centre pan, through once and then its loop (forward or
// ping-pong) SampleLoops more times.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace mrth::tarnwick {
class Archive;
class AudioOutput;
class RawSound;
}  // namespace mrth::tarnwick

namespace mrth::test {

constexpr std::int32_t SampleLoops = 2;

// The sample id through the client's sound cache (a file of group 0 in an
// archive of one group, else a group's file 0), decoded whole. Null, with
// the reason, when the id is no sample's, or the sample is missing,
// refused or the archive's setup is.
[[nodiscard]] std::shared_ptr<tarnwick::RawSound> LoadArchiveSample(tarnwick::Archive& archive,
                                                                    std::int32_t id,
                                                                    std::string& error);

// The frames the sample plays: through once, then the loop SampleLoops times.
[[nodiscard]] std::int64_t SampleFrames(const tarnwick::RawSound& sound);

// Plays the sample as above, returning as PlayVoices does.
[[nodiscard]] bool PlaySample(tarnwick::AudioOutput& output,
                              const std::shared_ptr<tarnwick::RawSound>& sound,
                              const std::function<void()>& pace);

}  // namespace mrth::test
