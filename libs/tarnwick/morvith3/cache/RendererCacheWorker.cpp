/*
 * Answers each archive query at once, without reading the descriptor or keeping any state of its
 * own. Queries with an out parameter set it to null, false or an empty pointer before they return,
 * so a caller that overlooks the result cannot go on with a leftover value. The queries need no
 * order of calls.
 */
#include "tarnwick/morvith3/cache/RendererCacheWorker.h"

namespace mrth::tarnwick {

RendererCacheWorker::RendererCacheWorker(const GameProfile& profile, DornWorkerSettings settings)
    : DornWorkerThread("storename", "binaryUrl1", "httpurl", profile, {}, {}, "",
                       std::move(settings)) {}

RendererCacheWorker::~RendererCacheWorker() = default;

const CacheResult& RendererCacheWorker::checkArchive(const ArchiveDescriptor&) {
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::getIndex(ArchiveIndex*& out, const ArchiveDescriptor&) {
    out = nullptr;
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::getPreloadIndex(ArchiveIndex*& out,
                                                        const ArchiveDescriptor&) {
    out = nullptr;
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::getMasterIndex(const MasterIndex*& out) {
    out = nullptr;
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::isGroupReady(const ArchiveDescriptor&, std::int32_t,
                                                     std::int32_t, std::int32_t, bool) {
    return CacheResult::NotFound;
}

// Clears requested as well, so that the caller does not take the group for one already asked for.
const CacheResult& RendererCacheWorker::groupState(const ArchiveDescriptor&, std::int32_t,
                                                   bool& requested) {
    requested = false;
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::getFile(std::shared_ptr<Buffer>& out,
                                                const ArchiveDescriptor&, std::int32_t,
                                                std::int32_t, std::int32_t, bool, bool, bool) {
    // Gives up this one reference; a Buffer that others still share lives on.
    out.reset();
    return CacheResult::NotFound;
}

const CacheResult& RendererCacheWorker::getGroup(std::shared_ptr<Buffer>& out,
                                                 const ArchiveDescriptor&, std::int32_t,
                                                 std::int32_t, bool, bool) {
    out.reset();
    return CacheResult::NotFound;
}

// The one query here without a CacheResult: false is its fixed answer, whatever the descriptor.
bool RendererCacheWorker::archiveState(const ArchiveDescriptor&) {
    return false;
}

}  // namespace mrth::tarnwick
