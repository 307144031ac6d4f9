#pragma once
// Archive index records of the cache worker path (ArchiveIndex), and the
// count reader shared with Archive::decodeIndex.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/cache/CacheLimits.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class Archive;

// A count or id delta of an index: for protocol 7, four bytes with bit 31
// cleared when the next byte is 0x80 or above; otherwise two bytes. A read
// past the end gives 0 and sets the buffer's overrun flag.
[[nodiscard]] std::uint32_t readGroupCount(Buffer& buffer, std::int32_t protocol);

// Reads count delta-coded ids that must increase strictly and stay below
// limit. False on a short read, a repeat or decrease, or an id at the limit;
// the count is checked against the bytes left before anything is sized.
template <class Id>
[[nodiscard]] bool readIncreasingIds(Buffer& in, std::int32_t protocol, std::uint32_t count,
                                     std::uint32_t limit, std::vector<Id>& ids) {
    constexpr std::uint64_t MinCountBytes = 2;
    ids.clear();
    if (count > in.remaining() / MinCountBytes || count > limit) return false;
    ids.reserve(count);
    std::uint32_t id = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t next = id + readGroupCount(in, protocol);  // 32-bit wrap
        if (in.hasOverrun() || next >= limit || (i > 0 && next <= id)) return false;
        ids.push_back(static_cast<Id>(next));
        id = next;
    }
    return true;
}

// The worker's decoded form of one archive index (protocol 7 only), or a
// single-group record that stands for one group (the archive's own index in
// the worker's lookups). Tables are indexed by group id up to maxGroup().
// Used by one thread at a time; the name table is built on the first name
// lookup.
class ArchiveIndex {
public:
    using Digest = std::array<std::uint8_t, 64>;
    // A missing file id and the number of missing ids below it.
    using Gap = std::pair<std::int32_t, std::uint16_t>;

    static constexpr std::uint8_t AcceptedProtocol = 7;
    static constexpr std::uint8_t FlagNames = 1;
    static constexpr std::uint8_t FlagDigests = 2;
    static constexpr std::uint8_t FlagSizes = 4;
    static constexpr std::uint8_t FlagExtra = 8;

    // Fills the record from decoded index data (from offset 0 to the readable
    // end). False leaves the record as it was: a protocol other than 7, with
    // checkRevision a revision other than revision(), or data that are cut,
    // list ids that do not increase, or pass the limits.
    [[nodiscard]] bool decode(Buffer& data, bool checkRevision, const CacheLimits& limits = {});

    // A record with crc and digest (empty, or 64 bytes) whose tables come
    // from data without the revision check; tables stay empty when the data
    // do not decode.
    [[nodiscard]] static ArchiveIndex fromData(std::uint32_t crc,
                                               const std::vector<std::uint8_t>& digest,
                                               Buffer& data, const CacheLimits& limits = {});

    // The record of a loaded archive of the cache-download client: its
    // revision, its listed groups with their name hashes, CRCs and versions
    // (-1 for ids it does not list) and their listed file ids with the gaps.
    // False, with out unchanged, for an archive without groups or a group of
    // more listed files than a record keeps.
    [[nodiscard]] static bool fromArchive(const Archive& archive, ArchiveIndex& out);

    // Empties the record: no group, not single.
    void clear();
    // Empties the record and gives it the CRC, digest and revision a master
    // index names: decode with the revision check then takes that revision only.
    void expect(std::uint32_t crc, std::vector<std::uint8_t> digest, std::int32_t revision);
    // Makes the record stand for one group with this CRC and version.
    void makeSingle(std::uint32_t crc, std::int32_t revision);

    [[nodiscard]] bool hasFile(std::int32_t group, std::int32_t file) const;
    // The file id range of a group (last id + 1); 0 outside the tables.
    [[nodiscard]] std::uint32_t getFileCount(std::int32_t group) const;
    // The file's position among the group's listed files.
    [[nodiscard]] std::uint32_t fileOrdinal(std::int32_t group, std::int32_t file) const;
    [[nodiscard]] const CacheResult& getGroupIdByHash(std::int32_t& id, std::int32_t nameHash);

    // The group's version and CRC as this record gives them: a single record
    // its own; otherwise the tables', -1 for a group outside them.
    [[nodiscard]] std::int32_t groupVersion(std::int32_t group) const;
    [[nodiscard]] std::int32_t groupCrc(std::int32_t group) const;
    // Listed files of a group (a single record: 1); 0 outside the tables.
    [[nodiscard]] std::uint32_t listedFileCount(std::int32_t group) const;
    [[nodiscard]] bool isListed(std::int32_t group) const { return groupVersion(group) != -1; }

    [[nodiscard]] bool empty() const { return !m_single && m_groupIds.empty(); }
    [[nodiscard]] bool single() const { return m_single; }
    [[nodiscard]] std::uint32_t crc() const { return m_crc; }
    [[nodiscard]] const std::vector<std::uint8_t>& digest() const { return m_digest; }
    [[nodiscard]] std::int32_t revision() const { return m_revision; }
    [[nodiscard]] std::uint32_t listedCount() const { return m_listedCount; }
    [[nodiscard]] std::int32_t maxGroup() const { return m_maxGroup; }
    [[nodiscard]] std::int32_t mainGroup() const { return m_mainGroup; }
    [[nodiscard]] std::int32_t totalSize() const { return m_totalSize; }
    [[nodiscard]] const std::vector<std::int32_t>& groupIds() const { return m_groupIds; }
    [[nodiscard]] const std::vector<std::uint32_t>& crcs() const { return m_crcs; }
    [[nodiscard]] const std::vector<std::int32_t>& versions() const { return m_versions; }
    [[nodiscard]] const std::vector<std::uint16_t>& fileCounts() const { return m_fileCounts; }
    [[nodiscard]] const std::vector<std::int32_t>& nameHashes() const { return m_nameHashes; }
    [[nodiscard]] const std::vector<Digest>& groupDigests() const { return m_groupDigests; }
    [[nodiscard]] const std::vector<std::vector<Gap>>& gaps() const { return m_gaps; }

private:
    bool inTables(std::int32_t group) const {
        return group >= 0 && group <= m_maxGroup &&
               static_cast<std::size_t>(group) < m_versions.size();
    }
    std::uint32_t missingBelow(std::int32_t group, std::int32_t file) const;

    std::uint32_t m_crc = 0;
    std::vector<std::uint8_t> m_digest;
    std::int32_t m_revision = 0;
    bool m_single = false;
    std::uint32_t m_listedCount = 0;
    std::vector<std::int32_t> m_groupIds;
    std::vector<std::int32_t> m_nameHashes;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_nameTable;  // (hash, id) by hash
    std::int32_t m_mainGroup = -1;
    std::int32_t m_maxGroup = -1;
    std::int32_t m_totalSize = 0;
    std::vector<std::uint32_t> m_crcs;
    std::vector<Digest> m_groupDigests;
    std::vector<std::int32_t> m_versions;
    std::vector<std::uint16_t> m_fileCounts;
    std::vector<std::vector<Gap>> m_gaps;
};

}  // namespace mrth::tarnwick
