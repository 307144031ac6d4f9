// Ops 1130 and 1707-1709 over a web message served by the local HTTP
// server: the address takes the account id, the values are read only once
// the document and its image have arrived, and a failed download answers
// as a message without values.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ScriptComponentOpsSupport.h"
#include "core/TPSingleton.h"
#include "httpserver/HttpTestServer.h"
#include "pngfixture/PngFixture.h"
#include "web/UserIdTemplate.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using namespace std::chrono_literals;

constexpr std::int32_t NamedComponent = (9 << 16) | 1;
constexpr std::uint64_t Account = 4242;

// Ends the worker pool after the last test, while the TLS library can still
// free a worker thread's state.
class WorkerPoolTeardown : public ::testing::Environment {
public:
    void TearDown() override { TPSingleton::Destroy(); }
};
::testing::Environment* const g_workerPoolTeardown =
    ::testing::AddGlobalTestEnvironment(new WorkerPoolTeardown);

// What 1707, 1708 "n", 1708 "x", 1709 "s" and 1709 "n" answer.
struct Answers {
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
};

Answers Ask(test::ComponentOpsRig& rig, const ComponentHandle& c) {
    rig.runOn(
        "op 1707 0\npush_string \"n\"\nop 1708 0\npush_string \"x\"\nop 1708 0\npush_string "
        "\"s\"\nop 1709 0\npush_string \"n\"\nop 1709 0",
        c);
    return {rig.ints(), rig.strings()};
}

TEST(ScriptWebMessageNetTest, ValuesOfAServedMessage) {
    std::string error;
    const std::unique_ptr<HttpTestServer> server = HttpTestServer::Start({}, error);
    ASSERT_NE(server, nullptr) << error;
    const std::vector<std::uint8_t> png = test::BuildRgbaPng(1, 1, {0, 255, 0, 255});
    server->SetRoute("/pic.png", HttpRoute::Text(std::string(png.begin(), png.end()), "image/png"));
    const std::string document =
        R"({"message": {"behaviour": {"endpoint": "https://e.test/go"},)"
        R"( "images": [{"src": ")" +
        server->Url("/pic.png") + R"("}], "meta": {"n": 12, "s": "v"}}})";
    server->SetRoute("/msg/4242", HttpRoute::Text(document, "application/json"));
    server->SetRoute("/gone/4242", HttpRoute::Status(404));
    server->SetRoute("/never/4242", HttpRoute::Silence());

    test::ComponentOpsRig rig;
    const std::uint64_t account = Account;
    const UserIdTemplate userId(&account);
    rig.components.textTemplate = &userId;
    struct Case {
        const char* name;
        const char* path;
        WebMessage::State state;
        Answers answers;
    };
    const Case cases[] = {
        {"served with its image", "/msg/%userid%", WebMessage::Ready, {{1, 12, -1}, {"v", ""}}},
        {"not found", "/gone/%userid%", WebMessage::DownloadFailed, {{0, -1, -1}, {"", ""}}},
        {"still loading", "/never/%userid%", WebMessage::Loading, {{0, -1, -1}, {"", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ComponentHandle component = rig.make(NamedComponent, Component::TypeSpecial);
        rig.runOn("push_string \"" + server->Url(c.path) + "\"\nop 1130 0", component);
        ASSERT_EQ(rig.vm.status.Code(), 0);
        ASSERT_TRUE(component->webMessage);
        // Polled as the interface walk does, until it settles.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (c.state != WebMessage::Loading &&
               component->webMessage->state() != c.state &&
               std::chrono::steady_clock::now() < deadline) {
            (void)component->updateWebMessage();
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(component->webMessage->state(), c.state);
        const Answers answers = Ask(rig, component);
        EXPECT_EQ(answers.ints, c.answers.ints);
        EXPECT_EQ(answers.strings, c.answers.strings);
        component->webMessage.reset();  // a running download is dropped at once
    }
    // The account id went into the address.
    bool served = false;
    for (const auto& request : server->Requests()) served |= request.target == "/msg/4242";
    EXPECT_TRUE(served);
}

}  // namespace
}  // namespace mrth::tarnwick
