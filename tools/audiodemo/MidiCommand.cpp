// audiodemo midi [--cache FOLDER] SONG FILE
//
// SONG is a group of the music-track archive (6) by name ("valdrenn main",
// its file named "") or by id (its file 0), or ARCHIVE/GROUP for another
// archive (11/1: the jingle). The cache is the one the local world serves
// (a builder folder with --cache, as localworld takes it).
#include <cstdio>
#include <fstream>

#include "audiodemo/AudioDemoCommands.h"
#include "audiodemo/DemoCache.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"

namespace mrth::test {

const char* const MidiUsage = "midi [--cache FOLDER] SONG FILE";

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "audiodemo midi: %s\n", message.c_str());
    return 1;
}

}  // namespace

int RunMidiCommand(const std::vector<std::string>& args) {
    std::string cacheFolder;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cache" && i + 1 < args.size()) {
            cacheFolder = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: audiodemo %s\n", MidiUsage);
        return 2;
    }
    const std::string& outPath = positional[1];

    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(cacheFolder, cache, error)) return Fail(error);
    std::vector<std::uint8_t> record;
    if (!ReadDemoSong(cache, positional[0], record, error)) return Fail(error);

    ErrorStatus status(ErrorDetails::Capture);
    const std::unique_ptr<tarnwick::Song> song = tarnwick::Song::decode(record, status);
    if (!song) return Fail(status.Message());
    tarnwick::midi2::MidiParser parser;
    if (!parser.SetMidi(song->midiFile(), status)) return Fail(status.Message());

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    const auto midi = song->midiFile();
    out.write(reinterpret_cast<const char*>(midi.data()),
              static_cast<std::streamsize>(midi.size()));
    out.close();
    if (!out) return Fail(outPath + ": cannot write the file");
    std::printf("%s: %zu bytes, %d tracks, %d ticks per quarter note\n", outPath.c_str(),
                midi.size(), parser.GetTrackCount(), parser.GetDivision());
    return 0;
}

}  // namespace mrth::test
