// The slot table's reuse and shrinking, and the tile slot grid's keyed
// layer maps and blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/SlotTable.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"

namespace mrth::tarnwick {
namespace {

// A table of count live slots.
void FillSlots(TileSlotGrid& grid, std::int32_t count) {
    // Holds for a fresh table, where slots are handed out in order from 0. The assertion returns
    // from this helper alone, so a calling test goes on after a failure here.
    for (std::int32_t i = 0; i < count; ++i) ASSERT_EQ(grid.allocateEntry(), i);
}

TEST(TileSlotGridTest, EntriesAreDetachedLayerRootsNamedBySlot) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    FillSlots(grid, 3);
    const ComponentHandle& root = slots.root(2);
    ASSERT_TRUE(root);
    // The component id equals the slot number, which lets callers use the returned slot as the id
    // of the layer.
    EXPECT_EQ(root->id, 2);
    EXPECT_EQ(root->type, Component::TypeLayer);
    EXPECT_TRUE(root->newFormat);
    EXPECT_TRUE(root->detached);
    EXPECT_EQ(root->parentId, -1);
    EXPECT_EQ(root->overlayStage, 3);
    EXPECT_EQ(slots.components(2).size(), 1u);
    // An index past the table gives an empty list rather than an error.
    EXPECT_TRUE(slots.components(7).empty());
}

TEST(TileSlotGridTest, FreeSlotsAreReusedFromTheHintAndWrap) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    FillSlots(grid, 6);
    grid.freeEntry(1);
    grid.freeEntry(4);
    EXPECT_EQ(slots.freeCount(), 2u);
    // Freeing 1 and 4 leaves the hint at 0, below both. The search starts there, finds 1 and moves
    // the hint to 2, then finds 4 and moves it to 5.
    EXPECT_EQ(slots.nextFreeHint(), 0u);
    EXPECT_EQ(grid.allocateEntry(), 1);
    EXPECT_EQ(slots.nextFreeHint(), 2u);
    EXPECT_EQ(grid.allocateEntry(), 4);
    // The hint now points past slot 4; freeing slot 0 later is still found
    // by wrapping.
    EXPECT_EQ(slots.nextFreeHint(), 5u);
    grid.freeEntry(0);
    // Freeing slot 0 takes the hint from 5 back to 0, so the next two entries are 0 and 3. With
    // nothing free after that, the table grows and hands out 6.
    EXPECT_EQ(slots.nextFreeHint(), 0u);
    grid.freeEntry(3);
    EXPECT_EQ(grid.allocateEntry(), 0);
    EXPECT_EQ(grid.allocateEntry(), 3);
    EXPECT_EQ(slots.freeCount(), 0u);
    EXPECT_EQ(grid.allocateEntry(), 6);
    // A second free and a free of a free slot change nothing.
    grid.freeEntry(2);
    grid.freeEntry(2);
    grid.freeEntry(-1);
    grid.freeEntry(99);
    EXPECT_EQ(slots.freeCount(), 1u);
}

TEST(TileSlotGridTest, OnlyTheTailBeyondSixtyFourShrinks) {
    struct Case {
        const char* name;
        std::int32_t size;
        std::vector<std::int32_t> freedFirst;
        std::int32_t released;
        std::int32_t sizeAfter;
        std::size_t freeAfter;
    };
    // Shrinking starts when the last slot is freed and cuts the whole free tail, but not below 64.
    // Freeing 66 to 68 does nothing while 69 is live; freeing 69 then drops four slots and leaves
    // 66. With 60 to 69 free the cut stops at 64, and 60 to 63 remain as the four free ones.
    const Case cases[] = {
        {"last of 65", 65, {}, 64, 64, 0},
        {"last of 64 stays", 64, {}, 63, 64, 1},
        {"70 with 66-68 free", 70, {66, 67, 68}, 69, 66, 0},
        {"70 with 60-68 free stops at 64", 70, {60, 61, 62, 63, 64, 65, 66, 67, 68}, 69, 64, 4},
        {"not the last", 70, {}, 12, 70, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotTable slots;
        TileSlotGrid grid(slots);
        FillSlots(grid, c.size);
        for (const std::int32_t slot : c.freedFirst) grid.freeEntry(slot);
        grid.freeEntry(c.released);
        EXPECT_EQ(slots.size(), c.sizeAfter);
        EXPECT_EQ(slots.freeCount(), c.freeAfter);
        // A cut must not leave the hint past the new end; being equal to the size is allowed.
        EXPECT_LE(slots.nextFreeHint(), static_cast<std::size_t>(slots.size()));
        // What is handed out next is a free slot or a new one at the end.
        const std::int32_t next = grid.allocateEntry();
        // With free slots left, the next entry must come from inside the table; with none, it must
        // be the new slot at the end.
        EXPECT_TRUE(c.freeAfter > 0 ? next < c.sizeAfter : next == c.sizeAfter) << next;
    }
}

TEST(TileSlotGridTest, AttachingAKeyAgainFreesItsOldSlot) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    const std::int32_t first = grid.attach(7, 0, 10, 20, TileSlotGrid::TileLayer);
    const std::int32_t other = grid.attach(8, 0, 10, 20, TileSlotGrid::TileLayer);
    // The old slot is the only free one when the new entry is made.
    EXPECT_EQ(grid.attach(7, 0, 10, 20, TileSlotGrid::TileLayer), first);
    // No slot is left over: attaching key 7 again freed its old one and took it back at once, and
    // key 8 kept its own.
    EXPECT_EQ(slots.freeCount(), 0u);
    EXPECT_EQ(grid.find(7, 0, 10, 20, TileSlotGrid::TileLayer), first);
    EXPECT_EQ(grid.find(8, 0, 10, 20, TileSlotGrid::TileLayer), other);
    // The layer is part of the address, so the same key on another layer of the same tile is not
    // found.
    EXPECT_EQ(grid.find(7, 0, 10, 20, 2), -1);
    EXPECT_EQ(grid.slotsOf(0, 10, 20, TileSlotGrid::TileLayer),
              (std::vector<std::int32_t>{first, other}));
}

TEST(TileSlotGridTest, OutsideTheRegionOrLayersNothingIsAttached) {
    struct Case {
        std::int32_t level, x, y, layer;
    };
    // Each case is one step outside a bound: levels run from 0 to 3, x and y from 0 to 103, layers
    // from 0 to 4.
    const Case cases[] = {{-1, 0, 0, 0}, {4, 0, 0, 0},   {0, -1, 0, 0}, {0, 104, 0, 0},
                          {0, 0, -1, 0}, {0, 0, 104, 0}, {0, 0, 0, -1}, {0, 0, 0, 5}};
    SlotTable slots;
    TileSlotGrid grid(slots);
    for (const Case& c : cases) {
        EXPECT_EQ(grid.attach(1, c.level, c.x, c.y, c.layer), -1);
        EXPECT_EQ(grid.find(1, c.level, c.x, c.y, c.layer), -1);
        grid.remove(1, c.level, c.x, c.y, c.layer);
        grid.clearLayer(c.level, c.x, c.y, c.layer);
        EXPECT_FALSE(grid.hasAny(c.level, c.x, c.y));
    }
    // A refused attach must return before it takes a slot, or the table would hold an entry that
    // no key leads to.
    EXPECT_EQ(slots.size(), 0);
    EXPECT_TRUE(grid.empty());
    EXPECT_TRUE(grid.hasAny(3, 103, 103) == false);
}

TEST(TileSlotGridTest, BlocksGoWhenTheirLastEntryGoes) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    // Two entries share one tile on different layers and the third has a tile of its own, so the
    // tile at (5, 6) must outlive the loss of either one of its entries.
    const std::int32_t wall = grid.attach(1, 1, 5, 6, 0);
    const std::int32_t decor = grid.attach(2, 1, 5, 6, 3);
    const std::int32_t tile = grid.attach(3, 2, 7, 8, TileSlotGrid::TileLayer);
    EXPECT_TRUE(grid.hasAny(1, 5, 6));
    EXPECT_FALSE(grid.hasAny(0, 5, 6));

    // Removing a missing key keeps the block and the others.
    grid.remove(9, 1, 5, 6, 0);
    EXPECT_TRUE(grid.hasAny(1, 5, 6));
    grid.remove(1, 1, 5, 6, 0);
    EXPECT_FALSE(slots.isLive(wall));
    EXPECT_TRUE(grid.hasAny(1, 5, 6));
    // Clearing layer 2, which is empty here, must not touch the entry on layer 3. Clearing layer 3
    // then takes the last entry and the tile reports nothing.
    grid.clearLayer(1, 5, 6, 2);
    EXPECT_TRUE(slots.isLive(decor));
    grid.clearLayer(1, 5, 6, 3);
    EXPECT_FALSE(slots.isLive(decor));
    EXPECT_FALSE(grid.hasAny(1, 5, 6));
    EXPECT_TRUE(grid.slotsOf(1, 5, 6, 3).empty());

    grid.attach(4, 0, 0, 0, 1);
    grid.clearAll();
    EXPECT_FALSE(slots.isLive(tile));
    EXPECT_FALSE(grid.hasAny(2, 7, 8));
    EXPECT_FALSE(grid.hasAny(0, 0, 0));
    EXPECT_TRUE(grid.empty());
    // The entries are released but the table keeps its size, since it is far below the 64 slots
    // under which it does not shrink.
    EXPECT_EQ(slots.freeCount(), static_cast<std::size_t>(slots.size()));
}

// Ids an owner may still hold: only a live one is released; a second
// release of the same id must not count its slot free twice.
TEST(TileSlotGridTest, ReleaseIfLivePassesOverIdsThatAreNotLive) {
    SlotTable slots;
    TileSlotGrid grid(slots);
    const std::int32_t first = grid.allocateEntry();
    const std::int32_t second = grid.allocateEntry();
    (void)grid.allocateEntry();
    struct Case {
        const char* name;
        std::int32_t id;
        bool released;
    };
    const Case cases[] = {
        {"live", first, true},
        {"released already", first, false},
        {"none", -1, false},
        {"past the table", slots.size(), false},
        {"another live one", second, true},
    };
    // The check for a live slot happens at each call, so the same object serves ids that were
    // released between calls.
    const ReleaseIfLive release(slots);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t freeBefore = slots.freeCount();
        release(c.id);
        // Counting before and after shows a double release: the second pass over the first id must
        // add 0, not 1.
        EXPECT_EQ(slots.freeCount(), freeBefore + (c.released ? 1 : 0));
        EXPECT_EQ(slots.size(), 3);
    }
    EXPECT_FALSE(slots.isLive(first));
    EXPECT_FALSE(slots.isLive(second));
    // The two freed slots are the ones the next entries take.
    const std::int32_t again = grid.allocateEntry();
    // Which of the two comes first is left open; what counts is that the table reuses one and
    // keeps the other free.
    EXPECT_TRUE(again == first || again == second);
    EXPECT_EQ(slots.freeCount(), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
