/*
 * Checks that generated sample caches agree with their own manifest and depend only on their seed.
 * The shared helper opens an Archive for each sample archive, compares index and group checksums,
 * then fetches every listed file and compares its length and CRC. It runs once on a cache built in
 * memory and once on a cache that the builder program wrote to a folder and ReadSampleCache loaded
 * back, so both routes meet the same checks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SampleCache.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {
namespace {

// Opens every archive of a sample cache over a provider that holds its groups
// locally, and asks for every file of the manifest.
void ExpectEveryManifestFileAnswers(const test::SampleCache& cache) {
    // Declared before the archives so that it is destroyed after them, as each is constructed with
    // a reference to it.
    test::RecordingProvider provider;
    std::map<std::int32_t, std::unique_ptr<Archive>> archives;
    for (const test::SampleArchive& sample : cache.archives) {
        SCOPED_TRACE(testing::Message() << "archive " << sample.id);
        auto& archive = archives[sample.id];
        archive =
            std::make_unique<Archive>(provider, sample.id, ArchiveOptions{.discardPacked = true});
        provider.attach(*archive);
        for (const auto& [group, container] : sample.groups)
            provider.storeLocally(sample.id, group, container);
        auto index = test::MakeBuffer(sample.indexContainer);
        ASSERT_TRUE(archive->decodeIndex(*index));
        EXPECT_EQ(archive->protocol(), sample.index.protocol);
        ArchiveMasterEntry entry;
        // The master index must carry an entry for this archive, and its CRC must equal the one
        // the archive reports for the index just decoded.
        ASSERT_TRUE(ArchiveMasterTable::readEntry(cache.masterIndex, sample.id, entry));
        EXPECT_EQ(entry.crc, archive->indexCrc());
        for (const auto& [group, container] : sample.groups) {
            // The CRC covers the container as stored, before any unpacking, so it is taken over
            // the raw bytes here.
            EXPECT_EQ(archive->getGroupCrc(group), Crc32(container.data(), container.size()));
        }
    }
    // A separate pass, since the manifest lists groups and files across archives and all of them
    // must be open by now.
    for (const test::SampleGroup& group : cache.groups) {
        SCOPED_TRACE(testing::Message() << "group " << group.archive << "/" << group.group);
        // at() throws for a manifest entry naming an archive that was not opened, instead of
        // adding an empty one.
        Archive& archive = *archives.at(group.archive);
        std::vector<std::int32_t> ids;
        ASSERT_EQ(archive.getFileIds(ids, group.group), CacheResult::Ready);
        EXPECT_EQ(ids.size(), group.fileCount);
        if (!group.name.empty()) {
            EXPECT_EQ(archive.getGroupId(group.name), group.group);
        }
    }
    for (const test::SampleFile& file : cache.files) {
        SCOPED_TRACE(testing::Message()
                     << "file " << file.archive << "/" << file.group << "/" << file.file);
        Archive& archive = *archives.at(file.archive);
        // The search cannot come back empty: archives was filled from the same list, and at()
        // above has already found this id.
        const test::SampleArchive& sample =
            *std::find_if(cache.archives.begin(), cache.archives.end(),
                          [&](const auto& a) { return a.id == file.archive; });
        // Only some groups need have a key. The others pass null to getFile.
        const auto key = sample.keys.find(file.group);
        std::shared_ptr<Buffer> out;
        ASSERT_EQ(archive.getFile(out, file.group, file.file,
                                  key == sample.keys.end() ? nullptr : &key->second, true),
                  CacheResult::Ready);
        const auto bytes = BytesFrom(out);
        // Length and CRC are those of the unpacked file, unlike the group CRC above.
        EXPECT_EQ(bytes.size(), file.length);
        EXPECT_EQ(Crc32(bytes.data(), bytes.size()), file.crc);
        if (!file.name.empty()) {
            EXPECT_EQ(archive.getFileId(file.group, file.name), file.file);
        }
    }
}

TEST(SampleCache, SameSeedSameCache) {
    const auto a = test::BuildSampleCache({.seed = 5});
    const auto b = test::BuildSampleCache({.seed = 5});
    const auto c = test::BuildSampleCache({.seed = 6});
    EXPECT_EQ(a.masterIndex, b.masterIndex);
    // A different seed must change the result, otherwise the equality above would also hold for a
    // builder that ignored its seed.
    EXPECT_NE(a.masterIndex, c.masterIndex);
    ASSERT_EQ(a.archives.size(), 4u);
    for (std::size_t i = 0; i < a.archives.size(); ++i)
        EXPECT_EQ(a.archives[i].groups, b.archives[i].groups);
}

TEST(SampleCache, ArchivesAnswerEveryFileBuiltInMemory) {
    ExpectEveryManifestFileAnswers(test::BuildSampleCache({.seed = 26}));
}

// As a user would: the builder's program writes a sample cache to a folder,
// and archives over that folder answer every file of its manifest.
TEST(SampleCache, ArchivesAnswerEveryFileTheBuilderWrote) {
    test::TempDir folder;
    // The path is quoted for the shell because the temporary folder may contain spaces. Only
    // standard output is dropped, so the program's error messages still reach the test log.
    const std::string command = std::string(CACHEBUILDER_PROGRAM) + " --out '" + folder.Path() +
                                "/cache' --seed 77 --groups 14 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    test::SampleCache cache;
    std::string error;
    ASSERT_TRUE(test::ReadSampleCache(folder / "cache", cache, error)) << error;
    // The --groups value applies to each of the four archives, giving 56 groups in all.
    EXPECT_EQ(cache.groups.size(), 4u * 14u);
    // Guards against an empty manifest, with which the file loop of the helper would pass without
    // checking anything.
    EXPECT_FALSE(cache.files.empty());
    ExpectEveryManifestFileAnswers(cache);
}

}  // namespace
}  // namespace mrth::tarnwick
