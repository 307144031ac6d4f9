// GPU buffers on llvmpipe: which GL path each driver class takes, what the
// buffer holds afterwards (read back with glGetBufferSubData), and the
// fallbacks when a mapping is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "hal/render/BufferInterface.h"
#include "hal/render/DestroyedBufferListener.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/VertexBuffer.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

constexpr std::uint32_t BufferBytes = 256;

// The byte values wrap after 255: 64 bytes from seed 200 run 200 to 255 and then 0 to 7.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

// GL refuses this read while a buffer is mapped, unless the mapping is persistent, so ordinary
// mappings have to be unmapped before calling it.
std::vector<std::uint8_t> ReadBack(const GpuBuffer& buffer, std::uint32_t target) {
    std::vector<std::uint8_t> bytes(buffer.size);
    gl.BindBuffer(target, buffer.name);
    gl.GetBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    gl.BindBuffer(target, 0);
    return bytes;
}

// Records the access bits of each glMapBufferRange and forwards the call;
// a refusing mode returns null instead.
struct MapRecorder {
    // The members are static because a GL entry is a plain function pointer and carries no object.
    // The entry that was replaced stays in forward, from where tests put it back.
    static inline decltype(GlDispatch::MapBufferRange) forward = nullptr;
    static inline std::vector<GLbitfield> accesses;
    static inline bool refuse = false;
    static void* GLAPIENTRY Map(GLenum target, GLintptr offset, GLsizeiptr length,
                                GLbitfield access) {
        // Noted before the refusal is decided, so refused attempts are in the list too.
        accesses.push_back(access);
        return refuse ? nullptr : forward(target, offset, length, access);
    }
    static void Install() {
        // Takes whatever entry is in the table now. Installing twice without putting the old entry
        // back would make Map forward to itself without end.
        forward = gl.MapBufferRange;
        accesses.clear();
        refuse = false;
        gl.MapBufferRange = &Map;
    }
};

// Fails the way glMapBuffer does, with a null pointer, but raises no GL error.
void* GLAPIENTRY RefuseMapBuffer(GLenum, GLenum) {
    return nullptr;
}

// Zero is not a valid buffer name, so the caller sees a generation that produced nothing.
void GLAPIENTRY NoBufferNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = 0;
}

// Runs the buffer code against one real context while pretending to be different drivers. Only the
// capability flags and the vendor code change, so the path taken varies but the buffer contents
// can still be read back and checked.
class BufferTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        m_dispatch.emplace();
        m_saved = m_device->Caps();
        m_savedVendor = m_device->VendorCode();
    }
    // Undoes SetDriver before the base class takes the device down. The dispatch table is put back
    // later, when the fixture object itself is destroyed.
    void TearDown() override {
        m_device->MutableCaps() = m_saved;
        m_device->OverrideVendorCode(m_savedVendor);
        GlDeviceTest::TearDown();
    }
    void SetDriver(std::int32_t vendor, bool mapRange, bool persistent) {
        DeviceCapabilities& caps = m_device->MutableCaps();
        caps.bufferRangeMapping = mapRange;
        caps.bufferStorage = true;
        // Persistence counts only together with range mapping, so asking for it with mapRange
        // false still leaves it off.
        caps.persistentBufferMapping = persistent && mapRange;
        m_device->OverrideVendorCode(vendor);
    }

    // Made once the table is filled, so that it restores a filled table.
    std::optional<test::ScopedGlDispatch> m_dispatch;
    DeviceCapabilities m_saved;
    std::int32_t m_savedVendor = VendorOther;
};

// Each case creates a buffer and updates 64 bytes of it, counting the GL calls of the two steps
// separately. The contents are then read back, so a case fails on a wrong path as well as on wrong
// data.
TEST_F(BufferTest, EachDriverClassTakesItsPath) {
    struct Case {
        const char* name;
        std::int32_t vendor;
        bool mapRange;
        bool persistentSupported;
        std::uint32_t creationFlags;
        BufferUpdateType updateType;
        // Expected calls of create, then of one update.
        std::uint64_t storage, data;
        // The buffer has its storage by the time of the update, so a glBufferData call counted
        // there means the store was replaced, which is what updateOrphans expects.
        std::uint64_t updateMaps, updateSubData, updateOrphans, updateFlushes;
    };
    // Neighbouring rows are meant to be compared. Plain Intel expects 0 storage and 1 data call,
    // then 1 sub-data upload; with the persistent flag it expects 1 storage and 0 data calls, then
    // 1 map and 1 flush. Without support for persistence the numbers go back to those of plain
    // Intel.
    const Case cases[] = {
        {"other vendor maps", VendorOther, true, true, BufferCreateDynamic,
         BufferUpdateType::InvalidateRange, 1, 0, 1, 0, 0, 0},
        {"Intel uploads", VendorIntel, true, true, BufferCreateDynamic,
         BufferUpdateType::InvalidateRange, 0, 1, 0, 1, 0, 0},
        {"AMD orphans first", VendorAmd, true, true, BufferCreateDynamic, BufferUpdateType::Orphan,
         0, 1, 0, 1, 1, 0},
        {"ARM without Mali uploads", VendorArm, true, false, BufferCreateDynamic,
         BufferUpdateType::Unsynchronised, 0, 1, 0, 1, 0, 0},
        {"Intel wanting persistence maps once", VendorIntel, true, true,
         BufferCreateDynamic | BufferCreatePersistent, BufferUpdateType::InvalidateRange, 1, 0, 1,
         0, 0, 1},
        {"Intel wanting it where unsupported uploads", VendorIntel, true, false,
         BufferCreateDynamic | BufferCreatePersistent, BufferUpdateType::InvalidateRange, 0, 1, 0,
         1, 0, 0},
        {"no range mapping uploads", VendorOther, false, false, BufferCreateDynamic,
         BufferUpdateType::InvalidateRange, 0, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDriver(c.vendor, c.mapRange, c.persistentSupported);
        const std::vector<std::uint8_t> initial = Pattern(BufferBytes, 1);
        GpuBuffer buffer;
        std::uint32_t name = 0;
        {
            // The counter lives in its own block so that the calls of the checks and of the update
            // stay out of the creation's numbers.
            test::GlCallCounter counter;
            name = BufferInterface::Create(buffer, "test", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                           GL_DYNAMIC_DRAW, BufferBytes, c.creationFlags,
                                           initial.data());
            EXPECT_EQ(counter.Calls(GlEntry::BufferStorage), c.storage);
            EXPECT_EQ(counter.Calls(GlEntry::BufferData), c.data);
        }
        ASSERT_NE(name, 0u);
        EXPECT_EQ(buffer.name, name);
        EXPECT_EQ(buffer.size, BufferBytes);
        EXPECT_EQ(buffer.allocatedSize, BufferBytes);
        EXPECT_EQ(ReadBack(buffer, GL_ARRAY_BUFFER), initial);

        const std::vector<std::uint8_t> update = Pattern(64, 200);
        {
            test::GlCallCounter counter;
            // The expected result is the size of the whole buffer, 256, not the 64 bytes written.
            EXPECT_EQ(BufferInterface::Update(buffer, "test", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 32,
                                              64, update.data(), c.updateType),
                      BufferBytes);
            // Either entry point counts as a mapping; the table does not say which one is used.
            EXPECT_EQ(counter.Calls(GlEntry::MapBufferRange) + counter.Calls(GlEntry::MapBuffer),
                      c.updateMaps);
            EXPECT_EQ(counter.Calls(GlEntry::BufferSubData), c.updateSubData);
            EXPECT_EQ(counter.Calls(GlEntry::BufferData), c.updateOrphans);
            EXPECT_EQ(counter.Calls(GlEntry::FlushMappedBufferRange), c.updateFlushes);
        }
        // A clear flag shows that a case without mappings uploaded by choice and not because a
        // mapping had been refused.
        EXPECT_EQ(buffer.usageFlags & BufferUsageMapFailed, 0u);
        std::vector<std::uint8_t> expected = initial;
        if (c.updateOrphans != 0)
            expected.assign(BufferBytes, 0);  // orphaned: only the update is defined
        // The update covers bytes 32 to 95; the bytes on both sides must keep the initial pattern
        // unless the store was orphaned.
        std::copy(update.begin(), update.end(), expected.begin() + 32);
        // In the persistent case the buffer is still mapped here, which GL allows for this read.
        const std::vector<std::uint8_t> held = ReadBack(buffer, GL_ARRAY_BUFFER);
        // Bytes outside the update are undefined after orphaning, so comparing the whole buffer
        // could fail on a correct result.
        if (c.updateOrphans != 0) {
            EXPECT_TRUE(std::equal(update.begin(), update.end(), held.begin() + 32));
        } else {
            EXPECT_EQ(held, expected);
        }
        // GL keeps an error until it is asked for, so this one check covers the calls made since
        // the case began.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
    }
}

// Maps the tail of a buffer, writes through the pointer and checks that the rest survives, then
// asks for a range that does not fit.
TEST_F(BufferTest, MapWritesReadsAndReachesTheEnd) {
    SetDriver(VendorOther, true, true);
    const std::vector<std::uint8_t> initial = Pattern(BufferBytes, 7);
    GpuBuffer buffer;
    ASSERT_NE(
        BufferInterface::Create(buffer, "map", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                BufferBytes, BufferCreateDynamic, initial.data()),
        0u);
    // Length 0 maps from the offset to the end.
    auto* const tail = static_cast<std::uint8_t*>(
        BufferInterface::Map(buffer, "map", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                             BufferMapType::WriteKeep, 192, 0));
    ASSERT_NE(tail, nullptr);
    EXPECT_TRUE(buffer.IsBusy());
    EXPECT_EQ(buffer.mapOffset, 192u);
    // 256 - 192 = 64: the buffer must record the length worked out, not the 0 that was passed.
    EXPECT_EQ(buffer.mapLength, BufferBytes - 192);
    std::fill(tail, tail + 64, std::uint8_t{0xEE});
    EXPECT_TRUE(BufferInterface::Unmap(buffer, "map", GL_ARRAY_BUFFER));
    EXPECT_FALSE(buffer.IsBusy());

    // WriteKeep must leave bytes 0 to 191 as created; only 192 to 255 become 0xEE.
    std::vector<std::uint8_t> expected = initial;
    std::fill(expected.begin() + 192, expected.end(), std::uint8_t{0xEE});
    EXPECT_EQ(ReadBack(buffer, GL_ARRAY_BUFFER), expected);

    // A range past the end is refused rather than handed out.
    EXPECT_EQ(BufferInterface::Map(buffer, "map", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                   BufferMapType::Read, 200, 100),
              nullptr);
    // The offset 200 alone lies inside the buffer, but 200 + 100 = 300 passes its 256 bytes. The
    // refusal must not leave the buffer marked as mapped.
    EXPECT_FALSE(buffer.IsBusy());
    BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
}

// Asks for persistent mappings on a device that has range mapping but no persistence, and checks
// the access bits that reach GL: an unsynchronised write for the one and a plain read for the
// other.
TEST_F(BufferTest, PersistentTypesFallBackWithoutPersistence) {
    struct Case {
        BufferMapType asked;
        std::uint32_t usage;
        // Compared for equality, so a stray persistent or flush bit fails the test as well as a
        // missing one.
        GLbitfield access;
    };
    const Case cases[] = {
        {BufferMapType::WritePersistent, GL_DYNAMIC_DRAW,
         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT},
        {BufferMapType::ReadPersistent, GL_DYNAMIC_READ, GL_MAP_READ_BIT},
    };
    SetDriver(VendorOther, true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.asked));
        GpuBuffer buffer;
        ASSERT_NE(BufferInterface::Create(buffer, "p", GL_ARRAY_BUFFER, GL_STATIC_DRAW, c.usage,
                                          BufferBytes, BufferCreateDynamic, nullptr),
                  0u);
        // Installed after Create, so that the single recorded access can only come from Map or
        // Unmap.
        MapRecorder::Install();
        EXPECT_NE(BufferInterface::Map(buffer, "p", GL_ARRAY_BUFFER, GL_STATIC_DRAW, c.usage,
                                       c.asked, 0, 16),
                  nullptr);
        EXPECT_TRUE(BufferInterface::Unmap(buffer, "p", GL_ARRAY_BUFFER));
        // Has to be put back before the next round, whose Install would otherwise save the
        // recorder as its own forward target.
        gl.MapBufferRange = MapRecorder::forward;
        ASSERT_EQ(MapRecorder::accesses.size(), 1u);
        EXPECT_EQ(MapRecorder::accesses[0], c.access);
        // The buffer must not count as persistently mapped just because that type was asked for.
        EXPECT_FALSE(buffer.IsPersistentlyMapped());
        BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
    }
}

// Three updates of one persistent buffer have to share a single mapping, with one flush each and
// no unmap until the buffer is destroyed.
TEST_F(BufferTest, PersistentMappingIsMadeOnceAndFlushed) {
    SetDriver(VendorOther, true, true);
    GpuBuffer buffer;
    ASSERT_NE(
        BufferInterface::Create(buffer, "p", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                BufferBytes, BufferCreateDynamic | BufferCreatePersistent, nullptr),
        0u);
    MapRecorder::Install();
    test::GlCallCounter counter;
    // The rounds write bytes 0 to 31, 32 to 63 and 64 to 95, each starting its pattern at the
    // round number, so a write that lands in the wrong place shows.
    for (std::uint8_t round = 0; round < 3; ++round) {
        const std::vector<std::uint8_t> bytes = Pattern(32, round);
        BufferInterface::Update(buffer, "p", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 32u * round, 32,
                                bytes.data(), BufferUpdateType::InvalidateRange);
    }
    // Comparing the whole list checks the number of mappings and their bits together. Because of
    // the explicit flush bit, GL needs a flush for each written range, hence the three flushes
    // below.
    EXPECT_EQ(MapRecorder::accesses,
              (std::vector<GLbitfield>{GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT |
                                       GL_MAP_FLUSH_EXPLICIT_BIT}));
    EXPECT_EQ(counter.Calls(GlEntry::FlushMappedBufferRange), 3u);
    EXPECT_EQ(counter.Calls(GlEntry::UnmapBuffer), 0u);
    EXPECT_TRUE(buffer.IsPersistentlyMapped());
    EXPECT_EQ(buffer.mapType, static_cast<std::int32_t>(BufferMapType::WritePersistent));
    gl.MapBufferRange = MapRecorder::forward;
    // Read with the mapping still in place, so the data must have arrived through the flushes and
    // not through an unmap.
    const std::vector<std::uint8_t> held = ReadBack(buffer, GL_ARRAY_BUFFER);
    for (std::uint8_t round = 0; round < 3; ++round) {
        const std::vector<std::uint8_t> bytes = Pattern(32, round);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), held.begin() + 32 * round));
    }

    // Destroying a mapped buffer unmaps it before the deletion.
    counter.Reset();
    BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
    // The counter was reset just before Destroy, so both calls counted here belong to it.
    EXPECT_EQ(counter.Calls(GlEntry::UnmapBuffer), 1u);
    EXPECT_EQ(counter.Calls(GlEntry::DeleteBuffers), 1u);
    EXPECT_FALSE(buffer.IsPersistentlyMapped());
}

// Runs once for each of the two mapping entry points. A refused Map has to return null, while a
// refused Update still has to get its bytes into the buffer another way.
TEST_F(BufferTest, RefusedMappingsGiveNullAndUpdatesFallBack) {
    struct Case {
        const char* name;
        bool mapRange;
    };
    const Case cases[] = {{"glMapBufferRange", true}, {"glMapBuffer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag selects the entry point under test: range mapping when true, whole-buffer
        // mapping when false.
        SetDriver(VendorOther, c.mapRange, false);
        const std::vector<std::uint8_t> initial = Pattern(BufferBytes, 3);
        GpuBuffer buffer;
        ASSERT_NE(
            BufferInterface::Create(buffer, "r", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                    BufferBytes, BufferCreateDynamic, initial.data()),
            0u);
        // Both entries are saved here because the recorder remembers only glMapBufferRange.
        const auto savedRange = gl.MapBufferRange;
        const auto savedWhole = gl.MapBuffer;
        MapRecorder::Install();
        MapRecorder::refuse = true;
        // Both entry points refuse in both cases, so the code cannot pass by switching from one to
        // the other.
        gl.MapBuffer = &RefuseMapBuffer;

        // An offset added to a refused mapping is not a mapping.
        EXPECT_EQ(BufferInterface::Map(buffer, "r", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                       GL_DYNAMIC_DRAW, BufferMapType::WriteKeep, 64, 16),
                  nullptr);
        // A failed mapping must leave the buffer free, as the update that follows uses the same
        // one.
        EXPECT_FALSE(buffer.IsBusy());

        const std::vector<std::uint8_t> update = Pattern(16, 90);
        EXPECT_EQ(BufferInterface::Update(buffer, "r", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 64, 16,
                                          update.data(), BufferUpdateType::InvalidateRange),
                  BufferBytes);
        if (c.mapRange) {
            // Only the mapped path can fail and fall back.
            EXPECT_NE(buffer.usageFlags & BufferUsageMapFailed, 0u);
        }
        // Put back before the next case, so that its Install saves the real entry and not the
        // recorder.
        gl.MapBufferRange = savedRange;
        gl.MapBuffer = savedWhole;
        std::vector<std::uint8_t> expected = initial;
        // Bytes 64 to 79 hold the update and the others keep the initial pattern, so the fallback
        // may not replace the whole store.
        std::copy(update.begin(), update.end(), expected.begin() + 64);
        EXPECT_EQ(ReadBack(buffer, GL_ARRAY_BUFFER), expected);
        BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
    }
}

// glMapBuffer has no access bit for dropping the old contents, so without range mapping the
// discard has to show up as a glBufferData call ahead of the mapping.
TEST_F(BufferTest, MapWithoutRangeMappingOrphansForTypeFour) {
    SetDriver(VendorOther, false, false);
    GpuBuffer buffer;
    ASSERT_NE(
        BufferInterface::Create(buffer, "o", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                BufferBytes, BufferCreateDynamic, Pattern(BufferBytes, 0).data()),
        0u);
    test::GlCallCounter counter;
    auto* const bytes = static_cast<std::uint8_t*>(
        BufferInterface::Map(buffer, "o", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                             BufferMapType::WriteInvalidateBuffer, 8, 8));
    ASSERT_NE(bytes, nullptr);
    // glMapBuffer maps from the start of the buffer, so the pointer returned must already include
    // the offset of 8; these writes then land on bytes 8 to 15.
    std::fill(bytes, bytes + 8, std::uint8_t{0x55});
    EXPECT_TRUE(BufferInterface::Unmap(buffer, "o", GL_ARRAY_BUFFER));
    EXPECT_EQ(counter.Calls(GlEntry::BufferData), 1u);
    EXPECT_EQ(counter.Calls(GlEntry::MapBuffer), 1u);
    const std::vector<std::uint8_t> held = ReadBack(buffer, GL_ARRAY_BUFFER);
    // Only the first and last written bytes are checked, as the rest of the buffer is undefined
    // once its store has been replaced.
    EXPECT_EQ(held[8], 0x55);
    EXPECT_EQ(held[15], 0x55);
    BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
}

// Checks both ends of a buffer's life: a creation that gets no name leaves the object unnamed and
// usable for another try, and destroying it twice deletes the GL buffer once.
TEST_F(BufferTest, CreateFailsWithoutANameAndDestroyRunsOnce) {
    GpuBuffer buffer;
    const auto savedGen = gl.GenBuffers;
    gl.GenBuffers = &NoBufferNames;
    EXPECT_EQ(BufferInterface::Create(buffer, "f", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                      BufferBytes, 0, nullptr),
              0u);
    // The real entry has to be back before the second Create, which is expected to succeed on the
    // same object.
    gl.GenBuffers = savedGen;
    EXPECT_EQ(buffer.name, 0u);

    ASSERT_NE(BufferInterface::Create(buffer, "f", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, BufferBytes, 0, nullptr),
              0u);
    // Kept because Destroy sets the buffer's own copy to 0, and GL is asked about the name
    // afterwards.
    const std::uint32_t name = buffer.name;
    test::GlCallCounter counter;
    BufferInterface::Destroy(buffer, GL_ELEMENT_ARRAY_BUFFER);
    BufferInterface::Destroy(buffer, GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(counter.Calls(GlEntry::DeleteBuffers), 1u);
    EXPECT_EQ(buffer.name, 0u);
    EXPECT_EQ(gl.IsBuffer(name), GL_FALSE);
}

// A moved buffer has to carry its GL name and its mapping along and leave the source empty, since
// two objects with one name would both delete it.
TEST_F(BufferTest, MovesTakeTheNameAndMapping) {
    SetDriver(VendorOther, true, true);
    GpuBuffer source;
    ASSERT_NE(
        BufferInterface::Create(source, "m", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                BufferBytes, BufferCreateDynamic | BufferCreatePersistent, nullptr),
        0u);
    const std::uint32_t name = source.name;
    // Offset 0 with length 0 maps the whole buffer. For a persistent mapping the Unmap that
    // follows leaves the pointer in place, which the check after the move relies on.
    void* const mapped =
        BufferInterface::Map(source, "m", GL_ARRAY_BUFFER, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                             BufferMapType::WritePersistent, 0, 0);
    ASSERT_NE(mapped, nullptr);
    (void)BufferInterface::Unmap(source, "m", GL_ARRAY_BUFFER);

    std::vector<GpuBuffer> buffers;
    buffers.push_back(std::move(source));
    // Reading the source after the move is deliberate: its cleared name and pointer are what is
    // being tested.
    EXPECT_EQ(source.name, 0u);
    EXPECT_EQ(source.mappedPointer, nullptr);
    EXPECT_EQ(buffers[0].name, name);
    EXPECT_EQ(buffers[0].mappedPointer, mapped);
    EXPECT_EQ(buffers[0].size, BufferBytes);
    BufferInterface::Destroy(source, GL_ARRAY_BUFFER);  // nothing left to delete
    // The name must survive the source's Destroy, as it now belongs to the element in the vector.
    EXPECT_EQ(gl.IsBuffer(name), GL_TRUE);
    BufferInterface::Destroy(buffers[0], GL_ARRAY_BUFFER);
    EXPECT_EQ(gl.IsBuffer(name), GL_FALSE);
}

// Copies the names down and ignores the buffer pointers, so its records stay valid after the
// buffers are gone.
class RecordingListener : public DestroyedBufferListener {
public:
    void NoteDestroyedVertexBuffer(std::uint32_t name, const GpuBuffer*) override {
        vertexNames.push_back(name);
    }
    void NoteDestroyedIndexBuffer(std::uint32_t name, const GpuBuffer*) override {
        indexNames.push_back(name);
    }
    std::vector<std::uint32_t> vertexNames;
    std::vector<std::uint32_t> indexNames;
};

// Destroys the vertex buffer twice and the index buffer once; each name has to reach its own list
// exactly one time.
TEST_F(BufferTest, VertexAndIndexBuffersTellTheListenerOnce) {
    RecordingListener listener;
    SetDestroyedBufferListener(&listener);
    GpuBuffer vertices;
    GpuBuffer indices;
    ASSERT_NE(BufferInterface::Create(vertices, "v", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, 64, 0, nullptr),
              0u);
    ASSERT_NE(BufferInterface::Create(indices, "i", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, 64, 0, nullptr),
              0u);
    const std::uint32_t vertexName = vertices.name;
    const std::uint32_t indexName = indices.name;
    VertexBuffer::Destroy(vertices);
    VertexBuffer::Destroy(vertices);
    IndexBuffer::Destroy(indices);
    // The listener is a local object and the registration is global, so the pointer has to be
    // withdrawn before the test returns.
    SetDestroyedBufferListener(nullptr);
    EXPECT_EQ(listener.vertexNames, (std::vector<std::uint32_t>{vertexName}));
    EXPECT_EQ(listener.indexNames, (std::vector<std::uint32_t>{indexName}));
    EXPECT_EQ(gl.IsBuffer(vertexName), GL_FALSE);
    EXPECT_EQ(gl.IsBuffer(indexName), GL_FALSE);
}

// The index buffer binding is part of the bound vertex array's state. Binding another index buffer
// while a draw's array is current would silently change what that draw reads, which this test
// guards against.
TEST_F(BufferTest, BufferBindsLeaveADrawsVertexArrayAlone) {
    GlStateCache& cache = Main().Gl();
    GpuBuffer drawIndices;
    ASSERT_NE(BufferInterface::Create(drawIndices, "draw", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, 64, 0, nullptr),
              0u);
    GLuint drawArray = 0;
    gl.GenVertexArrays(1, &drawArray);
    cache.BindVertexArray(drawArray);
    // Recorded in the draw's array bound just above; this is the value that has to be unchanged at
    // the end.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawIndices.name);

    // With a draw's array bound, making, updating and deleting index
    // buffers goes through the context's own array.
    GpuBuffer other;
    ASSERT_NE(BufferInterface::Create(other, "other", GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, 64, 0, nullptr),
              0u);
    // Creation has to leave the context's own array bound, which is why the draw's array is bound
    // again before each later step.
    EXPECT_EQ(cache.BoundVertexArray(), cache.OwnVertexArray());
    cache.BindVertexArray(drawArray);
    const std::vector<std::uint8_t> bytes = Pattern(16, 0);
    // The update starts with the draw's array current, so it has to switch away before it binds
    // its own index buffer.
    BufferInterface::Update(other, "other", GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0, 16,
                            bytes.data(), BufferUpdateType::InvalidateRange);
    cache.BindVertexArray(drawArray);
    BufferInterface::Destroy(other, GL_ELEMENT_ARRAY_BUFFER);

    cache.BindVertexArray(drawArray);
    GLint element = 0;
    // This query answers for the current vertex array, so the draw's array is bound first; any
    // other one would report its own index buffer.
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(static_cast<std::uint32_t>(element), drawIndices.name);
    cache.BindVertexArray();
    gl.DeleteVertexArrays(1, &drawArray);
    BufferInterface::Destroy(drawIndices, GL_ELEMENT_ARRAY_BUFFER);
}

}  // namespace
}  // namespace mrth::render
