#include "cachebuilder/LoadingCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <mutex>
#include <string>
#include <utility>

#include "cachebuilder/AnimFileWriter.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/MinimapSprites.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/SampleScripts.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "cachebuilder/ScriptAssembler.h"
#include "cachebuilder/SeededRandom.h"
#include "cachebuilder/SkeletalRecords.h"
#include "cachebuilder/RankIconSprites.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TitleSprites.h"
#include "cachebuilder/WorldMapContent.h"
#include "cachebuilder/WorldSelectSprites.h"
#include "cachebuilder/TerrainRecord.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "core/Crc32.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/GroupCipher.h"
#include "tarnwick/morvith3/login/TitleAssets.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/world/LoadingSpriteGroups.h"

namespace mrth::test {
namespace {

// One planned group per group of the files, in order (the files come
// sorted by group, then file id).
void AddFileGroups(std::vector<PlannedGroup>& groups, const std::vector<ConfigFile>& files) {
    for (const ConfigFile& file : files) {
        const auto id = static_cast<std::uint32_t>(file.group);
        if (groups.empty() || groups.back().id != id) groups.push_back({id, "", {}, {}, {}, {}});
        PlannedGroup& group = groups.back();
        group.fileNames.emplace_back();
        group.fileIds.push_back(static_cast<std::uint32_t>(file.file));
        group.contents.push_back(file.data);
    }
}

// The config archive: groups 0, 47 and 54 of random files, and the
// content's definitions in their groups, in id order.
std::vector<PlannedGroup> ConfigGroups(const std::vector<ConfigFile>& files) {
    std::vector<PlannedGroup> groups{{0, "", {""}, {}, {}, {}}};
    AddFileGroups(groups, files);
    groups.push_back({47, "", {"", "", ""}, {0, 2, 4}, {}, {}});
    groups.push_back({54, "", {"", ""}, {}, {}, {}});
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PlannedGroup& a, const PlannedGroup& b) { return a.id < b.id; });
    return groups;
}

// The interface archive: the sample interfaces, 0 in the newer format and
// 1 in the older one.
std::vector<PlannedGroup> InterfaceGroups() {
    std::vector<PlannedGroup> groups{{0, "", {}, {}, {}, {}}, {1, "", {}, {}, {}, {}}};
    for (const InterfaceRecord& record : SampleNewerInterface()) {
        groups[0].fileNames.emplace_back();
        groups[0].contents.push_back(EncodeInterface(record));
    }
    for (const InterfaceRecord& record : SampleOlderInterface()) {
        groups[1].fileNames.emplace_back();
        groups[1].contents.push_back(EncodeLegacyInterface(record));
    }
    return groups;
}

// The models archive: file 0 of a group per model the sample definitions
// name, in the four formats in turn.
std::vector<PlannedGroup> ModelGroups() {
    std::vector<PlannedGroup> groups;
    for (const std::int32_t id : SampleModelIds())
        groups.push_back(
            {static_cast<std::uint32_t>(id), "", {""}, {0}, {SampleModelFile(id)}, {}});
    return groups;
}

// The animations archive (0) and the skeletons archive (1). Animations:
// in group 0 the skeletal animation of the sample dance (id 7), on the
// skeleton with bones of group 2; groups 1 to 3 the frame sets the sample
// sequences name (1: frames 0, 3, 4; 2: frames 0, 1; 3: frame 0), on the
// frame skeleton of group 3. Skeletons: groups 0 and 1 of random files,
// then groups 2 and 3.
constexpr std::uint16_t FrameSkeleton = 3;

std::vector<std::uint8_t> SampleSkeletalAnimation() {
    SkeletalAnimationRecord animation;
    animation.skeleton = 2;
    animation.endFrame = 20;
    CurveRecord turn;
    turn.target = 1;
    turn.index = 1;
    turn.property = 2;
    turn.weighted = true;
    turn.postInfinity = 2;
    turn.keys = {{0, 0.0f, 3, 0.5f, 3, 0.5f}, {20, 3.0f, 6, 1, 6, 1}};
    CurveRecord fade;
    fade.target = 4;
    fade.index = 1;
    fade.property = 10;
    fade.keys = {{0, 0.0f, 1, 0, 1, 0}, {20, 0.5f, 1, 0, 1, 0}};
    animation.curves = {turn, fade};
    return EncodeSkeletalAnimation(animation);
}

std::vector<PlannedGroup> AnimationGroups() {
    // Transforms: origin, translate, rotate, scale, alpha; labels 0 to 2.
    const auto frame = [](std::vector<std::uint8_t> flags, std::vector<std::int32_t> values) {
        return EncodeFrame({FrameSkeleton, std::move(flags), std::move(values)});
    };
    return {
        {0, "", {""}, {7}, {SampleSkeletalAnimation()}, {}},
        {1,
         "",
         {"", "", ""},
         {0, 3, 4},
         {frame({0, 7, 0, 0, 0}, {10, -5, 3}), frame({7, 2, 2, 0, 1}, {0, 4, 0, -8, 64, 40}),
          frame({0, 0, 2, 5, 0}, {-64, 160, 96})},
         {}},
        {2,
         "",
         {"", ""},
         {0, 1},
         {frame({0, 1, 0, 0, 0}, {20}), frame({0, 4, 0, 0, 0}, {-20})},
         {}},
        {3, "", {""}, {0}, {frame({0, 0, 1, 0, 0}, {32})}, {}}};
}

std::vector<PlannedGroup> SkeletonGroups() {
    SkeletonFileRecord bones;
    bones.types = {0, 5};
    bones.labels = {{0}, {0}};
    bones.bones.bones = {{-1, {IdentityPose()}}, {0, {IdentityPose(0, -40, 0)}}};
    const SkeletonRecord frames{{0, 1, 2, 3, 5}, {{0, 1}, {0}, {1, 2}, {2}, {0}}, true, 0};
    return {{0, "", {""}, {}, {}, {}},
            {1, "", {""}, {}, {}, {}},
            {2, "", {""}, {0}, {EncodeSkeletonWithBones(bones)}, {}},
            {FrameSkeleton, "", {""}, {0}, {EncodeSkeleton(frames)}, {}}};
}

// The database index archive: the tables' indexes.
std::vector<PlannedGroup> DbIndexGroups(const std::vector<ConfigFile>& files) {
    std::vector<PlannedGroup> groups;
    AddFileGroups(groups, files);
    return groups;
}

// The scripts archive: the sample scripts, each file 0 of its group.
std::vector<PlannedGroup> ScriptGroups() {
    std::vector<PlannedGroup> groups;
    for (const SampleScript& script : SampleScripts()) {
        groups.push_back({static_cast<std::uint32_t>(script.group),
                          script.name,
                          {""},
                          {0},
                          {AssembleScriptOrDie(script.text)},
                          {}});
    }
    return groups;
}

// The client's fonts 0 to 5 sit in groups named after them, in the sprite
// archive (glyphs) and the font archive (metrics).
constexpr std::uint32_t FirstFontGroup = 200;
constexpr std::int32_t FontCount = 6;

// The title screen's images, each the file "" of a group named after it,
// and the world-select screen's paging arrows; the flame's masks ("vesks")
// are a file of twelve images. Group ids go on from the last group (an
// index lists them in increasing order).
constexpr std::uint32_t TitleFlameMasks = 12;

void AddTitleSpriteGroups(std::vector<PlannedGroup>& groups, bool withOptionalLogo) {
    std::uint32_t id = groups.back().id + 1;
    std::vector<std::string_view> names(tarnwick::TitleAssets::SpriteNames.begin(),
                                        tarnwick::TitleAssets::SpriteNames.end());
    if (withOptionalLogo) names.push_back(tarnwick::TitleAssets::OptionalSpriteNames[0]);
    names.insert(names.end(), WorldSelectArrowNames.begin(), WorldSelectArrowNames.end());
    for (const std::string_view name : names) {
        // The world-select screen's and the login box's images are drawn
        // for them; the others are small checkers.
        SpriteArchiveLayout layout = WorldSelectSpriteFile(name).value_or(
            TitleSpriteFile(name).value_or(SampleSpriteArchive(6 + id % 5, 4 + id % 3, id)));
        if (name == "vesks") {
            while (layout.images.size() < TitleFlameMasks)
                layout.images.push_back(layout.images[0]);
        }
        groups.push_back({id++, std::string(name), {""}, {}, {EncodeSpriteArchive(layout)}, {}});
    }
}

// The title's wide picture: six bands of blue under a pale disc over the
// title area's 503 rows, the last band going on below them. The title draws
// it from the window's top and puts its bottom bar on the lower of the
// window's and the picture's bottom, so a picture as tall as a full-HD
// window leaves no empty rows under the title in windows up to that height.
std::vector<std::uint8_t> TitleWidePng() {
    constexpr std::uint32_t Width = 1200;
    constexpr std::uint32_t Height = 1080;
    constexpr std::uint32_t TitleAreaHeight = 503;
    constexpr std::uint32_t Bands = 6;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{Width} * Height * 4);
    for (std::uint32_t y = 0; y < Height; ++y) {
        for (std::uint32_t x = 0; x < Width; ++x) {
            const std::int64_t dx = std::int64_t{x} - Width / 2;
            const std::int64_t dy = std::int64_t{y} - TitleAreaHeight / 3;
            const bool disc = dx * dx + dy * dy < 80 * 80;
            const auto band =
                static_cast<std::uint8_t>(std::min(y * Bands / TitleAreaHeight, Bands - 1));
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(disc ? 240 : 16 + band * 12),
                                     static_cast<std::uint8_t>(disc ? 208 : 32 + band * 8),
                                     static_cast<std::uint8_t>(disc ? 112 : 64 + band * 16), 255});
        }
    }
    return BuildRgbaPng(Width, Height, rgba);
}

// The binary archive: the title picture, the word-pack table's group and
// one of random bytes.
std::vector<PlannedGroup> BinaryGroups() {
    return {{0, "title", {""}, {}, {}, {}},
            {1, "huffman", {""}, {}, {}, {}},
            {2,
             std::string(tarnwick::TitleAssets::BinaryNames[0]),
             {""},
             {},
             {TitleWidePng()},
             {}}};
}

// The minimap's sets by graphics-defaults entry: 1 the compass, 2 the hint
// arrow, 7 the marker set, 9 the dot base set. The other entries are small
// checkers.
std::optional<SpriteArchiveLayout> MinimapSpriteFile(std::uint32_t entry) {
    switch (entry) {
        case 1:
            return MinimapCompassSprite();
        case 2:
            return MinimapHintArrowSprite();
        case 7:
            return MinimapMarkerSprites();
        case 9:
            return MinimapDotBaseSprites();
        default:
            return std::nullopt;
    }
}

// The sprite archive: groups 0 and 1 of random files, a sprite file for
// every sprite id of the default graphics defaults (101 to 111), the shape
// masks of the sample minimap and compass, the fonts' glyphs, then the
// content's texture sprites, the title's images and, when asked for, the
// rank icons.
std::vector<PlannedGroup> SpriteGroups(const CacheContent& content,
                                       const LoadingCacheOptions& options) {
    std::vector<PlannedGroup> groups{{0, "", {""}, {}, {}, {}}, {1, "", {""}, {}, {}, {}}};
    for (std::uint32_t id = 101; id <= 111; ++id) {
        const SpriteArchiveLayout layout =
            MinimapSpriteFile(id - 100).value_or(SampleSpriteArchive(4 + id % 3, 3, id));
        groups.push_back({id, "", {""}, {}, {EncodeSpriteArchive(layout)}, {}});
    }
    groups.push_back({SampleMinimapMaskGroup,
                      "",
                      {""},
                      {},
                      {EncodeSpriteArchive(
                          MinimapShapeMaskSprite(SampleMinimapSide, SampleMinimapSide))},
                      {}});
    groups.push_back({SampleCompassMaskGroup,
                      "",
                      {""},
                      {},
                      {EncodeSpriteArchive(
                          MinimapShapeMaskSprite(SampleCompassSide, SampleCompassSide))},
                      {}});
    for (std::int32_t font = 0; font < FontCount; ++font) {
        groups.push_back({FirstFontGroup + static_cast<std::uint32_t>(font),
                          tarnwick::fontName(font),
                          {""},
                          {},
                          {EncodeSpriteArchive(SampleFont(font).glyphs)},
                          {}});
    }
    std::uint32_t id = SampleTextureSpriteFirstId;
    for (const SpriteArchiveLayout& sprite : content.textureSprites)
        groups.push_back({id++, "", {""}, {}, {EncodeSpriteArchive(sprite)}, {}});
    for (const auto& [group, sprite] : content.sprites) {
        if (group <= groups.back().id) {
            std::fprintf(stderr, "cachebuilder: sprite group %u is not after group %u\n", group,
                         groups.back().id);
            std::abort();
        }
        groups.push_back({group, "", {""}, {}, {EncodeSpriteArchive(sprite)}, {}});
    }
    AddTitleSpriteGroups(groups, options.withOptionalTitleLogo);
    if (options.withRankIcons) {
        groups.push_back({groups.back().id + 1,
                          std::string(tarnwick::LoadingSpriteGroups::RankIcons),
                          {""},
                          {},
                          {EncodeSpriteArchive(RankIconSprites())},
                          {}});
    }
    return groups;
}

// The font archive: the fonts' metrics.
std::vector<PlannedGroup> FontMetricsGroups() {
    std::vector<PlannedGroup> groups;
    for (std::int32_t font = 0; font < FontCount; ++font) {
        groups.push_back({FirstFontGroup + static_cast<std::uint32_t>(font),
                          tarnwick::fontName(font),
                          {""},
                          {},
                          {SampleFont(font).metrics},
                          {}});
    }
    return groups;
}

// The texture archive: the sample textures in group 0, painted from the
// sprite archive's texture sprites.
std::vector<PlannedGroup> TextureGroups() {
    std::vector<PlannedGroup> groups{{0, "", {}, {}, {}, {}}};
    for (const TextureRecord& record : SampleTextures()) {
        groups[0].fileNames.emplace_back();
        groups[0].contents.push_back(EncodeTextureRecord(record));
    }
    return groups;
}

// The key a maps-archive group is enciphered with: the location groups of
// the sample region's squares.
std::optional<tarnwick::XteaKey> MapGroupKey(const std::string& name) {
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        if (name == "l" + std::to_string(square.x) + "_" + std::to_string(square.y)) {
            return square.key;
        }
    }
    return std::nullopt;
}

// The maps archive: terrain and environment files of the sample squares,
// found by name, file 0 each; the location files keyed.
std::vector<PlannedGroup> MapGroups() {
    std::vector<PlannedGroup> groups;
    std::uint32_t id = 0;
    for (MapSquareFile& file : SampleMapSquareFiles())
        groups.push_back({id++, std::move(file.name), {""}, {0}, {std::move(file.data)}, {}});
    for (RegionGroupFile& file : SampleRegionLocationFiles()) {
        std::optional<tarnwick::XteaKey> key = MapGroupKey(file.name);
        groups.push_back(
            {id++, std::move(file.name), {""}, {0}, {std::move(file.data)}, std::move(key)});
    }
    return groups;
}

// The music-track archive: the sample songs' groups, by name. Their files
// take the place of random ones (see Build).
std::vector<PlannedGroup> MusicTrackGroups() {
    std::vector<PlannedGroup> groups;
    for (const SampleSong& song : SampleSongs()) {
        if (song.archive != MusicTrackArchive) continue;
        groups.push_back({static_cast<std::uint32_t>(song.group), song.groupName, {""}, {}, {}, {}});
    }
    return groups;
}

// The sound-effect archive: group 0 of random bytes, then the sample
// effects, file 0 each.
std::vector<PlannedGroup> SoundEffectGroups() {
    std::vector<PlannedGroup> groups{{0, "", {""}, {}, {}, {}}};
    for (const SampleSoundEffect& effect : SampleSoundEffects()) {
        groups.push_back({static_cast<std::uint32_t>(effect.group), "", {""}, {0},
                          {EncodeSoundEffect(effect.record)}, {}});
    }
    return groups;
}

// The world map's groups of one of its three archives (WorldMapContent.h).
std::vector<PlannedGroup> WorldMapGroups(const std::vector<WorldMapGroup>& groups) {
    std::vector<PlannedGroup> planned;
    for (const WorldMapGroup& group : groups) {
        PlannedGroup& out = planned.emplace_back();
        out.id = static_cast<std::uint32_t>(group.id);
        out.name = group.name;
        for (const WorldMapFile& file : group.files) {
            out.fileNames.push_back(file.name);
            out.fileIds.push_back(static_cast<std::uint32_t>(file.id));
            out.contents.push_back(file.data);
        }
    }
    return planned;
}

std::vector<PlannedGroup> FillerGroups() {
    return {{0, "", {""}, {}, {}, {}}, {1, "", {""}, {}, {}, {}}};
}

std::vector<PlannedGroup> OrFiller(const std::vector<PlannedGroup>& groups) {
    return groups.empty() ? FillerGroups() : groups;
}

// The groups of one archive. Archives not named here get groups 0 and 1
// with one file each.
std::vector<PlannedGroup> GroupsOf(std::int32_t archive, const CacheContent& content,
                                   const LoadingCacheOptions& options) {
    switch (archive) {
        case 0:
            return OrFiller(content.animations);
        case 1:
            return OrFiller(content.skeletons);
        case 2:
            return ConfigGroups(content.config);
        case 3:
            return OrFiller(content.interfaces);
        case SoundEffectArchive:
            return OrFiller(content.soundEffects);
        case 8:
            return SpriteGroups(content, options);
        case 5:
            return OrFiller(content.maps);
        case MusicTrackArchive:
            return MusicTrackGroups();
        case 7:
            return OrFiller(content.models);
        case 9:
            return OrFiller(content.textures);
        case 13:
            return FontMetricsGroups();
        case 12:
            return OrFiller(content.scripts);
        case 10:
            return BinaryGroups();
        case 17:
            return {{0, "", {""}, {}, {}, {}},
                    {1, "", {""}, {}, {}, {}},
                    {2, "", {""}, {}, {}, {}},
                    {3, "", {""}, {}, {}, {}}};
        case WorldMapArchives::GeographyArchive:
            return OrFiller(WorldMapGroups(content.worldMap.geography));
        case WorldMapArchives::WorldMapArchive:
            return OrFiller(WorldMapGroups(content.worldMap.worldMap));
        case WorldMapArchives::GroundArchive:
            return OrFiller(WorldMapGroups(content.worldMap.ground));
        case 21:
            return OrFiller(DbIndexGroups(content.dbIndexes));
        case MusicSampleArchive:
            return OrFiller(content.musicSamples);
        case MusicPatchArchive:
            return OrFiller(content.musicPatches);
        default:
            return FillerGroups();
    }
}

bool IsNamed(std::int32_t archive) {
    return archive == 5 || archive == MusicTrackArchive || archive == 8 || archive == 10 ||
           archive == 12 || archive == 13 || archive == 19;
}

// Every container type and index protocol turns up: the client reads them
// all from one download.
constexpr Compression ContainerTypes[] = {Compression::Gzip, Compression::None, Compression::Bzip2,
                                          Compression::Lzma};
constexpr std::uint8_t IndexProtocols[] = {6, 5, 7};

}  // namespace

std::vector<std::uint8_t> LoadingCacheOptions::DefaultGraphicsDefaultsFile() {
    std::vector<std::uint8_t> file{0x01, 0x12, 0x34, 0x56, 0x02};
    for (std::uint8_t id = 1; id <= 11; ++id) {
        file.push_back(0x00);
        file.push_back(static_cast<std::uint8_t>(100 + id));
    }
    file.push_back(0x00);
    return file;
}

namespace {

SampleCache Build(const CacheContent& content, const LoadingCacheOptions& options) {
    SampleCache cache;
    cache.seed = options.seed;
    SeededRandom random(options.seed);
    const std::int32_t lastArchive = options.withArchive21 ? 21 : 20;
    std::vector<MasterEntry> master(static_cast<std::size_t>(lastArchive + 1));
    std::size_t groupCount = 0;
    for (std::int32_t id = 0; id <= lastArchive; ++id) {
        if (id == 16) continue;  // never opened: its master entry stays zero
        SampleArchive& archive = cache.archives.emplace_back();
        archive.id = id;
        archive.index.protocol =
            IndexProtocols[static_cast<std::size_t>(id) % std::size(IndexProtocols)];
        archive.index.revision = static_cast<std::int32_t>(random.below(1000));
        archive.index.named = IsNamed(id);
        for (const PlannedGroup& planned : GroupsOf(id, content, options)) {
            IndexGroup& group = archive.index.groups.emplace_back();
            group.id = planned.id;
            group.version = static_cast<std::int32_t>(1 + random.below(100));
            if (archive.index.named) group.nameHash = tarnwick::archiveNameHash(planned.name);
            std::vector<std::vector<std::uint8_t>> files;
            for (std::size_t f = 0; f < planned.fileNames.size(); ++f) {
                const std::uint32_t fileId =
                    planned.fileIds.empty() ? static_cast<std::uint32_t>(f) : planned.fileIds[f];
                IndexFile& file = group.files.emplace_back();
                file.id = fileId;
                SampleFile& sample = cache.files.emplace_back();
                sample.archive = id;
                sample.group = static_cast<std::int32_t>(planned.id);
                sample.file = static_cast<std::int32_t>(fileId);
                if (archive.index.named) {
                    sample.name = planned.fileNames[f];
                    file.nameHash = tarnwick::archiveNameHash(sample.name);
                }
                if (!planned.contents.empty()) {
                    sample.data = planned.contents[f];
                } else if (id == 17 && planned.id == 3) {
                    sample.data = options.graphicsDefaults;
                } else {
                    sample.data = random.payload(1 + random.below(64));
                    // The table and the songs are drawn too, so the other files stay the same.
                    if (id == 10 && planned.name == "huffman") sample.data = options.huffmanLengths;
                    const SampleSong* song = FindSampleSong(id, static_cast<std::int32_t>(planned.id));
                    if (song != nullptr && fileId == 0) sample.data = EncodeSongRecord(song->song);
                }
                sample.length = static_cast<std::uint32_t>(sample.data.size());
                sample.crc = Crc32(sample.data.data(), sample.data.size());
                files.push_back(sample.data);
            }
            cache.groups.push_back({id, static_cast<std::int32_t>(planned.id), planned.name,
                                    static_cast<std::uint32_t>(files.size())});
            const Compression type = ContainerTypes[groupCount++ % std::size(ContainerTypes)];
            std::vector<std::uint8_t> container =
                BuildContainer(type, BuildGroupData(files, 1, random.next()));
            if (planned.key) tarnwick::xteaEncipherGroup(container, *planned.key);
            group.crc = Crc32(container.data(), container.size());
            archive.groups[static_cast<std::int32_t>(planned.id)] = std::move(container);
        }
        archive.indexContainer = BuildContainer(Compression::None, EncodeIndex(archive.index));
        master[static_cast<std::size_t>(id)] = {
            Crc32(archive.indexContainer.data(), archive.indexContainer.size()),
            static_cast<std::uint32_t>(random.below(1000))};
    }
    cache.masterIndex = BuildMasterIndex(master);
    return cache;
}

}  // namespace

CacheContent LoadingCacheContent() {
    CacheContent content;
    content.animations = AnimationGroups();
    content.skeletons = SkeletonGroups();
    content.config = SampleConfigFiles();
    content.interfaces = InterfaceGroups();
    content.soundEffects = SoundEffectGroups();
    content.maps = MapGroups();
    content.models = ModelGroups();
    content.textureSprites = SampleTextureSprites();
    content.textures = TextureGroups();
    content.scripts = ScriptGroups();
    content.worldMap = SampleWorldMapArchives();
    content.dbIndexes = SampleDbIndexFiles();
    content.musicSamples = MusicSampleGroups(SampleInstruments());
    content.musicPatches = MusicPatchGroups(SamplePatches());
    return content;
}

std::vector<PlannedGroup> MusicSampleGroups(const std::vector<SampleInstrument>& instruments) {
    std::vector<PlannedGroup> groups;
    for (MusicSampleFile& file : EncodeMusicSamples(instruments)) {
        groups.push_back(
            {static_cast<std::uint32_t>(file.group), "", {""}, {}, {std::move(file.bytes)}, {}});
    }
    return groups;
}

std::vector<PlannedGroup> MusicPatchGroups(const std::vector<SamplePatch>& patches) {
    std::vector<PlannedGroup> groups;
    for (const SamplePatch& patch : patches) {
        groups.push_back({static_cast<std::uint32_t>(patch.patch), "", {""}, {},
                          {EncodeMusicPatch(patch.record)}, {}});
    }
    return groups;
}

SampleCache BuildContentCache(const CacheContent& content, const LoadingCacheOptions& options) {
    return Build(content, options);
}

SampleCache BuildLoadingCache(const LoadingCacheOptions& options) {
    // Tests build the same few caches over and over (a fixture each), and the
    // compression and images are most of a test program's time under the
    // sanitizers: each distinct cache is built once per process.
    static std::mutex mutex;
    static std::vector<std::pair<LoadingCacheOptions, SampleCache>> built;
    const std::lock_guard lock(mutex);
    for (const auto& [key, cache] : built) {
        if (key == options) return cache;
    }
    return built.emplace_back(options, Build(LoadingCacheContent(), options)).second;
}

}  // namespace mrth::test
