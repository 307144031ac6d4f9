/*
 * Turns the demo commands' arguments into something playable: it parses ids and options, loads a
 * cache, finds a song record in it, and runs a playback callback on an audio output. Failures come
 * back as false, and those of loading, song lookup and playback also leave a reason in the error
 * string for the command to print. Playback goes to the real device or, when a WAV path is given,
 * to a fake one whose recording is saved after the output has stopped.
 */
#include "audiodemo/DemoCache.h"

#include <climits>
#include <cstdlib>

#include "audiocapture/FakeAudioDevice.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSongs.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::test {

// The whole text must be consumed: for "12x" the end pointer stops at the x and the id is refused.
// Empty text needs its own test, since there the end pointer already stands on the terminator. The
// id is written only on success.
bool ParseId(const std::string& text, std::int32_t& id) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > INT32_MAX) return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

bool ReadDemoCache(const std::string& folder, SampleCache& cache, std::string& error) {
    if (folder.empty()) {
        cache = BuildLoadingCache();
        return true;
    }
    if (ReadSampleCache(folder, cache, error)) return true;
    error = folder + ": " + error;
    return false;
}

// An option counts as one only when a value follows it. In "5 --wav" the trailing word is
// therefore a second subject, and the parse fails. A repeated option keeps its last value, and the
// outputs may be partly filled when the result is false.
bool ParseDemoCacheArguments(const std::vector<std::string>& args, std::string& cacheFolder,
                             std::string& wavPath, std::string& subject) {
    bool found = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cache" && i + 1 < args.size()) {
            cacheFolder = args[++i];
        } else if (args[i] == "--wav" && i + 1 < args.size()) {
            wavPath = args[++i];
        } else if (!found) {
            subject = args[i];
            found = true;
        } else {
            return false;
        }
    }
    return found;
}

bool ParseDemoSoundArguments(const std::vector<std::string>& args, DemoSoundArguments& out) {
    std::string idText;
    return ParseDemoCacheArguments(args, out.cacheFolder, out.wavPath, idText) &&
           ParseId(idText, out.id);
}

bool ParseDemoWavArgument(const std::vector<std::string>& args, std::string& wavPath) {
    if (args.empty()) return true;
    if (args.size() != 2 || args[0] != "--wav" || args[1].empty()) return false;
    wavPath = args[1];
    return true;
}

bool PlayOnDemoOutput(const std::string& wavPath,
                      const std::function<bool(tarnwick::AudioOutput&)>& play,
                      std::string& error) {
    // Declared before the output, so that it is destroyed after it: the endpoint factory holds a
    // reference to this device.
    FakeAudioDevice fake;
    tarnwick::AudioDeviceHandle handle;
    tarnwick::AudioOutput output(handle);
    // The factory has to be in place before Start.
    if (!wavPath.empty()) output.SetEndpointFactory([&fake] { return fake.MakeEndpoint(); });
    if (!output.Start()) {
        const tarnwick::WasapiAudioDevice* const device = handle.Device();
        error = std::string("no audio output (") +
                (device != nullptr ? device->LastError().c_str() : "no device") + ")";
        return false;
    }
    const bool played = play(output);
    // Stopped whether or not the sound played out, and before the recording is read.
    output.Stop();
    if (!played) {
        error = "the audio output stopped";
        return false;
    }
    return wavPath.empty() || WriteWav(wavPath, fake.Recording(), error);
}

bool ReadDemoSong(const SampleCache& cache, const std::string& text,
                  std::vector<std::uint8_t>& record, std::string& error) {
    std::int32_t archiveId = MusicTrackArchive;
    std::string groupText = text;
    // The first slash divides the text: "11/1" gives archive 11 and group text "1". Without a
    // slash the archive stays the music-track one.
    if (const std::size_t slash = text.find('/'); slash != std::string::npos) {
        groupText = text.substr(slash + 1);
        if (!ParseId(text.substr(0, slash), archiveId)) {
            error = "no archive \"" + text.substr(0, slash) + "\"";
            return false;
        }
    }
    SampleCacheArchives archives(cache, {archiveId});
    tarnwick::Archive* const archive = archives.archive(archiveId);
    if (archive == nullptr) {
        error = "the cache has no archive " + std::to_string(archiveId);
        return false;
    }
    // By id: file 0, as a song request plays; by name: the file named "",
    // as the title plays its song.
    std::int32_t group = -1;
    std::int32_t file = 0;
    // Text that parses as an id is never looked up as a name. Anything else, such as "-5", is
    // tried as a group name.
    if (!ParseId(groupText, group)) {
        group = archive->getGroupId(groupText);
        if (group < 0) {
            error = "no group named \"" + groupText + "\" in archive " + std::to_string(archiveId);
            return false;
        }
        file = archive->getFileId(group, "");
        if (file < 0) {
            error = "group \"" + groupText + "\" has no file named \"\"";
            return false;
        }
    }
    // A group given by id has not been checked so far; if it is absent, this read is where it
    // shows.
    if (!ReadArchiveFile(*archive, group, file, record)) {
        error = "no file " + std::to_string(file) + " in group " + std::to_string(group);
        return false;
    }
    return true;
}

}  // namespace mrth::test
