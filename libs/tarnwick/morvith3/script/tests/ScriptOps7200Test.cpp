// Ops 7200-7214 through assembled scripts over a real tile slot grid and
// recorded actors, and the routing of the world-map and minimap ops.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/script/ScriptOps7200.h"

namespace mrth::tarnwick {
namespace {

// Map coordinates of the region's south-west tile. Local tiles are offsets from it, and the tests
// below treat BaseX + 104 as the first column outside.
constexpr std::int32_t BaseX = 3136;
constexpr std::int32_t BaseY = 3200;

// Packs a coordinate with y in the low 14 bits, x in the next 14 and the level from bit 28. Level
// 0, x 3139, y 3204 gives 3139 * 16384 + 3204 = 51432580.
std::int32_t Packed(std::int32_t level, std::int32_t x, std::int32_t y) {
    return level << 28 | x << 14 | y;
}

// Keeps actor attachments in plain maps but uses the real slot table and tile grid, so the tests
// can check which slots are live after each op.
class GridAttachments final : public ScriptAttachmentServices {
public:
    using Key = std::pair<ActorKind, std::int32_t>;

    TileSlotGrid* tileSlotGrid() override { return &grid; }
    bool hasActor(ActorKind kind, std::int32_t index) const override {
        return actors.count({kind, index}) != 0;
    }
    // Gives -1 both for an actor without attachments and for an unknown key. It searches with
    // find, so a lookup adds no entries.
    std::int32_t findActorSlot(ActorKind kind, std::int32_t index,
                               std::int32_t key) const override {
        const auto map = maps.find({kind, index});
        if (map == maps.end()) return -1;
        const auto found = map->second.find(key);
        return found == map->second.end() ? -1 : found->second;
    }
    // A second call with the same key overwrites the slot number. The map only holds numbers, so
    // the old slot has to be freed by the caller.
    void setActorSlot(ActorKind kind, std::int32_t index, std::int32_t key,
                      std::int32_t slot) override {
        maps[{kind, index}][key] = slot;
    }
    // Forgets the key only and leaves the slot itself alone. For an actor without a map this
    // creates an empty one, and a lookup on it still gives -1.
    void removeActorSlot(ActorKind kind, std::int32_t index, std::int32_t key) override {
        maps[{kind, index}].erase(key);
    }
    bool toLocalTile(std::int32_t coord, std::int32_t& level, std::int32_t& x,
                     std::int32_t& y) const override {
        // Undoes Packed and subtracts the region's base: BaseX + 3, BaseY + 4 becomes 3, 4, and
        // BaseX - 1 becomes -1, which is out of the region. The outputs are written even when the
        // result is false.
        level = coord >> 28 & 3;
        x = (coord >> 14 & 0x3FFF) - BaseX;
        y = (coord & 0x3FFF) - BaseY;
        return TileSlotGrid::inRegion(level, x, y);
    }
    bool worldMapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        // Returning false tells the op group that nobody took the opcode, and the script then ends
        // with code 2. Nothing is recorded in that case.
        if (!mapOps) return false;
        routed.push_back(opcode);
        // Pushes the VM's active element so a test can see that the hook was given the running VM
        // and its current state.
        vm.pushInt(vm.activeMapElement);
        result = ScriptOpResult::Continue;
        return true;
    }
    bool minimapOp(ScriptVM&, std::int32_t opcode, ScriptOpResult& result) override {
        if (!mapOps) return false;
        routed.push_back(opcode);
        result = ScriptOpResult::Continue;
        return true;
    }

    // The grid is built on the slot table and must be declared after it.
    SlotTable slots;
    TileSlotGrid grid{slots};
    std::set<Key> actors;
    std::map<Key, std::map<std::int32_t, std::int32_t>> maps;
    bool mapOps = false;
    // Both map hooks append here, so the vector shows the order in which opcodes arrived across
    // the two.
    std::vector<std::int32_t> routed;
};

class ScriptOps7200Test : public ::testing::Test {
protected:
    // Npc 12 and player 7 are the only actors that exist. Any other index stands for an actor slot
    // that is empty.
    ScriptOps7200Test() {
        ScriptOps7200::install(rig.vm);
        rig.host.attachments = &world;
        world.actors.insert({ScriptAttachmentServices::ActorKind::Npc, 12});
        world.actors.insert({ScriptAttachmentServices::ActorKind::Player, 7});
    }
    // Runs text and gives the int stack; the run must not fail.
    std::vector<std::int32_t> run(const std::string& text) {
        // The check on the status is not fatal, so callers that need a value read it with at(0).
        // On an empty stack that throws and fails the test instead of reading past the end.
        rig.runText(text + "\nreturn");
        EXPECT_EQ(rig.vm.status.Code(), 0) << text << ": " << rig.vm.status.Message();
        return rig.ints();
    }
    // The five ints of an attach.
    static std::string attachArgs(std::int32_t key, std::int32_t stage, std::int32_t width,
                                  std::int32_t height) {
        return "push_int " + std::to_string(key) + "\npush_int " + std::to_string(stage) +
               "\npush_int " + std::to_string(width) + "\npush_int " + std::to_string(height) +
               "\npush_int 99\n";
    }
    static std::string coordArg(std::int32_t level, std::int32_t x, std::int32_t y) {
        return "push_int " + std::to_string(Packed(level, x, y)) + "\n";
    }

    test::ScriptRig rig;
    GridAttachments world;
};

// Runs the same steps for npcs and players. Attach, find and remove lie five opcodes apart: 7200,
// 7205, 7210 for npcs and 7203, 7208, 7213 for players.
TEST_F(ScriptOps7200Test, ActorAttachSetsTheRootAndReattachFreesTheOldSlot) {
    struct Case {
        const char* name;
        std::int32_t opcode;
        bool player;
    };
    const Case cases[] = {{"npc", 7200, false}, {"player", 7203, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other kind is set to -1, so an op that looked at the wrong active actor would give
        // -1 instead of a slot.
        rig.vm.activeNpc = c.player ? -1 : 12;
        rig.vm.activePlayer = c.player ? 7 : -1;
        const std::string op = "op " + std::to_string(c.opcode) + " 0";
        const std::int32_t first = run(attachArgs(5, 2, 40, 30) + op).at(0);
        ASSERT_GE(first, 0);
        const ComponentHandle& root = world.slots.root(first);
        ASSERT_TRUE(root);
        // The root component takes the slot number as its id, so scripts can address it with the
        // value the attach returned.
        EXPECT_EQ(root->id, first);
        EXPECT_EQ(root->type, Component::TypeLayer);
        EXPECT_TRUE(root->detached && root->newFormat);
        EXPECT_EQ(root->parentId, -1);
        EXPECT_EQ(root->rawWidth, 40);
        EXPECT_EQ(root->rawHeight, 30);
        EXPECT_EQ(root->overlayStage, 2);
        // Another slot is live: the old slot is the only free one and comes back.
        const std::int32_t other = run(attachArgs(6, 0, 1, 1) + op).at(0);
        // Key 5 is attached again. Getting the same number back proves the old slot was freed
        // before the new one was taken; in the opposite order the number would be a different one.
        EXPECT_EQ(run(attachArgs(5, 1, 8, 9) + op), (std::vector<std::int32_t>{first}));
        // The stage was 2 before and is 1 now, so the slot holds the new root and not the old one.
        EXPECT_EQ(world.slots.root(first)->overlayStage, 1);

        const std::string find = "op " + std::to_string(c.opcode + 5) + " 0";
        const std::string remove = "op " + std::to_string(c.opcode + 10) + " 0";
        EXPECT_EQ(run("push_int 6\n" + find), (std::vector<std::int32_t>{other}));
        EXPECT_TRUE(run("push_int 6\n" + remove).empty());
        // The op must free the slot as well as drop the key, since the map's own removal does not
        // touch the slot table.
        EXPECT_FALSE(world.slots.isLive(other));
        EXPECT_EQ(run("push_int 6\n" + find), (std::vector<std::int32_t>{-1}));
        // A removal of a missing key frees nothing.
        run("push_int 44\n" + remove);
        EXPECT_TRUE(world.slots.isLive(first));
        run("push_int 5\n" + remove);
        EXPECT_FALSE(world.slots.isLive(first));
    }
}

// An attach or find with nothing to act on must still pop its arguments and push -1, so the stack
// ends with exactly that one value.
TEST_F(ScriptOps7200Test, WithoutTheActiveObjectAttachAndFindGiveMinusOne) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"7200 no npc", attachArgs(1, 0, 5, 5) + "op 7200 0"},
        {"7200 npc slot empty", attachArgs(1, 0, 5, 5) + "op 7200 0"},
        {"7203 no player", attachArgs(1, 0, 5, 5) + "op 7203 0"},
        {"7201 no location", attachArgs(1, 0, 5, 5) + "op 7201 0"},
        {"7205 no npc", "push_int 1\nop 7205 0"},
        {"7206 no location", "push_int 1\nop 7206 0"},
        {"7208 no player", "push_int 1\nop 7208 0"},
        {"7204 outside the region",
         coordArg(0, BaseX + 104, BaseY) + attachArgs(1, 0, 5, 5) + "op 7204 0"},
        {"7209 outside the region", coordArg(0, BaseX - 1, BaseY) + "push_int 1\nop 7209 0"},
    };
    // Set so that the 7204 case fails for its tile alone; without an active coordinate that op
    // would give -1 anyway.
    rig.vm.activeCoord = Packed(0, BaseX, BaseY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 13 is set but no such npc exists, which differs from having no active npc at all.
        // Both must give -1.
        rig.vm.activeNpc = std::string(c.name) == "7200 npc slot empty" ? 13 : -1;
        EXPECT_EQ(run(c.script), (std::vector<std::int32_t>{-1}));
    }
    // The refused attaches must not have taken a slot, because no key would lead to it and nothing
    // could free it.
    EXPECT_EQ(world.slots.size(), 0);
    // Removals without the object do nothing and stop nothing.
    EXPECT_TRUE(run("push_int 1\nop 7210 0\npush_int 1\nop 7211 0\npush_int 1\nop 7213 0").empty());
}

// Location and tile attachments are keyed by place in the grid, not by actor, so the test compares
// the ops' results with the grid's own lookup.
TEST_F(ScriptOps7200Test, LocationAndTileAttachmentsLiveInTheGrid) {
    rig.vm.activeLoc = LocRef(1, 20, 30, 0, 2, nullptr);
    const std::int32_t loc = run(attachArgs(9, 0, 16, 16) + "op 7201 0").at(0);
    // The grid is asked with the key, level 1, tile 20, 30 and layer 2, all matching the active
    // location set above.
    EXPECT_EQ(world.grid.find(9, 1, 20, 30, 2), loc);
    EXPECT_EQ(run("push_int 9\nop 7206 0"), (std::vector<std::int32_t>{loc}));

    // 7204 needs an active coordinate, whatever it pops.
    const std::string tileAttach =
        coordArg(0, BaseX + 3, BaseY + 4) + attachArgs(2, 1, 4, 4) + "op 7204 0";
    rig.vm.activeCoord = -1;
    // The popped tile lies in the region, so the missing active coordinate is the sole reason for
    // -1. The same script succeeds once it is set.
    EXPECT_EQ(run(tileAttach), (std::vector<std::int32_t>{-1}));
    rig.vm.activeCoord = Packed(0, BaseX, BaseY);
    const std::int32_t tile = run(tileAttach).at(0);
    // The script passes map coordinates, while the grid works with local ones: BaseX + 3, BaseY +
    // 4 is found at 3, 4.
    EXPECT_EQ(world.grid.find(2, 0, 3, 4, TileSlotGrid::TileLayer), tile);
    EXPECT_EQ(run(coordArg(0, BaseX + 3, BaseY + 4) + "push_int 2\nop 7209 0"),
              (std::vector<std::int32_t>{tile}));
    run(coordArg(0, BaseX + 3, BaseY + 4) + "push_int 2\nop 7214 0");
    EXPECT_FALSE(world.grid.hasAny(0, 3, 4));

    // A region rebuild clears the grid: the location's key is gone.
    world.grid.clearAll();
    EXPECT_EQ(run("push_int 9\nop 7206 0"), (std::vector<std::int32_t>{-1}));
    // Attaching after the clear has to work like a first attach. The removal that follows must
    // then free the slot and leave the tile empty.
    const std::int32_t again = run(attachArgs(9, 0, 16, 16) + "op 7201 0").at(0);
    run("push_int 9\nop 7211 0");
    EXPECT_FALSE(world.slots.isLive(again));
    EXPECT_FALSE(world.grid.hasAny(1, 20, 30));
}

// Runs each routed opcode twice, first with the hooks refusing and then with them accepting, so
// the same number gives code 2 and then 0.
TEST_F(ScriptOps7200Test, MapOpsReachTheirFunctionsElseAnswerUnknown) {
    const std::int32_t routedOps[] = {6600, 6620, 6640, 6693, 6699, 7250, 7257, 7264};
    const std::int32_t unknownOps[] = {6641, 6692, 7202, 7207, 7212, 7215, 7249, 7265, 7299};
    for (const std::int32_t opcode : routedOps) {
        SCOPED_TRACE(opcode);
        world.mapOps = false;
        rig.runText("op " + std::to_string(opcode) + " 0\nreturn");
        EXPECT_EQ(rig.vm.status.Code(), 2);
        world.mapOps = true;
        rig.runText("op " + std::to_string(opcode) + " 0\nreturn");
        EXPECT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    }
    // Each opcode appears once although it ran twice, because a refusing hook returns before it
    // records.
    EXPECT_EQ(world.routed, std::vector<std::int32_t>(std::begin(routedOps), std::end(routedOps)));
    // The hooks still accept at this point. Code 2 therefore means that the op group turned these
    // numbers down itself; had one been passed on, the run would have ended with code 0.
    for (const std::int32_t opcode : unknownOps) {
        SCOPED_TRACE(opcode);
        rig.runText("op " + std::to_string(opcode) + " 0\nreturn");
        EXPECT_EQ(rig.vm.status.Code(), 2);
    }
    // The world map's functions read the VM's active element.
    rig.vm.activeMapElement = 41;
    EXPECT_EQ(run("op 6697 0"), (std::vector<std::int32_t>{41}));
}

}  // namespace
}  // namespace mrth::tarnwick
