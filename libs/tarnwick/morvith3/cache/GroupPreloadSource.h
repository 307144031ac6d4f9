#pragma once
// All files of one group of an archive as a file source, fetched and
// decoded in the background through a cache worker (GroupPreloadTask).
// Reading a file goes straight to the worker.
//
// Logic thread. The owner, the worker and the archive outlive the source.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/FileSource.h"
#include "tarnwick/morvith3/cache/GroupPreloadTask.h"

namespace mrth::tarnwick {

class Archive;

class GroupPreloadSource final : public FileSource {
public:
    // The entry count comes from the worker's index of the archive: the
    // group's file count for shift 0; for shift s, (last group id << s) plus
    // the last group's file count. Without an index yet, or when the count
    // would pass the limits, there are no entries.
    GroupPreloadSource(PreloadOwner& owner, const GroupDescriptor& group, DornWorkerThread& worker,
                       Archive& archive, const SourceArchive& sourceArchive,
                       const CacheLimits& limits = {});
    ~GroupPreloadSource() override;

    const CacheResult& poll() override { return m_task->poll(); }
    bool isComplete() const override { return m_task->isComplete(); }
    std::int32_t count() const override { return m_task->countDone(); }
    const CacheResult& entry(std::int32_t index, std::shared_ptr<PreloadItem>& out) override {
        return m_task->entry(index, out);
    }
    const CacheResult& readFile(std::shared_ptr<Buffer>& out, std::int32_t index) override;
    // Nothing to release: the task frees its per-entry bytes on completion.
    void finish() override {}

    GroupPreloadTask& task() { return *m_task; }
    Archive& archive() const { return *m_archiveObject; }
    std::int32_t group() const { return m_groupId; }

private:
    std::unique_ptr<GroupPreloadTask> m_task;
    Archive* m_archiveObject;
    std::int32_t m_groupId;
};

}  // namespace mrth::tarnwick
