// The whole download as a new user meets it: the builder's program writes a
// cache, the server's program serves it, and a client started on an empty
// folder fills its file store; a restart then needs only the master index.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "cachebuilder/SampleCache.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/cache/tests/DornNetTestUtil.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/TempDir.h"

// POSIX leaves it to the program to declare this variable. It is passed on so that the child runs
// with the same environment as the test.
extern char** environ;

namespace mrth::tarnwick {
namespace {

// The server's program as a child process: its output goes to a file, and
// closing its standard input stops it.
class ServerProgram {
public:
    // If the pipe or the spawn fails, m_pid stays or becomes -1. The constructor reports nothing
    // itself: address then returns an empty string and stop returns -1.
    ServerProgram(const std::string& cacheFolder, const std::string& outputFile)
        : m_outputFile(outputFile) {
        int input[2] = {-1, -1};
        // Close-on-exec keeps the write end out of the child. If the child held a copy, its
        // standard input would never reach the end after stop closes ours, and stop would wait
        // forever.
        if (pipe2(input, O_CLOEXEC) != 0) return;
        m_input = input[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate on standard input does not inherit the close-on-exec flag, so this one end
        // of the pipe survives into the program.
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The argument array needs writable character pointers, so the arguments are held in local
        // strings that live until the spawn has returned.
        std::string program = DORNSERVER_PROGRAM;
        std::string cacheArg = "--cache";
        std::string folder = cacheFolder;
        std::string stdinArg = "--until-stdin-closes";
        char* argv[] = {program.data(), cacheArg.data(), folder.data(), stdinArg.data(), nullptr};
        // On failure posix_spawn returns an error number and may leave the pid undefined, so it is
        // set back to the value that means no child.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
    }

    // A test may already have called stop. Both members are -1 by then, so this second call
    // neither closes nor waits for anything.
    ~ServerProgram() { static_cast<void>(stop()); }

    // "127.0.0.1:<port>" once the program says it listens; empty if it never does.
    std::string address() const {
        std::string found;
        PumpUntil([] {}, [&] {
            std::istringstream lines(output());
            std::string line;
            while (std::getline(lines, line)) {
                // The file is read afresh on each round while the child may be in the middle of a
                // line. A last line without its newline sets eof and is passed over, so a port cut
                // off after two digits is not taken for the whole one. The prefix is 13 characters
                // long, hence the substr below.
                if (line.rfind("listening on ", 0) == 0 && !lines.eof()) {
                    found = line.substr(13);
                    return true;
                }
            }
            // Without a child there is nothing to wait for, so the loop ends at once with an empty
            // result.
            return m_pid < 0;
        });
        return found;
    }

    std::string output() const {
        const auto bytes = ReadWholeFile(m_outputFile);
        return {bytes.begin(), bytes.end()};
    }

    // The program's exit code; -1 when it did not start or a signal ended it.
    int stop() {
        // Closing the write end has to come before the wait, because the end of its input is what
        // makes the program exit.
        if (m_input >= 0) close(m_input);
        m_input = -1;
        if (m_pid < 0) return -1;
        int status = 0;
        // A signal that interrupts the wait is no result, so the call is repeated until the child
        // has been collected.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string m_outputFile;
    pid_t m_pid = -1;
    int m_input = -1;
};

class DornEndToEnd : public testing::Test {
protected:
    // The builder runs through the shell with a fixed seed, so each test gets the same content.
    // The loose files are then read back into m_cache, which supplies the expected ids, keys,
    // lengths and CRCs.
    void SetUp() override {
        const std::string command = std::string(CACHEBUILDER_PROGRAM) + " --out '" + m_dir.Path() +
                                    "/loose' --seed 77 --groups 12 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string error;
        ASSERT_TRUE(test::ReadSampleCache(m_dir / "loose", m_cache, error)) << error;
    }

    // Starts a client on the data folder and opens every archive of the cache.
    std::unique_ptr<DornClient> startClient(const std::string& host, bool preloadAll,
                                            const DornNetSettings& settings = {}) {
        auto client = std::make_unique<DornClient>(DornNetClient::factory(settings));
        const std::vector<std::string> hosts{host};
        // Every call uses the same data folder, so a second client in one test finds the store
        // that the first one filled.
        EXPECT_EQ(client->start(FilePath((m_dir / "data").c_str()), hosts), 0);
        ArchiveOptions options;
        options.preloadAll = preloadAll;
        // Drops the archives of an earlier client, so indexesDecoded looks at those of the new one
        // alone.
        m_archives.clear();
        for (const test::SampleArchive& sample : m_cache.archives) {
            std::int32_t error = -1;
            m_archives[sample.id] = client->openArchive(sample.id, options, error);
            EXPECT_EQ(error, 0);
        }
        return client;
    }

    bool indexesDecoded() const {
        for (const auto& [id, archive] : m_archives) {
            if (!archive || archive->groupCount() == 0) return false;
        }
        return true;
    }

    test::TempDir m_dir;
    test::SampleCache m_cache;
    std::map<std::int32_t, std::shared_ptr<Archive>> m_archives;
};

TEST_F(DornEndToEnd, EmptyFolderFillsAndARestartNeedsOnlyTheMasterIndex) {
    {
        SCOPED_TRACE("the server's program fills an empty folder");
        ServerProgram program(m_dir / "loose", m_dir / "server.log");
        const std::string address = program.address();
        ASSERT_FALSE(address.empty()) << program.output();
        auto client = startClient(address, true);
        ASSERT_TRUE(PumpUntil([&] { client->update(); }, [&] {
            // Decoded indexes alone are not enough, since groups may still be waiting or on their
            // way. The list and the in-flight count must both be empty as well before the folder
            // counts as filled.
            return indexesDecoded() && client->requestList().empty() &&
                   client->inFlightCount() == 0;
        }));
        client->shutdown();
        // The program is stopped before its log is read, so the output is complete by then. Exit
        // code 0 also shows that it ended by itself and not by a signal.
        EXPECT_EQ(program.stop(), 0);

        // Every index and every group was fetched.
        std::set<std::pair<int, int>> asked;
        std::istringstream log(program.output());
        std::string line;
        while (std::getline(log, line)) {
            int connection = 0;
            int archive = 0;
            int group = 0;
            // The %*s skips one word without storing or counting it, so a request line yields
            // exactly 3 conversions and other lines are ignored. The set drops groups that were
            // asked for more than once.
            if (std::sscanf(line.c_str(), "connection %d: %*s request archive %d group %d",
                            &connection, &archive, &group) == 3)
                asked.insert({archive, group});
        }
        EXPECT_TRUE(asked.count({255, 255}));
        for (const test::SampleArchive& sample : m_cache.archives) {
            EXPECT_TRUE(asked.count({255, sample.id})) << sample.id;
            for (const auto& [group, container] : sample.groups)
                EXPECT_TRUE(asked.count({sample.id, group})) << sample.id << "/" << group;
        }
    }

    SCOPED_TRACE("a restart against a server that has only the master index");
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    // This server is given no archive index and no group. Whatever else the client needs must come
    // from the data folder, and any further request would show up in the list checked at the end.
    server->AddGroup(255, 255, m_cache.masterIndex);
    auto client = startClient(server->HostAndPort(), false);
    ASSERT_TRUE(PumpUntil([&] { client->update(); }, [&] { return indexesDecoded(); }));
    ASSERT_FALSE(m_cache.files.empty());
    for (const test::SampleFile& file : m_cache.files) {
        SCOPED_TRACE(testing::Message() << "file " << file.archive << "/" << file.group << "/"
                                        << file.file);
        // The search result is dereferenced directly, so each file's archive must be among
        // m_cache.archives.
        const test::SampleArchive& sample =
            *std::find_if(m_cache.archives.begin(), m_cache.archives.end(),
                          [&](const auto& a) { return a.id == file.archive; });
        // Not every group has a key; for one without, a null pointer is passed.
        const auto key = sample.keys.find(file.group);
        std::shared_ptr<Buffer> out;
        // Ready is demanded from the first call, with no pumping in between, so the group must
        // already be in the local store.
        ASSERT_EQ(m_archives.at(file.archive)
                      ->getFile(out, file.group, file.file,
                                key == sample.keys.end() ? nullptr : &key->second, true),
                  CacheResult::Ready);
        const auto bytes = BytesFrom(out);
        EXPECT_EQ(bytes.size(), file.length);
        EXPECT_EQ(Crc32(bytes.data(), bytes.size()), file.crc);
    }
    client->shutdown();
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].archive, 255);
    EXPECT_EQ(requests[0].group, 255);
}

// The client as the program runs it, against a server whose first
// connection hangs after the handshake and whose second drips: each is
// left at its limit with a log line, and the third fills the folder.
TEST_F(DornEndToEnd, AServerThatHangsAndThenDripsIsLeftEachTime) {
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    server->AddSampleCache(m_cache);
    test::DornServerFaults silent;
    silent.silentConnections = 1;
    server->SetFaults(silent);
    DornNetSettings settings;
    settings.retryPauseMilliseconds = 10;
    // The limits are short to keep the test quick, and they separate the two faults. A silent
    // connection reaches the 500 ms limit, while one that drips every 20 ms keeps showing progress
    // and is ended by the deadline.
    settings.stalledResponseMilliseconds = 500;
    settings.responseDeadlineFloorMilliseconds = 800;
    const auto log = test::CapturedLog::Attach();
    auto client = startClient(server->HostAndPort(), true, settings);
    // The first connection has taken its fault; the next one drips.
    ASSERT_TRUE(PumpUntil([&] { client->update(); }, [&] { return !server->Handshakes().empty(); }));
    test::DornServerFaults drip;
    drip.dripConnections = 1;
    drip.dripMilliseconds = 20;
    server->SetFaults(drip);
    // The result is kept and asserted later, so that the client is shut down and the log detached
    // even when the wait fails.
    const bool filled = PumpUntil([&] { client->update(); }, [&] {
        return indexesDecoded() && client->requestList().empty() && client->inFlightCount() == 0;
    });
    client->shutdown();
    test::CapturedLog::Detach(log);
    ASSERT_TRUE(filled);
    EXPECT_EQ(log->Count("no answer for 500 ms"), 1u);
    EXPECT_EQ(log->Count("at its deadline"), 1u);
    // One connection for the silent fault, one for the drip and one that works. Connections are
    // numbered from 1, so the last request belongs to number 3.
    EXPECT_EQ(server->Handshakes().size(), 3u);
    const auto requests = server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().connection, 3u) << "answered once the server behaved";
}

}  // namespace
}  // namespace mrth::tarnwick
