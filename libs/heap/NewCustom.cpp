/*
 * Routes global new and delete to the program's heap and sets up the process before ordinary
 * static initialisers run. The new forms go through Allocate or AllocateAligned, which end in
 * StopOnFailedAllocation when the allocator stack gives null. The delete forms all end in
 * AllocatorStack::Delete, which gets nothing but the address. A start-up object records the main
 * thread and installs the crash handler.
 */
#include "heap/NewCustom.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "core/CrashHandler.h"
#include "core/Report.h"
#include "core/ThreadRecord.h"
#include "heap/AllocatorStack.h"

namespace mrth {

void StopOnFailedAllocation(std::uint64_t size, std::uint64_t alignment) {
    ReportAssert("pMem", "libs/heap/NewCustom", 105, 0,
                 "Failed to allocate %llu bytes with alignment %llu",
                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
    StopProgram();
}

namespace {

// Raises smaller requests to the default, so 8 becomes 16 while 64 stays 64.
std::uint64_t AlignmentOf(std::align_val_t alignment) {
    const auto value = static_cast<std::uint64_t>(alignment);
    return value < DefaultAllocationAlignment ? DefaultAllocationAlignment : value;
}

void ExitStep() {
    CrashHandler::Uninstall();
}

// The allocator stack and its run-time proxy are constinit, ready before
// this runs; the crash handler is installed with them.
struct HeapStartup {
    HeapStartup() {
        // Exit steps run in reverse order of registration. Registered this early, the step runs
        // after the destructors of statics built later, so the crash handler still covers those.
        std::atexit(&ExitStep);
        SetMainThreadId(CurrentThreadId());
        CrashHandler::Install();
    }
};

// Runs before ordinary static initialisers: the thread that runs static
// initialisation is the main thread.
__attribute__((init_priority(101))) HeapStartup s_heapStartup;

}  // namespace
}  // namespace mrth

// Named by the core's link options so every program links this file.
extern "C" {
extern const int mrth_heap_link_anchor;
const int mrth_heap_link_anchor = 0;
}

// Global allocation goes to the program's heap, so standard containers do too.
void* operator new(std::size_t size) { return mrth::Allocate(size); }
void* operator new[](std::size_t size) { return mrth::Allocate(size); }
// The nothrow forms do not report failure by null either: Allocate stops the program first, so a
// caller's null check never sees a failed allocation.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return mrth::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return mrth::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return mrth::AllocateAligned(size, mrth::AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return mrth::AllocateAligned(size, mrth::AlignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return mrth::AllocateAligned(size, mrth::AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return mrth::AllocateAligned(size, mrth::AlignmentOf(alignment));
}

// Size and alignment are dropped on the way here, so the allocator stack must find out from the
// address alone how the block was made. A new overload of delete has to end here as well, or its
// blocks would go to another heap.
void operator delete(void* block) noexcept { mrth::AllocatorStack::Delete(block); }
void operator delete[](void* block) noexcept { mrth::AllocatorStack::Delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete(void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { operator delete(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    operator delete(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    operator delete(block);
}
