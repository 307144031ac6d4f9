#pragma once
// Fetches and decodes every entry of a group preload source through the
// cache worker, a few per poll. Entries the archive's index does not list
// count as done at once; an entry whose file is not ready waits a few polls
// and is asked again, for as long as it takes.
//
// Logic thread; owned by its source.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/FileSource.h"

namespace mrth::tarnwick {

class GroupPreloadTask {
public:
    static constexpr std::int32_t NotStarted = 0;
    static constexpr std::int32_t Fetching = 1;
    static constexpr std::int32_t Complete = 2;
    // File reads per poll.
    static constexpr std::int32_t ReadLimit = 50;
    // Polls a waiting entry sits out before it is asked again (at most 63).
    static constexpr std::uint8_t RetryDelay = 10;

    // Per-entry bytes: the top two bits, and a countdown below for waiting.
    static constexpr std::uint8_t Absent = 0x00;
    static constexpr std::uint8_t ToFetch = 0x40;
    static constexpr std::uint8_t Waiting = 0x80;
    static constexpr std::uint8_t Done = 0xC0;
    static constexpr std::uint8_t KindMask = 0xC0;
    static constexpr std::uint8_t CountdownMask = 0x3F;

    // count entries of source; none are fetched before the first poll.
    GroupPreloadTask(FileSource& source, std::int32_t count);

    const CacheResult& poll();
    bool isComplete() const { return m_state == Complete; }
    std::int32_t countDone() const { return m_done + m_extra; }
    const CacheResult& entry(std::int32_t index, std::shared_ptr<PreloadItem>& out) const;

    std::int32_t state() const { return m_state; }
    std::int32_t count() const { return m_count; }

private:
    // The worker's answer when the index is not there (the poll stops), else null.
    const CacheResult* checkIndex();
    // False when this poll must stop.
    bool fetch(std::int32_t index);

    FileSource* m_source;
    std::int32_t m_state = NotStarted;
    std::int32_t m_limit = ReadLimit;
    std::int32_t m_done = 0;
    std::int32_t m_extra = 0;
    std::int32_t m_count;
    std::vector<std::shared_ptr<PreloadItem>> m_items;
    std::vector<std::uint8_t> m_fileStates;
    std::uint8_t m_retryDelay = RetryDelay;
    ArchiveIndex* m_index = nullptr;
};

}  // namespace mrth::tarnwick
