/*
 * Sizes a group preload from the worker's index and leaves the fetching to a GroupPreloadTask,
 * which comes back through readFile for each entry's bytes. The entry count is settled once, in
 * the constructor, so an index that arrives later does not change it.
 */
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"

namespace mrth::tarnwick {
namespace {

// Shifts past this would put file ids beyond what an index can hold.
constexpr std::int32_t MaxShift = 16;

std::int32_t EntryCount(DornWorkerThread& worker, const SourceArchive& archive,
                        const GroupDescriptor& group, const CacheLimits& limits) {
    ArchiveIndex* index = nullptr;
    if (worker.getIndex(index, archive.descriptor) != CacheResult::Ready || index == nullptr) return 0;
    if (group.shift == 0) return static_cast<std::int32_t>(index->getFileCount(group.group));
    if (group.shift < 0 || group.shift > MaxShift || index->maxGroup() < 0) return 0;
    // Each group id below the last counts as a full 1 << shift slots, present or not: shift 8,
    // last group 3 and 10 files in it give 3 * 256 + 10 = 778. The sum is made in 64 bits, since a
    // large id shifted by up to 16 would not fit 32.
    const std::int64_t count = (std::int64_t{index->maxGroup()} << group.shift) +
                               index->getFileCount(index->maxGroup());
    if (count > limits.maxFileSlotsPerArchive) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "GroupPreloadSource, %lld entries pass the limit",
                                   static_cast<long long>(count));
        return 0;
    }
    return static_cast<std::int32_t>(count);
}

}  // namespace

GroupPreloadSource::GroupPreloadSource(PreloadOwner& owner, const GroupDescriptor& group,
                                       DornWorkerThread& worker, Archive& archive,
                                       const SourceArchive& sourceArchive,
                                       const CacheLimits& limits)
    : FileSource(owner, worker, sourceArchive, group),
      m_archiveObject(&archive),
      m_groupId(group.group) {
    m_fileCount = EntryCount(worker, sourceArchive, group, limits);
    // The task only stores the address of this source and the count when made, so passing *this
    // from the constructor is in order; m_fileCount must be set before this line.
    m_task = std::make_unique<GroupPreloadTask>(*this, m_fileCount);
}

GroupPreloadSource::~GroupPreloadSource() = default;

const CacheResult& GroupPreloadSource::readFile(std::shared_ptr<Buffer>& out, std::int32_t index) {
    return m_worker->getFile(out, m_archive.descriptor, groupOf(index), fileOf(index),
                             m_archive.readPriority(), true, false, false);
}

}  // namespace mrth::tarnwick
