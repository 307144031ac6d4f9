// Seeds of fuzz_raw_pcm_stream: the sample effects as the client makes
// them (the bell's whole-second loop, the click played through) and the
// sample pad decoded from its music-sample file (a ping-pong loop), each
// under a list of controls: played through, looped forever forwards and
// backwards, a ping-pong loop counted twice, ramps and a fade-out, long
// skips over a counted loop, at other rates, inside a mixer and in mono.
#include <memory>
#include <string>

#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "fuzzseeds/SeedSet.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::test {
namespace {

// Values run from 0 (LoopCount) to 11 (Skip) and Ops::Do writes them as a byte, so reordering or
// inserting a name changes what the seeds tell the fuzzer.
enum Op : std::uint8_t {
    LoopCount, Rate, Backwards, Position, Volume, VolumeAndPan, Ramp, RampAndPan, FadeOut,
    Request, Fill, Skip
};

class Ops {
public:
    // Appends the low count bytes, highest first: 700 in two bytes becomes 0x02 0xBC. Higher bits
    // are dropped without notice, so the count must fit the value.
    Ops& Bytes(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) m_out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Ops& Do(Op op) { return Bytes(op, 1); }
    // Covers ops with one argument; those with more chain Bytes calls after Do, in the order the
    // arguments are read.
    Ops& Do(Op op, std::uint32_t a, int bytes) { return Do(op).Bytes(a, bytes); }
    // Writes the same fill op several times, not one larger fill; the frame count has two bytes,
    // so at most 65535 per op.
    Ops& FillFrames(std::uint32_t frames, int times = 1) {
        for (int i = 0; i < times; ++i) Do(Fill, frames, 2);
        return *this;
    }
    std::vector<std::uint8_t> m_out;
};

// Options, the sound's header and samples (at most 65535), then the ops.
std::vector<std::uint8_t> Seed(std::uint8_t options, const tarnwick::RawSound& sound,
                               const Ops& ops) {
    // The header takes 16 bytes: options 1, rate 4, loop start 4, loop end 4, ping-pong 1, sample
    // count 2. The count is capped so that it fits its two bytes and agrees with the samples that
    // follow.
    Ops head;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(sound.samples.size(), 65535));
    head.Bytes(options, 1)
        .Bytes(static_cast<std::uint32_t>(sound.sampleRate), 4)
        .Bytes(static_cast<std::uint32_t>(sound.loopStart), 4)
        .Bytes(static_cast<std::uint32_t>(sound.loopEnd), 4)
        .Bytes(sound.pingPong ? 1 : 0, 1)
        .Bytes(count, 2);
    std::vector<std::uint8_t> seed = head.m_out;
    // Signed samples keep their bit pattern, so -1 is stored as 0xFF.
    for (std::uint32_t i = 0; i < count; ++i) seed.push_back(static_cast<std::uint8_t>(sound.samples[i]));
    seed.insert(seed.end(), ops.m_out.begin(), ops.m_out.end());
    return seed;
}

// Encodes the sample record and decodes it again, so the seed holds the sound the client's decoder
// makes. Null when the group is unknown or decoding fails.
std::shared_ptr<tarnwick::RawSound> Effect(std::int32_t group) {
    const SampleSoundEffect* const effect = FindSampleSoundEffect(group);
    if (effect == nullptr) return nullptr;
    std::vector<std::uint8_t> record = EncodeSoundEffect(effect->record);
    // The buffer borrows the bytes of record, which must therefore outlive it.
    tarnwick::Buffer file(record.data(), record.size(), tarnwick::Buffer::BorrowedBytes{});
    const std::shared_ptr<tarnwick::SoundEffect> decoded = tarnwick::SoundEffect::Decode(file);
    return decoded ? decoded->ToRawSound() : nullptr;
}

// Needs the setup file earlier in the list than the pad: a pad met before a setup is decoded is
// passed over, and the result is then null.
std::shared_ptr<tarnwick::RawSound> Pad() {
    std::string error;
    std::unique_ptr<tarnwick::VorbisSetup> setup;
    for (const MusicSampleFile& file : EncodeMusicSamples(SampleInstruments())) {
        if (file.group == MusicSampleSetupGroup) setup = tarnwick::VorbisSetup::Decode(file.bytes, error);
        if (file.group != PadSampleGroup || !setup) continue;
        const auto sample = tarnwick::VorbisSample::Parse(file.bytes, *setup, error);
        return sample ? sample->ToRawSound(nullptr) : nullptr;
    }
    return nullptr;
}

}  // namespace

SeedSet RawPcmStreamSeeds() {
    constexpr std::uint8_t StereoInMixer = 3;
    // Four bytes of 0xFF once written by Do.
    constexpr std::uint32_t Forever = 0xFFFFFFFF;
    SeedSet seeds;
    const std::shared_ptr<tarnwick::RawSound> bell = Effect(BellLoopEffect);
    const std::shared_ptr<tarnwick::RawSound> click = Effect(ClickEffect);
    const std::shared_ptr<tarnwick::RawSound> pad = Pad();
    // A sound that could not be made is null and its seeds are left out, while the others are
    // still added.
    if (click) {
        seeds.AddRaw(Seed(StereoInMixer, *click, Ops().FillFrames(512, 4)));
        // 300 * 256 is 76800, too large for two bytes, so the position is written in four.
        seeds.AddRaw(Seed(0, *click, Ops().Do(Rate, 200, 4).Do(Position, 300 * 256, 4).FillFrames(700, 3)));
    }
    if (bell) {
        seeds.AddRaw(Seed(StereoInMixer, *bell,
                          Ops().Do(LoopCount, Forever, 4).FillFrames(4096, 8).Do(Skip, 60000, 2).FillFrames(1000)));
        // The fills run past the first argument of the op before them: 1200 frames after 1000, 8
        // after 3 and 600 after 500, so the stream is also read after the change has ended.
        seeds.AddRaw(Seed(1, *bell,
                          Ops().Do(LoopCount, Forever, 4).Do(Backwards).Do(Rate, 383, 4).FillFrames(4096, 6)
                              .Do(Ramp).Bytes(1000, 2).Bytes(16320, 2).FillFrames(1200)
                              .Do(RampAndPan).Bytes(3, 2).Bytes(100, 2).Bytes(0, 2).FillFrames(8)
                              .Do(FadeOut, 500, 2).FillFrames(600)));
        // The two skips add up to 60000 frames, taken in two steps with the loop count set to 3.
        seeds.AddRaw(Seed(StereoInMixer, *bell,
                          Ops().Do(LoopCount, 3, 4).Do(Skip, 30000, 2).Do(Skip, 30000, 2)
                              .Do(VolumeAndPan).Bytes(1000, 2).Bytes(0, 2).Do(Request, 40, 1).FillFrames(4096, 4)));
    }
    if (pad) {
        seeds.AddRaw(Seed(StereoInMixer, *pad,
                          Ops().Do(LoopCount, 2, 4).FillFrames(4096, 12).Do(Volume, 0, 1).Do(Skip, 9000, 2)));
        seeds.AddRaw(Seed(1, *pad,
                          Ops().Do(LoopCount, Forever, 4).Do(Rate, 256 * 3 + 17, 4).FillFrames(4096, 8)
                              .Do(Backwards).FillFrames(4096, 4).Do(FadeOut, 0, 2).FillFrames(64)));
    }
    return seeds;
}

}  // namespace mrth::test
