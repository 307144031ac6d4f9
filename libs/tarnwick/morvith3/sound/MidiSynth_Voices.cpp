// The synthesiser's voices: their rate, gain and pan, the control update
// every 1/100 s with envelopes and key scaling, retriggering, and the
// voice mixer that renders them between updates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// The level of an envelope of (position, level) byte pairs at pair index
// (a byte index) and position (256 per position unit): interpolated
// towards the next pair, the last pair's level from there on. Two pairs
// at one position (positions wrap at 256) give the first one's level.
std::int32_t EnvelopeValue(const std::vector<std::uint8_t>& envelope, std::int32_t index,
                           std::int32_t position) {
    // The index counts bytes and is always even here, so at + 1 is a level and at + 2 the next
    // pair's position. With pairs (0, 64) and (10, 0), position 1280 gives 64 + 1280 × -64 / 2560
    // = 32.
    const auto length = static_cast<std::int32_t>(envelope.size());
    const auto at = static_cast<std::size_t>(index);
    const std::int32_t level = static_cast<std::int8_t>(envelope[at + 1]);
    if (index >= length - 2) return level;
    const std::int32_t span = (envelope[at + 2] - envelope[at]) * 256;
    if (span == 0) return level;
    const std::int32_t next = static_cast<std::int8_t>(envelope[at + 3]);
    // The product is formed in 64 bits because the position keeps growing while the voice plays.
    return level + static_cast<std::int32_t>(std::int64_t{position - envelope[at] * 256} *
                                             (next - level) / span);
}

// 128 per update, or 2^(speed × k) × 128 rounded when the speed is set.
std::int32_t EnvelopeStep(std::int32_t speed, double keyFactor) {
    // The factor comes from UpdateVoice and is 1/64 for each octave above note 60. A speed of 64
    // therefore doubles the step with each octave: 128 at note 60, 256 at note 72.
    if (speed < 1) return 128;
    return static_cast<std::int32_t>(std::pow(2.0, speed * keyFactor) * 128.0 + 0.5);
}

// Steps the pair index past every pair the position has passed.
void Advance(const std::vector<std::uint8_t>& envelope, std::int32_t& index,
             std::int32_t position) {
    const auto length = static_cast<std::int32_t>(envelope.size());
    // The test is strict, so a position exactly on the next pair stays in the current segment,
    // where EnvelopeValue already yields the next pair's level. It is a loop because one large
    // step may pass several pairs.
    while (index < length - 2 && envelope[static_cast<std::size_t>(index + 2)] * 256 < position)
        index += 2;
}

std::int32_t ClampToInt(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t MidiSynth::VoiceRate(const MidiVoice& voice) const {
    // Pitch is counted in 1/256 semitone. A glideAmount of 4096 applies the whole of glideStart,
    // and a bend of 8192 is the centre: with a bendRange of 256, a bend of 0 gives -8192 × 256 >>
    // 12 = -512, two semitones down.
    const Channel& c = m_channels[Index(voice.channel)];
    std::int32_t pitch = (voice.glideAmount * voice.glideStart >> 12) +
                         ((c.pitchBend - 8192) * c.bendRange >> 12) + voice.pitchOffset;
    const PatchEnvelope& envelope = *voice.envelope;
    if (envelope.vibratoRate > 0 && (envelope.vibratoDepth > 0 || c.modulation > 0)) {
        std::int32_t depth = envelope.vibratoDepth * 4;
        const std::int32_t delay = envelope.vibratoDelay * 2;
        // Vibrato fades in linearly until the counter reaches the delay. The comparison also keeps
        // a delay of zero away from the division, as the counter is then no longer below it.
        if (voice.vibratoCounter < delay) depth = voice.vibratoCounter * depth / delay;
        // A vibrato cycle is 512 phase steps; the factor is 2π / 512.
        const float angle = static_cast<float>(voice.vibratoPhase & 511) * 0.012271847F;
        pitch += static_cast<std::int32_t>(std::sin(angle) *
                                           static_cast<float>(depth + (c.modulation >> 7)));
    }
    // The exponent's factor is 1 / 3072, that is 12 semitones of 256 steps to the octave. The rate
    // is 256 for one sample per output frame: a 22050 Hz sample on a 44100 Hz mixer at pitch 0
    // gives 128.
    const double rate = std::pow(2.0, pitch * 0.0003255208333333333) *
                            (static_cast<double>(voice.sample->sampleRate) * 256.0) / m_rate +
                        0.5;
    // The upper limit is applied while the value is still a double, since converting one beyond
    // the integer range is undefined. The lower limit keeps the rate from reaching zero.
    return std::max(1, static_cast<std::int32_t>(std::min(rate, 2147483647.0)));
}

std::int32_t MidiSynth::VoiceGain(const MidiVoice& voice) const {
    const Channel& c = m_channels[Index(voice.channel)];
    // 64 bits: extreme volumes overflow the products in 32.
    const std::int64_t a = (std::int64_t{c.expression} * c.volume + 4096) >> 13;
    // Squaring the product of expression and volume makes the controls act as a curve. With volume
    // 16384, an expression of 16384 gives a = 32768 and a factor of 32768, while 8192 gives a =
    // 16384 and a factor of 8192: half the control, a quarter of the gain.
    std::int64_t gain = ((((a * a + 16384) >> 15) * voice.volume + 16384) >> 15) * m_volume + 128;
    gain >>= 8;
    const PatchEnvelope& envelope = *voice.envelope;
    // The constant is 1 / 51200. At the plain step of 128, a hundred updates add 12800, so the
    // gain halves decayRate / 4 times a second; a decayRate of 4 halves it once a second.
    if (envelope.decayRate > 0) {
        gain = static_cast<std::int64_t>(
            std::pow(0.5, voice.decayPosition * 0.00001953125 * envelope.decayRate) *
                static_cast<double>(gain) +
            0.5);
    }
    // Envelope levels are relative to 64, which leaves the gain as it is.
    if (!envelope.attack.empty())
        gain = (gain * EnvelopeValue(envelope.attack, voice.attackIndex, voice.attackPosition) +
                32) >> 6;
    // UpdateVoice moves releasePosition only once the release has begun, so until then the release
    // envelope has no say in the gain.
    if (voice.releasePosition > 0 && !envelope.release.empty())
        gain = (gain * EnvelopeValue(envelope.release, voice.releaseIndex,
                                     voice.releasePosition) + 32) >> 6;
    return ClampToInt(gain);
}

std::int32_t MidiSynth::VoicePan(const MidiVoice& voice) const {
    // The note's pan moves the sound around the channel's pan, scaled by the distance to the
    // nearer side. A note pan of 64 leaves the channel's value alone; with channel 12288 and note
    // 96, the result is 16384 - (4096 × 32 >> 6) = 14336.
    const std::int32_t c = m_channels[Index(voice.channel)].pan;
    const std::int32_t p = voice.notePan;
    const std::int32_t pan =
        c > 8191 ? 16384 - (((16384 - c) * (128 - p) + 32) >> 6) : (p * c + 32) >> 6;
    // A record's pan byte may exceed 128.
    return std::clamp(pan, 0, 16384);
}

void MidiSynth::StartAtSampleOffset(const MidiVoice& voice, RawPcmStream& stream) const {
    // Stream positions are in 1/256 sample and the offset is in 1/16384 of the length, hence the
    // division by 64: an offset of 8192 starts in the middle.
    const RawSound& sound = *voice.sample;
    const auto length = static_cast<std::int64_t>(sound.samples.size());
    const std::int64_t offset = m_channels[Index(voice.channel)].sampleOffset;
    const bool loops = (voice.patch->pitch(voice.note) & MusicPatch::LoopFlag) != 0;
    // For a ping-pong loop the offset covers the way forward and the way back to the loop start.
    // With 1000 samples, loop start 0 and offset 12288, d is 384000, past the end at 256000, so
    // the stream starts backwards at 512000 - 384000 - 1 = 127999, just below sample 500.
    if (loops && sound.pingPong) {
        const std::int64_t d = (2 * length - sound.loopStart) * offset / 64;
        if (d < length * 256) {
            stream.SetPosition(ClampToInt(d));
        } else {
            stream.SetBackwards();
            stream.SetPosition(ClampToInt(512 * length - d - 1));
        }
        return;
    }
    stream.SetPosition(ClampToInt(length * offset / 64));
}

std::shared_ptr<RawPcmStream> MidiSynth::MakeStream(const MidiVoice& voice, std::int32_t rate,
                                                    std::int32_t volume, std::int32_t pan) const {
    return RawPcmStream::CreateWithRate(voice.sample, rate, volume, pan);
}

void MidiSynth::HandToFadeMixer(const std::shared_ptr<RawPcmStream>& stream) {
    // A stream that is no longer ramping has finished its fade and isn't linked, so it goes away
    // when the caller lets go of it.
    if (stream->IsRamping()) m_voiceMixer->fadeMixer().LinkSubStream(stream);
}

void MidiSynth::EmptyHoldSlot(MidiVoice& voice) {
    if (voice.holdGroup <= 0) return;
    VoicePtr& slot = m_holds[Index(voice.channel)][static_cast<std::size_t>(voice.holdGroup)];
    // Another voice may have taken the slot since, and that one must stay.
    if (slot.get() == &voice) slot.reset();
}

template <bool Write>
bool MidiSynth::UpdateVoice(MidiVoice& voice, std::int32_t* buffer, std::int32_t offset,
                            std::int32_t length) {
    // At 44100 Hz this is 441 frames. It is set before any return, and the ramps below use it as
    // their length so that they end at the next update.
    voice.framesUntilUpdate = m_rate / 100;
    if (!voice.held() && (!voice.stream || voice.stream->IsAtEnd())) {
        EmptyHoldSlot(voice);
        RemoveVoice(voice);
        return true;
    }
    const Channel& c = m_channels[Index(voice.channel)];
    // The portamento factor is 1 / 2032. A time of 0 takes 16 per update, so a glide of 4096 lasts
    // 256 updates; a time of 16256 takes 4096 and ends it in one.
    if (voice.glideAmount > 0) {
        const auto step = static_cast<std::int32_t>(
            std::pow(2.0, c.portamentoTime * 0.0004921259842519685) * 16.0 + 0.5);
        voice.glideAmount = std::max(0, voice.glideAmount - step);
    }
    // A voice that is held but has no stream would fail here. Run passes over such voices, so it
    // must stay the gatekeeper for this method.
    voice.stream->SetRate(VoiceRate(voice));
    const PatchEnvelope& envelope = *voice.envelope;
    ++voice.vibratoCounter;
    voice.vibratoPhase += envelope.vibratoRate;
    // High notes run their envelopes faster.
    const double keyFactor =
        ((voice.glideStart * voice.glideAmount >> 12) + (voice.note - 60) * 256) *
        0.000005086263020833333;
    bool finished = false;
    if (envelope.decayRate > 0)
        voice.decayPosition += EnvelopeStep(envelope.decaySpeed, keyFactor);
    if (!envelope.attack.empty()) {
        voice.attackPosition += EnvelopeStep(envelope.attackSpeed, keyFactor);
        Advance(envelope.attack, voice.attackIndex, voice.attackPosition);
        const auto last = static_cast<std::int32_t>(envelope.attack.size()) - 2;
        // An attack envelope that ends at level 0 finishes the voice even while its key is held;
        // with another last level the voice keeps sounding at that level.
        if (voice.attackIndex == last && envelope.attack[static_cast<std::size_t>(last + 1)] == 0)
            finished = true;
    }
    const bool holdsGroup =
        voice.holdGroup >= 0 &&
        m_holds[Index(voice.channel)][static_cast<std::size_t>(voice.holdGroup)].get() == &voice;
    // The release waits for three things: the key is up, the channel's sustain flag is clear, and
    // the voice no longer occupies its channel's hold slot.
    if (!voice.held() && !envelope.release.empty() && (c.flags & Sustain) == 0 && !holdsGroup) {
        voice.releasePosition += EnvelopeStep(envelope.releaseSpeed, keyFactor);
        Advance(envelope.release, voice.releaseIndex, voice.releasePosition);
        // Unlike the attack, passing the last release pair finishes the voice whatever its level.
        if (voice.releaseIndex == static_cast<std::int32_t>(envelope.release.size()) - 2)
            finished = true;
    }
    if (!finished) {
        // Gain and pan are ramped over the whole period instead of set, so that a hundred changes
        // a second aren't heard as steps.
        voice.stream->RampVolumeAndPan(voice.framesUntilUpdate, VoiceGain(voice), VoicePan(voice));
        return false;
    }
    // Run has already rendered the fade mixer and stops rendering this voice when it gets true.
    // The rest of the call's frames must therefore be produced here, before the fading stream is
    // handed over for the next call.
    voice.stream->FadeOutAndStop(voice.framesUntilUpdate);
    if constexpr (Write) {
        voice.stream->Fill(buffer, offset, length);
    } else {
        voice.stream->Skip(length);
    }
    HandToFadeMixer(voice.stream);
    voice.stream.reset();
    // A held voice stays listed without a stream, and Run removes it once the key is up.
    if (!voice.held()) {
        EmptyHoldSlot(voice);
        RemoveVoice(voice);
    }
    return true;
}

MidiVoiceMixer::MidiVoiceMixer(MidiSynth& synth)
    : m_synth(synth), m_fadeMixer(std::make_shared<PcmStreamMixer>()) {}

MidiVoiceMixer::~MidiVoiceMixer() = default;

std::shared_ptr<PcmStream> MidiVoiceMixer::FirstSubStream() {
    // There is a single cursor for both methods, so a second walk started before the first is over
    // would disturb it. Fading streams aren't part of the walk.
    m_cursor = 0;
    return NextSubStream();
}

std::shared_ptr<PcmStream> MidiVoiceMixer::NextSubStream() {
    while (m_cursor < m_voices.size()) {
        const std::shared_ptr<MidiVoice>& voice = m_voices[m_cursor++];
        if (voice->inList && voice->stream) return voice->stream;
    }
    return nullptr;
}

void MidiVoiceMixer::Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    Run<true>(buffer, offset, length);
}

void MidiVoiceMixer::Skip(std::int32_t length) { Run<false>(nullptr, 0, length); }

template <bool Write>
void MidiVoiceMixer::Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    if constexpr (Write) {
        m_fadeMixer->Fill(buffer, offset, length);
    } else {
        m_fadeMixer->Skip(length);
    }
    // Each voice is rendered in slices that end at its own updates. With 1000 frames to go and 441
    // until the update, it renders 441, updates, renders 441, updates, then renders 118 and leaves
    // 323 for the next call.
    for (const std::shared_ptr<MidiVoice>& pointer : m_voices) {
        MidiVoice& voice = *pointer;
        if (!voice.inList) continue;
        if (!voice.stream) {
            if (!voice.held()) m_synth.RemoveVoice(voice);
            continue;
        }
        std::int32_t at = offset;
        std::int32_t left = length;
        bool ended = false;
        // When the slice ends exactly at the update, the countdown is left at 0 and the update
        // runs first thing in the next call.
        while (voice.framesUntilUpdate < left) {
            const std::int32_t frames = voice.framesUntilUpdate;
            RenderVoice<Write>(voice, buffer, at, frames);
            at += frames;
            left -= frames;
            if (m_synth.UpdateVoice<Write>(voice, buffer, at, left)) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            RenderVoice<Write>(voice, buffer, at, left);
            voice.framesUntilUpdate -= left;
        }
    }
    // Voices are only erased after the loop, as erasing one during it would invalidate the
    // iteration.
    Compact();
}

template <bool Write>
void MidiVoiceMixer::RenderVoice(MidiVoice& voice, std::int32_t* buffer, std::int32_t offset,
                                 std::int32_t length) {
    const auto render = [buffer](RawPcmStream& stream, std::int32_t at, std::int32_t frames) {
        if constexpr (Write) {
            stream.Fill(buffer, at, frames);
        } else {
            static_cast<void>(buffer);
            static_cast<void>(at);
            stream.Skip(frames);
        }
    };
    const MidiSynth::Channel& channel = m_synth.m_channels[MidiSynth::Index(voice.channel)];
    // The retrigger phase advances by this much per frame. A rate below the output rate gives 0,
    // which means plain rendering and keeps framesToPoint from dividing by zero.
    const std::int32_t step = channel.retriggerRate / m_synth.m_rate;
    if ((channel.flags & MidiSynth::Retrigger) == 0 || !voice.held() || step <= 0) {
        render(*voice.stream, offset, length);
        return;
    }
    constexpr std::int32_t Period = MidiSynth::RetriggerPeriod;
    const bool loops = (voice.patch->pitch(voice.note) & MusicPatch::LoopFlag) != 0;
    const auto framesToPoint = [&voice, step] {
        // Rounded up to whole frames; the overshoot is carried on in the phase. With 10 left to
        // the period and a step of 4, that is 3 frames and a new phase of 2.
        return (Period - voice.retriggerPhase + step - 1) / step;
    };
    std::int32_t left = length;
    for (std::int32_t ahead = framesToPoint(); left >= ahead; ahead = framesToPoint()) {
        if constexpr (Write) render(*voice.stream, offset, ahead);
        offset += ahead;
        left -= ahead;
        voice.retriggerPhase += step * ahead - Period;
        // This copy keeps the old stream alive for its fade after voice.stream has been replaced.
        const std::shared_ptr<RawPcmStream> old = voice.stream;
        const std::int32_t ramp = std::min(0x40000 / step, m_synth.m_rate / 100);
        const bool fromOffset = channel.sampleOffset != 0;
        std::shared_ptr<RawPcmStream> fresh = m_synth.MakeStream(
            voice, old->GetRate(), fromOffset ? 0 : old->GetVolume(), old->GetPan());
        if (!fresh) return;
        // Starting inside the sample could click, so such a stream begins silent and ramps up to
        // the old volume; one from the sample's start takes that volume at once.
        if (fromOffset) {
            m_synth.StartAtSampleOffset(voice, *fresh);
            if constexpr (Write) fresh->RampVolume(ramp, old->GetVolume());
        }
        if (loops) fresh->SetLoopCount(-1);
        if constexpr (Write) {
            // The old stream fades under the new one for the rest of this call, and whatever is
            // left of its ramp goes to the fade mixer.
            old->FadeOutAndStop(ramp);
            old->Fill(buffer, offset, left);
            m_synth.HandToFadeMixer(old);
        }
        voice.stream = std::move(fresh);
    }
    // A skip replaces the stream without fading the old one: only the frames
    // after the last point reach the new one.
    voice.retriggerPhase += step * left;
    render(*voice.stream, offset, left);
}

void MidiVoiceMixer::Compact() {
    std::erase_if(m_voices, [](const std::shared_ptr<MidiVoice>& voice) { return !voice->inList; });
}

}  // namespace mrth::tarnwick
