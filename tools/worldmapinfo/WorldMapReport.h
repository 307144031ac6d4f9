#pragma once
// What the client's world-map decoders make of a cache's world-map
// archives: each area of the "details" group with its bounds and
// sub-areas, and for each area its composite map's entries (with what
// their tile files and ground textures hold), its elements and its
// composite texture. The location and map element definitions of the
// config archive name the icons the tiles will show.

#include <string>

#include "cachebuilder/SampleCache.h"

namespace mrth::test {

// The report as text; false with the reason when the archives cannot be
// opened or an area's records do not decode.
[[nodiscard]] bool ReportWorldMap(const SampleCache& cache, std::string& report,
                                  std::string& error);

}  // namespace mrth::test
