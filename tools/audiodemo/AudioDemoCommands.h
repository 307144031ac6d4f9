#pragma once
// The sub-commands of audiodemo: each takes the arguments after its name
// and returns the process's exit code (2 for a usage error).

#include <string>
#include <vector>

namespace mrth::test {

// midi [--cache FOLDER] SONG FILE: writes the MIDI file the client makes
// of a song of the cache.
int RunMidiCommand(const std::vector<std::string>& args);
extern const char* const MidiUsage;

// tone [--wav FILE]: 2 s of 1 kHz through the audio output, on the default
// device or into a WAV file through the pretend device.
int RunToneCommand(const std::vector<std::string>& args);
extern const char* const ToneUsage;

// sound [--wav FILE]: a code-made 441 Hz RawSound through the PCM player,
// a plain loop then a ping-pong loop.
int RunSoundCommand(const std::vector<std::string>& args);
extern const char* const SoundUsage;

// effect [--cache FOLDER] [--wav FILE] ID: a sound effect of the cache,
// synthesised and played once through the PCM player.
int RunEffectCommand(const std::vector<std::string>& args);
extern const char* const EffectUsage;
// sample [--cache FOLDER] [--wav FILE] ID: an instrument sample of the
// cache, decoded and played through the PCM player with its loop.
int RunSampleCommand(const std::vector<std::string>& args);
extern const char* const SampleUsage;

// song [--cache FOLDER] [--wav FILE] SONG: a song of the cache rendered
// offline through its patches and the synthesiser into a WAV file.
int RunSongCommand(const std::vector<std::string>& args);
extern const char* const SongUsage;

}  // namespace mrth::test
