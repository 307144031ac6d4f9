/*
 * Collects what one frame needs while it is recorded and takes it back in Reset, which the
 * destructor also runs. Resources and waiters have a lock each, never held together here; the
 * commands, scratch memory, pools and objects have none, so only one thread at a time may use
 * those. Both kinds of drop move references out of the map first and release them once the lock is
 * gone.
 */
#include "hal/render/FrameCommandList.h"

#include <algorithm>
#include <new>

namespace mrth::render {
namespace {

constexpr std::uint64_t FrameMemoryAlignment = 16;

}  // namespace

FrameCommandList::FrameCommandList() {
    m_resources.max_load_factor(1.0f);
    m_objects.max_load_factor(1.0f);
}

FrameCommandList::~FrameCommandList() {
    Abandon();
    Reset();
}

FrameMemory FrameCommandList::Allocate(std::uint64_t size) {
    FrameMemory memory;
    memory.size = size;
    memory.pointer = m_allocator.Allocate(size, FrameMemoryAlignment);
    if (memory.pointer == nullptr) {
        memory.pointer =
            ::operator new(static_cast<std::size_t>(size), std::align_val_t(FrameMemoryAlignment));
        // Tells Reset to free this block itself, with the same alignment it was allocated with;
        // arena blocks go back with the arena.
        memory.heap = 1;
        ++m_allocator.heapAllocations;
    }
    ++m_allocator.allocations;
    m_allocator.highWaterMark = std::max(m_allocator.highWaterMark, m_allocator.BytesUsed());
    m_scratch.push_back(memory);
    return memory;
}

void FrameCommandList::AddResource(std::shared_ptr<const void> reference, std::uint32_t key) {
    // Taken now because the move below empties the reference.
    const void* const address = reference.get();
    if (address == nullptr) return;
    const std::lock_guard lock(m_resourceLock);
    m_resources.try_emplace(address, FrameResource{std::move(reference), key});
}

bool FrameCommandList::HasResource(const void* resource) const {
    const std::lock_guard lock(m_resourceLock);
    return m_resources.count(resource) != 0;
}

std::size_t FrameCommandList::ResourceCount() const {
    const std::lock_guard lock(m_resourceLock);
    return m_resources.size();
}

void FrameCommandList::DropResources(std::uint32_t key) {
    FrameResourceMap dropped;
    TakeResources(key, dropped);
    // The last references go here, outside the lock: their owners' teardown
    // may record work of its own.
}

void FrameCommandList::DropAllResources() {
    // Declared before the lock and so destroyed after it: the references are released with the
    // mutex free.
    FrameResourceMap dropped;
    const std::lock_guard lock(m_resourceLock);
    dropped.swap(m_resources);
}

void FrameCommandList::TakeResources(std::uint32_t key, FrameResourceMap& into) {
    const std::lock_guard lock(m_resourceLock);
    for (auto at = m_resources.begin(); at != m_resources.end();) {
        if (at->second.key == key) {
            // When the address is already in the target map nothing is moved, and the erase below
            // releases this list's reference under the lock.
            into.try_emplace(at->first, std::move(at->second));
            at = m_resources.erase(at);
        } else {
            ++at;
        }
    }
}

void FrameCommandList::AddWaiter(std::shared_ptr<Event> waiter) {
    const std::lock_guard lock(m_waiterLock);
    // Abandon sets the flag under the same lock before it wakes anyone, so a waiter is either set
    // here or already in the list that Abandon wakes.
    if (m_abandoned) {
        waiter->Set();
        return;
    }
    m_waiters.push_back(std::move(waiter));
}

void FrameCommandList::WakeWaiters() {
    std::vector<std::shared_ptr<Event>> waiters;
    {
        const std::lock_guard lock(m_waiterLock);
        waiters.swap(m_waiters);
    }
    for (const std::shared_ptr<Event>& waiter : waiters) waiter->Set();
}

void FrameCommandList::Abandon() {
    {
        const std::lock_guard lock(m_waiterLock);
        m_abandoned = true;
    }
    WakeWaiters();
}

// An abandoned list stays abandoned: the flag is not cleared here, so later waiters are still set
// at once.
void FrameCommandList::Reset() {
    // Commands first: their payloads may point at the parts and the memory.
    m_commands.Clear();
    for (const FrameMemory& memory : m_scratch) {
        if (memory.heap != 0)
            ::operator delete(memory.pointer, std::align_val_t(FrameMemoryAlignment));
    }
    m_scratch.clear();
    m_vertexInputs.Clear();
    m_pipelines.Clear();
    m_passes.Clear();
    DropAllResources();
    m_objects.clear();
    m_allocator.Reset();
    m_allocator.allocations = 0;
    m_allocator.heapAllocations = 0;
    m_fence = {};
    WakeWaiters();
}

}  // namespace mrth::render
