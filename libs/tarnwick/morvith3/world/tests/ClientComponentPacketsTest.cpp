// Interface component packets over the interface test client: the store
// holds encoded interfaces; redraws, layouts and listeners are recorded.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "InterfaceTestClient.h"
#include "ServerPacketTestSupport.h"
#include "tarnwick/morvith3/world/ServerValueState.h"

namespace mrth::tarnwick {
namespace {

namespace sp = mrth::test::serverpacket;
using worldtest::InterfaceLog;

constexpr std::int32_t Main = 1;   // files 0 (root), 1 and 2 (hosts)
constexpr std::int32_t Panel = 2;  // one layer
constexpr std::int32_t Other = 3;  // one layer

// The group sits above the low 16 bits that hold the file: group 1, file 2 gives 65538.
constexpr std::int32_t ComponentId(std::int32_t group, std::int32_t file) {
    return (group << 16) + file;
}

class ComponentPackets : public ::testing::Test {
protected:
    ComponentPackets()
        : test(worldtest::EncodedInterfaces(
              {{Main, {worldtest::Layer(), worldtest::Layer(0), worldtest::Layer(0)}},
               {Panel, {worldtest::Layer()}},
               {Other, {worldtest::Layer()}}})) {}
    bool handle(const mrth::test::ServerPacket& packet) {
        return worldtest::HandlePacket(client(), packet);
    }
    Client& client() { return test.client; }
    Component& component(std::int32_t group, std::int32_t file) {
        // The handle is dereferenced unchecked, so ask just for files the constructor encoded.
        // Packets change this same object, so a reference taken beforehand shows their effect.
        return *client().getComponent(ComponentId(group, file));
    }
    std::int32_t openIn(std::int32_t host) {
        const Client::SubInterface* entry = client().findSubInterface(host);
        // -1 means that nothing is open in the host.
        return entry != nullptr ? entry->interfaceId : -1;
    }

    worldtest::InterfaceTestClient test;
};

TEST_F(ComponentPackets, TextColourHiddenAndModels) {
    Component& c = component(Main, 1);
    ASSERT_TRUE(handle(sp::componentColour(c.id, 0x7FFF)));
    // The packet colour has five bits a channel, each widened by three zero bits: 31 becomes 248,
    // which is F8.
    EXPECT_EQ(c.colour, 0xF8F8F8);
    ASSERT_TRUE(handle(sp::componentText(c.id, "Hello")));
    EXPECT_EQ(c.text, "Hello");
    ASSERT_TRUE(handle(sp::componentHidden(c.id, true)));
    EXPECT_TRUE(c.hidden);
    // Drops what the real changes logged, so that an empty log below proves the repeats caused no
    // redraw.
    test.log.clear();
    // Unchanged values invalidate nothing.
    ASSERT_TRUE(handle(sp::componentColour(c.id, 0x7FFF)));
    ASSERT_TRUE(handle(sp::componentText(c.id, "Hello")));
    ASSERT_TRUE(handle(sp::componentHidden(c.id, true)));
    EXPECT_TRUE(test.log.empty());

    struct Case {
        int type;
        std::int32_t kind;
    };
    // Three packet types share one layout and differ in the model type they set. The id is built
    // from the packet type, so a value left by the case before cannot pass.
    for (const Case& model : {Case{19, 1}, Case{57, 2}, Case{18, 6}}) {
        ASSERT_TRUE(handle(sp::componentModel(model.type, c.id, 300 + model.type)));
        EXPECT_EQ(c.modelType, model.kind);
        EXPECT_EQ(c.modelId, 300 + model.type);
    }
    ASSERT_TRUE(handle(sp::componentModelView(c.id, 10, 20, 900)));
    EXPECT_EQ(c.modelAngleX, 10);
    EXPECT_EQ(c.modelAngleY, 20);
    EXPECT_EQ(c.modelZoom, 900);
    ASSERT_TRUE(handle(sp::componentRotationSpeed(c.id, 3, 5)));
    // Both speeds share one integer, the first in the upper 16 bits: 3 and 5 give 196613.
    EXPECT_EQ(c.modelRotationSpeed, (3 << 16) + 5);
    // Set by hand so that the reset to frame 0 by the sequence packet can be seen.
    c.animFrame = 4;
    ASSERT_TRUE(handle(sp::componentSequence(c.id, -1)));
    EXPECT_EQ(c.sequenceId, -1);
    EXPECT_EQ(c.animFrame, 0);
    ASSERT_TRUE(handle(sp::componentPlayerModel(c.id)));
    EXPECT_EQ(c.modelType, 3);
    // A missing component changes nothing and reads the whole body.
    EXPECT_TRUE(handle(sp::componentText(ComponentId(9, 0), "x")));
}

TEST_F(ComponentPackets, FlagRangesAndFullState) {
    const std::int32_t host = ComponentId(Main, 1);
    // The flag value comes before the first and last child. A first child above the last makes an
    // empty range, which is accepted and stores nothing.
    ASSERT_TRUE(handle(sp::componentFlags(host, 6, 10, 9)));
    EXPECT_EQ(client().serverFlagCount(), 0u);
    ASSERT_TRUE(handle(sp::componentFlags(host, 6, -1, -1)));  // 65535: child -1
    EXPECT_EQ(client().serverFlagCount(), 1u);
    ASSERT_TRUE(handle(sp::componentFlags(host, 6, 0, 3)));
    // Both ends count: children 0 to 3 add four entries to the one for child -1.
    EXPECT_EQ(client().serverFlagCount(), 5u);

    ASSERT_TRUE(handle(sp::openInterface(1, ComponentId(Main, 2), Other)));
    ASSERT_TRUE(handle(sp::openInterface(1, host, Other)));
    test.log.clear();
    // Keeps host 1's entry, replaces nothing else there, opens host 2's
    // Panel in place of Other, and refills the flags.
    ASSERT_TRUE(
        handle(sp::interfaceState(Main, {{host, Other, 1}, {ComponentId(Main, 2), Panel, 0}},
                                  {{host, 2, 4, 9}, {host, 3, 2, 1}})));
    EXPECT_EQ(client().rootInterface(), Main);
    EXPECT_EQ(openIn(host), Other);
    EXPECT_EQ(openIn(ComponentId(Main, 2)), Panel);
    // The five old entries are gone. Children 2 to 4 give three new ones, and the range from 3 to
    // 2 gives none.
    EXPECT_EQ(client().serverFlagCount(), 3u);
    // A state without host 2 closes it.
    ASSERT_TRUE(handle(sp::interfaceState(Main, {{host, Other, 1}}, {})));
    EXPECT_EQ(openIn(ComponentId(Main, 2)), -1);
    EXPECT_EQ(client().serverFlagCount(), 0u);
}

TEST_F(ComponentPackets, FlagRangesPastTheTableCapAreDropped) {
    std::vector<mrth::test::ComponentFlagGroup> full;
    // Sixteen ranges of 65536 children offer 1048576 entries and the group after them one more;
    // the count must end exactly at the cap.
    for (std::int32_t c = 0; c < 16; ++c) full.push_back({c, 0, 65535, 1});
    full.push_back({99, 0, 0, 1});
    ASSERT_TRUE(handle(sp::interfaceState(Main, {}, full)));
    EXPECT_EQ(client().serverFlagCount(), static_cast<std::size_t>(Client::MaxServerFlagEntries));
    // A full state starts from an empty table, so a single range fits again after a full one.
    ASSERT_TRUE(handle(sp::interfaceState(Main, {}, {{99, 0, 0, 1}})));
    EXPECT_EQ(client().serverFlagCount(), 1u);
}

// Input and drawing need the new root's geometry before any resize.
TEST_F(ComponentPackets, ANewRootIsLaidOutAtOnce) {
    Component& child = component(Main, 1);
    // Raw values alone do not move a component: x, y, width and height come from a layout, which
    // the root packet has to start.
    child.rawX = 30;
    child.rawY = 12;
    child.rawWidth = 50;
    child.rawHeight = 20;
    ASSERT_TRUE(handle(sp::rootInterface(Main)));
    EXPECT_EQ(std::make_tuple(child.x, child.y, child.width, child.height),
              std::make_tuple(30, 12, 50, 20));
}

TEST_F(ComponentPackets, OpenCloseMoveAndRoot) {
    const std::int32_t a = ComponentId(Main, 1);
    const std::int32_t b = ComponentId(Main, 2);
    ASSERT_TRUE(handle(sp::rootInterface(Main)));
    EXPECT_EQ(client().rootInterface(), Main);
    ASSERT_TRUE(handle(sp::openInterface(3, a, Panel)));
    EXPECT_EQ(openIn(a), Panel);
    // The open interface changes hosts without being closed: the first host is left empty and the
    // second one holds Panel.
    ASSERT_TRUE(handle(sp::moveInterface(a, b)));
    EXPECT_EQ(openIn(a), -1);
    EXPECT_EQ(openIn(b), Panel);
    EXPECT_EQ(test.log.back(), "tree 1 24");
    ASSERT_TRUE(handle(sp::refreshRootInterface()));
    EXPECT_EQ(test.log.back(), "tree 1 23");
    // The pending dialog belongs to the other host, yet closing an interface clears it too.
    client().setPendingDialog(client().getComponent(a));
    ASSERT_TRUE(handle(sp::closeInterface(b)));
    EXPECT_EQ(openIn(b), -1);
    EXPECT_FALSE(client().pendingDialog());
}

TEST_F(ComponentPackets, PositionScrollAndSlots) {
    Component& c = component(Main, 0);
    // A mode other than 0 makes the packet count as a change even with equal raw coordinates,
    // because it also sets the mode back to 0.
    c.xMode = 1;
    test.log.clear();
    // The same position with a mode not 0 still lays out.
    ASSERT_TRUE(handle(sp::componentPosition(c.id, c.rawX, c.rawY)));
    EXPECT_EQ(c.xMode, 0);
    EXPECT_EQ(test.log,
              (InterfaceLog{"redraw " + std::to_string(c.id), "layout " + std::to_string(c.id)}));
    ASSERT_TRUE(handle(sp::componentPosition(c.id, -5, 7)));
    EXPECT_EQ(c.rawX, -5);
    EXPECT_EQ(c.rawY, 7);
    // Placed at once: input and drawing read the laid-out position.
    EXPECT_EQ(std::make_pair(c.x, c.y), std::make_pair(-5, 7));
    // A child moves within its parent's box.
    Component& child = component(Main, 1);
    ASSERT_TRUE(handle(sp::componentPosition(child.id, 4, 9)));
    EXPECT_EQ(std::make_pair(child.x, child.y), std::make_pair(4, 9));

    c.scrollHeight = 300;
    c.height = 100;
    ASSERT_TRUE(handle(sp::componentScroll(c.id, 500)));
    // The furthest scroll is content less height, 300 - 100 = 200, so 500 is cut to that.
    EXPECT_EQ(c.scrollY, 200);
    c.scrollHeight = 50;
    ASSERT_TRUE(handle(sp::componentScroll(c.id, 500)));
    // Content of 50 in a height of 100 would give a limit of -50; it counts as 0.
    EXPECT_EQ(c.scrollY, 0);

    c.slotObjects.assign(3, 5);
    c.slotCounts.assign(3, 5);
    ASSERT_TRUE(handle(sp::componentClearSlots(c.id)));
    // Clearing zeroes the entries and keeps the number of slots.
    EXPECT_EQ(c.slotObjects, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(c.slotCounts, (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(ComponentPackets, ObjectsOnOlderComponents) {
    Component& c = component(Main, 1);
    // On the older format an object is shown as model type 4 with the object's id as model id,
    // while the new format fills objectId and objectQuantity instead.
    c.newFormat = false;
    c.modelZoom = 123;
    ASSERT_TRUE(handle(sp::componentObject(c.id, 0, 5)));  // no definition archive: zoom kept
    EXPECT_EQ(c.modelType, 4);
    EXPECT_EQ(c.modelId, 5);
    EXPECT_EQ(c.modelZoom, 123);
    test.log.clear();
    ASSERT_TRUE(handle(sp::componentObject(c.id, 3, -1)));
    // Object -1 takes the model away, and this path asks for no redraw.
    EXPECT_EQ(c.modelType, 0);
    EXPECT_TRUE(test.log.empty());
    c.newFormat = true;
    ASSERT_TRUE(handle(sp::componentObject(c.id, 9, 12)));
    EXPECT_EQ(c.objectId, 12);
    EXPECT_EQ(c.objectQuantity, 9);
}

TEST_F(ComponentPackets, PlayerOptionsIgnoreSlotsOutsideOneToEight) {
    // Slots count from 1, so slot 3 is index 2. A last argument of 0 marks the option as lowered.
    ASSERT_TRUE(handle(sp::playerOption("Follow", 3, 0)));
    ASSERT_TRUE(handle(sp::playerOption("Trade", 0, 1)));
    ASSERT_TRUE(handle(sp::playerOption("Trade", 9, 1)));
    const auto& options = client().serverValues().playerOptions;
    EXPECT_EQ(options[2].text, "Follow");
    EXPECT_TRUE(options[2].lowered);
    // The text "null" stands for no option and leaves the entry empty.
    ASSERT_TRUE(handle(sp::playerOption("null", 3, 1)));
    EXPECT_EQ(options[2].text, "");
    EXPECT_FALSE(options[2].lowered);
    // The packets for slots 0 and 9 were accepted, so this checks that neither wrote into a
    // neighbouring entry.
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (i != 2) {
            EXPECT_TRUE(options[i].text.empty());
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
