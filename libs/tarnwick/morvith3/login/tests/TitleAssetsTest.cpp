// The title assets' counts over named archives of the builder's provider:
// the optional logo, files not yet present (requested, not counted) and a
// group without the file "".
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/login/TitleAssets.h"

namespace mrth::tarnwick {
namespace {

// The counts look for a file with the empty name, so that is the default; a test sets another name
// to get a group that exists but does not count.
struct TitleGroup {
    std::string name;
    std::string fileName = "";
};

// A named archive of one file per group; held groups are not present yet.
class TitleArchive {
public:
    // Group ids follow the order of the list, starting at 0, and each group's single file has id
    // 0. The index names every group, held or not, so a held group is known to the archive but its
    // data is not there.
    TitleArchive(std::int32_t id, const std::vector<TitleGroup>& groups,
                 const std::set<std::string>& held = {})
        : m_id(id) {
        test::IndexPlan plan;
        plan.protocol = 6;
        plan.named = true;
        std::uint32_t groupId = 0;
        for (const TitleGroup& group : groups) {
            test::IndexGroup& entry = plan.groups.emplace_back();
            entry.id = groupId;
            entry.nameHash = archiveNameHash(group.name);
            entry.files.push_back({0, archiveNameHash(group.fileName)});
            // Must come before release, which looks the id up with at() and would throw for a name
            // not yet entered.
            m_ids[group.name] = static_cast<std::int32_t>(groupId++);
            if (held.count(group.name) == 0) release(group.name);
        }
        m_archive =
            std::make_unique<Archive>(m_provider, id, ArchiveOptions{false, false, false, false});
        m_provider.attach(*m_archive);
        auto index = test::MakeBuffer(
            test::BuildContainer(test::Compression::None, test::EncodeIndex(plan)));
        EXPECT_TRUE(m_archive->decodeIndex(*index));
    }

    Archive& archive() { return *m_archive; }
    // The group arrives: the next urgent request delivers it.
    void release(const std::string& name) {
        // The two bytes are arbitrary: the counts depend on the file being there, not on what it
        // holds.
        m_provider.storeLocally(
            m_id, m_ids.at(name),
            test::BuildContainer(test::Compression::None,
                                 test::BuildGroupData({std::vector<std::uint8_t>{1, 2}}, 1, 1)));
    }
    // A set, because counting again may request the same group more than once.
    std::set<std::int32_t> requestedGroups() const {
        std::set<std::int32_t> groups;
        for (const auto& request : m_provider.requests) groups.insert(request.group);
        return groups;
    }
    std::int32_t id(const std::string& name) { return m_ids.at(name); }

private:
    std::int32_t m_id;
    // Declared before the archive that is built over it, so it is destroyed after the archive.
    test::RecordingProvider m_provider;
    std::map<std::string, std::int32_t> m_ids;
    std::unique_ptr<Archive> m_archive;
};

std::vector<TitleGroup> SpriteGroupsOf(bool withOptional) {
    std::vector<TitleGroup> groups;
    for (const std::string_view name : TitleAssets::SpriteNames)
        groups.push_back({std::string(name)});
    if (withOptional) groups.push_back({std::string(TitleAssets::OptionalSpriteNames[0])});
    // Belongs to no asset, so a count that went by the number of groups would come out one too
    // high.
    groups.push_back({"unrelated"});
    return groups;
}

TEST(TitleAssetCounts, TotalCountsTheOptionalLogoOnlyWhenPresent) {
    for (const bool withOptional : {false, true}) {
        TitleArchive binary(10, {{"titlewide.png"}});
        TitleArchive sprites(8, SpriteGroupsOf(withOptional));
        // The 21 required sprites and the one file of the binary archive make 22, and the optional
        // logo makes 23. The total includes the binary file although only the sprite archive is
        // passed.
        EXPECT_EQ(TitleAssets::countTotal(sprites.archive()), withOptional ? 23 : 22);
        EXPECT_EQ(TitleAssets::countReady(binary.archive(), sprites.archive()),
                  withOptional ? 23 : 22);
    }
}

TEST(TitleAssetCounts, MissingFilesAreRequestedAndNotCounted) {
    TitleArchive binary(10, {{"titlewide.png"}}, {"titlewide.png"});
    TitleArchive sprites(8, SpriteGroupsOf(true), {"vesks", "logo_speedrunning"});
    // Three of the 23 files are held back, one in the binary archive and two among the sprites.
    // The count itself sends the requests checked next.
    EXPECT_EQ(TitleAssets::countReady(binary.archive(), sprites.archive()), 20);
    EXPECT_EQ(binary.requestedGroups().count(binary.id("titlewide.png")), 1u);
    EXPECT_EQ(sprites.requestedGroups().count(sprites.id("vesks")), 1u);
    EXPECT_EQ(sprites.requestedGroups().count(sprites.id("unrelated")), 0u);
    // Once they arrive the next count finds every file.
    binary.release("titlewide.png");
    sprites.release("vesks");
    sprites.release("logo_speedrunning");
    EXPECT_EQ(TitleAssets::countReady(binary.archive(), sprites.archive()), 23);
}

TEST(TitleAssetCounts, AGroupWithoutTheEmptyNamedFileNeverCounts) {
    std::vector<TitleGroup> groups = SpriteGroupsOf(false);
    // The group can still be found by its name, but the lookup of its file fails.
    groups[3].fileName = "other";  // "titlebox"
    TitleArchive binary(10, {{"titlewide.png"}});
    TitleArchive sprites(8, groups);
    TitleArchive emptyBinary(10, {{"title"}});
    // One sprite fails, so 21 of 22 are ready. The second binary archive lacks the group
    // "titlewide.png" as well, which leaves 20.
    EXPECT_EQ(TitleAssets::countReady(binary.archive(), sprites.archive()), 21);
    EXPECT_EQ(TitleAssets::countReady(emptyBinary.archive(), sprites.archive()), 20);
    // The total does not look inside the required groups, so it stays at 22 and the ready count
    // cannot reach it.
    EXPECT_EQ(TitleAssets::countTotal(sprites.archive()), 22);
}

}  // namespace
}  // namespace mrth::tarnwick
