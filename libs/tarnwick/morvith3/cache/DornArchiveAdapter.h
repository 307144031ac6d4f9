#pragma once
// The cache worker interface over the cache-download client's archives: the
// group preload sources read them through it. Its index operation converts
// a loaded archive into an ArchiveIndex record once and keeps it; its file
// operation forwards to Archive::getFile; every other operation answers
// NotFound. Its own task is stopped as soon as it is built, so it never
// downloads and never opens a disk store.
//
// Logic thread. The client outlives the adapter.

#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/DornWorkerThread.h"

namespace mrth::tarnwick {

class DornClient;

class DornArchiveAdapter final : public DornWorkerThread {
public:
    // Archive ids the cache-download client has slots for.
    static constexpr std::uint32_t ArchiveCount = 22;

    DornArchiveAdapter(const GameProfile& profile, DornClient& client,
                       DornWorkerSettings settings = {});
    ~DornArchiveAdapter() override;

    const CacheResult& checkArchive(const ArchiveDescriptor& descriptor) override;
    // Pending while the client's archive has no groups (unless it is
    // optional and its index has been loaded); then Ready with the record
    // converted on the first call, kept even when the archive changes.
    const CacheResult& getIndex(ArchiveIndex*& out, const ArchiveDescriptor& descriptor) override;
    const CacheResult& getPreloadIndex(ArchiveIndex*& out,
                                       const ArchiveDescriptor& descriptor) override;
    const CacheResult& getMasterIndex(const MasterIndex*& out) override;
    const CacheResult& isGroupReady(const ArchiveDescriptor& descriptor, std::int32_t group,
                                    std::int32_t file, std::int32_t priority, bool urgent) override;
    const CacheResult& groupState(const ArchiveDescriptor& descriptor, std::int32_t group,
                                  bool& requested) override;
    // Archive::getFile of the client's archive (no key, not kept).
    const CacheResult& getFile(std::shared_ptr<Buffer>& out, const ArchiveDescriptor& descriptor,
                               std::int32_t group, std::int32_t file, std::int32_t priority,
                               bool urgent, bool take, bool waitForDisk) override;
    const CacheResult& getGroup(std::shared_ptr<Buffer>& out, const ArchiveDescriptor& descriptor,
                                std::int32_t group, std::int32_t priority, bool urgent,
                                bool forget) override;
    bool archiveState(const ArchiveDescriptor& descriptor) override;

private:
    DornClient* m_client;
    std::vector<std::unique_ptr<ArchiveIndex>> m_converted;  // by archive id
};

}  // namespace mrth::tarnwick
