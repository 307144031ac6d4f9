// The sample world's highlight button in a game client: opened after the
// login it styles the slot, a click highlights the villager's type and the
// tile, the store's save writes them to the user's Highlights folder, and
// a later client that reads the folder at its login shows them again once
// the button has styled the slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/SampleRegion.h"
#include "platform/FilePath.h"
#include "sampleworld/SampleScreenClient.h"
#include "sampleworld/SampleWorldIds.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
namespace {

using Highlights = SampleWorldIds::Highlights;
using tarnwick::HighlightKind;
using tarnwick::HighlightStore;

constexpr std::int32_t Villager = SampleWorldIds::Npc::Villager;
const std::int32_t Tile = HighlightStore::packCoord(0, SampleRegionBaseX + Highlights::TileX,
                                                    SampleRegionBaseY + Highlights::TileY);

std::unique_ptr<SampleScreenClient> LoggedIn(const TempDir& user, bool readFiles) {
    std::string error;
    auto screen = SampleScreenClient::Open(1280, 720, error);
    EXPECT_NE(screen, nullptr) << error;
    if (!screen) return screen;
    // As the login opens the user's stores.
    HighlightStore& store = screen->client().highlightStore();
    store.useUserFolder(FilePath(user.Path().c_str()));
    store.reset();
    if (readFiles) store.loadAll();
    EXPECT_TRUE(screen->handleLoginPackets());
    screen->cycle();
    return screen;
}

bool Styled(const HighlightStore& store, HighlightKind kind) {
    const tarnwick::HighlightStyle* style = store.getStyle(Highlights::Slot, kind);
    return style != nullptr && style->isVisible() &&
           (style->flags & tarnwick::HighlightStyle::Saved) != 0;
}

TEST(SampleHighlights, TheButtonHighlightsTheVillagerAndTheTileAndANewLoginReadsThemBack) {
    const TempDir user;
    {
        const auto screen = LoggedIn(user, false);
        ASSERT_NE(screen, nullptr);
        HighlightStore& store = screen->client().highlightStore();
        EXPECT_TRUE(Styled(store, HighlightKind::Npc));
        EXPECT_TRUE(Styled(store, HighlightKind::Tile));
        EXPECT_FALSE(store.hasNpcHighlight(Villager, Highlights::Slot));

        const tarnwick::ComponentHandle button =
            screen->client().getComponent(Highlights::id(Highlights::Button));
        ASSERT_TRUE(button);
        // Its interface is open in the chat box.
        const SampleScreenClient::Box box =
            screen->boxOf(screen->component(SampleWorldIds::Screen::ChatBox));
        screen->click(box.x + button->x + button->width / 2,
                      box.y + button->y + button->height / 2);
        screen->cycle();
        EXPECT_TRUE(store.hasNpcHighlight(Villager, Highlights::Slot));
        EXPECT_TRUE(store.hasTileHighlight(Tile, Highlights::Slot, false));
        store.save();
    }
    EXPECT_EQ(ReadFileText(user / "Highlights/npc.hl"), "0\n{\n    0\n}\n");
    const std::string square = std::to_string(HighlightStore::coordX(Tile) >> 6) + "_" +
                               std::to_string(HighlightStore::coordY(Tile) >> 6) + ".thl";
    EXPECT_NE(ReadFileText(user / ("Highlights/" + square)), "") << square;

    const auto again = LoggedIn(user, true);
    ASSERT_NE(again, nullptr);
    HighlightStore& store = again->client().highlightStore();
    EXPECT_TRUE(store.hasNpcHighlight(Villager, Highlights::Slot));
    EXPECT_TRUE(store.hasTileHighlight(Tile, Highlights::Slot, false));
    EXPECT_TRUE(Styled(store, HighlightKind::Npc));
}

}  // namespace
}  // namespace mrth::test
