#pragma once
// A config archive (2) in memory, for tests and benchmarks of the
// definition getters (see InMemoryArchive).

#include <cstdint>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"

namespace mrth::test {

class InMemoryConfigArchive : public InMemoryArchive {
public:
    static constexpr std::int32_t ArchiveId = 2;

    explicit InMemoryConfigArchive(const std::vector<ConfigFile>& files)
        : InMemoryArchive(files, ArchiveId, tarnwick::ArchiveOptions{.discardPacked = true}) {}
};

}  // namespace mrth::test
