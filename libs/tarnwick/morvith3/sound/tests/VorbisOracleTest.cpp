// Our decoder of the music-sample archive beside stb_vorbis: code-made
// signals encoded by tools/vorbissample at two qualities (an archive
// each), converted to 8-bit alike.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "tarnwick/morvith3/sound/StbVorbis.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "vorbissample/VorbisArchive.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ArchiveRate;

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

std::int8_t Converted(float x) {
    auto v = static_cast<int>((static_cast<double>(x) + 1.0) * 128.0);
    v = std::clamp(v, 0, 255);
    return static_cast<std::int8_t>(v - 128);
}

std::vector<float> Sweep(double seconds) {
    const auto count = static_cast<std::size_t>(seconds * ArchiveRate);
    std::vector<float> out(count);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        const double frequency = 60.0 * std::pow(150.0, t);  // 60 Hz to 9 kHz
        phase += 2 * std::numbers::pi * frequency / ArchiveRate;
        out[i] = static_cast<float>(0.7 * std::sin(phase));
    }
    return out;
}

std::vector<float> NoiseBurst() {
    std::vector<float> out(static_cast<std::size_t>(ArchiveRate), 0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    for (std::size_t i = 5000; i < 9000; ++i) out[i] = noise(random);
    return out;
}

std::vector<float> SilenceThenTone() {
    std::vector<float> out(static_cast<std::size_t>(ArchiveRate * 3 / 2), 0.0f);
    for (std::size_t i = 11025; i < out.size(); ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * i / ArchiveRate));
    return out;
}

struct Signal {
    const char* name;
    std::vector<float> samples;
};

TEST(VorbisOracle, AgreesWithStbVorbisOnEverySignalAtTwoQualities) {
    const Signal signals[] = {{"sweep", Sweep(3.0)}, {"noise burst", NoiseBurst()},
                              {"silence then tone", SilenceThenTone()}};
    for (const float quality : {0.0f, 0.8f}) {
        const mrth::test::VorbisArchiveEncoder encoder(quality);
        ASSERT_FALSE(encoder.Setup().empty());
        std::string error;
        const std::unique_ptr<VorbisSetup> setup = VorbisSetup::Decode(encoder.Setup(), error);
        ASSERT_NE(setup, nullptr) << error;
        for (const Signal& signal : signals) {
            SCOPED_TRACE(testing::Message() << signal.name << " at quality " << quality);
            mrth::test::EncodedSample encoded;
            ASSERT_TRUE(encoder.Encode(signal.samples, {}, encoded, error)) << error;
            std::unique_ptr<VorbisSample> sample = VorbisSample::Parse(encoded.file, *setup, error);
            ASSERT_NE(sample, nullptr) << error;
            const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
            ASSERT_NE(sound, nullptr);
            const std::vector<float> reference = PullDecodeMono(encoded.ogg);
            ASSERT_EQ(sound->samples.size(), reference.size());
            std::size_t equal = 0;
            int worst = 0;
            for (std::size_t i = 0; i < reference.size(); ++i) {
                const int difference = sound->samples[i] - Converted(reference[i]);
                if (difference == 0) ++equal;
                worst = std::max(worst, std::abs(difference));
            }
            EXPECT_GE(static_cast<double>(equal), 0.999 * static_cast<double>(reference.size()))
                << equal << " of " << reference.size();
            EXPECT_LE(worst, 1);
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
