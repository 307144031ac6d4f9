/*
 * Serves allocations from the C heap and treats a refused request as fatal: both allocation paths
 * end in ReportFailure, so callers never receive null. Blocks from either path go back through
 * std::free. The only state is the switch that decides whether call stacks are captured.
 */
#include "systemheap/CRTHeapAllocatorProxy.h"

#include <malloc.h>

#include <cstdlib>

#include "core/CallStackCapture.h"
#include "core/Report.h"

namespace mrth {
namespace {

constexpr const char* SourceFile = "libs/systemheap/CRTHeapAllocatorProxy";
constexpr std::uint64_t MinimumAlignment = 16;

[[noreturn]] void ReportFailure(unsigned line, std::uint64_t size) {
    ReportAssert("mem != nullptr", SourceFile, line, 0, "Failed to allocate %zu bytes",
                 static_cast<std::size_t>(size));
    StopProgram();
}

}  // namespace

void* CRTHeapAllocatorProxy::Allocate(std::uint64_t size, std::uint32_t, std::uint32_t) {
    // malloc(0) may return null without having failed; asking for 1 byte makes null mean failure
    // only.
    void* mem = std::malloc(size == 0 ? 1 : size);
    if (mem == nullptr) ReportFailure(30, size);
    return mem;
}

void* CRTHeapAllocatorProxy::AllocateAligned(std::uint64_t size, std::uint32_t,
                                             std::uint64_t alignment, std::uint32_t) {
    // posix_memalign wants a power of two that is a multiple of the pointer
    // size; ASan also refuses sizes off the alignment for aligned_alloc.
    if (alignment < MinimumAlignment) alignment = MinimumAlignment;
    void* mem = nullptr;
    // An invalid alignment such as 24 also fails here and is reported as a failed allocation. The
    // pointer is reset because its value after an error is not dependable.
    if (::posix_memalign(&mem, alignment, size == 0 ? 1 : size) != 0) mem = nullptr;
    if (mem == nullptr) ReportFailure(37, size);
    return mem;
}

void CRTHeapAllocatorProxy::Free(void* block, std::uint32_t) { std::free(block); }

// Memory from posix_memalign is released with plain free, so both functions can do the same.
void CRTHeapAllocatorProxy::FreeAligned(void* block, std::uint32_t) { std::free(block); }

std::uint64_t CRTHeapAllocatorProxy::UsableSize(const void* block) {
    return block == nullptr ? 0 : ::malloc_usable_size(const_cast<void*>(block));
}

// buffer needs room for CallstackFrames entries; with capture off they are all set to null.
void CRTHeapAllocatorProxy::CaptureCallstack(void** buffer, std::uint32_t skip) {
    if (buffer == nullptr) return;
    if (m_captureEnabled) {
        CaptureStackBackTrace(skip, CallstackFrames, buffer);
    } else {
        for (std::uint32_t i = 0; i < CallstackFrames; ++i) buffer[i] = nullptr;
    }
}

}  // namespace mrth
