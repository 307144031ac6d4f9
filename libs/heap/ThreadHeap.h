#pragma once
// Per-thread heaps of block pools. A thread that allocates many small blocks
// sets up its own pools when it starts; a size table maps every request of
// up to 256 bytes straight to a pool. What no pool serves goes to the heap.
// A pool that runs dry grows by a slab; its own thread takes and returns
// blocks without a lock or an atomic operation.
//
// Blocks may travel between threads: a block freed on a thread other than
// its owner is handed back to its pool (through a lock-free list the owner
// drains when the pool runs dry, and when it ends), never to the heap
// release. Blocks may outlive their thread: a pool with blocks still out
// when its thread ends lives on until the last of them comes back. Freeing
// a block twice is a fatal error.

#include <cstddef>
#include <cstdint>

namespace mrth {

class BlockPool;

constexpr std::size_t MaxThreadPools = 256;
constexpr std::uint64_t SizeTableMaxBytes = 256;
// PoolAllocate flag: a block from the process-wide shared pools. This
// program sets up no shared pool, so such requests go to the heap.
constexpr std::uint32_t PoolAllocateShared = 4;

// Sets up the calling thread's heap with pool 0: blockCount blocks of 256
// bytes, alignment 16. A thread calls this once; a second call does nothing.
void InitThreadHeap(std::uint64_t blockCount);

// Adds a pool to the calling thread's heap and returns its index. A pool
// below 256 bytes takes over the size-table entries it fits better than the
// pool they named. Running out of the 256 slots is fatal.
std::uint32_t AddThreadPool(std::uint64_t blockSize, std::uint64_t blockCount,
                            std::uint64_t alignment);

// The smallest of the calling thread's pools whose block size is at least
// size and whose alignment is a multiple of alignment (any, for 0), as index
// + 1; 0 when none fits. Shared asks the shared pools, of which there are none.
std::uint32_t FindBestPool(std::uint64_t size, std::uint64_t alignment, bool shared);

// A block of at least size bytes from the calling thread's pools (the size
// table up to 256 bytes), else from the heap with alignment 16. Never null.
[[nodiscard]] void* SmallAlloc(std::uint64_t size);

// As SmallAlloc with an alignment and flags (PoolAllocateShared). A request
// of up to 256 bytes whose alignment is a multiple of 16 takes the size
// table's pool whatever that pool's alignment is. Never null.
[[nodiscard]] void* PoolAllocate(std::uint64_t size, std::uint32_t flags, std::uint64_t alignment);

// Frees a block of any thread's pools or of the heap; null does nothing.
void PoolFree(void* block);

// The block size of the pool that owns the block (any thread's), else the
// heap block's usable size; 0 for null.
std::uint64_t GetAllocationSize(const void* block);

// End-of-thread step of a thread with pools: takes back the blocks other
// threads have returned. The pools themselves go when the thread ends;
// a pool with blocks still out stays until they are freed, from any thread.
void ShutdownThreadHeap();

// The pool set-ups of the program's threads (sizes, counts and alignments).
enum class ThreadHeapProfile {
    WorkerPool,       // the worker pool's threads
    RenderThread,     // the deferred render thread
    DiskCacheWriter,  // the disk-cache writer threads
    WorkerTask,       // the named worker tasks
};
void SetUpThreadHeap(ThreadHeapProfile profile);
// For measuring what each thread asks of the heap (tools/heapprofile): with
// pools off, later SetUpThreadHeap calls set up nothing, so every request
// of those threads reaches the heap, where an allocator pushed on the stack
// sees it. Set before the threads start.
void SetThreadPoolsEnabled(bool enabled);

// The calling thread's pools (for tests and diagnostics).
std::uint64_t ThreadPoolCount();
// Null when the index is not a pool of the calling thread.
const BlockPool* ThreadPool(std::uint32_t index);
// The pool index the size table gives a request of size bytes (0 to 256).
std::uint32_t ThreadSizeTableEntry(std::uint64_t size);
// Pools of ended threads still waiting for blocks, process-wide.
std::uint64_t OrphanPoolCount();

}  // namespace mrth
