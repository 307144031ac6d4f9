// The sample world's records as seeds of the definition, model, map,
// texture, interface, sprite and script fuzzers: what the local world
// serves reaches the decoders as they meet it, beside the builder's own
// samples.
#include "fuzzseeds/SampleWorldSeeds.h"

#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ConfigFuzzSeeds.h"
#include "cachebuilder/ScriptAssembler.h"
#include "sampleworld/SampleWorld.h"

namespace mrth::test {
namespace {

// Builds the world on the first call and keeps it in a static for the rest of the process, so the
// returned reference stays valid. A failed build ends the process with status 1, so callers need
// no null check. The error text is filled by that first call alone.
const SampleWorldContent& Content() {
    std::string error;
    static const std::shared_ptr<const SampleWorld> world = TheSampleWorld(error);
    if (!world) {
        std::fprintf(stderr, "fuzzseeds: the sample world does not build: %s\n", error.c_str());
        std::exit(1);
    }
    return world->content;
}

// Puts the target's number in front of each encoded record as the selector. The map yields ids in
// ascending order, which keeps the seed order stable; the id itself is not written.
template <class Record, class Encode>
void AddRecords(SeedSet& seeds, ConfigFuzzTarget target, const std::map<std::int32_t, Record>& records,
                Encode encode) {
    for (const auto& [id, record] : records)
        seeds.Add(static_cast<std::uint8_t>(target), encode(record));
}

}  // namespace

void AddSampleWorldDefinitions(SeedSet& seeds) {
    const SampleDefinitions& definitions = Content().definitions;
    // Each map must be paired with its own target and encoder: a wrong target still compiles, and
    // would send the bytes to another decoder.
    AddRecords(seeds, ConfigFuzzTarget::LocType, definitions.locTypes, EncodeLocType);
    AddRecords(seeds, ConfigFuzzTarget::NpcType, definitions.npcTypes, EncodeNpcType);
    AddRecords(seeds, ConfigFuzzTarget::ObjType, definitions.objTypes, EncodeObjType);
    AddRecords(seeds, ConfigFuzzTarget::IdentKit, definitions.identKits, EncodeIdentKit);
    AddRecords(seeds, ConfigFuzzTarget::SeqType, definitions.seqTypes, EncodeSeqType);
    AddRecords(seeds, ConfigFuzzTarget::FloorUnderlay, definitions.underlays, EncodeFloorUnderlay);
    AddRecords(seeds, ConfigFuzzTarget::FloorOverlay, definitions.overlays, EncodeFloorOverlay);
}

void AddSampleWorldModels(SeedSet& seeds) {
    // Models are written in the Ff format alone.
    for (const auto& [id, model] : Content().models) seeds.AddRaw(EncodeModel(model, ModelFormat::Ff));
}

void AddSampleWorldTerrain(SeedSet& seeds) {
    // Whole squares at a square's region origin, and the environments.
    for (const auto& [square, terrain] : Content().terrain)
        seeds.AddBehind({0, 1, 1, 0, 0, 0, 0, 0}, EncodeTerrainSquare(terrain));
    // The first header byte is 2 here and 0 for the squares above; the other seven are the same.
    for (const auto& [square, environment] : Content().environments)
        seeds.AddBehind({2, 1, 1, 0, 0, 0, 0, 0}, EncodeEnvironment(environment));
}

void AddSampleWorldLocations(SeedSet& seeds) {
    for (const auto& [square, locations] : Content().locations)
        seeds.AddBehind({0, 1, 1, 0, 0, 0, 0, 0}, EncodeLocationFile(locations));
}

void AddSampleWorldTextures(SeedSet& seeds) {
    for (const auto& [id, texture] : Content().textures) seeds.AddRaw(EncodeTextureRecord(texture));
}

void AddSampleWorldInterfaces(SeedSet& seeds) {
    // An interface holds several records, and each becomes a seed of its own.
    for (const auto& [id, files] : Content().interfaces) {
        for (const InterfaceRecord& record : files) seeds.AddRaw(EncodeInterface(record));
    }
}

void AddSampleWorldSprites(SeedSet& seeds) {
    constexpr std::uint8_t FirstSpritePath = 0;
    for (const auto& [id, sprite] : Content().sprites)
        seeds.Add(FirstSpritePath, EncodeSpriteArchive(sprite));
}

void AddSampleWorldScripts(SeedSet& seeds) {
    for (const SampleScript& script : Content().scripts)
        seeds.AddRaw(AssembleScriptOrDie(script.text));
}

SeedSet ConfigSeeds() {
    SeedSet seeds;
    // The builder's seeds go in as they are, with no selector added, unlike the definitions below,
    // which get theirs in AddRecords. Moving is fine because the loop owns the temporary list.
    for (std::vector<std::uint8_t>& seed : BuildConfigFuzzSeeds()) seeds.AddRaw(std::move(seed));
    AddSampleWorldDefinitions(seeds);
    return seeds;
}

}  // namespace mrth::test
