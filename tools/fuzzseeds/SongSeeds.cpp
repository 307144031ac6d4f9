// Seeds of fuzz_song: the sample songs' records, a record of every event
// kind and controller section, one of no tracks and a cut one. Seeds of
// fuzz_midi: the MIDI files the client makes of those records, and files
// of the writer with the parser's less common paths (another chunk id,
// system exclusive events and the escape, running status after a meta
// event, a tempo of 0, a track cut short).
#include "cachebuilder/MidiFileWriter.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SongRecord.h"
#include "core/ErrorStatus.h"
#include "fuzzseeds/SeedSet.h"
#include "tarnwick/morvith3/sound/Song.h"

namespace mrth::test {
namespace {

// Every kind, every controller section, a channel change and a tempo right
// before an end, over two tracks.
SongRecord EveryKindSong() {
    SongTrack first;
    first.events = {SongEvent::tempo(0, 500000), SongEvent::programChange(0, 3, 40)};
    for (const std::uint8_t number : {0, 1, 7, 10, 32, 33, 39, 42, 64, 98, 99, 100, 101, 11})
        first.events.push_back(
            SongEvent::controller(0, 3, number, static_cast<std::uint8_t>(number + 5)));
    first.events.push_back(SongEvent::noteOn(10, 3, 60, 100));
    first.events.push_back(SongEvent::keyPressure(5, 3, 60, 70));
    first.events.push_back(SongEvent::channelPressure(5, 3, 50));
    first.events.push_back(SongEvent::pitchBend(5, 3, 12000));
    first.events.push_back(SongEvent::noteOff(200, 3, 60, 40));
    first.events.push_back(SongEvent::tempo(0, 300000));
    first.endDelta = 20000;
    SongTrack second;
    second.events = {SongEvent::noteOn(0x0FFFFFF, 9, 36, 127), SongEvent::noteOff(1, 9, 36)};
    return {96, {first, second}};
}

std::vector<std::vector<std::uint8_t>> SongRecords() {
    std::vector<std::vector<std::uint8_t>> records;
    for (const SampleSong& song : SampleSongs()) records.push_back(EncodeSongRecord(song.song));
    records.push_back(EncodeSongRecord(EveryKindSong()));
    records.push_back({0x00, 0x01, 0xE0});
    return records;
}

}  // namespace

SeedSet SongSeeds() {
    SeedSet seeds;
    for (std::vector<std::uint8_t>& record : SongRecords()) seeds.AddRaw(std::move(record));
    std::vector<std::uint8_t> cut = EncodeSongRecord(EveryKindSong());
    cut.erase(cut.end() - 8, cut.end() - 3);
    seeds.AddRaw(std::move(cut));
    return seeds;
}

SeedSet MidiSeeds() {
    SeedSet seeds;
    for (const std::vector<std::uint8_t>& record : SongRecords()) {
        ErrorStatus status;
        if (const auto song = tarnwick::Song::decode(record, status)) {
            seeds.AddRaw({song->midiFile().begin(), song->midiFile().end()});
        }
    }
    MidiFileRecord file{1, 2, 480, {}};
    file.chunks.push_back({"MTrk", EncodeMidiTrack({{0, {0xF0, 0x03, 0x7E, 0x01, 0xF7}},
                                                    {0, {0xF7, 0x03, 0xF2, 0x10, 0x20}},
                                                    {0, {0x11, 0x22}},
                                                    {4, {0xFF, 0x01, 0x02, 0x41, 0x42}},
                                                    {0, {0x2F, 0x00}}})});
    file.chunks.push_back({"XFIH", {0x01, 0x02, 0x03}});
    file.chunks.push_back({"MTrk", EncodeMidiTrack({{0, {0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}},
                                                    {96, {0x90, 0x3C, 0x40}},
                                                    {96, {0x3C, 0x00}},
                                                    {0, {0x90}}})});
    seeds.AddRaw(EncodeMidiFile(file));
    return seeds;
}

}  // namespace mrth::test
