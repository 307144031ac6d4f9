#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "cachebuilder/SampleCache.h"
#include "core/Clock.h"
#include "dornserver/DornResponse.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/tests/DornNetTestUtil.h"
#include "tarnwick/morvith3/net/tests/PingWorkers.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/CountingAllocator.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

std::size_t RequestsFor(const test::DornTestServer& server, std::int32_t archive,
                        std::int32_t group) {
    const auto requests = server.Requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
        return r.archive == archive && r.group == group;
    }));
}

// Statuses with repeats folded: a record failed by a broken connection may
// fail once more (-1) when it is sent again before the failure event
// arrives.
std::vector<std::int32_t> Folded(const std::vector<std::int32_t>& statuses) {
    std::vector<std::int32_t> folded;
    for (const std::int32_t status : statuses) {
        const bool resentTooSoon = status == DornRequest::IoFailure && !folded.empty() &&
                                   folded.back() == DornRequest::ResponseBroken;
        if (resentTooSoon || (!folded.empty() && folded.back() == status)) continue;
        folded.push_back(status);
    }
    return folded;
}

TEST(DornNetClient, FramingOfEachResponseShape) {
    struct Case {
        const char* name;
        std::int32_t archive;
        std::int32_t group;
        std::vector<std::uint8_t> container;
        bool checked;                 // the request carries the container's CRC
        std::size_t responseBytes;    // on the wire; 0: not pinned (the cases run in
                                      // turn on one connection, so a misread length
                                      // would break the next case)
    };
    // A container whose CRC matches nothing: only unchecked requests take it.
    auto unchecked = FramedContainer(0, 40, 9);
    const Case cases[] = {
        {"type 0, L = 504: one block", 3, 1, FramedContainer(0, 504, 1), true, 512},
        {"type 0, L = 505: a second block of 0xFF and one byte", 3, 2, FramedContainer(0, 505, 2),
         true, 514},
        {"compressed, L = 500: exactly one block", 3, 3, FramedContainer(2, 500, 3), true, 512},
        {"a 1 MiB group", 7, 40000, FramedContainer(1, 1u << 20, 4), true, 0},
        {"the master index: CRC and version 0, not checked", 255, 255, unchecked, false, 0},
    };
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    for (const Case& c : cases) server->AddGroup(c.archive, c.group, c.container);
    DornNetHarness harness({server->HostAndPort()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.responseBytes != 0) {
            EXPECT_EQ(test::EncodeDornResponse(c.archive, c.group, c.container).size(),
                      c.responseBytes);
        }
        harness.request(c.archive, c.group, c.checked ? &c.container : nullptr);
        ASSERT_TRUE(harness.finish());
        const auto& outcome = harness.outcome(c.archive, c.group);
        EXPECT_EQ(outcome.statuses, std::vector<std::int32_t>{DornRequest::Ok});
        EXPECT_EQ(outcome.data, c.container);
    }
    EXPECT_EQ(harness.events(), std::vector<std::int32_t>{DornRequest::Ok}) << "one connection";
}

TEST(DornNetClient, InterleavedResponsesAreTakenUpAgainAndComplete) {
    struct Case {
        const char* name;
        std::uint32_t depth;
        std::vector<std::int32_t> events;  // connection events
        // Of the outermost response; the others complete at once. Too deep,
        // it is the one blamed for the connection's end: handed back, and
        // sent again after the reconnect.
        std::vector<std::int32_t> outermost;
    };
    const Case cases[] = {
        {"a second response inside the first", 2, {DornRequest::Ok}, {DornRequest::Ok}},
        {"ten deep is still read", 10, {DornRequest::Ok}, {DornRequest::Ok}},
        {"deeper than ten ends the connection", 12,
         {DornRequest::Ok, DornNetClient::NestedTooDeep, DornRequest::Ok},
         {DornRequest::ResponseBroken, DornRequest::Ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = StartDornServer();
        ASSERT_NE(server, nullptr);
        std::vector<std::vector<std::uint8_t>> containers;
        for (std::uint32_t g = 0; g < c.depth; ++g) {
            containers.push_back(FramedContainer(0, 1500 + g * 100, 50 + g));
            server->AddGroup(2, static_cast<std::int32_t>(g), containers.back());
        }
        test::DornServerFaults faults;
        faults.nestDepth = c.depth;
        server->SetFaults(faults);

        DornNetHarness harness({server->HostAndPort()});
        for (std::uint32_t g = 0; g < c.depth; ++g)
            harness.request(2, static_cast<std::int32_t>(g), &containers[g]);
        ASSERT_TRUE(harness.finish());
        for (std::uint32_t g = 0; g < c.depth; ++g) {
            const auto& outcome = harness.outcome(2, static_cast<std::int32_t>(g));
            EXPECT_EQ(Folded(outcome.statuses),
                      g == 0 ? c.outermost : std::vector<std::int32_t>{DornRequest::Ok})
                << g;
            EXPECT_EQ(outcome.data, containers[g]) << g;
        }
        EXPECT_EQ(harness.events(), c.events);
        if (c.depth <= DornNetClient::MaxNesting) {
            // The innermost completes first; the outer ones were answered
            // again without being asked again.
            EXPECT_EQ(harness.outcome(2, static_cast<std::int32_t>(c.depth - 1)).order, 1u);
            EXPECT_EQ(harness.outcome(2, 0).order, c.depth);
            EXPECT_EQ(server->Requests().size(), c.depth);
        } else {
            EXPECT_EQ(server->ConnectionCount(), 2u);
            EXPECT_EQ(RequestsFor(*server, 2, 0), 2u) << "sent again after reconnecting";
        }
    }
}

// Each fault of the server, and what the client makes of it; the next
// connection behaves. Before the limits on owed answers, a server silent
// after the handshake held the client for ever, and so did a drip faster
// than the silence limit.
TEST(DornNetClient, ConnectionFaults) {
    struct Case {
        const char* name;
        test::DornServerFaults faults;
        // statuses of group (1, 1); group (1, 2) is also asked and must complete
        std::vector<std::int32_t> statuses;
        std::vector<std::int32_t> events;
        std::size_t connections;
        std::size_t requestsOfGroup2;  // (1, 2) sent again after a reconnect
        const char* logged = nullptr;  // part of the line that says why the connection ended
    };
    test::DornServerFaults closeMidBody;
    closeMidBody.closeAfterBytes = 8 + 504 + 200;  // inside the first response's body
    closeMidBody.firstAnswerAfterRequests = 2;     // both asked before the close
    test::DornServerFaults corrupt;
    corrupt.corruptResponses = 1;
    test::DornServerFaults unrequested;
    unrequested.unrequested = std::make_pair(5, 77);
    test::DornServerFaults trickle;
    trickle.trickleBytes = 7;
    trickle.tricklePauseMicroseconds = 20;
    test::DornServerFaults shortThenSilent;
    shortThenSilent.shortThenSilentResponses = 1;
    shortThenSilent.firstAnswerAfterRequests = 2;
    test::DornServerFaults silentHandshake;
    silentHandshake.silentHandshakes = 1;
    test::DornServerFaults silent;
    silent.silentConnections = 1;
    test::DornServerFaults drip;
    drip.dripConnections = 1;
    drip.dripMilliseconds = 20;         // well inside the silence limit
    drip.firstAnswerAfterRequests = 2;  // both asked before the drip begins
    const Case cases[] = {
        {"a close in mid-body", closeMidBody, {DornRequest::ResponseBroken, DornRequest::Ok},
         {DornRequest::Ok, DornRequest::IoFailure, DornRequest::Ok}, 2, 2},
        {"a corrupted byte: the connection stays", corrupt,
         {DornRequest::CrcMismatch, DornRequest::Ok}, {DornRequest::Ok}, 1, 1},
        {"a response nobody asked for: the bounded wait, then a reconnect", unrequested,
         {DornRequest::Ok}, {DornRequest::Ok, DornNetClient::NoRequest, DornRequest::Ok}, 2, 2},
        {"a trickle of small pieces", trickle, {DornRequest::Ok}, {DornRequest::Ok}, 1, 1},
        // Before, the client waited for the missing bytes for ever.
        {"a response cut short, then silence: the stall limit, then a reconnect",
         shortThenSilent, {DornRequest::ResponseBroken, DornRequest::Ok},
         {DornRequest::Ok, EAGAIN, DornRequest::Ok}, 2, 2, "stopped at"},
        // The handshake's answer was bounded already: the host is passed over.
        {"no answer to the handshake", silentHandshake, {DornRequest::Ok}, {DornRequest::Ok}, 2, 1,
         "failed (code 0, error 11)"},
        // Nothing started: the open requests go out again as they are.
        {"silent after the handshake", silent, {DornRequest::Ok},
         {DornRequest::Ok, DornNetClient::Unanswered, DornRequest::Ok}, 2, 2,
         "no answer for 500 ms to 2 open requests"},
        // The dripping response is handed back; the other goes out again.
        {"one byte every 20 ms", drip, {DornRequest::ResponseBroken, DornRequest::Ok},
         {DornRequest::Ok, DornNetClient::ResponseOverdue, DornRequest::Ok}, 2, 2,
         "at its deadline of 800 ms"},
    };
    DornNetSettings settings = DornNetHarness::Fast();
    settings.stalledResponseMilliseconds = 500;
    // The floor alone: the 3000-byte drip would take a minute.
    settings.responseDeadlineFloorMilliseconds = 800;
    settings.responseBytesPerSecond = 0;
    const auto first = FramedContainer(0, 3000, 11);
    const auto second = FramedContainer(0, 700, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = StartDornServer();
        ASSERT_NE(server, nullptr);
        server->AddGroup(1, 1, first);
        server->AddGroup(1, 2, second);
        server->SetFaults(c.faults);
        const auto log = test::CapturedLog::Attach();
        DornNetHarness harness({server->HostAndPort()}, settings);
        harness.request(1, 1, &first);
        harness.request(1, 2, &second, ArchiveProvider::Background);
        const bool finished = harness.finish();
        const std::vector<std::int32_t> events = harness.events();  // before stop adds its own
        harness.stop();
        test::CapturedLog::Detach(log);
        if (!finished) {
            ADD_FAILURE() << "still waiting";  // the next case runs all the same
            continue;
        }
        EXPECT_EQ(Folded(harness.outcome(1, 1).statuses), c.statuses);
        EXPECT_EQ(harness.outcome(1, 1).data, first);
        EXPECT_EQ(harness.outcome(1, 2).data, second);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(server->ConnectionCount(), c.connections);
        EXPECT_EQ(RequestsFor(*server, 1, 2), c.requestsOfGroup2);
        if (c.logged != nullptr) {
            EXPECT_EQ(log->Count(c.logged), 1u);
        }
    }
}

// A response that drips is given up at the deadline of the size it
// announces: the floor and its bytes at the modest rate, so a small group is
// not held for the largest group's time. The next connection answers it.
TEST(DornNetClient, ADripEndsAtTheDeadlineOfTheSizeItAnnounces) {
    test::DornServerFaults drip;
    drip.dripConnections = 1;
    drip.dripMilliseconds = 20;  // 50 bytes a second, inside the silence limit
    DornNetSettings settings = DornNetHarness::Fast();
    settings.responseDeadlineFloorMilliseconds = 300;
    settings.responseBytesPerSecond = 1000;
    struct Case {
        std::uint32_t length;
        const char* logged;  // the floor and header, container and body at 1000 a second
    };
    const Case cases[] = {
        {100, "bytes at its deadline of 413 ms"},
        {3000, "bytes at its deadline of 3313 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(settings.responseDeadlineMilliseconds(DornNetClient::HeaderBytes + c.length + 5),
                  c.length + 313u);
        auto server = StartDornServer();
        ASSERT_NE(server, nullptr);
        const auto container = FramedContainer(0, c.length, 21);
        server->AddGroup(1, 1, container);
        server->SetFaults(drip);
        const auto log = test::CapturedLog::Attach();
        DornNetHarness harness({server->HostAndPort()}, settings);
        harness.request(1, 1, &container);
        const bool finished = harness.finish();
        harness.stop();
        test::CapturedLog::Detach(log);
        ASSERT_TRUE(finished);
        EXPECT_EQ(Folded(harness.outcome(1, 1).statuses),
                  (std::vector<std::int32_t>{DornRequest::ResponseBroken, DornRequest::Ok}));
        EXPECT_EQ(harness.outcome(1, 1).data, container);
        EXPECT_EQ(server->ConnectionCount(), 2u);
        EXPECT_EQ(log->Count(c.logged), 1u);
    }
}

// With nothing owed a connection may stay quiet past the limits; a request
// sent then is answered on it.
TEST(DornNetClient, AQuietConnectionWithNothingOwedStays) {
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    const auto container = FramedContainer(0, 900, 13);
    server->AddGroup(2, 3, container);
    DornNetSettings settings = DornNetHarness::Fast();
    settings.stalledResponseMilliseconds = 250;
    DornNetHarness harness({server->HostAndPort()}, settings);
    ASSERT_TRUE(PumpUntil([&] { harness.pump(); }, [&] { return harness.connected(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    harness.request(2, 3, &container);
    ASSERT_TRUE(harness.finish());
    EXPECT_EQ(harness.outcome(2, 3).data, container);
    EXPECT_EQ(harness.events(), std::vector<std::int32_t>{DornRequest::Ok});
    EXPECT_EQ(server->ConnectionCount(), 1u);
}

TEST(DornNetClient, OversizedLengthIsRefusedWithoutAllocatingIt) {
    const auto container = FramedContainer(0, 900, 21);
    ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd());
    test::CountingAllocator counting;
    {
        // Pushed before any thread starts and popped after all have ended.
        const ScopedAllocator scoped(counting);
        auto server = StartDornServer();
        ASSERT_NE(server, nullptr);
        server->AddGroup(4, 9, container);
        test::DornServerFaults faults;
        faults.announcedLength = 0xFFFFFFF0u;
        server->SetFaults(faults);
        {
            DornNetHarness harness({server->HostAndPort()});
            harness.request(4, 9, &container);
            ASSERT_TRUE(harness.finish());
            EXPECT_EQ(Folded(harness.outcome(4, 9).statuses),
                      (std::vector<std::int32_t>{DornRequest::ResponseBroken, DornRequest::Ok}));
            EXPECT_EQ(harness.outcome(4, 9).data, container);
            EXPECT_EQ(harness.events(), (std::vector<std::int32_t>{DornRequest::Ok, DornRequest::IoFailure,
                                                                   DornRequest::Ok}));
        }
        server->Stop();
        EXPECT_EQ(server->ConnectionCount(), 2u);
        EXPECT_TRUE(mrth::test::WaitForPingWorkersToEnd());
    }
    EXPECT_LT(counting.LargestRequest(), 16u << 20) << "nothing sized from the announced length";
}

TEST(DornNetClient, HostsThatFailArePassedOver) {
    auto refusing = StartDornServer();
    auto good = StartDornServer();
    test::DornTestServer::Options newer;
    newer.revision = 213;
    auto otherRevision = StartDornServer(newer);
    ASSERT_TRUE(refusing && good && otherRevision);
    test::DornServerFaults refuse;
    refuse.refuseHandshake = true;
    refusing->SetFaults(refuse);
    const auto container = FramedContainer(0, 100, 31);
    good->AddGroup(0, 5, container);

    {
        SCOPED_TRACE("a refused handshake, then a name that does not resolve, then a good host");
        DornNetHarness harness({refusing->HostAndPort(), "nohost.invalid:40001", good->HostAndPort()});
        harness.request(0, 5, &container);
        ASSERT_TRUE(harness.finish());
        EXPECT_EQ(harness.outcome(0, 5).data, container);
        EXPECT_EQ(harness.client().lastConnectError().ownCode, SocketError::UnresolvedHost);
        ASSERT_EQ(refusing->Handshakes().size(), 1u);
        EXPECT_FALSE(refusing->Handshakes()[0].accepted);
        EXPECT_EQ(good->Handshakes().size(), 1u);
    }
    {
        SCOPED_TRACE("a service of another revision refuses ours");
        DornNetHarness harness({otherRevision->HostAndPort()});
        ASSERT_TRUE(PumpUntil([&] { harness.pump(); },
                              [&] { return otherRevision->Handshakes().size() >= 2; }));
        harness.pump();
        EXPECT_TRUE(harness.events().empty()) << "never connected";
        for (const auto& handshake : otherRevision->Handshakes()) {
            EXPECT_EQ(handshake.opcode, DornNetClient::HandshakeOpcode);
            EXPECT_EQ(handshake.revision, 212u);
            EXPECT_FALSE(handshake.accepted);
        }
        EXPECT_EQ(harness.client().lastConnectError().ownCode, test::DornTestServer::OutOfDate);
    }
}

TEST(DornNetClient, HostListKeepsOnlyPlainAndOwnSchemeEntries) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool accepted;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"own scheme stripped, another scheme dropped, host and port whole",
         {"tarnwick://a.invalid:1", "http://b.invalid", "c.invalid:43"},
         true,
         {"a.invalid:1", "c.invalid:43"}},
        {"nothing usable changes nothing", {"http://d.invalid", "tarnwick2://e.invalid", ""},
         false, {"first.invalid:1"}},
        {"a scheme with no host", {"tarnwick://"}, false, {"first.invalid:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DornNetHarness harness({"first.invalid:1"});
        EXPECT_EQ(harness.client().setHosts(c.entries), c.accepted);
        EXPECT_EQ(harness.client().hosts(), c.kept);
    }
}

TEST(DornNetClient, RequestsOutsideTheWireFormatFailAtOnce) {
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    const auto container = FramedContainer(0, 10, 41);
    server->AddGroup(0, 1, container);
    DornRequestStack completions;
    DornLocalCache store(completions);
    ASSERT_EQ(store.open(FilePath("")), 0);
    auto client = DornNetClient::create(completions, store, DornNetHarness::Fast());
    ASSERT_NE(client, nullptr);
    const std::vector<std::string> hosts{server->HostAndPort()};
    ASSERT_TRUE(client->setHosts(hosts));
    ASSERT_TRUE(PumpUntil([] {}, [&] { return !completions.empty(); }));
    DornRequest* event = completions.takeAll();
    ASSERT_EQ(event->type, DornRequest::Connection);
    EXPECT_EQ(event->status, DornRequest::Ok);

    // Ids the 4-byte request cannot carry would fetch some other group.
    for (const auto& [archive, group] : {std::pair{0, 65536}, std::pair{256, 0}, std::pair{-1, 0}}) {
        SCOPED_TRACE(testing::Message() << archive << "/" << group);
        DornRequest record;
        record.archive = archive;
        record.group = group;
        client->submit(record);
        EXPECT_EQ(completions.takeAll(), &record);
        EXPECT_EQ(record.status, DornRequest::IoFailure);
    }
    DornRequest valid;
    valid.group = 1;
    client->submit(valid);
    ASSERT_TRUE(PumpUntil([] {}, [&] { return !completions.empty(); }));
    EXPECT_EQ(completions.takeAll(), &valid);
    EXPECT_EQ(BytesOf(valid), container);
    client->stop();
    store.stop();
    EXPECT_EQ(server->Requests().size(), 1u) << "only the valid request reached the wire";
}

// A server whose master index gives one archive's index a CRC it never
// has: the client asks for that index along the back-off curve (100 ms
// doubling to 10 s), asks for the master index again every few failures,
// and gets every other archive as usual. Without the pause it asked about
// 700 times a second.
TEST(DornClientBackoff, AnIndexThatNeverMatchesItsCrcIsAskedForLessAndLessOften) {
    test::FakeClock clock;
    const ScopedProcessClock scoped(clock);
    test::SampleCacheOptions options;
    options.seed = 5;
    options.groupsPerArchive = 3;
    const test::SampleCache cache = test::BuildSampleCache(options);
    ASSERT_GE(cache.archives.size(), 2u);
    const std::int32_t bad = cache.archives[0].id;
    std::vector<std::uint8_t> master = cache.masterIndex;
    const std::size_t crcAt = 5 + 8 * static_cast<std::size_t>(bad);
    ASSERT_LT(crcAt, master.size());
    master[crcAt] ^= 0x5A;
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    server->AddSampleCache(cache);
    server->AddGroup(255, 255, master);

    DornClient client(DornNetClient::factory(DornNetHarness::Fast()));
    const std::vector<std::string> hosts{server->HostAndPort()};
    ASSERT_EQ(client.start(FilePath(""), hosts), 0);
    std::map<std::int32_t, std::shared_ptr<Archive>> archives;
    for (const test::SampleArchive& sample : cache.archives) {
        std::int32_t error = -1;
        archives[sample.id] = client.openArchive(sample.id, ArchiveOptions{}, error);
        ASSERT_EQ(error, 0);
    }
    ASSERT_TRUE(PumpUntil([&] { client.update(); },
                          [&] { return client.connectionState() == DornClient::Connected; }));
    // A minute of frames 20 ms apart; each transfer finishes (in real time)
    // before the clock moves on.
    constexpr std::uint64_t StepMilliseconds = 20;
    constexpr std::uint64_t RunMilliseconds = 60000;
    for (std::uint64_t at = 0; at < RunMilliseconds; at += StepMilliseconds) {
        client.update();
        ASSERT_TRUE(
            PumpUntil([&] { client.update(); }, [&] { return client.inFlightCount() == 0; }));
        clock.AdvanceMilliseconds(StepMilliseconds);
    }
    client.shutdown();

    std::size_t badIndex = 0;
    std::size_t masters = 0;
    for (const auto& request : server->Requests()) {
        if (request.archive == 255 && request.group == bad) ++badIndex;
        if (request.archive == 255 && request.group == 255) ++masters;
    }
    // Asked at 0, 0.1, 0.3, 0.7, 1.5, 3.1, 6.3, 12.7 s and then every 10 s:
    // 12 times in the minute (a frame's rounding at most adds one).
    EXPECT_GE(badIndex, 11u);
    EXPECT_LE(badIndex, 13u);
    // The first, then one after every third failure.
    EXPECT_GE(masters, 4u);
    EXPECT_LE(masters, 1 + badIndex / DornClient::IndexFailuresBeforeMasterRefresh);
    EXPECT_EQ(archives[bad]->groupCount(), 0u);
    for (const test::SampleArchive& sample : cache.archives) {
        if (sample.id != bad) {
            EXPECT_GT(archives[sample.id]->groupCount(), 0u) << sample.id;
        }
    }
}

// A server whose answer for one group always announces more than it
// carries: the client reads on into the next responses and the connection
// ends there. That group is then sent after the others (and from its
// second break on only after the back-off pause), so every other group of
// the cache still arrives. Before, it was sent again first on every new
// connection and broke each one the same way.
TEST(DornClientBackoff, AGroupAnsweredShortDoesNotStopTheOthers) {
    test::SampleCacheOptions options;
    options.seed = 9;
    options.groupsPerArchive = 25;
    const test::SampleCache cache = test::BuildSampleCache(options);
    const test::SampleArchive& first = cache.archives[0];
    const std::pair<std::int32_t, std::int32_t> bad{first.id, first.groups.begin()->first};
    auto server = StartDornServer();
    ASSERT_NE(server, nullptr);
    server->AddSampleCache(cache);
    test::DornServerFaults faults;
    faults.shortGroups = {bad};
    server->SetFaults(faults);

    DornClient client(DornNetClient::factory(DornNetHarness::Fast()));
    const std::vector<std::string> hosts{server->HostAndPort()};
    ASSERT_EQ(client.start(FilePath(""), hosts), 0);
    ArchiveOptions preload;
    preload.preloadAll = true;
    std::vector<std::shared_ptr<Archive>> archives;
    for (const test::SampleArchive& sample : cache.archives) {
        std::int32_t error = -1;
        archives.push_back(client.openArchive(sample.id, preload, error));
        ASSERT_EQ(error, 0);
    }
    const auto onlyTheBadGroupLeft = [&] {
        for (const auto& archive : archives) {
            if (archive->groupCount() == 0) return false;
        }
        const ProviderRequestList& list = client.requestList();
        return list.size() == 1 && list.find(bad.first, bad.second) != nullptr;
    };
    EXPECT_TRUE(PumpUntil([&] { client.update(); }, onlyTheBadGroupLeft))
        << client.requestList().size() << " requests left";
    client.shutdown();
}

}  // namespace
}  // namespace mrth::tarnwick
