/*
 * Lets op tests run short assembled scripts against a world whose state is plain maps and fields
 * that a test sets and reads directly. The rig hands the world to the script host and installs the
 * op groups, so an op's queries arrive at the overrides here and are answered from those maps.
 * Tiles are local to a fixed region base, which the rig also uses to compute the packed
 * coordinates a test expects. Definitions live in shared stores outside the world, and the rig
 * empties them when it is destroyed.
 */
#pragma once
// The world-object and menu-entry op tests' rig: a recorded world (NPCs,
// players, locations, ground items, the hovered tile) with a real menu,
// and the script rig with those groups installed.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptWorldOps.h"
#include "tarnwick/morvith3/script/ScriptWorldServices.h"

namespace mrth::test {

// Searches for locations and items report a miss by -1, 0 or an empty reference. Most actor reads
// use at() instead and throw for an empty slot, so an op that skips its hasActor check shows up as
// an exception; npcType is the exception and returns null.
class RecordedWorld final : public tarnwick::ScriptWorldServices {
public:
    static constexpr std::int32_t BaseX = 3136;
    static constexpr std::int32_t BaseY = 3200;

    // One shape for both kinds of actor. Tests fill it by position, so reordering the fields
    // changes what their initializers mean.
    struct Actor {
        std::string name;
        std::shared_ptr<const tarnwick::NpcType> type;
        std::int32_t addTimeId = -1;
        // Local x and y of each step, without a level.
        std::vector<std::pair<std::int32_t, std::int32_t>> path;
        std::string overhead;
        std::int32_t overheadCycles = 0;
    };
    using Tile = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    using ItemList = std::vector<std::shared_ptr<tarnwick::ScriptGroundItem>>;

    RecordedWorld() : menu(menuHost, nullptr, {}, 0) {}

    tarnwick::MiniMenu* miniMenu() override { return &menu; }
    void setOpenMenuOnClick(bool on) override { openMenuOnClick = on; }
    std::int32_t regionBaseX() const override { return BaseX; }
    std::int32_t regionBaseY() const override { return BaseY; }
    std::int32_t currentLevel() const override { return level; }
    std::int32_t currentCycle() const override { return cycle; }
    // Ignores the tile, so the lift is the same everywhere: level 1 with a lift of 1 gives 2.
    std::int32_t bridgeAdjustedLevel(std::int32_t plane, std::int32_t,
                                     std::int32_t) const override {
        return plane + bridgeLift;
    }
    // All four values must match; another id on the same tile is a miss. The result is the stored
    // layer.
    std::int32_t findLocationLayer(std::int32_t plane, std::int32_t x, std::int32_t y,
                                   std::int32_t id) const override {
        const auto found = locations.find({plane, x, y, id});
        return found == locations.end() ? -1 : found->second;
    }
    // Writes both outputs even when it returns false. Only x decides, and the initial -1 means
    // that no tile is hovered.
    bool hoveredTile(std::int32_t& x, std::int32_t& y) const override {
        x = hovered.first;
        y = hovered.second;
        return x >= 0;
    }
    bool hasActor(ActorKind kind, std::int32_t slot) const override {
        return table(kind).count(slot) != 0;
    }
    std::int32_t localPlayerIndex() const override { return localPlayer; }
    std::string actorName(ActorKind kind, std::int32_t slot) const override {
        return table(kind).at(slot).name;
    }
    std::shared_ptr<const tarnwick::NpcType> npcType(std::int32_t slot) const override {
        const auto found = npcs.find(slot);
        return found == npcs.end() ? nullptr : found->second.type;
    }
    // The suffix sets this name apart from actorName, so a test can tell which of the two an op
    // asked for.
    std::string npcMenuName(std::int32_t slot) const override {
        return npcs.at(slot).name + " (menu)";
    }
    std::int32_t npcAddTimeId(std::int32_t slot) const override { return npcs.at(slot).addTimeId; }
    // Fixed, and the expected text of the name-with-level case is built with the same 30.
    std::int32_t localCombatLevel() const override { return 30; }
    std::int32_t pathLength(ActorKind kind, std::int32_t slot) const override {
        return static_cast<std::int32_t>(table(kind).at(slot).path.size());
    }
    // Does no range check of its own: a step at or past the path's end throws from at(), and so
    // does a negative one, which becomes a huge size_t. The op has to compare the step with
    // pathLength first.
    bool pathStep(ActorKind kind, std::int32_t slot, std::int32_t step, std::int32_t& x,
                  std::int32_t& y) const override {
        const auto& path = table(kind).at(slot).path;
        x = path.at(static_cast<std::size_t>(step)).first;
        y = path.at(static_cast<std::size_t>(step)).second;
        return true;
    }
    void setOverheadText(ActorKind kind, std::int32_t slot, const std::string& text,
                         std::int32_t cycles) override {
        // Picks the map here because table() gives only const access. With at(), text for a
        // missing actor throws instead of creating one.
        Actor& actor = kind == ActorKind::Npc ? npcs.at(slot) : players.at(slot);
        actor.overhead = text;
        actor.overheadCycles = cycles;
    }
    std::int32_t groundItemCount(std::int32_t plane, std::int32_t x,
                                 std::int32_t y) const override {
        const auto found = items.find({plane, x, y});
        return found == items.end() ? 0 : static_cast<std::int32_t>(found->second.size());
    }
    tarnwick::GroundItemRef groundItemAt(std::int32_t plane, std::int32_t x, std::int32_t y,
                                         std::int32_t index) const override {
        const auto found = items.find({plane, x, y});
        // The negative check comes before the cast, which would turn -1 into a huge index.
        if (found == items.end() || index < 0 ||
            static_cast<std::size_t>(index) >= found->second.size())
            return {};
        return found->second[static_cast<std::size_t>(index)];
    }
    // Returns the first match in list order, and quantity -1 matches any amount. With items of 2
    // and then 40 under one id, -1 finds the 2 and 40 finds the second.
    tarnwick::GroundItemRef findGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                                           std::int32_t id, std::int32_t quantity) const override {
        const auto found = items.find({plane, x, y});
        if (found == items.end()) return {};
        for (const auto& item : found->second)
            if (item->id == id && (quantity == -1 || item->quantity == quantity)) return item;
        return {};
    }
    bool readGroundItem(const tarnwick::GroundItemRef& ref,
                        tarnwick::ScriptGroundItem& out) const override {
        // The lock keeps the item alive while it is copied. The cast is unchecked, so the
        // reference must come from an item of this world. An expired one returns false and leaves
        // the output as it was.
        const auto held = std::static_pointer_cast<const tarnwick::ScriptGroundItem>(ref.lock());
        if (!held) return false;
        out = *held;
        return true;
    }

    // Adds an entry as the menu's next one.
    void addEntry(const char* option, const tarnwick::MiniMenuTarget& target,
                  std::int32_t opcode = tarnwick::MiniMenu::OpWalk, std::int32_t param1 = 0,
                  std::int32_t param2 = 0) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(menu.add(option, target, opcode, false, 0, param1, param2, 0));
    }

    std::map<std::int32_t, Actor> npcs;
    std::map<std::int32_t, Actor> players;
    std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>, std::int32_t>
        locations;
    // Items of a tile in pick order; the index ops and the search by id both depend on it.
    std::map<Tile, ItemList> items;
    std::pair<std::int32_t, std::int32_t> hovered{-1, -1};
    std::int32_t level = 0;
    std::int32_t bridgeLift = 0;
    std::int32_t cycle = 0;
    std::int32_t localPlayer = -1;
    bool openMenuOnClick = false;
    // Must stay declared before the menu, whose constructor receives it; members are built in
    // declaration order.
    tarnwick::MiniMenuHost menuHost;
    tarnwick::MiniMenu menu;

private:
    // Anything that is not an NPC is looked up among the players.
    const std::map<std::int32_t, Actor>& table(ActorKind kind) const {
        return kind == ActorKind::Npc ? npcs : players;
    }
};

// The base class builds the VM and host first, so the constructor body can connect the world and
// install the ops on them.
class WorldOpsRig : public ScriptRig {
public:
    WorldOpsRig() {
        host.world = &world;
        tarnwick::ScriptWorldOps::install(vm);
        tarnwick::installClientAndGameStateOps(vm);
    }
    // The stores are not members of the rig, so without this the definitions of one test would
    // still be found by the next.
    ~WorldOpsRig() {
        tarnwick::npcTypeStore().cache().clear();
        tarnwick::locTypeStore().cache().clear();
        tarnwick::objTypeStore().cache().clear();
    }
    // Runs the assembled lines (a return is added).
    void runLines(const std::string& lines) { runText(lines + "return"); }

    // Each helper ends its line, so results can be joined with +: pushInt(1) + op(6756) is the two
    // lines "push_int 1" and "op 6756 0".
    static std::string op(std::int32_t opcode) { return "op " + std::to_string(opcode) + " 0\n"; }
    static std::string pushInt(std::int32_t value) {
        return "push_int " + std::to_string(value) + "\n";
    }
    // The text goes between the quotes unescaped, so it should hold no quote or line break.
    static std::string pushText(const std::string& text) {
        return "push_string \"" + text + "\"\n";
    }
    // A packed coordinate of local tile (x, y).
    static std::int32_t local(std::int32_t level, std::int32_t x, std::int32_t y) {
        // Level from bit 28, x from bit 14, y below. Level 1 and tile (11, 20) give 1 << 28 | 3147
        // << 14 | 3220 = 319999124.
        return level << 28 | (x + RecordedWorld::BaseX) << 14 | (y + RecordedWorld::BaseY);
    }

    RecordedWorld world;
};

}  // namespace mrth::test
