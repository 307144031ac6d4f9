// The interface store over an in-memory interface archive: lookups, loads
// on demand, Pending groups, unload and reload, and resizing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/InterfaceRecord.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"

namespace mrth::tarnwick {
namespace {

// Checks a store that loads interface groups on demand from an archive held in memory. A lookup
// takes a packed id, group in the high 16 bits and file in the low 16; the first one loads the
// whole group and later ones read the loaded components. The fixture delivers all groups up front
// and then empties the request log, so a test can tell a lookup that went to the archive from one
// that did not. The Pending test builds its own archive and store instead, because it must hold a
// group back.
constexpr std::int32_t InterfaceArchiveId = 3;
constexpr std::int32_t FiveFiles = 1;  // newer format, files 0-4
constexpr std::int32_t Older = 2;      // older format, file 3 missing
constexpr std::int32_t Absent = 3;     // not in the index
constexpr std::int32_t GroupCount = 5;

// The highest group id used here is 4, and with ids counted from 0 that gives the five groups of
// GroupCount. Groups 0 and 3 get no files at all. A file added under a higher group id needs
// GroupCount raised with it.
std::vector<test::ConfigFile> InterfaceFiles() {
    std::vector<test::ConfigFile> files;
    const std::vector<test::InterfaceRecord> newer = test::SampleNewerInterface();
    for (std::int32_t i = 0; i < 5; ++i)
        files.push_back({FiveFiles, i, test::EncodeInterface(newer[static_cast<std::size_t>(i)])});
    const std::vector<test::InterfaceRecord> older = test::SampleOlderInterface();
    // Leaving out 3 makes a hole inside the group, not a shorter group: file 4 must still be found
    // at index 4.
    for (std::int32_t i : {0, 1, 2, 4})
        files.push_back(
            {Older, i, test::EncodeLegacyInterface(older[static_cast<std::size_t>(i)])});
    files.push_back({4, 0, {}});  // an empty file: a component that failed to decode
    return files;
}

class InterfaceStoreTest : public ::testing::Test {
protected:
    InterfaceStoreTest()
        : m_interfaces(InterfaceFiles(), InterfaceArchiveId,
                       ArchiveOptions{.discardUnpacked = true}),
          m_other({}, 7, ArchiveOptions{}) {
        // Every group already delivered, as from the disk cache.
        (void)m_interfaces.archive().requestAll();
        // Delivering the groups above may itself log requests, so the log is emptied for
        // requests() to count only what a test causes.
        m_interfaces.provider().requests.clear();
        // Only the first archive has content. The other three roles share one empty archive, which
        // is enough to check that fontArchive() returns what was bound.
        m_store.bindInterfaceArchives(m_interfaces.archive(), m_other.archive(), m_other.archive(),
                                      m_other.archive());
    }

    std::size_t requests() { return m_interfaces.provider().requests.size(); }

    // The store is declared after both archives, so it is destroyed before the archives it was
    // bound to.
    test::InMemoryArchive m_interfaces;
    test::InMemoryArchive m_other;
    InterfaceStore m_store;
};

TEST_F(InterfaceStoreTest, IsSizedToTheArchivesGroups) {
    EXPECT_EQ(m_store.groupCount(), GroupCount);
    EXPECT_EQ(m_store.interfaceArchive(), &m_interfaces.archive());
    EXPECT_EQ(m_store.fontArchive(), &m_other.archive());
    for (std::int32_t group = 0; group < GroupCount; ++group) EXPECT_FALSE(m_store.isLoaded(group));
}

TEST_F(InterfaceStoreTest, BadIdsAreEmptyWithoutARequest) {
    // -1 and 0x80000000 are negative as 32-bit ids, 5 << 16 is the first id past the last group,
    // and 12 << 16 lies well beyond it.
    for (const std::int32_t id :
         {-1, GroupCount << 16, (GroupCount + 7) << 16, static_cast<std::int32_t>(0x80000000u)}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_store.getComponent(id));
    }
    EXPECT_EQ(requests(), 0u);
}

TEST_F(InterfaceStoreTest, LoadsAGroupOnFirstLookup) {
    const ComponentHandle& box = m_store.getComponent((FiveFiles << 16) | 1);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->id, (FiveFiles << 16) + 1);
    EXPECT_TRUE(box->newFormat);
    EXPECT_EQ(box->type, Component::TypeRectangle);
    EXPECT_EQ(box->parentId, FiveFiles << 16);
    EXPECT_TRUE(m_store.isLoaded(FiveFiles));
    EXPECT_EQ(m_store.components(FiveFiles).size(), 5u);
    // Comparing the raw pointers shows that the second lookup gives the same object, not an equal
    // one decoded again.
    EXPECT_EQ(m_store.getComponent((FiveFiles << 16) | 1).get(), box.get());
}

TEST_F(InterfaceStoreTest, AnIndexPastTheFilesLoadsThenIsEmpty) {
    EXPECT_FALSE(m_store.getComponent((FiveFiles << 16) | 9));
    EXPECT_TRUE(m_store.isLoaded(FiveFiles));
    // The count is taken after the first miss, since that lookup may ask for the group. The second
    // miss must be answered from the loaded group alone.
    const std::size_t afterLoad = requests();
    EXPECT_FALSE(m_store.getComponent((FiveFiles << 16) | 9));
    EXPECT_EQ(requests(), afterLoad);
    EXPECT_TRUE(m_store.getComponent((FiveFiles << 16) | 4));
}

TEST_F(InterfaceStoreTest, OnlyTheLow16BitsIndex) {
    // The mask leaves 2, so the id is 65536 + 2 = 65538: group 1, file 2.
    const std::int32_t id = (FiveFiles << 16) + (0x10002 & 0xFFFF);
    ASSERT_TRUE(m_store.getComponent(id));
    EXPECT_EQ(m_store.getComponent(id)->id, (FiveFiles << 16) + 2);
}

TEST_F(InterfaceStoreTest, PicksTheDecoderByTheFirstByte) {
    const ComponentHandle& older = m_store.getComponent((Older << 16) | 1);
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->newFormat);
    EXPECT_EQ(older->buttonType, 1);
    EXPECT_FALSE(m_store.getComponent((Older << 16) | 3));  // not in the group
    EXPECT_TRUE(m_store.getComponent((Older << 16) | 4));
    // A file that fails to decode still gives its component.
    const ComponentHandle& failed = m_store.getComponent(4 << 16);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->type, Component::TypeLayer);
}

TEST_F(InterfaceStoreTest, AnAbsentGroupIsAnEmptyInterface) {
    // True means the group is settled, not that it has components. Numbers outside 0 to 4 give
    // false instead.
    EXPECT_TRUE(m_store.loadInterface(Absent));
    EXPECT_TRUE(m_store.isLoaded(Absent));
    EXPECT_FALSE(m_store.getComponent(Absent << 16));
    EXPECT_FALSE(m_store.loadInterface(-1));
    EXPECT_FALSE(m_store.loadInterface(GroupCount));
}

TEST(InterfaceStore, APendingGroupStaysUnmarkedUntilItArrives) {
    test::InMemoryArchive interfaces(InterfaceFiles(), InterfaceArchiveId, ArchiveOptions{});
    InterfaceStore store;
    store.bindInterfaceArchives(interfaces.archive(), interfaces.archive(), interfaces.archive(),
                                interfaces.archive());
    interfaces.hold(FiveFiles);
    EXPECT_FALSE(store.getComponent(FiveFiles << 16));
    EXPECT_FALSE(store.loadInterface(FiveFiles));
    // The group must stay unmarked while it is on its way. If it were marked loaded now, it would
    // look like an absent group, and the later lookup would find it empty.
    EXPECT_FALSE(store.isLoaded(FiveFiles));
    EXPECT_TRUE(store.components(FiveFiles).empty());
    EXPECT_FALSE(interfaces.provider().requests.empty());

    // Delivered on the next request: that lookup is still Pending, a later one loads.
    interfaces.release(FiveFiles);
    EXPECT_FALSE(store.getComponent(FiveFiles << 16));
    ASSERT_TRUE(store.getComponent(FiveFiles << 16));
    EXPECT_TRUE(store.isLoaded(FiveFiles));
}

TEST_F(InterfaceStoreTest, UnloadAndReloadRebuildWhileOutsideHandlesKeepTheOld) {
    // The handle is copied, not bound by reference, so the test holds its own share of the
    // component across the unload.
    const ComponentHandle kept = m_store.getComponent((FiveFiles << 16) | 2);
    ASSERT_TRUE(kept);
    kept->text = "changed by a script";
    m_store.unloadInterface(FiveFiles);
    EXPECT_FALSE(m_store.isLoaded(FiveFiles));
    EXPECT_TRUE(m_store.components(FiveFiles).empty());
    // A count of 1 proves that the store let go of its share and that the test's handle is the
    // only owner left.
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(kept->text, "changed by a script");

    const ComponentHandle& reloaded = m_store.getComponent((FiveFiles << 16) | 2);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded.get(), kept.get());
    // The text comes from the archive's bytes again, so the change made through the old handle is
    // not carried over.
    EXPECT_EQ(reloaded->text, test::SampleNewerInterface()[2].text);
    for (const ComponentHandle& component : m_store.components(FiveFiles)) {
        ASSERT_TRUE(component);
        EXPECT_NE(component.get(), kept.get());
    }
    // Unloading what is not loaded, or a bad group, does nothing.
    m_store.unloadInterface(Absent);
    m_store.unloadInterface(-3);
    m_store.unloadInterface(GroupCount);
}

TEST_F(InterfaceStoreTest, ChildrenAndFindLoaded) {
    EXPECT_FALSE(m_store.findLoaded(FiveFiles << 16));  // never loads
    // Child index -1 asks for the component itself, and this lookup loads the group that
    // findLoaded left alone.
    const ComponentHandle& root = m_store.getComponentChild(FiveFiles << 16, -1);
    ASSERT_TRUE(root);
    EXPECT_EQ(m_store.findLoaded(FiveFiles << 16).get(), root.get());
    // The child has the same id as its parent; only childIndex tells the two apart.
    auto child = std::make_shared<Component>(FiveFiles << 16);
    child->childIndex = 0;
    root->children.push_back(child);
    EXPECT_EQ(m_store.getComponentChild(FiveFiles << 16, 0).get(), child.get());
    EXPECT_FALSE(m_store.getComponentChild(FiveFiles << 16, 1));
    EXPECT_FALSE(root->getChild(-2));
    EXPECT_FALSE(m_store.getComponentChild((FiveFiles << 16) | 9, 0));
}

TEST_F(InterfaceStoreTest, ResizingKeepsTheGroupsBothTablesHave) {
    ASSERT_TRUE(m_store.getComponent(FiveFiles << 16));
    // Growing from 5 to 8 keeps group 1 loaded, and the new group 7 starts out not loaded.
    m_store.resizeInterfaces(GroupCount + 3);
    EXPECT_EQ(m_store.groupCount(), GroupCount + 3);
    EXPECT_TRUE(m_store.isLoaded(FiveFiles));
    EXPECT_FALSE(m_store.isLoaded(GroupCount + 2));
    // A table of one has only group 0, so the lookup in group 1 is now out of range and gives an
    // empty handle.
    m_store.resizeInterfaces(1);
    EXPECT_FALSE(m_store.getComponent(FiveFiles << 16));
    m_store.resizeInterfaces(0);
    EXPECT_EQ(m_store.groupCount(), 0);
    // Growing again does not bring back the old components; the lookup below loads the group anew.
    m_store.resizeInterfaces(GroupCount);
    EXPECT_TRUE(m_store.getComponent(FiveFiles << 16));
    m_store.freeInterfaces();
    EXPECT_EQ(m_store.groupCount(), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
