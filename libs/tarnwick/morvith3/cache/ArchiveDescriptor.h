#pragma once
// One archive as a cache worker serves it: the fields of the descriptor
// lists the worker's creators pass.

#include <cstdint>

namespace mrth::tarnwick {

struct ArchiveDescriptor {
    std::uint32_t archive = 0;
    // The group kind of the archive's group requests, 0 to 4 (3: image groups).
    std::int32_t kind = 0;
    // Fetched over HTTP: requested only while the HTTP master index agrees
    // with the TCP one on this archive (httpAgrees).
    bool http = false;
    bool httpAgrees = false;
    // The form in which the disk store keeps the archive's groups (1 or 2).
    std::uint8_t storeForm = 1;
    // Kept in the language's subfolder of the store.
    bool translated = false;
    // From the archive's master index entry.
    std::int64_t groupBound = -1;
    std::int64_t extra = 0;
};

}  // namespace mrth::tarnwick
