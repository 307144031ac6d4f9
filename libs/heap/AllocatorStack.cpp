/*
 * Keeps separate stacks for allocators, tags, alignments and flags, and serves allocations and
 * releases from their tops. Pushing an allocator also switches the header's inline routes from
 * malloc and free to the functions here, and popping the last one switches them back. Tag and
 * flags are read at each call, while the alignment comes from the caller. Stacks and routes are
 * plain statics without a lock, so push and pop only while no other thread uses them.
 */
#include "heap/AllocatorStack.h"

#include <cstdlib>
#include <cstring>

#include "heap/HeapAllocator.h"
#include "systemheap/CRTHeapAllocatorProxy.h"

namespace mrth {
namespace {

// Keeps its first entries inline so reading the top never leaves the
// object; deeper pushes spill to the C heap (never to ourselves).
template <class T>
class InlineStack {
public:
    constexpr explicit InlineStack(T defaultValue) : m_default(defaultValue) {}

    T Top() const {
        if (m_count == 0) return m_default;
        // With 16 inline entries, a count of 16 reads m_inline[15] and a count of 17 reads
        // m_spill[0].
        return m_count <= InlineEntries ? m_inline[m_count - 1]
                                        : m_spill[m_count - 1 - InlineEntries];
    }

    void Push(T value) {
        if (m_count < InlineEntries) {
            m_inline[m_count++] = value;
            return;
        }
        const std::size_t spillIndex = m_count - InlineEntries;
        // The 17th push finds spill index 0 equal to capacity 0 and makes room for 16; the 33rd
        // finds 16 equal to 16 and doubles to 32. The first realloc gets null and so acts as
        // malloc.
        if (spillIndex == m_spillCapacity) {
            const std::size_t capacity = m_spillCapacity == 0 ? InlineEntries : m_spillCapacity * 2;
            auto* grown = static_cast<T*>(std::realloc(m_spill, capacity * sizeof(T)));
            if (grown == nullptr) std::abort();
            m_spill = grown;
            m_spillCapacity = capacity;
        }
        m_spill[spillIndex] = value;
        ++m_count;
    }

    void Pop() {
        // Popping an empty stack does nothing. Spill memory is kept for later pushes.
        if (m_count > 0) --m_count;
    }

private:
    static constexpr std::size_t InlineEntries = 16;
    T m_default;
    T m_inline[InlineEntries] = {};
    T* m_spill = nullptr;
    std::size_t m_spillCapacity = 0;
    std::size_t m_count = 0;
};

// Built at compile time and never destroyed: static objects released at
// exit still free through it.
template <class T>
union NoDestroy {
    constexpr NoDestroy() : value() {}
    // A union does not destroy its members by itself, so this empty body leaves the value alive.
    ~NoDestroy() {}
    T value;
};

constinit NoDestroy<CRTHeapAllocatorProxy> s_proxy;

struct Stacks {
    InlineStack<std::uint32_t> tags{AllocatorStack::DefaultTag};
    InlineStack<std::uint64_t> alignments{AllocatorStack::DefaultAlignment};
    // The proxy is the default, not an entry, so extra pops can't remove it and Top never gives
    // null unless null was pushed.
    InlineStack<HeapAllocator*> allocators{&s_proxy.value};
    InlineStack<std::uint32_t> flags{AllocatorStack::DefaultFlags};
};

constinit Stacks s_stacks;

}  // namespace

void* AllocatorStack::AllocateFromTop(std::uint64_t size, std::uint64_t alignment) {
    return s_stacks.allocators.Top()->AllocateAligned(size, s_stacks.tags.Top(), alignment,
                                                      s_stacks.flags.Top());
}

void* AllocatorStack::AllocateDefaultFromTop(std::size_t size) noexcept {
    return AllocateFromTop(size, DefaultAlignment);
}

// Reached when the default route returned null. With an allocator pushed, asking again would call
// it twice for one request.
void* AllocatorStack::DefaultAllocationRefused(std::uint64_t size) {
    // A pushed allocator has answered already; malloc's refusal goes to the
    // proxy, which reports it.
    if (s_routes.pushedAllocators != 0) return nullptr;
    return AllocateFromTop(size, DefaultAlignment);
}

void AllocatorStack::FreeToTop(void* block) noexcept {
    s_stacks.allocators.Top()->FreeAligned(block, s_stacks.flags.Top());
}

// Stops null here, whereas FreeToTop passes it on to the allocator.
void AllocatorStack::DeleteToTop(void* block) noexcept {
    if (block != nullptr) FreeToTop(block);
}

// The allocator goes on the stack before the routes change, so a rerouted call already finds it on
// top. Nested pushes store the same routes again.
void AllocatorStack::PushAllocator(HeapAllocator& allocator) {
    s_stacks.allocators.Push(&allocator);
    ++s_routes.pushedAllocators;
    s_routes.allocateDefault = &AllocateDefaultFromTop;
    s_routes.free = &FreeToTop;
    s_routes.deleteBlock = &DeleteToTop;
}
// After two pushes and one pop the count is 1 and the routes stay; at 0 a fresh Routes restores
// malloc and free. Blocks from a pushed allocator must be released before its pop, or they go to
// whatever is on top next.
void AllocatorStack::PopAllocator() {
    s_stacks.allocators.Pop();
    if (s_routes.pushedAllocators > 0) --s_routes.pushedAllocators;
    if (s_routes.pushedAllocators == 0) s_routes = Routes{};
}
void AllocatorStack::PushTag(std::uint32_t tag) { s_stacks.tags.Push(tag); }
void AllocatorStack::PopTag() { s_stacks.tags.Pop(); }
void AllocatorStack::PushAlignment(std::uint64_t alignment) { s_stacks.alignments.Push(alignment); }
void AllocatorStack::PopAlignment() { s_stacks.alignments.Pop(); }
void AllocatorStack::PushFlags(std::uint32_t flags) { s_stacks.flags.Push(flags); }
void AllocatorStack::PopFlags() { s_stacks.flags.Pop(); }

HeapAllocator& AllocatorStack::TopAllocator() { return *s_stacks.allocators.Top(); }
std::uint32_t AllocatorStack::TopTag() { return s_stacks.tags.Top(); }
std::uint64_t AllocatorStack::TopAlignment() { return s_stacks.alignments.Top(); }
std::uint32_t AllocatorStack::TopFlags() { return s_stacks.flags.Top(); }
HeapAllocator& AllocatorStack::DefaultAllocator() { return s_proxy.value; }

}  // namespace mrth
