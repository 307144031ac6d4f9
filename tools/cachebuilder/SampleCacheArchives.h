#pragma once
// Archives of a sample cache read as the client reads them: each index
// decoded by a real Archive over a provider that holds every group of the
// cache locally, so the first request of a group delivers it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SampleCache.h"
#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::test {

class SampleCacheArchives {
public:
    // The archives with the given ids (all of the cache's when empty).
    explicit SampleCacheArchives(const SampleCache& cache,
                                 const std::vector<std::int32_t>& ids = {});

    // Null when the cache has no such archive or its index did not decode.
    tarnwick::Archive* archive(std::int32_t id);

private:
    RecordingProvider m_provider;
    std::map<std::int32_t, std::unique_ptr<tarnwick::Archive>> m_archives;
};

// A file's bytes through Archive::getFile; false when it is not Ready.
[[nodiscard]] bool ReadArchiveFile(tarnwick::Archive& archive, std::int32_t group,
                                   std::int32_t file, std::vector<std::uint8_t>& bytes);

}  // namespace mrth::test
