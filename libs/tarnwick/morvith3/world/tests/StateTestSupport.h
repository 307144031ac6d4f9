#pragma once
// The game-state tests' client: started as a local test environment, its
// frames handed to a presenter that is shut down (so a frame never waits
// for a main thread), its window state and placement record owned by the
// test, and recording seams for the title screen, the client packets sent
// without a connection and the console. Every seam call goes to one log.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QuietTitleScreen.h"
#include "WorldTestSupport.h"
#include "core/Clock.h"
#include "core/MonotonicTime.h"
#include "platform/FileLocations.h"
#include "platform/MainSurfaceState.h"
#include "platform/WindowInput.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ConsoleServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "testsupport/FakeClock.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick::worldtest {

using CallLog = std::vector<std::string>;

class RecordingTitle final : public QuietTitleScreen {
public:
    explicit RecordingTitle(CallLog& log) : m_log(log) {}
    void loadAssets(bool full, std::int32_t mode) override {
        m_log.push_back(std::string(full ? "load full " : "load part ") + std::to_string(mode));
    }
    void unloadAssets() override { m_log.push_back("unload"); }
    void resetForWorldHop() override { m_log.push_back("world hop"); }
    void update() override { m_log.push_back("title update"); }
    void draw() override { m_log.push_back("title draw"); }

private:
    CallLog& m_log;
};

// The type and body of an entry that RecordingStates logged.
inline std::pair<int, std::vector<std::uint8_t>> LoggedPacket(const std::string& entry) {
    std::istringstream in(entry.substr(entry.find(' ') + 1));
    int type = -1;
    char colon = 0;
    in >> type >> colon;
    std::vector<std::uint8_t> body;
    for (int byte = 0; in >> byte;) body.push_back(static_cast<std::uint8_t>(byte));
    return {type, body};
}

class RecordingStates final : public GameStateServices {
public:
    explicit RecordingStates(CallLog& log) : m_log(log) {}
    void sendPacket(std::int32_t type, const Buffer& body) override {
        std::string entry = "packet " + std::to_string(type) + ":";
        for (std::uint64_t i = 0; i < body.position(); ++i)
            entry += " " + std::to_string(body.data()[i]);
        m_log.push_back(entry);
    }

private:
    CallLog& m_log;
};

class RecordingConsole final : public ConsoleServices {
public:
    explicit RecordingConsole(CallLog& log) : m_log(log) {}
    void tick() override { m_log.push_back("console tick"); }
    void notifyState(std::int32_t state) override {
        m_log.push_back("console " + std::to_string(state));
    }

private:
    CallLog& m_log;
};

// Counts its updates; opens no archive.
class CountingProvider final : public ArchiveProvider {
public:
    void update() override { ++updates; }
    std::shared_ptr<Archive> openArchive(std::int32_t, const ArchiveOptions&,
                                         std::int32_t&) override {
        return nullptr;
    }
    void shutdown() override {}
    const CacheResult& requestGroup(std::int32_t, std::int32_t, const ProviderRequest&) override {
        return CacheResult::Pending;
    }
    std::int32_t groupPercent(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t reserved() override { return -1; }
    std::int32_t indexPercent(std::int32_t) override { return 0; }
    const CacheResult& readLocal(std::int32_t, std::int32_t, const ProviderRequest&) override {
        return CacheResult::NotFound;
    }

    int updates = 0;
};

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new install: no preferences left by an earlier test of the process.
        std::filesystem::remove_all(GetProductDataFolder().View());
        presenter.shutdown();
        client.setFramePresenter(presenter);
        client.setSurfaceState(&surface);
        client.setFrameRecordSource([this] { return &placement; });
        client.setCacheNetworkFactory(QuietNetworkFactory());
        client.useArchiveProvider(&provider);
        client.loadingSubsystems().titleScreen = std::make_unique<RecordingTitle>(log);
        client.setStateServices(std::make_unique<RecordingStates>(log));
        client.setConsole(std::make_unique<RecordingConsole>(log));
        // In game the cycle reads this queue: connected, nothing sent.
        client.setServerPacketSource(&packets);
        ASSERT_TRUE(client.parseStartupArguments(StartList({"1", "local"})));
        client.init(input);
        log.clear();
    }
    void TearDown() override { client.shutdown(); }

    // The client in state, the log emptied.
    void enter(std::int32_t state) {
        client.setGameState(state);
        log.clear();
    }
    // A fake process clock from now until the client is gone: its threads
    // read the clock until it shuts down, after the test's own scope.
    mrth::test::FakeClock& useFakeClock() {
        fakeClockScope.reset();
        fakeClock.emplace();
        fakeClockScope.emplace(*fakeClock);
        return *fakeClock;
    }
    // The same with the client's clock reading exactly ms (a machine booted
    // a moment ago, or one near a wrap of 32-bit milliseconds).
    mrth::test::FakeClock& useFakeClockAt(std::uint64_t ms) {
        mrth::test::FakeClock& clock = useFakeClock();
        clock.Set(ms * mrth::NanosecondsPerMillisecond);
        RestartMonotonicTime();
        return clock;
    }
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    CallLog log;
    FramePresenter presenter;
    MainSurfaceState surface;
    // The recording frame record: the client's window requests and the
    // window state the main thread left in it.
    GpuFrameRecord placement;
    CountingProvider provider;
    WindowInput input;
    ErrorReporter reporter;
    InProcessPacketQueue packets;
    std::optional<mrth::test::FakeClock> fakeClock;
    std::optional<ScopedProcessClock> fakeClockScope;
    Client client{reporter};
};

}  // namespace mrth::tarnwick::worldtest
