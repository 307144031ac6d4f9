// The client's side of the interfaces: opening and closing sub-interfaces,
// the modal close with its packet, the server's flags, parents, detached
// slots, drag relations and starts, and the buttons with special content.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "WorldTestSupport.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::InterfaceRecord;
using test::PacketCapture;

constexpr std::int32_t Root = 1;     // files 0 (root), 1 and 2 (hosts)
constexpr std::int32_t Modal = 2;    // files 0 (root) and 1 (a host inside it)
constexpr std::int32_t Inner = 3;    // one layer
constexpr std::int32_t Older = 4;    // the older-format sample
constexpr std::int32_t Chain = 5;    // a parent chain with drag depths
constexpr std::int32_t Missing = 9;  // not in the archive

// The sum equals group << 16 | file for files from 0 to 65535, so Id(1, 2) is 65538.
constexpr std::int32_t Id(std::int32_t group, std::int32_t file) {
    return (group << 16) + file;
}

// The depth sits in a component's flags and says how many parents to climb to reach the drag area.
constexpr std::int32_t DragDepth(std::int32_t depth) {
    return depth << Component::DragDepthShift;
}

// Layer takes the parent's file and then the flags. Chain runs 3, 2, 1, 0 by parent, with file 4
// directly under 0. The second list holds the older-format group, and Missing is left out so that
// looking up its components fails.
std::vector<test::ConfigFile> Interfaces() {
    return EncodedInterfaces({{Root, {Layer(), Layer(0), Layer(0)}},
                              {Modal, {Layer(), Layer(0)}},
                              {Inner, {Layer()}},
                              {Chain,
                               {Layer(), Layer(0), Layer(1, DragDepth(3)), Layer(2, DragDepth(3)),
                                Layer(0, DragDepth(1))}}},
                             {{Older, test::SampleOlderInterface()}});
}

// No root interface is set here. Tests that expect "tree" entries in the log set one themselves,
// because those listeners do not run without it.
class ClientInterfacesTest : public ::testing::Test {
protected:
    ClientInterfacesTest() : m_test(Interfaces()) {}

    Client& client() { return m_test.client; }
    InterfaceLog& log() { return m_test.log; }

    InterfaceTestClient m_test;
};

TEST_F(ClientInterfacesTest, OpeningRunsItsStepsInOrder) {
    client().setRootInterface(Root);
    const ComponentHandle& inner = client().getComponent(Id(Inner, 0));
    ASSERT_TRUE(inner);
    // Values other than zero, so that the checks below show the opening resetting the animation.
    inner->animFrame = 7;
    inner->animFrameCycle = 3;
    // A dialog is left pending to show that opening clears it and redraws its component, which
    // gives the second "redraw" line in the log.
    client().setPendingDialog(client().getComponent(Id(Root, 2)));

    const Client::SubInterface entry = client().openSubInterface(Id(Root, 1), Inner, 1, 5);
    EXPECT_EQ(entry.interfaceId, Inner);
    EXPECT_EQ(entry.type, 1);
    EXPECT_EQ(entry.mark, 5);
    ASSERT_NE(client().findSubInterface(Id(Root, 1)), nullptr);
    EXPECT_EQ(inner->animFrame, 0);
    EXPECT_EQ(inner->animFrameCycle, 0);
    EXPECT_FALSE(client().pendingDialog());
    // The whole log is compared, so the order counts as well: the host's redraw, the dialog's
    // redraw, the host's layout, the load scripts of group 3, and last the listeners of root group
    // 1.
    const InterfaceLog expected{"redraw " + std::to_string(Id(Root, 1)),
                                "redraw " + std::to_string(Id(Root, 2)),
                                "layout " + std::to_string(Id(Root, 1)), "onload 3", "tree 1 24"};
    EXPECT_EQ(log(), expected);
}

TEST_F(ClientInterfacesTest, WithoutARootNoTreeListenersRun) {
    (void)client().openSubInterface(Id(Root, 1), Inner, 0);
    client().closeSubInterface(Id(Root, 1), Inner, false);
    // rfind with position 0 can only match at the start of the string, so this tests for the
    // prefix "tree".
    for (const std::string& entry : log())
        EXPECT_EQ(entry.rfind("tree", 0), std::string::npos) << entry;
}

// The host's group is not in the archive, so there is no component to redraw. The table entry, the
// loaded group and the server flags still have to go, or they would outlive the interface.
TEST_F(ClientInterfacesTest, ACloseUnderAVanishedHostStillErasesUnloadsAndDropsFlags) {
    client().setRootInterface(Root);
    (void)client().openSubInterface(Id(Missing, 4), Inner, 0);
    ASSERT_TRUE(client().interfaceStore().isLoaded(Inner));
    // Child 2 keeps this key within Inner's group. With child -1 on file 0 the key would count
    // towards the group below, as the server flag test shows.
    client().setServerFlags(Client::serverFlagKey(Id(Inner, 0), 2), 2);  // a dynamic child
    client().setServerFlags(Client::serverFlagKey(Id(Root, 0), -1), 4);
    log().clear();

    client().closeSubInterface(Id(Missing, 4), Inner, true);
    EXPECT_EQ(client().findSubInterface(Id(Missing, 4)), nullptr);
    EXPECT_FALSE(client().interfaceStore().isLoaded(Inner));
    // The flag set on Root remains, since only those of the closed group are removed.
    EXPECT_EQ(client().serverFlagCount(), 1u);
    // There is no "redraw" entry, because the host cannot be found; the tree listeners run all the
    // same.
    EXPECT_EQ(log(), InterfaceLog{"tree 1 24"});
}

// Closing does not reach into nested entries. Code that wants those gone has to close them itself.
TEST_F(ClientInterfacesTest, ClosingLeavesInterfacesOpenedInsideIt) {
    (void)client().openSubInterface(Id(Root, 1), Modal, 0);
    (void)client().openSubInterface(Id(Modal, 1), Inner, 1);
    client().closeSubInterface(Id(Root, 1), Modal, true);
    EXPECT_NE(client().findSubInterface(Id(Modal, 1)), nullptr);
    // Its host is gone: the parent is not looked up through the open table.
    EXPECT_FALSE(client().getComponentParent(client().getComponent(Id(Inner, 0))));
}

// Types 0 and 3 are closed and type 1 stays open. Inner's entry is hosted inside Modal, so the two
// closes overlap; the checks make sure that neither is done twice or left out.
TEST_F(ClientInterfacesTest, ClosingModalsSendsOnePacketAndClosesEachOnce) {
    client().setRootInterface(Root);
    (void)client().openSubInterface(Id(Modal, 1), Inner, 3);  // hosted inside the second
    (void)client().openSubInterface(Id(Root, 1), Modal, 0);
    (void)client().openSubInterface(Id(Root, 2), Older, 1);  // not modal
    client().setPendingDialog(client().getComponent(Id(Root, 0)));
    // Opening logs entries of its own, which would upset the count of tree entries below.
    log().clear();

    client().closeModalInterfaces();
    ASSERT_EQ(m_test.packets->packets().size(), 1u);
    EXPECT_EQ(m_test.packets->packets()[0], (PacketCapture::Packet{Client::CloseModalPacket, {}}));
    EXPECT_EQ(client().findSubInterface(Id(Modal, 1)), nullptr);
    EXPECT_EQ(client().findSubInterface(Id(Root, 1)), nullptr);
    EXPECT_NE(client().findSubInterface(Id(Root, 2)), nullptr);
    EXPECT_FALSE(client().interfaceStore().isLoaded(Inner));
    EXPECT_FALSE(client().interfaceStore().isLoaded(Modal));
    // One tree entry for each close: Inner's and Modal's.
    EXPECT_EQ(std::count(log().begin(), log().end(), "tree 1 24"), 2);
    // The pending dialog is dealt with after the closes, so its redraw comes last.
    EXPECT_EQ(log().back(), "redraw " + std::to_string(Id(Root, 0)));
    EXPECT_FALSE(client().pendingDialog());
}

TEST_F(ClientInterfacesTest, ServerFlagsAreKeyedByIdAndChild) {
    // The child is added to the id shifted up by 32 bits, so -1 borrows from the id:
    // 0x0005000000000000 - 1 = 0x0004FFFFFFFFFFFF. The top 16 bits then read 4, which is why
    // removing group 5 leaves this entry and removing group 4 takes it.
    EXPECT_EQ(Client::serverFlagKey(0x00050000, -1), 0x0004FFFFFFFFFFFF);
    // The id is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    EXPECT_EQ(Client::serverFlagKey(Id(Root, 2), 3), (std::int64_t{Id(Root, 2)} << 32) + 3);
    client().setServerFlags(Client::serverFlagKey(0x00050000, -1), 9);
    client().removeInterfaceFlags(5);
    EXPECT_EQ(client().serverFlagCount(), 1u);
    client().removeInterfaceFlags(4);
    EXPECT_EQ(client().serverFlagCount(), 0u);

    const ComponentHandle& host = client().getComponent(Id(Root, 1));
    ASSERT_TRUE(host);
    host->flags = 0x10;
    EXPECT_EQ(client().getComponentFlags(*host), 0x10);
    client().setServerFlags(Client::serverFlagKey(host->id, -1), 0x400);
    // The server's flags replace the component's own and are not merged with them; a merge would
    // give 0x410. Clearing the entry brings the own flags back.
    EXPECT_EQ(client().getComponentFlags(*host), 0x400);
    client().clearServerFlags(Client::serverFlagKey(host->id, -1));
    EXPECT_EQ(client().getComponentFlags(*host), 0x10);
}

TEST_F(ClientInterfacesTest, ParentsAndDetachedSlots) {
    const ComponentHandle& child = client().getComponent(Id(Root, 1));
    EXPECT_EQ(client().getComponentParent(child).get(), client().getComponent(Id(Root, 0)).get());
    // File 0 has no parent within its group, and no open sub-interface hosts Root, so nothing is
    // found.
    EXPECT_FALSE(client().getComponentParent(client().getComponent(Id(Root, 0))));
    EXPECT_FALSE(client().getComponentParent({}));
    EXPECT_EQ(client().resolveComponent(child).get(), child.get());

    auto root = std::make_shared<Component>(0);
    root->detached = true;
    SlotTable& slots = client().slotTable();
    const std::int32_t rootSlot = slots.add(root);
    auto part = std::make_shared<Component>(0);
    part->detached = true;
    // A detached component's id is its slot number, and its parentId is the parent's slot, not a
    // group and file.
    part->id = slots.add(part);
    part->parentId = rootSlot;
    EXPECT_TRUE(slots.isLive(rootSlot));
    EXPECT_FALSE(slots.isLive(-1));
    // Slots run from 0 to size() - 1, so both -1 and size() count as not live and do not index the
    // table.
    EXPECT_FALSE(slots.isLive(slots.size()));
    EXPECT_EQ(client().getComponentParent(part).get(), root.get());
    EXPECT_EQ(client().resolveComponent(part).get(), part.get());
    // The test still owns the root through its shared pointer. The lookups below fail because they
    // go through the slot table, where the slot is now free.
    ReleaseIfLive{slots}(rootSlot);
    EXPECT_FALSE(slots.isLive(rootSlot));
    EXPECT_FALSE(client().getComponentParent(part));
    EXPECT_FALSE(client().getDragParent(*part));
}

TEST_F(ClientInterfacesTest, DragParentsFollowTheDepth) {
    // Depth 3 from file 3 climbs 2, 1, 0 and ends on file 0. File 2 has the same depth but runs
    // out of parents after two steps, which gives nothing and not the topmost one reached.
    const ComponentHandle& deep = client().getComponent(Id(Chain, 3));
    ASSERT_TRUE(deep);
    EXPECT_EQ(client().getDragParent(*deep).get(), client().getComponent(Id(Chain, 0)).get());
    // Its grandparent has no parent: three steps find nothing.
    EXPECT_FALSE(client().getDragParent(*client().getComponent(Id(Chain, 2))));
    EXPECT_EQ(client().getDragParent(*client().getComponent(Id(Chain, 4))).get(),
              client().getComponent(Id(Chain, 0)).get());
    const ComponentHandle& plain = client().getComponent(Id(Chain, 1));
    EXPECT_FALSE(client().getDragArea(*plain));
    // Without a depth in the flags, the component's own dragArea is used.
    plain->dragArea = client().getComponent(Id(Root, 0));
    EXPECT_EQ(client().getDragArea(*plain).get(), plain->dragArea.get());
    // The server's flags give the depth.
    client().setServerFlags(Client::serverFlagKey(plain->id, -1), DragDepth(1));
    // A depth found through the flags wins over dragArea: one step up from file 1 is file 0 of
    // Chain, not the Root component set above.
    EXPECT_EQ(client().getDragArea(*plain).get(), client().getComponent(Id(Chain, 0)).get());
}

TEST_F(ClientInterfacesTest, DragStarts) {
    // File 1 has neither a depth nor a dragArea. A drag needs an area, so the call does nothing,
    // as does the one with an empty handle.
    const ComponentHandle& noArea = client().getComponent(Id(Chain, 1));
    client().startDrag(noArea, 1, 2);
    client().startDrag({}, 1, 2);
    EXPECT_FALSE(client().isDraggingComponent());

    const ComponentHandle& deep = client().getComponent(Id(Chain, 3));
    // An open menu keeps a drag from starting.
    m_test.menu->menuOpen = true;
    client().startDrag(deep, 4, 5);
    EXPECT_FALSE(client().isDraggingComponent());
    m_test.menu->menuOpen = false;
    m_test.menu->dragEntry = 6;
    client().startDrag(deep, 4, 5);
    ASSERT_TRUE(client().isDraggingComponent());
    // A reference to the client's own state, so the scroll checks further down see what
    // startScrollDrag changes.
    const Client::InterfaceDrag& drag = client().interfaceDrag();
    EXPECT_EQ(drag.dragged.get(), deep.get());
    EXPECT_EQ(drag.area.get(), client().getComponent(Id(Chain, 0)).get());
    EXPECT_EQ(drag.grabX, 4);
    EXPECT_EQ(drag.grabY, 5);
    EXPECT_TRUE(drag.underPress);
    EXPECT_FALSE(drag.started);
    // The menu's drag entry is remembered once; the attempt made while the menu was open added
    // nothing.
    EXPECT_EQ(m_test.menu->remembered, std::vector<std::int32_t>{6});
    client().startDrag(client().getComponent(Id(Chain, 4)), 0, 0);  // one at a time
    EXPECT_EQ(client().interfaceDrag().dragged.get(), deep.get());

    const ComponentHandle& scroller = client().getComponent(Id(Root, 0));
    scroller->scrollX = 12;
    scroller->scrollY = 34;
    client().startScrollDrag(scroller);
    EXPECT_TRUE(drag.scrollActive);
    EXPECT_TRUE(drag.scrollCapable);
    EXPECT_EQ(drag.scrollStartX, 12);
    EXPECT_EQ(drag.scrollStartY, 34);
    // A second scroll drag is ignored while the first one holds its component. The scroll drag is
    // separate from the component drag, which is still held at this point.
    client().startScrollDrag(client().getComponent(Id(Root, 1)));
    EXPECT_EQ(drag.scrollComponent.get(), scroller.get());
}

// True takes three things at once: the pointer inside, an existing menu, and that menu not open.
// The steps change one of them at a time.
TEST_F(ClientInterfacesTest, MenuClosedNeedsThePointerAndAMenu) {
    EXPECT_FALSE(client().isMiniMenuClosed());
    m_test.menu->menuExists = true;
    EXPECT_FALSE(client().isMiniMenuClosed());  // the pointer is outside
    client().setPointer(10, 10);
    EXPECT_TRUE(client().isMiniMenuClosed());
    m_test.menu->menuOpen = true;
    EXPECT_FALSE(client().isMiniMenuClosed());
}

TEST_F(ClientInterfacesTest, OnlyOlderFormatHostsAreInvalidated) {
    (void)client().openSubInterface(Id(Root, 1), Older, 1);
    (void)client().openSubInterface(Id(Root, 2), Inner, 1);
    (void)client().openSubInterface(Id(Missing, 1), Missing, 1);
    log().clear();
    client().invalidateOpenSubInterfaces();
    // Only the host of the older-format interface is redrawn; Inner's host, Root's file 2, is not.
    EXPECT_EQ(log(), InterfaceLog{"redraw " + std::to_string(Id(Root, 1))});
    EXPECT_TRUE(Client::isComponentHidden(*client().getComponent(Id(Older, 0))) == false);
}

TEST_F(ClientInterfacesTest, ButtonsWithSpecialContent) {
    struct Case {
        std::int32_t contentType;
        bool result;
        InterfaceLog log;
    };
    // From 300 to 313 the body part is (type - 300) / 2 and the direction is the remainder, so 313
    // gives part 6, direction 1. From 314 to 323 the colours work the same way: 323 gives 9 / 2 =
    // colour 4, direction 1. The values 299 and 327 lie just outside the range and do nothing.
    const Case cases[] = {
        {205, true, {}},
        {300, false, {"part 0 0"}},
        {301, false, {"part 0 1"}},
        {313, false, {"part 6 1"}},
        {314, false, {"colour 0 0"}},
        {323, false, {"colour 4 1"}},
        {324, false, {"gender 0"}},
        {325, false, {"gender 1"}},
        {326, true, {}},
        {0, false, {}},
        {299, false, {}},
        {327, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        log().clear();
        // Packets are cleared for each case, so the one sent by 326 cannot be counted for the
        // next.
        m_test.packets->clear();
        EXPECT_EQ(client().applyButtonContentType(c.contentType), c.result);
        EXPECT_EQ(log(), c.log);
        if (c.contentType == 326) {
            ASSERT_EQ(m_test.packets->packets().size(), 1u);
            EXPECT_EQ(m_test.packets->packets()[0],
                      (PacketCapture::Packet{Client::AppearancePacket,
                                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}));
        } else {
            EXPECT_TRUE(m_test.packets->packets().empty());
        }
    }
    EXPECT_EQ(client().connectionCheckCountdown(), Client::ConnectionGraceCycles);
}

TEST_F(ClientInterfacesTest, DesignerButtonsChangeTheRealAppearance) {
    // No identity kits are loaded: every body part is empty (255).
    client().setDesignedAppearance(nullptr);
    m_test.packets->clear();
    // 315 is colour 0, direction 1, and pressing it twice gives 2. 322 is colour 4, direction 0,
    // which steps back from 0 and wraps to 7. 325 sets the gender to 1, and 326 sends the result.
    for (const std::int32_t button : {315, 315, 322, 325, 326})
        (void)client().applyButtonContentType(button);
    ASSERT_EQ(m_test.packets->packets().size(), 1u);
    // The 13 bytes are the gender, seven body parts and five colours. The colours 2, 0, 0, 0, 7
    // also show that the later gender change leaves them as they were.
    EXPECT_EQ(m_test.packets->packets()[0],
              (PacketCapture::Packet{Client::AppearancePacket,
                                     {1, 255, 255, 255, 255, 255, 255, 255, 2, 0, 0, 0, 7}}));
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
