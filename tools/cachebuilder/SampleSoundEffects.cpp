#include "cachebuilder/SampleSoundEffects.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t Sine = 2;
constexpr std::uint8_t Noise = 4;
constexpr std::uint16_t Full = 65535;
// Tenths of a semitone.
constexpr std::int32_t Octave = 120;
constexpr std::int32_t TwelfthAbove = 190;
constexpr std::int32_t BellHz = 523;

// A pitch whose whole frequency comes from the envelope's part, so that
// the harmonics' semitones move it.
EnvelopeRecord Pitch(std::uint8_t form, std::int32_t hz) {
    return EnvelopeRecord::held(form, 0, hz, Full);
}

// A struck bell: the fundamental with its octave and twelfth, a quick
// attack, a long fall and a short echo.
SoundEffectRecord Chime() {
    ToneRecord tone;
    tone.pitch = Pitch(Sine, ChimeHz);
    tone.volume = {0, 0, 0, {{0, 0}, {500, 34000}, {14000, 24000}, {36000, 9000}, {Full, 0}}};
    tone.harmonics = {{100, 0, 0}, {25, Octave, 0}, {10, TwelfthAbove, 0}};
    tone.echoDelayMs = 120;
    tone.echoVolume = 25;
    tone.durationMs = 1200;
    SoundEffectRecord effect;
    effect.tones[0] = tone;
    return effect;
}

// A short high tick after a burst of noise.
SoundEffectRecord Click() {
    ToneRecord tick;
    tick.pitch = Pitch(Sine, ClickHz);
    tick.volume = EnvelopeRecord::line(0, 0, 0, 40000, 0);
    tick.durationMs = 60;
    ToneRecord burst;
    burst.pitch = Pitch(Noise, 9000);
    burst.volume = EnvelopeRecord::line(0, 0, 0, 12000, 0);
    burst.durationMs = 12;
    SoundEffectRecord effect;
    effect.tones[0] = tick;
    effect.tones[1] = burst;
    return effect;
}

// A bell that rings on while a location plays it: a soft tremolo over the
// whole loop.
SoundEffectRecord BellLoop() {
    ToneRecord tone;
    tone.pitch = Pitch(Sine, BellHz);
    tone.volume = EnvelopeRecord::held(0, 0, 0, 26000);
    tone.tremolo = EnvelopePairRecord{EnvelopeRecord::held(Sine, 5, 5, 0),
                                      EnvelopeRecord::held(0, 0, 0, 18000)};
    tone.harmonics = {{100, 0, 0}, {30, Octave, 0}};
    tone.durationMs = 1500;
    SoundEffectRecord effect;
    effect.tones[0] = tone;
    effect.loopStartMs = 0;
    effect.loopEndMs = 1500;
    return effect;
}

// A falling blip; the lower one rings through a feedback resonance.
SoundEffectRecord Drip(std::int32_t fromHz, std::int32_t toHz, std::uint16_t durationMs,
                       bool resonant) {
    ToneRecord tone;
    tone.pitch = EnvelopeRecord::line(Sine, toHz, fromHz, Full, 0);
    tone.volume = EnvelopeRecord::line(0, 0, 0, resonant ? 5000 : 30000, 0);
    tone.durationMs = durationMs;
    if (resonant) {
        // A pole pair near 900 Hz (angle 8192 × log2(900 / 32.7)).
        tone.filter.pairs[1] = {FilterPairPoints{{39183, 13107}, std::nullopt}};
    }
    SoundEffectRecord effect;
    effect.tones[0] = tone;
    return effect;
}

// A steady sine that loops over its whole second (440 periods), for the
// lead patch: a note sounds as long as it is held.
SoundEffectRecord LeadTone() {
    ToneRecord tone;
    tone.pitch = Pitch(Sine, LeadToneHz);
    tone.volume = EnvelopeRecord::held(0, 0, 0, 30000);
    tone.durationMs = 1000;
    SoundEffectRecord effect;
    effect.tones[0] = tone;
    effect.loopStartMs = 0;
    effect.loopEndMs = 1000;
    return effect;
}

}  // namespace

const std::vector<SampleSoundEffect>& SampleSoundEffects() {
    static const std::vector<SampleSoundEffect> effects{
        {ChimeEffect, "chime", Chime(), ChimeHz, ChimeHz},
        {ClickEffect, "click", Click(), ClickHz, ClickHz},
        {BellLoopEffect, "bell loop", BellLoop(), BellHz, BellHz},
        {HighDripEffect, "high drip", Drip(1400, 700, 90, false), 700, 1400},
        {LowDripEffect, "low drip", Drip(1100, 550, 130, true), 550, 1100},
        {LeadToneEffect, "lead tone", LeadTone(), LeadToneHz, LeadToneHz},
    };
    return effects;
}

const SampleSoundEffect* FindSampleSoundEffect(std::int32_t group) {
    for (const SampleSoundEffect& effect : SampleSoundEffects()) {
        if (effect.group == group) return &effect;
    }
    return nullptr;
}

}  // namespace mrth::test
