// The sprite loaders over an archive of the writer's files: by group and
// file, flat index and name, with files Ready, Pending and NotFound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Groups 5, 6 and 9 are listed in the index and stored locally, and 7 is listed only. The ids 40
// and -1, used further down, are not listed at all.
constexpr std::int32_t ArchiveId = 8;
constexpr std::int32_t IconsGroup = 5;
constexpr std::int32_t BackGroup = 6;
constexpr std::int32_t PendingGroup = 7;
constexpr std::int32_t BrokenGroup = 9;

// Two images: a 2 x 1 one and a 1 x 2 one in column order, colour first.
Bytes TwoImages(std::uint32_t colour) {
    // The first image is 2 wide and 1 high at x offset 1, with indices {1, 0}, so its left pixel
    // has the colour. The second is 1 wide and 2 high with indices {0, 1}, so its lower pixel has
    // it. The one palette colour is reached through index 1, not 0.
    test::SpriteArchiveLayout layout;
    layout.fullWidth = 3;
    layout.fullHeight = 3;
    layout.palette = {colour};
    layout.images.push_back({1, 0, 2, 1, {1, 0}, {}, false});
    layout.images.push_back({0, 1, 1, 2, {0, 1}, {}, true});
    return test::EncodeSpriteArchive(layout);
}

// A named archive whose groups each hold one file with the empty name; all
// but the pending group are held locally, so requests deliver them at once.
class SpriteArchive : public ::testing::Test {
protected:
    void SetUp() override {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        const struct {
            std::int32_t id;
            const char* name;
            Bytes file;
        } groups[] = {{IconsGroup, "icons", TwoImages(0x112233)},
                      {BackGroup, "sl_back", TwoImages(0x445566)},
                      {PendingGroup, "later", TwoImages(0x778899)},
                      {BrokenGroup, "broken", Bytes{1, 2, 3}}};
        // Each group gets an index entry before the pending one is skipped, so the archive knows
        // group 7 exists while the provider has no bytes for it. That is what separates Pending
        // from NotFound.
        for (const auto& group : groups) {
            test::IndexGroup& entry = plan.groups.emplace_back();
            entry.id = static_cast<std::uint32_t>(group.id);
            entry.nameHash = archiveNameHash(group.name);
            entry.files.push_back({0, archiveNameHash("")});
            if (group.id == PendingGroup) continue;
            // Each stored group is a single file in an uncompressed container. For group 9 the
            // container and group are well formed and only the three file bytes are not a sprite,
            // so a failure there comes from the sprite decoder.
            m_provider.storeLocally(ArchiveId, group.id,
                                    test::BuildContainer(test::Compression::None,
                                                         test::BuildGroupData({group.file}, 1, 1)));
        }
        m_archive = std::make_unique<Archive>(m_provider, ArchiveId,
                                              ArchiveOptions{false, false, false, false});
        m_provider.attach(*m_archive);
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // archive without checking its index again.
        ASSERT_TRUE(m_archive->decodeIndex(*index));
    }
    // The decoded sprite tables are static and outlive the fixture, so they are emptied here to
    // keep one test's images out of the next.
    void TearDown() override { SpriteData::clear(); }

    // Declared before the archive that is built on it: members are destroyed in reverse order, so
    // the provider outlives the archive.
    test::RecordingProvider m_provider;
    std::unique_ptr<Archive> m_archive;
};

TEST_F(SpriteArchive, ReadyFilesLoadByIdIndexAndName) {
    Archive& archive = *m_archive;
    // Without a file number the loader gives the first image of the group's file. The palette
    // colour 0x112233 comes back as 0xFF112233, with full alpha added.
    const auto sprite = loadSprite(archive, IconsGroup);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_width, 2);
    EXPECT_EQ(sprite->m_xOffset, 1);
    EXPECT_EQ(sprite->pixel(0, 0), 0xFF112233u);

    const SpriteArray all = loadSpriteArray(archive, IconsGroup, 0);
    ASSERT_EQ(all.size(), 2u);
    // This is the lower pixel of the 1 x 2 image, the one with index 1.
    EXPECT_EQ(all[1]->pixel(0, 1), 0xFF112233u);
    // An indexed sprite keeps the palette indices as they were encoded and leaves the colour in
    // m_palette[1].
    EXPECT_EQ(loadIndexedSprite(archive, IconsGroup, 0)->m_indices, (Bytes{1, 0}));
    EXPECT_EQ(loadIndexedSpriteArray(archive, IconsGroup, 0).size(), 2u);
    // The flat loaders take one number instead of group and file. Every group here has a single
    // file, so the group id serves as that number.
    EXPECT_EQ(loadIndexedSpriteFlat(archive, BackGroup)->m_palette[1], 0xFF445566u);
    EXPECT_EQ(loadSpriteArrayFlat(archive, IconsGroup).size(), 2u);
    EXPECT_EQ(loadIndexedSpriteByName(archive, "icons")->m_palette[1], 0xFF112233u);
    EXPECT_EQ(loadIndexedSpriteArrayByName(archive, "sl_back").size(), 2u);
    // No name or id is passed; the colour 0x445566 shows that the images came from the group named
    // "sl_back".
    const SpriteArray back = loadBackgroundSprites(archive);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->pixel(0, 0), 0xFF445566u);

    // The program's loader decodes the same way.
    EXPECT_EQ(tarnwick::loadSprite(&archive, IconsGroup)->pixel(0, 0), 0xFF112233u);
}

TEST_F(SpriteArchive, MissingOrPendingFilesLoadNothingAndKeepTheTables) {
    Archive& archive = *m_archive;
    // Fills the static tables with a colour no archive file uses, so that a failed load which
    // cleared or overwrote them shows up in the checks after the loops.
    ASSERT_TRUE(SpriteData::decode(TwoImages(0x010203)));
    for (const std::int32_t group : {PendingGroup, 40, -1}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(loadSprite(archive, group), nullptr);
        EXPECT_TRUE(loadSpriteArray(archive, group, 0).empty());
        EXPECT_EQ(loadIndexedSprite(archive, group, 0), nullptr);
        EXPECT_TRUE(loadIndexedSpriteArray(archive, group, 0).empty());
        EXPECT_EQ(loadIndexedSpriteFlat(archive, group), nullptr);
        EXPECT_TRUE(loadSpriteArrayFlat(archive, group).empty());
        // The group is present and only the file is missing: group 5 has file 0 and no file 3.
        EXPECT_EQ(loadSpriteArray(archive, IconsGroup, 3).size(), 0u);
    }
    // "later" is the name of the pending group, while "nothing" matches no group in the index.
    for (const char* name : {"later", "nothing"}) {
        EXPECT_EQ(loadIndexedSpriteByName(archive, name), nullptr);
        EXPECT_TRUE(loadIndexedSpriteArrayByName(archive, name).empty());
    }
    EXPECT_EQ(SpriteData::imageCount(), 2u);
    EXPECT_EQ(SpriteData::firstSprite()->pixel(0, 0), 0xFF010203u);

    // The pending group was asked for; once it arrives it loads.
    ASSERT_FALSE(m_provider.requests.empty());
    // The delivery below is given only the ids, so the group's bytes must be in the provider
    // before it.
    m_provider.storeLocally(
        ArchiveId, PendingGroup,
        test::BuildContainer(test::Compression::None,
                             test::BuildGroupData({TwoImages(0x778899)}, 1, 1)));
    ASSERT_TRUE(m_provider.deliver(ArchiveId, PendingGroup));
    EXPECT_EQ(loadSprite(archive, PendingGroup)->pixel(0, 0), 0xFF778899u);

    // A file that does not decode loads nothing either.
    EXPECT_EQ(loadSprite(archive, BrokenGroup), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
