// The client's audio tree: the PCM player through the renderer object's
// audio output, its root mixer and the synthesiser and sound-effect mixer
// in it; the game's sound-effect requests and their queue.
#include <cmath>
#include <memory>

#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/pcm_player/DevicePCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/ClientPreferences.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {
namespace {

// Archive indexes handed to archive(), whose result may be null; the music methods here test for
// that before playing.
constexpr std::int32_t EffectArchive = 4;
constexpr std::int32_t MusicTrackArchive = 6;
constexpr std::int32_t MusicJingleArchive = 11;
// The rate the game's sounds are made at.
constexpr std::int32_t SoundRate = 22050;
// The full scale of effect and area sounds; music has its own, MaxMusicVolume.
constexpr std::int32_t MaxEffectVolume = 127;
constexpr std::int32_t PercussionChannel = 9;
constexpr std::int32_t PercussionPatch = 128;
constexpr std::int32_t MaxMusicVolume = 255;

// The nearest integer to master × 0.01 × (setting × full / 100): the inner
// division an integer one, the outer product single precision, halves
// away from zero.
std::int32_t GameVolume(std::int32_t master, std::int32_t setting, std::int32_t full) {
    // The integer division drops its fraction before the master volume applies. Setting 50 of full
    // 255 gives 12750 / 100 = 127, and master 80 then gives 101.6, rounded to 102. Small settings
    // can end at 0: setting 1 of full 127 gives 1, and master 10 makes that 0.1, which counts as
    // muted.
    const std::int32_t scaled = setting * full / 100;
    return static_cast<std::int32_t>(
        std::lround(static_cast<float>(master) * 0.01F * static_cast<float>(scaled)));
}

// Players that play through the renderer object's output, or silently
// without a renderer object.
class ClientPcmPlayerFactory final : public PCMPlayerFactory {
public:
    std::unique_ptr<PCMPlayer> CreatePlayer() override {
        // Looked up for each player made, so a player keeps the output that existed at its
        // creation; a renderer made later does not give it sound.
        GpuRenderer* const renderer = GpuRenderer::Instance();
        return std::make_unique<DevicePCMPlayer>(renderer != nullptr ? &renderer->Audio()
                                                                     : nullptr);
    }
};

}  // namespace

// Belongs before createAudioTree, so that the player opened there comes from this factory.
void Client::installPcmPlayerFactory() {
    SetPCMPlayerFactory(std::make_unique<ClientPcmPlayerFactory>());
}

// The format is set first because the synthesiser and the resampler are both built from the sample
// rate it leads to. Nothing is fed to the player yet: startPcmPlayerTask hands it the root mixer,
// so that call has to come after this one.
void Client::createAudioTree() {
    PCMPlayer::SetFormat(SoundRate, !m_lowMemory);
    // Opening the player starts the output.
    m_pcmPlayer = PCMPlayer::Create();
    m_midiSynth = std::make_shared<MidiSynth>(PCMPlayer::SampleRate());
    m_soundEffectMixer = std::make_shared<PcmStreamMixer>();
    m_rootMixer = std::make_shared<PcmStreamMixer>();
    m_rootMixer->AddSubStream(m_midiSynth);
    m_rootMixer->AddSubStream(m_soundEffectMixer);
    // The percussion channel plays the patches of bank 128.
    m_midiSynth->SetChannelProgram(PercussionChannel, PercussionPatch);
    // Converts from the 22050 rate of the effects to the rate the player really runs at, which may
    // differ.
    m_soundEffectResampler =
        std::make_unique<Resampler>(SoundRate, PCMPlayer::SampleRate());
}

void Client::startPcmPlayerTask() { m_pcmPlayer->StartPlayerTask(m_rootMixer); }

void Client::stopPcmPlayer() {
    // Makes a second stop, or a stop before createAudioTree, do nothing. Afterwards the player is
    // gone, and startPcmPlayerTask needs a new one.
    if (!m_pcmPlayer) return;
    m_pcmPlayer->Stop();
    m_pcmPlayer.reset();
}

std::int32_t Client::getMusicVolume() const {
    // Until both preference sets exist the volume is 0, which callers take as muted, so no music
    // starts early.
    if (!m_clientPreferences || !m_gamePreferences) return 0;
    return GameVolume(m_clientPreferences->masterVolume().value(),
                      m_gamePreferences->midiVolume().value(), MaxMusicVolume);
}

void Client::onMusicVolumeChanged() {
    if (!m_musicPlayer.HasSynth()) return;
    const std::int32_t volume = getMusicVolume();
    if (volume != 0) {
        m_musicPlayer.SetMusicVolume(volume);
        return;
    }
    // Silent, the song goes on where it is: raising the volume brings it back.
    Archive* const tracks = archive(MusicTrackArchive);
    if (m_currentSongId == -1 || tracks == nullptr) {
        m_musicPlayer.Stop();
    } else {
        m_musicPlayer.PlayMusic(*tracks, m_currentSongId, 0);
    }
    // Muting also ends the jingle's hold on the music. With the flag still set, playSong would go
    // on holding songs back.
    m_jinglePlaying = false;
}

// A request for the song already current changes nothing, so it does not restart. While a jingle
// plays, the id is only noted: playSong(12) then stores 12, and updateSoundEffects starts song 12
// once the jingle is over. An id of -1 means no song.
void Client::playSong(std::int32_t id) {
    if (id == -1) {
        if (!m_jinglePlaying) m_musicPlayer.Stop();
    } else if (id != m_currentSongId && !m_jinglePlaying) {
        const std::int32_t volume = getMusicVolume();
        Archive* const tracks = archive(MusicTrackArchive);
        if (volume != 0 && tracks != nullptr)
            m_musicPlayer.PlayMusicTrack(*tracks, id, 0, volume, false);
    }
    // Stored even when nothing was started, because the restart after a jingle reads it.
    m_currentSongId = id;
}

void Client::playJingle(std::int32_t id, std::int32_t) {
    const std::int32_t volume = getMusicVolume();
    Archive* const jingles = archive(MusicJingleArchive);
    // Returns before the flag is set, so a jingle that cannot play never holds back songs.
    if (volume == 0 || id == -1 || jingles == nullptr) return;
    m_musicPlayer.PlayMusic(*jingles, id, volume);
    m_jinglePlaying = true;
}

std::int32_t Client::getSoundEffectVolume() const {
    if (!m_clientPreferences || !m_gamePreferences) return 0;
    return GameVolume(m_clientPreferences->masterVolume().value(),
                      m_gamePreferences->waveVolume().value(), MaxEffectVolume);
}

std::int32_t Client::getAreaSoundVolume() const {
    if (!m_clientPreferences || !m_gamePreferences) return 0;
    return GameVolume(m_clientPreferences->masterVolume().value(),
                      m_gamePreferences->ambientVolume().value(), MaxEffectVolume);
}

void Client::queueSoundEffect(std::int32_t id, std::int32_t loops, std::int32_t delay) {
    // A muted effect is dropped at request time, not kept for later. The final 0 below stands
    // where queueSequenceSound passes a position word, as these effects have no place in the
    // world.
    if (getSoundEffectVolume() == 0 || loops == 0) return;
    (void)m_soundEffectQueue.append(id, loops, delay, 0);
}

void Client::queueSequenceSound(std::int32_t word, std::int32_t fineX, std::int32_t fineY) {
    // The word packs id, loops and range together; 0 stands for no sound.
    if (word == 0) return;
    (void)m_soundEffectQueue.append(
        SoundWord::id(word), SoundWord::loops(word), 0,
        SoundEffectQueue::PositionWord(fineX, fineY, SoundWord::range(word)));
}

void Client::queueFrameSound(const SeqType& sequence, std::int32_t frame, std::int32_t fineX,
                             std::int32_t fineY) {
    // Cheap tests first: with the queue full or area sounds muted, the lookup is skipped.
    if (m_soundEffectQueue.isFull() || getAreaSoundVolume() == 0) return;
    // A frame outside the list is silent, as frame 5 is in a list of five.
    if (frame < 0 || static_cast<std::size_t>(frame) >= sequence.m_frameSounds.size()) return;
    queueSequenceSound(sequence.m_frameSounds[static_cast<std::size_t>(frame)], fineX, fineY);
}

void Client::queueSkeletalSound(const SeqType& sequence, std::int32_t tick, std::int32_t fineX,
                                std::int32_t fineY) {
    if (m_soundEffectQueue.isFull() || getAreaSoundVolume() == 0) return;
    // Keyed by tick instead of indexed by frame, so ticks without an entry make no sound.
    const auto found = sequence.m_skeletalSounds.find(tick);
    if (found != sequence.m_skeletalSounds.end()) queueSequenceSound(found->second, fineX, fineY);
}

// Built anew for each update, so volume and position changes count from the next one. The mixer
// and resampler pointers are borrowed from the client. Without a local player the listener keeps
// the struct's default position.
SoundEffectQueue::Playback Client::soundPlayback() {
    SoundEffectQueue::Playback playback;
    playback.effects = archive(EffectArchive);
    if (m_localPlayerHandle) {
        playback.listenerX = m_localPlayerHandle->m_fineX;
        playback.listenerY = m_localPlayerHandle->m_fineY;
    }
    playback.effectVolume = getSoundEffectVolume();
    playback.areaVolume = getAreaSoundVolume();
    playback.mixer = m_soundEffectMixer.get();
    playback.resampler = m_soundEffectResampler.get();
    return playback;
}

void Client::updateSoundEffects() {
    m_soundEffectQueue.update(soundPlayback());
    // The jingle is over: the song again, from its beginning.
    if (!m_jinglePlaying || m_musicPlayer.IsBusy()) return;
    const std::int32_t volume = getMusicVolume();
    Archive* const tracks = archive(MusicTrackArchive);
    if (volume != 0 && m_currentSongId != -1 && tracks != nullptr)
        m_musicPlayer.PlayMusic(*tracks, m_currentSongId, volume);
    // Cleared even if no song could be restarted, so that playSong is free to start one again.
    m_jinglePlaying = false;
}

void Client::addAreaSound(std::int32_t plane, std::int32_t x, std::int32_t y,
                          const std::shared_ptr<const LocType>& type, std::int32_t rotation) {
    m_areaSounds.add(plane, x, y, type, rotation, m_soundEffectMixer.get());
}

void Client::refreshAreaSounds() {
    m_areaSounds.refreshAll(m_soundEffectMixer.get());
}

void Client::updateAreaSounds(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                              std::int32_t ticks) {
    // The caller's point travels separately from the listener position, which soundPlayback takes
    // from the local player.
    m_areaSounds.update(plane, fineX, fineY, ticks, soundPlayback());
}

void Client::clearAreaSounds() {
    m_areaSounds.clear(m_soundEffectMixer.get());
}

}  // namespace mrth::tarnwick
