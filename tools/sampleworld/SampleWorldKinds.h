#pragma once
// The kinds of content the sample world is made of, one source file each.
// Each adds its records to the content from the map; a kind may use the
// records of the kinds before it (SampleWorld.cpp runs them in order). A
// new kind adds its function here and its line to that list.

#include "sampleworld/RegionMap.h"
#include "sampleworld/SampleWorldContent.h"

namespace mrth::test {

// SampleTextures.cpp: grass, dirt, water, wood, thatch and stone, painted
// in code as 128 x 128 palette sprites, with their texture records.
void AddSampleTextures(const RegionMap& map, SampleWorldContent& content);
// SampleTerrain.cpp: the floor definitions and the four squares' terrain.
void AddSampleTerrain(const RegionMap& map, SampleWorldContent& content);
// SampleScenery.cpp: trees, pines, rocks, the well, fences and houses: their
// location types and placements (their models: SampleSceneryModels.cpp).
void AddSampleScenery(const RegionMap& map, SampleWorldContent& content);
// SampleBodies.cpp: the identity kits of body parts 0 to 6, their limb
// models, the frame skeleton, the stand and walk frames and the stand,
// turn and walk sequences.
void AddSampleBodies(const RegionMap& map, SampleWorldContent& content);
// SampleCharacters.cpp: the villager.
void AddSampleCharacters(const RegionMap& map, SampleWorldContent& content);
// SampleObjects.cpp: coins with their stack looks, bread and a log.
void AddSampleObjects(const RegionMap& map, SampleWorldContent& content);
// SampleInterfaces.cpp: the interfaces the game server opens.
void AddSampleInterfaces(const RegionMap& map, SampleWorldContent& content);
// SamplePanels.cpp: the panels of the side panel's third tab (friends, the
// trading post, the hiscores), their scripts and the tab's icon.
void AddSamplePanels(const RegionMap& map, SampleWorldContent& content);
// SampleSounds.cpp: the sound effects the game server and the interfaces
// play, and the instrument samples of the music patches.
void AddSampleSounds(const RegionMap& map, SampleWorldContent& content);
// SampleWorldMap.cpp: the world map of the region, from the terrain and
// locations made before it.
void AddSampleWorldMap(const RegionMap& map, SampleWorldContent& content);
// SampleWorldMapWindow.cpp: the world-map window and its hover script.
void AddSampleWorldMapWindow(const RegionMap& map, SampleWorldContent& content);
// SampleHighlights.cpp: the highlight button's interface and scripts.
void AddSampleHighlights(const RegionMap& map, SampleWorldContent& content);

}  // namespace mrth::test
