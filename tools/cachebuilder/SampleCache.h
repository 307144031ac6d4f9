#pragma once
// A whole synthetic cache, deterministic from a seed: four archives that
// between them use every index protocol, named and unnamed indexes, id gaps
// and 4-byte deltas, every container type, multi-file groups in several
// chunks, an empty group and XTEA-enciphered groups; the master index over
// their indexes; and a manifest of every file with its length and CRC-32.
//
// On disk (WriteSampleCache):
//   manifest.txt          the manifest, one record per line (below)
//   255/255.dat           the master index container
//   255/<archive>.dat     each archive's index container
//   <archive>/<group>.dat each group's container as delivered (enciphered where keyed)
// Manifest lines:
//   archive <id> <protocol> <named 0|1>
//   group <archive> <group> <file count> <name or ->
//   key <archive> <group> <k0> <k1> <k2> <k3>
//   file <archive> <group> <file> <length> <crc32 hex> <name or ->
// A name runs to the line's end (names may hold spaces).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "tarnwick/morvith3/net/Xtea.h"

namespace mrth::test {

struct SampleFile {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    std::int32_t file = 0;
    std::string name;  // empty when the index has no names
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> data;  // only in a cache built in memory
};

struct SampleGroup {
    std::int32_t archive = 0;
    std::int32_t group = 0;
    std::string name;
    std::uint32_t fileCount = 0;
};

struct SampleArchive {
    std::int32_t id = 0;
    IndexPlan index;
    std::vector<std::uint8_t> indexContainer;
    std::map<std::int32_t, std::vector<std::uint8_t>> groups;  // containers as delivered
    std::map<std::int32_t, tarnwick::XteaKey> keys;
};

struct SampleCache {
    std::uint64_t seed = 0;
    std::vector<SampleArchive> archives;
    std::vector<std::uint8_t> masterIndex;
    std::vector<SampleGroup> groups;
    std::vector<SampleFile> files;
};

struct SampleCacheOptions {
    std::uint64_t seed = 1;
    std::uint32_t groupsPerArchive = 10;
    std::uint32_t maxFilesPerGroup = 6;
    std::uint32_t maxFileBytes = 3000;
};

[[nodiscard]] SampleCache BuildSampleCache(const SampleCacheOptions& options);

// False with a message when a folder or file cannot be made.
[[nodiscard]] bool WriteSampleCache(const SampleCache& cache, const std::string& folder,
                                    std::string& error);
// Reads back what WriteSampleCache wrote (files without their data).
[[nodiscard]] bool ReadSampleCache(const std::string& folder, SampleCache& cache,
                                   std::string& error);

}  // namespace mrth::test
