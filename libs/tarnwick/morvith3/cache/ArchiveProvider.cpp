/*
 * Turns group requests into entries of one ordered list, m_requestList, urgent ones at the front
 * and background ones at the back. requestGroup checks the ids and hands over to queueRequest,
 * which replaces a less urgent entry and tries local storage before it queues an urgent one.
 * requestAllGroups sends a whole archive down the same path, while prioritise lifts an entry that
 * is already queued. Fetching and local reads belong to the derived class.
 */
#include "tarnwick/morvith3/cache/ArchiveProvider.h"

#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"

namespace mrth::tarnwick {

ArchiveProvider::ArchiveProvider() = default;
ArchiveProvider::~ArchiveProvider() = default;

Archive* ArchiveProvider::archive(std::int32_t archiveId) const {
    if (archiveId < 0 || static_cast<std::uint64_t>(archiveId) >= m_archiveSlots.size())
        return nullptr;
    return m_archiveSlots[static_cast<std::size_t>(archiveId)].get();
}

const CacheResult& ArchiveProvider::requestGroup(std::int32_t archiveId, std::int32_t groupId,
                                                 const ProviderRequest& request) {
    if (archive(archiveId) == nullptr || groupId < 0) return CacheResult::NotFound;
    return queueRequest(archiveId, groupId, request);
}

const CacheResult& ArchiveProvider::queueRequest(std::int32_t archiveId, std::int32_t groupId,
                                                 const ProviderRequest& request) {
    // A request that waits out a retry pause keeps it when it is asked for
    // more urgently: the pause is the answer's, not the asker's.
    std::uint64_t retryAtMs = 0;
    if (ProviderRequestList::Entry* queued = m_requestList.find(archiveId, groupId)) {
        // An entry that is as urgent already, or is being fetched, stays as it is.
        if (queued->kind >= request.kind || (queued->kind & InFlight) != 0)
            return CacheResult::Pending;
        retryAtMs = queued->retryAtMs;
        m_requestList.remove(*queued);
    }
    if (request.kind == Urgent) {
        // The older entry is already gone here, so a group served locally leaves nothing queued to
        // fetch it again.
        if (readLocal(archiveId, groupId, request) == CacheResult::Ready) return CacheResult::Ready;
        m_requestList.pushFront(archiveId, groupId, request.kind, request.crc, request.version)
            .retryAtMs = retryAtMs;
    } else {
        m_requestList.pushBack(archiveId, groupId, request.kind, request.crc, request.version)
            .retryAtMs = retryAtMs;
    }
    return CacheResult::Pending;
}

bool ArchiveProvider::prioritise(std::int32_t archiveId, std::int32_t groupId) {
    ProviderRequestList::Entry* queued = m_requestList.find(archiveId, groupId);
    if (queued == nullptr || (queued->kind & Urgent) != 0) return false;
    // A fetch under way keeps its entry and place; only the kind changes, from 0x100 to 0x101.
    if ((queued->kind & InFlight) != 0) {
        m_requestList.setKind(*queued, InFlight | Urgent);
        return true;
    }
    // Copied out first, because the entry must not be read after remove.
    const std::uint32_t crc = queued->crc;
    const std::uint32_t version = queued->version;
    const std::uint64_t retryAtMs = queued->retryAtMs;
    m_requestList.remove(*queued);
    m_requestList.pushFront(archiveId, groupId, Urgent, crc, version).retryAtMs = retryAtMs;
    return true;
}

void ArchiveProvider::requestAllGroups(std::int32_t archiveId) {
    Archive* target = archive(archiveId);
    if (target == nullptr) return;
    std::vector<std::int32_t> groups;
    // Without a ready index there are no ids to queue, so the call does nothing.
    if (target->getGroupIds(groups) != CacheResult::Ready) return;
    for (const std::int32_t group : groups) {
        // A group already queued as background or urgent keeps its place, since queueRequest does
        // not replace an entry with a lower or equal kind.
        const ProviderRequest request{Background, target->getGroupCrc(group),
                                      static_cast<std::uint32_t>(target->getGroupVersion(group))};
        (void)requestGroup(archiveId, group, request);
    }
}

}  // namespace mrth::tarnwick
