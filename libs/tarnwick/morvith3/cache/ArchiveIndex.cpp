/*
 * Reads a protocol 7 archive index into tables indexed by group id and answers lookups from them.
 * decode builds a separate record and moves it in only after the last read has succeeded, so a
 * failure leaves the old tables in use. File ids are kept as gaps, the sorted ids missing from
 * each group, from which hasFile and fileOrdinal work out their answers. expect empties the record
 * and sets the revision that decode can be told to insist on. Name lookups use a sorted table that
 * is built on first use and dropped by the next successful decode.
 */
#include "tarnwick/morvith3/cache/ArchiveIndex.h"

#include <algorithm>

#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint64_t MinCountBytes = 2;  // smallest bytes one count occupies
constexpr std::uint64_t DigestBytes = 64;
constexpr std::uint32_t MaxListedFiles = 0xFFFF;  // file counts are kept in 16 bits

// Comparing with the bytes left, before moving, keeps the position from passing the end.
bool Skip(Buffer& in, std::uint64_t bytes) {
    if (bytes > in.remaining()) return false;
    in.setPosition(in.position() + bytes);
    return true;
}

}  // namespace

bool ArchiveIndex::decode(Buffer& data, bool checkRevision, const CacheLimits& limits) {
    Buffer& in = data;
    in.setPosition(0);
    in.clearOverrun();
    if (in.readUnsignedByte() != AcceptedProtocol || in.hasOverrun()) return false;
    const std::int32_t revision = in.readInt();
    if (in.hasOverrun() || (checkRevision && revision != m_revision)) return false;
    const int flags = in.readUnsignedByte();
    // Other bits would announce data this reader cannot step over.
    if (in.hasOverrun() || (flags & ~0x0F) != 0) return false;

    // Everything is built aside and taken only when the whole index reads.
    ArchiveIndex next;
    const std::uint32_t listed = readGroupCount(in, AcceptedProtocol);
    if (in.hasOverrun() ||
        !readIncreasingIds(in, AcceptedProtocol, listed, limits.maxGroupsPerArchive, next.m_groupIds)) {
        return false;
    }
    next.m_listedCount = listed;
    // The ids increase strictly, so the last is the highest. Ids 0, 2 and 5 give a maximum of 5
    // and tables of 6 slots, where 1, 3 and 4 keep their defaults; no groups give -1 and empty
    // tables.
    next.m_maxGroup = listed == 0 ? -1 : next.m_groupIds.back();
    const std::size_t tableSize = static_cast<std::size_t>(next.m_maxGroup + 1);
    const std::vector<std::int32_t>& ids = next.m_groupIds;

    // The blocks follow one another and each starts where the last one ended, so they must be read
    // or skipped in exactly this order.
    if ((flags & FlagNames) != 0) {
        // Checked before the table is sized, so a count larger than the data can hold allocates
        // nothing here, and the reads below stay inside the buffer.
        if (listed > in.remaining() / 4) return false;
        next.m_nameHashes.assign(tableSize, 0);
        const auto mainHash = static_cast<std::int32_t>(archiveNameHash("main"));
        for (const std::int32_t id : ids) {
            const std::int32_t hash = in.readInt();
            next.m_nameHashes[id] = hash;
            // If several groups carry this hash, the last one read, with the highest id, is kept.
            if (hash == mainHash) next.m_mainGroup = id;
        }
    }
    if (listed > in.remaining() / 4) return false;
    next.m_crcs.assign(tableSize, 0);
    for (const std::int32_t id : ids) next.m_crcs[id] = static_cast<std::uint32_t>(in.readInt());
    if ((flags & FlagExtra) != 0 && !Skip(in, std::uint64_t{4} * listed)) return false;
    if ((flags & FlagDigests) != 0) {
        if (listed > in.remaining() / DigestBytes) return false;
        next.m_groupDigests.assign(tableSize, Digest{});
        for (const std::int32_t id : ids) {
            std::copy_n(in.data() + in.position(), DigestBytes, next.m_groupDigests[id].begin());
            in.setPosition(in.position() + DigestBytes);
        }
    }
    if ((flags & FlagSizes) != 0) {
        if (listed > in.remaining() / 8) return false;
        // Summed unsigned because signed overflow is undefined; a large total wraps. Each group
        // has two values here, and the second is read only to step over it.
        std::uint32_t total = 0;
        for (std::uint32_t i = 0; i < listed; ++i) {
            total += static_cast<std::uint32_t>(in.readInt());
            static_cast<void>(in.readInt());
        }
        next.m_totalSize = static_cast<std::int32_t>(total);
    }
    if (listed > in.remaining() / 4) return false;
    // Slots of ids that are not listed keep -1, which is what isListed and hasFile test.
    next.m_versions.assign(tableSize, -1);
    for (const std::int32_t id : ids) next.m_versions[id] = in.readInt();

    if (listed > in.remaining() / MinCountBytes) return false;
    next.m_fileCounts.assign(tableSize, 0);
    // All the counts come before the first file id, so they are held here until the id lists are
    // read.
    std::vector<std::uint32_t> counts(listed);
    for (std::uint32_t& count : counts) {
        count = readGroupCount(in, AcceptedProtocol);
        // A count above 16 bits would be cut by the cast into m_fileCounts, so it is refused
        // whatever the limits allow.
        if (in.hasOverrun() || count > MaxListedFiles || count > limits.maxFilesPerGroup)
            return false;
    }

    next.m_gaps.assign(tableSize, {});
    std::vector<std::int32_t> fileIds;
    std::uint64_t fileSlots = 0;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::int32_t group = ids[i];
        next.m_fileCounts[group] = static_cast<std::uint16_t>(counts[i]);
        if (!readIncreasingIds(in, AcceptedProtocol, counts[i], limits.maxFilesPerGroup, fileIds)) return false;
        if (fileIds.empty()) continue;
        const std::uint64_t range = static_cast<std::uint64_t>(fileIds.back()) + 1;
        // Counts the whole id range, not just the listed files, because each missing id costs a
        // gap entry: a group listing only files 0 and 60000 would need 59999 of them.
        fileSlots += range;
        if (fileSlots > limits.maxFileSlotsPerArchive) return false;
        if (range == counts[i]) continue;
        std::vector<Gap>& gaps = next.m_gaps[group];
        gaps.reserve(range - counts[i]);
        // Walks the listed ids and records each one skipped. Files 0, 1, 4 and 6 give the gaps (2,
        // 0), (3, 1) and (5, 2), the second number being how many ids are missing below.
        std::int32_t expected = 0;
        for (const std::int32_t fileId : fileIds) {
            for (; expected < fileId; ++expected) {
                gaps.emplace_back(expected, static_cast<std::uint16_t>(gaps.size()));
            }
            expected = fileId + 1;
        }
    }
    if (in.hasOverrun()) return false;

    // From here nothing can fail halfway through a read. m_crc and m_digest are left alone, so
    // they keep what expect or fromData set.
    m_revision = revision;
    m_single = false;
    m_listedCount = next.m_listedCount;
    m_groupIds = std::move(next.m_groupIds);
    m_nameHashes = std::move(next.m_nameHashes);
    // Built from the old hashes, so it has to go; the next name lookup fills it again.
    m_nameTable.clear();
    m_mainGroup = next.m_mainGroup;
    m_maxGroup = next.m_maxGroup;
    m_totalSize = next.m_totalSize;
    m_crcs = std::move(next.m_crcs);
    m_groupDigests = std::move(next.m_groupDigests);
    m_versions = std::move(next.m_versions);
    m_fileCounts = std::move(next.m_fileCounts);
    m_gaps = std::move(next.m_gaps);
    return true;
}

ArchiveIndex ArchiveIndex::fromData(std::uint32_t crc, const std::vector<std::uint8_t>& digest,
                                    Buffer& data, const CacheLimits& limits) {
    ArchiveIndex index;
    index.m_crc = crc;
    index.m_digest = digest;
    index.m_maxGroup = -1;
    // The result is dropped on purpose: a failure shows as empty() on the returned record, as does
    // an index that lists no groups.
    static_cast<void>(index.decode(data, false, limits));
    return index;
}

void ArchiveIndex::clear() {
    *this = ArchiveIndex{};
}

// digest is taken by value, so clear cannot wipe it even if the caller passes this record's own
// digest().
void ArchiveIndex::expect(std::uint32_t crc, std::vector<std::uint8_t> digest,
                          std::int32_t revision) {
    clear();
    m_crc = crc;
    m_digest = std::move(digest);
    m_revision = revision;
}

// clear has to come first, as it also resets m_single. The tables stay empty, so groupVersion,
// groupCrc and listedFileCount answer for any group id, while hasFile gives false and getFileCount
// 0.
void ArchiveIndex::makeSingle(std::uint32_t crc, std::int32_t revision) {
    clear();
    m_single = true;
    m_crc = crc;
    m_revision = revision;
    m_listedCount = 1;
}

std::int32_t ArchiveIndex::groupVersion(std::int32_t group) const {
    if (m_single) return m_revision;
    return inTables(group) ? m_versions[group] : -1;
}

// In tables filled by decode, an unlisted id below the maximum gives 0 and only an id outside
// gives -1, so use isListed to test for presence.
std::int32_t ArchiveIndex::groupCrc(std::int32_t group) const {
    if (m_single) return static_cast<std::int32_t>(m_crc);
    return inTables(group) ? static_cast<std::int32_t>(m_crcs[group]) : -1;
}

std::uint32_t ArchiveIndex::listedFileCount(std::int32_t group) const {
    if (m_single) return 1;
    return inTables(group) ? m_fileCounts[group] : 0;
}

std::uint32_t ArchiveIndex::getFileCount(std::int32_t group) const {
    if (!inTables(group)) return 0;
    // Listed and missing ids together make up the range: files 0, 1, 4 and 6 have 4 listed and 3
    // missing, so 7.
    return std::uint32_t{m_fileCounts[group]} + static_cast<std::uint32_t>(m_gaps[group].size());
}

// The group must be inside the tables; callers check that first. The gaps are sorted, so the index
// of the first one not below file is the number missing below it: with gaps 2, 3 and 5, file 4
// gives 2.
std::uint32_t ArchiveIndex::missingBelow(std::int32_t group, std::int32_t file) const {
    const std::vector<Gap>& gaps = m_gaps[group];
    const auto at =
        std::lower_bound(gaps.begin(), gaps.end(), file,
                         [](const Gap& gap, std::int32_t id) { return gap.first < id; });
    return static_cast<std::uint32_t>(at - gaps.begin());
}

bool ArchiveIndex::hasFile(std::int32_t group, std::int32_t file) const {
    if (!inTables(group) || m_versions[group] == -1 || file < 0) return false;
    if (static_cast<std::uint32_t>(file) >= getFileCount(group)) return false;
    const std::vector<Gap>& gaps = m_gaps[group];
    const std::uint32_t below = missingBelow(group, file);
    // For a missing id the search stops on its own gap, so a match here means the file is not
    // listed.
    return below == gaps.size() || gaps[below].first != file;
}

// With files 0, 1, 4 and 6, file 4 has two ids missing below it and gives 2. Missing file 5 gives
// 3, the same as file 6, so check hasFile first when the id may not be listed.
std::uint32_t ArchiveIndex::fileOrdinal(std::int32_t group, std::int32_t file) const {
    if (!inTables(group) || file < 0) return static_cast<std::uint32_t>(file);
    return static_cast<std::uint32_t>(file) - missingBelow(group, file);
}

const CacheResult& ArchiveIndex::getGroupIdByHash(std::int32_t& id, std::int32_t nameHash) {
    static const auto mainHash = static_cast<std::int32_t>(archiveNameHash("main"));
    // Answered from the id noted by decode, without building the name table.
    if (nameHash == mainHash && m_mainGroup != -1) {
        id = m_mainGroup;
        return CacheResult::Ready;
    }
    if (m_nameTable.empty() && !m_nameHashes.empty()) {
        m_nameTable.reserve(m_groupIds.size());
        for (const std::int32_t group : m_groupIds)
            m_nameTable.emplace_back(m_nameHashes[group], group);
        // The ids go in ascending and the sort is stable, so for groups with the same hash the
        // search below finds the lowest id. Sort and search must both compare the hashes as signed
        // values.
        std::stable_sort(m_nameTable.begin(), m_nameTable.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const auto at = std::lower_bound(m_nameTable.begin(), m_nameTable.end(), nameHash,
                                     [](const std::pair<std::int32_t, std::int32_t>& entry,
                                        std::int32_t hash) { return entry.first < hash; });
    // id is left unchanged when the name is unknown, as it is for an index without names, where
    // the table stays empty.
    if (at == m_nameTable.end() || at->first != nameHash) return CacheResult::NotFound;
    id = at->second;
    return CacheResult::Ready;
}

}  // namespace mrth::tarnwick
