#pragma once
// What zone updates, location changes, ground-item piles and the projectile
// and spot-animation walks call of the rest of the game: the script
// triggers and their active subjects, the minimap's icons, area sounds,
// highlights, and the scene's item piles and moving entities.
//
// The bodies here do nothing: no script runs, no icon, sound, pile or
// highlight is shown. The client's answer is ClientWorldChanges; tests
// record the calls. Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"

namespace mrth::tarnwick {

class Renderable;
struct GroundItem;
struct GroundItemHighlight;

// One queued area sound: position is x << 16 | y << 8 | radius.
struct AreaSoundRequest {
    std::int32_t id = 0;
    std::int32_t loops = 0;
    std::int32_t delay = 0;
    std::int32_t position = 0;
};

// The three items a pile shows; null where absent.
struct GroundItemPile {
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
    std::shared_ptr<GroundItem> top;
    std::shared_ptr<GroundItem> middle;
    std::shared_ptr<GroundItem> bottom;
    std::shared_ptr<const GroundItemHighlight> highlight;
};

class WorldChangeServices {
public:
    static constexpr std::int32_t TriggerLocationAdded = 37;
    static constexpr std::int32_t TriggerLocationRemoved = 38;
    static constexpr std::int32_t TriggerGroundItemAdded = 39;
    static constexpr std::int32_t TriggerGroundItemRemoved = 40;
    static constexpr std::int32_t TriggerGroundItemPile = 45;
    static constexpr std::int32_t TriggerGroundItemQuantity = 46;
    static constexpr std::int32_t MaxQueuedSounds = SoundEffectQueue::Capacity;

    virtual ~WorldChangeServices() = default;

    // The subject the next triggered script reads.
    virtual void setScriptActiveLocation(const LocRef&) {}
    // Packed world coordinate; the item too when one is named.
    virtual void setScriptActiveGroundItem(std::int32_t /*coord*/,
                                           const std::shared_ptr<GroundItem>&) {}
    virtual void setScriptActiveCoord(std::int32_t /*coord*/) {}
    // runTriggerScript (trigger, id, category).
    virtual void runTriggerScript(std::int32_t, std::int32_t, std::int32_t) {}

    // Whether the location type asks for triggers 37 and 38.
    virtual bool notifies(const LocType&) { return false; }
    // The layer's highlight hook for a placed interactable location.
    virtual void applyLocationHighlight(const LocRef&) {}
    // HighlightStore::applyToGroundItem for a new ground item at its world
    // tile, before it joins the tile.
    virtual void applyGroundItemHighlight(const std::shared_ptr<GroundItem>&,
                                          std::int32_t /*coord*/) {}
    // HighlightStore::applyToTile for one tile of a built region.
    virtual void applyTileHighlight(std::int32_t /*plane*/, std::int32_t /*x*/,
                                    std::int32_t /*y*/) {}
    // HighlightStore::reapplyInstanced: an instanced region's template
    // squares.
    virtual void applyInstancedHighlights() {}

    // The minimap's icon of a placed or removed location's map element.
    virtual void addMapFunctionIcon(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/,
                                    std::int32_t /*mapElement*/) {}
    virtual void removeMapFunctionIcon(const LocType&, std::int32_t /*plane*/, std::int32_t /*x*/,
                                       std::int32_t /*y*/) {}
    // An AreaSoundEmitter for a placed location with an area sound.
    virtual void addAreaSoundEmitter(const LocRef&) {}
    // The sound-effect queue; false when it holds MaxQueuedSounds.
    virtual bool queueAreaSound(const AreaSoundRequest&) { return true; }

    // Scene::addItemPile and Scene::removeItemPile.
    virtual void addItemPile(const GroundItemPile&) {}
    virtual void removeItemPile(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
    // Scene::addEntity for one frame: a moving entity at a fine position.
    virtual void addEntity(std::int32_t /*plane*/, std::int32_t /*x*/, std::int32_t /*y*/,
                           std::int32_t /*height*/, std::int32_t /*yaw*/, Renderable&) {}
};

}  // namespace mrth::tarnwick
