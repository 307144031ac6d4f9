#pragma once
// What the cache-reading sub-commands share: ids from the command line and
// the cache they read, the local world's loading cache or a builder folder
// (as localworld --cache takes it); and for the ones that play a sound,
// their arguments and the output they play on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cachebuilder/SampleCache.h"

namespace mrth::tarnwick {
class AudioOutput;
}

namespace mrth::test {

// A decimal id of 0 to INT32_MAX; false for anything else.
[[nodiscard]] bool ParseId(const std::string& text, std::int32_t& id);

// The loading cache when folder is empty, else the folder's cache; false
// (with the reason, naming the folder) when it cannot be read.
[[nodiscard]] bool ReadDemoCache(const std::string& folder, SampleCache& cache,
                                 std::string& error);

// [--cache FOLDER] [--wav FILE] SUBJECT, in any order: false unless there
// is exactly one SUBJECT. Options left out leave their strings as they are.
[[nodiscard]] bool ParseDemoCacheArguments(const std::vector<std::string>& args,
                                           std::string& cacheFolder, std::string& wavPath,
                                           std::string& subject);

// [--cache FOLDER] [--wav FILE] ID, in any order.
struct DemoSoundArguments {
    std::string cacheFolder;
    std::string wavPath;
    std::int32_t id = 0;
};
[[nodiscard]] bool ParseDemoSoundArguments(const std::vector<std::string>& args,
                                           DemoSoundArguments& out);

// Nothing, or --wav FILE (wavPath left empty for nothing); false for
// anything else, an empty FILE too.
[[nodiscard]] bool ParseDemoWavArgument(const std::vector<std::string>& args,
                                        std::string& wavPath);

// Starts an audio output on the default device, or with a WAV path on the
// pretend device, runs play on it (which answers
// whether the sound played out), stops it and writes the pretend device's
// recording to the WAV file. False, with the reason, when any step fails.
[[nodiscard]] bool PlayOnDemoOutput(const std::string& wavPath,
                                    const std::function<bool(tarnwick::AudioOutput&)>& play,
                                    std::string& error);

// A song record of the cache. text is a group of the music-track archive
// (6) by name (its file named "") or by id (its file 0), or ARCHIVE/GROUP
// for another archive (11/1: the jingle). False, with the reason, when the
// text or the song is not there.
[[nodiscard]] bool ReadDemoSong(const SampleCache& cache, const std::string& text,
                                std::vector<std::uint8_t>& record, std::string& error);

}  // namespace mrth::test
