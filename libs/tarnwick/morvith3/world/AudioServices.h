#pragma once
// What the loading stages, the tick and the drawing call of the audio code:
// the output, the PCM player, the sound-effect and music loaders, the
// mixer inputs, and the players once they run.
//
// The PCM player, the mixers and the synthesiser are the client's own
// (Client_Audio.cpp); the bodies here are the seam until the music player
// exists: they do nothing, and there is no music player.

#include <cstdint>

namespace mrth::tarnwick {

class Archive;
class MidiSynth;

class AudioServices {
public:
    static constexpr std::int32_t SampleRate = 22050;

    virtual ~AudioServices() = default;

    // The music player over the sound-effect, music-sample and music-patch
    // archives and the client's synthesiser, before the player's task
    // starts.
    virtual void createPlayers(Archive&, Archive&, Archive&, MidiSynth&) {}

    // The music tick, once per tick while drawing is not suspended.
    virtual void tickMusic() {}
    // Each frame: the players and the mixer hear the host's mute flag (the
    // mixer pauses while it is set and no jingle plays), and the music
    // player updates.
    virtual void updateFrame(bool) {}
    // The music player's stop, at the loop's end (the client then stops
    // the PCM player).
    virtual void stopPlayers() {}
    virtual bool hasMusicPlayer() const { return false; }
    // A volume of 0 is a request to stop the song.
    virtual void setMusicVolume(std::int32_t) {}
    // The title's song: the group named TitleSongGroup of the music-track
    // archive (its file named ""), at a volume; and the fade out when the
    // title is left.
    static constexpr const char* TitleSongGroup = "valdrenn main";
    virtual void playTitleSong(Archive&, std::int32_t) {}
    virtual void fadeOutMusic() {}
    // The server's music packets: a jingle or a song (-1 stops).
    virtual void playJingle(std::int32_t) {}
    virtual void playSong(std::int32_t) {}
};

}  // namespace mrth::tarnwick
