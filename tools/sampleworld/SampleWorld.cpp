/*
 * Builds the sample world in stages: the region text becomes a map, each kind adds records drawn
 * from it, the records are encoded into groups, and the groups become a cache. The world and the
 * cache are each kept in a static behind a mutex, so later calls reuse them. A region text that
 * does not parse is reported to the caller, while a model or texture that breaks the encoding's
 * rules stops the process.
 */
#include "sampleworld/SampleWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/ScriptAssembler.h"
#include "sampleworld/SampleWorldData.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using AddKind = void (*)(const RegionMap&, SampleWorldContent&);

// The kinds of content, in the order they are made: textures before the
// floors and models that name them, bodies before the characters that wear
// them, the world map after the terrain and locations it shows.
constexpr AddKind Kinds[] = {
    AddSampleTextures,   AddSampleTerrain, AddSampleScenery,    AddSampleBodies,
    AddSampleCharacters, AddSampleObjects, AddSampleInterfaces, AddSamplePanels,
    AddSampleSounds,     AddSampleWorldMap, AddSampleWorldMapWindow, AddSampleHighlights,
};

constexpr const char* RegionFile = "region.txt";

// Prefix 'm' with square {50, 51} gives "m50_51".
std::string SquareName(char prefix, const SquareId& square) {
    return prefix + std::to_string(square.first) + "_" + std::to_string(square.second);
}

// A square missing from the table gets no key, which is not an error.
std::optional<tarnwick::XteaKey> SquareKey(const SquareId& square) {
    for (const SampleRegionSquare& region : SampleRegionSquares) {
        if (region.x == square.first && region.y == square.second) return region.key;
    }
    return std::nullopt;
}

// The group holds one unnamed file with id 0. The braces fill PlannedGroup by position, so this
// line depends on the order of its fields.
PlannedGroup OneFileGroup(std::uint32_t id, std::string name, std::vector<std::uint8_t> data) {
    return {id, std::move(name), {""}, {0}, {std::move(data)}, {}};
}

}  // namespace

bool BuildSampleWorld(std::string_view regionText, std::string_view name, SampleWorld& world,
                      std::string& error) {
    // Clears what an earlier build left, since the kinds add to the content they are given. After
    // a failed parse the content is still empty.
    world = {};
    if (!ParseRegionMap(regionText, name, world.map, error)) return false;
    for (const AddKind add : Kinds) add(world.map, world.content);
    return true;
}

std::shared_ptr<const SampleWorld> TheSampleWorld(std::string& error) {
    static std::mutex mutex;
    static std::shared_ptr<const SampleWorld> built;
    static std::string failure;
    const std::lock_guard lock(mutex);
    // The kept failure text also stops a second attempt: the region text is built into the
    // program, so a retry would read the same input.
    if (!built && failure.empty()) {
        auto world = std::make_shared<SampleWorld>();
        // The world is published only once complete, and as const, because all callers share the
        // one object.
        if (BuildSampleWorld(SampleWorldDataFile(RegionFile), RegionFile, *world, failure))
            built = std::move(world);
    }
    // On success the caller's error string is left as it was.
    if (!built) error = failure;
    return built;
}

// Goes through the content archive by archive and leaves it unchanged. Most records sit in a
// std::map, so their groups come out in ascending id order without sorting.
CacheContent EncodeSampleWorld(const SampleWorldContent& content) {
    CacheContent out;
    for (const auto& [set, frames] : content.frameSets) {
        PlannedGroup& group = out.animations.emplace_back();
        group.id = static_cast<std::uint32_t>(set);
        for (const auto& [file, frame] : frames) {
            // Names, ids and contents are parallel lists: each frame adds one entry to all three,
            // and an entry left out would pair later frames with the wrong ids.
            group.fileNames.emplace_back();
            group.fileIds.push_back(static_cast<std::uint32_t>(file));
            group.contents.push_back(EncodeFrame(frame));
        }
    }
    for (const auto& [id, skeleton] : content.skeletons)
        out.skeletons.push_back(OneFileGroup(static_cast<std::uint32_t>(id), "", EncodeSkeleton(skeleton)));
    out.config = EncodeConfigFiles(content.definitions);
    for (const auto& [id, files] : content.interfaces) {
        PlannedGroup& group = out.interfaces.emplace_back();
        group.id = static_cast<std::uint32_t>(id);
        // No file ids are set here: a component's place in the vector is its file index, so the
        // order of the records matters.
        for (const InterfaceRecord& record : files) {
            group.fileNames.emplace_back();
            group.contents.push_back(EncodeInterface(record));
        }
    }
    // One counter runs through all three loops so that no two map groups share an id. With two
    // squares that have all three records, terrain takes 0 and 1, environments 2 and 3, locations
    // 4 and 5.
    std::uint32_t mapGroup = 0;
    for (const auto& [square, terrain] : content.terrain) {
        out.maps.push_back(OneFileGroup(mapGroup++, SquareName('m', square),
                                        EncodeTerrainSquare(terrain)));
    }
    for (const auto& [square, environment] : content.environments) {
        out.maps.push_back(OneFileGroup(mapGroup++, SquareName('e', square),
                                        EncodeEnvironment(environment)));
    }
    for (const auto& [square, locations] : content.locations) {
        PlannedGroup group =
            OneFileGroup(mapGroup++, SquareName('l', square), EncodeLocationFile(locations));
        // Of the three map groups of a square, only the locations are given a key.
        group.key = SquareKey(square);
        out.maps.push_back(std::move(group));
    }
    for (const auto& [id, model] : content.models) {
        std::vector<std::uint8_t> bytes = EncodeModel(model, ModelFormat::Ff);
        // An empty result means the model could not be encoded; stopping here names the model
        // instead of writing a group without data.
        if (bytes.empty()) {
            std::fprintf(stderr, "sampleworld: model %d does not encode\n", id);
            std::abort();
        }
        out.models.push_back(OneFileGroup(static_cast<std::uint32_t>(id), "", std::move(bytes)));
    }
    // Texture t is painted from sprite file SampleTextureSpriteFirstId + t.
    std::int32_t expected = 0;
    PlannedGroup& textures = out.textures.emplace_back();
    for (const auto& [id, record] : content.textures) {
        const auto sprite = content.textureSprites.find(id);
        // The sprites are appended by position, so texture ids must run from 0 without a gap for
        // the two to match. Ids 0, 1, 3 stop at 3, where 2 was expected.
        if (id != expected++ || sprite == content.textureSprites.end()) {
            std::fprintf(stderr, "sampleworld: texture %d is not painted in id order\n", id);
            std::abort();
        }
        out.textureSprites.push_back(sprite->second);
        textures.fileNames.emplace_back();
        textures.fileIds.push_back(static_cast<std::uint32_t>(id));
        textures.contents.push_back(EncodeTextureRecord(record));
    }
    for (const auto& [id, sprite] : content.sprites)
        out.sprites[static_cast<std::uint32_t>(id)] = sprite;
    out.worldMap = content.worldMap;
    for (const auto& [id, record] : content.soundEffects) {
        out.soundEffects.push_back(
            OneFileGroup(static_cast<std::uint32_t>(id), "", EncodeSoundEffect(record)));
    }
    // The encoding brings the archive's setup group with it, so it is skipped when there are no
    // instruments to set up.
    if (!content.instruments.empty()) out.musicSamples = MusicSampleGroups(content.instruments);
    if (!content.patches.empty()) out.musicPatches = MusicPatchGroups(content.patches);
    for (const SampleScript& script : content.scripts) {
        out.scripts.push_back(OneFileGroup(static_cast<std::uint32_t>(script.group), script.name,
                                           AssembleScriptOrDie(script.text)));
    }
    // The scripts come from a vector in the order the kinds added them, so they need sorting to
    // stand in id order.
    std::sort(out.scripts.begin(), out.scripts.end(),
              [](const PlannedGroup& a, const PlannedGroup& b) { return a.id < b.id; });
    return out;
}

LoadingCacheOptions SampleWorldCacheOptions() {
    // The chat's rank icons: the server's ranked lines show them.
    LoadingCacheOptions options;
    options.withRankIcons = true;
    return options;
}

bool BuildSampleWorldCache(SampleCache& cache, std::string& error) {
    // Tests and the local world each build it; the compression is most of
    // the time, so it is built once.
    static std::mutex mutex;
    static std::optional<SampleCache> built;
    // Fetched before the lock below: TheSampleWorld takes and releases its own mutex, so the two
    // are never held together.
    const std::shared_ptr<const SampleWorld> world = TheSampleWorld(error);
    if (!world) return false;
    const std::lock_guard lock(mutex);
    if (!built)
        built = BuildContentCache(EncodeSampleWorld(world->content), SampleWorldCacheOptions());
    // Copied while the lock is held; the caller may change its copy without touching the kept one.
    cache = *built;
    return true;
}

}  // namespace mrth::test
