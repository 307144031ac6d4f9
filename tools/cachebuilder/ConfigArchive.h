#pragma once
// A config archive (2), or another archive of files by group read the same
// way (the database index archive, 21), in memory, for tests and benchmarks
// of the definition getters (see InMemoryArchive).

#include <cstdint>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"

namespace mrth::test {

class InMemoryConfigArchive : public InMemoryArchive {
public:
    static constexpr std::int32_t ConfigArchiveId = 2;

    explicit InMemoryConfigArchive(const std::vector<ConfigFile>& files,
                                   std::int32_t archiveId = ConfigArchiveId)
        : InMemoryArchive(files, archiveId, tarnwick::ArchiveOptions{.discardPacked = true}) {}
};

}  // namespace mrth::test
