#pragma once
// The cache's sound-effect record written from a description of its tones:
// the inverse of the client's SoundEffect::Decode. Smart values take their
// shortest form unless wide forms are asked for (every smart in two bytes),
// which the decoder reads the same.
//
// A record of this shape is whole and valid as long as the description
// keeps the format's own limits: a tone's pitch form and an optional
// pair's first form are not 0 (a 0 byte reads as "absent"), harmonic
// volumes are 1..32767 (at most six entries, the sixth ignored by the
// client), semitones -16384..16383, delays and echo values 0..32767. Tests
// that want a refused record break the client's limits on purpose: a tone
// over 10,000 ms, a filter of more than four pairs, a record cut short.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mrth::test {

struct EnvelopePoint {
    std::uint16_t duration = 0;  // 1/65536 of the tone's length
    std::uint16_t peak = 0;
};

struct EnvelopeRecord {
    std::uint8_t form = 0;  // 0 silence, 1 square, 2 sine, 3 sawtooth, 4 noise
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::vector<EnvelopePoint> points;

    // A level held from the start, and a line from one level to another.
    static EnvelopeRecord held(std::uint8_t form, std::int32_t start, std::int32_t end,
                               std::uint16_t level) {
        return {form, start, end, {{0, level}}};
    }
    static EnvelopeRecord line(std::uint8_t form, std::int32_t start, std::int32_t end,
                               std::uint16_t from, std::uint16_t to) {
        return {form, start, end, {{0, from}, {65535, to}}};
    }
};

// Vibrato and tremolo: rate, then depth; the gate: off, then on.
struct EnvelopePairRecord {
    EnvelopeRecord first;
    EnvelopeRecord second;
};

struct HarmonicRecord {
    std::int32_t volume = 100;  // percent
    std::int32_t semitones = 0;  // tenths
    std::int32_t delayMs = 0;
};

struct FilterPairRecord {
    std::uint16_t angle = 0;
    std::uint16_t magnitude = 0;
};

// One pole/zero pair: end point 0, and end point 1 when it has its own.
struct FilterPairPoints {
    FilterPairRecord start;
    std::optional<FilterPairRecord> end;
};

struct FilterRecord {
    // Filter 0 (feedforward) and 1 (feedback); no pairs at all is no filter.
    std::array<std::vector<FilterPairPoints>, 2> pairs;
    std::array<std::uint16_t, 2> unity{};
    // Written where the record has it: a pair with its own end point 1, or
    // unity values that differ.
    std::vector<EnvelopePoint> envelope;
};

struct ToneRecord {
    EnvelopeRecord pitch = EnvelopeRecord::held(2, 440, 440, 0);
    EnvelopeRecord volume = EnvelopeRecord::held(0, 0, 0, 65535);
    std::optional<EnvelopePairRecord> vibrato;
    std::optional<EnvelopePairRecord> tremolo;
    std::optional<EnvelopePairRecord> gate;
    std::vector<HarmonicRecord> harmonics{HarmonicRecord{}};
    std::int32_t echoDelayMs = 0;
    std::int32_t echoVolume = 100;
    std::uint16_t durationMs = 500;
    std::uint16_t offsetMs = 0;
    FilterRecord filter;
};

struct SoundEffectRecord {
    std::array<std::optional<ToneRecord>, 10> tones;
    std::uint16_t loopStartMs = 0;
    std::uint16_t loopEndMs = 0;
};

enum class SmartForm { Shortest, Wide };

[[nodiscard]] std::vector<std::uint8_t> EncodeSoundEffect(const SoundEffectRecord& record,
                                                          SmartForm smarts = SmartForm::Shortest);

// The effect's length as the client mixes it: the latest tone end, in
// samples at 22050 Hz.
[[nodiscard]] std::int32_t SoundEffectSamples(const SoundEffectRecord& record);

// The costliest record the client accepts: ten 10 s tones, each with five
// harmonics, vibrato, tremolo, a gate, an echo and two four-pair filters
// moving along their envelope.
[[nodiscard]] SoundEffectRecord CostliestSoundEffect();

}  // namespace mrth::test
