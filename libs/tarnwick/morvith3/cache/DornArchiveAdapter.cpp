/*
 * Answers index and file requests of the worker interface from the archives the client holds,
 * without downloading. An index is converted on its first successful request and kept in
 * m_converted, while a file request goes to the client's archive each time. Requests for the
 * master index, preload indexes, whole groups and group states get a fixed negative answer.
 */
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"

namespace mrth::tarnwick {
namespace {

std::vector<ArchiveDescriptor> AdapterArchives() {
    std::vector<ArchiveDescriptor> archives(DornArchiveAdapter::ArchiveCount);
    // A descriptor's id equals its position, the same number that selects the slot in m_converted
    // and the client's archive.
    for (std::uint32_t id = 0; id < archives.size(); ++id) archives[id].archive = id;
    return archives;
}

}  // namespace

// Keeps the address of client, which must therefore outlive the last index or file request.
// m_converted starts with one empty slot per archive id.
DornArchiveAdapter::DornArchiveAdapter(const GameProfile& profile, DornClient& client,
                                       DornWorkerSettings settings)
    : DornWorkerThread("storename", "binaryUrl1", "httpurl", profile, {}, AdapterArchives(), "",
                       std::move(settings)),
      m_client(&client),
      m_converted(ArchiveCount) {
    // Never downloads: the task leaves its loop at once.
    if (task()) task()->Stop();
}

DornArchiveAdapter::~DornArchiveAdapter() = default;

const CacheResult& DornArchiveAdapter::checkArchive(const ArchiveDescriptor&) {
    return CacheResult::NotFound;
}

// The record stays owned by the adapter. Pending and a failed conversion leave the slot empty, so
// the next call asks the client again; once filled, the slot is returned as it is and later
// changes to the archive are not converted.
const CacheResult& DornArchiveAdapter::getIndex(ArchiveIndex*& out,
                                                const ArchiveDescriptor& descriptor) {
    out = nullptr;
    const std::uint32_t id = descriptor.archive;
    if (id >= ArchiveCount) return CacheResult::NotFound;
    if (!m_converted[id]) {
        const Archive* archive = m_client->archive(static_cast<std::int32_t>(id));
        if (archive == nullptr) return CacheResult::Pending;
        auto record = std::make_unique<ArchiveIndex>();
        if (archive->groupCount() == 0) {
            // Zero groups can mean that the index has not arrived or that the archive is empty.
            // Only a loaded index marked optional counts as empty and gets a default record;
            // otherwise the caller is told to ask again.
            const bool loadedOptional =
                archive->protocol() != Archive::IndexNotLoaded && archive->options().optional;
            if (!loadedOptional) return CacheResult::Pending;
        } else if (!ArchiveIndex::fromArchive(*archive, *record)) {
            return CacheResult::NotFound;
        }
        m_converted[id] = std::move(record);
    }
    out = m_converted[id].get();
    return CacheResult::Ready;
}

const CacheResult& DornArchiveAdapter::getPreloadIndex(ArchiveIndex*& out,
                                                       const ArchiveDescriptor&) {
    out = nullptr;
    return CacheResult::NotFound;
}

const CacheResult& DornArchiveAdapter::getMasterIndex(const MasterIndex*& out) {
    out = nullptr;
    return CacheResult::NotFound;
}

const CacheResult& DornArchiveAdapter::isGroupReady(const ArchiveDescriptor&, std::int32_t,
                                                    std::int32_t, std::int32_t, bool) {
    return CacheResult::NotFound;
}

// Clears requested as well, because no group is ever requested through this adapter.
const CacheResult& DornArchiveAdapter::groupState(const ArchiveDescriptor&, std::int32_t,
                                                  bool& requested) {
    requested = false;
    return CacheResult::NotFound;
}

// An archive the client does not have yet gives NotFound here, where getIndex gives Pending. The
// unnamed parameters have no effect; the archive's own answer is passed on unchanged.
const CacheResult& DornArchiveAdapter::getFile(std::shared_ptr<Buffer>& out,
                                               const ArchiveDescriptor& descriptor,
                                               std::int32_t group, std::int32_t file, std::int32_t,
                                               bool, bool, bool) {
    if (descriptor.archive >= ArchiveCount) return CacheResult::NotFound;
    Archive* archive = m_client->archive(static_cast<std::int32_t>(descriptor.archive));
    if (archive == nullptr) return CacheResult::NotFound;
    return archive->getFile(out, group, file, nullptr, false);
}

const CacheResult& DornArchiveAdapter::getGroup(std::shared_ptr<Buffer>&, const ArchiveDescriptor&,
                                                std::int32_t, std::int32_t, bool, bool) {
    return CacheResult::NotFound;
}

bool DornArchiveAdapter::archiveState(const ArchiveDescriptor&) {
    return false;
}

}  // namespace mrth::tarnwick
