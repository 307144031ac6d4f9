// The font loaders and the font manager over a sprite and a font archive
// of the writer's font files, with files Ready, Pending and damaged.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/config/FontManager.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/config/SpriteLoader.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One group of a test archive: its id, the name that is hashed into the index, and the raw bytes
// of its single file.
struct NamedFile {
    std::int32_t group;
    std::string name;
    Bytes file;
};

// A named archive of one file (named "") per group; groups in held stay
// Pending until released.
class NamedArchive {
public:
    // Builds a container for each group and stores those not held, then creates the archive,
    // attaches it to the provider and decodes the index. A held group is therefore listed in the
    // index while its data is still absent, which is what makes it Pending.
    NamedArchive(std::int32_t id, const std::vector<NamedFile>& files,
                 const std::set<std::int32_t>& held)
        : m_id(id) {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        for (const NamedFile& file : files) {
            test::IndexGroup& entry = plan.groups.emplace_back();
            entry.id = static_cast<std::uint32_t>(file.group);
            entry.nameHash = archiveNameHash(file.name);
            entry.files.push_back({0, archiveNameHash("")});
            // Containers are kept for held and stored groups alike, since release() takes its
            // bytes from this map.
            m_containers[file.group] = test::BuildContainer(
                test::Compression::None, test::BuildGroupData({file.file}, 1, 1));
            if (held.count(file.group) == 0) release(file.group);
        }
        m_archive = std::make_unique<Archive>(m_provider, id,
                                              ArchiveOptions{false, false, false, false});
        m_provider.attach(*m_archive);
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(m_archive->decodeIndex(*index));
    }

    // The group must be one of those given to the constructor: operator[] would insert an empty
    // container for any other id and store that.
    void release(std::int32_t group) {
        m_provider.storeLocally(m_id, group, m_containers[group]);
    }
    Archive& archive() { return *m_archive; }

private:
    std::int32_t m_id;
    test::RecordingProvider m_provider;
    std::map<std::int32_t, Bytes> m_containers;
    // Declared last, so it is destroyed before the provider it was built on.
    std::unique_ptr<Archive> m_archive;
};

// Fonts 0 to 5 take groups 10 to 15. The glyph and metrics archives use the same group and name
// for a font, so one id or name finds both halves.
std::vector<NamedFile> FontFiles(bool glyphs) {
    std::vector<NamedFile> files;
    for (std::int32_t id = 0; id < 6; ++id) {
        const test::SampleFontFiles font = test::SampleFont(id);
        files.push_back({10 + id, fontName(id),
                         glyphs ? test::EncodeSpriteArchive(font.glyphs) : font.metrics});
    }
    return files;
}

// Group 12, font 2, has its glyphs but not its metrics; the other fonts have both files.
TEST(FontLoaders, LoadByGroupAndByNameOnceBothFilesAreReady) {
    NamedArchive sprites(8, FontFiles(true), {});
    NamedArchive fonts(13, FontFiles(false), {12});
    const auto plain = loadFont(sprites.archive(), fonts.archive(), 10, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->base(), 6);
    EXPECT_NE(loadFontByName(sprites.archive(), fonts.archive(), "sans_11pt_regular"), nullptr);
    // The program's loader (hitsplat fonts) is the same.
    EXPECT_NE(tarnwick::loadFont(&sprites.archive(), &fonts.archive(), 10, 0), nullptr);

    // Metrics Pending: no font, and the decode tables are left alone.
    ASSERT_TRUE(SpriteData::decode(test::EncodeSpriteArchive(test::SampleFont(0).glyphs)));
    EXPECT_EQ(loadFont(sprites.archive(), fonts.archive(), 12, 0), nullptr);
    // The 256 images decoded above are still there, so the failed load neither replaced nor
    // cleared the shared decode tables.
    EXPECT_EQ(SpriteData::imageCount(), 256u);
    // The decode tables are static; clearing them keeps these images out of later tests.
    SpriteData::clear();
    EXPECT_EQ(loadFontByName(sprites.archive(), fonts.archive(), "nothing"), nullptr);
}

// Group 11 belongs to font 1, so the first call can load five of the six ids. The second call gets
// the same map and must add the one that was left out.
TEST(FontManagerTest, LoadsIdsByNameAndAsksAgainForPendingOnes) {
    NamedArchive sprites(8, FontFiles(true), {});
    NamedArchive fonts(13, FontFiles(false), {11});
    FontManager manager(sprites.archive(), fonts.archive());
    FontManager::FontMap result;
    const std::int32_t ids[] = {0, 1, 2, 3, 4, 5};
    manager.loadFonts(result, ids);
    EXPECT_EQ(result.size(), 5u);
    EXPECT_EQ(result.count(1), 0u);  // its metrics are Pending
    fonts.release(11);
    manager.loadFonts(result, ids);
    EXPECT_EQ(result.size(), 6u);
    EXPECT_EQ(result[1]->base(), 6);

    // An unknown id is "plain11_full".
    FontManager::FontMap other;
    const std::int32_t unknown[] = {77};
    manager.loadFonts(other, unknown);
    ASSERT_EQ(other.count(77), 1u);
    // The same font data as id 0, but a separate object, as the next check shows.
    EXPECT_EQ(other[77]->base(), result[0]->base());
    EXPECT_NE(other[77], result[0]);  // loaded on its own
}

// Font 0 gets metrics that end too early while its glyphs stay whole. The refusal must not stop
// the ids after it.
TEST(FontManagerTest, RefusedMetricsLeaveTheFontOut) {
    std::vector<NamedFile> metrics = FontFiles(false);
    test::LongFontMetrics cut;
    cut.firstProfiles['a'].assign(4, 1);
    cut.secondProfiles['a'].assign(4, 1);
    metrics[0].file = test::EncodeLongFontMetrics(cut, 1);  // one byte short
    NamedArchive sprites(8, FontFiles(true), {});
    NamedArchive fonts(13, metrics, {});
    FontManager manager(sprites.archive(), fonts.archive());
    FontManager::FontMap result;
    const std::int32_t ids[] = {0, 1};
    // The second call asks for font 0 again, and it must be refused again rather than leave an
    // entry in the map.
    for (int call = 0; call < 2; ++call) manager.loadFonts(result, ids);
    EXPECT_EQ(result.count(0), 0u);
    EXPECT_EQ(result.count(1), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
