/*
 * Generates inputs for the cache decoding fuzzer and writes them to a folder. BuildFuzzSeeds makes
 * containers, then indexes, then groups, 21 seeds in all, and passes each through Tagged, which
 * puts the target's number in front. All its draws come from one generator, so adding or moving a
 * draw changes the seeds made after it. WriteFuzzSeeds only stores the list it is given.
 */
#include "cachebuilder/FuzzSeeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/SeededRandom.h"

namespace mrth::test {
namespace {

std::vector<std::uint8_t> Tagged(FuzzTarget target, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(target)};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> BuildFuzzSeeds(std::uint64_t seed) {
    SeededRandom random(seed);
    std::vector<std::vector<std::uint8_t>> seeds;
    const Compression types[] = {Compression::None, Compression::Bzip2, Compression::Gzip,
                                 Compression::Lzma};
    for (const Compression type : types) {
        // Each compression type gets an empty, a small and a larger payload, 12 seeds together.
        for (const std::size_t length : {std::size_t{0}, std::size_t{40}, std::size_t{700}}) {
            seeds.push_back(
                Tagged(FuzzTarget::Container, BuildContainer(type, random.payload(length))));
        }
    }
    for (const std::uint8_t protocol : {5, 6, 7}) {
        for (const bool named : {false, true}) {
            IndexPlan plan;
            plan.protocol = protocol;
            plan.revision = 3;
            plan.named = named;
            std::uint32_t id = 0;
            for (std::uint32_t g = 0; g < 4; ++g) {
                // Steps of at least 1 keep the ids strictly ascending. Protocol 7 may take one
                // step of up to 40000, so that its seeds can also hold a wide gap between ids.
                id += random.between(1, protocol == 7 && g == 2 ? 40000 : 3);
                IndexGroup& group = plan.groups.emplace_back();
                group.id = id;
                group.nameHash = static_cast<std::uint32_t>(random.next());
                group.crc = static_cast<std::uint32_t>(random.next());
                group.version = static_cast<std::int32_t>(random.below(100));
                // Group g gets g files, so the first group is empty and the last has ids 0, 2 and
                // 4, with gaps between them.
                for (std::uint32_t f = 0; f < g; ++f)
                    group.files.push_back({f * 2, static_cast<std::uint32_t>(random.next())});
            }
            const Compression type = types[random.below(4)];
            seeds.push_back(Tagged(FuzzTarget::Index, BuildContainer(type, EncodeIndex(plan))));
        }
    }
    // The counts start at 2 because a single file would come back from BuildGroupData without a
    // chunk table, leaving nothing to split.
    for (const std::uint32_t files : {2u, 3u, 7u}) {
        std::vector<std::vector<std::uint8_t>> contents;
        for (std::uint32_t f = 0; f < files; ++f)
            contents.push_back(random.payload(random.below(60)));
        // Group data ends with its chunk count but holds no file count, so the file count has to
        // travel in front of it.
        std::vector<std::uint8_t> body{static_cast<std::uint8_t>(files >> 8),
                                       static_cast<std::uint8_t>(files)};
        const std::vector<std::uint8_t> data =
            BuildGroupData(contents, random.between(1, 3), random.next());
        body.insert(body.end(), data.begin(), data.end());
        seeds.push_back(Tagged(FuzzTarget::Split, body));
    }
    return seeds;
}

bool WriteFuzzSeeds(const std::vector<std::vector<std::uint8_t>>& seeds, const std::string& folder,
                    std::string& error) {
    std::error_code code;
    // An existing folder is no error. The error_code overload reports a failure through code
    // instead of throwing.
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = "cannot create " + folder + ": " + code.message();
        return false;
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        // Two digits at least: 7 gives seed-07, 100 gives seed-100. A file of that name is
        // overwritten, while others in the folder stay.
        std::snprintf(name, sizeof name, "seed-%02zu", i);
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seeds[i].data()),
                  static_cast<std::streamsize>(seeds[i].size()));
        // A failed open also shows here, since the write then leaves the stream in its failed
        // state. The first failure ends the loop and keeps the files already written.
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace mrth::test
