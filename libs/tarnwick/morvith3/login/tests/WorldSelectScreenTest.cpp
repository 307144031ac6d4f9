// The world-select screen over a list of made-up worlds: the grid for a
// world count (an empty list included), the cell texts and which cells can
// be picked, a click only selecting the cell hovered at the last frame,
// the sort headers, Esc and Cancel, paging, and a frame drawn through the
// recording toolkit. The images come from the builder's files, loaded
// through a named archive.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "cachebuilder/WorldSelectSprites.h"
#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/login/WorldEntry.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"
#include "tarnwick/morvith3/login/WorldSelectScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitCall;
using mrth::test::ToolkitOp;

// Each name must be one that WorldSelectSpriteFile knows, or release() fails. The order gives the
// group ids, 0 to 5.
constexpr const char* SelectImageNames[] = {"sl_back", "sl_flags", "sl_arrows",
                                      "sl_stars", "leftarrow", "rightarrow"};

// A named sprite archive of the builder's world-select files; held groups
// stay pending until released.
class WorldSelectArchive {
public:
    // Held groups are still listed in the index, so the archive knows their names while the
    // provider has no data for them. That is the state of a file that has not arrived yet.
    explicit WorldSelectArchive(const std::set<std::string>& held = {}) {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        std::uint32_t group = 0;
        for (const char* name : SelectImageNames) {
            test::IndexGroup& entry = plan.groups.emplace_back();
            entry.id = group;
            entry.nameHash = archiveNameHash(name);
            entry.files.push_back({0, archiveNameHash("")});
            // Recorded before release(), which looks the group up with at() and would throw for an
            // unknown name.
            m_groups[name] = static_cast<std::int32_t>(group++);
            if (held.count(name) == 0) release(name);
        }
        // The archive needs the provider when it is made, is then attached to it, and can find
        // groups by name only after its index is decoded.
        m_archive = std::make_unique<Archive>(m_provider, ArchiveId,
                                              ArchiveOptions{false, false, false, false});
        m_provider.attach(*m_archive);
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        EXPECT_TRUE(m_archive->decodeIndex(*index));
    }
    // The sprite data is cleared through the class, not through an object, so what one archive
    // left there would otherwise reach the next test.
    ~WorldSelectArchive() { SpriteData::clear(); }

    Archive& archive() { return *m_archive; }
    // Stores the encoded file at the provider only; the screen sees it when a later frame loads
    // its images. The ASSERT leaves just this method, so an unknown name stores nothing.
    void release(const std::string& name) {
        const auto file = test::WorldSelectSpriteFile(name);
        ASSERT_TRUE(file.has_value()) << name;
        m_provider.storeLocally(
            ArchiveId, m_groups.at(name),
            test::BuildContainer(test::Compression::None,
                                 test::BuildGroupData({test::EncodeSpriteArchive(*file)}, 1, 1)));
    }

private:
    static constexpr std::int32_t ArchiveId = 8;
    // Declared before the archive that is built on it, so it is destroyed after it.
    test::RecordingProvider m_provider;
    std::map<std::string, std::int32_t> m_groups;
    std::unique_ptr<Archive> m_archive;
};

// Keeps just what the screen tests ask about: the ids picked, in order, and whether the last pick
// was the default world. The members state and flags it reports never change.
class ScreenSelectHost final : public WorldSelectHost {
public:
    bool membersWorld() const override { return false; }
    void setMembersWorld(bool) override {}
    std::int32_t worldFlags() const override { return 0; }
    void loadTitleLogo(std::int32_t) override {}
    void setWorldHost(const std::string&) override {}
    void setWorldId(std::int32_t id) override { selected.push_back(id); }
    void setWorldFlags(std::int32_t) override {}
    void selectGamePorts() override {}
    std::int32_t defaultWorldId() const override { return defaultWorld; }
    void setLoginWorldFlags(bool, bool checked) override { defaultChecked = checked; }

    std::vector<std::int32_t> selected;
    std::int32_t defaultWorld = -1;
    bool defaultChecked = false;
};

// Encodes the sample glyphs and decodes them again, so the screen draws with a font that has gone
// through the real decoder.
std::shared_ptr<Font> DecodedSampleFont(std::int32_t id) {
    const test::SampleFontFiles files = test::SampleFont(id);
    return decodeFont(test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

// Worlds 1..n in list order, 100 players each unless given.
std::vector<test::WorldListRecord> NumberedWorlds(std::int32_t n) {
    std::vector<test::WorldListRecord> worlds;
    // The world at index i has id i + 1, so the list's first sort, by ascending id, keeps this
    // order and a cell index maps straight to an id: index 6 is world 7.
    for (std::int32_t i = 0; i < n; ++i) {
        test::WorldListRecord& world = worlds.emplace_back();
        world.id = i + 1;
        world.address = "w" + std::to_string(i + 1) + ".test";
        world.activity = "Activity " + std::to_string(i + 1);
        // Below 1981, so each cell shows a number and can be picked unless a test changes the
        // count.
        world.playerCount = 100;
    }
    return worlds;
}

class SelectScreen : public testing::Test {
protected:
    // The screen's content is 765 wide, which leaves 100 on either side of it in a width of 965.
    // The height of 503 is the header's 23 rows and the grid's 480.
    static constexpr std::int32_t TitleLeft = 100;
    static constexpr std::int32_t Width = 965;
    static constexpr std::int32_t Height = 503;

    // The loader reads m_images each time it runs, not once here, so a test may put another
    // archive in its place before the next frame.
    SelectScreen()
        : m_screen(m_list, m_host,
                   [this](WorldSelectImages& images) {
                       ++m_loads;
                       loadMissingWorldSelectImages(m_images->archive(), images);
                   }),
          m_bold(DecodedSampleFont(2)),
          m_plain(DecodedSampleFont(0)) {}

    // Opening alone gives no layout; a Draw has to follow before cells can be located or hovered.
    void Load(const std::vector<test::WorldListRecord>& worlds) {
        ASSERT_TRUE(m_list.applyBody(test::EncodeWorldList(worlds)));
        m_screen.open();
    }
    WorldSelectArea View() const { return {TitleLeft, Width, Height}; }
    // Drops the earlier calls first, so what a test reads afterwards belongs to this one frame. A
    // default world of 0 stands for none.
    void Draw(WorldSelectPoint pointer, std::int32_t defaultWorld = 0) {
        m_canvas.clearCalls();
        m_screen.draw(m_canvas, {*m_bold, *m_plain}, {pointer, View(), defaultWorld});
    }
    // Sends only the click's position. What is hovered comes from the pointer of the last Draw, so
    // a test has to draw over a cell before it can pick it.
    WorldSelectTickResult Click(WorldSelectPoint at) {
        WorldSelectScreenInput input;
        input.click = at;
        input.view = View();
        return m_screen.tick(input);
    }
    WorldSelectTickResult Keys(bool escape, bool left, bool right) {
        WorldSelectScreenInput input;
        input.escape = escape;
        input.leftKey = left;
        input.rightKey = right;
        input.view = View();
        return m_screen.tick(input);
    }
    // The middle of list index i's cell on the current page.
    WorldSelectPoint CellMiddle(std::int32_t i) const {
        const WorldSelectLayout& layout = m_screen.layout();
        // The list runs down the columns, and a page moves it on by one column, not by a
        // screenful. With 24 rows, index 24 is column 1 on page 0 and column 0 on page 1. The
        // layout must come from a drawn frame.
        const std::int32_t column = i / layout.rows - m_screen.page();
        const std::int32_t row = i % layout.rows;
        // A cell is 88 by 19, so 44 and 9 reach its middle; 23 skips the header.
        return {TitleLeft + layout.gridLeft + column * (88 + layout.hGap) + 44,
                23 + layout.gridTop + row * (19 + layout.vGap) + 9};
    }
    // The hovered cell is drawn with alpha and the others without, so both kinds are needed to
    // count the cells. The faded one comes last, whatever its place in the grid.
    std::vector<ToolkitCall> Backgrounds() const {
        std::vector<ToolkitCall> calls = m_canvas.callsOf(ToolkitOp::DrawSprite);
        const auto alpha = m_canvas.callsOf(ToolkitOp::DrawSpriteAlpha);
        calls.insert(calls.end(), alpha.begin(), alpha.end());
        return calls;
    }

    // This, the list and the host stand before m_screen because the screen refers to them: members
    // are built in this order and destroyed in reverse.
    std::unique_ptr<WorldSelectArchive> m_images = std::make_unique<WorldSelectArchive>();
    WorldList m_list;
    ScreenSelectHost m_host;
    std::int32_t m_loads = 0;
    WorldSelectScreen m_screen;
    std::shared_ptr<Font> m_bold;
    std::shared_ptr<Font> m_plain;
    // Taller than the view by 40 rows, to catch the default-world line drawn below the grid.
    RecordingPixToolkit m_canvas{Width, Height + 40};
};

TEST(WorldSelectLayout, FewestColumnsAndRowsThatHoldTheWorlds) {
    struct Case {
        std::int32_t worlds;
        std::int32_t columns, rows, hGap, vGap, gridLeft, gridRight, gridTop, lastPage;
    };
    // Traced for 100 worlds: five columns of 88 with four gaps of 5 are 460 wide, and (765 - 460)
    // / 2 gives a left edge of 152 and a right edge of 612. Twenty rows of 19 with gaps of 4 are
    // 456 high, so the top is (480 - 456) / 2 = 12. For 65535 worlds, 2731 columns of 24 are
    // needed; 7 show at once, so the last page is 2724.
    const Case cases[] = {
        {100, 5, 20, 5, 4, 152, 612, 12, 0},
        {169, 7, 24, 5, 0, 59, 705, 12, 1},
        {168, 7, 24, 5, 0, 59, 705, 12, 0},
        {200, 7, 24, 5, 0, 59, 705, 12, 2},
        {1, 1, 1, 5, 5, 338, 426, 230, 0},
        // An empty list keeps one column and one row: no endless shrinking
        // and no division by zero.
        {0, 1, 1, 5, 5, 338, 426, 230, 0},
        {-3, 1, 1, 5, 5, 338, 426, 230, 0},
        {65535, 7, 24, 5, 0, 59, 705, 12, 2724},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worlds);
        const WorldSelectLayout layout = WorldSelectLayout::forWorlds(c.worlds);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.hGap, c.hGap);
        EXPECT_EQ(layout.vGap, c.vGap);
        EXPECT_EQ(layout.gridLeft, c.gridLeft);
        EXPECT_EQ(layout.gridRight, c.gridRight);
        EXPECT_EQ(layout.gridTop, c.gridTop);
        EXPECT_EQ(layout.lastPage, c.lastPage);
        if (c.worlds > 0) {
            // One page holds 7 times 24 = 168 cells at most; worlds beyond that are reached by
            // paging.
            EXPECT_GE(layout.columns * layout.rows, std::min(c.worlds, 168));
        }
    }
}

TEST(WorldSelectCells, PopulationTextAndWhichCellsCanBePicked) {
    struct Case {
        std::int32_t players;
        const char* text;
        bool selectable;
    };
    // The limits: 1980 is the last count shown as a number and 1981 the first that reads FULL.
    // Exactly the cells that show a number can be picked, an empty world included.
    const Case cases[] = {{-1, "OFF", false},  {1981, "FULL", false}, {2000, "FULL", false},
                          {1980, "1980", true}, {0, "0", true},        {37, "37", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players);
        WorldSelectScreen::NumberBuffer digits{};
        EXPECT_EQ(WorldSelectScreen::populationText(c.players, digits), c.text);
        EXPECT_EQ(WorldSelectScreen::isSelectable(c.players), c.selectable);
    }
}

TEST(WorldSelectCells, BackgroundByTheFirstTypeBitThenMembers) {
    struct Case {
        std::int32_t flags;
        std::int32_t count;
        std::int32_t index;
    };
    const std::int32_t members = WorldEntry::MembersBit;
    // The images come in pairs, free then members, so the index is twice the type plus the members
    // bit: hazard is type 2, and with members gives 5. Of several type bits one wins, as hazard
    // does over PvP. When the file has too few images the type is dropped, and if even the members
    // index does not fit the answer is -1.
    const Case cases[] = {
        {0, 14, 0},
        {members, 14, 1},
        {WorldEntry::PvpBit, 14, 2},
        {WorldEntry::HazardBit | WorldEntry::PvpBit | members, 14, 5},
        {WorldEntry::BetaBit | WorldEntry::HazardBit, 14, 6},
        {WorldEntry::SeasonalBit | WorldEntry::PvpBit, 14, 8},
        {WorldEntry::SpeedrunningBit | members, 14, 11},
        {WorldEntry::Bit27 | members, 14, 13},
        // A file without that type's image: the members bit alone.
        {WorldEntry::Bit27 | members, 13, 1},
        {WorldEntry::PvpBit, 2, 0},
        {members, 1, -1},
        {0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " of " << std::dec << c.count);
        WorldEntry world;
        world.flags = c.flags;
        EXPECT_EQ(WorldSelectScreen::backgroundIndex(world, c.count), c.index);
    }
}

TEST_F(SelectScreen, OpensOnTheFirstPageAndLaysOutAtTheFirstFrame) {
    Load(NumberedWorlds(169));
    EXPECT_TRUE(m_screen.isOpen());
    EXPECT_FALSE(m_screen.layoutValid());
    // Until a frame has laid out the grid there is just one page, however many worlds are listed.
    EXPECT_EQ(m_screen.lastPage(), 0);
    Draw({0, 0});
    EXPECT_TRUE(m_screen.layoutValid());
    EXPECT_EQ(m_screen.layout().columns, 7);
    EXPECT_EQ(m_screen.layout().rows, 24);
    EXPECT_EQ(m_screen.lastPage(), 1);
    // Seven full columns of the first page.
    EXPECT_EQ(Backgrounds().size(), 168u);
}

TEST_F(SelectScreen, EmptyListDrawsNoCellsAndTakesClicks) {
    Load({});
    Draw({TitleLeft + 382, 250});
    EXPECT_TRUE(m_screen.layoutValid());
    EXPECT_EQ(m_screen.layout().columns, 1);
    EXPECT_EQ(m_screen.layout().rows, 1);
    EXPECT_EQ(m_screen.lastPage(), 0);
    EXPECT_EQ(m_screen.hoverIndex(), -1);
    EXPECT_TRUE(Backgrounds().empty());
    EXPECT_EQ(m_screen.cellAt(TitleLeft + 382, 250, TitleLeft), -1);
    // The middle, then the far left and right where a click would turn the page. With a last page
    // of 0 none of them may move it.
    for (const WorldSelectPoint at : {WorldSelectPoint{TitleLeft + 382, 250},
                                      WorldSelectPoint{5, 250}, WorldSelectPoint{Width - 5, 250}}) {
        EXPECT_FALSE(Click(at).selected);
        EXPECT_EQ(m_screen.page(), 0);
    }
    // Both arrow keys in one tick must not leave the range either.
    Keys(false, true, true);
    EXPECT_EQ(m_screen.page(), 0);
    EXPECT_TRUE(m_screen.isOpen());
}

TEST_F(SelectScreen, OnlyNumericCellsHoverAndShowTheirTooltip) {
    auto worlds = NumberedWorlds(3);
    // One world for each kind of cell: offline, full, and the highest count that can still be
    // picked.
    worlds[0].playerCount = -1;
    worlds[1].playerCount = 1981;
    worlds[2].playerCount = 1980;
    Load(worlds);
    // This first frame only produces the layout, which CellMiddle needs; its pointer is over no
    // cell.
    Draw({0, 0});
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const WorldSelectPoint at = CellMiddle(i);
        Draw(at);
        const bool numeric = i == 2;
        EXPECT_EQ(m_screen.hoverIndex(), numeric ? i : -1);
        const auto faded = m_canvas.callsOf(ToolkitOp::DrawSpriteAlpha);
        ASSERT_EQ(faded.size(), numeric ? 1u : 0u);
        if (numeric) {
            EXPECT_EQ(faded[0].alphas[0], 128);
            // Takes the middle back to the cell's top left corner, where the background is drawn.
            EXPECT_EQ(faded[0].values[0], at.x - 44);
            EXPECT_EQ(faded[0].values[1], at.y - 9);
        }
        bool tooltip = false;
        // The tooltip is known by its fill colour, which the other filled boxes of the frame do
        // not use.
        for (const ToolkitCall& fill : m_canvas.callsOf(ToolkitOp::FillRect))
            tooltip = tooltip || fill.colours[0] == 0xFFFFA0u;
        EXPECT_EQ(tooltip, numeric);
    }
}

TEST_F(SelectScreen, ClickSelectsOnlyTheCellHoveredAtTheLastFrame) {
    Load(NumberedWorlds(10));
    // The world at index 2, the one picked at the end, has id 3 and so is the default.
    m_host.defaultWorld = 3;
    Draw({0, 0});
    // No frame has hovered it yet.
    EXPECT_FALSE(Click(CellMiddle(2)).selected);
    EXPECT_TRUE(m_screen.isOpen());
    // Hovered one cell, clicked another.
    Draw(CellMiddle(4));
    // The click must hit the cell that was highlighted. World 3 is under the click, but the last
    // frame showed world 5 hovered, so neither is picked.
    EXPECT_FALSE(Click(CellMiddle(2)).selected);
    EXPECT_TRUE(m_host.selected.empty());
    // Hovered and clicked.
    Draw(CellMiddle(2));
    const WorldSelectTickResult result = Click(CellMiddle(2));
    EXPECT_TRUE(result.selected);
    EXPECT_TRUE(result.isDefaultWorld);
    EXPECT_TRUE(m_host.defaultChecked);
    EXPECT_EQ(m_host.selected, std::vector<std::int32_t>{3});
    // Picking a world closes the screen, so no separate close is needed.
    EXPECT_FALSE(m_screen.isOpen());
}

TEST_F(SelectScreen, SelectingAnotherWorldIsNotTheDefault) {
    Load(NumberedWorlds(10));
    m_host.defaultWorld = 3;
    Draw({0, 0});
    Draw(CellMiddle(6));
    const WorldSelectTickResult result = Click(CellMiddle(6));
    EXPECT_TRUE(result.selected);
    EXPECT_FALSE(result.isDefaultWorld);
    EXPECT_EQ(m_host.selected, std::vector<std::int32_t>{7});
}

TEST_F(SelectScreen, HeaderHitsSortByColumnAndDirection) {
    struct Case {
        std::int32_t x, y;
        bool hit;
        std::int32_t column, ascending;
    };
    // The edges belong to the header: for the id column x runs from 280 to 360 and y from 4 to 18,
    // and one pixel outside misses. Within it 294 is the last x for descending and 295 the first
    // for ascending.
    const Case cases[] = {
        {280, 4, true, 0, 0},   {294, 18, true, 0, 0},  {295, 4, true, 0, 1},
        {360, 18, true, 0, 1},  {390, 10, true, 1, 0},  {405, 10, true, 1, 1},
        {500, 10, true, 2, 0},  {610, 10, true, 3, 0},  {690, 10, true, 3, 1},
        {279, 10, false, 0, 0}, {361, 10, false, 0, 0}, {280, 3, false, 0, 0},
        {280, 19, false, 0, 0}, {691, 10, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Puts the sort back before each case, so a miss is seen as position ascending still
        // standing and no case inherits the sort of the one before.
        m_list.setPrimarySortColumn(WorldList::PositionColumn, 1);
        Load(NumberedWorlds(5));
        // No frame has been drawn since the list was loaded: the header's places are fixed and
        // need no layout.
        Click({TitleLeft + c.x, c.y});
        EXPECT_TRUE(m_screen.isOpen());
        EXPECT_EQ(m_list.sortColumns()[0], c.hit ? c.column : WorldList::PositionColumn);
        EXPECT_EQ(m_list.sortAscending()[0], c.hit ? c.ascending : 1);
    }
}

TEST_F(SelectScreen, SortingReordersTheCellsAndForgetsTheHover) {
    auto worlds = NumberedWorlds(4);
    worlds[0].playerCount = 10;
    worlds[1].playerCount = 40;
    worlds[2].playerCount = 20;
    worlds[3].playerCount = 30;
    Load(worlds);
    Draw({0, 0});
    Draw(CellMiddle(0));
    ASSERT_EQ(m_screen.hoverIndex(), 0);
    // Players, descending.
    Click({TitleLeft + 390, 10});
    // Players 40, 30, 20, 10 belong to ids 2, 4, 3, 1.
    EXPECT_EQ(m_list.entry(0)->id, 2);
    EXPECT_EQ(m_list.entry(3)->id, 1);
    // The cell hovered before the sort now holds another world.
    EXPECT_EQ(m_screen.hoverIndex(), -1);
    // Same spot as the hover before the sort, yet refused: otherwise the player would enter a
    // world that was never shown highlighted there. The next frame has to hover the cell anew.
    EXPECT_FALSE(Click(CellMiddle(0)).selected);
    // The header's arrow for the chosen column and direction is lit.
    Draw({0, 0});
    const auto arrows = m_canvas.callsOf(ToolkitOp::DrawIndexedSprite);
    const auto& sortArrows = m_screen.images().sortArrows;
    std::int32_t lit = 0;
    for (const ToolkitCall& call : arrows) {
        // The unlit arrows are other images of the same set, so counting this one shows that a
        // single arrow is lit, and its place shows which.
        if (call.sprite != sortArrows[2].get()) continue;
        ++lit;
        EXPECT_EQ(call.values[0], TitleLeft + 390);
        EXPECT_EQ(call.values[1], 4);
    }
    EXPECT_EQ(lit, 1);
}

TEST_F(SelectScreen, EscAndCancelCloseWithoutChangingTheWorld) {
    Load(NumberedWorlds(10));
    Draw({0, 0});
    Draw(CellMiddle(1));
    WorldSelectScreenInput input;
    input.escape = true;
    // The click lies on the cell hovered at the last frame and would pick world 2 by itself; Esc
    // in the same tick wins.
    input.click = CellMiddle(1);
    input.view = View();
    EXPECT_FALSE(m_screen.tick(input).selected);
    EXPECT_FALSE(m_screen.isOpen());
    EXPECT_TRUE(m_host.selected.empty());

    // Two opposite corners of the Cancel box, both still inside: x from 708 to 758 and y from 4 to
    // 20. The click at 759 further down misses.
    for (const WorldSelectPoint at : {WorldSelectPoint{TitleLeft + 708, 4},
                                      WorldSelectPoint{TitleLeft + 758, 20}}) {
        m_screen.open();
        Draw(CellMiddle(1));
        EXPECT_FALSE(Click(at).selected);
        EXPECT_FALSE(m_screen.isOpen());
    }
    m_screen.open();
    Click({TitleLeft + 759, 20});
    EXPECT_TRUE(m_screen.isOpen());
    EXPECT_TRUE(m_host.selected.empty());
    // A closed screen takes no ticks.
    m_screen.close();
    // Without a frame since the last open() the hover may be gone as well; here the closed state
    // alone is reason enough to refuse.
    EXPECT_FALSE(Click(CellMiddle(1)).selected);
}

TEST_F(SelectScreen, ArrowKeysAndSideClicksTurnOnePageOf169) {
    Load(NumberedWorlds(169));
    Draw({0, 0});
    Keys(false, false, true);
    EXPECT_EQ(m_screen.page(), 1);
    Keys(false, false, true);
    // Stays at 1: the 169 worlds fill eight columns, seven show, and so page 1 is the last.
    EXPECT_EQ(m_screen.page(), 1);
    // The second page starts with the second column's first world.
    Draw({0, 0});
    const auto cells = m_canvas.callsOf(ToolkitOp::DrawSprite);
    // Page 1 leaves out the first column's 24 worlds: 169 - 24 = 145.
    ASSERT_EQ(cells.size(), 145u);
    EXPECT_EQ(cells[0].values[0], TitleLeft + 59);
    // cellAt answers with the index in the whole list, not in the page, so the first cell shown is
    // 24.
    EXPECT_EQ(m_screen.cellAt(TitleLeft + 60, 23 + 12 + 1, TitleLeft), 24);
    const auto arrows = m_canvas.callsOf(ToolkitOp::DrawIndexedSprite);
    const IndexedSprite* left = m_screen.images().leftArrow.get();
    const IndexedSprite* right = m_screen.images().rightArrow.get();
    std::int32_t leftDrawn = 0;
    for (const ToolkitCall& call : arrows) {
        // On the last page there is nothing further right, so only the left arrow may be drawn.
        EXPECT_NE(call.sprite, right);
        if (call.sprite != left) continue;
        ++leftDrawn;
        // The arrow's right edge ends 10 pixels before the grid, which starts at 59, and it is
        // centred on the view's height.
        EXPECT_EQ(call.values[0], TitleLeft + 59 - 10 - left->m_width);
        EXPECT_EQ(call.values[1], Height / 2 - left->m_height / 2);
    }
    EXPECT_EQ(leftDrawn, 1);

    Keys(false, true, false);
    EXPECT_EQ(m_screen.page(), 0);
    Keys(false, true, false);
    EXPECT_EQ(m_screen.page(), 0);

    // Right of the grid, within 100 of the middle: forward; left: back.
    Click({Width, Height / 2 + 100});
    EXPECT_EQ(m_screen.page(), 1);
    // 101 below the middle is one too many. The click after it, at exactly 100 above, does go
    // back.
    Click({TitleLeft + 49, Height / 2 + 101});
    EXPECT_EQ(m_screen.page(), 1);
    Click({TitleLeft + 49, Height / 2 - 100});
    EXPECT_EQ(m_screen.page(), 0);
    // The forward area starts at x = 10 + 965 - 59 - 100 = 816, so 815 does nothing and 816 turns
    // the page.
    Click({2 * 5 + Width - 59 - TitleLeft - 1, Height / 2});
    EXPECT_EQ(m_screen.page(), 0);
    Click({2 * 5 + Width - 59 - TitleLeft, Height / 2});
    EXPECT_EQ(m_screen.page(), 1);
}

TEST_F(SelectScreen, NoPagingWithoutTheArrowImages) {
    // The new archive is built before the old one is destroyed, and the old one's destructor
    // clears the sprite data. That costs nothing here, as no image has been loaded before the
    // first Draw.
    m_images = std::make_unique<WorldSelectArchive>(std::set<std::string>{"leftarrow",
                                                                          "rightarrow"});
    Load(NumberedWorlds(169));
    Draw({0, 0});
    // There is a second page, but neither key nor click may reach it while the arrows that would
    // show it are absent.
    Keys(false, false, true);
    Click({Width - 1, Height / 2});
    EXPECT_EQ(m_screen.page(), 0);
    // Arrived: the next frame loads them and paging works.
    m_images->release("leftarrow");
    m_images->release("rightarrow");
    // An incomplete image set is asked for again at each frame, so the released files are picked
    // up without reopening the screen.
    Draw({0, 0});
    ASSERT_TRUE(m_screen.images().complete());
    Keys(false, false, true);
    EXPECT_EQ(m_screen.page(), 1);
}

TEST_F(SelectScreen, ImagesLoadAtTheFirstFrameUntilCompleteAndAreReleased) {
    m_images = std::make_unique<WorldSelectArchive>(std::set<std::string>{"sl_back"});
    Load(NumberedWorlds(5));
    EXPECT_EQ(m_loads, 0);
    Draw({0, 0});
    // Opening loads nothing; the first frame does.
    EXPECT_EQ(m_loads, 1);
    // Without the backgrounds there is no grid yet.
    EXPECT_FALSE(m_screen.layoutValid());
    EXPECT_TRUE(Backgrounds().empty());
    // The other images are kept although the backgrounds are still held, so the second load only
    // has to fill the gap.
    EXPECT_EQ(m_screen.images().flags.size(), 16u);
    EXPECT_EQ(m_screen.images().sortArrows.size(), 4u);
    EXPECT_EQ(m_screen.images().stars.size(), 2u);
    m_images->release("sl_back");
    Draw({0, 0});
    EXPECT_EQ(m_loads, 2);
    ASSERT_EQ(m_screen.images().backgrounds.size(), 14u);
    EXPECT_EQ(m_screen.images().backgrounds[0]->m_width, 88);
    EXPECT_EQ(m_screen.images().backgrounds[0]->m_height, 19);
    EXPECT_EQ(Backgrounds().size(), 5u);
    Draw({0, 0});
    // Once the set is complete, a further frame must not call the loader.
    EXPECT_EQ(m_loads, 2);
    // Releasing empties the set, which makes the next frame load it again although the screen was
    // never closed.
    m_screen.releaseImages();
    EXPECT_FALSE(m_screen.images().complete());
    EXPECT_TRUE(m_screen.images().backgrounds.empty());
    Draw({0, 0});
    EXPECT_EQ(m_loads, 3);
    EXPECT_TRUE(m_screen.images().complete());
}

TEST_F(SelectScreen, FrameDrawsHeaderCellsAndTooltipWhereTheyBelong) {
    auto worlds = NumberedWorlds(100);
    worlds[21].flags = WorldEntry::HazardBit | WorldEntry::MembersBit;
    worlds[21].location = 3;
    worlds[21].activity = "Quiet corner";
    Load(worlds);
    // The first frame gives CellMiddle its layout; the second, over the cell, is the one examined.
    Draw({0, 0});
    // 100 worlds: five columns of twenty; list index 21 is column 1, row 1.
    const WorldSelectPoint cell{TitleLeft + 152 + 93, 23 + 12 + 23};
    EXPECT_EQ(CellMiddle(21).x - 44, cell.x);
    EXPECT_EQ(CellMiddle(21).y - 9, cell.y);
    Draw(CellMiddle(21), 21);

    const auto fills = m_canvas.callsOf(ToolkitOp::FillRect);
    // The black grid area, the Cancel box and the tooltip, in this drawing order with the tooltip
    // last.
    ASSERT_GE(fills.size(), 3u);
    EXPECT_EQ(fills[0].values, (std::vector<std::int32_t>{TitleLeft, 23, 765, 480}));
    EXPECT_EQ(fills[0].colours[0], 0u);
    EXPECT_EQ(fills[1].values, (std::vector<std::int32_t>{TitleLeft + 708, 4, 50, 16}));
    // The gradients' top rows, stored with alpha 0.
    EXPECT_EQ(m_canvas.pixel(TitleLeft, 0), 0xBD9839u);
    EXPECT_EQ(m_canvas.pixel(TitleLeft + 125, 0), 0x4F4F4Fu);
    EXPECT_EQ(m_canvas.pixel(TitleLeft + 764, 0), 0x4F4F4Fu);
    // The header's gradient darkens towards its last row, 22.
    EXPECT_LT(m_canvas.pixel(TitleLeft + 764, 22), 0x4F4F4Fu);

    // The hovered cell: its members hazard background half across the
    // black, the members row's flag, the number in red.
    const auto faded = m_canvas.callsOf(ToolkitOp::DrawSpriteAlpha);
    ASSERT_EQ(faded.size(), 1u);
    // Hazard is the pair starting at 4, and the members bit adds 1.
    EXPECT_EQ(faded[0].sprite, m_screen.images().backgrounds[5].get());
    EXPECT_EQ(faded[0].values, (std::vector<std::int32_t>{cell.x, cell.y}));
    bool flagDrawn = false;
    for (const ToolkitCall& call : m_canvas.callsOf(ToolkitOp::DrawIndexedSprite)) {
        // The 16 flags are two rows of eight, members in the second: location 3 becomes 8 + 3 =
        // 11.
        if (call.sprite == m_screen.images().flags[11].get()) {
            flagDrawn = true;
            EXPECT_EQ(call.values, (std::vector<std::int32_t>{cell.x + 29, cell.y}));
        }
    }
    EXPECT_TRUE(flagDrawn);
    bool red = false;
    // Searches only the 29 columns left of the flag, where the number stands, so red in the flag
    // itself cannot satisfy the check.
    for (std::int32_t y = cell.y; y < cell.y + 19; ++y) {
        for (std::int32_t x = cell.x; x < cell.x + 29; ++x)
            red = red || (m_canvas.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
    }
    EXPECT_TRUE(red);

    // The tooltip below the pointer, centred on it.
    const WorldSelectPoint pointer = CellMiddle(21);
    const std::int32_t width = m_plain->stringWidth("Quiet corner") + 6;
    const std::int32_t height = m_plain->base() + 8;
    // The last fill of the frame, so the tooltip lies over the cells it covers.
    const ToolkitCall& tooltip = fills.back();
    EXPECT_EQ(tooltip.colours[0], 0xFFFFA0u);
    EXPECT_EQ(tooltip.values, (std::vector<std::int32_t>{pointer.x - width / 2, pointer.y + 25,
                                                         width, height}));
    const auto outline = m_canvas.callsOf(ToolkitOp::DrawHLine);
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].values, (std::vector<std::int32_t>{pointer.x - width / 2,
                                                            pointer.y + 25, width}));
    EXPECT_EQ(outline[0].colours[0], 0u);
}

TEST_F(SelectScreen, TooltipNearTheBottomGoesAbove) {
    Load(NumberedWorlds(100));
    Draw({0, 0});
    // The last row of the first column, whose middle is at y = 23 + 12 + 19 * 23 + 9 = 481.
    const WorldSelectPoint pointer = CellMiddle(19);
    Draw(pointer);
    ASSERT_EQ(m_screen.hoverIndex(), 19);
    const std::int32_t height = m_plain->base() + 8;
    // Makes sure that the tooltip really would not fit below the pointer; with a smaller font the
    // check after it would otherwise test the wrong case.
    ASSERT_GT(pointer.y + 25 + height, 480);
    // Copied, not referenced, so it does not depend on how long the result of callsOf() lives.
    const ToolkitCall tooltip = m_canvas.callsOf(ToolkitOp::FillRect).back();
    EXPECT_EQ(tooltip.colours[0], 0xFFFFA0u);
    EXPECT_EQ(tooltip.values[1], pointer.y - 25 - height);
}

TEST_F(SelectScreen, DefaultWorldLineAndHeaderTextsInk) {
    Load(NumberedWorlds(3));
    // Below the grid only the default-world line is drawn: the same pixels
    // as the text drawn alone.
    const auto lineMatches = [&](std::int32_t defaultWorld, std::string_view text) {
        // Both texts go onto fresh canvases, so ink from earlier frames cannot make them differ or
        // agree.
        RecordingPixToolkit screen(Width, Height + 40);
        m_screen.draw(screen, {*m_bold, *m_plain}, {{0, 0}, View(), defaultWorld});
        RecordingPixToolkit alone(Width, Height + 40);
        m_plain->drawLeft(text, TitleLeft + 280, 525, 0xFFFFFF, 0, alone);
        bool inked = false;
        // Row 503 is the first below the grid; comparing from 504 on leaves the grid's own drawing
        // out.
        for (std::int32_t y = 504; y < Height + 40; ++y) {
            for (std::int32_t x = 0; x < Width; ++x) {
                if (screen.pixel(x, y) != alone.pixel(x, y)) return false;
                inked = inked || alone.pixel(x, y) != 0;
            }
        }
        // Two blank areas would match as well, so the line counts only if some ink was found.
        return inked;
    };
    EXPECT_TRUE(lineMatches(0, "No default world currently set"));
    EXPECT_TRUE(lineMatches(-4, "No default world currently set"));
    EXPECT_TRUE(lineMatches(302, "Current default world is 302"));
    // One digit short must not match, which shows that the pixel comparison can tell two such
    // lines apart.
    EXPECT_FALSE(lineMatches(302, "Current default world is 30"));
    Draw({0, 0});
    // "Select a world" in black (ink stored as 1) over the gold header,
    // "Cancel" in white over its black box.
    bool black = false;
    // Looks only at the 125 gold columns on the left, where the title stands.
    for (std::int32_t x = TitleLeft; x < TitleLeft + 125; ++x) {
        for (std::int32_t y = 0; y < 23; ++y)
            black = black || m_canvas.pixel(x, y) == 0xFF000001u;
    }
    EXPECT_TRUE(black);
    bool white = false;
    for (std::int32_t x = TitleLeft + 708; x < TitleLeft + 758; ++x) {
        for (std::int32_t y = 4; y < 20; ++y)
            white = white || m_canvas.pixel(x, y) == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(white);
}

}  // namespace
}  // namespace mrth::tarnwick
