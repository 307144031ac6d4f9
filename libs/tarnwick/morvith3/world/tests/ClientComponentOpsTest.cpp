// The component ops on the client's own VM: an interface's on-load script
// builds a dynamic child, sets its text, continues the dialog and queues an
// option; the redraw marks and the packets are the client's real ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InterfaceTestClient.h"
#include "WorldTestSupport.h"
#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::PacketCapture;

constexpr std::int32_t Group = 6;
constexpr std::int32_t RootId = Group << 16;
constexpr std::int32_t OnLoadScript = 950;

std::vector<test::ConfigFile> OnLoadInterface() {
    test::InterfaceRecord root = Layer();
    root.listeners[0] = {test::InterfaceArgument(OnLoadScript)};
    return EncodedInterfaces({{Group, {root}}});
}

TEST(ClientComponentOpsTest, OnLoadScriptBuildsAChildContinuesAndQueuesAnOption) {
    InterfaceTestClient test(OnLoadInterface());
    Client& client = test.client;
    std::string error;
    std::shared_ptr<ClientScript> script = ClientScript::decode(
        mrth::test::AssembleScriptOrDie("push_int " + std::to_string(RootId) +
                                        "\npush_int 4\npush_int 0\nop 100 0\npush_string "
                                        "\"Hi\"\nop 1112 0\nop 1121 0\npush_int 10\nop 1928 "
                                        "0\nreturn"),
        error);
    ASSERT_TRUE(script) << error;
    script->key = OnLoadScript;
    client.scriptLoader().cache().put(OnLoadScript, std::move(script));
    client.setServerFlags(Client::serverFlagKey(RootId, 0), 1 << 10);

    client.runInterfaceOnLoadScripts(Group);
    EXPECT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();

    const ComponentHandle& root = client.getComponent(RootId);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    const ComponentHandle child = root->children[0];
    EXPECT_EQ(std::make_tuple(child->type, child->text, child->childIndex),
              std::make_tuple(4, std::string("Hi"), 0));
    EXPECT_EQ(client.pendingDialog(), child);
    const std::string redraw = "redraw " + std::to_string(RootId);
    EXPECT_EQ(test.log, (InterfaceLog{redraw, redraw, redraw}));

    // The continue (child index, then the id in the mixed byte order), then
    // option 10 (id, child index, no object).
    const std::vector<PacketCapture::Packet>& packets = test.packets->packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], (PacketCapture::Packet{10, {0, 0, 6, 0, 0, 0}}));
    EXPECT_EQ(packets[1].payload, (std::vector<std::uint8_t>{0, 6, 0, 0, 0, 0, 0xff, 0xff}));
}

// Op 1100 on a layer scrolls it through the client's own scroll: clamped to
// the scroll size, marked for redraw.
TEST(ClientComponentOpsTest, ScrollOpGoesThroughTheClientsScroll) {
    InterfaceTestClient test(OnLoadInterface());
    Client& client = test.client;
    std::string error;
    std::shared_ptr<ClientScript> script = ClientScript::decode(
        mrth::test::AssembleScriptOrDie("push_int 500\npush_int 9\npush_int " +
                                        std::to_string(RootId) + "\nop 2100 0\nreturn"),
        error);
    ASSERT_TRUE(script) << error;
    script->key = OnLoadScript;
    client.scriptLoader().cache().put(OnLoadScript, std::move(script));
    const ComponentHandle& root = client.getComponent(RootId);
    ASSERT_TRUE(root);
    root->width = 100;
    root->scrollWidth = 160;
    root->height = 40;
    root->scrollHeight = 45;

    client.runInterfaceOnLoadScripts(Group);
    EXPECT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
    EXPECT_EQ(root->scrollX, 60);
    EXPECT_EQ(root->scrollY, 5);
    EXPECT_EQ(test.log, (InterfaceLog{"redraw " + std::to_string(RootId)}));
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
