/*
 * Tests two cache workers that stand behind the same kind of queries. DornArchiveAdapter answers
 * index and file queries from archives opened on a DornClient and says NotFound to the rest;
 * RendererCacheWorker says NotFound to everything asked here. The adapter tests open one archive
 * with gaps in its group and file ids through the client and a network fake, then query it through
 * the adapter. They also check the out parameters, which must be cleared when there is no answer.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/RendererCacheWorker.h"
#include "tarnwick/morvith3/cache/tests/DornClientTestUtil.h"

namespace mrth::tarnwick {
namespace {

// Archive 3: group 0 with file 0, group 1 with files 0, 2, 5 (named "main"),
// group 4 with files 0, 1; groups 2 and 3 are not listed.
BuiltArchive BuildGappedArchive(std::int32_t revision) {
    BuiltArchive built;
    built.id = 3;
    test::IndexPlan plan;
    plan.protocol = 7;
    plan.revision = revision;
    plan.named = true;
    const auto addGroup = [&](std::uint32_t id, std::vector<std::uint32_t> files) {
        test::IndexGroup& group = plan.groups.emplace_back();
        group.id = id;
        // Version and name hash follow from the id, so the tests can work out what to expect:
        // group 4 has version 14 and hash 104. Group 1 is the exception, with a real name hash.
        group.version = static_cast<std::int32_t>(10 + id);
        group.nameHash = id == 1 ? archiveNameHash("main") : 100 + id;
        for (const std::uint32_t file : files) group.files.push_back({file, 0});
        // A group with one file is its own payload, so a real container and its CRC can be made
        // directly. Only group 0 qualifies; groups 1 and 4 get a made-up CRC and no data, which is
        // enough for index queries but not for reading files.
        if (files.size() == 1) {
            auto data = Payload(40 + id, id);
            auto container = test::BuildContainer(test::Compression::None, data);
            group.crc = CrcOf(container);
            built.files[static_cast<std::int32_t>(id)] = std::move(data);
            built.groups[static_cast<std::int32_t>(id)] = std::move(container);
        } else {
            group.crc = 0x5000 + id;
        }
    };
    addGroup(0, {0});
    addGroup(1, {0, 2, 5});
    addGroup(4, {0, 1});
    built.index = test::BuildContainer(test::Compression::None, test::EncodeIndex(plan));
    // The index version repeats the revision, so the two archives built with 7 and 8 differ in
    // both.
    built.indexVersion = static_cast<std::uint32_t>(revision);
    return built;
}

class DornArchiveAdapterTest : public DornClientTest {
protected:
    GameProfile m_profile{"tarnwick", 0, "en"};
};

TEST_F(DornArchiveAdapterTest, ConvertsALoadedArchiveOnceAndKeepsIt) {
    start();
    DornArchiveAdapter adapter(m_profile, *m_client);
    ASSERT_NE(adapter.task(), nullptr);
    // The adapter has a task to hand out, but from construction on it is both stopped and
    // finished, so waiting for it to end does not block.
    EXPECT_TRUE(adapter.task()->IsStopRequested());
    EXPECT_TRUE(adapter.task()->IsFinished());

    ArchiveDescriptor descriptor;
    descriptor.archive = 3;
    ArchiveIndex* index = nullptr;
    // An archive that is not open yet gives Pending rather than NotFound, so the caller can ask
    // again later. The same query succeeds below once the archive is up.
    EXPECT_EQ(adapter.getIndex(index, descriptor), CacheResult::Pending) << "not opened";

    const BuiltArchive built = BuildGappedArchive(7);
    for (const auto& [group, container] : built.groups) m_network->addGroup(3, group, container);
    ArchiveOptions options;
    options.discardUnpacked = true;
    const auto archives = bringUp({built}, options);
    ASSERT_EQ(adapter.getIndex(index, descriptor), CacheResult::Ready);
    ASSERT_NE(index, nullptr);

    EXPECT_EQ(index->revision(), 7);
    EXPECT_EQ(index->maxGroup(), 4);
    EXPECT_EQ(index->listedCount(), 3u);
    EXPECT_EQ(index->groupIds(), (std::vector<std::int32_t>{0, 1, 4}));
    // The array is indexed by group id. Groups 2 and 3 lie below maxGroup but are not listed, so
    // their version is -1, while listedCount stays at 3.
    const std::int32_t versions[] = {10, 11, -1, -1, 14};
    for (std::int32_t group = 0; group < 5; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(index->groupVersion(group), versions[group]);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(index->groupCrc(0)), CrcOf(built.groups.at(0)));
    // The file count is the highest file id plus one, so files 0, 2 and 5 give 6 and hasFile has
    // to tell the gaps apart. The ordinal counts listed files only, which makes file 5 the third,
    // at ordinal 2.
    EXPECT_EQ(index->getFileCount(1), 6u);
    const bool present[] = {true, false, true, false, false, true};
    for (std::int32_t file = 0; file < 6; ++file) {
        SCOPED_TRACE(file);
        EXPECT_EQ(index->hasFile(1, file), present[file]);
    }
    EXPECT_EQ(index->fileOrdinal(1, 5), 2u);
    EXPECT_EQ(index->getFileCount(4), 2u);
    std::int32_t id = -1;
    EXPECT_EQ(index->getGroupIdByHash(id, static_cast<std::int32_t>(archiveNameHash("main"))),
              CacheResult::Ready);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(index->getGroupIdByHash(id, 104), CacheResult::Ready);
    EXPECT_EQ(id, 4);

    // A later index of the archive does not change the kept record.
    const BuiltArchive later = BuildGappedArchive(8);
    // The archive itself moves on to revision 8, while the adapter keeps handing out the record it
    // converted first. The same pointer comes back, so callers may hold on to it across an index
    // update.
    auto laterIndex = BufferOf(later.index);
    ASSERT_TRUE(archives[0]->decodeIndex(*laterIndex));
    ASSERT_EQ(archives[0]->revision(), 8);
    ArchiveIndex* again = nullptr;
    ASSERT_EQ(adapter.getIndex(again, descriptor), CacheResult::Ready);
    EXPECT_EQ(again, index);
    EXPECT_EQ(again->revision(), 7);

    ArchiveDescriptor beyond;
    // ArchiveCount is the first id out of range. The pointer from the previous call must be reset,
    // or the caller could go on using an index that does not belong to this archive.
    beyond.archive = DornArchiveAdapter::ArchiveCount;
    EXPECT_EQ(adapter.getIndex(again, beyond), CacheResult::NotFound);
    EXPECT_EQ(again, nullptr);
}

TEST_F(DornArchiveAdapterTest, FilesComeFromTheArchiveAndEverythingElseIsNotFound) {
    start();
    DornArchiveAdapter adapter(m_profile, *m_client);
    const BuiltArchive built = BuildGappedArchive(7);
    for (const auto& [group, container] : built.groups) m_network->addGroup(3, group, container);
    ArchiveOptions options;
    options.discardUnpacked = true;
    const auto archives = bringUp({built}, options);
    ArchiveDescriptor descriptor;
    descriptor.archive = 3;

    std::shared_ptr<Buffer> out;
    // The group has to come over the network first, so the call is repeated while the client is
    // pumped, until it gives Ready.
    ASSERT_TRUE(pumpUntil([&] {
        return adapter.getFile(out, descriptor, 0, 0, 0, true, false, false) == CacheResult::Ready;
    }));
    EXPECT_EQ(BytesFrom(out), built.files.at(0));
    // Forwarded without keep: the archive let the buffer go.
    EXPECT_EQ(archives[0]->group(0)->m_files[0].m_buffer, nullptr);
    // Group 2 falls in the gap of an open archive, and archive 5 was not opened at all. For files
    // both are NotFound, unlike getIndex, which answers Pending for an unopened archive.
    EXPECT_EQ(adapter.getFile(out, descriptor, 2, 0, 0, true, false, false), CacheResult::NotFound);
    ArchiveDescriptor unopened;
    unopened.archive = 5;
    EXPECT_EQ(adapter.getFile(out, unopened, 0, 0, 0, true, false, false), CacheResult::NotFound);

    // These start out set, so that a call which merely returns NotFound and leaves its out
    // parameters alone would be noticed by the checks after the loop.
    bool requested = true;
    ArchiveIndex placeholder;
    ArchiveIndex* index = &placeholder;
    const MasterIndex* master = nullptr;
    // The lambdas spell out their reference return type. With a deduced type they would return a
    // copy, and the std::function would hand back a reference to a temporary that is already gone.
    const std::pair<const char*, std::function<const CacheResult&()>> others[] = {
        {"checkArchive", [&]() -> const CacheResult& { return adapter.checkArchive(descriptor); }},
        {"getPreloadIndex",
         [&]() -> const CacheResult& { return adapter.getPreloadIndex(index, descriptor); }},
        {"getMasterIndex", [&]() -> const CacheResult& { return adapter.getMasterIndex(master); }},
        {"isGroupReady",
         [&]() -> const CacheResult& { return adapter.isGroupReady(descriptor, 0, 0, 0, true); }},
        {"groupState",
         [&]() -> const CacheResult& { return adapter.groupState(descriptor, 0, requested); }},
        {"getGroup",
         [&]() -> const CacheResult& {
             return adapter.getGroup(out, descriptor, 0, 0, true, false);
         }},
    };
    for (const auto& [name, call] : others) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), CacheResult::NotFound);
    }
    EXPECT_EQ(index, nullptr);
    EXPECT_FALSE(requested);
    EXPECT_FALSE(adapter.archiveState(descriptor));
}

TEST(RendererCacheWorker, AnswersNotFoundAndReleasesTheOutBuffers) {
    RendererCacheWorker worker(GameProfile{"renderer", 1, "en"});
    ArchiveDescriptor descriptor;
    descriptor.archive = 2;
    // A second owner of the buffer makes the release visible: the out pointer must become null,
    // and the final use count of 1 shows that the worker kept no reference of its own.
    const auto held = BufferOf({1, 2, 3});
    std::shared_ptr<Buffer> out = held;
    EXPECT_EQ(worker.getFile(out, descriptor, 0, 0, 0, true, false, false), CacheResult::NotFound);
    EXPECT_EQ(out, nullptr);
    out = held;
    EXPECT_EQ(worker.getGroup(out, descriptor, 0, 0, true, false), CacheResult::NotFound);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(held.use_count(), 1);

    ArchiveIndex* index = nullptr;
    const MasterIndex* master = nullptr;
    bool requested = true;
    EXPECT_EQ(worker.checkArchive(descriptor), CacheResult::NotFound);
    EXPECT_EQ(worker.getIndex(index, descriptor), CacheResult::NotFound);
    EXPECT_EQ(worker.getPreloadIndex(index, descriptor), CacheResult::NotFound);
    EXPECT_EQ(worker.getMasterIndex(master), CacheResult::NotFound);
    EXPECT_EQ(worker.isGroupReady(descriptor, 0, 0, 0, true), CacheResult::NotFound);
    EXPECT_EQ(worker.groupState(descriptor, 0, requested), CacheResult::NotFound);
    EXPECT_FALSE(requested);
    EXPECT_FALSE(worker.archiveState(descriptor));
}

}  // namespace
}  // namespace mrth::tarnwick
