/*
 * Loads all frames of one set together with the skeletons they refer to. tryLoad first asks the
 * two archives for every file and returns null while something is absent, so callers repeat it;
 * only then does load decode. Each skeleton is decoded once per load and shared by its frames.
 */
#include "tarnwick/morvith3/model/AnimFrameSet.h"

#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveGroup.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/Skeleton.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// The span points into the buffer, so the handle must outlive it. A null handle yields an empty
// span.
std::span<const std::uint8_t> bytesOf(const std::shared_ptr<Buffer>& file) {
    if (!file) return {};
    return {file->data() + file->position(), static_cast<std::size_t>(file->remaining())};
}

// The first two bytes, high byte first: 1 and 2 give 258. A shorter file gives -1, which both
// callers reject.
std::int32_t skeletonIdOf(std::span<const std::uint8_t> frame) {
    return frame.size() < 2 ? -1 : frame[0] << 8 | frame[1];
}

// Frame files and skeletons whose refusal has been logged: a refused set is
// asked for again on later ticks.
bool firstRefusalOf(std::int32_t set, std::int32_t file) {
    static std::mutex lock;
    static std::set<std::pair<std::int32_t, std::int32_t>> logged;
    const std::lock_guard guard(lock);
    return logged.emplace(set, file).second;
}

}  // namespace

std::shared_ptr<AnimFrameSet> AnimFrameSet::tryLoad(Archive& frames, Archive& skeletons,
                                                    std::int32_t id) {
    std::vector<std::int32_t> files;
    bool present = frames.getFileIds(files, id) == CacheResult::Ready;
    // Every file is asked for, so one call requests all that is missing.
    for (const std::int32_t file : files) {
        std::shared_ptr<Buffer> frame;
        if (frames.getFile(frame, id, file, nullptr, true) != CacheResult::Ready ||
            bytesOf(frame).empty()) {
            present = false;
            continue;
        }
        const std::int32_t skeletonId = skeletonIdOf(bytesOf(frame));
        std::shared_ptr<Buffer> skeleton;
        // The id is tested first so that -1 is not requested from the archive.
        if (skeletonId < 0 ||
            skeletons.getFile(skeleton, skeletonId, 0, nullptr, true) != CacheResult::Ready ||
            bytesOf(skeleton).empty()) {
            present = false;
        }
    }
    if (!present) return nullptr;
    auto set = std::make_shared<AnimFrameSet>();
    set->m_id = id;
    if (!set->load(frames, skeletons)) return nullptr;
    return set;
}

bool AnimFrameSet::load(Archive& frames, Archive& skeletons) {
    const ArchiveGroup* const group = frames.group(m_id);
    if (m_id < 0 || static_cast<std::uint64_t>(m_id) >= frames.groupCount() || group == nullptr ||
        group->m_version < 0) {
        return false;
    }
    std::vector<std::int32_t> files;
    if (frames.getFileIds(files, m_id) != CacheResult::Ready) return false;
    // Slots are indexed by file id, which relies on the last id being the largest. Ids 0, 2 and 5
    // make six slots, with 1, 3 and 4 left empty.
    m_frames.assign(files.empty() ? 0 : static_cast<std::size_t>(files.back()) + 1, AnimFrame{});
    std::map<std::int32_t, std::shared_ptr<const Skeleton>> decoded;
    std::string error;
    for (const std::int32_t file : files) {
        std::shared_ptr<Buffer> frame;
        if (frames.getFile(frame, m_id, file, nullptr, false) != CacheResult::Ready) return false;
        const std::span<const std::uint8_t> bytes = bytesOf(frame);
        const std::int32_t skeletonId = skeletonIdOf(bytes);
        if (skeletonId < 0) return false;
        auto found = decoded.find(skeletonId);
        if (found == decoded.end()) {
            std::shared_ptr<Buffer> data;
            if (skeletons.getFile(data, skeletonId, 0, nullptr, true) != CacheResult::Ready)
                return false;
            auto skeleton = std::make_shared<Skeleton>();
            if (!skeleton->decode(skeletonId, bytesOf(data), error)) {
                // Skeletons are recorded under set -1, which cannot clash with a frame's entry
                // because negative set ids were turned away above.
                if (firstRefusalOf(-1, skeletonId)) {
                    LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Skeleton %d refused: %s",
                                               skeletonId, error.c_str());
                }
                return false;
            }
            found = decoded.emplace(skeletonId, std::move(skeleton)).first;
        }
        // A refused frame only leaves its own slot empty and the set still loads, whereas a
        // refused skeleton fails the whole set. The order of the two tests matters, since
        // firstRefusalOf records the pair it is asked about.
        if (!m_frames[static_cast<std::size_t>(file)].decode(bytes, found->second, error) &&
            firstRefusalOf(m_id, file)) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Frame %d of set %d refused: %s",
                                       file, m_id, error.c_str());
        }
    }
    return true;
}

}  // namespace mrth::tarnwick
