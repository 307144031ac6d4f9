#pragma once
// A counting heap allocator for sizing the thread heaps' pools: pushed on
// the allocator stack, it forwards every request to the run-time heap and
// counts it by the kind of thread that made it (the thread's name without a
// trailing "-<number>") and by size class, with the peak number of blocks
// of that kind and class alive at once. Its own tables are fixed, so it
// never asks the heap for anything while counting.

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "heap/HeapAllocator.h"

namespace mrth::test {

class RequestCensus final : public HeapAllocator {
public:
    static constexpr std::size_t MaxKinds = 32;
    static constexpr std::size_t KindNameChars = 32;
    // Upper bounds of the size classes (bytes); a last class takes the rest.
    static constexpr std::array<std::uint64_t, 19> ClassLimits = {
        4,   8,    16,   32,   48,   64,    96,    128,   192,   256,
        512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};
    static constexpr std::size_t ClassCount = ClassLimits.size() + 1;

    RequestCensus();
    ~RequestCensus() override;
    RequestCensus(const RequestCensus&) = delete;
    RequestCensus& operator=(const RequestCensus&) = delete;

    void* Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) override;
    void* AllocateAligned(std::uint64_t size, std::uint32_t tag, std::uint64_t alignment,
                          std::uint32_t flags) override;
    void Free(void* block, std::uint32_t flags) override;
    void FreeAligned(void* block, std::uint32_t flags) override;

    struct Counts {
        std::uint64_t requests = 0;
        std::uint64_t alive = 0;
        std::uint64_t peak = 0;
    };
    // The counts of a kind of thread for the class of size (zero for a
    // kind never seen).
    Counts CountsOf(const char* kind, std::uint64_t size) const;

    // One line per kind of thread and size class it used: requests and the
    // peak alive at once.
    void Print(std::FILE* out) const;

private:
    struct Kind {
        char name[KindNameChars] = {};
        std::array<Counts, ClassCount> classes{};
    };
    // A live block: its address, its kind and class (address 0: empty slot).
    struct Entry {
        std::uintptr_t address = 0;
        std::uint16_t kind = 0;
        std::uint16_t sizeClass = 0;
    };

    static std::size_t ClassOf(std::uint64_t size);
    // The calling thread's kind; under m_lock.
    std::uint16_t KindOfThisThread();
    void Note(void* block, std::uint64_t size);
    void Forget(void* block);
    std::size_t SlotOf(std::uintptr_t address) const;

    mutable std::mutex m_lock;
    std::array<Kind, MaxKinds> m_kinds{};
    std::size_t m_kindCount = 0;
    Entry* m_entries = nullptr;  // open addressing, linear probing
    std::size_t m_entryMask = 0;
    std::size_t m_entriesUsed = 0;
    std::uint64_t m_untracked = 0;  // blocks not noted when the table was full
};

}  // namespace mrth::test
