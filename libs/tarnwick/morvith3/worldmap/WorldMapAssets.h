#pragma once
// What the world map hands an area for drawing, and the id sets its view
// keeps. Label fonts are keyed by label size id (0, 1, 2: WorldMapLabelSize);
// map-scene sprites by map-scene id, where an id past the set or a null
// entry draws nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace mrth::tarnwick {

class Font;
class IndexedSprite;

using WorldMapFonts = std::map<std::int32_t, std::shared_ptr<const Font>>;
using MapSceneSprites = std::vector<std::shared_ptr<IndexedSprite>>;
// Map element definition ids (hidden ones, flashing ones).
using MapElementIdSet = std::set<std::int32_t>;

}  // namespace mrth::tarnwick
