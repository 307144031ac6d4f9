/*
 * Builds small archives in memory and runs a DornClient fixture against them. BuildArchive makes
 * group containers and an index that carries their CRCs, and BuildMaster gathers the CRCs and
 * versions of those indexes. The fixture's bringUp registers the master index and the indexes with
 * the scripted network, opens the archives and pumps the client until the indexes are decoded. A
 * test calls start first, since the helpers use m_client and m_network unchecked. Group containers
 * are not registered by bringUp, so a test adds those it wants served.
 */
#pragma once
// A cache-download client over a scripted network side and a store in a
// temporary folder, with small archives built for it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/ScriptedDornNetwork.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/cache/tests/DornTestUtil.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {

// An archive of groups 0..count-1, one file each, plain containers.
struct BuiltArchive {
    std::int32_t id = 0;
    std::map<std::int32_t, std::vector<std::uint8_t>> groups;  // containers
    std::map<std::int32_t, std::vector<std::uint8_t>> files;   // file 0 of each group
    std::vector<std::uint8_t> index;                           // container
    std::uint32_t indexVersion = 0;
};

inline BuiltArchive BuildArchive(std::int32_t id, std::int32_t groupCount) {
    BuiltArchive built;
    built.id = id;
    test::IndexPlan plan;
    plan.protocol = 6;
    for (std::int32_t g = 0; g < groupCount; ++g) {
        // Size and seed both depend on the archive and the group, so mixed-up data shows. Group 3
        // of archive 2 gets 20 + (111 + 22) % 900 = 153 bytes from seed 200003.
        auto file = Payload(static_cast<std::size_t>(20 + (g * 37 + id * 11) % 900),
                            static_cast<std::uint64_t>(id * 100000 + g));
        auto container = test::BuildContainer(test::Compression::None, file);
        test::IndexGroup& group = plan.groups.emplace_back();
        group.id = static_cast<std::uint32_t>(g);
        // The CRC is taken over the whole container, not over the file inside it, and must be
        // computed before the container is moved into the map below.
        group.crc = CrcOf(container);
        group.version = g + 1;
        group.files.push_back({0, 0});
        built.files[g] = std::move(file);
        built.groups[g] = std::move(container);
    }
    built.index = test::BuildContainer(test::Compression::None, test::EncodeIndex(plan));
    built.indexVersion = static_cast<std::uint32_t>(id + 40);
    return built;
}

// The master index over archives 0..count-1; archives not given get zeros.
inline std::vector<std::uint8_t> BuildMaster(const std::vector<BuiltArchive>& archives,
                                             std::int32_t count) {
    std::vector<test::MasterEntry> entries(static_cast<std::size_t>(count));
    for (const BuiltArchive& archive : archives) {
        // An archive whose id lies past the table is left out, so a test can ask for a master
        // index shorter than its list of archives.
        if (archive.id < count)
            entries[static_cast<std::size_t>(archive.id)] = {CrcOf(archive.index),
                                                             archive.indexVersion};
    }
    return test::BuildMasterIndex(entries);
}

class DornClientTest : public testing::Test {
protected:
    ~DornClientTest() override {
        if (m_client) m_client->shutdown();
    }

    // An empty folder argument means the data folder inside m_dir, not a client without a store.
    // The factory is handed m_network to fill in, which is why the pointer is checked only after
    // the client has started.
    void start(bool autoConnect = true, bool serveOnSubmit = true, std::string folder = "") {
        if (folder.empty()) folder = m_dir / "data";
        m_client = std::make_unique<DornClient>(
            test::ScriptedDornNetwork::factory(m_network, autoConnect, serveOnSubmit));
        ASSERT_EQ(m_client->start(FilePath(folder.c_str()), m_hosts), 0);
        ASSERT_NE(m_network, nullptr);
    }

    std::shared_ptr<Archive> open(std::int32_t id, ArchiveOptions options = {}) {
        std::int32_t error = -1;
        auto archive = m_client->openArchive(id, options, error);
        EXPECT_EQ(error, 0);
        EXPECT_NE(archive, nullptr);
        return archive;
    }

    // Opens the archives and lets the network serve the master index and
    // their indexes (and whatever groups the catalogue has) until every
    // index is decoded.
    std::vector<std::shared_ptr<Archive>> bringUp(const std::vector<BuiltArchive>& built,
                                                  ArchiveOptions options = {}) {
        std::vector<std::shared_ptr<Archive>> archives;
        std::int32_t count = 0;
        // The table must reach the highest id: archives 0 and 3 give four entries, with 1 and 2
        // left as zeros.
        for (const BuiltArchive& b : built) count = std::max(count, b.id + 1);
        m_network->addGroup(255, 255, BuildMaster(built, count));
        for (const BuiltArchive& b : built) {
            // The index is on offer before its archive is opened, so a request that follows from
            // the opening already has an answer.
            m_network->addGroup(255, b.id, b.index);
            archives.push_back(open(b.id, options));
        }
        EXPECT_TRUE(pumpUntil([&] {
            for (const auto& archive : archives) {
                // Zero groups counts as not decoded yet, so every archive passed in needs at least
                // one group or the wait cannot succeed.
                if (archive->groupCount() == 0) return false;
            }
            return true;
        }));
        return archives;
    }

    template <class Done>
    bool pumpUntil(Done done) {
        return PumpUntil([&] { m_client->update(); }, done);
    }

    const ProviderRequestList::Entry* queued(std::int32_t archive, std::int32_t group) const {
        return m_client->requestList().find(archive, group);
    }

    // (archive, group) of the request list, front to back.
    std::vector<std::pair<std::int32_t, std::int32_t>> listOrder() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> order;
        for (const auto* e = m_client->requestList().front(); e != nullptr; e = e->next)
            order.emplace_back(e->archive, e->group);
        return order;
    }

    // Repeated submissions of the same group are counted one by one, so a test can tell a second
    // request from a single one.
    std::size_t submitted(std::int32_t archive, std::int32_t group) const {
        std::size_t count = 0;
        for (const auto& s : m_network->submissions())
            count += s.archive == archive && s.group == group;
        return count;
    }

    // Declared before m_client and therefore destroyed after it, which keeps the folder in place
    // until the client is gone.
    test::TempDir m_dir;
    std::vector<std::string> m_hosts{"127.0.0.1:43610", "127.0.0.1:443"};
    std::unique_ptr<DornClient> m_client;
    test::ScriptedDornNetwork* m_network = nullptr;
};

}  // namespace mrth::tarnwick
