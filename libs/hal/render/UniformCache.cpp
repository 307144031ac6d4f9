/*
 * Filters out uniform values that repeat the last one stored for their location. The setters turn
 * their input into raw 32-bit words, take the optional lock and call Store, which compares and
 * updates one block of the map. A true result tells the caller that the value changed.
 */
#include "hal/render/UniformCache.h"

#include <algorithm>
#include <cstring>

#include "heap/OptionalLock.h"

namespace mrth::render {

void UniformCache::Clear() {
    const OptionalLock lock(m_mutex, m_threadSafe);
    m_blocks.clear();
}

std::size_t UniformCache::BlockCount() const {
    const OptionalLock lock(m_mutex, m_threadSafe);
    return m_blocks.size();
}

// The caller holds the lock and passes at most BlockWords words. A new block starts as zeros, so a
// first value of zero returns false. Words past count keep their old content.
bool UniformCache::Store(std::int64_t key, const std::uint32_t* words, std::uint32_t count) {
    Block& block = m_blocks.try_emplace(key, Block{}).first->second;
    const std::size_t bytes = std::size_t{count} * sizeof(std::uint32_t);
    // Words, not floats: a NaN that did not change is no change either.
    if (std::memcmp(block.data(), words, bytes) == 0) return false;
    std::memcpy(block.data(), words, bytes);
    return true;
}

bool UniformCache::SetInt(std::int32_t location, std::int32_t value) {
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    const OptionalLock lock(m_mutex, m_threadSafe);
    return Store(location, &word, 1);
}

bool UniformCache::SetVec4(std::int32_t location, const float value[4]) {
    std::uint32_t words[4];
    std::memcpy(words, value, sizeof(words));
    const OptionalLock lock(m_mutex, m_threadSafe);
    return Store(location, words, 4);
}

bool UniformCache::SetArray(std::int32_t location, std::uint32_t wordCount, const void* words) {
    const auto* const bytes = static_cast<const std::uint8_t*>(words);
    const OptionalLock lock(m_mutex, m_threadSafe);
    bool changed = false;
    // With 40 words at location 5, the blocks at keys 5, 6 and 7 receive 16, 16 and 8 words.
    for (std::uint32_t first = 0; first < wordCount; first += BlockWords) {
        std::uint32_t chunk[BlockWords];
        const std::uint32_t count = std::min(BlockWords, wordCount - first);
        std::memcpy(chunk, bytes + std::size_t{first} * sizeof(std::uint32_t),
                    std::size_t{count} * sizeof(std::uint32_t));
        // Every block is compared and stored, also after a change was found.
        changed = Store(std::int64_t{location} + first / BlockWords, chunk, count) || changed;
    }
    return changed;
}

}  // namespace mrth::render
