/*
 * Answers lookups by group and file id from tables held in memory, and turns missing data into a
 * provider request and a Pending answer. A file read finds its group with presentGroup and hands
 * out the file's buffer; when that is empty it tries unpackGroup, then the provider, then
 * unpackGroup once more if the provider had the data at hand. Data that arrive later come in
 * through setGroupData and wait packed until the next read. While the group table is empty,
 * m_protocol tells an index still to come from an archive without groups.
 */
#include "tarnwick/morvith3/cache/Archive.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Shared by all archives. Relaxed order is enough because the count guards no other data.
std::atomic<std::uint64_t> g_pendingAnswers{0};

// Pending, counted: what asked will look again once the data are here.
const CacheResult& Pending() {
    g_pendingAnswers.fetch_add(1, std::memory_order_relaxed);
    return CacheResult::Pending;
}

}  // namespace

std::uint64_t Archive::PendingAnswers() {
    return g_pendingAnswers.load(std::memory_order_relaxed);
}


// The provider is kept as a plain pointer and not owned, so it must outlive the archive.
Archive::Archive(ArchiveProvider& provider, std::int32_t archiveId, const ArchiveOptions& options,
                 const CacheLimits& limits)
    : m_provider(&provider), m_archiveId(archiveId), m_options(options), m_limits(limits) {}

Archive::~Archive() = default;

const ArchiveGroup* Archive::group(std::int32_t group) const {
    if (group < 0 || static_cast<std::uint64_t>(group) >= m_groups.size()) return nullptr;
    return &m_groups[static_cast<std::size_t>(group)];
}

// A slot inside the table may belong to an id the index does not list, marked by version -1. This
// gives null for those too, where group() returns the slot.
const ArchiveGroup* Archive::presentGroup(std::int32_t id) const {
    const ArchiveGroup* entry = group(id);
    return entry != nullptr && entry->m_version != -1 ? entry : nullptr;
}

// The cast is sound because this overload runs only on a non-const archive, whose groups are not
// const either.
ArchiveGroup* Archive::presentGroup(std::int32_t id) {
    return const_cast<ArchiveGroup*>(std::as_const(*this).presentGroup(id));
}

// Slots with start -1 never get a buffer and are passed over. A group with an empty file table
// counts as unpacked.
bool Archive::allFilesUnpacked(const ArchiveGroup& group) {
    for (const ArchiveFile& file : group.m_files) {
        if (file.m_start != -1 && !file.m_buffer) return false;
    }
    return true;
}

// out is written only when the answer is Ready; on Pending or NotFound the caller's pointer stays
// as it was.
const CacheResult& Archive::getFile(std::shared_ptr<Buffer>& out, std::int32_t groupId,
                                    std::int32_t fileId, const XteaKey* key, bool keep) {
    const bool moveOut = m_options.discardUnpacked && !keep;
    ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr || fileId < 0 ||
        static_cast<std::uint64_t>(fileId) >= entry->m_files.size()) {
        return CacheResult::NotFound;
    }
    ArchiveFile& file = entry->m_files[static_cast<std::size_t>(fileId)];
    if (file.m_start == -1) return CacheResult::NotFound;

    if (!file.m_buffer) {
        // A pointer rather than a reference, so that the second attempt below can replace the
        // first answer.
        const CacheResult* unpacked = &unpackGroup(*entry, key);
        if (*unpacked == CacheResult::Pending) {
            const ProviderRequest request{ArchiveProvider::Urgent, entry->m_crc,
                                          static_cast<std::uint32_t>(entry->m_version)};
            // Ready: the provider delivered the group from local storage during the call.
            if (m_provider->requestGroup(m_archiveId, groupId, request) == CacheResult::Ready) {
                unpacked = &unpackGroup(*entry, key);
            }
        }
        // Data that do not decode now never will (under this key; the packed
        // data stay for a call with another): a failure, not a wait.
        if (*unpacked == CacheResult::NotFound) return CacheResult::NotFound;
        // A Ready that still left this file's buffer empty is answered as a wait, which keeps the
        // code below from using a null buffer.
        if (*unpacked != CacheResult::Ready || !file.m_buffer) return Pending();
    }
    // After a move out the slot is empty, so the next request for this file has to unpack the
    // group again and allFilesUnpacked answers false until then.
    if (moveOut) {
        out = std::move(file.m_buffer);
        file.m_buffer.reset();
    } else {
        out = file.m_buffer;
    }
    // The position belongs to the buffer, not to the caller: where the buffer is shared, every
    // holder sees it go back to the start.
    out->setPosition(static_cast<std::uint64_t>(file.m_start));
    return CacheResult::Ready;
}

// The table size, not the number of listed groups, decides what id means. With one slot it is a
// file id in group 0. An archive that lists only group 3 has at least four slots, so there it is a
// group id, and that group's file table must have exactly one slot.
const CacheResult& Archive::getFileFlat(std::shared_ptr<Buffer>& out, std::int32_t id, bool keep) {
    if (m_groups.empty()) {
        return m_protocol == IndexNotLoaded ? Pending() : CacheResult::NotFound;
    }
    if (m_groups.size() == 1) return getFile(out, 0, id, nullptr, keep);
    const ArchiveGroup* entry = presentGroup(id);
    if (entry != nullptr && entry->m_files.size() == 1) return getFile(out, id, 0, nullptr, keep);
    return CacheResult::NotFound;
}

// Passing keep as true stops the check from moving the buffer out. It is still a full getFile: it
// can unpack the group or send a request, and it resets the buffer's position.
bool Archive::isFileFlatReady(std::int32_t id) {
    std::shared_ptr<Buffer> ignored;
    return getFileFlat(ignored, id, true) == CacheResult::Ready;
}

std::int32_t Archive::getGroupId(std::string_view name) const {
    return m_groupNames.find(archiveNameHash(name));
}

std::int32_t Archive::getFileId(std::int32_t groupId, std::string_view name) const {
    const ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr) return -1;
    return entry->m_fileNames.find(archiveNameHash(name));
}

// out is cleared first, so it is empty after Pending or NotFound as well. An optional archive
// without groups gives Ready and an empty list.
const CacheResult& Archive::getGroupIds(std::vector<std::int32_t>& out) const {
    out.clear();
    if (m_groups.empty()) {
        if (m_protocol == IndexNotLoaded) return Pending();
        return m_options.optional ? CacheResult::Ready : CacheResult::NotFound;
    }
    for (std::size_t id = 0; id < m_groups.size(); ++id) {
        if (m_groups[id].m_version != -1) out.push_back(static_cast<std::int32_t>(id));
    }
    return CacheResult::Ready;
}

const CacheResult& Archive::getFileIds(std::vector<std::int32_t>& out, std::int32_t groupId) const {
    out.clear();
    if (m_groups.empty()) {
        if (m_protocol == IndexNotLoaded) return Pending();
        return m_options.optional ? CacheResult::Ready : CacheResult::NotFound;
    }
    const ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr) return CacheResult::NotFound;
    // A listed group without files has an empty table: Ready with no ids
    // (Pending would never end, nothing will ever fill it).
    for (std::size_t id = 0; id < entry->m_files.size(); ++id) {
        if (entry->m_files[id].m_start != -1) out.push_back(static_cast<std::int32_t>(id));
    }
    return CacheResult::Ready;
}

const CacheResult& Archive::requestGroup(std::int32_t groupId) {
    ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr) return CacheResult::NotFound;
    // Ready means no download is needed, not that the files are unpacked: packed data are enough,
    // and a group without files has nothing to fetch.
    if (entry->m_packed || entry->m_files.empty() || allFilesUnpacked(*entry))
        return CacheResult::Ready;
    const ProviderRequest request{ArchiveProvider::Urgent, entry->m_crc,
                                  static_cast<std::uint32_t>(entry->m_version)};
    (void)m_provider->requestGroup(m_archiveId, groupId, request);
    // The provider's answer is not used, so this call is Pending even if the data came in during
    // it; the next call finds them in m_packed.
    return Pending();
}

const CacheResult& Archive::requestAll() {
    if (m_groups.empty()) return CacheResult::NotFound;
    bool allReady = true;
    for (std::size_t id = 0; id < m_groups.size(); ++id) {
        if (m_groups[id].m_version == -1) continue;
        // The loop goes on after a group that is not ready, so one call asks for every missing
        // group.
        if (requestGroup(static_cast<std::int32_t>(id)) != CacheResult::Ready) allReady = false;
    }
    // Not counted here, because each requestGroup that had to wait has already counted its own
    // Pending.
    return allReady ? CacheResult::Ready : CacheResult::Pending;
}

void Archive::prioritiseGroup(std::int32_t groupId) {
    m_provider->prioritise(m_archiveId, groupId);
}

std::uint32_t Archive::getGroupCrc(std::int32_t groupId) const {
    const ArchiveGroup* entry = presentGroup(groupId);
    return entry == nullptr ? 0 : entry->m_crc;
}

std::int32_t Archive::getGroupVersion(std::int32_t groupId) const {
    const ArchiveGroup* entry = presentGroup(groupId);
    // An unlisted group answers 0 here, not the -1 that marks it in the table.
    return entry == nullptr ? 0 : entry->m_version;
}

std::int32_t Archive::groupPercent(std::int32_t groupId) {
    const ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr) return 0;
    if (entry->m_packed) return 100;
    return m_provider->groupPercent(m_archiveId, groupId);
}

std::int32_t Archive::percent() {
    if (m_groups.empty()) return 0;
    std::uint64_t numerator = 0;
    // Starting at 1 avoids a division by zero and keeps the result below 100. Groups of 1 and 3
    // files at 100 and 50 percent give 1000 + 1500 = 2500 over 4001, so 62; with both complete it
    // is 4000 over 4001, so 99.
    std::uint64_t denominator = 1;
    for (std::size_t id = 0; id < m_groups.size(); ++id) {
        const ArchiveGroup& entry = m_groups[id];
        if (entry.m_version == -1) continue;
        const std::uint64_t files = entry.m_files.size();
        // Clamped before the cast, since a negative figure would turn into a huge unsigned one.
        const auto progress = static_cast<std::uint64_t>(
            std::clamp(groupPercent(static_cast<std::int32_t>(id)), 0, 100));
        numerator += progress * 1000 * files / 100;
        denominator += 1000 * files;
    }
    return static_cast<std::int32_t>(numerator * 100 / denominator);
}

bool Archive::isIndexReady() const {
    return !m_groups.empty() || (m_protocol != IndexNotLoaded && m_options.optional);
}

std::int32_t Archive::indexPercent() {
    if (isIndexReady()) return 100;
    return m_provider->indexPercent(m_archiveId);
}

void Archive::releaseUnpackedFiles(std::int32_t groupId) {
    ArchiveGroup* entry = presentGroup(groupId);
    if (entry == nullptr) return;
    // Callers that still hold one of these buffers keep it alive through their own reference.
    for (ArchiveFile& file : entry->m_files) file.m_buffer.reset();
}

void Archive::setGroupData(std::int32_t groupId, std::shared_ptr<Buffer> data) {
    if (groupId < 0 || static_cast<std::uint64_t>(groupId) >= m_groups.size()) return;
    ArchiveGroup& entry = m_groups[static_cast<std::size_t>(groupId)];
    // Must be read before the move below, which leaves data null. Null data empty m_packed and
    // leave the old start in place.
    if (data) entry.m_packedStart = data->position();
    entry.m_packed = std::move(data);
    // Both flags describe one delivery, so new data start over: they may need deciphering, and a
    // failure may be logged again.
    entry.m_maybeEnciphered = true;
    entry.m_unpackFailureLogged = false;
}

}  // namespace mrth::tarnwick
