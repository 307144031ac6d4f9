#pragma once
// The GPU renderer's cache worker: a worker under the renderer's own game
// profile whose archive operations all answer NotFound (getFile and
// getGroup first release what the out buffer held). It serves no data.

#include "tarnwick/morvith3/cache/DornWorkerThread.h"

namespace mrth::tarnwick {

class RendererCacheWorker final : public DornWorkerThread {
public:
    explicit RendererCacheWorker(const GameProfile& profile, DornWorkerSettings settings = {});
    ~RendererCacheWorker() override;

    const CacheResult& checkArchive(const ArchiveDescriptor& descriptor) override;
    const CacheResult& getIndex(ArchiveIndex*& out, const ArchiveDescriptor& descriptor) override;
    const CacheResult& getPreloadIndex(ArchiveIndex*& out,
                                       const ArchiveDescriptor& descriptor) override;
    const CacheResult& getMasterIndex(const MasterIndex*& out) override;
    const CacheResult& isGroupReady(const ArchiveDescriptor& descriptor, std::int32_t group,
                                    std::int32_t file, std::int32_t priority, bool urgent) override;
    const CacheResult& groupState(const ArchiveDescriptor& descriptor, std::int32_t group,
                                  bool& requested) override;
    const CacheResult& getFile(std::shared_ptr<Buffer>& out, const ArchiveDescriptor& descriptor,
                               std::int32_t group, std::int32_t file, std::int32_t priority,
                               bool urgent, bool take, bool waitForDisk) override;
    const CacheResult& getGroup(std::shared_ptr<Buffer>& out, const ArchiveDescriptor& descriptor,
                                std::int32_t group, std::int32_t priority, bool urgent,
                                bool forget) override;
    bool archiveState(const ArchiveDescriptor& descriptor) override;
};

}  // namespace mrth::tarnwick
