// The music-sample archive's shared setup: the input decoded as a setup,
// and when it holds, the packets of a fixed sample (a sweep from
// tools/vorbissample) decoded over it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "vorbissample/TestSignals.h"
#include "vorbissample/VorbisArchive.h"

namespace {

const std::vector<std::uint8_t>& SampleFile() {
    static const std::vector<std::uint8_t> file = [] {
        const std::vector<float> sweep = mrth::test::SweepSignal(0.5, 100.0, 9000.0, 0.6);
        mrth::test::EncodedSample encoded;
        std::string error;
        static_cast<void>(mrth::test::VorbisArchiveEncoder().Encode(sweep, {}, encoded, error));
        return encoded.file;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto setup =
        mrth::tarnwick::VorbisSetup::Decode(std::span<const std::uint8_t>(data, size), error);
    if (!setup) return 0;
    const auto sample = mrth::tarnwick::VorbisSample::Parse(SampleFile(), *setup, error);
    if (sample) static_cast<void>(sample->ToRawSound(nullptr));
    return 0;
}
