/*
 * Checks finding groups and files by name, using an archive whose containers are built in memory
 * and stored with a recording provider. The helper class hashes the names into an index, packs
 * each group, attaches the archive and then decodes the index, so the tests start with names
 * loaded and no group fetched. Every file holds its own group id and file id as two bytes, so the
 * bytes that come back tell which file a lookup chose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"

namespace mrth::tarnwick {
namespace {

using test::Compression;
using Bytes = std::vector<std::uint8_t>;

struct NamedGroup {
    std::uint32_t id;
    std::string name;
    std::vector<std::string> fileNames;  // file ids 0, 1, ...
};

// A named archive whose groups are all held locally, so requests deliver
// them at once.
class NamedArchive {
public:
    explicit NamedArchive(const std::vector<NamedGroup>& groups) {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        for (const NamedGroup& group : groups) {
            std::vector<Bytes> files;
            test::IndexGroup& entry = plan.groups.emplace_back();
            entry.id = group.id;
            entry.nameHash = archiveNameHash(group.name);
            for (std::uint32_t f = 0; f < group.fileNames.size(); ++f) {
                entry.files.push_back({f, archiveNameHash(group.fileNames[f])});
                // The content is the file's own address: file 1 of group 3 holds the bytes 3, 1,
                // which the Huffman cases compare with directly. Ids must fit in a byte for this
                // to work.
                files.push_back(Bytes{static_cast<std::uint8_t>(group.id), static_cast<std::uint8_t>(f)});
            }
            Bytes container = test::BuildContainer(Compression::None, test::BuildGroupData(files, 1, 1));
            entry.crc = 0;
            m_provider.storeLocally(10, static_cast<std::int32_t>(group.id), std::move(container));
        }
        m_archive = std::make_unique<Archive>(m_provider, 10, ArchiveOptions{false, true, true, false});
        m_provider.attach(*m_archive);
        auto index = test::MakeBuffer(test::BuildContainer(Compression::None, test::EncodeIndex(plan)));
        EXPECT_TRUE(m_archive->decodeIndex(*index));
    }

    Archive& archive() { return *m_archive; }

private:
    test::RecordingProvider m_provider;
    std::unique_ptr<Archive> m_archive;
};

TEST(ArchiveNamedFilesTest, HuffmanInBothLayouts) {
    struct Case {
        const char* name;
        std::vector<NamedGroup> groups;
        Bytes expected;  // group id, file id
    };
    // An empty expected value means NotFound. In the second case both layouts are present, and 2,
    // 1 is expected rather than 5, 0, so the group with the empty name goes before the group
    // called huffman.
    const Case cases[] = {
        {"group huffman, file with the empty name",
         {{0, "title", {"a"}}, {3, "huffman", {"x", ""}}},
         {3, 1}},
        {"group with the empty name, file huffman",
         {{2, "", {"other", "huffman"}}, {5, "huffman", {""}}},
         {2, 1}},
        {"group huffman without the empty file", {{1, "huffman", {"x"}}}, {}},
        {"no huffman at all", {{1, "title", {""}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedArchive named(c.groups);
        std::shared_ptr<Buffer> out;
        const CacheResult& result = named.archive().getHuffman(out);
        if (c.expected.empty()) {
            EXPECT_EQ(result, CacheResult::NotFound);
        } else {
            ASSERT_EQ(result, CacheResult::Ready);
            EXPECT_EQ(BytesFrom(out), c.expected);
        }
    }
}

TEST(ArchiveNamedFilesTest, NamesAnswerReadinessRequestsAndProgress) {
    NamedArchive named({{4, "details", {"", "label"}}, {7, "huffman", {""}}});
    Archive& archive = named.archive();

    // The group was not asked for before this line, so a true answer shows that the readiness
    // check requests it and looks again after the local delivery.
    EXPECT_TRUE(archive.isFileReady(4, 1));
    EXPECT_FALSE(archive.isFileReady(4, 2));
    EXPECT_TRUE(archive.isFileReadyByName("details", "label"));
    EXPECT_TRUE(archive.isFileReadyByName("DETAILS", ""));  // names ignore case
    EXPECT_FALSE(archive.isFileReadyByName("details", "missing"));
    EXPECT_FALSE(archive.isFileReadyByName("missing", "label"));

    // Unlike the file check above, this call answers false even though the data arrive during it;
    // the next call finds them.
    EXPECT_FALSE(archive.requestGroupByName("huffman"));  // requested; delivered locally
    EXPECT_TRUE(archive.requestGroupByName("huffman"));
    EXPECT_FALSE(archive.requestGroupByName("missing"));
    EXPECT_EQ(archive.groupProgressByName("huffman"), 100);
    // An unknown name gives 0 percent, the same number as a group with nothing fetched yet, so
    // progress alone cannot tell the two apart.
    EXPECT_EQ(archive.groupProgressByName("missing"), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
