/*
 * Decodes one tone of a sound effect and renders it to samples. Synthesize clears the scratch tone
 * buffer and has Render fill it: pitch and volume curves first, with vibrato and tremolo applied,
 * then the harmonics summed from them, then gate, echo and filter over the sum. The stages work in
 * place on the same buffer, so their order is part of the sound. Rendering resets and steps the
 * tone's own envelopes, so a tone can be rendered again but not by two threads at once.
 */
#include "tarnwick/morvith3/sound/SoundTone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <type_traits>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/SynthesisTables.h"

namespace mrth::tarnwick {
namespace {

// Hz to phase units per sample, over k samples a millisecond.
constexpr double PhasePerHz = 32.768;
// 2^(1/120): a tenth of a semitone.
constexpr double TenthSemitone = 1.0057929410678534;
constexpr std::int32_t Sine = 2;
constexpr std::int32_t Square = 1;
constexpr std::int32_t Sawtooth = 3;
constexpr std::int32_t Noise = 4;
// The noise table advances one entry per this many phase units.
constexpr std::int32_t NoisePhaseStep = 2607;

constexpr std::int32_t Mask = SynthesisTables::PhaseMask;

// 32-bit phase and sum arithmetic wraps.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Set-up values of hostile records can leave 32 bits: they saturate.
std::int32_t Trunc(double value) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// The form is a template argument so that the per-sample loop of a harmonic has no switch in it.
template <std::int32_t Form>
std::int64_t Wave(std::int32_t phase, std::int64_t amplitude, const SynthesisTables& tables) {
    if constexpr (Form == Square) {
        return (phase & Mask) < 0x4000 ? amplitude : -amplitude;
    } else if constexpr (Form == Sine) {
        return (amplitude * tables.sine[static_cast<std::size_t>(phase & Mask)]) >> 14;
    } else if constexpr (Form == Sawtooth) {
        return ((amplitude * (phase & Mask)) >> 14) - amplitude;
    } else {
        // The mask is applied after the division, to bring the quotient into the table whatever
        // the phase has grown to. Unlike the sine, the product is not shifted down.
        return amplitude * tables.noise[static_cast<std::size_t>((phase / NoisePhaseStep) & Mask)];
    }
}

// The same waves with the form chosen at run time, for the modulators. An unknown form gives 0,
// which leaves both pitch and loudness as they were.
std::int64_t Waveform(std::int32_t phase, std::int64_t amplitude, std::int32_t form,
                      const SynthesisTables& tables) {
    switch (form) {
        case Square:
            return Wave<Square>(phase, amplitude, tables);
        case Sine:
            return Wave<Sine>(phase, amplitude, tables);
        case Sawtooth:
            return Wave<Sawtooth>(phase, amplitude, tables);
        case Noise:
            return Wave<Noise>(phase, amplitude, tables);
        default:
            return 0;
    }
}

// One harmonic into out[delay ..]: its phase advances only while it sounds.
template <std::int32_t Form>
//
// Each sample of a harmonic is at most (131070 × 5368545) >> 15 (the
// loudest tremolo of a 32767 % harmonic), so five of them sum within 32
// bits.
void AddHarmonic(std::span<std::int32_t> out, std::int32_t delay, std::int64_t scaledVolume,
                 std::int64_t step, std::int32_t base, const std::int32_t* pitch,
                 const std::int32_t* volume, const SynthesisTables& tables) {
    const auto n = static_cast<std::int32_t>(out.size());
    // The delay is at most n; at n this points just past the end and the loop does not run.
    std::int32_t* const target = out.data() + delay;
    std::int32_t phase = 0;
    for (std::int32_t i = 0; i < n - delay; ++i) {
        // The curves are read from their own beginning, not from the delay: with a delay of 100,
        // out[100] takes volume[0] and pitch[0].
        target[i] += static_cast<std::int32_t>(
            Wave<Form>(phase, (volume[i] * scaledVolume) >> 15, tables));
        phase = Wrap(std::int64_t{phase} + ((step * pitch[i]) >> 16) + base);
    }
}

// The optional pair of envelopes, or one 0 byte.
bool DecodePair(Buffer& file, std::unique_ptr<SoundEnvelope>& first,
                std::unique_ptr<SoundEnvelope>& second) {
    const int form = file.readUnsignedByte();
    if (file.hasOverrun()) return false;
    // Neither envelope is made, and Render skips the stage when a pointer is null.
    if (form == 0) return true;
    // The byte is the first envelope's form.
    file.setPosition(file.position() - 1);
    first = std::make_unique<SoundEnvelope>();
    second = std::make_unique<SoundEnvelope>();
    return first->Decode(file) && second->Decode(file);
}

}  // namespace

SoundTone::SoundTone() {
    (void)SynthesisTables::Get();
}

SoundEffectRefusal SoundTone::Decode(Buffer& file) {
    // The order of these calls is the order of the record, and the first one to fail stops the
    // rest.
    if (!pitch.Decode(file) || !volume.Decode(file) ||
        !DecodePair(file, pitchModRate, pitchModDepth) ||
        !DecodePair(file, volumeModRate, volumeModDepth) || !DecodePair(file, gateOff, gateOn)) {
        return SoundEffectRefusal::Truncated;
    }
    for (std::int32_t h = 0; h < HarmonicEntries; ++h) {
        const int harmonic = file.readUnsignedSmart();
        // A volume of 0 ends the list and has no semitones or delay after it.
        if (harmonic == 0) break;
        const int semitones = file.readSignedSmart();
        const int delay = file.readUnsignedSmart();
        // Entries past the ones kept are still read, since the echo fields follow the list
        // directly.
        if (h < Harmonics) {
            const auto index = static_cast<std::size_t>(h);
            harmonicVolume[index] = harmonic;
            harmonicSemitones[index] = semitones;
            harmonicDelayMs[index] = delay;
        }
    }
    echoDelayMs = file.readUnsignedSmart();
    echoVolume = file.readUnsignedSmart();
    durationMs = file.readUnsignedShort();
    offsetMs = file.readUnsignedShort();
    // Tested before the duration, so that a record cut short is reported as such and not by its
    // length.
    if (file.hasOverrun()) return SoundEffectRefusal::Truncated;
    if (durationMs > MaxDurationMs) return SoundEffectRefusal::ToneTooLong;
    return filter.Decode(file, filterEnvelope);
}

// The result is a view into the scratch buffer, so the next tone made with the same scratch
// overwrites it.
std::span<const std::int32_t> SoundTone::Synthesize(std::int32_t n, std::int32_t duration,
                                                    SynthesisScratch& scratch) {
    n = std::clamp(n, 0, scratch.Capacity());
    // Harmonics add to what is there, so the buffer must start at 0. A duration under 10 ms
    // returns just this silence.
    std::fill_n(scratch.Tone(), n, 0);
    if (duration >= 10 && n > 0) Render(n, duration, scratch);
    return {scratch.Tone(), static_cast<std::size_t>(n)};
}

void SoundTone::Render(std::int32_t n, std::int32_t duration, SynthesisScratch& scratch) {
    const SynthesisTables& tables = SynthesisTables::Get();
    const std::span<std::int32_t> out(scratch.Tone(), static_cast<std::size_t>(n));
    // Samples per millisecond: 22050 samples over 1000 ms give 22.05.
    const double k = static_cast<double>(n) / duration;
    pitch.Reset();
    volume.Reset();

    // The modulations' rates in phase units per sample.
    const bool vibrato = pitchModRate && pitchModDepth;
    const bool tremolo = volumeModRate && volumeModDepth;
    std::int32_t vibratoBase = 0;
    std::int32_t vibratoRange = 0;
    std::int32_t tremoloBase = 0;
    std::int32_t tremoloRange = 0;
    const auto rates = [k](SoundEnvelope& rate, SoundEnvelope& depth, std::int32_t& base,
                           std::int32_t& range) {
        rate.Reset();
        depth.Reset();
        base = Trunc(rate.start * PhasePerHz / k);
        // Widened before the subtraction, because start and end are full 32-bit values whose
        // difference may not fit in 32 bits.
        range = Trunc(static_cast<double>(std::int64_t{rate.end} - rate.start) * PhasePerHz / k);
    };
    if (vibrato) rates(*pitchModRate, *pitchModDepth, vibratoBase, vibratoRange);
    if (tremolo) rates(*volumeModRate, *volumeModDepth, tremoloBase, tremoloRange);

    // Frequency and loudness of every sample, which all harmonics share.
    std::int32_t* const frequency = scratch.Pitch();
    std::int32_t* const loudness = scratch.Volume();
    // The curves must be complete before the modulations below, which change them in place.
    pitch.Fill(frequency, n, n);
    volume.Fill(loudness, n, n);
    std::int32_t vibratoPhase = 0;
    std::int32_t tremoloPhase = 0;
    if (vibrato) {
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t rate = pitchModRate->Step(n);
            const std::int32_t depth = pitchModDepth->Step(n);
            // Swings the curve by half the depth each way: a square vibrato of depth 1000 adds
            // 500, then -500. The swing is in curve units, so the harmonic's range and semitones
            // scale it too.
            frequency[i] += static_cast<std::int32_t>(
                Waveform(vibratoPhase, depth, pitchModRate->form, tables) >> 1);
            vibratoPhase = Wrap(std::int64_t{vibratoPhase} + vibratoBase +
                                ((std::int64_t{rate} * vibratoRange) >> 16));
        }
    }
    if (tremolo) {
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t rate = volumeModRate->Step(n);
            const std::int32_t depth = volumeModDepth->Step(n);
            const std::int64_t t = Waveform(tremoloPhase, depth, volumeModRate->form, tables);
            // 32768 stands for a factor of 1. A square tremolo of depth 32768 gives 49152 and
            // 16384, so the loudness goes between 1.5 and 0.5 times its curve.
            loudness[i] = static_cast<std::int32_t>((loudness[i] * ((t >> 1) + 32768)) >> 15);
            tremoloPhase = Wrap(std::int64_t{tremoloPhase} + tremoloBase +
                                ((std::int64_t{rate} * tremoloRange) >> 16));
        }
    }

    for (std::size_t h = 0; h < Harmonics; ++h) {
        if (harmonicVolume[h] == 0) continue;
        const std::int32_t delay = std::min(Trunc(harmonicDelayMs[h] * k), n);
        // Percent to a scale where 100 is 16384: a volume of 50 becomes 8192.
        const std::int64_t scaledVolume = harmonicVolume[h] * 16384 / 100;
        // The semitones scale only the envelope's part of the frequency.
        const double factor = std::pow(TenthSemitone, harmonicSemitones[h]);
        const std::int64_t step = Trunc(static_cast<double>(std::int64_t{pitch.end} - pitch.start) *
                                        PhasePerHz * factor / k);
        // 440 Hz at 22.05 samples a millisecond is 14417.92 / 22.05, cut to 653 phase units a
        // sample.
        const std::int32_t base = Trunc(pitch.start * PhasePerHz / k);
        // Carries the form as a type, so the switch below runs once a harmonic and picks a loop
        // built for that wave.
        const auto add = [&](auto form) {
            AddHarmonic<decltype(form)::value>(out, delay, scaledVolume, step, base, frequency,
                                               loudness, tables);
        };
        switch (pitch.form) {
            case Square:
                add(std::integral_constant<std::int32_t, Square>{});
                break;
            case Sine:
                add(std::integral_constant<std::int32_t, Sine>{});
                break;
            case Sawtooth:
                add(std::integral_constant<std::int32_t, Sawtooth>{});
                break;
            case Noise:
                add(std::integral_constant<std::int32_t, Noise>{});
                break;
            default:
                break;  // silence
        }
    }

    // The gate: silent and sounding stretches by turns, starting silent.
    if (gateOff && gateOn) {
        gateOff->Reset();
        gateOn->Reset();
        // Both stretches take their range from gateOff; gateOn adds only its curve.
        const std::int64_t span = std::int64_t{gateOff->end} - gateOff->start;
        std::int32_t counter = 0;
        bool silent = true;
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t off = gateOff->Step(n);
            const std::int32_t on = gateOn->Step(n);
            // A sample counts 256, so the limit is in 256ths of a sample. With start 0, a span of
            // 100 and a level of 65535 it is 25599, reached on the 100th sample.
            const std::int64_t limit = gateOff->start + (((silent ? off : on) * span) >> 8);
            counter += 256;
            if (counter >= limit) {
                // Flips before the sample is silenced, so the sample that reaches the limit
                // already belongs to the new stretch.
                silent = !silent;
                counter = 0;
            }
            if (silent) out[static_cast<std::size_t>(i)] = 0;
        }
    }

    // The echo reads what it has already echoed, so echoes repeat.
    if (echoDelayMs > 0 && echoVolume > 0) {
        const std::int32_t e = Trunc(echoDelayMs * k);
        // Runs forward so that out[at - e] already holds its own echo: at volume 50 a peak of 1000
        // returns as 500, then 250. Coming after the gate, echoes also sound in its silent
        // stretches. The buffer does not grow, so those past n are cut off.
        for (std::int32_t i = e; i < n; ++i) {
            const auto at = static_cast<std::size_t>(i);
            out[at] = SynthesisTables::Saturated(std::int64_t{out[at]} +
                                std::int64_t{out[at - static_cast<std::size_t>(e)]} * echoVolume / 100);
        }
    }

    // Last, so the filter shapes the echoes and the gate's edges as well.
    if (filter.IsPresent()) filter.Apply(out, filterEnvelope);
}

}  // namespace mrth::tarnwick
