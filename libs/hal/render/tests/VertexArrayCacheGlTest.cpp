// The device's vertex-array cache on a real context, with application time
// set by the test.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hal/render/ApplicationTime.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/VertexBuffer.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/VertexLayout.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/GlStateFixture.h"

namespace mrth::render {
namespace {

// Puts vertex inputs through the device's vertex-array cache on a real context and watches the
// entry count, the shared handles and the GL names behind them. SetUp makes two layouts that
// differ only in the format of one attribute, so a single buffer can lead to two entries. Bound
// makes a binding and binds it, which is what creates or finds its entry. An entry stays after its
// binding has gone, until a sweep or a purge drops it. Sweeps measure idle time on the application
// clock, so a test sets the time before it binds or sweeps.
class VertexArrays : public GlStateTest {
protected:
    void SetUp() override {
        GlStateTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the lines below would still run.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_layout.SetAttributes(
            std::vector{VertexAttributeDesc::Make(0, "position", 1, false, 0, 0)}));
        ASSERT_TRUE(m_otherLayout.SetAttributes(
            std::vector{VertexAttributeDesc::Make(0, "position", 2, false, 0, 0)}));
        drawtest::FillBuffer(m_buffer, std::vector<float>(12, 0.0f));
    }
    void TearDown() override {
        // The name is already 0 when a test has destroyed the buffer itself.
        if (m_buffer.name != 0) drawtest::DropBuffer(m_buffer);
        GlStateTest::TearDown();
    }

    VertexArrayCache& Cache() { return *m_device->VertexArrays(); }

    // The caller has to keep the result: once it is dropped, the cache alone holds the entry,
    // which is how the tests make an idle one.
    std::unique_ptr<VertexInputBinding> Bound(const VertexLayout& layout) {
        auto binding = std::make_unique<VertexInputBinding>();
        GpuBuffer* buffers[] = {&m_buffer};
        binding->SetLayout(&layout, 1, buffers);
        State().BindVertexInput(binding.get());
        return binding;
    }

    static bool IsVertexArray(GLuint name) { return gl.IsVertexArray(name) == GL_TRUE; }

    VertexLayout m_layout;
    VertexLayout m_otherLayout;
    GpuBuffer m_buffer;
};

TEST_F(VertexArrays, SameBuffersAndLayoutShareOneObject) {
    const auto a = Bound(m_layout);
    const auto b = Bound(m_layout);
    ASSERT_NE(a->VertexArray(), nullptr);
    EXPECT_EQ(a->VertexArray(), b->VertexArray());
    EXPECT_EQ(Cache().Size(), 1u);
    EXPECT_EQ(Cache().Find(*b), a->VertexArray());

    // Same buffer and a different attribute format: that alone calls for a second entry and a
    // second GL object.
    const auto c = Bound(m_otherLayout);
    EXPECT_NE(c->VertexArray(), a->VertexArray());
    EXPECT_NE(c->VertexArray()->Name(), a->VertexArray()->Name());
    EXPECT_EQ(Cache().Size(), 2u);
}

TEST_F(VertexArrays, IdleEntriesHeldOnlyByTheCacheAreSwept) {
    // Both entries are last used at 100.0. After 9.5 idle seconds the sweep keeps both; after 10.5
    // it drops the released one. The held one is just as old and survives only because its binding
    // still shares the handle.
    SetApplicationSeconds(100.0f);
    auto held = Bound(m_layout);
    auto released = Bound(m_otherLayout);
    // Read before the reset, since afterwards the test has no handle left to ask.
    const GLuint releasedName = released->VertexArray()->Name();
    released.reset();
    ASSERT_EQ(Cache().Size(), 2u);

    SetApplicationSeconds(109.5f);
    m_device->RunFrameEndHooks();  // the sweep is the cache's frame-end hook
    EXPECT_EQ(Cache().Size(), 2u);

    SetApplicationSeconds(110.5f);
    m_device->RunFrameEndHooks();
    EXPECT_EQ(Cache().Size(), 1u);  // the held one stays
    EXPECT_FALSE(IsVertexArray(releasedName));
    EXPECT_TRUE(IsVertexArray(held->VertexArray()->Name()));
}

TEST_F(VertexArrays, DestroyedBufferLosesItsObjectsAtTheNextSweep) {
    const auto a = Bound(m_layout);
    const auto b = Bound(m_otherLayout);
    const std::shared_ptr<VertexArrayHandle> handle = a->VertexArray();
    const GLuint first = handle->Name();

    // Destroying a buffer only notes its name with the cache. The GL vertex arrays go at the next
    // sweep, and since handles are shared, each holder then reads the name 0.
    VertexBuffer::Destroy(m_buffer);
    VertexBuffer::Destroy(m_buffer);  // nothing left to destroy
    EXPECT_EQ(m_buffer.name, 0u);
    EXPECT_EQ(Cache().DestroyedVertexBufferCount(), 1u);
    EXPECT_NE(handle->Name(), 0u);  // until the sweep

    Cache().Sweep();
    EXPECT_EQ(handle->Name(), 0u);
    EXPECT_EQ(b->VertexArray()->Name(), 0u);
    EXPECT_FALSE(IsVertexArray(first));
    EXPECT_EQ(Cache().Size(), 2u);  // the entries stay until they age out
    EXPECT_EQ(Cache().DestroyedVertexBufferCount(), 0u);

    // A new buffer in the same record: the binding gets a new object.
    drawtest::FillBuffer(m_buffer, std::vector<float>(12, 0.0f));
    // The bind alone has to notice that the old object is gone: nothing here sets the layout again
    // or refreshes the buffer names.
    State().BindVertexInput(a.get());
    ASSERT_NE(a->VertexArray(), nullptr);
    EXPECT_NE(a->VertexArray()->Name(), 0u);
    EXPECT_EQ(State().BoundVertexArray(), a->VertexArray()->Name());
}

TEST_F(VertexArrays, DestroyedIndexBufferLosesItsObjectsToo) {
    GpuBuffer indices;
    // GL stores the element buffer binding in the bound vertex array, so an upload made while a
    // cached array is bound would alter that array.
    State().BindVertexArray();  // the upload's element binding lands on the own array
    drawtest::FillBuffer(indices, std::vector<std::uint16_t>{0, 1, 2}, GL_ELEMENT_ARRAY_BUFFER);
    VertexInputBinding indexed;
    GpuBuffer* buffers[] = {&m_buffer};
    indexed.SetLayout(&m_layout, 1, buffers);
    indexed.SetIndexBuffer(&indices);
    State().BindVertexInput(&indexed);
    // Layout and vertex buffer match those of the indexed binding, so only the index buffer can
    // tell the two entries apart.
    const auto plain = Bound(m_layout);
    ASSERT_NE(indexed.VertexArray(), plain->VertexArray());
    GLint elementBinding = 0;
    // The query below answers for the bound vertex array, and the last one bound was the plain
    // one.
    State().BindVertexArray(indexed.VertexArray()->Name());
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
    EXPECT_EQ(static_cast<GLuint>(elementBinding), indices.name);

    IndexBuffer::Destroy(indices);
    EXPECT_EQ(indices.name, 0u);
    Cache().Sweep();
    EXPECT_EQ(indexed.VertexArray()->Name(), 0u);
    EXPECT_NE(plain->VertexArray()->Name(), 0u);  // no index buffer of its own
}

TEST_F(VertexArrays, DestroyedNameIsRecordedOnce) {
    Cache().NoteDestroyedVertexBuffer(7, &m_buffer);
    Cache().NoteDestroyedVertexBuffer(7, &m_buffer);
    EXPECT_EQ(Cache().DestroyedVertexBufferCount(), 1u);
}

TEST_F(VertexArrays, HandlesBeyondThePoolComeFromTheHeap) {
    // The vector must keep each handle: a dropped one would free its slot and the loop would never
    // fill the pool.
    std::vector<std::shared_ptr<VertexArrayHandle>> filler;
    VertexArrayHandlePool& pool = VertexArrayHandlePool::Instance();
    while (pool.LiveCount() < VertexArrayHandlePool::SlotCount) {
        filler.push_back(MakeVertexArrayHandle());
    }
    // The 10241st handle.
    const auto binding = Bound(m_layout);
    ASSERT_NE(binding->VertexArray(), nullptr);
    EXPECT_TRUE(IsVertexArray(binding->VertexArray()->Name()));
    EXPECT_EQ(State().BoundVertexArray(), binding->VertexArray()->Name());
    filler.clear();
    EXPECT_LT(pool.LiveCount(), VertexArrayHandlePool::SlotCount);
}

TEST_F(VertexArrays, PurgeDeletesEveryObjectAndKeepsHeldEntries) {
    const auto held = Bound(m_layout);
    // The returned binding is a temporary that dies with this statement, so the purge finds its
    // entry unheld and removes it without any waiting time.
    Bound(m_otherLayout);  // released at once
    Main().ReleaseGpuObjects();
    EXPECT_EQ(held->VertexArray()->Name(), 0u);
    EXPECT_EQ(Cache().Size(), 1u);
    EXPECT_EQ(State().OwnVertexArray(), 0u);
}

}  // namespace
}  // namespace mrth::render
