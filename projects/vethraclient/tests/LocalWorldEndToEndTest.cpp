// The program as a new user runs it: the real vethraclient and localworld
// programs, and scripts/run-client, each in a process of its own, with a
// fresh home folder, on the test's virtual display. What they did is read
// from their output and from the folders they leave.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/AudioFiles.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleStore.h"
#include "localworld/DeploymentSettingsWriter.h"
#include "localworld/LocalWorld.h"
#include "platform/UserFiles.h"
#include "testsupport/ChildProgram.h"
#include "testsupport/ProcessThreads.h"
#include "testsupport/TempDir.h"
#include "vethraclient/deployment/DeploymentStart.h"
#include "vethraclient/tests/ClientUserFiles.h"

namespace mrth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A start under the sanitizers on a loaded machine.
constexpr auto LocalWorldPatience = std::chrono::milliseconds(180s);
constexpr const char* ReadyLine = "local world ready: --settings ";
constexpr const char* LastStage = "Loading stage 160";
constexpr const char* ErrorState = "Game state 1000";
constexpr const char* RequestLine = " request archive ";
constexpr const char* MasterRequestLine = " request archive 255 group 255";
constexpr const char* AudioLine = "audio output: ";
// 22050 frames a second of 16-bit stereo.
constexpr double OutputBytesPerSecond = 88200.0;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

class LocalWorldEndToEnd : public ::testing::Test {
protected:
    // A user with nothing yet: the home folder and the XDG folders below it.
    // A sanitizer build's leak check knows only the programs' suppressions,
    // not the tests': an exit code 0 says that the program freed its own.
    Environment UserEnvironment() const {
        return {{"HOME", m_home.Path()},
                {"XDG_CONFIG_HOME", std::nullopt},
                {"XDG_DATA_HOME", std::nullopt},
                {"XDG_CACHE_HOME", std::nullopt},
                {"LSAN_OPTIONS", "suppressions=" MRTH_SOURCE_DIR
                                 "/cmake/lsan-program.supp:print_suppressions=0"}};
    }
    std::unique_ptr<test::ChildProgram> Start(std::vector<std::string> arguments,
                                              Environment environment = {},
                                              bool ownProcessGroup = false) {
        Environment all = UserEnvironment();
        all.insert(all.end(), environment.begin(), environment.end());
        std::string error;
        auto child = test::ChildProgram::Start({std::move(arguments), all, ownProcessGroup}, error);
        EXPECT_NE(child, nullptr) << error;
        return child;
    }
    std::unique_ptr<test::ChildProgram> StartClient(const std::string& settingsFile) {
        return Start({VETHRACLIENT_PROGRAM, "--settings", settingsFile});
    }
    // Runs the client to its last loading stage and closes it as the desktop
    // would at logout.
    void RunClientToTheEnd(const std::string& settingsFile) {
        auto client = StartClient(settingsFile);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
        ASSERT_TRUE(client->Signal(SIGTERM));
        EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
    }
    std::string StoreFolder() const {
        return m_home / (std::string(".local/share/Morvith/") + ProductFolderName + "/data");
    }
    // Every index and group of the cache is in the client's store, each
    // exactly as it was served.
    void ExpectStoredAsServed(const test::SampleCache& cache) const {
        const auto expect = [&](std::int32_t archive, std::int32_t group,
                                const std::vector<std::uint8_t>& served) {
            SCOPED_TRACE(testing::Message() << "archive " << archive << " group " << group);
            std::vector<std::uint8_t> stored;
            std::string error;
            ASSERT_EQ(test::ReadStoredGroup(StoreFolder(), archive, group, stored, error),
                      test::StoredGroup::Found)
                << error;
            EXPECT_TRUE(stored == served);
        };
        ASSERT_FALSE(cache.archives.empty());
        for (const test::SampleArchive& archive : cache.archives) {
            expect(255, archive.id, archive.indexContainer);
            for (const auto& [group, container] : archive.groups)
                expect(archive.id, group, container);
        }
    }

    test::TempDir m_home;
};

TEST_F(LocalWorldEndToEnd, LoadsEverythingThenStartsFromDisk) {
    auto world = Start({LOCALWORLD_PROGRAM, "--test-content"});
    ASSERT_NE(world, nullptr);
    const auto ready = world->WaitForLine(ReadyLine, LocalWorldPatience);
    ASSERT_TRUE(ready) << world->Output();
    const std::string settings = ready->substr(std::string(ReadyLine).size());
    const fs::path worldFolder = fs::path(settings).parent_path();
    ASSERT_TRUE(fs::exists(settings));

    // First start: everything comes over the network and is stored.
    RunClientToTheEnd(settings);
    const std::size_t firstRequests = world->CountLines(RequestLine);
    EXPECT_GT(firstRequests, 22u) << "the master index, 21 archive indexes and groups";
    // The world builds the loading cache; the store holds all of it.
    ExpectStoredAsServed(test::BuildLoadingCache());

    // Second start: only the master index is asked for again.
    const std::size_t mark = world->LineCount();
    RunClientToTheEnd(settings);
    EXPECT_GE(world->CountLines(MasterRequestLine, mark), 1u);
    EXPECT_EQ(world->CountLines(RequestLine, mark), world->CountLines(MasterRequestLine, mark))
        << world->Output();

    // The world ends when its input closes, and takes its folder with it.
    world->CloseInput();
    EXPECT_EQ(world->WaitForExit(LocalWorldPatience), 0) << world->Output();
    EXPECT_FALSE(fs::exists(worldFolder));
}

TEST_F(LocalWorldEndToEnd, CacheServerStoppedMidDownload) {
    // A builder cache folder of the test's own, served slowly enough to be
    // stopped while groups are on the way.
    test::TempDir cacheFolder;
    std::string error;
    ASSERT_TRUE(test::WriteSampleCache(test::BuildLoadingCache(), cacheFolder.Path(), error))
        << error;
    auto world = test::LocalWorld::Start({cacheFolder.Path()}, error);
    ASSERT_NE(world, nullptr) << error;
    test::DornServerFaults slow;
    slow.trickleBytes = 64;
    slow.tricklePauseMicroseconds = 2000;
    world->CacheServer()->SetFaults(slow);
    const std::string host = world->CacheServer()->HostAndPort();

    auto client = StartClient(world->SettingsFile());
    ASSERT_NE(client, nullptr);
    // Past the master index and the 21 archive indexes: groups are on the way.
    const std::size_t groupRequests = 30;
    ASSERT_GE(world->CacheServer()->WaitForRequests(groupRequests, LocalWorldPatience).size(), groupRequests)
        << client->Output();
    world->StopCacheServer();

    // The client says so and keeps trying, without getting further.
    ASSERT_TRUE(client->WaitForLine("cache download: " + host + " failed", LocalWorldPatience))
        << client->Output();
    EXPECT_EQ(client->CountLines(LastStage), 0u);
    ASSERT_TRUE(world->RestartCacheServer(error)) << error;

    // Back: it finishes, and nothing cut off was stored.
    ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
    ASSERT_TRUE(client->Signal(SIGTERM));
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
    ExpectStoredAsServed(world->Cache());
}

TEST_F(LocalWorldEndToEnd, ConfigurationOnAnotherHostIsRefused) {
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    // The same server by name: only the IPv4 literal counts as local, and
    // the name is no maker domain.
    DeploymentSettings settings = world->Settings();
    settings.webService.defaultConfigUrl =
        "http://localhost:" + std::to_string(world->WebServer().Port()) + "/client_config.ws";
    const std::string file = m_home / "other-host.json";
    ASSERT_TRUE(test::WritePrivateFile(file, test::EncodeDeploymentSettings(settings), error))
        << error;

    auto client = StartClient(file);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->WaitForLine(ErrorState, LocalWorldPatience)) << client->Output();
    // The document came: the host check refused it, not the network.
    const auto requests = world->WebServer().WaitForRequests(1, LocalWorldPatience);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, test::LocalWorld::ConfigPath);
    ASSERT_TRUE(client->Signal(SIGTERM));
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
    EXPECT_EQ(client->CountLines("Loading stage"), 0u) << "the configuration was never applied";
    EXPECT_EQ(client->CountLines("cannot be used: its host is not trusted"), 1u)
        << client->Output();
    EXPECT_EQ(world->CacheServer()->ConnectionCount(), 0u);
    EXPECT_FALSE(fs::exists(StoreFolder() + "/content_cache.dat2"));
}

// A platform layer that does not start ends the start with its reason and
// a failing status; it used to end at once with 0 and nothing said.
TEST_F(LocalWorldEndToEnd, APlatformLayerThatDoesNotStartSaysSo) {
    const std::string file = m_home / "no-steam.json";
    std::string error;
    ASSERT_TRUE(test::WritePrivateFile(file, R"({"steam": {"present": false}})", error)) << error;
    auto client = StartClient(file);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), PlatformStartFailedExitCode);
    EXPECT_TRUE(client->WaitForOutputEnd(LocalWorldPatience));
    EXPECT_EQ(client->CountLines("the platform layer (Steam) did not start"), 1u)
        << client->Output();
}

// Something else in place of every file the client reads before its title
// (in turn FIFOs, folders, links to nothing, link loops): each is refused
// and named in the log, the client reaches its title, and SIGTERM ends it
// with 0. A FIFO used to hold it in open() for ever, a link loop in the
// cache folder to end it with 255. The trial of the same files through the
// sign-in is UserFilesTrial.
TEST_F(LocalWorldEndToEnd, FilesThatAreNotRegularAreTreatedAsMissing) {
    using Read = test::ClientUserFile::Read;
    const fs::path data = m_home / ".local/share";
    const fs::path cache = m_home / ".cache";
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    for (const test::NonFile standIn : test::NonFiles) {
        SCOPED_TRACE(test::NonFileName(standIn));
        for (const fs::directory_entry& entry : fs::directory_iterator(m_home.Path()))
            fs::remove_all(entry.path());
        const fs::path elsewhere = m_home / "elsewhere";
        ASSERT_TRUE(test::MakePrivateFolders(elsewhere));
        std::vector<fs::path> placed;
        for (const test::ClientUserFile& file : test::ClientUserFiles()) {
            if (file.read == Read::AtSignIn) continue;
            placed.push_back(file.In(data, cache));
            ASSERT_TRUE(test::PlaceStandIn(standIn, placed.back(),
                                           elsewhere / std::to_string(placed.size())));
        }
        auto client = StartClient(world->SettingsFile());
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
        ASSERT_TRUE(client->Signal(SIGTERM));
        EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
        for (const test::ClientUserFile& file : test::ClientUserFiles()) {
            if (file.read == Read::AtSignIn || !file.logged) continue;
            EXPECT_GE(client->CountLines(file.In(data, cache).string() + " is "), 1u)
                << file.path << "\n" << client->Output();
        }
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST_F(LocalWorldEndToEnd, BadSettingsStopTheStartAndWriteNothing) {
    const std::string file = m_home / "bad.json";
    std::string error;
    ASSERT_TRUE(test::WritePrivateFile(file, R"({"webService": {"gamePortBases": [40000, 70000]}})",
                                       error));
    auto client = StartClient(file);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 2);
    EXPECT_TRUE(client->WaitForOutputEnd(LocalWorldPatience));
    EXPECT_EQ(client->Lines(), std::vector<std::string>{"deployment settings " + file +
                                                        ": webService.gamePortBases[1]: port "
                                                        "70000 is outside 1..65535"});
    // The home folder holds the settings file and nothing else.
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(m_home.Path())) {
        made.push_back(entry.path().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{file});

    // The settings a good file gives, printed without starting.
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    auto printed =
        Start({VETHRACLIENT_PROGRAM, "--print-settings", "--settings", world->SettingsFile()});
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->WaitForExit(LocalWorldPatience), 0);
    EXPECT_TRUE(printed->WaitForLine(
        "gameService.cacheHosts: [\"" + world->CacheServer()->HostAndPort() + "\"]", LocalWorldPatience))
        << printed->Output();
    EXPECT_TRUE(printed->WaitForLine("gameService.masterKeyModulus: 1024 bits, sha256 ", LocalWorldPatience));
    EXPECT_EQ(printed->Output().find(world->MasterKey().modulus), std::string::npos);
}

// The audio output as a new user meets it. With SDL's disk driver as the
// default device the client plays into the driver's file from stage 45 on,
// through its PCM player at the output's rate, the title's song in it. With no driver at all
// it says so once and reaches the title all the same.
TEST_F(LocalWorldEndToEnd, AudioOutputPlaysSilenceOrSaysOnceThatThereIsNone) {
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    const std::string recording = m_home / "output.raw";
    {
        auto client = Start({VETHRACLIENT_PROGRAM, "--settings", world->SettingsFile()},
                            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}});
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
        // Stage 45 has run: the PCM player's task (the OS keeps 15
        // characters of its name) beside the output's.
        EXPECT_TRUE(test::AnyThreadNamed(client->Pid(), "PCMPlayer::Play"));
        EXPECT_TRUE(test::AnyThreadNamed(client->Pid(), "MixerWorker"));
        // The rate over three seconds at the title.
        const auto firstTime = std::chrono::steady_clock::now();
        const std::uintmax_t firstSize = fs::file_size(recording);
        std::this_thread::sleep_for(3s);
        const std::uintmax_t lastSize = fs::file_size(recording);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - firstTime;
        const double rate = static_cast<double>(lastSize - firstSize) / seconds.count();
        RecordProperty("output_bytes_per_second", static_cast<int>(rate));
        EXPECT_NEAR(rate, OutputBytesPerSecond, OutputBytesPerSecond * 0.05);
        ASSERT_TRUE(client->Signal(SIGTERM));
        EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
        EXPECT_EQ(client->CountLines(AudioLine), 0u) << client->Output();
        test::PcmRecording played;
        ASSERT_TRUE(test::ReadRawS16(recording, 22050, 2, played, error)) << error;
        EXPECT_GT(played.Frames(), 3u * 22050u);
        EXPECT_FALSE(test::AllZero(played));
    }
    auto client = Start({VETHRACLIENT_PROGRAM, "--settings", world->SettingsFile()},
                        {{"SDL_AUDIODRIVER", "absent"}});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
    ASSERT_TRUE(client->Signal(SIGTERM));
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 0) << client->Output();
    EXPECT_EQ(client->CountLines(AudioLine), 1u) << client->Output();
    EXPECT_EQ(client->CountLines("audio output: no device (Audio target 'absent' not available)"), 1u);
}

// The display going away ends the client at once and says why; Xlib's own
// ending ran the at-exit teardown, which waited on threads blocked behind
// the main thread's drawing, and the client hung.
TEST_F(LocalWorldEndToEnd, LosingTheDisplayEndsTheClient) {
    // A display server of the test's own: it names its display on output.
    auto server = Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                         "-nolisten", "tcp"});
    ASSERT_NE(server, nullptr);
    std::string display;
    const auto deadline = std::chrono::steady_clock::now() + LocalWorldPatience;
    while (display.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : server->Lines()) {
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                display = ":" + line;
        }
        if (display.empty()) std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(display.empty()) << server->Output();

    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    auto client = Start({VETHRACLIENT_PROGRAM, "--settings", world->SettingsFile()},
                        {{"DISPLAY", display}});
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->WaitForLine(LastStage, LocalWorldPatience)) << client->Output();
    ASSERT_TRUE(server->Signal(SIGKILL));
    EXPECT_EQ(client->WaitForExit(LocalWorldPatience), 1) << client->Output();
    EXPECT_TRUE(client->WaitForLine("display connection lost: the program ends", LocalWorldPatience))
        << client->Output();
}

// scripts/run-client with no arguments, on programs already built: the
// world goes when the client goes, however it goes.
TEST_F(LocalWorldEndToEnd, RunClientLeavesNoProcessBehind) {
    enum class End { ClientClosed, ClientKilled, Interrupted };
    struct Case {
        const char* name;
        End end;
        const char* after;  // the client's line to wait for first
        int exitCode;
        // Without leak options: the script names the programs' suppressions
        // itself.
        bool scriptLeakOptions = false;
    };
    const Case cases[] = {
        {"client closed", End::ClientClosed, LastStage, 0},
        {"client closed, the script's leak options", End::ClientClosed, LastStage, 0, true},
        {"client killed", End::ClientKilled, "Game state 0", 128 + SIGKILL},
        {"interrupted", End::Interrupted, "Loading stage 20", 0},
    };
    const std::string script = MRTH_SOURCE_DIR "/scripts/run-client";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment = {{"MRTH_CLIENT", VETHRACLIENT_PROGRAM},
                                   {"MRTH_LOCALWORLD", LOCALWORLD_PROGRAM}};
        if (c.scriptLeakOptions) environment.emplace_back("LSAN_OPTIONS", std::nullopt);
        auto run = Start({script}, environment, true);
        ASSERT_NE(run, nullptr);
        const auto ready = run->WaitForLine(ReadyLine, LocalWorldPatience);
        ASSERT_TRUE(ready) << run->Output();
        const fs::path worldFolder =
            fs::path(ready->substr(ready->find(ReadyLine) + std::string(ReadyLine).size()))
                .parent_path();
        ASSERT_TRUE(run->WaitForLine(c.after, LocalWorldPatience)) << run->Output();
        const std::vector<pid_t> clients = test::ProcessesInGroup(run->Pid(), "vethraclient");
        ASSERT_EQ(clients.size(), 1u);
        EXPECT_EQ(test::ProcessesInGroup(run->Pid(), "localworld").size(), 1u);

        switch (c.end) {
            case End::ClientClosed:
                ASSERT_EQ(::kill(clients[0], SIGTERM), 0);
                break;
            case End::ClientKilled:
                ASSERT_EQ(::kill(clients[0], SIGKILL), 0);
                break;
            case End::Interrupted:
                // Ctrl+C at a terminal: the whole group.
                ASSERT_EQ(::kill(-run->Pid(), SIGINT), 0);
                break;
        }
        EXPECT_EQ(run->WaitForExit(LocalWorldPatience), c.exitCode) << run->Output();
        EXPECT_FALSE(test::ProcessGroupExists(run->Pid()));
        EXPECT_FALSE(fs::exists(worldFolder));
    }
}

}  // namespace
}  // namespace mrth
