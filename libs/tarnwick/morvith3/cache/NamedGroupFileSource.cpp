/*
 * Looks the group name up again on every fetch, so a name the archive comes to know later is found
 * then.
 */
#include "tarnwick/morvith3/cache/NamedGroupFileSource.h"

#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::tarnwick {

bool NamedGroupFileSource::fetch(std::shared_ptr<Buffer>& file) {
    const std::int32_t group = m_archive.getGroupId(m_groupName);
    if (group < 0) return false;
    return m_archive.getFile(file, group, 0, nullptr, false) == CacheResult::Ready &&
           file != nullptr;
}

}  // namespace mrth::tarnwick
