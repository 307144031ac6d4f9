// The sample region as a player meets it, in process under Xvfb: the local
// world's peers on loopback, the program started with their settings file
// and logged in to the world's game server. The login's region packet
// names the builder's sample region; the client downloads its groups from
// the cache-download server, builds it and stands in state 30. The built
// scene and collision maps hold the writer's walls, and the server saw the
// loading keep-alive, the window-mode value and the loaded packet. The
// instanced region the server then sends is built and entered in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/SampleRegion.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/RegionPacketEncoder.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ErrorReporter.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

constexpr auto RegionPatience = 60s;
constexpr int KeepAlivePacket = 36;
constexpr int WindowModePacket = 93;
constexpr int RegionLoadedPacket = 15;
constexpr int InstancedRegionPacket = 1;
// The instance's centre zone, inside the instance area.
constexpr std::int32_t InstanceCentreZone = 900;

// What the logic thread found in the built region.
struct RegionObserved {
    std::mutex mutex;
    bool built = false;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::int32_t wallsChecked = 0;
    std::vector<std::string> missing;
    bool instancedBuilt = false;
    std::int32_t instancedBaseX = 0;
};

class RegionClient final : public tarnwick::Client {
public:
    RegionClient(ErrorReporter& reporter, RegionObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = test::LocalWorld::AccountName;
            loginInput().password = test::LocalWorld::AccountPassword;
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              test::LocalWorld::AccountName,
                                              test::LocalWorld::AccountPassword);
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::lock_guard lock(m_observed.mutex);
        if (region().instanced && region().centreZoneX == InstanceCentreZone) {
            m_observed.instancedBuilt = true;
            m_observed.instancedBaseX = regionBaseX();
            return;
        }
        if (m_observed.built || region().centreZoneX != test::SampleRegionCentreZoneX) return;
        m_observed.built = true;
        m_observed.baseX = regionBaseX();
        m_observed.baseY = regionBaseY();
        // Every plain wall the writer placed inside the region is in the
        // scene and blocks in the collision map.
        for (const test::SampleRegionSquare& square : test::SampleRegionSquares) {
            for (const test::PlacedLocation& location :
                 test::SampleRegionLocations(square.x, square.y)) {
                const std::int32_t x = square.x * 64 - regionBaseX() + location.x;
                const std::int32_t y = square.y * 64 - regionBaseY() + location.y;
                if (x < 1 || x > 102 || y < 1 || y > 102) continue;
                if (location.shape != 0 || location.id != 0 || tarnwick::isBridge(1, x, y))
                    continue;
                ++m_observed.wallsChecked;
                const bool inScene = scene()->getWallTag(location.plane, x, y) != 0;
                const bool blocks =
                    (collisionMaps()[static_cast<std::size_t>(location.plane)].flagAt(x, y) &
                     0xFF) != 0;
                if (!inScene || !blocks) {
                    m_observed.missing.push_back(std::to_string(location.plane) + ":" +
                                                 std::to_string(x) + "," + std::to_string(y));
                }
            }
        }
        // The server's cue for the instanced region.
        sendLoadingKeepAlive();
    }

private:
    RegionObserved& m_observed;
    bool m_loginStarted = false;
};

std::atomic<VethraClient*> s_regionApp{nullptr};
ErrorReporter* s_regionReporter = nullptr;
RegionObserved* s_regionObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeRegionClient() {
    return std::make_unique<RegionClient>(*s_regionReporter, *s_regionObserved);
}

bool WaitForRegion(const std::function<bool()>& done) {
    return test::WaitUntil(RegionPatience, done);
}

void CloseRegionWindow() {
    test::PostWindowEvent(s_regionApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
}

TEST(RegionEndToEnd, TheLoginsRegionIsDownloadedBuiltAndEntered) {
    test::ApplicationEnvironment environment;
    std::string error;
    // One zone of the sample square (51, 51), turned a quarter, with its key.
    test::ZoneTable zones{};
    zones[0][6][6] = test::TemplateZone{0, 408, 408, 1};
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    // Sent once the client has loaded a region and then, having looked at
    // it, sent a keep-alive of its own.
    world->GameServer().sendAfterClientPackets(
        {RegionLoadedPacket, KeepAlivePacket},
        {{InstancedRegionPacket,
          test::EncodeInstancedRegion(InstanceCentreZone, false, InstanceCentreZone, zones,
                                      {test::SampleRegionSquares[3].key})}});

    ErrorReporter reporter;
    RegionObserved observed;
    s_regionReporter = &reporter;
    s_regionObserved = &observed;
    std::thread watcher([&] {
        EXPECT_TRUE(WaitForRegion([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.built;
        })) << "the sample region was never entered";
        EXPECT_TRUE(WaitForRegion([&] {
            const std::lock_guard lock(observed.mutex);
            return observed.instancedBuilt;
        })) << "the instanced region was never entered";
        CloseRegionWindow();
    });

    const std::string settings = world->SettingsFile();
    const int code = test::RunTrialProgram<s_regionApp, MakeRegionClient>(settings);
    watcher.join();
    EXPECT_EQ(code, 0);

    {
        const std::lock_guard lock(observed.mutex);
        ASSERT_TRUE(observed.built);
        EXPECT_EQ(observed.baseX, test::SampleRegionBaseX);
        EXPECT_EQ(observed.baseY, test::SampleRegionBaseY);
        EXPECT_GT(observed.wallsChecked, 0);
        EXPECT_TRUE(observed.instancedBuilt);
        EXPECT_EQ(observed.instancedBaseX, InstanceCentreZone * 8 - 48);
        EXPECT_TRUE(observed.missing.empty())
            << observed.missing.size() << " walls missing, first " << observed.missing.front();
    }
    // Keep-alives while loading, then the window-mode value, then loaded.
    const std::vector<test::ClientPacketRecord> sent = world->GameServer().clientPackets();
    auto first = [&sent](int type) {
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].type == type) return i;
        return sent.size();
    };
    ASSERT_LT(first(KeepAlivePacket), sent.size());
    ASSERT_LT(first(WindowModePacket), sent.size());
    ASSERT_LT(first(RegionLoadedPacket), sent.size());
    EXPECT_LT(first(KeepAlivePacket), first(RegionLoadedPacket));
    EXPECT_LT(first(WindowModePacket), first(RegionLoadedPacket));
    // Both regions ended with the loaded packet.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const test::ClientPacketRecord& packet) {
                                return packet.type == RegionLoadedPacket;
                            }),
              2);
    constexpr std::uint32_t value = test::FakeGameServer::WindowModeValue;
    EXPECT_EQ(sent[first(WindowModePacket)].body,
              (std::vector<std::uint8_t>{
                  static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                  static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}));
}

}  // namespace
}  // namespace mrth
