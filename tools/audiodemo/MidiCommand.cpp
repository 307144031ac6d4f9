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
#include "cachebuilder/SampleCacheArchives.h"
#include "cachebuilder/SampleSongs.h"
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

struct SongAddress {
    std::int32_t archive = MusicTrackArchive;
    std::string group;  // a name, or an id in decimal
};

bool ParseSong(const std::string& text, SongAddress& address) {
    const std::size_t slash = text.find('/');
    address.group = text;
    if (slash == std::string::npos) return true;
    address.group = text.substr(slash + 1);
    return ParseId(text.substr(0, slash), address.archive);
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
    SongAddress address;
    if (positional.size() != 2 || !ParseSong(positional[0], address)) {
        std::fprintf(stderr, "usage: audiodemo %s\n", MidiUsage);
        return 2;
    }
    const std::string& outPath = positional[1];

    SampleCache cache;
    std::string error;
    if (!ReadDemoCache(cacheFolder, cache, error)) return Fail(error);
    SampleCacheArchives archives(cache, {address.archive});
    tarnwick::Archive* archive = archives.archive(address.archive);
    if (archive == nullptr)
        return Fail("the cache has no archive " + std::to_string(address.archive));

    // By id: file 0, as a song request plays; by name: the file named "",
    // as the title plays its song.
    std::int32_t group = -1;
    std::int32_t file = 0;
    if (!ParseId(address.group, group)) {
        group = archive->getGroupId(address.group);
        if (group < 0)
            return Fail("no group named \"" + address.group + "\" in archive " +
                        std::to_string(address.archive));
        file = archive->getFileId(group, "");
        if (file < 0) return Fail("group \"" + address.group + "\" has no file named \"\"");
    }
    std::vector<std::uint8_t> record;
    if (!ReadArchiveFile(*archive, group, file, record)) {
        return Fail("no file " + std::to_string(file) + " in group " + std::to_string(group));
    }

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
