/*
 * Plays one song at a time through a synthesiser, moving between idle, fading and loading. A
 * request is only recorded at first; UpdateFade brings the old music down and clears its data,
 * then Update gathers the song and its instruments over repeated calls and starts it. Both must be
 * called regularly for a request to progress. A newer request overwrites the recorded one and goes
 * back through the fade.
 */
#include "tarnwick/morvith3/sound/MusicPlayer.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/SoundCache.h"

namespace mrth::tarnwick {
namespace {

// Lets the player drive a MidiSynth through the MusicSynth interface. Every call is passed on
// without a null test, which relies on MidiSynthControl never wrapping a null synth.
class MidiSynthAdapter final : public MusicSynth {
public:
    explicit MidiSynthAdapter(std::shared_ptr<MidiSynth> synth) : m_synth(std::move(synth)) {}
    std::int32_t GetVolume() const override { return m_synth->GetVolume(); }
    void SetVolume(std::int32_t volume) override { m_synth->SetVolume(volume); }
    bool IsPlaying() const override { return m_synth->IsPlaying(); }
    void Stop() override { m_synth->Stop(); }
    void SetPaused(bool paused) override { m_synth->SetPaused(paused); }
    void ClearPatches() override { m_synth->ClearPatches(); }
    bool LoadInstruments(Song& song, Archive& patches, SoundCache& cache, std::int32_t sampleBudget,
                         ErrorStatus& status) override {
        return m_synth->LoadInstruments(song, patches, cache, sampleBudget, status);
    }
    void ReleaseSampleCodes() override { m_synth->ReleaseSampleCodes(); }
    bool PlaySong(const Song& song, bool looping, ErrorStatus& status) override {
        return m_synth->PlaySong(song, looping, status);
    }

private:
    std::shared_ptr<MidiSynth> m_synth;
};

// The song of the file once the cache has it; null while it has not, and
// null with the status failed when the record does not decode.
std::unique_ptr<Song> LoadSong(Archive& archive, std::int32_t group, std::int32_t file,
                               ErrorStatus& status) {
    if (group < 0 || file < 0) return nullptr;
    std::shared_ptr<Buffer> record;
    if (archive.getFile(record, group, file, nullptr, false) != CacheResult::Ready || !record)
        return nullptr;
    return Song::decode(
        std::span<const std::uint8_t>(record->data(), static_cast<std::size_t>(record->capacity())),
        status);
}

}  // namespace

std::shared_ptr<MusicSynth> MidiSynthControl(std::shared_ptr<MidiSynth> synth) {
    // Null stays null, so the player's own tests of m_synth still recognise a missing synth.
    if (!synth) return nullptr;
    return std::make_shared<MidiSynthAdapter>(std::move(synth));
}

MusicPlayer::MusicPlayer() = default;
MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::Init(Archive& patches, Archive& samples, Archive& effects,
                       std::shared_ptr<MusicSynth> synth) {
    // Kept as plain pointers, so the archives must outlive their use by the player; the same holds
    // for the archive of a pending request.
    m_patches = &patches;
    m_samples = &samples;
    m_effects = &effects;
    m_synth = std::move(synth);
    m_status = Idle;
}

void MusicPlayer::Request(Archive* archive, std::int32_t group, std::int32_t file,
                          std::int32_t volume, bool looping, std::int32_t step) {
    // Fading is entered even when nothing plays, because UpdateFade is where the song and cache of
    // an abandoned request are dropped before new loading begins.
    m_status = Fading;
    m_pendingArchive = archive;
    m_pendingGroup = group;
    m_pendingFile = file;
    m_pendingVolume = volume;
    m_pendingLooping = looping;
    m_fadeStep = step;
}

void MusicPlayer::PlayMusic(Archive& archive, std::int32_t group, std::int32_t volume) {
    Request(&archive, group, 0, volume, false, CutStep);
}

void MusicPlayer::PlayMusicTrack(Archive& archive, std::int32_t group, std::int32_t file,
                                 std::int32_t volume, bool looping) {
    Request(&archive, group, file, volume, looping, FadeStep);
}

void MusicPlayer::PlayLoginMusic(Archive& archive, std::int32_t volume) {
    const std::int32_t group = archive.getGroupId(TitleSongGroup);
    PlayMusicTrack(archive, group, archive.getFileId(group, ""), volume, true);
}

void MusicPlayer::SetMusicVolume(std::int32_t volume) {
    if (m_status == Idle) {
        if (m_synth) m_synth->SetVolume(volume);
    } else {
        // While a request is under way the synth's volume belongs to the fade; the new value is
        // applied when the pending song starts.
        m_pendingVolume = volume;
    }
}

void MusicPlayer::Stop() {
    if (m_synth) m_synth->Stop();
    // The synth is silenced here, but patches and song are left to UpdateFade, which then ends in
    // Idle because no archive is pending.
    m_status = Fading;
    m_pendingArchive = nullptr;
}

void MusicPlayer::FadeOut() {
    Request(nullptr, -1, -1, 0, false, FadeStep);
}

void MusicPlayer::FadeOutQuickly() {
    const std::int32_t volume = m_synth ? m_synth->GetVolume() : 0;
    // Half the current volume per step: 100 goes to 50 and then 0. The minimum of 1 matters at
    // volume 1, where half would be 0 and the fade would never end.
    Request(nullptr, -1, -1, 0, false, std::max(1, volume / 2));
}

bool MusicPlayer::IsBusy() const {
    if (m_status != Idle) return true;
    return m_synth && m_synth->IsPlaying();
}

void MusicPlayer::UpdateFade() {
    if (m_status != Fading || !m_synth) return;
    const std::int32_t volume = m_synth->GetVolume();
    // Music that has ended by itself skips the rest of the fade. Otherwise each call takes one
    // step, and the clean-up below waits for a later call that finds the volume at 0.
    if (volume > 0 && m_synth->IsPlaying()) {
        m_synth->SetVolume(std::max(0, volume - m_fadeStep));
        return;
    }
    // The old music is over; the next piece loads its own patches.
    m_synth->Stop();
    m_synth->ClearPatches();
    m_song.reset();
    m_status = m_pendingArchive != nullptr ? Loading : Idle;
    m_soundCache.reset();
}

// Common end for success and failure. The pending group and file are left as they were, only the
// archive pointer is cleared.
void MusicPlayer::EndRequest() {
    m_status = Idle;
    m_song.reset();
    m_soundCache.reset();
    m_pendingArchive = nullptr;
}

// Needs a synth, which Update has checked before calling. The result is always false, so Update
// can return it directly; the message stays in m_lastError until a song starts successfully.
bool MusicPlayer::Fail(const ErrorStatus& status) {
    m_synth->Stop();
    m_lastError = status.Message();
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "MusicPlayer - group %d file %d not played: %s", m_pendingGroup,
                               m_pendingFile, m_lastError.c_str());
    EndRequest();
    return false;
}

bool MusicPlayer::Update() {
    if (m_status != Loading || !m_synth || m_pendingArchive == nullptr) return false;
    ErrorStatus status(ErrorDetails::Capture);
    // The decoded song is kept between calls, so waiting for instruments does not decode it again.
    if (!m_song) {
        m_song = LoadSong(*m_pendingArchive, m_pendingGroup, m_pendingFile, status);
        // A record that does not decode never will: the request ends.
        if (status.Failed()) return Fail(status);
        // Not in the cache yet: asked again next frame.
        if (!m_song) return false;
    }
    // Made once per request and kept while loading takes several calls; EndRequest or the next
    // fade drops it.
    if (!m_soundCache) m_soundCache = std::make_unique<SoundCache>(*m_effects, *m_samples);
    const bool loaded =
        m_synth->LoadInstruments(*m_song, *m_patches, *m_soundCache, SampleBudget, status);
    if (status.Failed()) return Fail(status);
    // Some instruments are still missing, so the state stays Loading and the next call tries again
    // with a fresh SampleBudget.
    if (!loaded) return false;
    // Done only once loading is complete, since the codes are what a repeated load works from.
    m_synth->ReleaseSampleCodes();
    // The fade may have left the synth at volume 0, so the requested volume is set before the song
    // starts.
    m_synth->SetVolume(m_pendingVolume);
    if (!m_synth->PlaySong(*m_song, m_pendingLooping, status) || status.Failed())
        return Fail(status);
    m_lastError.clear();
    EndRequest();
    // True only on the one call that starts the song.
    return true;
}

}  // namespace mrth::tarnwick
