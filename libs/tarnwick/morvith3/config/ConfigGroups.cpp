#include "tarnwick/morvith3/config/ConfigGroups.h"

#include <limits>

#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {

std::int32_t fileSlotCount(const Archive& archive, std::int32_t group) {
    const ArchiveGroup* entry = archive.group(group);
    if (entry == nullptr || entry->m_version == -1) return -1;
    const std::size_t slots = entry->m_files.size();
    // The index's limits keep slots far below this; clamp rather than wrap.
    constexpr auto Most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(slots < Most ? slots : Most);
}

}  // namespace mrth::tarnwick
