// The worker task against the local stream and HTTP servers: the start of a
// connection, refusals, reconnect timing and hosts, and downloads end to end
// through the job and reply messages.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DornWorkerTestUtil.h"
#include "cachebuilder/ContainerBuilder.h"
#include "core/Crc32.h"
#include "dornserver/DornTestServer.h"
#include "httpserver/HttpTestServer.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

using test::DornServerFaults;
using test::DornTestServer;
using workertest::ConfigureJob;
using workertest::GroupJob;
using workertest::MakeGroupJob;
using workertest::Reply;
using workertest::TaskUnderTest;
using namespace std::chrono_literals;

// Opening bytes the task sends exactly as configured. The server is told their count and logs
// them, which lets a test compare both ends.
const std::vector<std::uint8_t> Handshake = {15, 0, 0, 0, 212};

// skipWords is how many words the server sends after its status. A task has to be configured with
// the same number, or it goes on waiting for words that do not come. The result may be null after
// a recorded failure, so callers assert on it before use.
std::unique_ptr<DornTestServer> StartStreamServer(std::uint16_t skipWords) {
    DornTestServer::Options options;
    options.mode = DornTestServer::Mode::Stream;
    options.stream.handshakeBytes = static_cast<std::uint32_t>(Handshake.size());
    options.stream.skipWords = skipWords;
    std::string error;
    auto server = DornTestServer::Start(options, error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

// An address nothing listens on.
std::string DeadHost() {
    std::string error;
    auto server = DornTestServer::Start({}, error);
    EXPECT_NE(server, nullptr) << error;
    // The address is copied out before the server is destroyed on return. The port was just in use
    // by this process and is now closed, so a connect to it is refused quickly. The fallback is
    // reached only when the server did not start, which has already failed the test.
    return server ? server->HostAndPort() : "127.0.0.1:1";
}

// Ticks (a real pause between) until a reply of type arrives; the replies
// so far. beforeTick runs before each tick (a test moves its clock there).
std::vector<Reply> TickUntil(TaskUnderTest& harness, int type,
                             const std::function<void()>& beforeTick = {}) {
    std::vector<Reply> all;
    // The limit runs on real time, because the task's own clock may be a fake one that stands
    // still.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (beforeTick) beforeTick();
        harness.task->tick();
        // The whole batch is kept before looking for the type, so replies that came before or
        // along with the wanted one are returned too. Callers use this to assert that nothing else
        // was sent.
        for (Reply& reply : harness.Drain()) all.push_back(std::move(reply));
        for (const Reply& reply : all) {
            if (reply.type == type) return all;
        }
        // Gives the server's side real time to answer between ticks; a fake clock is not moved by
        // it.
        std::this_thread::sleep_for(500us);
    }
    // Lists the types that did arrive, so a timeout shows how far the exchange got.
    std::string seen;
    for (const Reply& reply : all) seen += " " + std::to_string(reply.type);
    ADD_FAILURE() << "no reply of type " << type << "; replies:" << seen;
    return all;
}

// Returns the count of failed attempts and the status: (0, 0) for a connection that stands, the
// server's own status when it refused, and -1 when no usable answer came.
std::pair<std::int32_t, std::int32_t> ConnectionReply(const Reply& reply) {
    EXPECT_EQ(reply.type, DornWorkerTask::ReplyConnection);
    Buffer in = reply.reader();
    const std::int32_t attempts = in.readInt();
    return {attempts, in.readInt()};
}

DornTaskSettings SettingsWith(test::FakeClock& clock) {
    DornTaskSettings settings;
    // Only the address is stored, so the clock must outlive the task. The tests declare it before
    // the harness, which makes it the later of the two to be destroyed.
    settings.clock = &clock;
    return settings;
}

// The start of a connection: the handshake, the status, k words dropped
// (also more than the work buffer holds), the hello; then reply 6 (0, 0).
TEST(DornWorkerTaskTest, StartsAConnection) {
    for (std::uint16_t words : {0, 3, 300}) {
        SCOPED_TRACE(words);
        auto server = StartStreamServer(words);
        ASSERT_NE(server, nullptr);
        test::FakeClock clock;
        TaskUnderTest harness(SettingsWith(clock));
        // The same word count goes to server and task. If the task dropped fewer words than were
        // sent, the rest would be taken for the start of later data.
        harness.Job(ConfigureJob(server->HostAndPort(), "", "", Handshake, words));
        EXPECT_EQ(harness.task->TickInterval(), DornWorkerTask::TickMilliseconds);
        const std::vector<Reply> replies = TickUntil(harness, DornWorkerTask::ReplyConnection);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(0, 0));
        // State 3 is an established connection; 0 is none, and 1 and 2 are the waits for the
        // status and for the words.
        EXPECT_EQ(harness.task->connectionState(), 3);
        // The server logs the handshake once the hello has come.
        std::vector<test::DornServerHandshake> handshakes;
        // The reply can reach the test before the server has read the hello, so the log is polled
        // for about five seconds instead of being read once.
        for (int i = 0; i < 5000 && handshakes.empty(); ++i) {
            std::this_thread::sleep_for(1ms);
            handshakes = server->Handshakes();
        }
        ASSERT_EQ(handshakes.size(), 1u);
        EXPECT_EQ(handshakes[0].bytes, Handshake);
        EXPECT_EQ(handshakes[0].hello,
                  (std::vector<std::uint8_t>{6, 0, 0, 5, 0, 0, 3, 0x9F, 3}));
    }
}

TEST(DornWorkerTaskTest, RefusedHandshakeRepliesItsStatus) {
    auto server = StartStreamServer(0);
    ASSERT_NE(server, nullptr);
    DornServerFaults faults;
    faults.refuseHandshake = true;
    server->SetFaults(faults);
    test::FakeClock clock;
    TaskUnderTest harness(SettingsWith(clock));
    harness.Job(ConfigureJob(server->HostAndPort(), "", "", Handshake, 0));
    const std::vector<Reply> replies = TickUntil(harness, DornWorkerTask::ReplyConnection);
    ASSERT_EQ(replies.size(), 1u);
    // One failed attempt, with the 5 the server sent as its status.
    EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(1, 5));
    EXPECT_EQ(harness.task->connectionState(), 0);
    // The next attempt waits its second, on the same host.
    harness.task->tick();
    // Exactly 1000 ms is still too early, since the pause must be exceeded. The tick at 1000
    // leaves the count at one, and the one at 1001 connects.
    clock.AdvanceMilliseconds(1000);
    harness.task->tick();
    EXPECT_EQ(server->ConnectionCount(), 1u);
    clock.AdvanceMilliseconds(1);
    harness.task->tick();
    // The server counts a connection on its own time, so the test waits here without ticking the
    // task again.
    for (int i = 0; i < 5000 && server->ConnectionCount() < 2; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server->ConnectionCount(), 2u);
    EXPECT_EQ(harness.task->host(), server->HostAndPort());
}

// A failed connect switches hosts; attempts are more than 1000 ms apart.
TEST(DornWorkerTaskTest, ReconnectsAlternatingHosts) {
    const std::string dead = DeadHost();
    auto server = StartStreamServer(0);
    ASSERT_NE(server, nullptr);
    test::FakeClock clock;
    TaskUnderTest harness(SettingsWith(clock));
    harness.Job(ConfigureJob(dead, "", server->HostAndPort(), Handshake, 0));
    EXPECT_EQ(harness.task->host(), dead);
    harness.task->tick();  // tries the primary, which refuses
    // The first tick only begins the connect; its refusal is noticed on the next one. Together
    // they yield a single reply.
    harness.task->tick();
    std::vector<Reply> replies = harness.Drain();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(1, -1));
    EXPECT_EQ(harness.task->host(), server->HostAndPort());
    clock.AdvanceMilliseconds(1000);
    harness.task->tick();
    // The alternate is already chosen as the host but not yet contacted, as the pause holds across
    // a change of host too.
    EXPECT_EQ(server->ConnectionCount(), 0u);
    clock.AdvanceMilliseconds(1);
    replies = TickUntil(harness, DornWorkerTask::ReplyConnection);
    ASSERT_EQ(replies.size(), 1u);
    // A connection that succeeds sets the count of failed attempts back to 0.
    EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(0, 0));
    EXPECT_EQ(server->ConnectionCount(), 1u);

    // The alternate goes away: a request finds no connection and asks for
    // one; that attempt fails and the primary is next.
    const std::string alternate = server->HostAndPort();
    server.reset();
    // The loss shows only once a tick sees the closed socket, hence the loop. The fake clock
    // stands still meanwhile, so no new attempt can begin before the request below.
    for (int i = 0; i < 2000 && harness.task->connectionState() == 3; ++i) {
        harness.task->tick();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(harness.task->connectionState(), 0);
    harness.Job(MakeGroupJob(GroupJob{}));
    replies = harness.Drain();
    // Just the group's answer: losing the connection did not send a connection reply of its own.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].type, DornWorkerTask::ReplyGroup);
    clock.AdvanceMilliseconds(1001);
    harness.task->tick();
    // The attempt has begun but its failure is not seen yet, so the host has not changed. The next
    // tick reports it and switches back.
    EXPECT_EQ(harness.task->host(), alternate);
    harness.task->tick();
    replies = harness.Drain();
    ASSERT_EQ(replies.size(), 1u);
    // Only one connect has failed since the count was 0, so the loss, or the request that found no
    // connection, has already counted as one.
    EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(2, -1));
    EXPECT_EQ(harness.task->host(), dead);
}

// A server that took the connection and leaves the handshake unanswered
// (no status, or the status without its words) is passed over at the
// silence limit as a failed connect; before, the task waited for ever.
TEST(DornWorkerTaskTest, AnUnansweredHandshakeIsAFailedAttempt) {
    struct Case {
        const char* name;
        DornServerFaults faults;
        std::uint16_t taskWords;  // the server sends none
        std::int32_t waitingState;
    };
    DornServerFaults silent;
    // Only the first handshake goes unanswered, so the second connection can succeed.
    silent.silentHandshakes = 1;
    // In the second case the server behaves normally and sends no words while the task expects 3,
    // which holds it in state 2 just as a stalled server would.
    const Case cases[] = {
        {"no status", silent, 0, 1},
        {"the status, then not the words", {}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = StartStreamServer(0);
        ASSERT_NE(server, nullptr);
        server->SetFaults(c.faults);
        test::FakeClock clock;
        TaskUnderTest harness(SettingsWith(clock));
        // Both hosts are the same server, so the switch after the failed attempt leads back to it.
        harness.Job(ConfigureJob(server->HostAndPort(), "", server->HostAndPort(), Handshake,
                                 c.taskWords));
        for (int i = 0; i < 20000 && harness.task->connectionState() != c.waitingState; ++i) {
            harness.task->tick();
            std::this_thread::sleep_for(1ms);
        }
        // The clock may move only once the task is really waiting in the wanted state; otherwise
        // the silence would be measured against a different step.
        ASSERT_EQ(harness.task->connectionState(), c.waitingState);
        ASSERT_TRUE(harness.Drain().empty());
        // At exactly the limit the task must still wait; one millisecond more ends the attempt.
        clock.AdvanceMilliseconds(DornNetSettings{}.stalledResponseMilliseconds);
        harness.task->tick();
        EXPECT_TRUE(harness.Drain().empty());
        clock.AdvanceMilliseconds(1);
        harness.task->tick();
        const std::vector<Reply> replies = harness.Drain();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(ConnectionReply(replies[0]), std::make_pair(1, -1));
        EXPECT_EQ(harness.task->connectionState(), 0);
        // Each further connection would wait for the same missing words, so there is no recovery
        // to test in this case.
        if (c.taskWords != 0) continue;  // the mismatch stays
        // The clock is not moved again: the time spent in silence already covers the pause between
        // attempts.
        const std::vector<Reply> next = TickUntil(harness, DornWorkerTask::ReplyConnection);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(ConnectionReply(next[0]), std::make_pair(0, 0)) << "the next connection behaves";
        EXPECT_EQ(server->ConnectionCount(), 2u);
    }
}

// A server that hangs after the handshake, or drips its answer, is left at
// the limits; the group comes from the next connection, sent again there.
TEST(DornWorkerTaskTest, AServerThatHangsIsLeftAndTheGroupComesFromTheNext) {
    // The two faults need two different limits. A silent server is caught by the stall limit,
    // while one that drips bytes keeps making progress and can be stopped only by the deadline for
    // the whole response.
    struct Case {
        const char* name;
        DornServerFaults faults;
        std::uint64_t stepMilliseconds;  // of the task's clock, each tick
    };
    DornServerFaults silent;
    silent.silentConnections = 1;
    DornServerFaults drip;
    drip.dripConnections = 1;
    drip.dripMilliseconds = 1;
    // For the silent server, 1000 ms a tick passes the 5000 ms stall limit on the sixth step. For
    // the drip, 100 ms a tick passes 10000 ms after about a hundred ticks, long before some 3000
    // bytes could arrive at one per real millisecond.
    const Case cases[] = {
        {"silent after the handshake", silent, 1000},
        {"one byte every millisecond", drip, 100},
    };
    const std::vector<std::uint8_t> container =
        test::BuildContainer(test::Compression::None, Payload(3000, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = StartStreamServer(0);
        ASSERT_NE(server, nullptr);
        server->AddGroup(3, 1, container);
        server->SetFaults(c.faults);
        test::FakeClock clock;
        DornTaskSettings settings = SettingsWith(clock);
        // Set far above the deadline so that in the drip case the stall limit cannot be what ends
        // the connection.
        settings.streamLimits.stalledResponseMilliseconds = 60000;  // a drip's bytes are progress
        settings.streamLimits.responseDeadlineFloorMilliseconds = 10000;
        if (c.faults.silentConnections != 0) settings.streamLimits.stalledResponseMilliseconds = 5000;
        TaskUnderTest harness(settings);
        harness.Job(ConfigureJob(server->HostAndPort(), "", server->HostAndPort(), Handshake, 0));
        // The clock stands still until the connection is up, so the limits are used up by the
        // group's answer and not by the handshake.
        ASSERT_EQ(TickUntil(harness, DornWorkerTask::ReplyConnection).size(), 1u);
        GroupJob plan;
        plan.archive = 3;
        plan.group = 1;
        plan.crc = static_cast<std::int32_t>(Crc32(container.data(), container.size()));
        harness.Job(MakeGroupJob(plan));
        // The task's time runs while the first connection lasts; the second
        // then has all the time it needs.
        const std::vector<Reply> replies = TickUntil(harness, DornWorkerTask::ReplyGroup, [&] {
            // If time kept jumping after the second connect, the good answer could run into the
            // same limits.
            if (server->ConnectionCount() < 2) clock.AdvanceMilliseconds(c.stepMilliseconds);
        });
        ASSERT_FALSE(replies.empty());
        ASSERT_EQ(replies.back().type, DornWorkerTask::ReplyGroup);
        // Connection replies from the change of connection come before the group, so the group
        // reply is the last one.
        Buffer in = replies.back().reader();
        EXPECT_EQ(in.readUnsignedByte(), 3);
        EXPECT_EQ(in.readInt(), 1);
        // Urgent, although the plan sets no flags here: that is the default of GroupJob.
        EXPECT_EQ(in.readUnsignedByte(), 1);
        EXPECT_EQ(in.readUnsignedByte(), DornWorkerTask::StatusOk);
        EXPECT_EQ(server->ConnectionCount(), 2u);
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 2u);
        // One request on each of two neighbouring connections: the task repeated the group by
        // itself, as the test posted the job only once.
        EXPECT_EQ(requests[1].connection, requests[0].connection + 1) << "sent again";
    }
}

// Each byte is the seed plus three times its index, modulo 256, so seed 2 gives 2, 5, 8 and so on.
// Different seeds give different content, so one download cannot pass for another.
std::vector<std::uint8_t> Payload(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 3);
    return bytes;
}

// Indexes and groups over the stream and over HTTP, through the messages.
TEST(DornWorkerTaskTest, DownloadsThroughTheMessages) {
    auto server = StartStreamServer(1);
    ASSERT_NE(server, nullptr);
    std::string error;
    auto http = test::HttpTestServer::Start({}, error);
    ASSERT_NE(http, nullptr) << error;
    const std::vector<std::uint8_t> index = Payload(50, 1);
    const std::vector<std::uint8_t> indexContainer = test::BuildContainer(test::Compression::Gzip, index);
    const std::vector<std::uint8_t> group = Payload(3000, 2);
    const std::vector<std::uint8_t> groupContainer = test::BuildContainer(test::Compression::Bzip2, group);
    const std::vector<std::uint8_t> master =
        test::BuildContainer(test::Compression::None, Payload(120, 3));
    // Archive 255 holds the indexes: group 255 is the master index and group 4 is the index of
    // archive 4.
    server->AddGroup(255, 255, master);
    server->AddGroup(255, 4, indexContainer);
    // Group 70 exists only on the stream server and 71 only over HTTP, so a request that took the
    // other route would find nothing.
    server->AddGroup(4, 70, groupContainer);
    // Over HTTP the two zero bytes the request appends stand for the version.
    http->SetGroup(4, 71, groupContainer);
    http->SetGroup(255, 255, master);

    TaskUnderTest harness;
    harness.Job(ConfigureJob(server->HostAndPort(), http->Url(""), "", Handshake, 1));
    ASSERT_EQ(TickUntil(harness, DornWorkerTask::ReplyConnection).size(), 1u);

    harness.Job(workertest::SimpleJob(DornWorkerTask::JobMasterIndex));
    std::vector<Reply> replies = TickUntil(harness, DornWorkerTask::ReplyMasterIndex);
    ASSERT_EQ(replies.size(), 1u);
    // The reply type, then a 2-byte length, then the container as it came, not decoded. 125 is the
    // 120 payload bytes plus the 5-byte head of an uncompressed container.
    std::vector<std::uint8_t> expected = {10, 0, 125};
    expected.insert(expected.end(), master.begin(), master.end());
    EXPECT_EQ(replies[0].bytes, expected);

    harness.Job(workertest::SimpleJob(DornWorkerTask::JobHttpMasterIndex));
    replies = TickUntil(harness, DornWorkerTask::ReplyHttpMasterIndex);
    ASSERT_EQ(replies.size(), 1u);
    // Both routes serve the same master index, so only the type byte differs.
    expected[0] = 40;
    EXPECT_EQ(replies[0].bytes, expected);

    // 70 bytes are the job byte, the archive byte, the 4-byte CRC and a 64-byte digest.
    auto indexJob = allocatePooledBuffer(70);
    indexJob->writeByte(DornWorkerTask::JobArchiveIndex);
    indexJob->writeByte(4);
    indexJob->writeInt(static_cast<std::int32_t>(Crc32(indexContainer.data(), indexContainer.size())));
    harness.Job(indexJob);  // the digest bytes are zero: a mismatch
    replies = TickUntil(harness, DornWorkerTask::ReplyArchiveIndex);
    ASSERT_EQ(replies.size(), 1u);
    // The CRC sent is the right one, so the index gets past that check and is turned down by the
    // digest with status 2.
    EXPECT_EQ(replies[0].bytes, (std::vector<std::uint8_t>{20, 4, 2}));

    const std::int32_t crc = static_cast<std::int32_t>(Crc32(groupContainer.data(), groupContainer.size()));
    for (const bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "HTTP" : "stream");
        GroupJob plan;
        plan.archive = 4;
        plan.group = overHttp ? 71 : 70;
        plan.crc = crc;
        plan.flags = DornWorkerTask::FlagUrgent | (overHttp ? DornWorkerTask::FlagHttp : 0);
        harness.Job(MakeGroupJob(plan));
        replies = TickUntil(harness, DornWorkerTask::ReplyGroup);
        ASSERT_EQ(replies.size(), 1u);
        Buffer in = replies[0].reader();
        EXPECT_EQ(in.readUnsignedByte(), 4);
        EXPECT_EQ(in.readInt(), plan.group);
        EXPECT_EQ(in.readUnsignedByte(), 1);
        ASSERT_EQ(in.readUnsignedByte(), 0);
        // The stored block comes first and holds the decoded group, so its length is that of the
        // data and not of the compressed container.
        ASSERT_EQ(in.readInt(), static_cast<std::int32_t>(group.size()));
        EXPECT_TRUE(std::equal(group.begin(), group.end(), in.data() + in.position()));
    }
    EXPECT_GT(harness.task->groupBytes(), 0);
}

// On its own thread, as the worker runs it: jobs posted, replies drained.
TEST(DornWorkerTaskTest, RunsOnItsOwnThread) {
    auto server = StartStreamServer(0);
    ASSERT_NE(server, nullptr);
    const std::vector<std::uint8_t> data = Payload(700, 9);
    const std::vector<std::uint8_t> container = test::BuildContainer(test::Compression::None, data);
    server->AddGroup(2, 8, container);
    TaskUnderTest harness;
    // From here on the scheduler's thread runs the task. The test therefore hands jobs over with
    // Post and does not call tick itself.
    ASSERT_TRUE(TaskScheduler::Instance().StartTask(DornWorkerTask::ThreadName, harness.task));
    harness.task->Post(ConfigureJob(server->HostAndPort(), "", "", Handshake, 0));
    auto waitFor = [&](int type) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each call to Drain takes the replies away, so the others in a batch are lost once
            // the type is found. That is harmless here, because the group is requested only after
            // the connection reply was seen.
            for (const Reply& reply : harness.Drain()) {
                if (reply.type == type) return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    };
    EXPECT_TRUE(waitFor(DornWorkerTask::ReplyConnection));
    GroupJob plan;
    plan.archive = 2;
    plan.group = 8;
    plan.crc = static_cast<std::int32_t>(Crc32(container.data(), container.size()));
    harness.task->Post(MakeGroupJob(plan));
    EXPECT_TRUE(waitFor(DornWorkerTask::ReplyGroup));
    EXPECT_EQ(harness.task->Name(), "DornWorkerThread");
    // The id is the system's thread id, which is why it can name the thread's directory under
    // /proc below.
    const std::uint64_t id = harness.task->Id();
    // The system keeps 15 characters of the name.
    std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string osName;
    std::getline(comm, osName);
    // The full name has 16 characters, one more than the system keeps, so the last letter is
    // missing. The file must be read before Stop, as the directory goes away with the thread.
    EXPECT_EQ(osName, "DornWorkerThrea");
    harness.task->Stop();
    static_cast<void>(TaskScheduler::Instance().RemoveTask(id));
}

}  // namespace
}  // namespace mrth::tarnwick
