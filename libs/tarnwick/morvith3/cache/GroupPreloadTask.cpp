/*
 * Walks the entries of a source from the start on each poll, with one state byte per entry
 * deciding whether to skip it, count it down or read it. An entry is finished once its item is
 * decoded and registered with the owner; until then it keeps a state that brings it back on a
 * later poll. When finished and absent entries together reach the count, the owner is told and the
 * state bytes are freed.
 */
#include "tarnwick/morvith3/cache/GroupPreloadTask.h"

#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/PreloadOwner.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

GroupPreloadTask::GroupPreloadTask(FileSource& source, std::int32_t count)
    : m_source(&source), m_count(count < 0 ? 0 : count) {}

// The index pointer is asked for anew on each unfinished poll, so none is carried over from an
// earlier one.
const CacheResult* GroupPreloadTask::checkIndex() {
    m_index = nullptr;
    const CacheResult& result =
        m_source->worker().getPreloadIndex(m_index, m_source->sourceArchive().descriptor);
    if (result != CacheResult::Ready || m_index == nullptr) return &result;
    return nullptr;
}

const CacheResult& GroupPreloadTask::poll() {
    if (m_state == Complete) return CacheResult::Ready;
    if (m_state == NotStarted) {
        m_items.resize(static_cast<std::size_t>(m_count));
        // Stopping here leaves the state at NotStarted, so the next poll runs this setup again;
        // the resize before it then changes nothing.
        if (const CacheResult* stop = checkIndex()) return *stop;
        m_fileStates.assign(static_cast<std::size_t>(m_count), Absent);
        for (std::int32_t i = 0; i < m_count; ++i) {
            if (m_index->hasFile(m_source->groupOf(i), m_source->fileOf(i))) {
                m_fileStates[static_cast<std::size_t>(i)] = ToFetch;
            } else {
                // Counted in countDone, as no fetch will ever finish this entry and the group
                // could not complete otherwise.
                ++m_extra;
            }
        }
        m_state = Fetching;
    } else if (const CacheResult* stop = checkIndex()) {
        return *stop;
    }

    std::int32_t reads = 0;
    for (std::int32_t i = 0; i < m_count && m_limit > 0 && reads < m_limit; ++i) {
        std::uint8_t& state = m_fileStates[static_cast<std::size_t>(i)];
        const std::uint8_t kind = state & KindMask;
        if (kind == Absent || kind == Done) continue;
        // Sitting out a poll uses up no read, so waiting entries do not hold back those behind
        // them. The count is not zero here, so the decrement cannot reach the kind bits.
        if (kind == Waiting && (state & CountdownMask) != 0) {
            --state;
            continue;
        }
        ++reads;
        if (!fetch(i)) return CacheResult::Pending;
    }

    if (countDone() < m_count) return CacheResult::Pending;
    m_source->owner().groupComplete(m_source->groupDescriptor().group);
    m_state = Complete;
    m_fileStates.clear();
    m_fileStates.shrink_to_fit();
    return CacheResult::Ready;
}

bool GroupPreloadTask::fetch(std::int32_t index) {
    std::uint8_t& state = m_fileStates[static_cast<std::size_t>(index)];
    std::shared_ptr<Buffer> file;
    if (m_source->readFile(file, index) != CacheResult::Ready || !file) {
        // With a delay of 10 the byte becomes 0x8A; ten polls bring it down to 0x80 and the
        // eleventh reads the file again.
        state = static_cast<std::uint8_t>(Waiting | (m_retryDelay & CountdownMask));
        return true;
    }
    std::shared_ptr<PreloadItem> item = m_source->owner().createItem();
    if (!item) return false;
    // A false return leaves the state byte as it was and drops the item, so a later poll reads the
    // file and decodes into a new item.
    if (item->decode(*file) == CacheResult::Pending) return false;
    if (m_source->owner().registerItem(m_source->groupOf(index), index, item) != CacheResult::Ready)
        return false;
    m_items[static_cast<std::size_t>(index)] = std::move(item);
    ++m_done;
    state = Done;
    return true;
}

const CacheResult& GroupPreloadTask::entry(std::int32_t index,
                                           std::shared_ptr<PreloadItem>& out) const {
    out.reset();
    if (index < 0 || index >= m_count) return CacheResult::NotFound;
    if (m_state == NotStarted) return CacheResult::Pending;
    out = m_items[static_cast<std::size_t>(index)];
    return m_state == Complete ? CacheResult::Ready : CacheResult::Pending;
}

}  // namespace mrth::tarnwick
