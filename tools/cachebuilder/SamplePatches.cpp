#include "cachebuilder/SamplePatches.h"

#include <cmath>

#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SampleSoundEffects.h"

namespace mrth::test {
namespace {

// A quarter of full: a voice's gain at the default controllers reaches
// about three times full scale at note volume 127 and velocity 127, and the
// songs hold four to six notes at once.
constexpr std::int32_t QuietPatch = 64;

// A quick rise, a long hold and a release over about a tenth of a second.
PatchEnvelopeRecord Shaped(std::uint8_t attackEnd, std::uint8_t releaseEnd, std::uint8_t decayRate,
                           std::uint8_t vibratoRate) {
    PatchEnvelopeRecord envelope;
    envelope.attack = {{0, 0}, {attackEnd, 64}, {255, 64}};
    envelope.release = {{0, 64}, {releaseEnd, 24}, {static_cast<std::uint8_t>(releaseEnd * 2), 0}};
    envelope.decayRate = decayRate;
    envelope.attackSpeed = 1;
    envelope.releaseSpeed = 1;
    envelope.decaySpeed = 1;
    envelope.vibratoRate = vibratoRate;
    envelope.vibratoDepth = vibratoRate > 0 ? 6 : 0;
    envelope.vibratoDelay = vibratoRate > 0 ? 40 : 0;
    return envelope;
}

MusicPatchRecord Lead(std::int32_t patchVolume) {
    MusicPatchRecord record =
        SingleSamplePatch(PatchSampleCode(LeadToneEffect, true, EffectSampleKind),
                          0, 24, Shaped(2, 8, 0, 10));
    record.pitches.fill(RootPitchOf(LeadToneHz));
    record.patchVolume = patchVolume;
    // Softer towards the top of the range.
    record.volumeCurve = {{60, 64}, {96, 48}};
    return record;
}

MusicPatchRecord OverSample(std::int32_t group, double frequency, std::int8_t volume,
                            PatchEnvelopeRecord envelope) {
    MusicPatchRecord record = SingleSamplePatch(PatchSampleCode(group, true, VorbisSampleKind), 0,
                                                volume, std::move(envelope));
    record.pitches.fill(RootPitchOf(frequency));
    record.patchVolume = QuietPatch;
    return record;
}

// Kick (36), snare (38) and hat (42) over the drips and the click, each a
// run of one note; the notes between have no sample.
MusicPatchRecord Percussion() {
    MusicPatchRecord record;
    record.sampleRuns = {36, 1, 1, 1, 3, 1};
    record.codes = {0,
                    PatchSampleCode(LowDripEffect, false, EffectSampleKind),
                    0,
                    PatchSampleCode(ClickEffect, false, EffectSampleKind),
                    0,
                    PatchSampleCode(HighDripEffect, false, EffectSampleKind),
                    0};
    record.noteVolumes = {40, 24, 20};
    // The effects play at their own rate on their own note.
    record.pitches[36] = 36 * 256;
    record.pitches[38] = 38 * 256;
    record.pitches[42] = 42 * 256;
    // Hats in a hold group: a new one cuts the last.
    record.holdRuns = {1, 1};
    record.holdValues = {0, 0, 2};
    record.panRuns = {2};
    record.panValues = {0, 8};  // kick and snare centred, the hat right of centre
    record.envelopes = {PatchEnvelopeRecord{}};
    record.patchVolume = QuietPatch;
    return record;
}

}  // namespace

std::uint16_t RootPitchOf(double frequency) {
    return static_cast<std::uint16_t>(std::lround((69.0 + 12.0 * std::log2(frequency / 440.0)) * 256.0));
}

const std::vector<SamplePatch>& SamplePatches() {
    static const std::vector<SamplePatch> patches{
        {25, "guitar lead", Lead(56)},
        {32, "pluck bass", OverSample(PluckSampleGroup, 220.5, 36, Shaped(1, 12, 6, 0))},
        {33, "picked bass", OverSample(PluckSampleGroup, 220.5, 32, Shaped(1, 6, 10, 0))},
        {48, "string pad", OverSample(PadSampleGroup, 294.0, 28, Shaped(24, 40, 0, 0))},
        {56, "trumpet lead", Lead(64)},
        {61, "brass pad", OverSample(PadSampleGroup, 294.0, 30, Shaped(12, 20, 0, 0))},
        {73, "flute lead", Lead(60)},
        {PercussionPatch, "percussion", Percussion()},
    };
    return patches;
}

const SamplePatch* FindSamplePatch(std::int32_t patch) {
    for (const SamplePatch& sample : SamplePatches())
        if (sample.patch == patch) return &sample;
    return nullptr;
}

}  // namespace mrth::test
