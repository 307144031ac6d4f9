// Textures on llvmpipe: the five kinds over storage and image uploads, read
// back with glGetTexImage; updates from the main thread, a worker and an
// unpack buffer; sampler states, overrides and the level limit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/MainThreadPoster.h"
#include "hal/render/Texture.h"
#include "hal/render/tests/GlTestWindow.h"
#include "hal/render/tests/TestFormats.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using testformat::Dxt1;
using testformat::Rgba8;
// Exercises Texture on a real context: creation of each kind, updates, sampler state and release.
// Pixels makes recognisable bytes, TextureDescOf the descriptions, and the fixture reads levels
// and parameters back from GL. Tests steer Texture by editing the device's capabilities or by
// replacing single entries of the GL table; the fixture puts both back afterwards. Worker updates
// travel through a poster that only queues them, so a test decides when the main thread runs them.
// Binds go through the state cache, whose record of each unit must match GL.
constexpr std::uint32_t Etc2 = 31;

// Makes count pixels of four bytes each, with values rising by one from the seed and wrapping
// after 255. Pixels(4, 77), for example, holds 77 to 92.
std::vector<std::uint8_t> Pixels(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count * 4);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

// Describes a texture by size and format and leaves the rest at its defaults; tests then set mip,
// depth or sample fields themselves.
TextureDesc TextureDescOf(std::uint32_t width, std::int32_t height, std::uint32_t format = Rgba8) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    return desc;
}

// Gives each test a main context along with a saved copy of the capabilities and of the GL table,
// since tests change both.
class TextureTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        m_dispatch.emplace();
        // Copied once the context is up, so it holds the capabilities as the device reported them.
        m_saved = m_device->Caps();
    }
    void TearDown() override {
        // Written back before the base class tears down, while the device is still there to take
        // them.
        m_device->MutableCaps() = m_saved;
        // Removes a poster that a test installed, because its queue is a local of that test and is
        // already gone.
        SetMainThreadPoster(nullptr);
        GlDeviceTest::TearDown();
    }

    // Reads one whole level as RGBA bytes. GL writes the full level whatever the buffer's length,
    // so bytes has to cover it: a 4x4 level needs 64. For cubes the target names a face while the
    // bind uses the texture's own target.
    std::vector<std::uint8_t> ReadBack(const Texture& texture, GLenum target, std::uint32_t level,
                                       std::size_t bytes) {
        std::vector<std::uint8_t> out(bytes);
        Main().Gl().BindTexture(texture.Target(), texture.GlName(), 0);
        gl.GetTexImage(target, static_cast<GLint>(level), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        // Leaves unit 0 empty in both GL and the cache, so that no later check sees this texture
        // still bound.
        Main().Gl().BindTexture(texture.Target(), 0, 0);
        return out;
    }
    // Reads one integer parameter from GL itself rather than from what Texture remembers; -1
    // remains if GL writes nothing.
    GLint TexInt(const Texture& texture, GLenum name) {
        GLint value = -1;
        Main().Gl().BindTexture(texture.Target(), texture.GlName(), 0);
        gl.GetTexParameteriv(texture.Target(), name, &value);
        Main().Gl().BindTexture(texture.Target(), 0, 0);
        return value;
    }

    // Made once the table is filled, so that it restores a filled table.
    std::optional<test::ScopedGlDispatch> m_dispatch;
    DeviceCapabilities m_saved;
};

// Asks only for the level count that a description leads to, so no device or context is needed.
TEST(TextureTables, MipCounts) {
    struct Case {
        std::uint32_t width;
        std::int32_t height;
        std::uint32_t format;
        std::uint32_t requested;
        bool fullChain;
        std::uint32_t samples;
        std::uint32_t levels;
    };
    // A 256x64 chain runs 256, 128 and so on down to 1 on its longer side, which makes 9 levels.
    // Requests of 0 and 1 both give the full chain and larger ones are taken as given. Without the
    // chain flag, or with several samples, one level remains. Dxt1 gets what it asks for, so a
    // request of 1 stays 1.
    const Case cases[] = {
        {1, 1, Rgba8, 1, true, 1, 1},     {256, 64, Rgba8, 1, true, 1, 9},
        {256, 64, Rgba8, 0, true, 1, 9},  {256, 64, Rgba8, 4, true, 1, 4},
        {256, 64, Rgba8, 4, false, 1, 1}, {256, 64, Rgba8, 1, true, 4, 1},
        {256, 64, Dxt1, 3, true, 1, 3},   {256, 64, Dxt1, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format
                                        << " requested " << c.requested);
        TextureDesc desc = TextureDescOf(c.width, c.height, c.format);
        desc.mipCount = c.requested;
        desc.fullMipChain = c.fullChain;
        desc.samples = c.samples;
        EXPECT_EQ(Texture::MipCountFor(desc), c.levels);
    }
}

TEST_F(TextureTest, EveryKindHoldsItsPixelsWithAndWithoutStorage) {
    // The same expectations hold for both ways of allocating, so the switch must not show in the
    // contents.
    for (const bool storage : {true, false}) {
        SCOPED_TRACE(storage ? "storage" : "image uploads");
        m_device->MutableCaps().textureStorage = storage;

        // 2D with three supplied levels.
        const std::array<std::vector<std::uint8_t>, 3> levels = {Pixels(64, 1), Pixels(16, 2),
                                                                 Pixels(4, 3)};
        const std::array<const void*, 3> entries = {levels[0].data(), levels[1].data(),
                                                    levels[2].data()};
        TextureDesc desc = TextureDescOf(8, 8);
        desc.mipCount = 3;
        desc.fullMipChain = true;
        Texture flat;
        // The total covers all three levels at four bytes a pixel: 64 + 16 + 4 pixels make 336
        // bytes.
        ASSERT_TRUE(flat.Create2D(desc, entries, (64 + 16 + 4) * 4));
        EXPECT_EQ(flat.MipCount(), 3u);
        EXPECT_EQ(flat.Target(), static_cast<std::uint32_t>(GL_TEXTURE_2D));
        for (std::uint32_t level = 0; level < 3; ++level) {
            EXPECT_EQ(ReadBack(flat, GL_TEXTURE_2D, level, levels[level].size()), levels[level]);
        }
        // The chain stops at 2x2, so GL must be told that level 2 is the last; otherwise it would
        // count the missing 1x1 level and treat the texture as incomplete.
        EXPECT_EQ(TexInt(flat, GL_TEXTURE_MAX_LEVEL), 2);

        // Array, filled layer by layer through the whole-level upload.
        Texture array;
        TextureDesc arrayDesc = TextureDescOf(4, 4);
        arrayDesc.depth = 3;
        ASSERT_TRUE(array.CreateArray(arrayDesc));
        const std::vector<std::uint8_t> layers = Pixels(16 * 3, 9);
        // Creation gave the layers no pixels; this one call supplies all three, one after another
        // in memory.
        array.UpdateArrayRegion(0, 4, 4, 3, Rgba8, layers.data());
        EXPECT_EQ(ReadBack(array, GL_TEXTURE_2D_ARRAY, 0, layers.size()), layers);

        // 3D.
        Texture volume;
        TextureDesc volumeDesc = TextureDescOf(4, 2);
        volumeDesc.depth = 2;
        // 4 by 2 by 2 is 16 voxels.
        const std::vector<std::uint8_t> voxels = Pixels(16, 40);
        ASSERT_TRUE(volume.Create3D(volumeDesc, voxels.data()));
        EXPECT_EQ(ReadBack(volume, GL_TEXTURE_3D, 0, voxels.size()), voxels);

        // Cube: six faces, each its own pixels.
        std::array<std::vector<std::uint8_t>, 6> faces;
        // The level lists are built from pointers into these arrays, which therefore stay alive
        // until CreateCube has run.
        std::array<const void*, 6> faceEntries{};
        std::array<TextureLevels, 6> faceLevels;
        for (std::size_t face = 0; face < 6; ++face) {
            // Seeds 30 apart keep the faces distinct: each takes 16 values, so face 0 holds 0 to
            // 15 and face 1 holds 30 to 45. A swapped face would show.
            faces[face] = Pixels(4, static_cast<std::uint8_t>(face * 30));
            faceEntries[face] = faces[face].data();
            faceLevels[face] = TextureLevels(&faceEntries[face], 1);
        }
        Texture cube;
        ASSERT_TRUE(cube.CreateCube(TextureDescOf(2, 2), faceLevels));
        for (std::uint32_t face = 0; face < 6; ++face) {
            // GL numbers the six face targets consecutively from positive X, in the order the
            // faces were passed.
            EXPECT_EQ(ReadBack(cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 16), faces[face]);
        }
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureTest, NonSquareChainsStayComplete) {
    // Without storage every level is allocated by hand; the last levels of
    // a 256x64 chain are 2x1 and 1x1, never 2x0.
    m_device->MutableCaps().textureStorage = false;
    TextureDesc desc = TextureDescOf(256, 64);
    desc.mipCount = 9;
    desc.fullMipChain = true;
    Texture texture;
    ASSERT_TRUE(texture.Create2D(desc));
    Main().Gl().BindTexture(GL_TEXTURE_2D, texture.GlName(), 0);
    // Asks GL for the size it holds at a level, which relies on the texture bound just above.
    const auto size = [](GLint level, GLenum which) {
        GLint value = -1;
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
        return value;
    };
    // Halving 256 seven times gives 2, while 64 has reached 1 after six and must stay there; a
    // bare shift would make it 0.
    EXPECT_EQ(size(7, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(size(7, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(size(8, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(size(8, GL_TEXTURE_HEIGHT), 1);
    Main().Gl().BindTexture(GL_TEXTURE_2D, 0, 0);
}

// Kept at file level because the replacement GL entry is a plain function and cannot capture a
// test's locals. Each case sets it back to 0.
GLuint s_generated = 0;
void GLAPIENTRY CountGenerateMipmap(GLenum) {
    ++s_generated;
}

TEST_F(TextureTest, AskedChainsAreGeneratedWhereTheDriverCan) {
    // Counted, not run: Mesa keeps allocations of its mipmap generator
    // until exit, which the leak checker would report.
    gl.GenerateMipmap = &CountGenerateMipmap;
    // What the driver is said to support, then the number of generate calls and the level count
    // that should follow.
    struct Case {
        bool automatic;
        std::uint32_t generated;
        std::uint32_t levels;
    };
    // A full 8x8 chain has four levels: 8, 4, 2 and 1. Without automatic generation the texture
    // falls back to one level instead of claiming levels that nobody fills.
    for (const Case c : {Case{true, 1, 4}, Case{false, 0, 1}}) {
        SCOPED_TRACE(c.automatic);
        s_generated = 0;
        m_device->MutableCaps().automaticMipmaps = c.automatic;
        m_device->MutableCaps().textureStorage = false;
        TextureDesc desc = TextureDescOf(8, 8);
        desc.fullMipChain = true;
        Texture texture;
        ASSERT_TRUE(texture.Create2D(desc));
        EXPECT_EQ(s_generated, c.generated);
        EXPECT_EQ(texture.MipCount(), c.levels);
        // The level limit has to follow the real count, 3 for four levels and 0 for one.
        EXPECT_EQ(TexInt(texture, GL_TEXTURE_MAX_LEVEL), static_cast<GLint>(c.levels - 1));
    }
}

TEST_F(TextureTest, MainThreadUpdateCopiesAndUploadsAtOnce) {
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(4, 4)));
    // Held on the heap so that it can be freed before the read back; an upload that still needed
    // it would then touch freed memory.
    auto pixels = std::make_unique<std::vector<std::uint8_t>>(Pixels(4, 77));
    const std::vector<std::uint8_t> expected = *pixels;
    // Writes a 2x2 block at column 1, row 2 of level 0.
    texture.Update(0, 1, 2, 2, 2, Rgba8, pixels->data());
    pixels.reset();  // the caller's buffer goes at once
    const std::vector<std::uint8_t> held = ReadBack(texture, GL_TEXTURE_2D, 0, 64);
    // Row 2, columns 1 and 2, then row 3.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 8, held.begin() + (2 * 4 + 1) * 4));
    // Row 3, column 1 is pixel 13, so the second half of the block starts at byte 52.
    EXPECT_TRUE(std::equal(expected.begin() + 8, expected.end(), held.begin() + (3 * 4 + 1) * 4));
}

// The poster is a plain function, so it finds the running test's queue through this pointer. Each
// test that installs the poster points it at its own vector first.
std::vector<MainThreadWork>* s_queue = nullptr;

// Stores the work without running it. Nothing guards the vector, so tests join the worker before
// they look at the queue.
void QueueForTest(MainThreadWork work) {
    s_queue->push_back(std::move(work));
}

TEST_F(TextureTest, WorkerUpdateGoesThroughTheMainThreadQueue) {
    std::vector<MainThreadWork> queue;
    s_queue = &queue;
    SetMainThreadPoster(&QueueForTest);
    // With worker uploads off, an update from another thread has to be posted to the main thread.
    m_device->MutableCaps().workerTextureUploads = false;

    Texture texture;
    Texture released;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(2, 2)));
    ASSERT_TRUE(released.Create2D(TextureDescOf(2, 2)));
    const std::vector<std::uint8_t> before = ReadBack(texture, GL_TEXTURE_2D, 0, 16);
    std::thread worker([&] {
        // These pixels die when the worker ends, long before the queue runs, so the queued work
        // must carry its own copy.
        std::vector<std::uint8_t> pixels = Pixels(4, 120);
        texture.Update(0, 0, 0, 2, 2, Rgba8, pixels.data());
        released.Update(0, 0, 0, 2, 2, Rgba8, pixels.data());
    });
    // The join makes the worker's queued entries visible here and ends its access to the queue.
    worker.join();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(ReadBack(texture, GL_TEXTURE_2D, 0, 16), before);  // not yet

    // Releases one texture while its update still waits. That update must then do nothing: no GL
    // error and no new name.
    released.Release();
    for (MainThreadWork& work : queue) work();
    EXPECT_EQ(ReadBack(texture, GL_TEXTURE_2D, 0, 16), Pixels(4, 120));
    EXPECT_EQ(released.GlName(), 0u);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, WorkerUpdateOutlivedByItsTextureIsDropped) {
    std::vector<MainThreadWork> queue;
    s_queue = &queue;
    SetMainThreadPoster(&QueueForTest);
    m_device->MutableCaps().workerTextureUploads = false;
    auto texture = std::make_unique<Texture>();
    ASSERT_TRUE(texture->Create2D(TextureDescOf(2, 2)));
    std::thread worker([&] {
        const std::vector<std::uint8_t> pixels = Pixels(4, 1);
        texture->Update(0, 0, 0, 2, 2, Rgba8, pixels.data());
    });
    worker.join();
    // Destroys the whole Texture object, not just its GL name, so the queued work cannot even look
    // at its members unless it first learns that the object is gone.
    texture.reset();
    ASSERT_EQ(queue.size(), 1u);
    queue[0]();  // finds the texture gone (ASan would see a use after free)
}

TEST_F(TextureTest, UpdateWithAnUnpackBufferUploadsAtOnceFromTheBuffer) {
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(2, 2)));
    // Eight pixels are 32 bytes counting up from 0, so the half that is uploaded holds 16 to 31
    // and the padding would show as lower values.
    const std::vector<std::uint8_t> pixels = Pixels(4 + 4, 0);  // 16 bytes of padding first
    GLuint unpack = 0;
    gl.GenBuffers(1, &unpack);
    // While a buffer is bound here, GL reads the pixel pointer of an upload as an offset into that
    // buffer.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
    gl.BufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(pixels.size()), pixels.data(),
                  GL_STATIC_DRAW);
    test::GlCallCounter counter;
    // An offset, not an address: copying it would fault.
    texture.Update(0, 0, 0, 2, 2, Rgba8, reinterpret_cast<const void*>(std::uintptr_t{16}));
    // The upload has happened by the time Update returns; a later one could find another buffer
    // bound, or none.
    EXPECT_EQ(counter.Calls(GlEntry::TexSubImage2D), 1u);
    // Unbound again so that later uploads read ordinary memory.
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.DeleteBuffers(1, &unpack);
    EXPECT_EQ(ReadBack(texture, GL_TEXTURE_2D, 0, 16),
              std::vector<std::uint8_t>(pixels.begin() + 16, pixels.end()));
}

// Takes the place of the compressed upload entry and keeps only the byte count it was given. The
// member is static because a GL entry has no object to write to.
struct SubImageRecorder {
    static inline GLsizei lastSize = 0;
    static void GLAPIENTRY Record(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                  GLsizei size, const void*) {
        lastSize = size;
    }
};

TEST_F(TextureTest, CompressedRegionSizes) {
    struct Case {
        const char* name;
        std::uint32_t format;
        bool quirk;
        std::int32_t y;
        std::uint32_t width, height;
        GLsizei bytes;
    };
    // Data is counted in whole 4x4 blocks, 8 bytes each for Dxt1 and 16 for Etc2. 8x8 in Dxt1 is
    // four blocks, 32 bytes, and 2x2 rounds up to one. With the quirk, Etc2 rows count from the
    // top of the texture: row 4 plus height 4 is 8 rows, two blocks, 32 bytes.
    const Case cases[] = {
        {"DXT1 8x8", Dxt1, false, 0, 8, 8, 32},
        {"DXT1 2x2 counts a block", Dxt1, false, 0, 2, 2, 8},
        {"ETC2 4x4 at row 4", Etc2, false, 4, 4, 4, 16},
        {"ETC2 4x4 at row 4, counted from row 0", Etc2, true, 4, 4, 4, 32},
        {"DXT1 ignores the ETC2 quirk", Dxt1, true, 4, 4, 4, 8},
    };
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(8, 8, Dxt1)));
    // Replaced only after creation. From here no compressed update reaches GL, so Etc2 sizes can
    // be tried on a Dxt1 texture.
    gl.CompressedTexSubImage2D = &SubImageRecorder::Record;
    // Larger than the biggest region in the table, which needs 32 bytes.
    const std::vector<std::uint8_t> data(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device->MutableCaps().etc2SubImageSizing = c.quirk;
        texture.UpdateRegion(0, 0, c.y, c.width, c.height, c.format, data.data());
        EXPECT_EQ(SubImageRecorder::lastSize, c.bytes);
    }
}

TEST_F(TextureTest, SamplerStateIsSentOnceUnlessForced) {
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(4, 4)));
    SamplerState state;
    state.filterCode = 0;
    state.wrapS = GL_REPEAT;
    test::GlCallCounter counter;
    texture.SetSamplerState(state);
    // The number of calls is taken as it comes; the test needs only that repeats add none and that
    // a forced send adds the same again.
    const std::uint64_t once = counter.Calls(GlEntry::TexParameteri);
    EXPECT_GT(once, 0u);
    texture.SetSamplerState(state);
    EXPECT_EQ(counter.Calls(GlEntry::TexParameteri), once);
    // Forcing skips the comparison with the remembered state and sends everything, even though
    // nothing changed.
    texture.SetSamplerState(state, true);
    EXPECT_EQ(counter.Calls(GlEntry::TexParameteri), 2 * once);
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // One level: the mipmapped filter falls back to its plain form.
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(TextureTest, OneLevelTrilinearReadsLinear) {
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(4, 4)));  // the default sampler is filter 7
    // The texture still remembers filter 7; only what is sent to GL is reduced for the missing
    // levels.
    EXPECT_EQ(texture.CurrentSampler().filterCode, 7);
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureTest, DepthFormatsStartNearest) {
    Texture depth;
    // Format 15 is the value that TestFormats.h names Depth24.
    ASSERT_TRUE(depth.Create2D(TextureDescOf(4, 4, 15)));
    // Depth textures get their own starting sampler, filter 0 instead of the 7 that colour
    // textures start with.
    EXPECT_EQ(depth.CurrentSampler().filterCode, 0);
    EXPECT_EQ(TexInt(depth, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexInt(depth, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexInt(depth, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

TEST_F(TextureTest, AnisotropyKeepsTheSmallestLevelsOut) {
    // Without this much anisotropy on the device, the 16.0 case would not test what its row
    // expects.
    ASSERT_GE(m_device->Caps().maxAnisotropy, 16.0f);
    struct Case {
        float anisotropy;
        GLint maxLod;
    };
    // 512 halves to 1 in ten levels, 0 to 9. At 16 the limit drops to 7 and keeps levels 8 and 9
    // out; the smaller settings listed leave all ten in reach.
    const Case cases[] = {{16.0f, 7}, {4.0f, 9}, {1.0f, 9}, {2.0f, 9}};
    TextureDesc desc = TextureDescOf(512, 512);
    desc.fullMipChain = true;
    desc.mipCount = 10;
    Texture texture;
    ASSERT_TRUE(texture.Create2D(desc));
    ASSERT_EQ(texture.MipCount(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anisotropy);
        SamplerState state;
        state.maxAnisotropy = c.anisotropy;
        // Forced, so each case sends its parameters whatever the one before it left behind.
        texture.SetSamplerState(state, true);
        EXPECT_EQ(TexInt(texture, GL_TEXTURE_MAX_LOD), c.maxLod);
    }
}

TEST_F(TextureTest, OverridesKeepTheOwnStateAside) {
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(4, 4)));
    // Copied before any override, for comparison with the state that the texture sets aside.
    const SamplerState own = texture.CurrentSampler();
    SamplerState nearest;
    nearest.filterCode = 0;
    SamplerState repeat;
    repeat.wrapS = GL_REPEAT;
    SamplerState mirrored;
    mirrored.wrapS = GL_MIRRORED_REPEAT;

    texture.SetSamplerOverride(nullptr);  // none active: nothing
    EXPECT_FALSE(texture.HasSamplerOverride());

    texture.SetSamplerOverride(&nearest);  // start
    EXPECT_TRUE(texture.HasSamplerOverride());
    EXPECT_EQ(texture.CurrentSampler(), nearest);
    // Starting an override moves the texture's own state into the saved slot.
    EXPECT_EQ(texture.SavedSampler(), own);

    texture.SetSamplerOverride(&repeat);  // change
    EXPECT_EQ(texture.CurrentSampler(), repeat);
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);

    texture.SetSamplerState(mirrored);  // the own state waits
    // Setting the own state during an override changes only the saved copy; the override stays in
    // force.
    EXPECT_EQ(texture.CurrentSampler(), repeat);
    EXPECT_EQ(texture.SavedSampler(), mirrored);

    texture.SetSamplerOverride(&mirrored);  // an override equal to the own state still applies
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    // Puts repeat back into GL, so that the mirrored mode found after the override ends must have
    // been sent by the restore.
    texture.SetSamplerOverride(&repeat);

    texture.SetSamplerOverride(nullptr);  // end: the own state comes back
    EXPECT_FALSE(texture.HasSamplerOverride());
    EXPECT_EQ(texture.CurrentSampler(), mirrored);
    EXPECT_EQ(TexInt(texture, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
}

TEST_F(TextureTest, MultisampleTexturesTakeNoSamplerState) {
    for (const bool array : {false, true}) {
        SCOPED_TRACE(array ? "array" : "2D");
        TextureDesc desc = TextureDescOf(8, 8);
        // Four samples select the multisample targets, for which GL rejects sampler parameters
        // with an error.
        desc.samples = 4;
        Texture texture;
        ASSERT_TRUE(array ? texture.CreateArray(desc) : texture.Create2D(desc));
        test::GlCallCounter counter;
        SamplerState state;
        state.filterCode = 0;
        // Forced, so the absence of calls cannot be put down to an unchanged state.
        texture.SetSamplerState(state, true);
        EXPECT_EQ(counter.Calls(GlEntry::TexParameteri), 0u);
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureTest, OperationsLeaveUnitZeroEmptyAndActive) {
    GlStateCache& cache = Main().Gl();
    // Leaves another unit active, so creation itself has to switch back to unit 0.
    cache.ActivateUnit(3);
    Texture texture;
    ASSERT_TRUE(texture.Create2D(TextureDescOf(4, 4)));
    EXPECT_EQ(cache.ActiveUnit(), 0u);
    EXPECT_EQ(cache.UnitTexture(0), 0u);
    GLint bound = -1;
    // GL answers for its active unit, so this checks the cache's claim about unit 0 against GL.
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(TextureTest, ReleaseForgetsTheNameOnEveryUnit) {
    GlStateCache& cache = Main().Gl();
    auto first = std::make_unique<Texture>();
    ASSERT_TRUE(first->Create2D(TextureDescOf(2, 2)));
    // Saved by value because the texture object is destroyed before the units are checked.
    const std::uint32_t name = first->GlName();
    cache.BindTexture(GL_TEXTURE_2D, name, 2);
    cache.BindTexture(GL_TEXTURE_2D, name, 3);
    // Deleting a texture also unbinds it in GL, so the cache must drop the name from every unit
    // that recorded it.
    first.reset();
    EXPECT_EQ(cache.UnitTexture(2), 0u);
    EXPECT_EQ(cache.UnitTexture(3), 0u);

    // GL may hand the name out again: a unit still caching it would skip
    // binding the next texture that gets it.
    Texture second;
    ASSERT_TRUE(second.Create2D(TextureDescOf(2, 2)));
    second.Release();
    // Release also resets the description: width and level count fall to 0, while depth returns to
    // 1.
    EXPECT_EQ(second.Width(), 0u);
    EXPECT_EQ(second.Desc().depth, 1u);
    EXPECT_EQ(second.MipCount(), 0u);
}

TEST_F(TextureTest, UnitZeroStartsWithTheMagentaFallback) {
    const Texture* const fallback = Main().Gl().FallbackTexture();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Main().Gl().ActiveUnit(), 0u);
    EXPECT_EQ(Main().Gl().UnitTexture(0), fallback->GlName());
    GLint bound = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The read below takes whatever is bound, so a different texture has to stop the test.
    ASSERT_EQ(static_cast<std::uint32_t>(bound), fallback->GlName());
    // Room for a single RGBA pixel, which relies on the fallback being 1x1.
    std::uint8_t pixel[4] = {};
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Full red and blue with no green is magenta.
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

TEST_F(TextureTest, AFullResetPutsTheFallbackBackOnUnitZero) {
    GlStateCache& cache = Main().Gl();
    Texture other;
    ASSERT_TRUE(other.Create2D(TextureDescOf(2, 2)));
    // Displaces the fallback and then moves to unit 2, so the reset has both a binding and an
    // active unit to repair.
    cache.BindTexture(GL_TEXTURE_2D, other.GlName(), 0);
    cache.ActivateUnit(2);
    cache.ResetState(true);
    EXPECT_EQ(cache.ActiveUnit(), 0u);
    ASSERT_NE(cache.FallbackTexture(), nullptr);
    EXPECT_EQ(cache.UnitTexture(0), cache.FallbackTexture()->GlName());
    // GL is asked directly, because the cache could report unit 0 without having switched to it.
    GLint active = 0;
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    std::uint8_t pixel[4] = {};
    // Reads without binding anything, so magenta proves that the reset bound the fallback in GL as
    // well as in the cache.
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

TEST_F(TextureTest, InvalidateTouchesEveryLevel) {
    TextureDesc desc = TextureDescOf(8, 8);
    desc.fullMipChain = true;
    desc.mipCount = 4;
    Texture texture;
    ASSERT_TRUE(texture.Create2D(desc));
    // Made after creation, so only calls from Invalidate are counted.
    test::GlCallCounter counter;
    texture.Invalidate();
    // One call for each of the four levels, or none at all where the device lacks invalidation.
    EXPECT_EQ(counter.Calls(GlEntry::InvalidateTexImage),
              m_device->Caps().textureInvalidation ? 4u : 0u);
}

}  // namespace
}  // namespace mrth::render
