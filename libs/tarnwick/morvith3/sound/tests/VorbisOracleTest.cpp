// Our decoder of the music-sample archive beside stb_vorbis: code-made
// signals encoded by tools/vorbissample at two qualities (an archive
// each), converted to 8-bit alike.
#include <gtest/gtest.h>

#include <cmath>

#include "tarnwick/morvith3/sound/StbVorbis.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "vorbissample/TestSignals.h"
#include "vorbissample/VorbisArchive.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ArchiveRate;

// Asks for one channel, so the frames returned equal the floats written and need no factor.
std::vector<float> PullDecodeMono(const std::vector<std::uint8_t>& ogg) {
    int error = 0;
    stb_vorbis* const decoder =
        stb_vorbis_open_memory(ogg.data(), static_cast<int>(ogg.size()), &error, nullptr);
    EXPECT_NE(decoder, nullptr) << error;
    if (decoder == nullptr) return {};
    std::vector<float> samples;
    std::vector<float> block(4096);
    while (const int frames = stb_vorbis_get_samples_float_interleaved(
               decoder, 1, block.data(), static_cast<int>(block.size()))) {
        samples.insert(samples.end(), block.begin(), block.begin() + frames);
    }
    stb_vorbis_close(decoder);
    return samples;
}

// Shifts the sample to 0..256, truncates, clamps to a byte and shifts back. 0.5 becomes 192 and
// then 64; 1.0 becomes 256, is clamped to 255 and ends as 127.
std::int8_t Converted(float x) {
    auto v = static_cast<int>((static_cast<double>(x) + 1.0) * 128.0);
    v = std::clamp(v, 0, 255);
    return static_cast<std::int8_t>(v - 128);
}

struct Signal {
    const char* name;
    std::vector<float> samples;
};

TEST(VorbisOracle, AgreesWithStbVorbisOnEverySignalAtTwoQualities) {
    const Signal signals[] = {{"sweep", mrth::test::SweepSignal(3.0, 60.0, 9000.0, 0.7)},
                              {"noise burst", mrth::test::NoiseBurstSignal()},
                              {"silence then tone", mrth::test::SilenceThenToneSignal()}};
    for (const float quality : {0.0f, 0.8f}) {
        const mrth::test::VorbisArchiveEncoder encoder(quality);
        ASSERT_FALSE(encoder.Setup().empty());
        std::string error;
        // One setup serves all the signals of a quality, as it does for the samples of one
        // archive.
        const std::unique_ptr<VorbisSetup> setup = VorbisSetup::Decode(encoder.Setup(), error);
        ASSERT_NE(setup, nullptr) << error;
        for (const Signal& signal : signals) {
            SCOPED_TRACE(testing::Message() << signal.name << " at quality " << quality);
            mrth::test::EncodedSample encoded;
            ASSERT_TRUE(encoder.Encode(signal.samples, {}, encoded, error)) << error;
            std::unique_ptr<VorbisSample> sample = VorbisSample::Parse(encoded.file, *setup, error);
            ASSERT_NE(sample, nullptr) << error;
            // Without a budget the whole sample is decoded in this one call.
            const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
            ASSERT_NE(sound, nullptr);
            const std::vector<float> reference = PullDecodeMono(encoded.ogg);
            // Fatal, since the loop below indexes both by the reference's length.
            ASSERT_EQ(sound->samples.size(), reference.size());
            std::size_t equal = 0;
            int worst = 0;
            for (std::size_t i = 0; i < reference.size(); ++i) {
                const int difference = sound->samples[i] - Converted(reference[i]);
                if (difference == 0) ++equal;
                worst = std::max(worst, std::abs(difference));
            }
            // Truncation turns a minute float difference into a whole step when the value lies
            // next to an integer, so a few samples may differ: of 66150, at most 66.
            EXPECT_GE(static_cast<double>(equal), 0.999 * static_cast<double>(reference.size()))
                << equal << " of " << reference.size();
            // Such a crossing moves a sample by one step; anything larger would mean that the
            // decoders really disagree.
            EXPECT_LE(worst, 1);
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
