/*
 * Stands in for an archive provider, logging requests and answering them from memory. deliver() is
 * the one path by which a group reaches an archive, and it needs both an attached archive and a
 * container stored under the same ids. requestGroup() and readLocal() turn its result into their
 * answer, and a test can call it directly to complete a pending request.
 */
#include "cachebuilder/RecordingProvider.h"

#include <cstring>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

using tarnwick::CacheResult;

std::shared_ptr<tarnwick::Buffer> MakeBuffer(const std::vector<std::uint8_t>& bytes) {
    auto buffer = tarnwick::SharedBuffer::create(bytes.size());
    // An empty vector may give a null data(), which memcpy() must not receive even for a length of
    // zero.
    if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
    buffer->setPosition(0);
    return buffer;
}

const CacheResult& RecordingProvider::requestGroup(std::int32_t archiveId, std::int32_t groupId,
                                                   const tarnwick::ProviderRequest& request) {
    requests.push_back({archiveId, groupId, request});
    // A request of another kind stays pending even when the group is held locally, because
    // deliver() is then not called.
    if (request.kind == Urgent && deliver(archiveId, groupId)) return CacheResult::Ready;
    return CacheResult::Pending;
}

std::shared_ptr<tarnwick::Archive> RecordingProvider::openArchive(std::int32_t,
                                                                  const tarnwick::ArchiveOptions&,
                                                                  std::int32_t& errorCode) {
    errorCode = OpenRefused;
    return nullptr;
}

bool RecordingProvider::prioritise(std::int32_t archiveId, std::int32_t groupId) {
    prioritised.emplace_back(archiveId, groupId);
    return true;
}

const CacheResult& RecordingProvider::readLocal(std::int32_t archiveId, std::int32_t groupId,
                                                const tarnwick::ProviderRequest&) {
    // Unlike requestGroup(), this leaves no entry in requests, and a miss is final rather than
    // pending.
    return deliver(archiveId, groupId) ? CacheResult::Ready : CacheResult::NotFound;
}

std::int32_t RecordingProvider::groupPercent(std::int32_t, std::int32_t) {
    return groupPercentAnswer;
}

std::int32_t RecordingProvider::indexPercent(std::int32_t) {
    return indexPercentAnswer;
}

void RecordingProvider::attach(tarnwick::Archive& archive) {
    // A second archive with the same id replaces the first. The pointer has to stay valid for as
    // long as deliveries are made.
    m_archives[archive.archiveId()] = &archive;
}

void RecordingProvider::storeLocally(std::int32_t archiveId, std::int32_t groupId,
                                     std::vector<std::uint8_t> container) {
    m_local[{archiveId, groupId}] = std::move(container);
}

void RecordingProvider::forget(std::int32_t archiveId, std::int32_t groupId) {
    m_local.erase({archiveId, groupId});
}

bool RecordingProvider::deliver(std::int32_t archiveId, std::int32_t groupId) {
    const auto archive = m_archives.find(archiveId);
    const auto local = m_local.find({archiveId, groupId});
    if (archive == m_archives.end() || local == m_local.end()) return false;
    // The stored bytes are copied for each delivery, so the same group can be delivered again
    // whatever the archive does to its buffer.
    archive->second->setGroupData(groupId, MakeBuffer(local->second));
    return true;
}

}  // namespace mrth::test
