/*
 * Opens sample archives from memory through the client's own Archive class and copies single files
 * out of them. The constructor does all the loading, so archive() is just a lookup, and the one
 * provider it fills serves every archive.
 */
#include "cachebuilder/SampleCacheArchives.h"

#include <algorithm>

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {

SampleCacheArchives::SampleCacheArchives(const SampleCache& cache,
                                         const std::vector<std::int32_t>& ids) {
    for (const SampleArchive& source : cache.archives) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), source.id) == ids.end()) continue;
        auto archive =
            std::make_unique<tarnwick::Archive>(m_provider, source.id, tarnwick::ArchiveOptions{});
        m_provider.attach(*archive);
        for (const auto& [group, container] : source.groups)
            m_provider.storeLocally(source.id, group, container);
        auto index = MakeBuffer(source.indexContainer);
        // An archive whose index does not decode is dropped here, so archive() answers null for
        // its id.
        if (archive->decodeIndex(*index)) m_archives[source.id] = std::move(archive);
    }
}

tarnwick::Archive* SampleCacheArchives::archive(std::int32_t id) {
    const auto found = m_archives.find(id);
    return found != m_archives.end() ? found->second.get() : nullptr;
}

bool ReadArchiveFile(tarnwick::Archive& archive, std::int32_t group, std::int32_t file,
                     std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<tarnwick::Buffer> buffer;
    if (archive.getFile(buffer, group, file, nullptr, true) != tarnwick::CacheResult::Ready)
        return false;
    // Copies from the buffer's position, not its beginning, so that just the unread part is taken.
    const std::uint8_t* start = buffer->data() + buffer->position();
    bytes.assign(start, start + buffer->remaining());
    return true;
}

}  // namespace mrth::test
