/*
 * Splits an entry index into group and file by its bits: with shift 8, entry 1000 is file 232 of
 * group 3.
 */
#include "tarnwick/morvith3/cache/FileSource.h"

namespace mrth::tarnwick {

// Owner and worker are kept as pointers and must outlive the source.
FileSource::FileSource(PreloadOwner& owner, DornWorkerThread& worker, const SourceArchive& archive,
                       const GroupDescriptor& group)
    : m_owner(&owner), m_worker(&worker), m_archive(archive), m_group(group) {}

FileSource::~FileSource() = default;

std::int32_t FileSource::groupOf(std::int32_t index) const {
    return m_group.shift == 0 ? m_group.group : index >> m_group.shift;
}

std::int32_t FileSource::fileOf(std::int32_t index) const {
    return m_group.shift == 0 ? index : index & ((1 << m_group.shift) - 1);
}

}  // namespace mrth::tarnwick
