// Music-sample files over a fixed valid setup (the archive's mode of
// tools/vorbissample): the input parsed and decoded, a few packets a call
// as the sound cache's budget spreads it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "vorbissample/VorbisArchive.h"

namespace {

// Counts past this only cost time: the silence past the packets is made a
// budget at a time.
constexpr std::int32_t FuzzedSampleCount = 1 << 20;
constexpr std::int32_t BudgetPerCall = 2048;

const mrth::tarnwick::VorbisSetup& Setup() {
    static const std::unique_ptr<mrth::tarnwick::VorbisSetup> setup = [] {
        std::string error;
        return mrth::tarnwick::VorbisSetup::Decode(mrth::test::VorbisArchiveEncoder().Setup(),
                                                   error);
    }();
    return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto sample = mrth::tarnwick::VorbisSample::Parse(
        std::span<const std::uint8_t>(data, size), Setup(), error);
    if (!sample || sample->SampleCount() > FuzzedSampleCount) return 0;
    std::shared_ptr<mrth::tarnwick::RawSound> sound;
    while (!sound) {
        std::int32_t budget = BudgetPerCall;
        sound = sample->ToRawSound(&budget);
    }
    return 0;
}
