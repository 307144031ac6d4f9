/*
 * Checks how the worker decides where an archive's index and groups come from, and when it asks
 * the network for them. A test feeds reply messages to a RecordingWorker, calls its query methods,
 * and inspects the jobs it recorded by their type byte: 10 for the master index, 20 for an index,
 * 30 for a group. The order is fixed: a signed master index must be accepted first, then the
 * archive's index, and only then can groups be asked for. Disk answers come from the store's own
 * thread, so steps that depend on them are repeated with PumpUntil, while archives the store does
 * not keep can be checked call by call. Tests about pauses replace the process clock, so no real
 * time has to pass.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/cache/tests/DornWorkerThreadTestUtil.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOfJob(const std::shared_ptr<Buffer>& job) {
    return {job->data(), job->data() + job->readableEnd()};
}

// Brings an archive's index in: the disk lookup (when the store keeps the
// archive) comes back missing, the index request goes out, the reply answers.
void LoadIndex(RecordingWorker& worker, const WorkerArchive& archive) {
    // A failed ASSERT here leaves only this helper, not the test that called it. On success the
    // recorded jobs are cleared, so the caller's counts start at zero.
    const ArchiveDescriptor descriptor = DescriptorOf(archive.id);
    Feed(worker, MasterReply(archive.master));
    ASSERT_TRUE(PumpUntil([&] { static_cast<void>(worker.checkArchive(descriptor)); },
                          [&] { return !worker.jobsOfType(20).empty(); }));
    Feed(worker, IndexReply(archive.id, 0, archive.indexData));
    ASSERT_EQ(worker.checkArchive(descriptor), CacheResult::Ready);
    worker.clearJobs();
}

TEST(DornWorkerThread, BuildsTheConfigurationAndWaitsForASignedMasterIndex) {
    test::TempDir dir;
    RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
    test::ByteWriter config;
    config.u8(2);
    for (const char c : std::string("127.0.0.1:40001")) config.u8(static_cast<std::uint8_t>(c));
    // These eight bytes fit the layout ConfigureJob writes: the terminator of the address, two
    // empty strings, the single byte 3, a zero handshake length and a zero skip count.
    for (const std::uint32_t value : {0u, 0u, 0u, 3u, 0u, 0u, 0u, 0u}) config.u8(value);
    ASSERT_NE(worker.configMessage(), nullptr);
    EXPECT_EQ(BytesOfJob(worker.configMessage()), config.take());
    EXPECT_TRUE(worker.jobsOfType(2).empty()) << "built, not posted";

    const ArchiveDescriptor descriptor = DescriptorOf(2);
    // Used for three states in which no master index is accepted: none received, one without a
    // signature, and a worker without a key. The out values start so that a change shows: index
    // must stay null, and requested starts true, so the false must have been written by
    // groupState. The store must still be null, because it is made only once a master index is
    // accepted.
    const auto expectAllPending = [&](RecordingWorker& w) {
        std::shared_ptr<Buffer> out;
        ArchiveIndex* index = nullptr;
        const MasterIndex* master = nullptr;
        bool requested = true;
        EXPECT_EQ(w.checkArchive(descriptor), CacheResult::Pending);
        EXPECT_EQ(w.getIndex(index, descriptor), CacheResult::Pending);
        EXPECT_EQ(index, nullptr);
        EXPECT_EQ(w.getMasterIndex(master), CacheResult::Pending);
        EXPECT_EQ(w.isGroupReady(descriptor, 0, 0, 0, true), CacheResult::Pending);
        EXPECT_EQ(w.groupState(descriptor, 0, requested), CacheResult::Pending);
        EXPECT_FALSE(requested);
        EXPECT_EQ(w.getFile(out, descriptor, 0, 0, 0, true, false, false), CacheResult::Pending);
        EXPECT_EQ(w.getGroup(out, descriptor, 0, 0, true, false), CacheResult::Pending);
        EXPECT_FALSE(w.archiveState(descriptor));
        w.update();
        EXPECT_EQ(w.store(), nullptr);
    };
    expectAllPending(worker);

    const WorkerArchive archive = WorkerArchive::Build(2);
    std::vector<test::SignedMasterEntry> entries(3);
    // The entry is built from the archive's real index container, so the missing signature is what
    // sets this master index apart.
    entries[2] = test::MasterEntryFor(archive.indexContainer, 9, 12);
    Feed(worker, MasterReply(test::BuildSignedMasterIndex(entries, test::MasterSignature::None)));
    expectAllPending(worker);

    DornWorkerSettings unkeyed = KeyedSettings(dir);
    unkeyed.masterKeyExponent.clear();
    unkeyed.masterKeyModulus.clear();
    RecordingWorker withoutKey({DescriptorOf(2)}, unkeyed);
    // The same kind of signed master index is accepted by keyed workers in the tests below; with
    // the exponent and modulus cleared it has to be refused.
    Feed(withoutKey, MasterReply(archive.master));
    expectAllPending(withoutKey);
    EXPECT_TRUE(worker.jobsOfType(20).empty());

    // Status, text and an empty master index reply.
    Feed(worker, {6, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFB});
    EXPECT_EQ(worker.connectAttempts(), 2);
    EXPECT_EQ(worker.connectStatus(), -5);
    EXPECT_FALSE(worker.lastReplyNotStatus());
    Feed(worker, {1, 'h', 'i', 0});
    EXPECT_TRUE(worker.lastReplyNotStatus());
    // Type 10 answers for the ordinary master index and type 40 for the HTTP one. An empty body
    // marks the matching one as unavailable.
    Feed(worker, {10, 0, 0});
    EXPECT_FALSE(worker.masterIndexAvailable());
    Feed(worker, {40, 0, 0});
    EXPECT_FALSE(worker.httpMasterAvailable());
}

TEST(DornWorkerThread, TaskRepliesAreHandledAtTheStartOfTheNextCall) {
    test::TempDir dir;
    DornWorkerSettings settings = KeyedSettings(dir);
    // With a real task running, replies cross from the scheduler to the worker instead of being
    // handed over by Feed.
    settings.startTask = true;
    RecordingWorker worker({DescriptorOf(2)}, settings);
    ASSERT_NE(worker.task(), nullptr);
    worker.task()->PostToScheduler(BufferOf({6, 0, 0, 0, 4, 0, 0, 0, 7}));
    EXPECT_EQ(worker.connectAttempts(), 0) << "waits for the logic thread";
    // The call is made for its side effect: it handles the waiting reply first, so attempts 4 and
    // status 7 show right after it. The second reply shows that update does the same.
    EXPECT_EQ(worker.checkArchive(DescriptorOf(2)), CacheResult::Pending);
    EXPECT_EQ(worker.connectAttempts(), 4);
    EXPECT_EQ(worker.connectStatus(), 7);
    worker.task()->PostToScheduler(BufferOf({6, 0, 0, 0, 5, 0, 0, 0, 0}));
    worker.update();
    EXPECT_EQ(worker.connectAttempts(), 5);
}

TEST(DornWorkerThread, GroupsComeFromTheNetworkThenMemoryThenDisk) {
    test::TempDir dir;
    const WorkerArchive archive = WorkerArchive::Build(4);
    const ArchiveDescriptor descriptor = DescriptorOf(2);
    const Bytes file1 = WorkerArchive::FileOf(1);
    {
        // The block ends this worker, and with it its store, before a second worker opens the same
        // directory.
        RecordingWorker worker({descriptor}, KeyedSettings(dir));
        Feed(worker, MasterReply(archive.master));
        const MasterIndex* master = nullptr;
        ASSERT_EQ(worker.getMasterIndex(master), CacheResult::Ready);
        ASSERT_NE(worker.store(), nullptr);
        EXPECT_EQ(worker.archives()[0].groupBound, 14);

        EXPECT_EQ(worker.checkArchive(descriptor), CacheResult::Pending);
        ASSERT_TRUE(
            PumpUntil([&] { worker.update(); }, [&] { return !worker.jobsOfType(20).empty(); }));
        // The expected CRC and digest are taken from the accepted master index, since the index
        // request has to carry the values that master entry 2 names.
        test::ByteWriter indexJob;
        indexJob.u8(20);
        indexJob.u8(2);
        indexJob.u32(master->entry(2)->m_crc);
        indexJob.bytes(master->entry(2)->m_digest);
        EXPECT_EQ(BytesOfJob(worker.jobsOfType(20)[0]), indexJob.take());
        EXPECT_EQ(worker.indexState(2), DornWorkerThread::IndexRequested);
        Feed(worker, IndexReply(2, 0, archive.indexData));
        ASSERT_EQ(worker.checkArchive(descriptor), CacheResult::Ready);

        std::shared_ptr<Buffer> out;
        EXPECT_EQ(worker.getFile(out, descriptor, 1, 0, 1, true, false, false),
                  CacheResult::Pending);
        // Not on disk: the request goes to the network on a later tick.
        ASSERT_TRUE(
            PumpUntil([&] { worker.update(); }, [&] { return !worker.jobsOfType(30).empty(); }));
        test::ByteWriter groupJob;
        for (const std::uint32_t value : {30u, 2u}) groupJob.u8(value);
        groupJob.u32(1);      // group
        groupJob.u32(1);      // files
        groupJob.u8(0);       // kind
        // The flags byte is 2 | 8 = 10, the urgent bit coming from the true passed to getFile.
        // With the digest bit set, the 64 digest bytes follow the 21 fixed ones, 85 in all.
        groupJob.u8(2 | 8);   // urgent, digest
        groupJob.u32(0x101);  // CRC
        groupJob.u32(51);     // version
        groupJob.u8(1);       // priority
        groupJob.bytes(Bytes(64, 1));
        EXPECT_EQ(BytesOfJob(worker.jobsOfType(30)[0]), groupJob.take());
        EXPECT_EQ(worker.inFlight(true), 1);
        // The reply settles the request at once: the in-flight count and the queue both drop to
        // zero without another update.
        Feed(worker, GroupReply(2, 1, true, 0, file1));
        EXPECT_EQ(worker.inFlight(true), 0);
        EXPECT_EQ(worker.queuedRequests(1), 0u);

        ASSERT_EQ(worker.getFile(out, descriptor, 1, 0, 1, true, false, false), CacheResult::Ready);
        EXPECT_EQ(BytesFrom(out), file1);
        // Clearing the jobs first means that a type 30 job found after the next getFile and update
        // could only be a new request.
        worker.clearJobs();
        ASSERT_EQ(worker.getFile(out, descriptor, 1, 0, 1, true, false, false), CacheResult::Ready);
        worker.update();
        EXPECT_TRUE(worker.jobsOfType(30).empty()) << "from memory";
        // The index is loaded, so a file or group it does not list is answered NotFound straight
        // away instead of staying Pending: group 1 has no file 1, and an archive built with 4
        // groups has no group 9.
        EXPECT_EQ(worker.getFile(out, descriptor, 1, 1, 1, true, false, false),
                  CacheResult::NotFound);
        EXPECT_EQ(worker.getFile(out, descriptor, 9, 0, 1, true, false, false),
                  CacheResult::NotFound);
        // The second half reads the index and group 1 from disk, so the store must finish its
        // queued writes before this worker goes away.
        ASSERT_TRUE(PumpUntil([&] { worker.update(); },
                              [&] { return worker.store()->pendingJobs() == 0; }));
    }

    RecordingWorker again({descriptor}, KeyedSettings(dir));
    Feed(again, MasterReply(archive.master));
    // The condition itself calls checkArchive, so the loop ends on the first call that finds the
    // index read from disk. No index reply is ever fed to this worker.
    ASSERT_TRUE(PumpUntil([&] { again.update(); },
                          [&] { return again.checkArchive(descriptor) == CacheResult::Ready; }));
    EXPECT_TRUE(again.jobsOfType(20).empty()) << "the index came from disk";
    std::shared_ptr<Buffer> out;
    // The first call starts the disk lookup; the second waits for it.
    EXPECT_EQ(again.getFile(out, descriptor, 1, 0, 1, true, false, true), CacheResult::Pending);
    // On a failure, what the store and the worker held before the wait says
    // which way it went.
    const int stateBefore = again.store()->groupState(2, 1);
    const std::int32_t lookupsBefore = again.lookupsInProgress(1);
    ASSERT_EQ(again.getFile(out, descriptor, 1, 0, 1, true, false, true), CacheResult::Ready)
        << "group state before " << stateBefore << ", after "
        << int{again.store()->groupState(2, 1)} << "; lookups before " << lookupsBefore
        << ", after " << again.lookupsInProgress(1);
    EXPECT_EQ(BytesFrom(out), file1);
    again.update();
    EXPECT_TRUE(again.jobsOfType(30).empty()) << "the group came from disk";
    // Starts true so that the false below proves groupState wrote it: a group that came from disk
    // has no network request behind it.
    bool requested = true;
    EXPECT_EQ(again.groupState(descriptor, 1, requested), CacheResult::Ready);
    EXPECT_FALSE(requested);
}

TEST(DornWorkerThread, AStoredIndexOfAnotherRevisionIsNotTaken) {
    test::TempDir dir;
    // The index says revision 9; the master index names 10.
    const WorkerArchive archive = WorkerArchive::Build(2, 9, 10);
    {
        RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
        // The index is accepted from the network although the revisions differ, and it is then
        // written to disk. The second worker meets the same bytes as a stored copy, and there the
        // mismatch with the master's 10 makes it ask the network instead.
        LoadIndex(worker, archive);
        ASSERT_TRUE(PumpUntil([&] { worker.update(); },
                              [&] { return worker.store()->pendingJobs() == 0; }));
    }
    RecordingWorker again({DescriptorOf(2)}, KeyedSettings(dir));
    Feed(again, MasterReply(archive.master));
    ASSERT_TRUE(PumpUntil([&] { static_cast<void>(again.checkArchive(DescriptorOf(2))); },
                          [&] { return !again.jobsOfType(20).empty(); }));
    EXPECT_EQ(again.checkArchive(DescriptorOf(2)), CacheResult::Pending);
    EXPECT_EQ(again.indexState(2), DornWorkerThread::IndexRequested);
}

TEST(DornWorkerThread, StoreCreationHonoursDummyMarkersOnlyWhenWritable) {
    const WorkerArchive archive = WorkerArchive::Build(2);
    // Slot 0 may write to the store and slot 1 may not. Each round has its own directory, so the
    // files left by one cannot affect the other.
    for (const std::int32_t slot : {0, 1}) {
        SCOPED_TRACE(slot);
        test::TempDir dir;
        {
            RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
            LoadIndex(worker, archive);
            ASSERT_TRUE(PumpUntil([&] { worker.update(); },
                                  [&] { return worker.store()->pendingJobs() == 0; }));
        }
        const std::string database = dir / "worker-store/dorn-2.qcache";
        const std::string stray = dir / "worker-store/dorn-0.qcache";
        ASSERT_TRUE(FilePath(database.c_str()).IsFile());
        // The marker lies beside the database it condemns. In slot 0 the marker goes and the
        // database is made anew; in slot 1 both stay. The stray file belongs to id 0, which the
        // descriptor list, holding only id 2, does not name.
        WriteWholeFile(database + "_dummy", {1});
        WriteWholeFile(stray, {1});

        DornWorkerSettings settings = KeyedSettings(dir);
        settings.instanceSlot = slot;
        RecordingWorker again({DescriptorOf(2)}, settings);
        Feed(again, MasterReply(archive.master));
        ASSERT_NE(again.store(), nullptr);
        const bool writable = slot == 0;
        EXPECT_EQ(FilePath((database + "_dummy").c_str()).Exists(), !writable);
        // Ids below the list's length without a descriptor lose their files.
        EXPECT_EQ(FilePath(stray.c_str()).Exists(), !writable);
        // Made anew, the database no longer has the index: it is fetched.
        // Kept, the index is read back from the disk (requested on the way).
        const auto wanted =
            writable ? DornWorkerThread::IndexRequested : DornWorkerThread::IndexPresent;
        ASSERT_TRUE(
            PumpUntil([&] { static_cast<void>(again.checkArchive(DescriptorOf(2))); },
                      [&] { return again.indexState(2) == wanted; }))
            << "index state " << again.indexState(2);
    }
}

TEST(DornWorkerThread, WaitForDiskEndsWhenTheStoreKnowsTheGroupMissing) {
    test::TempDir dir;
    const WorkerArchive archive = WorkerArchive::Build(3);
    RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
    LoadIndex(worker, archive);
    const ArchiveDescriptor descriptor = DescriptorOf(2);
    std::shared_ptr<Buffer> out;
    EXPECT_EQ(worker.getFile(out, descriptor, 2, 0, 3, false, false, true), CacheResult::Pending);
    // The disk's answer is taken at the start of a later call, whenever the store's thread
    // has given it.
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Each repeat asks for the same group and stays Pending, first because of the lookup,
            // then because the group is missing on disk and must come over the network.
            EXPECT_EQ(worker.getFile(out, descriptor, 2, 0, 3, false, false, true),
                      CacheResult::Pending);
        },
        [&] { return worker.lookupsInProgress(3) == 0; }));
    EXPECT_EQ(worker.store()->groupState(2, 2), DornSqlCache::Missing);
    EXPECT_EQ(worker.lookupsInProgress(3), 0);
    // However often the loop asked, one request is queued, at the priority 3 passed to getFile.
    EXPECT_EQ(worker.queuedRequests(3), 1u);

    // Delivered (urgent: kept in memory), then taken whole and forgotten.
    worker.update();
    Feed(worker, GroupReply(2, 2, true, 0, WorkerArchive::FileOf(2)));
    // The last argument takes the group out of memory along with the answer, so the same call
    // right after it is Pending again.
    EXPECT_EQ(worker.getGroup(out, descriptor, 2, 3, false, true), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(out), WorkerArchive::FileOf(2));
    EXPECT_EQ(worker.getGroup(out, descriptor, 2, 3, false, true), CacheResult::Pending);
}

TEST(DornWorkerThread, DiskLookupsStopAt9998AtOrAboveAPriority) {
    test::TempDir dir;
    // One group more than the loop uses, so that group 10000 is a valid one to ask for after the
    // limit is reached.
    const WorkerArchive archive = WorkerArchive::Build(10001);
    RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
    LoadIndex(worker, archive);
    // A stopped store answers nothing: every lookup stays in progress. Its
    // scan of the empty database may or may not have marked the groups
    // missing before the stop; cleared, every group waits on the store.
    worker.stopStore();
    worker.store()->resetGroupStates(2, 10000);
    const ArchiveDescriptor descriptor = DescriptorOf(2);
    std::shared_ptr<Buffer> out;
    for (std::int32_t group = 0; group < 10000; ++group) {
        ASSERT_EQ(worker.getFile(out, descriptor, group, 0, 2, true, false, false),
                  CacheResult::Pending);
    }
    // The 10000 calls at priority 2 start 9998 lookups; two are turned away, yet they too report
    // Pending and send nothing.
    EXPECT_EQ(worker.lookupsInProgress(2), DornWorkerThread::MaxLookups);
    EXPECT_EQ(worker.queuedRequests(2), 0u) << "waiting, not sent to the network";
    // A lookup is held back by those of its own priority and of lower numbers, which are more
    // pressing. At priority 3 the 9998 lookups of priority 2 count, so none starts. At priority 0
    // they do not count, so one does.
    EXPECT_EQ(worker.getFile(out, descriptor, 10000, 0, 3, true, false, false),
              CacheResult::Pending);
    EXPECT_EQ(worker.lookupsInProgress(3), 0);
    EXPECT_EQ(worker.getFile(out, descriptor, 10000, 0, 0, true, false, false),
              CacheResult::Pending);
    EXPECT_EQ(worker.lookupsInProgress(0), 1);
}

TEST(DornWorkerThread, HttpArchivesWaitForAgreeingMasterIndexesAndANewMasterResetsIndexes) {
    test::TempDir dir;
    const WorkerArchive archive = WorkerArchive::Build(3, 9, 9, 5);
    ArchiveDescriptor descriptor = DescriptorOf(5);
    // With http set, a group needs the HTTP master index as well. Until one arrives that agrees
    // with the ordinary one, a finished disk lookup leads to no request at all.
    descriptor.http = true;
    RecordingWorker worker({descriptor}, KeyedSettings(dir));
    LoadIndex(worker, archive);
    std::shared_ptr<Buffer> out;
    EXPECT_EQ(worker.getFile(out, descriptor, 0, 0, 1, true, false, false), CacheResult::Pending);
    ASSERT_TRUE(
        PumpUntil([&] { worker.update(); }, [&] { return worker.lookupsInProgress(1) == 0; }));
    EXPECT_EQ(worker.queuedRequests(1), 0u) << "no HTTP master index agrees yet";

    Feed(worker, MasterReply(archive.master, 40));
    EXPECT_TRUE(worker.archives()[0].httpAgrees);
    EXPECT_EQ(worker.getFile(out, descriptor, 0, 0, 1, true, false, false), CacheResult::Pending);
    worker.update();
    ASSERT_EQ(worker.jobsOfType(30).size(), 1u);
    // Offset 11 is the flags byte, after the type, the archive, two 32-bit numbers and the kind (1
    // + 1 + 4 + 4 + 1).
    EXPECT_EQ(worker.jobsOfType(30)[0]->data()[11] & 1, 1) << "over HTTP";

    // A master index naming another version of the index drops the one in use.
    const WorkerArchive newer = WorkerArchive::Build(3, 10, 10, 5);
    // The new master index takes effect inside Feed: revision 9 is gone before any further call,
    // and the next checkArchive calls have to fetch revision 10.
    Feed(worker, MasterReply(newer.master));
    EXPECT_EQ(worker.indexState(5), DornWorkerThread::NoIndex);
    worker.clearJobs();
    ASSERT_TRUE(PumpUntil([&] { static_cast<void>(worker.checkArchive(descriptor)); },
                          [&] { return !worker.jobsOfType(20).empty(); }));
    Feed(worker, IndexReply(5, 0, newer.indexData));
    ArchiveIndex* index = nullptr;
    ASSERT_EQ(worker.getIndex(index, descriptor), CacheResult::Ready);
    EXPECT_EQ(index->revision(), 10);
}

// Archive 5 is not one the worker's store keeps: its groups go straight to
// the network.
class NetworkOnlyWorker : public testing::Test {
protected:
    void load(std::int32_t groups) {
        m_archive = WorkerArchive::Build(groups, 9, 9, 5);
        Feed(m_worker, MasterReply(m_archive.master));
        // No disk lookup comes first for this archive, so a single checkArchive already records
        // the index request and no pumping is needed.
        ASSERT_EQ(m_worker.checkArchive(m_descriptor), CacheResult::Pending);
        ASSERT_EQ(m_worker.jobsOfType(20).size(), 1u);
        Feed(m_worker, IndexReply(5, 0, m_archive.indexData));
        ASSERT_EQ(m_worker.checkArchive(m_descriptor), CacheResult::Ready);
    }
    const CacheResult& ask(std::int32_t group, std::int32_t priority, bool urgent) {
        std::shared_ptr<Buffer> out;
        return m_worker.getFile(out, m_descriptor, group, 0, priority, urgent, false, false);
    }
    std::size_t sent(bool urgent) const {
        std::size_t count = 0;
        // Bit 2 of the flags byte marks an urgent request, and the comparison adds 1 for each
        // match. The count covers all group jobs recorded so far, so it keeps growing over a test.
        for (const auto& job : m_worker.jobsOfType(30))
            count += ((job->data()[11] & 2) != 0) == urgent;
        return count;
    }

    // Installed before the worker and removed after it: the worker's store
    // thread reads the process clock until the worker is gone.
    test::FakeClock m_clock;
    ScopedProcessClock m_scopedClock{m_clock};
    test::TempDir m_dir;
    // Declared after m_dir because its settings are made from that directory, and members are
    // built in order of declaration and destroyed in reverse.
    RecordingWorker m_worker{{DescriptorOf(2)}, KeyedSettings(m_dir)};
    ArchiveDescriptor m_descriptor = DescriptorOf(5);
    WorkerArchive m_archive;
};

TEST_F(NetworkOnlyWorker, RequestsStopAt1500InFlightPerUrgency) {
    load(1602);
    for (std::int32_t group = 0; group < 1600; ++group)
        ASSERT_EQ(ask(group, 2, true), CacheResult::Pending);
    // A request stays counted in the queue while it is in flight. After update, 1500 of the 1600
    // have been sent, but all 1600 still count.
    EXPECT_EQ(m_worker.queuedRequests(2), 1600u);
    m_worker.update();
    EXPECT_EQ(sent(true), 1500u);
    EXPECT_EQ(m_worker.inFlight(true), DornWorkerThread::MaxInFlight);
    // A full urgency queues nothing more; the other one still does.
    EXPECT_EQ(ask(1600, 2, true), CacheResult::Pending);
    EXPECT_EQ(ask(1601, 2, false), CacheResult::Pending);
    // The 1600 from before plus the one that is not urgent: group 1600 was refused because the
    // urgent side is full, and group 1601 was taken.
    EXPECT_EQ(m_worker.queuedRequests(2), 1601u);

    Feed(m_worker, GroupReply(5, 0, true, 0, WorkerArchive::FileOf(0)));
    EXPECT_EQ(m_worker.inFlight(true), 1499);
    // The one freed place goes to a waiting urgent request, which makes 1501 sent in total and
    // 1500 in flight again. The request that is not urgent goes out in the same update, under its
    // own limit.
    m_worker.update();
    EXPECT_EQ(sent(true), 1501u);
    EXPECT_EQ(sent(false), 1u);
    EXPECT_EQ(m_worker.inFlight(true), 1500);
}

TEST_F(NetworkOnlyWorker, GroupRepliesResendOrDropTheirRequest) {
    load(4);
    ASSERT_EQ(ask(1, 1, true), CacheResult::Pending);
    ASSERT_EQ(ask(2, 1, true), CacheResult::Pending);
    m_worker.update();
    ASSERT_EQ(sent(true), 2u);
    // 6: not sent, goes again. 5: did not decode, dropped for the next caller.
    Feed(m_worker, GroupReply(5, 1, true, 6));
    Feed(m_worker, GroupReply(5, 2, true, 5));
    EXPECT_EQ(m_worker.inFlight(true), 0);
    EXPECT_EQ(m_worker.queuedRequests(1), 1u);
    m_worker.update();
    EXPECT_EQ(sent(true), 3u);
    // Short or foreign replies are dropped and change nothing.
    Feed(m_worker, {30, 5, 0, 0});
    Feed(m_worker, {30, 70, 0, 0, 0, 1, 1, 0});
    Feed(m_worker, {});
    EXPECT_EQ(m_worker.inFlight(true), 1);
    // A cut status-0 reply counts as undecodable.
    Feed(m_worker, {30, 5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 9, 1});
    EXPECT_EQ(m_worker.inFlight(true), 0);
    EXPECT_EQ(m_worker.queuedRequests(1), 0u);
}

TEST_F(NetworkOnlyWorker, AHigherPriorityDuplicateReplacesTheQueuedRequest) {
    load(4);
    ASSERT_EQ(ask(3, 2, false), CacheResult::Pending);
    // Lower numbers are more pressing, so asking at 3 leaves the request queued at 2. Asking at 0
    // then moves it to 0, and a later call at 2 changes nothing. The group never has two requests
    // queued.
    ASSERT_EQ(ask(3, 3, false), CacheResult::Pending);
    EXPECT_EQ(m_worker.queuedRequests(2), 1u);
    EXPECT_EQ(m_worker.queuedRequests(3), 0u);
    ASSERT_EQ(ask(3, 0, true), CacheResult::Pending);
    EXPECT_EQ(m_worker.queuedRequests(0), 1u);
    EXPECT_EQ(m_worker.queuedRequests(2), 0u);
    ASSERT_EQ(ask(3, 2, true), CacheResult::Pending);
    EXPECT_EQ(m_worker.queuedRequests(0), 1u);
    EXPECT_EQ(m_worker.queuedRequests(2), 0u);
    m_worker.update();
    ASSERT_EQ(sent(true), 1u);
    // Offset 20 is the last fixed byte of the message, so the job was built from the replacing
    // request.
    EXPECT_EQ(m_worker.jobsOfType(30)[0]->data()[20], 0) << "priority 0";
    // In flight: nothing replaces it.
    ASSERT_EQ(ask(3, 0, true), CacheResult::Pending);
    m_worker.update();
    EXPECT_EQ(sent(true), 1u);
}

// A group or index whose answers keep failing their checks is asked for
// again after 100 ms, 200 ms, 400 ms ... up to 10 s, not on every call.
TEST_F(NetworkOnlyWorker, AnswersThatKeepFailingTheirCheckAreAskedForLessAndLessOften) {
    load(4);
    // Doubling from 100 reaches 6400 at the seventh failure. The next step would be 12800, so the
    // pause is held at 10000, and the second 10000 shows that it stays there.
    const std::uint64_t delays[] = {100, 200, 400, 800, 1600, 3200, 6400, 10000, 10000};
    std::size_t sends = 0;
    for (const std::uint64_t delay : delays) {
        SCOPED_TRACE(delay);
        ASSERT_EQ(ask(1, 1, true), CacheResult::Pending);
        m_worker.update();
        ASSERT_EQ(sent(true), ++sends);
        Feed(m_worker, GroupReply(5, 1, true, DornWorkerTask::StatusCrc));
        // Asked for on every frame meanwhile: nothing goes out.
        m_clock.AdvanceMilliseconds(delay - 1);
        EXPECT_EQ(ask(1, 1, true), CacheResult::Pending);
        m_worker.update();
        EXPECT_EQ(sent(true), sends);
        m_clock.AdvanceMilliseconds(1);
    }
    // Another group is not held back.
    ASSERT_EQ(ask(2, 1, true), CacheResult::Pending);
    m_worker.update();
    EXPECT_EQ(sent(true), sends + 1);
}

TEST(DornWorkerThread, AnIndexThatKeepsFailingWaitsAndAsksForTheMasterIndexAgain) {
    test::FakeClock clock;
    // Installed before the worker is built, so the clock is put back only after the worker is
    // gone.
    const ScopedProcessClock scoped(clock);
    test::TempDir dir;
    RecordingWorker worker({DescriptorOf(2)}, KeyedSettings(dir));
    const WorkerArchive archive = WorkerArchive::Build(4, 9, 9, 5);
    const ArchiveDescriptor descriptor = DescriptorOf(5);
    Feed(worker, MasterReply(archive.master));
    // Drops what the first master index exchange recorded, so the type 10 jobs counted below are
    // only those caused by failures.
    worker.clearJobs();
    std::size_t masters = 0;
    for (std::uint32_t failure = 1; failure <= 6; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_EQ(worker.checkArchive(descriptor), CacheResult::Pending);
        ASSERT_EQ(worker.jobsOfType(20).size(), failure);
        Feed(worker, IndexReply(5, DornWorkerTask::StatusCrc, {}));
        // The failed index may come from an outdated master index, so after each full run of
        // IndexFailuresBeforeMasterRefresh failures one more master request is expected, and none
        // in between.
        if (failure % DornWorkerThread::IndexFailuresBeforeMasterRefresh == 0) ++masters;
        EXPECT_EQ(worker.jobsOfType(10).size(), masters);
        // Not asked again before its pause is over.
        EXPECT_EQ(worker.checkArchive(descriptor), CacheResult::Pending);
        EXPECT_EQ(worker.jobsOfType(20).size(), failure);
        // The longest pause is 10 seconds, so this step outlasts the current one whatever its
        // length, and the next round can ask at once.
        clock.AdvanceMilliseconds(10000);
    }
    ASSERT_EQ(worker.checkArchive(descriptor), CacheResult::Pending);
    // Six failures do not shut the archive out: the seventh request is answered with good data and
    // the index is ready.
    Feed(worker, IndexReply(5, 0, archive.indexData));
    EXPECT_EQ(worker.checkArchive(descriptor), CacheResult::Ready);
}

}  // namespace
}  // namespace mrth::tarnwick
