/*
 * Gives tests two independent recorders, one for location placement and one for the other effects
 * of a world change. A test fills in the starting state, runs the code under test against the base
 * interfaces, then reads the public fields. Placement calls share one log, which keeps their order
 * relative to each other; the world changes go to separate lists and counters, so order between
 * different kinds is not kept. Nothing resets itself between steps: a test that reuses a recorder
 * has to clear it.
 */
#pragma once
// A world for tests and the fuzzer behind the client's placement and change
// seams: locations stand where a test puts them, placing and removing are
// recorded and change what stands, piles, triggers, sounds and entities are
// recorded.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tarnwick/morvith3/world/LocationPlacement.h"
#include "tarnwick/morvith3/world/WorldChangeServices.h"

namespace mrth::tarnwick::test {

using TileKey = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

class RecordingPlacement final : public LocationPlacement {
public:
    bool isLocModelReady(std::int32_t id, std::int32_t shape) override;
    LocRef addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                              std::int32_t y, std::int32_t id, std::int32_t rotation,
                              std::int32_t shape, std::int32_t animationOverride, Scene* scene,
                              CollisionMap& map, std::int32_t cycle) override;
    bool getLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                     PlacedLocation& out) override;
    void removeLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                        std::int32_t layer) override;
    void setAnimatedLocation(std::int32_t layer, bool second, std::int32_t id, std::int32_t shape,
                             std::int32_t rotation, std::int32_t plane, std::int32_t x,
                             std::int32_t y, std::int32_t sequence, std::int32_t cycle) override;

    // Puts a location on a tile as a region build would.
    void stand(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
               std::int32_t shape, std::int32_t rotation);

    // One location per key, so a tile can hold several as long as their layers differ.
    std::map<TileKey, PlacedLocation> standing;  // (plane, x, y, layer)
    std::set<std::int32_t> notReady;             // ids whose models are missing
    std::vector<std::string> log;                // "place ...", "remove ...", "animate ..."
};

class RecordingWorldChanges final : public WorldChangeServices {
public:
    struct Trigger {
        std::int32_t trigger = 0;
        std::int32_t id = 0;
        std::int32_t category = 0;
        bool operator==(const Trigger&) const = default;
    };

    // Appended in call order, so a test can compare the sequence as well as the values.
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override {
        triggers.push_back({trigger, id, category});
    }
    // Says yes for every location type, whatever the type holds.
    bool notifies(const LocType&) override { return true; }
    void setScriptActiveCoord(std::int32_t coord) override { activeCoord = coord; }
    // Shares activeCoord with setScriptActiveCoord, so the last call of either kind wins. The item
    // itself is not recorded.
    void setScriptActiveGroundItem(std::int32_t coord,
                                   const std::shared_ptr<GroundItem>&) override {
        activeCoord = coord;
    }
    // Once MaxQueuedSounds requests are held, the next is refused and not recorded. Nothing here
    // drains the list, so a test must clear it to make room again.
    bool queueAreaSound(const AreaSoundRequest& request) override {
        if (sounds.size() >= MaxQueuedSounds) return false;
        sounds.push_back(request);
        return true;
    }
    // Keyed by x and y without the plane: a later pile on the same x and y replaces the earlier
    // one.
    void addItemPile(const GroundItemPile& pile) override { piles[{pile.x, pile.y}] = pile; }
    // The count goes up for each call, even when no pile was there to erase, so it counts requests
    // and not piles.
    void removeItemPile(std::int32_t, std::int32_t x, std::int32_t y) override {
        piles.erase({x, y});
        ++pilesRemoved;
    }
    // Just counted: the renderable is neither kept nor looked at.
    void addEntity(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   Renderable&) override {
        ++entitiesAdded;
    }
    void addMapFunctionIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        ++iconsAdded;
    }

    std::vector<Trigger> triggers;
    // Stays -1 until a script coordinate is first set.
    std::int32_t activeCoord = -1;
    std::vector<AreaSoundRequest> sounds;
    std::map<std::pair<std::int32_t, std::int32_t>, GroundItemPile> piles;
    std::int32_t pilesRemoved = 0;
    std::int32_t entitiesAdded = 0;
    std::int32_t iconsAdded = 0;
};

}  // namespace mrth::tarnwick::test
