#pragma once
// Bounds on what cache data may announce before anything is allocated for it.
// They are settings: the defaults suit the game's data, and a deployment may
// raise them.

#include <cstdint>

namespace mrth::tarnwick {

struct CacheLimits {
    // Largest decoded length D a container may declare (types 1 to 3).
    std::uint32_t maxDecodedBytes = 256u << 20;
    // Largest group table of one archive (the last group id plus one).
    std::uint32_t maxGroupsPerArchive = 1u << 20;
    // Largest file table of one group (the last file id plus one).
    std::uint32_t maxFilesPerGroup = 1u << 16;
    // Largest sum of the file tables of one archive: small per-group tables
    // repeated over many groups must not add up to a fatal allocation either.
    std::uint32_t maxFileSlotsPerArchive = 1u << 22;
};

}  // namespace mrth::tarnwick
