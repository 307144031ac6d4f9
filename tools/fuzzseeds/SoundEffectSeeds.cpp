// Seeds of fuzz_sound_effect: the cache's effects, a record with every
// optional part (vibrato, tremolo, gate, six harmonics, echo, both filters
// with a partial change mask and their envelope) in short and wide smarts,
// ten empty slots, and the refused: cut short, a tone over 10 s, a filter
// of five pairs.
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {
namespace {

SoundEffectRecord EveryPart() {
    ToneRecord tone;
    tone.pitch = {3, 100, 1200, {{0, 0}, {20000, 65535}, {65535, 30000}}};
    tone.volume = EnvelopeRecord::line(0, 0, 0, 60000, 0);
    tone.vibrato = EnvelopePairRecord{EnvelopeRecord::held(2, 5, 9, 40000),
                                      EnvelopeRecord::held(0, 0, 0, 5000)};
    tone.tremolo = EnvelopePairRecord{EnvelopeRecord::held(4, 3, 3, 0),
                                      EnvelopeRecord::held(0, 0, 0, 20000)};
    tone.gate = EnvelopePairRecord{EnvelopeRecord::held(1, 0, 3000, 100),
                                   EnvelopeRecord::held(0, 0, 0, 200)};
    tone.harmonics = {{100, 0, 0}, {60, 70, 5}, {40, -120, 30}, {20, 240, 0}, {10, 1, 1},
                      {200, -300, 400}};
    tone.echoDelayMs = 30;
    tone.echoVolume = 40;
    tone.durationMs = 120;
    tone.offsetMs = 45;
    tone.filter.pairs[0] = {{{5000, 20000}, FilterPairRecord{9000, 30000}}};
    tone.filter.pairs[1] = {{{39000, 30000}, std::nullopt}, {{20000, 10000}, FilterPairRecord{1, 2}}};
    tone.filter.unity = {300, 0};
    tone.filter.envelope = {{0, 65535}, {65535, 0}};
    SoundEffectRecord record;
    record.tones[0] = tone;
    tone.pitch.form = 1;
    tone.offsetMs = 0;
    record.tones[7] = tone;
    record.loopStartMs = 40;
    record.loopEndMs = 100;
    return record;
}

}  // namespace

SeedSet SoundEffectSeeds() {
    SeedSet seeds;
    for (const SampleSoundEffect& effect : SampleSoundEffects())
        seeds.AddRaw(EncodeSoundEffect(effect.record));
    seeds.AddRaw(EncodeSoundEffect(EveryPart()));
    seeds.AddRaw(EncodeSoundEffect(EveryPart(), SmartForm::Wide));
    seeds.AddRaw(EncodeSoundEffect({}));
    std::vector<std::uint8_t> cut = EncodeSoundEffect(EveryPart());
    cut.resize(cut.size() / 2);
    seeds.AddRaw(std::move(cut));
    SoundEffectRecord tooLong;
    tooLong.tones[0] = ToneRecord{};
    tooLong.tones[0]->durationMs = 10001;
    seeds.AddRaw(EncodeSoundEffect(tooLong));
    SoundEffectRecord fivePairs;
    fivePairs.tones[0] = ToneRecord{};
    fivePairs.tones[0]->filter.pairs[1].assign(5, FilterPairPoints{{100, 100}, std::nullopt});
    seeds.AddRaw(EncodeSoundEffect(fivePairs));
    return seeds;
}

}  // namespace mrth::test
