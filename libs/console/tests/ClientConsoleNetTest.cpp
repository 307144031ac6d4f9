// The console's round trip against the fake game server: a staff login
// brings the staff commands; a line the client does not know travels in
// client packet 41 and the server's answer, a game message of type 99,
// lands in the output; a line too long for the packet stays home.
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "ClientConsoleTestSupport.h"
#include "gameserver/ClientPacketFields.h"
#include "platform/FileLocations.h"

namespace mrth::consoletest {
namespace {

using tarnwick::Client;
using test::FakeGameServer;

class ClientConsoleNetTest : public ClientConsoleTest {
protected:
    void logInAsStaff() {
        FakeGameServer::Options options;
        options.scripts[0].replies[0].fields.rightsLevel = 2;
        options.scripts[0].replies[0].fields.localPlayerIndex = 5;
        std::string error;
        server = FakeGameServer::Start(options, error);
        ASSERT_NE(server, nullptr) << error;
        useServer(*server);
        // The server's packets come through the connection.
        client.setServerPacketSource(nullptr);
        typeLogin("Staff Member", "open sesame");
        enter(Client::GameStateLoggingIn);
        ASSERT_TRUE(tickUntilState(Client::GameStateInGame, Client::GameStateTitleScreen));
        ASSERT_EQ(client.gameState(), Client::GameStateInGame) << client.loginMessage()[1];
    }
    // Ticks until done answers true, or 20 s pass.
    bool tickUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            client.tick();
            if (done()) return true;
            if (tarnwick::ServerConnection* connection = client.connectionIfMade())
                (void)connection->waitIncoming(10'000'000);
        }
        return false;
    }
    // The texts of the console packets the server received.
    std::vector<std::string> linesSent() const {
        std::vector<std::string> lines;
        for (const test::ClientPacketRecord& packet : server->clientPackets())
            if (packet.type == 41) lines.push_back(test::DecodeClientPacket(41, packet.body).text("text"));
        return lines;
    }
    bool answered(const std::string& line) const {
        const std::vector<std::string> replies = output(ConsoleLevel::Reply);
        return std::find(replies.begin(), replies.end(), line) != replies.end();
    }

    std::unique_ptr<FakeGameServer> server;
};

TEST_F(ClientConsoleNetTest, SendsWhatItDoesNotKnowAndPrintsTheAnswer) {
    console->loadHistory(GetProductDataFolder(), Client::ConsoleHistoryFileName);
    logInAsStaff();
    const std::vector<std::string> names = helpNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "getcoord"), names.end());

    console->QueueLine("getcoord \xA3");
    ASSERT_TRUE(tickUntil([&] { return answered("getcoord \xA3"); }));
    EXPECT_EQ(linesSent(), std::vector<std::string>{"getcoord \xA3"});

    const std::string longest = "say " + std::string(250, 'a');
    console->QueueLine(longest);
    // The answer holds what a game message carries.
    ASSERT_TRUE(tickUntil([&] { return answered(longest.substr(0, 252)); }));
    console->QueueLine(longest + "a");
    ASSERT_TRUE(tickUntil([&] { return !output(ConsoleLevel::Error).empty(); }));
    EXPECT_EQ(output(ConsoleLevel::Error),
              std::vector<std::string>{"Command too long to send to the server"});
    // A known name runs at home.
    console->QueueLine("?");
    ASSERT_TRUE(tickUntil([&] { return answered("== Cheat commands =="); }));
    EXPECT_EQ(linesSent(), (std::vector<std::string>{"getcoord \xA3", longest}));

    std::ifstream file(std::string(GetProductDataFolder().View()) + "/commandhistory.txt",
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "getcoord \xA3\n" + longest + "\n" + longest + "a\n?\n");
}

}  // namespace
}  // namespace mrth::consoletest
