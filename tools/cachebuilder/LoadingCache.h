#pragma once
// A cache the game client's loading stages can run over: every archive they
// open (0 to 15 and 17 to 21), each with a few small groups, and the files
// they look for by id or name: the graphics defaults (file 3 of archive 17),
// the word-pack table (file "" of group "huffman" in archive 10), a sprite
// file in each group of archive 8 that the graphics defaults name (the
// minimap's four sets among them, MinimapSprites.h), the sample minimap's
// and compass's shape masks, the client's fonts 0 to 5 by name (glyphs in
// archive 8, metrics in 13), the world map of WorldMapContent.h (archives
// 18, 19 and 20), groups 47 and 54 of the
// configuration archive (2) and there the sample definitions of
// SampleConfig.h, the sample scripts of SampleScripts.h (archive 12), the
// models those definitions name in the models archive
// (7), the sample interfaces of InterfaceRecord.h (groups 0 and 1 of archive
// 3), the sample sound effects of SampleSoundEffects.h (archive 4), the
// sample table's indexes (archive 21) and the sample songs of
// SampleSongs.h (the title's "valdrenn main" and group 1 of the named
// music-track archive 6, and group 1 of the jingle archive 11), and the
// music-sample archive's setup and instrument samples of
// SampleInstruments.h (archive 14). Its groups use every
// container type in turn
// and its indexes every protocol, so one download reads every format. The
// local world serves it: a new format's encoder adds its records here. The
// same SampleCache shape as BuildSampleCache, so it is written, read and
// served the same way.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/SampleCache.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "cachebuilder/WorldMapContent.h"

namespace mrth::test {

struct LoadingCacheOptions {
    std::uint64_t seed = 1;
    // Without it the master index ends at archive 20.
    bool withArchive21 = true;
    // File 3 of archive 17; the default sets a value and eleven sprite ids.
    std::vector<std::uint8_t> graphicsDefaults = DefaultGraphicsDefaultsFile();
    // The title's optional logo image in the sprite archive.
    bool withOptionalTitleLogo = false;
    // The rank icons of the "img=" tag (RankIconSprites.h), in the sprite
    // archive's last group.
    bool withRankIcons = false;
    // The word-pack table: a lengths file of the chat text codec.
    std::vector<std::uint8_t> huffmanLengths = SampleHuffmanLengths();

    static std::vector<std::uint8_t> DefaultGraphicsDefaultsFile();
    bool operator==(const LoadingCacheOptions&) const = default;
};

// One group of a planned archive, its files in order.
struct PlannedGroup {
    std::uint32_t id = 0;
    std::string name;
    std::vector<std::string> fileNames;               // one per listed file
    std::vector<std::uint32_t> fileIds;               // empty: 0, 1, ...
    std::vector<std::vector<std::uint8_t>> contents;  // empty: random payloads
    // The container is enciphered with it (the maps archive's location
    // groups).
    std::optional<tarnwick::XteaKey> key;
};

// What a cache of the loading cache's shape holds beyond what the loading
// stages and the title read: the archives of a world's content. Groups go
// in increasing id order. The loading stages wait for every archive (but
// 21) to list groups: an archive left empty gets groups 0 and 1 of random
// files, as the archives no content fills.
struct CacheContent {
    std::vector<PlannedGroup> animations;  // archive 0
    std::vector<PlannedGroup> skeletons;   // archive 1
    // Archive 2, by group then file; groups 0, 47 and 54 (random files,
    // which the preload sources read) are added to them.
    std::vector<ConfigFile> config;
    std::vector<PlannedGroup> interfaces;  // archive 3
    std::vector<PlannedGroup> soundEffects;  // archive 4
    std::vector<PlannedGroup> maps;        // archive 5, named
    std::vector<PlannedGroup> models;      // archive 7
    // Archive 8 from SampleTextureSpriteFirstId on, after the fonts: the
    // sprites the textures are painted from.
    std::vector<SpriteArchiveLayout> textureSprites;
    // Archive 8 after the texture sprites, by group id: the content's own
    // sprite files (an interface's frames and icons, say).
    std::map<std::uint32_t, SpriteArchiveLayout> sprites;
    std::vector<PlannedGroup> textures;  // archive 9
    std::vector<PlannedGroup> scripts;   // archive 12, named
    // Archives 18, 19 and 20: the world map of the content's region. The
    // loading stages wait for its "details" group.
    WorldMapArchives worldMap;
    // Archive 14: the setup in group 0 and the instrument samples
    // (MusicSampleGroups).
    std::vector<PlannedGroup> musicSamples;
    // Archive 15: a group per patch number (MusicPatchGroups).
    std::vector<PlannedGroup> musicPatches;
    std::vector<ConfigFile> dbIndexes;  // archive 21, by group then file
};

// The music-sample archive's groups for instruments (SampleInstruments.h):
// the setup and each sample, file 0 of its group.
[[nodiscard]] std::vector<PlannedGroup> MusicSampleGroups(
    const std::vector<SampleInstrument>& instruments);

// The music-patch archive's groups for patches (SamplePatches.h), file 0
// of the group of each patch number.
[[nodiscard]] std::vector<PlannedGroup> MusicPatchGroups(const std::vector<SamplePatch>& patches);

// The loading cache's own content: the test definitions, models, region,
// frames, interfaces and scripts described above.
[[nodiscard]] CacheContent LoadingCacheContent();

// A cache of the loading cache's shape over other content: the loading
// stages' and the title's groups come from the options, the rest from the
// content. Deterministic from the options' seed.
[[nodiscard]] SampleCache BuildContentCache(const CacheContent& content,
                                            const LoadingCacheOptions& options = {});

// Each distinct set of options is built once per process; every call gets
// its own copy.
[[nodiscard]] SampleCache BuildLoadingCache(const LoadingCacheOptions& options = {});

}  // namespace mrth::test
