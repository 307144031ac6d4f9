// The sample world's sounds: the chime the game server plays once the
// region has loaded and the click its buttons will play, the project's
// effects of the builder (SampleSoundEffects.h); the plucked tone and the
// pad, its instrument samples (SampleInstruments.h); the patches its
// songs play (SamplePatches.h), over those samples and the lead tone and
// drips among the effects; and two locations that only sound, a bell
// beside the arrival tile and the well's water, as ground decorations.
#include <cstdio>
#include <cstdlib>

#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "sampleworld/ModelBuilder.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
constexpr std::int32_t SoundLocShape = 22;
constexpr std::int32_t SoundSquareSide = 64;

// A speck at ground level facing down: the scene places the location, and
// no camera above the ground sees it.
ModelRecord SoundMarkModel() {
    ModelBuilder model;
    FaceStyle style;
    style.colour = RgbToHsl(0x808080);
    style.flat = true;
    const std::int32_t a = model.vertex(-4, 0, -4);
    const std::int32_t b = model.vertex(4, 0, -4);
    const std::int32_t c = model.vertex(0, 0, 4);
    model.triangleOutward(a, b, c, Point3{0, -16, 0}, style);
    return model.record();
}

LocTypeRecord SoundOnlyLoc(const char* name) {
    LocTypeRecord loc;
    loc.name = name;
    loc.models = std::vector<LocTypeRecord::ShapedModel>{
        {static_cast<std::uint16_t>(Ids::SoundLoc::Mark), SoundLocShape}};
    loc.noCollision = true;
    loc.interactive = 0;
    return loc;
}

// The first free tile (no mark) from x eastwards on row y.
std::int32_t FreeSoundTileFrom(const RegionMap& map, std::int32_t x, std::int32_t y) {
    for (; x < RegionMap::Side; ++x) {
        if (map.at(x, y).mark == RegionMark::None) return x;
    }
    std::fprintf(stderr, "sampleworld: no free tile for a sound on row %d\n", y);
    std::abort();
}

void PlaceSoundLoc(SampleWorldContent& content, std::int32_t loc, std::int32_t x, std::int32_t y) {
    const std::int32_t worldX = SampleRegionBaseX + x;
    const std::int32_t worldY = SampleRegionBaseY + y;
    PlacedLocation placed;
    placed.id = loc;
    placed.x = worldX % SoundSquareSide;
    placed.y = worldY % SoundSquareSide;
    placed.shape = SoundLocShape;
    content.locations[{worldX / SoundSquareSide, worldY / SoundSquareSide}].push_back(placed);
}

void AddSoundLocations(const RegionMap& map, SampleWorldContent& content) {
    using SoundLoc = Ids::SoundLoc;
    content.models[SoundLoc::Mark] = SoundMarkModel();
    auto& locs = content.definitions.locTypes;
    LocTypeRecord& bell = locs[SoundLoc::Bell] = SoundOnlyLoc("Bell");
    bell.ambientSound = LocTypeRecord::AmbientSound{
        static_cast<std::uint16_t>(Ids::Sound::BellLoop), SoundLoc::BellRange};
    LocTypeRecord& water = locs[SoundLoc::WellWater] = SoundOnlyLoc("Well water");
    LocTypeRecord::AmbientSounds drips;
    drips.valueA = SoundLoc::WaterMinDelay;
    drips.valueB = SoundLoc::WaterMaxDelay;
    drips.range = SoundLoc::WaterRange;
    drips.ids = {static_cast<std::uint16_t>(Ids::Sound::HighDrip),
                 static_cast<std::uint16_t>(Ids::Sound::LowDrip)};
    water.ambientSounds = drips;

    const RegionMap::Placement* start = map.first(RegionMark::Start);
    const RegionMap::Placement* well = map.first(RegionMark::Well);
    if (start == nullptr || well == nullptr) {
        std::fprintf(stderr, "sampleworld: the region lacks its arrival tile or its well\n");
        std::abort();
    }
    PlaceSoundLoc(content, SoundLoc::Bell, FreeSoundTileFrom(map, start->x + 1, start->y),
                  start->y);
    // Beside the well: its own tiles hold the well's location.
    PlaceSoundLoc(content, SoundLoc::WellWater,
                  FreeSoundTileFrom(map, well->x + well->sizeX, well->y), well->y);
}

}  // namespace

void AddSampleSounds(const RegionMap& map, SampleWorldContent& content) {
    using Sound = Ids::Sound;
    for (const std::int32_t id :
         {Sound::Chime, Sound::Click, Sound::BellLoop, Sound::HighDrip, Sound::LowDrip,
          Sound::LeadTone})
        content.soundEffects[id] = FindSampleSoundEffect(id)->record;
    using MusicSample = Ids::MusicSample;
    for (const std::int32_t id : {MusicSample::Pluck, MusicSample::Pad})
        content.instruments.push_back(*FindSampleInstrument(id));
    content.patches = SamplePatches();
    AddSoundLocations(map, content);
}

}  // namespace mrth::test
