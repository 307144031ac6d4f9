// The worker record of an archive of the cache-download client, for the
// archive adapter.
#include <limits>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"

namespace mrth::tarnwick {

// Builds the record in next and moves it into out only at the end, so a false answer leaves out as
// it was. False means no group is listed, the table exceeds the 32-bit id range, or a group's
// counts do not fit.
bool ArchiveIndex::fromArchive(const Archive& archive, ArchiveIndex& out) {
    const std::uint64_t tableSize = archive.groupCount();
    if (tableSize == 0 ||
        tableSize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    ArchiveIndex next;
    next.m_crc = archive.indexCrc();
    next.m_revision = archive.revision();
    next.m_crcs.assign(tableSize, 0);
    next.m_versions.assign(tableSize, -1);
    next.m_fileCounts.assign(tableSize, 0);
    next.m_gaps.assign(tableSize, {});
    const auto mainHash = archiveNameHash("main");
    bool named = false;
    for (std::uint64_t id = 0; id < tableSize; ++id) {
        const auto groupId = static_cast<std::int32_t>(id);
        const ArchiveGroup& group = *archive.group(groupId);
        // Version -1 marks an id that is not listed. Its slot keeps the values assigned above, so
        // the tables stay indexed by group id.
        if (group.m_version == -1) continue;
        next.m_groupIds.push_back(groupId);
        next.m_crcs[id] = group.m_crc;
        next.m_versions[id] = group.m_version;
        named = named || group.m_nameHash != 0;

        // The file id range ends at the last listed id.
        std::size_t end = group.m_files.size();
        while (end > 0 && group.m_files[end - 1].m_start == -1) --end;
        std::uint32_t listed = 0;
        std::vector<Gap>& gaps = next.m_gaps[id];
        for (std::size_t file = 0; file < end; ++file) {
            if (group.m_files[file].m_start != -1) {
                ++listed;
            } else {
                // Each gap pairs a missing file id with the number of gaps before it. Files 0, 2
                // and 5 give end = 6, gaps (1, 0), (3, 1), (4, 2) and listed = 3.
                gaps.emplace_back(static_cast<std::int32_t>(file),
                                  static_cast<std::uint16_t>(gaps.size()));
            }
        }
        // Records keep file counts in 16 bits.
        if (listed > 0xFFFF || gaps.size() > 0xFFFF) return false;
        next.m_fileCounts[id] = static_cast<std::uint16_t>(listed);
    }
    if (next.m_groupIds.empty()) return false;
    next.m_listedCount = static_cast<std::uint32_t>(next.m_groupIds.size());
    // Ids were pushed in ascending order, so the last is the greatest.
    next.m_maxGroup = next.m_groupIds.back();
    // Tables end at the last listed group, as a decoded record's do.
    const auto size = static_cast<std::size_t>(next.m_maxGroup) + 1;
    next.m_crcs.resize(size);
    next.m_versions.resize(size);
    next.m_fileCounts.resize(size);
    next.m_gaps.resize(size);
    // Without a single non-zero name hash the record carries no name table, and m_mainGroup keeps
    // its default.
    if (named) {
        next.m_nameHashes.assign(size, 0);
        for (const std::int32_t id : next.m_groupIds) {
            const std::uint32_t hash = archive.group(id)->m_nameHash;
            next.m_nameHashes[id] = static_cast<std::int32_t>(hash);
            // Compared unsigned, before the sign cast matters. If several groups match, the
            // highest id wins.
            if (hash == mainHash) next.m_mainGroup = id;
        }
    }
    out = std::move(next);
    return true;
}

}  // namespace mrth::tarnwick
