#pragma once
// The 16-channel sample-based synthesiser: a PcmStream in the PCM player's
// tree whose fill and skip read the current song's events exactly at
// their frames, turning notes into voices (a RawPcmStream over the note's
// sample from the channel's patch) that are shaped every 1/100 s by the
// patch's envelopes, vibrato, glide and the channel's controllers.
//
// Threads: the control interface runs on the logic thread and only leaves
// requests; Fill and Skip run on the player's thread. Two locks, never
// nested: the control lock (pending song, new-song and stop handling, the
// program queue) and the patch lock (the patch table, held while events
// are processed and by the patch operations). Volume, pause, stop and the
// playing flag are relaxed atomics: single words with no ordering to keep.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/sound/MusicPatch.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

namespace midi2 {
class MidiParser;
}

class Archive;
class MidiSynth;
class PcmStreamMixer;
class RawPcmStream;
class RawSound;
class Song;
class SoundCache;

// One sounding note. Only the player's thread touches it.
struct MidiVoice {
    std::int32_t channel = 0;
    std::shared_ptr<MusicPatch> patch;
    std::shared_ptr<RawSound> sample;
    std::shared_ptr<PatchEnvelope> envelope;
    std::int32_t holdGroup = -1;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    std::int32_t volume = 0;
    std::int32_t notePan = 64;
    std::int32_t pitchOffset = 0;  // 1/256 semitone
    std::int32_t glideStart = 0;
    std::int32_t glideAmount = 0;  // 4096 down to 0
    std::int32_t decayPosition = 0;
    std::int32_t attackPosition = 0;
    std::int32_t attackIndex = 0;
    std::int32_t releasePosition = -1;  // -1 while the key is held
    std::int32_t releaseIndex = 0;
    std::int32_t vibratoCounter = 0;
    std::int32_t vibratoPhase = 0;
    std::shared_ptr<RawPcmStream> stream;
    std::int32_t framesUntilUpdate = 0;
    std::int32_t retriggerPhase = 0;  // 20 bits: one period is 0x100000
    bool inList = true;

    bool held() const { return releasePosition < 0; }
};

// The synthesiser's voices as a stream: a fade mixer for the streams that
// are fading out, then every voice rendered up to each control update.
class MidiVoiceMixer final : public PcmStream {
public:
    explicit MidiVoiceMixer(MidiSynth& synth);
    ~MidiVoiceMixer() override;

    std::shared_ptr<PcmStream> FirstSubStream() override;
    std::shared_ptr<PcmStream> NextSubStream() override;
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override;
    void Skip(std::int32_t length) override;

    PcmStreamMixer& fadeMixer() { return *m_fadeMixer; }
    std::vector<std::shared_ptr<MidiVoice>>& voices() { return m_voices; }

private:
    template <bool Write>
    void Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length);
    template <bool Write>
    void RenderVoice(MidiVoice& voice, std::int32_t* buffer, std::int32_t offset,
                     std::int32_t length);
    friend class MidiSynth;
    void Compact();

    MidiSynth& m_synth;
    std::shared_ptr<PcmStreamMixer> m_fadeMixer;
    std::vector<std::shared_ptr<MidiVoice>> m_voices;
    std::size_t m_cursor = 0;
};

class MidiSynth final : public PcmStream {
public:
    static constexpr std::int32_t Channels = 16;
    static constexpr std::int32_t UnitVolume = 256;
    static constexpr std::int32_t MicrosecondsPerSecond = 1000000;
    // Controller defaults.
    static constexpr std::int32_t DefaultVolume = 12800;
    static constexpr std::int32_t CentreValue = 8192;
    static constexpr std::int32_t FullExpression = 16383;
    static constexpr std::int32_t NoParameter = 32767;
    static constexpr std::int32_t DefaultBendRange = 256;
    // Channel flags.
    static constexpr std::int32_t Sustain = 1;
    static constexpr std::int32_t Portamento = 2;
    static constexpr std::int32_t Retrigger = 4;
    static constexpr std::int32_t RetriggerPeriod = 0x100000;

    // rate: the output frames per second (the PCM player's rate).
    explicit MidiSynth(std::int32_t rate);
    ~MidiSynth() override;

    // The control interface (logic thread).
    void SetVolume(std::int32_t volume) { m_requestedVolume.store(volume, std::memory_order_relaxed); }
    std::int32_t GetVolume() const { return m_requestedVolume.load(std::memory_order_relaxed); }
    // Starts at the next fill; false, with the parser's message, when the
    // MIDI file does not parse (nothing changes then).
    bool PlaySong(const Song& song, bool looping, ErrorStatus& status);
    void Stop();
    bool IsPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    [[nodiscard]] bool LoadInstruments(Song& song, Archive& patches, SoundCache& cache,
                                       std::int32_t sampleBudget, ErrorStatus& status);
    void SetChannelProgram(std::int32_t channel, std::int32_t program);
    void ReleaseSampleCodes();
    void ClearPatches();
    void SetPaused(bool paused) { m_requestedPause.store(paused, std::memory_order_relaxed); }

    // The stream operations (player thread).
    std::shared_ptr<PcmStream> FirstSubStream() override { return m_voiceMixer; }
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override;
    void Skip(std::int32_t length) override;

    // The formulas, per voice (player thread; public for tests).
    std::int32_t VoiceRate(const MidiVoice& voice) const;
    std::int32_t VoiceGain(const MidiVoice& voice) const;
    std::int32_t VoicePan(const MidiVoice& voice) const;
    static std::int32_t RetriggerRate(std::int32_t control);
    // A patch put straight into the table, and one looked up (tests and
    // tools).
    void AddPatch(std::int32_t number, std::shared_ptr<MusicPatch> patch);
    [[nodiscard]] std::shared_ptr<MusicPatch> FindPatch(std::int32_t number);

    // The channel state, for tests (player thread).
    struct Channel {
        std::int32_t defaultProgram = 0;
        std::int32_t bank = 0;
        std::int32_t patch = 0;
        std::int32_t volume = DefaultVolume;
        std::int32_t pan = CentreValue;
        std::int32_t expression = FullExpression;
        std::int32_t pitchBend = CentreValue;
        std::int32_t modulation = 0;
        std::int32_t portamentoTime = CentreValue;
        std::int32_t flags = 0;
        std::int32_t parameter = NoParameter;
        std::int32_t bendRange = DefaultBendRange;
        std::int32_t sampleOffset = 0;
        std::int32_t retriggerControl = CentreValue;
        std::int32_t retriggerRate = 0;
    };
    const Channel& channel(std::int32_t index) const { return m_channels[Index(index)]; }
    std::vector<std::shared_ptr<MidiVoice>>& voices() { return m_voiceMixer->voices(); }
    std::int32_t rate() const { return m_rate; }
    // A MIDI message as the song would deliver it (status | data1 << 8 |
    // data2 << 16), under the patch lock (tests and tools).
    void HandleMessageLocked(std::int32_t message);

private:
    friend class MidiVoiceMixer;
    static std::size_t Index(std::int32_t channel) { return static_cast<std::size_t>(channel & 15); }
    using VoicePtr = std::shared_ptr<MidiVoice>;

    void ApplyRequests();
    template <bool Write>
    void Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length);
    // True when the song ended.
    bool ProcessEvents();
    void HandleMessage(std::int32_t message);
    void Controller(std::int32_t channel, std::int32_t number, std::int32_t value);
    void NoteOn(std::int32_t channel, std::int32_t note, std::int32_t velocity);
    void NoteOff(std::int32_t channel, std::int32_t note);
    void AllSoundOff(std::int32_t channel);
    void AllNotesOff(std::int32_t channel);
    void ReleasePortamentoNotes(std::int32_t channel);
    void ResetRetrigger(std::int32_t channel);
    void ResetControllers(std::int32_t channel);
    void ResetAll();
    void ApplyProgram(std::int32_t channel, std::int32_t program);
    void SetChannelPatch(std::int32_t channel, std::int32_t patch);
    void SetRetriggerControl(std::int32_t channel, std::int32_t control);
    void StartAtSampleOffset(const MidiVoice& voice, RawPcmStream& stream) const;
    std::shared_ptr<RawPcmStream> MakeStream(const MidiVoice& voice, std::int32_t rate,
                                             std::int32_t volume, std::int32_t pan) const;
    // Fades the stream out over frames and, while it still ramps, links it
    // into the fade mixer.
    void HandToFadeMixer(const std::shared_ptr<RawPcmStream>& stream);
    // A voice's control update; true when it has ended.
    template <bool Write>
    bool UpdateVoice(MidiVoice& voice, std::int32_t* buffer, std::int32_t offset,
                     std::int32_t length);
    void RemoveVoice(MidiVoice& voice) { voice.inList = false; }
    void EmptyHoldSlot(MidiVoice& voice);
    bool ChannelMatches(const MidiVoice& voice, std::int32_t channel) const {
        return channel < 0 || voice.channel == channel;
    }

    const std::int32_t m_rate;

    // Requests (logic thread).
    std::atomic<std::int32_t> m_requestedVolume{UnitVolume};
    std::atomic<bool> m_requestedPause{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_playing{false};
    // Written under the control lock; read without it for the fill's quick check.
    std::atomic<bool> m_newSong{false};
    std::atomic<bool> m_programsQueued{false};
    std::mutex m_controlMutex;
    std::unique_ptr<midi2::MidiParser> m_pendingParser;
    bool m_loopingRequest = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_programQueue;

    // Playback (player thread).
    std::int32_t m_volume = UnitVolume;
    bool m_paused = false;
    std::unique_ptr<midi2::MidiParser> m_parser;
    bool m_looping = false;
    std::int32_t m_track = -1;
    std::int32_t m_tick = 0;
    std::int64_t m_nextEventTime = 0;
    std::int64_t m_time = 0;
    std::int64_t m_loopStartTime = 0;

    std::mutex m_patchMutex;
    std::unordered_map<std::int32_t, std::shared_ptr<MusicPatch>> m_patches;

    std::array<Channel, Channels> m_channels{};
    std::array<std::array<VoicePtr, 128>, Channels> m_keys{};
    std::array<std::array<VoicePtr, 128>, Channels> m_holds{};
    std::shared_ptr<MidiVoiceMixer> m_voiceMixer;
};

}  // namespace mrth::tarnwick
