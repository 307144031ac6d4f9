// Ops 6600-6640 and 6693-6699 through assembled scripts over the
// builder-made world of two areas, routed by the 6600 group to the world
// map's op function as the client routes them.
#include <gtest/gtest.h>

#include "WorldMapViewTestSupport.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/script/ScriptAttachmentServices.h"
#include "tarnwick/morvith3/script/ScriptOps7200.h"
#include "tarnwick/morvith3/script/tests/ScriptTestSupport.h"
#include "tarnwick/morvith3/worldmap/WorldMapOps.h"

namespace mrth::tarnwick::worldmaptest {
namespace {

// Stands in for the client's routing by passing the VM's world map ops on to WorldMapOps::execute
// over the test's map.
class WorldMapAttachments final : public ScriptAttachmentServices {
public:
    explicit WorldMapAttachments(WorldMap& worldMap) : m_worldMap(worldMap) {}
    bool worldMapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        result = WorldMapOps::execute(vm, m_worldMap, opcode);
        // True means that the op was taken, not that it succeeded. An unknown opcode or a missing
        // argument is reported through result.
        return true;
    }

private:
    WorldMap& m_worldMap;
};

class WorldMapOpsTest : public WorldMapViewRig {
protected:
    // An area id that the fixture world does not use.
    static constexpr std::int32_t Unknown = 99;
    // IsleX and IsleY are display tiles, IsleWorldX and IsleWorldY the world tiles shown there.
    // The ops differ in which of the two they take or answer.
    static constexpr std::int32_t IsleX = F::IsleSquareX * 64;
    static constexpr std::int32_t IsleY = F::IsleSquareY * 64;
    static constexpr std::int32_t IsleWorldX = F::IsleSourceSquareX * 64;
    static constexpr std::int32_t IsleWorldY = F::IsleSourceSquareY * 64;

    WorldMapOpsTest() {
        ScriptOps7200::install(scripts.vm);
        scripts.host.attachments = &attachments;
        // Events raised by the map run in the same VM at once, so a test can read what a triggered
        // script left behind right after the call.
        host.onEvent = [this](const ScriptEvent& event) { scripts.vm.runScriptEvent(event); };
    }
    // Runs the ops as one script, demands success and returns the integers left over, in the order
    // the ops answered. Scripts that are meant to fail must go through scripts.runText instead.
    std::vector<std::int32_t> run(const std::string& text) {
        scripts.runText(text + "\nreturn");
        EXPECT_EQ(scripts.vm.status.Code(), 0) << text << ": " << scripts.vm.status.Message();
        return scripts.ints();
    }
    std::vector<std::string> runStrings(const std::string& text) {
        (void)run(text);
        return scripts.strings();
    }
    // One push per value, left to right, so the last value ends on top. The text ends in a
    // newline, which lets an op follow directly.
    static std::string ints(std::initializer_list<std::int32_t> values) {
        std::string text;
        for (const std::int32_t value : values) text += "push_int " + std::to_string(value) + "\n";
        return text;
    }
    static std::int32_t packed(std::int32_t plane, std::int32_t x, std::int32_t y) {
        return Coord(plane, x, y).packed();
    }
    using Ints = std::vector<std::int32_t>;

    test::ScriptRig scripts;
    WorldMapAttachments attachments{map};
};

// Each query has an empty answer of its own: an empty name, 0 for coordinates, sizes, bounds and
// the holding test, and -1 for the zoom and for the area found at a coordinate.
TEST_F(WorldMapOpsTest, AnAreaThatIsNotThereAnswersItsEmptyValues) {
    initAndLoad();
    EXPECT_EQ(runStrings(ints({Unknown}) + "op 6601 0"), std::vector<std::string>{""});
    EXPECT_EQ(run(ints({Unknown}) + "op 6611 0"), Ints{0});
    EXPECT_EQ(run(ints({Unknown}) + "op 6612 0"), (Ints{0, 0}));
    EXPECT_EQ(run(ints({Unknown}) + "op 6613 0"), (Ints{0, 0, 0, 0}));
    EXPECT_EQ(run(ints({Unknown}) + "op 6614 0"), Ints{-1});
    EXPECT_EQ(run(ints({Unknown, packed(0, IsleWorldX, IsleWorldY)}) + "op 6621 0"), Ints{0});
    EXPECT_EQ(run(ints({packed(0, 10, 10)}) + "op 6623 0"), Ints{-1});
    // Nothing changes for an unknown area.
    (void)run(ints({Unknown}) + "op 6602 0");
    (void)run(ints({Unknown, packed(0, 10, 10)}) + "op 6620 0");
    EXPECT_EQ(run("op 6616 0"), Ints{F::AreaId});
}

TEST_F(WorldMapOpsTest, AreasAnswerTheirNamesBoundsZoomAndWhatTheyHold) {
    initAndLoad();
    EXPECT_EQ(runStrings(ints({F::IsleAreaId}) + "op 6601 0"),
              std::vector<std::string>{"Fixture Isle"});
    // The isle is a single square, and its origin is the middle of it, 32 tiles in.
    EXPECT_EQ(run(ints({F::IsleAreaId}) + "op 6611 0"),
              Ints{packed(0, IsleWorldX + 32, IsleWorldY + 32)});
    EXPECT_EQ(run(ints({F::IsleAreaId}) + "op 6612 0"), (Ints{64, 64}));
    // The bounds include their last tile: 3200 + 64 - 1 = 3263, and for the main area 640 + 192 -
    // 1 = 831.
    EXPECT_EQ(run(ints({F::IsleAreaId}) + "op 6613 0"), (Ints{3200, 3200, 3263, 3263}));
    EXPECT_EQ(run(ints({F::AreaId}) + "op 6612 0"), (Ints{192, 128}));
    EXPECT_EQ(run(ints({F::AreaId}) + "op 6613 0"), (Ints{640, 1280, 831, 1407}));
    EXPECT_EQ(run(ints({F::AreaId}) + "op 6614 0"), Ints{100});
    EXPECT_EQ(run(ints({F::IsleAreaId}) + "op 6614 0"), Ints{F::IsleDefaultZoom});
    // Plane 3 still counts as inside the isle.
    EXPECT_EQ(run(ints({F::IsleAreaId, packed(3, IsleWorldX + 5, IsleWorldY + 5)}) + "op 6621 0"),
              Ints{1});
    EXPECT_EQ(run(ints({F::AreaId, packed(0, IsleWorldX + 5, IsleWorldY + 5)}) + "op 6621 0"),
              Ints{0});
    EXPECT_EQ(run(ints({packed(0, IsleWorldX + 5, IsleWorldY + 5)}) + "op 6623 0"),
              Ints{F::IsleAreaId});
}

TEST_F(WorldMapOpsTest, TheViewIsSetReadAndConvertedThroughTheCurrentArea) {
    // Before the map is initialised, 6616 answers one -1 and the two position ops a pair each,
    // five in total.
    EXPECT_EQ(run("op 6616 0\nop 6610 0\nop 6615 0"), (Ints{-1, -1, -1, -1, -1}));
    test::InitWorldMapOverRig(map, rig);
    EXPECT_EQ(run("op 6605 0"), Ints{0});
    loadFully();
    EXPECT_EQ(run("op 6605 0"), Ints{1});
    (void)run(ints({F::IsleAreaId}) + "op 6602 0");
    // Switching areas places the view at the new area's origin straight away, while 6605 goes back
    // to 0 until that area has loaded.
    EXPECT_EQ(run("op 6616 0\nop 6605 0\nop 6610 0"),
              (Ints{F::IsleAreaId, 0, IsleX + 32, IsleY + 32}));
    loadFully();
    EXPECT_EQ(run("op 6615 0"), (Ints{IsleWorldX + 32, IsleWorldY + 32}));

    // 6618 takes no level: the display plane has none.
    for (const std::int32_t plane : {0, 3}) {
        SCOPED_TRACE(plane);
        EXPECT_EQ(run(ints({packed(plane, IsleX + 7, IsleY + 9)}) + "op 6618 0"),
                  Ints{packed(0, IsleWorldX + 7, IsleWorldY + 9)});
    }
    // 70 tiles in is past the isle's 64, so there is no world tile to answer.
    EXPECT_EQ(run(ints({packed(0, IsleX + 70, IsleY)}) + "op 6618 0"), Ints{-1});
    // 6617 goes the other way, from world to display, and answers x and y as two numbers. Outside
    // the area both are -1.
    EXPECT_EQ(run(ints({packed(2, IsleWorldX + 7, IsleWorldY + 9)}) + "op 6617 0"),
              (Ints{IsleX + 7, IsleY + 9}));
    EXPECT_EQ(run(ints({packed(0, 10, 10)}) + "op 6617 0"), (Ints{-1, -1}));

    (void)run(ints({packed(0, IsleX + 5, IsleY + 6)}) + "op 6607 0");
    // 6607 and 6609 jump at once, the first to a display tile and the second to a world tile. 6606
    // and 6608 are the same pair, but they set a target to scroll to.
    EXPECT_EQ(run("op 6610 0"), (Ints{IsleX + 5, IsleY + 6}));
    (void)run(ints({packed(0, IsleWorldX + 9, IsleWorldY + 6)}) + "op 6609 0");
    EXPECT_EQ(run("op 6610 0"), (Ints{IsleX + 9, IsleY + 6}));
    (void)run(ints({packed(0, IsleX + 12, IsleY + 6)}) + "op 6606 0");
    EXPECT_TRUE(map.hasScrollTarget());
    (void)run(ints({packed(0, IsleWorldX + 30, IsleWorldY + 6)}) + "op 6608 0");
    // The second target replaces the first, so the view must end on x 30, not 12, and rest there
    // exactly once the frames have run.
    for (std::int32_t frame = 0; frame < 30; ++frame) map.updateScroll();
    EXPECT_EQ(run("op 6610 0"), (Ints{IsleX + 30, IsleY + 6}));

    (void)run(ints({75}) + "op 6604 0");
    EXPECT_EQ(run("op 6603 0"), Ints{75});
    // The size of the view is known only after a draw. For the 512 x 334 canvas it then answers
    // 256 and 167.
    EXPECT_EQ(run("op 6622 0"), (Ints{-1, -1}));
    drawView();
    EXPECT_EQ(run("op 6622 0"), (Ints{ViewCanvas::Width / 2, ViewCanvas::Height / 2}));
}

TEST_F(WorldMapOpsTest, ShowingAnAreaCentresOnThePlayerWhenItHoldsThem) {
    initAndLoad();
    host.playerPlane = 0;
    host.playerX = IsleWorldX + 10;
    host.playerY = IsleWorldY + 20;
    // A tile on the isle that differs from the player's, so the position read back tells which of
    // the two was used.
    const std::int32_t given = packed(0, IsleWorldX + 40, IsleWorldY + 50);
    (void)run(ints({F::IsleAreaId, given}) + "op 6619 0");
    // 6619 prefers the player's tile when the area holds it; 6620 below takes the given tile
    // regardless.
    EXPECT_EQ(run("op 6616 0\nop 6610 0"), (Ints{F::IsleAreaId, IsleX + 10, IsleY + 20}));
    (void)run(ints({F::IsleAreaId, given}) + "op 6620 0");
    EXPECT_EQ(run("op 6610 0"), (Ints{IsleX + 40, IsleY + 50}));

    // The player now stands in the main area, so 6619 on the isle has to fall back on the given
    // tile.
    host.playerX = 41 * 64 + 36;
    host.playerY = 50 * 64 + 29;
    (void)run(ints({F::IsleAreaId, given}) + "op 6619 0");
    EXPECT_EQ(run("op 6610 0"), (Ints{IsleX + 40, IsleY + 50}));
    (void)run("op 6600 0");
    // 6600 shows the area that holds the player. World square 41 is the main area's column 1, so x
    // is 64 + 36 = 100.
    EXPECT_EQ(run("op 6616 0\nop 6610 0"),
              (Ints{F::AreaId, FirstDisplayX + 100, FirstDisplayY + 29}));
}

TEST_F(WorldMapOpsTest, FlagsTakeOnlyOneAsOn) {
    initAndLoad();
    // 2 comes right after 1, so a flag that merely ignored 2 would still read as on and fail.
    for (const std::int32_t value : {1, 2, 0}) {
        SCOPED_TRACE(value);
        (void)run(ints({value}) + "op 6628 0");
        (void)run(ints({value}) + "op 6632 0");
        (void)run(ints({F::ShopElement, value}) + "op 6633 0");
        (void)run(ints({F::ServicesCategory, value}) + "op 6634 0");
        const std::int32_t on = value == 1 ? 1 : 0;
        EXPECT_EQ(run("op 6635 0"), Ints{on});
        EXPECT_EQ(run(ints({F::ShopElement}) + "op 6636 0"), Ints{on});
        EXPECT_EQ(run(ints({F::ServicesCategory}) + "op 6637 0"), Ints{on});
        // The well and its category were never switched, so they must stay on whatever the value.
        EXPECT_EQ(run(ints({F::WellElement}) + "op 6636 0\n" + ints({F::LandmarksCategory}) +
                      "op 6637 0"),
                  (Ints{1, 1}));
        map.flashElement(F::WellElement);
        // Three flashes of 50 draws end after 150, so 160 draws outlast them. Only with the value
        // 1 does the flashing go on.
        for (std::int32_t i = 0; i < 160; ++i) map.draw(0, 0, 16, 16, 0, canvas.toolkit);
        EXPECT_EQ(map.flashing().empty(), value != 1);
    }
}

TEST_F(WorldMapOpsTest, FlashOpsSetTheCountPeriodAndWhatFlashes) {
    initAndLoad();
    (void)run(ints({5}) + "op 6624 0\n" + ints({0}) + "op 6626 0");
    EXPECT_EQ(map.flashCount(), 5);
    // A period of 0 is not taken over: it reads 50, the same value that 6627 restores.
    EXPECT_EQ(map.flashPeriod(), 50);
    (void)run(ints({9}) + "op 6626 0");
    EXPECT_EQ(map.flashPeriod(), 9);
    (void)run("op 6625 0\nop 6627 0");
    EXPECT_EQ(map.flashCount(), 3);
    EXPECT_EQ(map.flashPeriod(), 50);
    (void)run(ints({F::ServicesCategory}) + "op 6630 0");
    // A category flashes as the set of its elements.
    EXPECT_EQ(map.flashing(), (MapElementIdSet{F::ShopElement, F::AnvilElement}));
    (void)run(ints({F::MillElement}) + "op 6629 0");
    // Flashing one element replaces the earlier set instead of adding to it.
    EXPECT_EQ(map.flashing(), MapElementIdSet{F::MillElement});
    (void)run("op 6631 0");
    EXPECT_TRUE(map.flashing().empty());
}

TEST_F(WorldMapOpsTest, ElementQueriesAnswerMinusOneWhenThereIsNothing) {
    // The isle without its elements.
    std::vector<test::InMemoryGroup> groups = test::BuilderWorldMap().worldMap;
    test::CompositeMapRecord bare = test::BuilderWorldMap().isleComposite;
    bare.elements.clear();
    // File 1 of the group is the isle's composite map; the main area's, file 0, stays as it was.
    groups[1].files[1].data = test::EncodeCompositeMap(bare);
    test::InMemoryArchive archive(test::NamedIndex{}, groups, 19, {.discardUnpacked = true});
    map.init(archive.archive(), rig.geographyArchive(), rig.groundArchive(), nullptr, {},
             rig.mapScenes());
    map.setCurrentAreaById(F::IsleAreaId);
    loadFully();
    drawView();
    // 6639 starts a walk over the elements and 6640 continues it. Each answers an id and a display
    // coordinate, both -1 when nothing is left.
    EXPECT_EQ(run("op 6639 0\nop 6640 0"), (Ints{-1, -1, -1, -1}));
    EXPECT_EQ(run(ints({F::WellElement, packed(0, IsleX + 32, IsleY + 32)}) + "op 6638 0"),
              Ints{-1});

    // Initialising again over the rig's own archive brings the elements back. The area has to be
    // chosen and loaded anew.
    map.init(rig.worldMapArchive(), rig.geographyArchive(), rig.groundArchive(), nullptr, {},
             rig.mapScenes());
    map.setCurrentAreaById(F::IsleAreaId);
    loadFully();
    drawView();
    // The wells stand at 20 and 44, both 12 tiles from 32, and the tie goes to the first.
    EXPECT_EQ(run(ints({F::WellElement, packed(0, IsleX + 32, IsleY + 32)}) + "op 6638 0"),
              Ints{packed(0, IsleX + 20, IsleY + 32)});
    // Five steps over three elements: the last two show that asking beyond the end keeps answering
    // -1.
    EXPECT_EQ(run("op 6639 0\nop 6640 0\nop 6640 0\nop 6640 0\nop 6640 0"),
              (Ints{F::WellElement, packed(0, IsleX + 20, IsleY + 32), F::WellElement,
                    packed(0, IsleX + 44, IsleY + 32), F::HarbourElement,
                    packed(0, IsleX + 32, IsleY + 14), -1, -1, -1, -1}));
}

TEST_F(WorldMapOpsTest, DefinitionsAndTheActiveElementOfTheRun) {
    initAndLoad();
    EXPECT_EQ(runStrings(ints({F::WellElement}) + "op 6693 0"), std::vector<std::string>{"Well"});
    EXPECT_EQ(run(ints({F::MillElement}) + "op 6694 0\n" + ints({F::MillElement}) + "op 6695 0\n" +
                  ints({F::MillElement}) + "op 6696 0"),
              (Ints{2, F::LandmarksCategory, 3}));
    // An id past the last definition; like -1 it has to give empty answers instead of an error.
    const std::int32_t outside = mapElementCount() + 5;
    EXPECT_EQ(runStrings(ints({outside}) + "op 6693 0"), std::vector<std::string>{""});
    EXPECT_EQ(run(ints({outside}) + "op 6694 0\n" + ints({outside}) + "op 6695 0\n" +
                  ints({outside}) + "op 6696 0\n" + ints({-1}) + "op 6696 0"),
              (Ints{-1, -1, -1, -1}));

    // Option 3 of the shop runs trigger 12 for the element, which reads it.
    scripts.add(0, "op 6697 0\nop 6698 0\nop 6699 0\nreturn");
    // Script 0 is stored a second time under the key of trigger 12 for the shop, with the trigger
    // in the low 8 bits and the element above them. That key is how the event finds it.
    scripts.loader.cache().put(ClientScript::keyOfTriggerKey(12 + F::ShopElement * 256),
                               scripts.loader.cache().get(ClientScript::keyOfId(0)));
    map.triggerElementOp(1010, F::ShopElement, packed(0, 2660, 3229), packed(0, 740, 1309));
    EXPECT_EQ(scripts.vm.status.Code(), 0) << scripts.vm.status.Message();
    // The script reads back the element, its world tile and its display tile: 2660 = 41 x 64 + 36
    // is shown at 640 + 64 + 36 = 740.
    EXPECT_EQ(scripts.ints(), (Ints{F::ShopElement, packed(0, 2660, 3229), packed(0, 740, 1309)}));
}

TEST_F(WorldMapOpsTest, OpsOutsideTheGroupAreUnknownAndMissingArgumentsActOnNothing) {
    initAndLoad();
    // The opcodes just after 6640 and just before 6693, the edges of the gap between the two
    // ranges.
    for (const std::int32_t opcode : {6641, 6692}) {
        SCOPED_TRACE(opcode);
        scripts.runText("op " + std::to_string(opcode) + " 0\nreturn");
        EXPECT_NE(scripts.vm.status.Code(), 0);
    }
    scripts.runText("op 6604 0\nreturn");
    EXPECT_NE(scripts.vm.status.Code(), 0);
    // The failed op must leave the zoom it was going to set untouched.
    EXPECT_EQ(map.targetZoom(), 4.0f);
    // 6633 needs an element and a value. With only one of them on the stack it must fail without
    // hiding anything.
    scripts.runText("push_int 1\nop 6633 0\nreturn");
    EXPECT_NE(scripts.vm.status.Code(), 0);
    EXPECT_TRUE(map.hiddenElements().empty());
}

}  // namespace
}  // namespace mrth::tarnwick::worldmaptest
