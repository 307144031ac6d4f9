#pragma once
// The last value a program was given per uniform location, so that a value
// that did not change never reaches GL. Values are kept in blocks of
// sixteen 32-bit words: one block per plain uniform, one per sixteen words
// of an array (keyed by location + word index / 16).
//
// Guarded by its own mutex when the program is shared between threads.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

namespace mrth::render {

class UniformCache {
public:
    static constexpr std::uint32_t BlockWords = 16;

    explicit UniformCache(bool threadSafe = false) : m_threadSafe(threadSafe) {}

    void SetThreadSafe(bool threadSafe) { m_threadSafe = threadSafe; }
    bool IsThreadSafe() const { return m_threadSafe; }
    void Clear();

    // Each returns whether the value differs from the stored one (and stores
    // it); a location not seen before counts as zeros.
    bool SetInt(std::int32_t location, std::int32_t value);
    bool SetVec4(std::int32_t location, const float value[4]);
    bool SetArray(std::int32_t location, std::uint32_t wordCount, const void* words);

    std::size_t BlockCount() const;

private:
    using Block = std::array<std::uint32_t, BlockWords>;

    // Compares and stores words into the block at key; true when any differed.
    bool Store(std::int64_t key, const std::uint32_t* words, std::uint32_t count);

    bool m_threadSafe;
    mutable std::mutex m_mutex;
    std::map<std::int64_t, Block> m_blocks;
};

}  // namespace mrth::render
