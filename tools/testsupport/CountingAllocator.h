#pragma once
// A heap allocator for tests: forwards to the run-time proxy and counts what
// passes through, or refuses every request. Push it with ScopedAllocator.

#include <atomic>
#include <cstdint>

#include "heap/HeapAllocator.h"

namespace mrth::test {

class CountingAllocator final : public HeapAllocator {
public:
    enum class Mode { Forward, ReturnNull };
    explicit CountingAllocator(Mode mode = Mode::Forward) : m_mode(mode) {}

    // From now on requests larger than bytes answer null, as a heap out of
    // room would; smaller ones still go through.
    void RefuseAbove(std::uint64_t bytes) { m_refuseAbove.store(bytes); }

    void* Allocate(std::uint64_t size, std::uint32_t tag, std::uint32_t flags) override;
    void* AllocateAligned(std::uint64_t size, std::uint32_t tag, std::uint64_t alignment,
                          std::uint32_t flags) override;
    void Free(void* block, std::uint32_t flags) override;
    void FreeAligned(void* block, std::uint32_t flags) override;

    std::uint64_t Allocations() const { return m_allocations.load(); }
    std::uint64_t Frees() const { return m_frees.load(); }
    std::uint64_t BytesRequested() const { return m_bytes.load(); }
    std::uint64_t LargestRequest() const { return m_largest.load(); }
    std::uint64_t LargestAlignment() const { return m_largestAlignment.load(); }

private:
    void Count(std::uint64_t size, std::uint64_t alignment);
    bool Refuses(std::uint64_t size) const;

    Mode m_mode;
    std::atomic<std::uint64_t> m_refuseAbove{UINT64_MAX};
    std::atomic<std::uint64_t> m_allocations{0};
    std::atomic<std::uint64_t> m_frees{0};
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<std::uint64_t> m_largest{0};
    std::atomic<std::uint64_t> m_largestAlignment{0};
};

}  // namespace mrth::test
