// The synthesiser's MIDI messages: controllers, notes and the channel
// messages on groups of voices.
#include <cmath>

#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// Coarse sets bits 7-13, fine bits 0-6 of a 14-bit value.
std::int32_t Coarse(std::int32_t value, std::int32_t data) { return (value & 0x7F) | data << 7; }
// Each half leaves the other alone, so the two may come in either order: 8192 with coarse 100
// becomes 12800, and fine 5 then makes it 12805.
std::int32_t Fine(std::int32_t value, std::int32_t data) { return (value & 0x3F80) | data; }

// Parameter 0 as chosen by controllers 100 and 101, which add 0x4000. Numbers chosen by 98 and 99
// stay below 0x4000 and so cannot match it.
constexpr std::int32_t RegisteredBendRange = 16384;
// Glide amounts are 12-bit fractions, which is why products with them are shifted right by 12.
constexpr std::int32_t GlideFull = 4096;

}  // namespace

// The rate is exponential in the control: the factor is 9/16384, so the full 14-bit range spans
// nine doublings. Control 0 gives 2097152, and the centre 8192 gives 2^4.5 times that, 47453133
// after rounding. The top value 16383 stays just under 2^30 and fits 32 bits.
std::int32_t MidiSynth::RetriggerRate(std::int32_t control) {
    return static_cast<std::int32_t>(
        std::floor(std::pow(2.0, control * 0.00054931640625) * 2097152.0 + 0.5));
}

void MidiSynth::HandleMessage(std::int32_t message) {
    const std::int32_t status = message & 0xF0;
    const std::int32_t channel = message & 0x0F;
    const std::int32_t data1 = message >> 8 & 0x7F;
    const std::int32_t data2 = message >> 16 & 0x7F;
    switch (status) {
        case 0x90:
            if (data2 != 0) {
                NoteOn(channel, data1, data2);
                return;
            }
            // A note-on with velocity 0 is a note-off in MIDI.
            NoteOff(channel, data1);
            return;
        case 0x80:
            NoteOff(channel, data1);
            return;
        case 0xB0:
            Controller(channel, data1, data2);
            return;
        case 0xC0:
            // The bank has its low seven bits clear, so the sum cannot carry. Controller 0 at 1,
            // controller 32 at 2 and program 5 select patch 16384 + 256 + 5 = 16645. A bank change
            // alone does not switch the patch.
            SetChannelPatch(channel, data1 + m_channels[Index(channel)].bank);
            return;
        case 0xE0:
            m_channels[Index(channel)].pitchBend = data2 * 128 + data1;
            return;
        default:  // key and channel pressure
            return;
    }
}

void MidiSynth::Controller(std::int32_t channel, std::int32_t number, std::int32_t value) {
    Channel& c = m_channels[Index(channel)];
    switch (number) {
        case 0: c.bank = (c.bank & ~(0x7F << 14)) | value << 14; return;
        case 32: c.bank = (c.bank & ~(0x7F << 7)) | value << 7; return;
        case 1: c.modulation = Coarse(c.modulation, value); return;
        case 33: c.modulation = Fine(c.modulation, value); return;
        case 5: c.portamentoTime = Coarse(c.portamentoTime, value); return;
        case 37: c.portamentoTime = Fine(c.portamentoTime, value); return;
        case 7: c.volume = Coarse(c.volume, value); return;
        case 39: c.volume = Fine(c.volume, value); return;
        case 10: c.pan = Coarse(c.pan, value); return;
        case 42: c.pan = Fine(c.pan, value); return;
        case 11: c.expression = Coarse(c.expression, value); return;
        case 43: c.expression = Fine(c.expression, value); return;
        case 6:
            if (c.parameter == RegisteredBendRange) c.bendRange = Coarse(c.bendRange, value);
            return;
        case 38:
            if (c.parameter == RegisteredBendRange) c.bendRange = Fine(c.bendRange, value);
            return;
        case 16: c.sampleOffset = Coarse(c.sampleOffset, value); return;
        case 48: c.sampleOffset = Fine(c.sampleOffset, value); return;
        // Goes through the setter because the retrigger rate is derived from the control.
        case 17: SetRetriggerControl(channel, Coarse(c.retriggerControl, value)); return;
        case 49: SetRetriggerControl(channel, Fine(c.retriggerControl, value)); return;
        case 64:
            c.flags = value >= 64 ? c.flags | Sustain : c.flags & ~Sustain;
            return;
        case 65:
            if (value >= 64) {
                c.flags |= Portamento;
            } else {
                // Must come before the flag is cleared: the method skips channels whose portamento
                // flag is off, and the keyless held voices would then never be released by it.
                ReleasePortamentoNotes(channel);
                c.flags &= ~Portamento;
            }
            return;
        case 81:
            if (value >= 64) {
                c.flags |= Retrigger;
            } else {
                // Also tests the flag, so it has to run before the flag goes.
                ResetRetrigger(channel);
                c.flags &= ~Retrigger;
            }
            return;
        // Masking with 0x3F80 or 0x7F also drops the 0x4000 mark of a registered parameter, so a
        // later data entry no longer reaches the bend range.
        case 98: c.parameter = (c.parameter & 0x3F80) + value; return;
        case 99: c.parameter = (c.parameter & 0x7F) + value * 128; return;
        case 100: c.parameter = (c.parameter & 0x3F80) + value + 0x4000; return;
        case 101: c.parameter = (c.parameter & 0x7F) + value * 128 + 0x4000; return;
        case 120: AllSoundOff(channel); return;
        case 121: ResetControllers(channel); return;
        case 123: AllNotesOff(channel); return;
        default: return;
    }
}

// Reads the patch table, so the caller holds the patch lock, as ProcessEvents and
// HandleMessageLocked do. The note indexes the key table unmasked and must be within 0 to 127,
// which HandleMessage ensures.
void MidiSynth::NoteOn(std::int32_t channel, std::int32_t note, std::int32_t velocity) {
    // Releases a voice still on this key. With portamento on, the channel's last held voice stays
    // held and is found by the loop below.
    NoteOff(channel, note);
    const std::size_t ch = Index(channel);
    std::vector<VoicePtr>& voices = m_voiceMixer->voices();
    if ((m_channels[ch].flags & Portamento) != 0) {
        for (const VoicePtr& held : voices) {
            if (!held->inList || held->channel != channel || !held->held()) continue;
            // The held voice glides to the new note.
            MidiVoice& v = *held;
            // NoteOff may have emptied this slot already, or another voice may have it, so it is
            // cleared only if it is still this voice's.
            if (m_keys[ch][static_cast<std::size_t>(v.note)] == held)
                m_keys[ch][static_cast<std::size_t>(v.note)].reset();
            m_keys[ch][static_cast<std::size_t>(note)] = held;
            // The pitch sounding now, in 1/256 semitone, becomes the start of the new glide, so
            // there is no jump. From a settled note 60 to 64, glided is 15360 and glideStart is
            // 15360 - 16384 = -1024. If note 67 comes when glideAmount is down to 2048, glided is
            // -512 + 16384 = 15872, halfway, and the new start is -1280. The old v.note is needed
            // until the last step.
            const std::int32_t glided = (v.glideAmount * v.glideStart >> 12) + v.note * 256;
            v.pitchOffset += (note - v.note) * 256;
            v.glideStart = glided - note * 256;
            v.glideAmount = GlideFull;
            v.note = note;
            return;
        }
    }
    const auto found = m_patches.find(m_channels[ch].patch);
    if (found == m_patches.end() || !found->second) return;
    const std::shared_ptr<MusicPatch>& patch = found->second;
    if (!patch->sample(note)) return;

    auto voice = std::make_shared<MidiVoice>();
    voice->channel = channel;
    voice->patch = patch;
    voice->sample = patch->sample(note);
    voice->envelope = patch->envelope(note);
    // An empty envelope stands in, so a voice made here has a non-null one.
    if (!voice->envelope) voice->envelope = std::make_shared<PatchEnvelope>();
    voice->holdGroup = patch->holdGroup(note);
    voice->notePan = patch->notePan(note);
    voice->note = note;
    voice->velocity = velocity;
    // Loudness follows the square of the velocity, rounded to nearest by the 1024. With both patch
    // volumes at 128, velocity 127 gives 129032 and velocity 64 gives 32768. The product is formed
    // in 64 bits because larger volumes could overflow 32.
    voice->volume = static_cast<std::int32_t>(
        (std::int64_t{patch->noteVolume(note)} * patch->volume() * velocity * velocity + 1024) >>
        11);
    // The low 15 bits are the sample's own pitch in 1/256 semitone. For a sample pitched at 15360,
    // note 60 gives offset 0 and note 72 gives 3072, twelve semitones up.
    voice->pitchOffset = note * 256 - (patch->pitch(note) & 0x7FFF);
    const bool loops = (patch->pitch(note) & MusicPatch::LoopFlag) != 0;
    if (m_channels[ch].sampleOffset != 0) {
        voice->stream = MakeStream(*voice, VoiceRate(*voice), 0, VoicePan(*voice));
        if (voice->stream) StartAtSampleOffset(*voice, *voice->stream);
    } else {
        voice->stream = MakeStream(*voice, VoiceRate(*voice), VoiceGain(*voice), VoicePan(*voice));
    }
    // Leaves before the hold slot, the voice list and the key table are touched, so no voice
    // without a stream gets into them.
    if (!voice->stream) return;
    if (loops) voice->stream->SetLoopCount(-1);

    // Notes of one hold group cut each other off: the group's held voice goes into its release and
    // loses its key, then the new voice takes the slot.
    if (voice->holdGroup >= 0) {
        VoicePtr& slot = m_holds[ch][static_cast<std::size_t>(voice->holdGroup)];
        if (slot && slot->held()) {
            VoicePtr& key = m_keys[ch][static_cast<std::size_t>(slot->note)];
            if (key == slot) key.reset();
            slot->releasePosition = 0;
        }
        slot = voice;
    }
    voices.push_back(voice);
    m_keys[ch][static_cast<std::size_t>(note)] = std::move(voice);
}

void MidiSynth::NoteOff(std::int32_t channel, std::int32_t note) {
    const std::size_t ch = Index(channel);
    VoicePtr voice = std::move(m_keys[ch][static_cast<std::size_t>(note & 127)]);
    m_keys[ch][static_cast<std::size_t>(note & 127)].reset();
    if (!voice) return;
    if ((m_channels[ch].flags & Portamento) != 0) {
        // The last held voice stays held: the next note glides from it.
        for (const VoicePtr& other : m_voiceMixer->voices()) {
            if (other != voice && other->inList && other->channel == channel && other->held()) {
                voice->releasePosition = 0;
                return;
            }
        }
        // Now held but without a key, which is the state ReleasePortamentoNotes looks for.
        return;
    }
    voice->releasePosition = 0;
}

// A negative channel means every channel.
void MidiSynth::AllSoundOff(std::int32_t channel) {
    for (const VoicePtr& voice : m_voiceMixer->voices()) {
        if (!voice->inList || !ChannelMatches(*voice, channel)) continue;
        if (voice->stream) {
            // The fade lasts 1/100 s, 480 frames at a rate of 48000. The fade mixer takes the
            // stream over, so the voice itself can go at once.
            voice->stream->FadeOutAndStop(m_rate / 100);
            HandToFadeMixer(voice->stream);
            voice->stream.reset();
        }
        if (voice->held()) {
            VoicePtr& key = m_keys[Index(voice->channel)][static_cast<std::size_t>(voice->note)];
            if (key == voice) key.reset();
        }
        // Only marks the voice, so the vector does not change under the loop; Compact is called
        // once after it.
        RemoveVoice(*voice);
    }
    m_voiceMixer->Compact();
}

// Unlike AllSoundOff, the voices play out their release. NoteOff is not used because with
// portamento on it would leave the last voice held.
void MidiSynth::AllNotesOff(std::int32_t channel) {
    for (const VoicePtr& voice : m_voiceMixer->voices()) {
        if (!voice->inList || !ChannelMatches(*voice, channel) || !voice->held()) continue;
        VoicePtr& key = m_keys[Index(voice->channel)][static_cast<std::size_t>(voice->note)];
        if (key == voice) key.reset();
        voice->releasePosition = 0;
    }
}

void MidiSynth::ReleasePortamentoNotes(std::int32_t channel) {
    for (std::int32_t ch = 0; ch < Channels; ++ch) {
        if ((channel >= 0 && ch != channel) || (m_channels[Index(ch)].flags & Portamento) == 0)
            continue;
        for (const VoicePtr& voice : m_voiceMixer->voices()) {
            if (!voice->inList || voice->channel != ch) continue;
            // Starts the release of a held voice, -1 becoming 0, and leaves a release that is
            // already at 37, say, where it is.
            if (m_keys[Index(ch)][static_cast<std::size_t>(voice->note)] == nullptr)
                voice->releasePosition = std::max(voice->releasePosition, 0);
        }
    }
}

void MidiSynth::ResetRetrigger(std::int32_t channel) {
    for (std::int32_t ch = 0; ch < Channels; ++ch) {
        if ((channel >= 0 && ch != channel) || (m_channels[Index(ch)].flags & Retrigger) == 0)
            continue;
        for (const VoicePtr& voice : m_voiceMixer->voices())
            if (voice->inList && voice->channel == ch) voice->retriggerPhase = 0;
    }
}

void MidiSynth::ResetControllers(std::int32_t channel) {
    for (std::int32_t ch = 0; ch < Channels; ++ch) {
        if (channel >= 0 && ch != channel) continue;
        Channel& c = m_channels[Index(ch)];
        c.volume = DefaultVolume;
        c.pan = CentreValue;
        c.expression = FullExpression;
        c.pitchBend = CentreValue;
        c.modulation = 0;
        c.portamentoTime = CentreValue;
        // This call and the next act only on channels whose flags are still set, so both come
        // before the flags are cleared.
        ReleasePortamentoNotes(ch);
        ResetRetrigger(ch);
        c.flags = 0;
        c.parameter = NoParameter;
        c.bendRange = DefaultBendRange;
        c.sampleOffset = 0;
        SetRetriggerControl(ch, CentreValue);
    }
}

void MidiSynth::ResetAll() {
    AllSoundOff(-1);
    ResetControllers(-1);
    for (Channel& c : m_channels) {
        // Undoes the song's own program and bank changes and goes back to the program last given
        // to ApplyProgram.
        c.patch = c.defaultProgram;
        c.bank = c.defaultProgram & ~127;
    }
}

void MidiSynth::ApplyProgram(std::int32_t channel, std::int32_t program) {
    Channel& c = m_channels[Index(channel)];
    c.defaultProgram = program;
    // Program 130 gives bank 128, so a later program change to 5 in the song selects patch 133.
    c.bank = program & ~127;
    SetChannelPatch(channel, program);
}

void MidiSynth::SetChannelPatch(std::int32_t channel, std::int32_t patch) {
    Channel& c = m_channels[Index(channel)];
    // Selecting the same patch again keeps the hold slots, so its groups go on cutting each other
    // off.
    if (c.patch == patch) return;
    c.patch = patch;
    // Group numbers come from the patch, so a note of the new patch must not release an old
    // patch's voice that had the same number. The old voices sound on, as each keeps its own patch
    // pointer.
    for (VoicePtr& slot : m_holds[Index(channel)]) slot.reset();
}

void MidiSynth::SetRetriggerControl(std::int32_t channel, std::int32_t control) {
    Channel& c = m_channels[Index(channel)];
    c.retriggerControl = control;
    c.retriggerRate = RetriggerRate(control);
}

}  // namespace mrth::tarnwick
