// Component options and pointer events on links and text fields: what they
// send through the captured client packets, what they open, and what the
// text fields are told.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "platform/os/OsLauncher.h"
#include "tarnwick/morvith3/world/PointerEventServices.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::PacketCapture;

constexpr std::int32_t LinkGroup = 1;
// The group number sits in the upper 16 bits and the child number in the lower ones, so this is
// child 0 of group 1, the layer the fixture loads.
constexpr std::int32_t LinkParentId = LinkGroup << 16;
constexpr std::int32_t LinkId = 0x00120034;

// One object plays both roles: it hands itself out as the link launcher, so text field calls and
// launched commands are recorded in the same place.
class FakePointerServices final : public PointerEventServices, public os::Launcher {
public:
    bool isKeyHeld(std::int32_t key) const override {
        return (key == CtrlKey && ctrl) || (key == ShiftKey && shift);
    }
    bool isTextFieldEnabled(const Component&) const override { return enabled; }
    void pressTextField(const ComponentHandle& c, std::int32_t x, std::int32_t y, bool ctrlHeld,
                        bool shiftHeld) override {
        // The line ends in two digits, ctrl then shift: "press 5 3 4 10" is a press on component 5
        // at (3, 4) with ctrl alone held.
        calls.push_back("press " + std::to_string(c->id) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(ctrlHeld) +
                        std::to_string(shiftHeld));
    }
    void dragTextField(const ComponentHandle& c, std::int32_t x, std::int32_t y) override {
        calls.push_back("drag " + std::to_string(c->id) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    }
    os::Launcher* linkLauncher() override { return this; }
    // Reports success without starting anything, and keeps the whole argument list so that a test
    // can look at its last element, the address.
    bool Launch(const std::vector<std::string>& argv) override {
        launches.push_back(argv);
        return true;
    }

    bool ctrl = false;
    bool shift = false;
    bool enabled = true;
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> launches;
};

class ClientPointerEventTest : public ::testing::Test {
protected:
    // The single layer gives the client a real parent at LinkParentId, which the test of dropped
    // components hangs its link on.
    ClientPointerEventTest() : m_test(EncodedInterfaces({{LinkGroup, {Layer()}}})) {
        auto services = std::make_unique<FakePointerServices>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr null.
        // The client owns the fake from then on.
        m_services = services.get();
        client().setPointerEventServices(std::move(services));
    }

    Client& client() { return m_test.client; }
    const std::vector<PacketCapture::Packet>& packets() { return m_test.packets->packets(); }

    // A 100 x 50 link whose click bounds are the right half.
    ComponentHandle Link(const std::string& behaviour, std::int32_t flags = 0) {
        auto link = std::make_shared<Component>(LinkId);
        link->type = Component::TypeSpecial;
        link->width = 100;
        link->height = 50;
        link->flags = flags;
        link->webMessage = std::make_unique<WebMessage>();
        // The bounds read as left, top, width and height in fractions of the link: 0.5 of 100
        // starts at x 50 and runs 50 wide. The behaviour text follows a comma and must hold at
        // least one member without its own braces. An EXPECT is used because an ASSERT cannot
        // return from a function with a result.
        EXPECT_TRUE(link->webMessage->setJson(R"({"message": {"behaviour": {"clickbounds": )"
                                              R"([0.5, 0.0, 0.5, 1.0], )" +
                                              behaviour + "}}}"));
        return link;
    }

    void Press(const ComponentHandle& c, std::int32_t x, std::int32_t y,
               std::int32_t kind = ComponentPointerEvent::Press) {
        client().handleComponentPointerEvent({x, y, kind, c});
    }

    InterfaceTestClient m_test;
    FakePointerServices* m_services = nullptr;
};

TEST_F(ClientPointerEventTest, LinkOpensOnlyInsideItsAreaAndOnlyWebAddresses) {
    const ComponentHandle link = Link(R"("endpoint": "https://e.test/p?i=%i%", "i": 4)");
    Press(link, 49, 10);   // left of the area
    Press(link, 100, 10);  // past its right edge
    Press(link, 60, 10, ComponentPointerEvent::Drag);
    EXPECT_TRUE(m_services->launches.empty());
    // The left and top edges belong to the area, so (50, 0) opens the link where 49 and 100 did
    // not. The %i% in the endpoint is filled from the parameter "i".
    Press(link, 50, 0);
    ASSERT_EQ(m_services->launches.size(), 1u);
    EXPECT_EQ(m_services->launches[0].back(), "https://e.test/p?i=4");

    const ComponentHandle file = Link(R"("endpoint": "file:///etc/passwd")");
    Press(file, 60, 10);
    // The count is still the one from the web link, so the file address launched nothing.
    EXPECT_EQ(m_services->launches.size(), 1u);
    EXPECT_TRUE(packets().empty());
}

TEST_F(ClientPointerEventTest, ServerRoutedLinkSendsItsValues) {
    struct Case {
        const char* name;
        std::string behaviour;
        std::int32_t flags;
        bool named;
        bool sent;
    };
    const std::string three =
        R"("endpoint": "https://e.test/", "user_id": "u", "a": 7, "b": 8, "c": 9)";
    // A packet needs the flag and parameters that fit its layout: the text user_id and three
    // integers. A text under another name or a fourth integer stops it.
    const std::vector<Case> cases = {
        {"bit 22 clear", three, 0, true, false},
        {"user_id and three ints", three, Component::FlagReportContentClick, true, true},
        {"unnamed template", three, Component::FlagReportContentClick, false, true},
        {"other text parameter", R"("endpoint": "https://e.test/", "name": "x", "a": 1)",
         Component::FlagReportContentClick, true, false},
        {"four ints", R"("endpoint": "https://e.test/", "a": 1, "b": 2, "c": 3, "d": 4)",
         Component::FlagReportContentClick, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_test.packets->clear();
        const ComponentHandle link = Link(c.behaviour, c.flags);
        // Any id makes the link server-routed; only a matching one names it.
        link->webMessage->setEndpointId(c.named ? link->webMessage->endpoint() : "other",
                                        0x0A0B0C0D);
        Press(link, 75, 25);
        // Holds for the refused cases too: a server-routed link that cannot be sent does not fall
        // back to opening its address.
        EXPECT_TRUE(m_services->launches.empty());
        ASSERT_EQ(packets().size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        // The id 0x0A0B0C0D travels with its high half first and the low byte first within each
        // half, giving 0B 0A 0D 0C. Without a matching template all four bytes are FF, as for -1.
        const std::uint8_t id0 = c.named ? 0x0B : 0xFF, id1 = c.named ? 0x0A : 0xFF,
                           id2 = c.named ? 0x0D : 0xFF, id3 = c.named ? 0x0C : 0xFF;
        // The distinct values show each place and byte order: b (8) leads with its low half first,
        // a (7) follows in plain big-endian order, then the component id, then c (9) in the same
        // order as the template id.
        EXPECT_EQ(packets()[0],
                  (PacketCapture::Packet{94, {0,    8, 0, 0, 0, 0,   0,   7,   0x00, 0x12, 0x00,
                                              0x34, 0, 0, 9, 0, id0, id1, id2, id3,  0xFF, 0xFF}}));
    }
}

TEST_F(ClientPointerEventTest, ComponentNoLongerAtItsIndexIsDropped) {
    const ComponentHandle parent = client().getComponent(LinkParentId);
    ASSERT_TRUE(parent);
    const ComponentHandle link = Link(R"("endpoint": "https://e.test/")");
    link->parentId = LinkParentId;
    link->childIndex = 0;
    parent->children.push_back(link);
    Press(link, 60, 10);
    EXPECT_EQ(m_services->launches.size(), 1u);
    // The replacement has the same id and content, so the press is dropped only if the client
    // compares the object itself.
    parent->children[0] = Link(R"("endpoint": "https://e.test/")");  // replaced
    Press(link, 60, 10);
    parent->children.clear();  // closed
    Press(link, 60, 10);
    // Group 9 was not loaded by the fixture, so the parent lookup finds nothing.
    link->parentId = (9 << 16);  // parent gone
    Press(link, 60, 10);
    EXPECT_EQ(m_services->launches.size(), 1u);
}

TEST_F(ClientPointerEventTest, TextFieldTakesFocusAndDragsTheSelection) {
    auto field = std::make_shared<Component>(LinkId);
    field->type = Component::TypeTextField;
    m_services->enabled = false;
    Press(field, 3, 4);
    EXPECT_TRUE(m_services->calls.empty());
    m_services->enabled = true;
    m_services->ctrl = true;
    Press(field, 3, 4);
    m_services->ctrl = false;
    m_services->shift = true;
    Press(field, 5, 6);
    Press(field, 7, 8, ComponentPointerEvent::Drag);
    const std::string id = std::to_string(LinkId);
    // The press made while the field was disabled left no line, and the drag carries no modifier
    // digits although shift is still held.
    EXPECT_EQ(m_services->calls,
              (std::vector<std::string>{"press " + id + " 3 4 10", "press " + id + " 5 6 01",
                                        "drag " + id + " 7 8"}));
    auto layer = std::make_shared<Component>(LinkId);  // other types are ignored
    Press(layer, 1, 1);
    EXPECT_EQ(m_services->calls.size(), 3u);
}

TEST_F(ClientPointerEventTest, ComponentOptionsSendWhenTheirFlagBitIsSet) {
    auto button = std::make_shared<Component>(0x00050006);
    button->childIndex = -1;
    // Only two bits are set, so of the twelve options tried below just two may send.
    button->flags = (1 << 3) | (1 << 10);
    for (std::int32_t option = 0; option <= 11; ++option)
        client().componentOp(option, button, {}, 0x0102);
    client().componentOp(3, nullptr, {}, 1);
    // Also covers the call with a null component, which must add no packet.
    ASSERT_EQ(packets().size(), 2u);
    // The component id comes first, then the child index -1 as FF FF, then the last argument
    // 0x0102, each with its high byte first.
    EXPECT_EQ(packets()[0],
              (PacketCapture::Packet{75, {0x00, 0x05, 0x00, 0x06, 0xFF, 0xFF, 0x01, 0x02}}));
    EXPECT_EQ(packets()[1].type, 52);
    m_services->ctrl = true;
    EXPECT_EQ(client().menuModifier(), 1);
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
