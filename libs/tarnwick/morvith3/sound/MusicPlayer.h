#pragma once
// One piece of music at a time (a song, a jingle or the title's track) on
// the one synthesiser. A request sets the player fading; once the music has
// faded out (one step a game tick) the player loads the pending song, its
// patches and samples over as many drawn frames as the cache needs, and
// starts it. Statuses: 0 idle, 1 fading, 2 loading. Logic thread only: the
// synthesiser's control interface only leaves requests for the player
// thread.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ErrorStatus.h"

namespace mrth::tarnwick {

class Archive;
class MidiSynth;
class Song;
class SoundCache;

// What the player asks of the synthesiser: its control interface.
class MusicSynth {
public:
    virtual ~MusicSynth() = default;
    virtual std::int32_t GetVolume() const = 0;
    virtual void SetVolume(std::int32_t volume) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void ClearPatches() = 0;
    // True once every patch and sample the song needs is loaded.
    virtual bool LoadInstruments(Song& song, Archive& patches, SoundCache& cache,
                                 std::int32_t sampleBudget, ErrorStatus& status) = 0;
    virtual void ReleaseSampleCodes() = 0;
    virtual bool PlaySong(const Song& song, bool looping, ErrorStatus& status) = 0;
};

// The client's MidiSynth through that interface.
[[nodiscard]] std::shared_ptr<MusicSynth> MidiSynthControl(std::shared_ptr<MidiSynth> synth);

class MusicPlayer {
public:
    static constexpr std::int32_t Idle = 0;
    static constexpr std::int32_t Fading = 1;
    static constexpr std::int32_t Loading = 2;
    // Fade steps a tick: a jingle's cut, a song's fade.
    static constexpr std::int32_t CutStep = 10000;
    static constexpr std::int32_t FadeStep = 2;
    // Samples the instrument loading may make each frame.
    static constexpr std::int32_t SampleBudget = 22050;
    static constexpr const char* TitleSongGroup = "valdrenn main";

    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The music-patch, music-sample and sound-effect archives (they outlive
    // the player) and the synthesiser; status 0.
    void Init(Archive& patches, Archive& samples, Archive& effects,
              std::shared_ptr<MusicSynth> synth);
    bool HasSynth() const { return m_synth != nullptr; }
    MusicSynth* Synth() const { return m_synth.get(); }

    // File 0 of the group, not looping, after a cut within two ticks.
    void PlayMusic(Archive& archive, std::int32_t group, std::int32_t volume);
    // After a fade of step 2.
    void PlayMusicTrack(Archive& archive, std::int32_t group, std::int32_t file,
                        std::int32_t volume, bool looping);
    // The title's track (group TitleSongGroup, its file named ""), looping.
    void PlayLoginMusic(Archive& archive, std::int32_t volume);
    // Idle: the synthesiser's volume at once; else the next piece's.
    void SetMusicVolume(std::int32_t volume);
    // The synthesiser stops at once; nothing follows.
    void Stop();
    // Fades out with step 2, or half the volume (at least 1); nothing follows.
    void FadeOut();
    void FadeOutQuickly();
    // Fading, loading, or the synthesiser still plays.
    bool IsBusy() const;

    // Once a game tick: one fade step, or the switch once the music is over.
    void UpdateFade();
    // Once a drawn frame while loading; true when a piece started.
    bool Update();

    std::int32_t Status() const { return m_status; }
    bool NeedsSong() const { return m_song == nullptr; }
    bool NeedsSoundCache() const { return m_soundCache == nullptr; }
    std::int32_t PendingVolume() const { return m_pendingVolume; }
    const Archive* PendingArchive() const { return m_pendingArchive; }
    std::int32_t PendingGroup() const { return m_pendingGroup; }
    std::int32_t FadeStepNow() const { return m_fadeStep; }
    // Why the last request ended without music (empty when none did).
    const std::string& LastError() const { return m_lastError; }

private:
    void Request(Archive* archive, std::int32_t group, std::int32_t file, std::int32_t volume,
                 bool looping, std::int32_t step);
    // Status 0 with nothing pending or loading.
    void EndRequest();
    bool Fail(const ErrorStatus& status);

    std::int32_t m_status = Idle;
    Archive* m_pendingArchive = nullptr;
    std::int32_t m_pendingGroup = -1;
    std::int32_t m_pendingFile = -1;
    std::int32_t m_pendingVolume = 0;
    bool m_pendingLooping = false;
    std::int32_t m_fadeStep = 0;
    std::shared_ptr<MusicSynth> m_synth;
    std::unique_ptr<Song> m_song;
    std::unique_ptr<SoundCache> m_soundCache;
    Archive* m_patches = nullptr;
    Archive* m_samples = nullptr;
    Archive* m_effects = nullptr;
    std::string m_lastError;
};

}  // namespace mrth::tarnwick
