/*
 * Tests DornClient, which fetches archive groups from a local store or over the network and queues
 * what it cannot answer at once. Requests enter through openArchive, requestGroup or
 * Archive::getFile, and each update moves connection events, answers and new sends forward. The
 * network is a fake that the tests steer by hand: they push connection events, serve or fail
 * single transfers, and count submissions. Archive 255 holds the indexes, with group 255 as the
 * master index, which must arrive before an archive's own index can be requested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cachebuilder/SampleStore.h"
#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/tests/DornClientTestUtil.h"

namespace mrth::tarnwick {
namespace {

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Takes the CRC from the built container, so that serving this same container passes the client's
// check. The group must be among the built ones, since at() throws for others.
ProviderRequest RequestFor(const BuiltArchive& built, std::int32_t group, std::int32_t kind) {
    return {kind, CrcOf(built.groups.at(group)), static_cast<std::uint32_t>(group + 1)};
}

// Nothing answers the connection attempt here, so the client stays in Connecting after a single
// request to connect.
TEST_F(DornClientTest, StartHandsTheHostsToTheNetworkAndConnects) {
    start(false, false);
    EXPECT_EQ(m_network->hosts(), m_hosts);
    EXPECT_EQ(m_network->connectRequests(), 1u);
    EXPECT_EQ(m_client->connectionState(), DornClient::Connecting);
    EXPECT_EQ(m_client->reserved(), -1);
}

TEST_F(DornClientTest, OpenArchiveRefusesIdsWithoutASlotAndQueuesTheMasterIndexOnce) {
    start(false, false);
    // Id 255 is refused although it is used in requests, because it stands for the indexes and is
    // not an archive that can be opened.
    for (const std::int32_t id : {-1, 22, 255}) {
        SCOPED_TRACE(id);
        std::int32_t error = 0;
        EXPECT_EQ(m_client->openArchive(id, {}, error), nullptr);
        EXPECT_EQ(error, ArchiveProvider::OpenRefused);
    }
    EXPECT_TRUE(m_client->requestList().empty()) << "a refused open creates nothing";
    // The second open finds the master index already queued. No index request for archives 0 and 1
    // appears yet, because its CRC and version come from the master index.
    open(0);
    open(1);
    EXPECT_EQ(listOrder(), (Pairs{{255, 255}}));
    EXPECT_EQ(queued(255, 255)->kind, ArchiveProvider::Urgent);
}

TEST_F(DornClientTest, UrgentRequestsGoFirstBackgroundLastAndDuplicatesChangeNothing) {
    start(false, false);
    open(0);
    const ProviderRequest background{ArchiveProvider::Background, 1, 1};
    const ProviderRequest urgent{ArchiveProvider::Urgent, 1, 1};
    EXPECT_EQ(m_client->requestGroup(0, 1, background), CacheResult::Pending);
    EXPECT_EQ(m_client->requestGroup(0, 2, background), CacheResult::Pending);
    EXPECT_EQ(m_client->requestGroup(0, 3, urgent), CacheResult::Pending);
    EXPECT_EQ(m_client->requestGroup(0, 4, urgent), CacheResult::Pending);
    // Background requests join at the end and urgent ones at the front, so the latest urgent
    // request leads: 4 stands before 3. The master index, queued by open, is pushed back by both
    // but stays ahead of the background requests.
    const Pairs order{{0, 4}, {0, 3}, {255, 255}, {0, 1}, {0, 2}};
    EXPECT_EQ(listOrder(), order);

    // Repeating a request neither moves it nor adds a second entry. Asking in the background for a
    // group that is already urgent does not lower it either.
    EXPECT_EQ(m_client->requestGroup(0, 1, background), CacheResult::Pending);
    EXPECT_EQ(m_client->requestGroup(0, 3, urgent), CacheResult::Pending);
    EXPECT_EQ(m_client->requestGroup(0, 3, background), CacheResult::Pending);
    EXPECT_EQ(listOrder(), order);
    EXPECT_EQ(queued(0, 3)->kind, ArchiveProvider::Urgent);

    // A queued background request asked for urgently moves to the front.
    EXPECT_EQ(m_client->requestGroup(0, 2, urgent), CacheResult::Pending);
    EXPECT_EQ(listOrder(), (Pairs{{0, 2}, {0, 4}, {0, 3}, {255, 255}, {0, 1}}));
    EXPECT_EQ(queued(0, 2)->kind, ArchiveProvider::Urgent);

    // In turn: an archive not opened, a negative group, two ids without a slot, and the index
    // archive, whose groups cannot be requested by this route. None of them is left Pending, as no
    // answer would ever come.
    for (const auto& [archive, group] : Pairs{{1, 0}, {0, -1}, {22, 0}, {-1, 0}, {255, 3}}) {
        SCOPED_TRACE(testing::Message() << archive << "/" << group);
        EXPECT_EQ(m_client->requestGroup(archive, group, urgent), CacheResult::NotFound);
    }
}

TEST_F(DornClientTest, PrioritiseMovesAQueuedRequestOrKeepsAnInFlightOnesData) {
    start();
    const BuiltArchive built = BuildArchive(0, 10);
    Archive& archive = *bringUp({built})[0];
    // From here on submitted requests stay open until the test serves them, which gives it time to
    // look at the states in between.
    m_network->setServeOnSubmit(false);

    // Queued, not in flight: to the front, urgent.
    (void)m_client->requestGroup(0, 7, RequestFor(built, 7, ArchiveProvider::Background));
    (void)m_client->requestGroup(0, 8, RequestFor(built, 8, ArchiveProvider::Background));
    // The return value tells whether something changed: true for the move to the front, false when
    // the request is already urgent or not in the list.
    EXPECT_TRUE(m_client->prioritise(0, 8));
    EXPECT_EQ(listOrder(), (Pairs{{0, 8}, {0, 7}}));
    EXPECT_EQ(queued(0, 8)->kind, ArchiveProvider::Urgent);
    EXPECT_FALSE(m_client->prioritise(0, 8)) << "already urgent";
    EXPECT_FALSE(m_client->prioritise(0, 9)) << "not queued";

    // In flight in the background: it stays in flight, and its data are kept.
    m_client->update();
    ASSERT_EQ(queued(0, 7)->kind, ArchiveProvider::InFlight);
    // A request already sent cannot be moved ahead, so the list order stays as it was and just the
    // Urgent bit is added. That bit decides what happens on arrival: the packed data stay in
    // memory, where a plain background request would leave them in the store.
    EXPECT_TRUE(m_client->prioritise(0, 7));
    EXPECT_EQ(queued(0, 7)->kind, ArchiveProvider::InFlight | ArchiveProvider::Urgent);
    EXPECT_EQ(listOrder(), (Pairs{{0, 8}, {0, 7}}));
    ASSERT_TRUE(m_network->serve(0, 7, built.groups.at(7)));
    ASSERT_TRUE(m_network->serve(0, 8, built.groups.at(8)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    ASSERT_NE(archive.group(7)->m_packed, nullptr);

    // A background group that arrives is stored only.
    (void)m_client->requestGroup(0, 6, RequestFor(built, 6, ArchiveProvider::Background));
    m_client->update();
    ASSERT_TRUE(m_network->serve(0, 6, built.groups.at(6)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    EXPECT_EQ(archive.group(6)->m_packed, nullptr);

    // Taking the count before both reads shows that neither goes to the network: group 7 is still
    // held in memory, and group 6 is read back from the store.
    const auto before = m_network->submissions().size();
    std::shared_ptr<Buffer> out;
    ASSERT_EQ(archive.getFile(out, 7, 0, nullptr, true), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(out), built.files.at(7));
    ASSERT_EQ(archive.getFile(out, 6, 0, nullptr, true), CacheResult::Ready)
        << "read from the store";
    EXPECT_EQ(BytesFrom(out), built.files.at(6));
    EXPECT_EQ(m_network->submissions().size(), before);
}

TEST_F(DornClientTest, MasterIndexRequestsEveryListedArchiveIndex) {
    for (const bool optional : {true, false}) {
        SCOPED_TRACE(optional ? "optional archive 4" : "required archive 4");
        // The client of the previous round is dropped before the next one starts. Each round also
        // has its own directory, or the second could find indexes stored by the first and not
        // request them.
        m_client.reset();
        start(false, false, m_dir / (optional ? "optional" : "required"));
        std::vector<BuiltArchive> built;
        std::vector<std::shared_ptr<Archive>> archives;
        for (std::int32_t id = 0; id < 3; ++id) {
            built.push_back(BuildArchive(id, 3));
            archives.push_back(open(id));
        }
        // Archive 4 is opened while the master index is still unknown, so the client cannot refuse
        // it yet. The master index built below lists three archives, 0 to 2, and leaves it out.
        const auto fourth = open(4, {.optional = optional});

        m_client->update();
        EXPECT_TRUE(m_network->submissions().empty()) << "nothing is sent while connecting";
        m_network->pushConnectionEvent(DornRequest::Ok);
        m_client->update();
        EXPECT_EQ(m_client->connectionState(), DornClient::Connected);
        ASSERT_EQ(submitted(255, 255), 1u);
        // Nothing is known about the master index beforehand, so it is requested with zero for
        // both CRC and version.
        EXPECT_EQ(m_network->submissions()[0].crc, 0u);
        EXPECT_EQ(m_network->submissions()[0].version, 0u);

        const auto master = BuildMaster(built, 3);
        // A plain container header of 5 bytes is followed by 8 bytes for each archive, a CRC and a
        // version: 5 + 8 * 3 = 29.
        ASSERT_EQ(master.size(), 5u + 8u * 3u);
        ASSERT_TRUE(m_network->serve(255, 255, master));
        // One update both takes in the master index and sends the index requests that follow from
        // it.
        m_client->update();
        EXPECT_TRUE(m_client->masterIndexLoaded());
        for (const BuiltArchive& b : built) {
            SCOPED_TRACE(b.id);
            const auto subs = m_network->submissions();
            const auto sent = std::find_if(subs.begin(), subs.end(), [&](const auto& s) {
                return s.archive == 255 && s.group == b.id;
            });
            ASSERT_NE(sent, subs.end());
            EXPECT_EQ(sent->kind, ArchiveProvider::Urgent);
            EXPECT_EQ(sent->crc, CrcOf(b.index));
            EXPECT_EQ(sent->version, b.indexVersion);
        }
        EXPECT_EQ(submitted(255, 4), 0u);
        // An optional archive that is not listed counts as done at 100 percent, so it does not
        // hold back an overall progress figure. A required one stays unloaded at 0.
        EXPECT_EQ(fourth->protocol(),
                  optional ? Archive::MissingFromMaster : Archive::IndexNotLoaded);
        EXPECT_EQ(fourth->indexPercent(), optional ? 100 : 0);

        ASSERT_TRUE(m_network->progress(255, 1, 504, 1000));
        EXPECT_EQ(archives[1]->indexPercent(), 50);

        std::int32_t error = 0;
        // With the master index loaded, an unlisted archive is refused at the open itself, unlike
        // archive 4, which was opened earlier.
        EXPECT_EQ(m_client->openArchive(3, {}, error), nullptr);
        EXPECT_EQ(error, ArchiveProvider::OpenRefused);
    }
}

TEST_F(DornClientTest, AThousandQueuedRequestsNeverExceed200InFlight) {
    start();
    const BuiltArchive built = BuildArchive(0, 1000);
    bringUp({built});
    // The containers are in place before the network thread starts, so it has an answer for each
    // group it is asked for.
    for (const auto& [group, container] : built.groups) m_network->addGroup(0, group, container);
    ASSERT_TRUE(m_network->startThread());
    m_client->requestAllGroups(0);
    ASSERT_EQ(m_client->requestList().size(), 1000u);
    std::uint32_t most = 0;
    ASSERT_TRUE(pumpUntil([&] {
        // Both sides are checked on each pass: the client's own count and the transfers open in
        // the network, which another thread changes meanwhile.
        EXPECT_LE(m_client->inFlightCount(), DornClient::MaxInFlight);
        EXPECT_LE(m_network->openCount(), DornClient::MaxInFlight);
        most = std::max(most, m_client->inFlightCount());
        return m_client->requestList().empty();
    }));
    // Staying under the limit would also hold for a client that sends one request at a time;
    // reaching it shows that the client fills the available room.
    EXPECT_EQ(most, DornClient::MaxInFlight);
    std::size_t groupsSent = 0;
    // Index requests go to archive 255 and are left out of the count. Exactly 1000 means that no
    // group was sent twice.
    for (const auto& s : m_network->submissions()) groupsSent += s.archive == 0;
    EXPECT_EQ(groupsSent, 1000u);
}

TEST_F(DornClientTest, BackgroundGroupInTheStoreComesFromTheStoreThread) {
    const BuiltArchive built = BuildArchive(0, 6);
    test::StoreImage image;
    image.add(255, 0, built.index);
    for (const auto& [group, container] : built.groups) image.add(0, group, container);
    std::string error;
    // The store has to be on disk before start, since the client opens it there.
    ASSERT_TRUE(image.write(m_dir / "data", error)) << error;
    start();
    Archive& archive = *bringUp({built})[0];
    EXPECT_EQ(submitted(255, 0), 0u) << "the index came from the store";

    EXPECT_EQ(m_client->requestGroup(0, 2, RequestFor(built, 2, ArchiveProvider::Background)),
              CacheResult::Pending);
    // The background read is done by the store's thread, so the list empties only after some
    // updates. The group stays where it is: its packed data are not loaded into the archive.
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    EXPECT_EQ(m_network->submissions().size(), 1u) << "only the master index went to the network";
    EXPECT_EQ(archive.group(2)->m_packed, nullptr);

    std::shared_ptr<Buffer> out;
    // An urgent read does not wait for that thread. It gives Ready on the first call, without an
    // update in between.
    EXPECT_EQ(archive.getFile(out, 3, 0, nullptr, true), CacheResult::Ready)
        << "an urgent read at once";
    EXPECT_EQ(BytesFrom(out), built.files.at(3));
}

TEST_F(DornClientTest, UrgentRequestInFlightIsPendingAndReportsProgress) {
    start();
    const BuiltArchive built = BuildArchive(0, 4);
    Archive& archive = *bringUp({built})[0];
    m_network->setServeOnSubmit(false);
    EXPECT_FALSE(m_client->hasUrgentPendingRequest());

    std::shared_ptr<Buffer> out;
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Pending);
    // The question is whether an urgent transfer is under way, so a request counts only after
    // update has sent it.
    EXPECT_FALSE(m_client->hasUrgentPendingRequest()) << "queued, not yet in flight";
    m_client->update();
    EXPECT_TRUE(m_client->hasUrgentPendingRequest());
    EXPECT_EQ(m_client->groupPercent(0, 1), 0);
    ASSERT_TRUE(m_network->progress(0, 1, 504, 1000));
    EXPECT_EQ(m_client->groupPercent(0, 1), 50);
    EXPECT_EQ(archive.groupPercent(1), 50);
    // A group or archive id out of range reports 0 percent instead of failing.
    EXPECT_EQ(m_client->groupPercent(0, -1), 0);
    EXPECT_EQ(m_client->groupPercent(22, 1), 0);

    ASSERT_TRUE(m_network->serve(0, 1, built.groups.at(1)));
    ASSERT_TRUE(pumpUntil([&] { return !m_client->hasUrgentPendingRequest(); }));
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(out), built.files.at(1));
}

TEST_F(DornClientTest, CrcMismatchIsSentAgain) {
    start();
    const BuiltArchive built = BuildArchive(0, 4);
    Archive& archive = *bringUp({built})[0];
    auto corrupt = built.groups.at(2);
    // A single flipped bit leaves the length intact, so the container arrives whole and is refused
    // by its CRC alone.
    corrupt.back() ^= 0x10;
    m_network->addGroup(0, 2, corrupt);
    std::shared_ptr<Buffer> out;
    EXPECT_EQ(archive.getFile(out, 2, 0, nullptr, true), CacheResult::Pending);
    // A third submission means that two answers were refused and the request was sent again after
    // each. It stays in the list throughout, so the caller keeps seeing Pending rather than an
    // error.
    ASSERT_TRUE(pumpUntil([&] { return submitted(0, 2) >= 3; }));
    ASSERT_NE(queued(0, 2), nullptr) << "still queued";

    // Replacing the served copy is enough: the next repeat brings the good container, and the file
    // can then be read without a new request.
    m_network->addGroup(0, 2, built.groups.at(2));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    EXPECT_EQ(archive.getFile(out, 2, 0, nullptr, true), CacheResult::Ready);
}

// An answer that ended its connection goes to the back of the queue; from
// its second time on it waits out the back-off of a failed check too, and
// an urgent request for it does not skip that wait.
TEST_F(DornClientTest, AnAnswerThatBreaksItsConnectionGoesLastAndThenWaits) {
    start();
    const BuiltArchive built = BuildArchive(0, 4);
    Archive& archive = *bringUp({built})[0];
    m_network->setServeOnSubmit(false);
    for (const std::int32_t group : {1, 2, 3}) {
        (void)m_client->requestGroup(0, group, RequestFor(built, group, ArchiveProvider::Background));
    }
    // The test goes on only once the first and last of the three are sent, so that the failed one
    // has others to be placed behind.
    ASSERT_TRUE(pumpUntil([&] { return submitted(0, 1) == 1 && submitted(0, 3) == 1; }));

    ASSERT_TRUE(m_network->fail(0, 1, DornRequest::ResponseBroken));
    ASSERT_TRUE(pumpUntil([&] { return submitted(0, 1) == 2; })) << "sent again at once";
    EXPECT_EQ(listOrder().back(), std::make_pair(0, 1)) << "after the others";

    ASSERT_TRUE(m_network->fail(0, 1, DornRequest::ResponseBroken));
    m_client->update();
    // The retry time is noted before the urgent request and compared afterwards. Were it reset, an
    // urgent caller that asks on each frame could send the breaking request again and again
    // without a pause.
    const std::uint64_t retryAt = queued(0, 1)->retryAtMs;
    EXPECT_GT(retryAt, GetMonotonicTimeMs()) << "waits now";
    std::shared_ptr<Buffer> out;
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Pending);
    EXPECT_EQ(queued(0, 1)->kind, ArchiveProvider::Urgent);
    EXPECT_EQ(queued(0, 1)->retryAtMs, retryAt) << "the urgent request keeps the wait";
    m_client->update();
    // The count is still 2 after another update: being urgent and at the front does not get a
    // request sent before its retry time.
    EXPECT_EQ(submitted(0, 1), 2u);

    ASSERT_TRUE(pumpUntil([&] { return submitted(0, 1) == 3; })) << "after the wait";
    ASSERT_TRUE(m_network->serve(0, 1, built.groups.at(1)));
    ASSERT_TRUE(m_network->serve(0, 2, built.groups.at(2)));
    ASSERT_TRUE(m_network->serve(0, 3, built.groups.at(3)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Ready);
}

TEST_F(DornClientTest, ConnectionFailureWithRequestsInFlightReconnectsAndSendsAgain) {
    start();
    const BuiltArchive built = BuildArchive(0, 4);
    Archive& archive = *bringUp({built})[0];
    m_network->setServeOnSubmit(false);
    // Connecting is now up to the test as well, which lets it look at the client between a failure
    // and the next successful connection.
    m_network->setAutoConnect(false);
    m_network->setConnected(true);

    // Nothing in flight: disconnected, but no connection asked for yet; the
    // next request asks for one rather than failing its sends.
    const std::uint32_t connects = m_network->connectRequests();
    m_network->pushConnectionEvent(DornRequest::IoFailure);
    m_client->update();
    EXPECT_EQ(m_client->connectionState(), DornClient::Disconnected);
    EXPECT_EQ(m_network->connectRequests(), connects);
    std::shared_ptr<Buffer> first;
    // The new request is queued although there is no connection. The update after it asks for one
    // and holds the send back until the Ok event arrives.
    EXPECT_EQ(archive.getFile(first, 2, 0, nullptr, true), CacheResult::Pending);
    m_client->update();
    EXPECT_EQ(m_client->connectionState(), DornClient::Connecting);
    EXPECT_EQ(m_network->connectRequests(), connects + 1);
    EXPECT_EQ(submitted(0, 2), 0u);
    m_network->pushConnectionEvent(DornRequest::Ok);
    m_client->update();
    ASSERT_EQ(submitted(0, 2), 1u);
    ASSERT_TRUE(m_network->serve(0, 2, built.groups.at(2)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));

    std::shared_ptr<Buffer> out;
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Pending);
    m_client->update();
    ASSERT_EQ(submitted(0, 1), 1u);
    m_network->pushConnectionEvent(DornRequest::IoFailure);
    m_client->update();
    // Disconnected by the failure, then connecting again for the request in flight.
    EXPECT_EQ(m_client->connectionState(), DornClient::Connecting);
    // The count is taken from before the first failure, so it includes the connection already
    // asked for above.
    EXPECT_EQ(m_network->connectRequests(), connects + 3);

    // The broken connection gives the open transfer back.
    ASSERT_TRUE(m_network->fail(0, 1, DornRequest::IoFailure));
    m_client->update();
    EXPECT_EQ(queued(0, 1)->kind, ArchiveProvider::Urgent) << "queued, no longer in flight";
    EXPECT_EQ(m_client->inFlightCount(), 0u);
    EXPECT_EQ(submitted(0, 1), 1u) << "not sent while connecting";

    m_network->pushConnectionEvent(DornRequest::Ok);
    // A single update takes in the Ok event and sends the waiting request a second time, without
    // the caller asking again.
    m_client->update();
    EXPECT_EQ(m_client->connectionState(), DornClient::Connected);
    EXPECT_EQ(submitted(0, 1), 2u);
    ASSERT_TRUE(m_network->serve(0, 1, built.groups.at(1)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    EXPECT_EQ(archive.getFile(out, 1, 0, nullptr, true), CacheResult::Ready);
}

TEST_F(DornClientTest, FailedStoreReadMarksTheGroupBadUntilTheNetworkCopyIsWritten) {
    const BuiltArchive built = BuildArchive(0, 5);
    test::StoreImage image;
    image.add(255, 0, built.index);
    for (const auto& [group, container] : built.groups) image.add(0, group, container);
    std::string error;
    ASSERT_TRUE(image.write(m_dir / "data", error)) << error;
    // Group 3's first sector names another group.
    auto index = ReadWholeFile(m_dir / "data/content_cache.idx0");
    // An index entry is 6 bytes, with the first sector in the last three, high byte first. Group
    // 3's entry starts at 3 * 6 = 18, so its sector number is in bytes 21 to 23.
    const std::uint32_t sector = static_cast<std::uint32_t>(
        index[3 * 6 + 3] << 16 | index[3 * 6 + 4] << 8 | index[3 * 6 + 5]);
    auto data = ReadWholeFile(m_dir / "data/content_cache.dat2");
    // Sectors are 520 bytes long and begin with the group id, high byte first. Flipping 0x40 in
    // the second byte turns id 3 into 67, so the sector no longer matches the group that is read.
    // This has to happen before start, while no client has the files open.
    data[sector * 520 + 1] ^= 0x40;
    WriteWholeFile(m_dir / "data/content_cache.dat2", data);

    start();
    Archive& archive = *bringUp({built})[0];
    m_network->setServeOnSubmit(false);
    (void)m_client->requestGroup(0, 3, RequestFor(built, 3, ArchiveProvider::Background));
    // The failed read does not end the request: it goes on to the network under the same queue
    // entry, and the store remembers the group as bad meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return submitted(0, 3) == 1; }));
    EXPECT_TRUE(m_client->store()->isBad(0, 3));

    ASSERT_TRUE(m_network->serve(0, 3, built.groups.at(3)));
    ASSERT_TRUE(pumpUntil([&] { return m_client->requestList().empty(); }));
    // The mark is gone once the request has left the list, so the read below may use the store
    // again. One submission in total shows that the repaired copy is what it gets.
    EXPECT_FALSE(m_client->store()->isBad(0, 3));
    std::shared_ptr<Buffer> out;
    EXPECT_EQ(archive.getFile(out, 3, 0, nullptr, true), CacheResult::Ready) << "the repaired copy";
    EXPECT_EQ(BytesFrom(out), built.files.at(3));
    EXPECT_EQ(submitted(0, 3), 1u);
}

TEST_F(DornClientTest, ShutdownCancelsOpenRequestsAndJoinsBothThreads) {
    start();
    const BuiltArchive built = BuildArchive(0, 40);
    bringUp({built});
    // Only groups 0 to 19 can be answered. The other 20 are sent but stay open, which leaves
    // transfers for shutdown to cancel.
    for (std::int32_t g = 0; g < 20; ++g) m_network->addGroup(0, g, built.groups.at(g));
    ASSERT_TRUE(m_network->startThread());
    m_client->requestAllGroups(0);
    // Waits until the three counts agree at 20: what is left in the list, what the network holds
    // open and what the client counts as in flight. Stopping earlier could catch answers still on
    // their way.
    ASSERT_TRUE(pumpUntil([&] {
        return m_client->requestList().size() == 20 && m_network->openCount() == 20 &&
               m_client->inFlightCount() == 20;
    }));
    m_client->shutdown();
    EXPECT_EQ(m_network->stopCalls(), 1u);
    EXPECT_FALSE(m_client->store()->running());
    for (std::int32_t g = 20; g < 40; ++g) {
        // The records of the open transfers can still be looked up after shutdown, and they carry
        // Cancelled, so an unanswered transfer is not mistaken for a finished one.
        const DornRequest* record = m_client->inFlight(0, g);
        ASSERT_NE(record, nullptr) << g;
        EXPECT_EQ(record->status, DornRequest::Cancelled) << g;
    }
    // A second shutdown must do nothing, as the network may be stopped just once.
    m_client->shutdown();
    EXPECT_EQ(m_network->stopCalls(), 1u) << "once";
}

}  // namespace
}  // namespace mrth::tarnwick
