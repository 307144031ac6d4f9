#pragma once
// What the sample world holds, record by record, before it is encoded:
// each kind of content (SampleWorld.cpp lists them) adds its records here,
// as the field-level descriptions of tools/cachebuilder, and the cache is
// written from them by the builder's encoders alone.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/AnimFileWriter.h"
#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/ModelRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleScripts.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/TerrainRecord.h"
#include "cachebuilder/TextureRecordWriter.h"
#include "cachebuilder/WorldMapContent.h"

namespace mrth::test {

// A map square by its square x and y (SampleRegion.h).
using SquareId = std::pair<std::int32_t, std::int32_t>;

struct SampleWorldContent {
    // The config archive's records, by group.
    SampleDefinitions definitions;
    // The models archive: file 0 of each group, in the FF FF format.
    std::map<std::int32_t, ModelRecord> models;
    // By texture id: the record and the sprite it is painted from.
    std::map<std::int32_t, TextureRecord> textures;
    std::map<std::int32_t, SpriteArchiveLayout> textureSprites;
    // The animations archive: frame sets by group, frames by file id; the
    // skeletons archive: file 0 of each group.
    std::map<std::int32_t, std::map<std::int32_t, FrameRecord>> frameSets;
    std::map<std::int32_t, SkeletonRecord> skeletons;
    // The interface archive: an interface's components, file by file.
    std::map<std::int32_t, std::vector<InterfaceRecord>> interfaces;
    // The sprite archive's groups the interfaces draw (file 0 each).
    std::map<std::int32_t, SpriteArchiveLayout> sprites;
    // The scripts archive, in assembler text.
    std::vector<SampleScript> scripts;
    // The maps archive: each square's terrain, environment (its sky colour
    // and fog) and placed locations (square-local tiles).
    std::map<SquareId, TerrainSquare> terrain;
    std::map<SquareId, EnvironmentRecord> environments;
    std::map<SquareId, std::vector<PlacedLocation>> locations;
    // The world map archives (18, 19 and 20).
    WorldMapArchives worldMap;
    // The sound-effect archive: file 0 of each group.
    std::map<std::int32_t, SoundEffectRecord> soundEffects;
    // The music-sample archive's instruments, each file 0 of its group;
    // the archive's setup (group 0) comes with their encoding.
    std::vector<SampleInstrument> instruments;
    // The music-patch archive's patches, each file 0 of the group of its
    // number.
    std::vector<SamplePatch> patches;
};

}  // namespace mrth::test
