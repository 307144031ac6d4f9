/*
 * Tests the fixed-capacity cell pool and the shared pool built for reference-counted objects.
 * ObjectPool hands out raw cells and keeps those in use in front of the free ones.
 * MakePooledShared places an object in a cell of the pool chosen by its traits type, or on the
 * heap once that pool is full. Counted objects track how many are alive, so a test can tell the
 * end of an object from the return of its cell.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ObjectPool.h"
#include "core/SharedObjectPool.h"
#include "core/Thread.h"

namespace mrth {
namespace {

// Shared by all tests here, so each must release its objects before the next one checks exact
// numbers.
std::atomic<int> s_alive{0};

struct Counted {
    explicit Counted(int v) : value(v) { s_alive.fetch_add(1); }
    ~Counted() { s_alive.fetch_sub(1); }
    // Without copies, each increment in the constructor is matched by one decrement in the
    // destructor.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value;
    std::uint64_t padding[2] = {};
};

TEST(ObjectPool, FreedCellSwapsWithTheLastAndIsHandedOutNext) {
    ObjectPool<32, 8> pool;
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    EXPECT_EQ(pool.Count(), 3u);
    // With a, b, c at positions 0, 1, 2, freeing a moves c from the end of the used range to
    // position 0. The freed a takes position 2, now the first free one, so the next Allocate
    // returns it.
    pool.Free(a);  // position 0
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_EQ(pool.CellAt(0), c);
    EXPECT_EQ(pool.CellAt(1), b);
    EXPECT_EQ(pool.Allocate(), a);

    std::vector<void*> rest;
    while (void* cell = pool.Allocate()) rest.push_back(cell);
    // Three of the eight cells were in use again, so five are left before Allocate returns null.
    EXPECT_EQ(rest.size(), 5u);
    EXPECT_EQ(pool.Count(), 8u);
    EXPECT_FALSE(pool.Owns(&pool));
}

TEST(ObjectPool, ClearDestroysTheObjectsInUse) {
    ObjectPool<sizeof(Counted), 4> pool;
    // Allocate returns raw memory, so the object is constructed in place here; Clear must be told
    // the type to run the destructors.
    for (int i = 0; i < 3; ++i) new (pool.Allocate()) Counted(i);
    EXPECT_EQ(s_alive.load(), 3);
    pool.Clear<Counted>();
    EXPECT_EQ(s_alive.load(), 0);
    EXPECT_EQ(pool.Count(), 0u);
}

// Each traits type selects a pool instance of its own, so the counts in one test are not disturbed
// by another's cells.
struct SixtyFourCells {
    static constexpr std::uint32_t Capacity = 64;
    static constexpr std::size_t CellBytes = 64;
};

TEST(SharedObjectPool, FullPoolFallsBackToTheHeapAndBack) {
    auto& pool = SharedObjectPool<SixtyFourCells>::Instance();
    std::vector<std::shared_ptr<Counted>> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(MakePooledShared<SixtyFourCells, Counted>(i));
    EXPECT_EQ(pool.Count(), 64u);
    for (const auto& object : objects) EXPECT_TRUE(pool.Owns(object.get()));

    // The 65th object finds all 64 cells taken.
    auto extra = MakePooledShared<SixtyFourCells, Counted>(64);
    EXPECT_FALSE(pool.Owns(extra.get()));
    EXPECT_EQ(extra->value, 64);
    extra.reset();  // back to the heap (the sanitizer checks the release)
    EXPECT_EQ(pool.Count(), 64u);

    // The last reference returns the cell; a weak reference keeps the cell
    // (not the object) until it goes too.
    std::shared_ptr<Counted> second = objects[5];
    std::weak_ptr<Counted> weak = objects[5];
    objects[5].reset();
    EXPECT_EQ(pool.Count(), 64u);
    second.reset();
    // The object is destroyed with its last strong reference, but the weak one still holds the
    // cell: 63 alive, 64 cells in use.
    EXPECT_EQ(s_alive.load(), 63);
    EXPECT_EQ(pool.Count(), 64u);
    weak.reset();
    EXPECT_EQ(pool.Count(), 63u);

    objects.clear();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(s_alive.load(), 0);
}

struct RaceCells {
    static constexpr std::uint32_t Capacity = 256;
    static constexpr std::size_t CellBytes = 64;
};

TEST(SharedObjectPool, ThreadsCreatingAndReleasingKeepTheCount) {
    constexpr int Threads = 8;
    constexpr int Rounds = 5000;
    std::vector<Thread> threads(Threads);
    std::atomic<long long> sum{0};
    for (int t = 0; t < Threads; ++t) {
        ASSERT_TRUE(threads[t].Start("pool user", [&sum] {
            std::vector<std::shared_ptr<Counted>> held;
            for (int i = 0; i < Rounds; ++i) {
                held.push_back(MakePooledShared<RaceCells, Counted>(i));
                // Hold up to 40 each (more than the pool has cells in total),
                // and pass some to another owner before releasing them.
                if (held.size() > 40) {
                    // The second reference keeps the object alive while erase drops the first, so
                    // its value can still be read.
                    std::shared_ptr<Counted> moved = held.front();
                    held.erase(held.begin());
                    sum.fetch_add(moved->value);
                }
            }
            for (const auto& object : held) sum.fetch_add(object->value);
        }));
    }
    for (Thread& thread : threads) ASSERT_TRUE(thread.Join());
    EXPECT_EQ(SharedObjectPool<RaceCells>::Instance().Count(), 0u);
    EXPECT_EQ(s_alive.load(), 0);
    // Every value from 0 to 4999 is added once per thread: 8 * 12497500 = 99980000. A lost or
    // damaged object would change the sum.
    EXPECT_EQ(sum.load(), static_cast<long long>(Threads) * Rounds * (Rounds - 1) / 2);
}

// Large enough that each thread keeps free cells of its own.
struct KeptCells {
    static constexpr std::uint32_t Capacity = 4096;
    static constexpr std::size_t CellBytes = 64;
};
// Guards the next tests: without cells kept per thread they would pass without touching that path.
static_assert(SharedObjectPool<KeptCells>::ThreadCellCount > 0);

TEST(SharedObjectPool, CellsKeptByAThreadAreFreeToTheCountAndReusedFirst) {
    auto& pool = SharedObjectPool<KeptCells>::Instance();
    const std::uint32_t before = pool.Count();
    std::vector<std::shared_ptr<Counted>> objects;
    for (int i = 0; i < 100; ++i) objects.push_back(MakePooledShared<KeptCells, Counted>(i));
    EXPECT_EQ(pool.Count(), before + 100);
    // Only the address is kept for comparison; it must not be read after the reset.
    const Counted* const freed = objects[40].get();
    objects[40].reset();
    EXPECT_EQ(pool.Count(), before + 99);
    auto again = MakePooledShared<KeptCells, Counted>(7);
    EXPECT_EQ(again.get(), freed);
    objects.clear();
    again.reset();
    EXPECT_EQ(pool.Count(), before);
    EXPECT_EQ(s_alive.load(), 0);
}

// Objects made on one thread and released on others: once the threads have
// ended, every cell is back and the whole pool can be taken by one thread.
TEST(SharedObjectPool, CellsKeptByEndedThreadsGoBackToThePool) {
    constexpr int Threads = 6;
    constexpr int Rounds = 20000;
    auto& pool = SharedObjectPool<KeptCells>::Instance();
    std::vector<std::shared_ptr<Counted>> handedOver[Threads];
    std::atomic<long long> sum{0};
    {
        std::vector<Thread> threads(Threads);
        for (int t = 0; t < Threads; ++t) {
            ASSERT_TRUE(threads[t].Start("pool user", [&, t] {
                std::vector<std::shared_ptr<Counted>> held;
                for (int i = 0; i < Rounds; ++i) {
                    held.push_back(MakePooledShared<KeptCells, Counted>(i));
                    // Six threads holding 700 each want 4200 cells of 4096, so the heap fallback
                    // can be reached as well.
                    if (held.size() > 700) {  // together more than the pool's cells
                        sum.fetch_add(held.front()->value);
                        held.erase(held.begin());
                    }
                }
                // Each thread moves its remaining objects into its own slot, so no lock is needed;
                // they outlive the thread that made them.
                handedOver[t] = std::move(held);
            }));
        }
        for (Thread& thread : threads) ASSERT_TRUE(thread.Join());
    }
    // Released by threads of their own: their cells are kept until they end.
    {
        std::vector<Thread> releasers(Threads);
        for (int t = 0; t < Threads; ++t) {
            ASSERT_TRUE(releasers[t].Start("pool releaser", [&, t] {
                for (const auto& object : handedOver[t]) sum.fetch_add(object->value);
                handedOver[t].clear();
            }));
        }
        for (Thread& thread : releasers) ASSERT_TRUE(thread.Join());
    }
    // Read only after all joins, since cells kept by a thread go back to the pool when it ends.
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(s_alive.load(), 0);
    EXPECT_EQ(sum.load(), static_cast<long long>(Threads) * Rounds * (Rounds - 1) / 2);

    std::vector<std::shared_ptr<Counted>> all;
    // Cells stranded with an ended thread would make an object fall back to the heap before the
    // full capacity is reached, and Owns would fail.
    for (std::uint32_t i = 0; i < KeptCells::Capacity; ++i) {
        all.push_back(MakePooledShared<KeptCells, Counted>(1));
        ASSERT_TRUE(pool.Owns(all.back().get())) << i;
    }
    EXPECT_EQ(pool.Count(), KeptCells::Capacity);
    auto extra = MakePooledShared<KeptCells, Counted>(2);
    EXPECT_FALSE(pool.Owns(extra.get()));
}

}  // namespace
}  // namespace mrth
