// Unpacking a group: decipher, decode the container, split into files.
#include <vector>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/GroupCipher.h"
#include "tarnwick/morvith3/cache/GroupFiles.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

const CacheResult& Archive::unpackGroup(ArchiveGroup& group, const XteaKey* key) {
    if (!group.m_packed) return CacheResult::Pending;
    if (group.m_files.empty() || allFilesUnpacked(group)) return CacheResult::Ready;

    Buffer& packed = *group.m_packed;
    packed.setPosition(group.m_packedStart);
    const std::uint64_t length = packed.readableEnd();
    if (group.m_packedStart > length) return CacheResult::NotFound;
    const std::span<std::uint8_t> whole(packed.data(), length);

    bool decipheredInPlace = false;
    std::vector<std::uint8_t> privateCopy;
    std::span<const std::uint8_t> container = whole.subspan(group.m_packedStart);
    if (group.m_maybeEnciphered && isXteaKeySet(key)) {
        if (group.m_packed.use_count() == 1) {
            xteaDecipherGroup(whole, *key);
            decipheredInPlace = true;
        } else {
            // Others hold these bytes: decipher a copy and leave theirs alone.
            privateCopy.assign(whole.begin(), whole.end());
            xteaDecipherGroup(privateCopy, *key);
            container = std::span<const std::uint8_t>(privateCopy).subspan(group.m_packedStart);
        }
    }

    if (!decodeGroup(group, container)) {
        // A wrong or stale key must not destroy the packed data: XTEA is
        // invertible, so put the bytes back and keep the group enciphered
        // for the next try with another key.
        if (decipheredInPlace) xteaEncipherGroup(whole, *key);
        if (!group.m_unpackFailureLogged) {
            group.m_unpackFailureLogged = true;
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "Archive %d: group %d cannot be unpacked%s", m_archiveId,
                                       static_cast<std::int32_t>(&group - m_groups.data()),
                                       isXteaKeySet(key) ? " under the key given" : "");
        }
        return CacheResult::NotFound;
    }
    if (decipheredInPlace) group.m_maybeEnciphered = false;
    if (m_options.discardPacked) group.m_packed.reset();
    return CacheResult::Ready;
}

bool Archive::decodeGroup(ArchiveGroup& group, std::span<const std::uint8_t> container) {
    std::shared_ptr<Buffer> decoded;
    if (Container::decompress(container, m_limits, decoded) != ContainerStatus::Ok) return false;

    if (group.m_presentFiles < 2) {
        // The decoded data are the one file: it sits in the last slot, which
        // is always listed.
        ArchiveFile& file = group.m_files.back();
        decoded->setPosition(0);
        file.m_start = 0;
        file.m_buffer = std::move(decoded);
        return true;
    }

    std::vector<std::shared_ptr<Buffer>> files;
    if (!GroupFiles::split(decoded, group.m_presentFiles, files)) return false;
    std::size_t next = 0;
    for (ArchiveFile& file : group.m_files) {
        if (file.m_start == -1) continue;
        file.m_start = 0;
        file.m_buffer = std::move(files[next++]);
    }
    return true;
}

}  // namespace mrth::tarnwick
