#pragma once
// The project's own music, written as event lists: the title's song (group
// "valdrenn main" of the music-track archive, its file named ""), an
// in-game song (group 1 of the same archive) and a jingle (group 1 of the
// jingle archive), each file 0 of its group. All are short pieces of two or
// three tracks with tempo changes; together they use every event kind.
//
// The loading cache places them; a cache of another plan (the sample world)
// takes the same list and places each at its archive and group, naming the
// music-track archive's groups.

#include <cstdint>
#include <string>
#include <vector>

#include "cachebuilder/SongRecord.h"

namespace mrth::test {

constexpr std::int32_t MusicTrackArchive = 6;
constexpr std::int32_t MusicJingleArchive = 11;
constexpr std::int32_t TitleSongGroupId = 0;
constexpr std::int32_t InGameSongGroupId = 1;
constexpr std::int32_t JingleGroupId = 1;

struct SampleSong {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    std::string groupName;  // the name in a named archive ("" for none)
    SongRecord song;
};

[[nodiscard]] const std::vector<SampleSong>& SampleSongs();

// The song at (archive, group), or null.
[[nodiscard]] const SampleSong* FindSampleSong(std::int32_t archive, std::int32_t group);

}  // namespace mrth::test
