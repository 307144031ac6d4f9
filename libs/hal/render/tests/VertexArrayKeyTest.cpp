// The vertex-array key order and the handle pool, without GL.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "hal/render/GpuBuffer.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexArrayHandle.h"

namespace mrth::render {
namespace {

// Checks the ordering of vertex-array keys and the slot accounting of the handle pool. The key
// test compares pairs whose fields pull in opposite directions, so taking the fields in another
// order gives a wrong answer. The pool test fills the one shared pool, takes a further handle from
// the heap and gives everything back. Because other handles may already live in that pool, it
// counts from the level found at the start and must end there.
TEST(VertexArrayKey, OrdersByIndexBufferNameHashThenTheLists) {
    GpuBuffer buffers[3];
    // An index of -1 gives a key without an index buffer; the numbers in the vertex list pick from
    // the local buffers.
    const auto key = [&](int index, std::uint32_t indexName, std::uint32_t hash,
                         std::vector<int> vertex, std::vector<std::uint32_t> names) {
        VertexArrayKey k;
        k.indexBuffer = index >= 0 ? &buffers[index] : nullptr;
        k.indexName = indexName;
        k.layoutHash = hash;
        for (const int v : vertex) k.vertexBuffers[k.vertexBufferCount++] = &buffers[v];
        for (const std::uint32_t n : names) k.vertexNames[k.vertexNameCount++] = n;
        return k;
    };
    struct Case {
        const char* name;
        VertexArrayKey lower;
        VertexArrayKey higher;
    };
    // Wherever a later field exists, the lower key has the larger value there: in the first pair
    // name 9 and hash 9 lose to 0 and 0, because the null index buffer decides first.
    const Case cases[] = {
        {"null index buffer first", key(-1, 9, 9, {2}, {9}), key(0, 0, 0, {0}, {1})},
        {"index name before hash", key(0, 1, 9, {}, {}), key(0, 2, 0, {}, {})},
        {"hash before buffers", key(0, 1, 1, {2, 2}, {}), key(0, 1, 2, {0}, {})},
        {"a prefix of the buffer list first", key(0, 1, 1, {0}, {5}), key(0, 1, 1, {0, 0}, {1})},
        {"names last", key(0, 1, 1, {0}, {3}), key(0, 1, 1, {0}, {4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.lower < c.higher);
        EXPECT_FALSE(c.higher < c.lower);
        EXPECT_FALSE(c.lower < c.lower);
    }
}

TEST(VertexArrayHandlePool, HandsOutTenThousandSlotsThenTheHeap) {
    VertexArrayHandlePool& pool = VertexArrayHandlePool::Instance();
    const std::size_t before = pool.LiveCount();
    std::vector<std::shared_ptr<VertexArrayHandle>> handles;
    handles.push_back(MakeVertexArrayHandle());
    EXPECT_EQ(pool.LiveCount(), before + 1);  // one slot holds counts and handle
    // If 3 slots were taken before, this stops at SlotCount - 2 handles: SlotCount - 3 fill the
    // pool and the last comes from the heap.
    while (handles.size() < VertexArrayHandlePool::SlotCount + 1 - before) {
        handles.push_back(MakeVertexArrayHandle());
    }
    EXPECT_EQ(pool.LiveCount(), VertexArrayHandlePool::SlotCount);
    std::set<const VertexArrayHandle*> distinct;
    for (const auto& handle : handles) {
        ASSERT_NE(handle, nullptr);
        distinct.insert(handle.get());
    }
    EXPECT_EQ(distinct.size(), handles.size());
    handles.back()->SetLastUseSeconds(3.0f);  // the heap one works like the others
    EXPECT_EQ(handles.back()->LastUseSeconds(), 3.0f);

    // A freed slot is the next one handed out.
    const VertexArrayHandle* const middle = handles[100].get();
    // This handle was made while slots were free, so its reset opens the only free slot in a full
    // pool.
    handles[100].reset();
    EXPECT_EQ(pool.LiveCount(), VertexArrayHandlePool::SlotCount - 1);
    handles[100] = MakeVertexArrayHandle();
    EXPECT_EQ(handles[100].get(), middle);
    handles.clear();
    EXPECT_EQ(pool.LiveCount(), before);
}

}  // namespace
}  // namespace mrth::render
