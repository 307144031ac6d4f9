// The chat codec loading its table lazily from a named group of an archive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/HuffmanLengths.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/NamedGroupFileSource.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t NamedArchiveId = 10;
constexpr std::int32_t HuffmanGroup = 4;

// Archive 10 with a group "huffman" whose file 0 is the sample lengths
// file; the group is not there until delivered.
class LazyTableTest : public ::testing::Test {
protected:
    LazyTableTest() {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        test::IndexGroup& group = plan.groups.emplace_back();
        group.id = HuffmanGroup;
        group.nameHash = archiveNameHash("huffman");
        group.files.push_back({0, archiveNameHash("")});
        // Built here but only kept. Each test stores it with the provider when the group is meant
        // to arrive.
        m_container = test::BuildContainer(
            test::Compression::Gzip, test::BuildGroupData({test::SampleHuffmanLengths()}, 1, 1));
        m_archive = std::make_unique<Archive>(m_provider, NamedArchiveId,
                                              ArchiveOptions{false, true, false, false});
        m_provider.attach(*m_archive);
        // The index is decoded up front, so the archive can already resolve group names while the
        // group's data is still absent.
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        EXPECT_TRUE(m_archive->decodeIndex(*index));
    }

    // Declared before m_archive so that it is destroyed after the archive, which was constructed
    // with it.
    test::RecordingProvider m_provider;
    std::unique_ptr<Archive> m_archive;
    std::vector<std::uint8_t> m_container;
};

TEST_F(LazyTableTest, LoadsOnceTheGroupArrives) {
    HuffmanCodec codec(std::make_unique<NamedGroupFileSource>(*m_archive, "huffman"));
    EXPECT_FALSE(codec.ensureLoaded());
    Buffer out(64);
    EXPECT_EQ(codec.encode(out, "hi"), 0u);  // still pending: nothing written
    // The failed load did more than report false: it made the archive ask the provider for data.
    EXPECT_FALSE(m_provider.requests.empty());

    // The container has to be stored before deliver, which is asked for the group by archive and
    // group id.
    m_provider.storeLocally(NamedArchiveId, HuffmanGroup, m_container);
    ASSERT_TRUE(m_provider.deliver(NamedArchiveId, HuffmanGroup));
    EXPECT_TRUE(codec.ensureLoaded());
    EXPECT_TRUE(codec.isLoaded());

    const std::uint64_t written = codec.encode(out, "hi there");
    EXPECT_GT(written, 1u);
    // Back to the start, so decode reads what encode wrote. Had the earlier pending encode left
    // bytes behind, the text would not match.
    out.setPosition(0);
    std::string text;
    ASSERT_TRUE(codec.decode(out, text));
    EXPECT_EQ(text, "hi there");
}

TEST_F(LazyTableTest, AMissingGroupStaysUnloaded) {
    // The "huffman" group is supplied first, so the failure below comes from the unknown name
    // "wordpack" and not from data that has yet to arrive.
    m_provider.storeLocally(NamedArchiveId, HuffmanGroup, m_container);
    m_provider.deliver(NamedArchiveId, HuffmanGroup);
    HuffmanCodec codec(std::make_unique<NamedGroupFileSource>(*m_archive, "wordpack"));
    EXPECT_FALSE(codec.ensureLoaded());
    // Asked twice to show that a repeated attempt gives the same answer.
    EXPECT_FALSE(codec.ensureLoaded());
    Buffer in(4);
    std::string text;
    EXPECT_FALSE(codec.decode(in, text));
    // A decode without a table leaves the position alone, so no input is consumed.
    EXPECT_EQ(in.position(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
