/*
 * Checks the client's start from both ends: a full client reading a prepared file store, and the
 * free functions that choose folder, ports and hosts before a client exists. The first test runs
 * the builder program, reads its loose output back as the expected truth, starts the client on the
 * store folder and compares length and CRC of what it reads. It then looks at the scripted network
 * to see what was asked for. The second test feeds the helpers' results into startCacheClient,
 * once with a usable folder and once with a path that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cachebuilder/SampleCache.h"
#include "tarnwick/morvith3/cache/DornClientStart.h"
#include "tarnwick/morvith3/cache/tests/DornClientTestUtil.h"

namespace mrth::tarnwick {
namespace {

// As a new user would: the builder's program writes a sample cache and the
// same cache as a file store; a client started on the store, with only the
// master index from the network, answers every file of the manifest from
// disk at once.
TEST_F(DornClientTest, BuilderFileStoreIsServedFromDisk) {
    // The single quotes keep a temporary path with spaces as one shell word. Standard output is
    // dropped, while messages on standard error still reach the test log.
    const std::string command = std::string(CACHEBUILDER_PROGRAM) + " --out '" + m_dir.Path() +
                                "/loose' --store '" + m_dir.Path() +
                                "/store' --seed 31 --groups 12 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    test::SampleCache cache;
    std::string error;
    ASSERT_TRUE(test::ReadSampleCache(m_dir / "loose", cache, error)) << error;

    start(true, true, m_dir / "store");
    m_network->addGroup(255, 255, cache.masterIndex);
    std::map<std::int32_t, std::shared_ptr<Archive>> archives;
    for (const test::SampleArchive& sample : cache.archives) archives[sample.id] = open(sample.id);
    // A group count of 0 is taken as an index that has not arrived yet. The reads below make one
    // attempt each, so they must not start before each archive knows its groups.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& [id, archive] : archives) {
            if (archive->groupCount() == 0) return false;
        }
        return true;
    }));

    // With an empty manifest the loop would check nothing and the test would still pass.
    ASSERT_FALSE(cache.files.empty());
    for (const test::SampleFile& file : cache.files) {
        SCOPED_TRACE(testing::Message()
                     << "file " << file.archive << "/" << file.group << "/" << file.file);
        const test::SampleArchive& sample =
            *std::find_if(cache.archives.begin(), cache.archives.end(),
                          [&](const auto& a) { return a.id == file.archive; });
        const auto key = sample.keys.find(file.group);
        std::shared_ptr<Buffer> out;
        // Nothing is pumped inside this loop, so Ready has to come from the first call. Groups
        // without an entry in the sample's keys are read with a null key.
        ASSERT_EQ(archives.at(file.archive)
                      ->getFile(out, file.group, file.file,
                                key == sample.keys.end() ? nullptr : &key->second, true),
                  CacheResult::Ready);
        const auto bytes = BytesFrom(out);
        EXPECT_EQ(bytes.size(), file.length);
        EXPECT_EQ(Crc32(bytes.data(), bytes.size()), file.crc);
    }
    // The one submission is the master index, 255/255. An archive index or a group missing from
    // the store would have added another.
    const auto submissions = m_network->submissions();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].archive, 255);
    EXPECT_EQ(submissions[0].group, 255);
}

TEST(DornClientStart, FolderHostsAndStart) {
    EXPECT_EQ(cacheDataFolder(FilePath("/home/u/.local/share/Morvith/Vethra Valdrenn")).View(),
              "/home/u/.local/share/Morvith/Vethra Valdrenn/data");
    const GamePortSettings settings;
    // With true the pair is fixed and the 7 has no effect; with false it is added to both bases,
    // 40000 + 7 and 50000 + 7.
    EXPECT_EQ(selectGamePorts(true, 7, settings), (std::array<std::int64_t, 2>{43610, 443}));
    EXPECT_EQ(selectGamePorts(false, 7, settings), (std::array<std::int64_t, 2>{40007, 50007}));
    // The sum is 2147533647, above the largest 32-bit signed value, so the addition has to be done
    // in 64 bits.
    EXPECT_EQ(selectGamePorts(false, 2147483647, settings)[1], 50000 + std::int64_t{2147483647});
    const auto hosts = cacheHostList("game.test", selectGamePorts(true, 1, settings));
    EXPECT_EQ(hosts, (std::vector<std::string>{"game.test:43610", "game.test:443"}));

    test::TempDir dir;
    test::ScriptedDornNetwork* network = nullptr;
    // Starting from -1 shows that the 0 expected below was written by the call.
    std::int32_t error = -1;
    auto client = startCacheClient(cacheDataFolder(FilePath((dir / "product").c_str())), hosts,
                                   test::ScriptedDornNetwork::factory(network), error);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(error, 0);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->hosts(), hosts);
    EXPECT_EQ(ReadWholeFile(dir / "product/data/content_cache.dat2").size(), 520u) << "sector 0";
    client->shutdown();

    // A plain file stands where a parent folder is needed, so opening file/data fails with
    // ENOTDIR. The network pointer is cleared first, or the one left by the first start would hide
    // whether the factory ran again.
    WriteWholeFile(dir / "file", {1});
    network = nullptr;
    EXPECT_EQ(startCacheClient(FilePath((dir / "file/data").c_str()), hosts,
                               test::ScriptedDornNetwork::factory(network), error),
              nullptr);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(network, nullptr) << "no network side when the store cannot open";
}

}  // namespace
}  // namespace mrth::tarnwick
