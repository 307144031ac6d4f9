// Decoding an archive index into the archive's tables.
#include <vector>

#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

// From protocol 7 on, the top bit of the first byte, peeked without moving the position, selects a
// 4-byte count with that bit masked off. 80 01 00 00 gives 65536, while 01 2C is a 2-byte 300.
std::uint32_t readGroupCount(Buffer& buffer, std::int32_t protocol) {
    if (protocol >= 7 && buffer.remaining() > 0 && buffer.data()[buffer.position()] >= 0x80) {
        return static_cast<std::uint32_t>(buffer.readInt()) & 0x7FFFFFFFu;
    }
    return static_cast<std::uint32_t>(ReadU16BE(buffer));
}

// Reads the index as a series of columns over the same group ids, so the order of the loops is the
// format's order. The group tables are replaced only at the end, but m_indexCrc, m_protocol and
// m_revision may already have changed when it fails.
bool Archive::decodeIndex(Buffer& buffer) {
    // Taken over the packed bytes from offset 0, whatever the buffer's position.
    m_indexCrc = Crc32(buffer.data(), buffer.readableEnd());

    std::shared_ptr<Buffer> decoded;
    const std::uint64_t start = buffer.position();
    if (start > buffer.readableEnd() ||
        Container::decompress(
            std::span<const std::uint8_t>(buffer.data() + start, buffer.readableEnd() - start),
            m_limits, decoded) != ContainerStatus::Ok) {
        m_protocol = UndecodableIndex;
        return false;
    }
    Buffer& in = *decoded;
    in.setPosition(0);

    const int protocol = in.readUnsignedByte();
    if (in.hasOverrun() || protocol < 5 || protocol > 7) return false;
    m_protocol = protocol;
    // Protocol 5 carries no revision field.
    m_revision = protocol >= 6 ? in.readInt() : 0;
    const int flags = in.readUnsignedByte();
    if (in.hasOverrun()) return false;
    if (flags > 1) {
        m_protocol = UnknownIndexFlags;
        return false;
    }
    const bool named = flags == 1;

    // Everything is built aside and kept only when the whole index reads:
    // a cut or hostile index leaves the archive's tables empty.
    const std::uint32_t listed = readGroupCount(in, protocol);
    std::vector<std::uint32_t> groupIds;
    if (in.hasOverrun() || !readIncreasingIds(in, protocol, listed, m_limits.maxGroupsPerArchive, groupIds)) {
        return false;
    }
    // Ids increase, so the last one sizes the table: 0, 3 and 4 give five slots, with 1 and 2 left
    // at their defaults.
    std::vector<ArchiveGroup> groups(listed == 0 ? 0 : groupIds.back() + 1);

    std::vector<NameIndex::Entry> groupNames;
    if (named) {
        // A hash takes 4 bytes, so the count is checked against the bytes left before memory is
        // reserved for it.
        if (listed > in.remaining() / 4) return false;
        groupNames.reserve(listed);
        for (const std::uint32_t id : groupIds) {
            groups[id].m_nameHash = static_cast<std::uint32_t>(in.readInt());
            groupNames.emplace_back(groups[id].m_nameHash, id);
        }
    }
    for (const std::uint32_t id : groupIds)
        groups[id].m_crc = static_cast<std::uint32_t>(in.readInt());
    for (const std::uint32_t id : groupIds) groups[id].m_version = in.readInt();
    std::vector<std::uint32_t> fileCounts(listed);
    for (std::uint32_t& count : fileCounts)
        count = static_cast<std::uint32_t>(ReadU16BE(in));
    // The counts steer the reads below, so an overrun has to be caught first.
    if (in.hasOverrun()) return false;

    std::uint64_t fileSlots = 0;
    std::vector<std::uint32_t> fileIds;
    // File name hashes follow the id lists of all groups, so a named index must remember each list
    // until then.
    std::vector<std::vector<std::uint32_t>> listedFiles(named ? listed : 0);
    for (std::uint32_t i = 0; i < listed; ++i) {
        ArchiveGroup& group = groups[groupIds[i]];
        if (!readIncreasingIds(in, protocol, fileCounts[i], m_limits.maxFilesPerGroup, fileIds)) return false;
        // Widened to 64 bits so that adding 1 cannot wrap.
        const std::uint64_t tableLength = fileIds.empty() ? 0 : fileIds.back() + std::uint64_t{1};
        fileSlots += tableLength;
        // Tables are sized by highest id, not by count: a lone file 50000 costs 50001 slots. The
        // running total is therefore checked before each resize.
        if (fileSlots > m_limits.maxFileSlotsPerArchive) return false;
        group.m_files.resize(tableLength);
        // A start of 0 marks the slot as listed; unpacking skips slots at -1.
        for (const std::uint32_t fileId : fileIds) group.m_files[fileId].m_start = 0;
        group.m_presentFiles = fileCounts[i];
        if (named) listedFiles[i] = fileIds;
    }

    if (named) {
        std::vector<NameIndex::Entry> fileNames;
        for (std::uint32_t i = 0; i < listed; ++i) {
            ArchiveGroup& group = groups[groupIds[i]];
            if (listedFiles[i].size() > in.remaining() / 4) return false;
            fileNames.clear();
            for (const std::uint32_t fileId : listedFiles[i]) {
                group.m_files[fileId].m_nameHash = static_cast<std::uint32_t>(in.readInt());
                fileNames.emplace_back(group.m_files[fileId].m_nameHash, fileId);
            }
            group.m_fileNames.assign(fileNames);
        }
    }
    // Last check before the move, so hashes read past the end are not kept.
    if (in.hasOverrun()) return false;

    m_groups = std::move(groups);
    m_groupNames.assign(std::move(groupNames));
    return true;
}

}  // namespace mrth::tarnwick
