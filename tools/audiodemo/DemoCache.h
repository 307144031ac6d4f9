#pragma once
// What the cache-reading sub-commands share: ids from the command line and
// the cache they read, the local world's loading cache or a builder folder
// (as localworld --cache takes it).

#include <cstdint>
#include <string>

#include "cachebuilder/SampleCache.h"

namespace mrth::test {

// A decimal id of 0 to INT32_MAX; false for anything else.
[[nodiscard]] bool ParseId(const std::string& text, std::int32_t& id);

// The loading cache when folder is empty, else the folder's cache; false
// (with the reason, naming the folder) when it cannot be read.
[[nodiscard]] bool ReadDemoCache(const std::string& folder, SampleCache& cache,
                                 std::string& error);

}  // namespace mrth::test
