// The frame presenter and the GPU renderer together on llvmpipe: a drawing
// thread hands canvases over, the main thread uploads and draws them, and
// the window's back buffer, the atlas and the colour table are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace mrth::tarnwick {
namespace {

// Tests presentation by reading pixels and textures back and by checking the renderer's own
// counters and batch lists. Most tests go through HandOver: a second thread records commands and
// fills the back frame, and the main thread presents it within a device frame and returns the
// window's pixels. The renderer and presenter keep their state from one handover to the next in a
// test, so caching, alternating buffers and suspended uploads are checked by comparing successive
// frames. Two tests leave the presenter out and call EnsureUiTargets, UploadDirtyTiles and
// FinishUpload themselves, in that order, between BeginFrame and EndFrame. Small builders supply
// canvases, triangles, models and atlas slots, and this empty application satisfies the renderer's
// constructor.
class IdleApplication final : public Application {
public:
    void OnFrame() override {}
};

// SetUp checks this against the fixture's own WindowSize. Other numbers lean on 64 as well: colour
// ramps use x * 4, which tops out at 252 and still fits a byte.
constexpr int Size = 64;  // the test window's size

// Window pixels, top row first, as 0xAARRGGBB with alpha forced to 0xFF.
std::vector<std::uint32_t> ReadWindow() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(Size) * Size * 4);
    // GL returns rows from the bottom up, so the loop below has to flip them.
    render::gl.ReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Size) * Size);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            // Output row 0 reads GL row 63, the top of the window; output row 63 reads GL row 0.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(Size - 1 - y) * Size + x) * 4];
            // The alpha read back is dropped, so expected window values carry 0xFF whatever alpha
            // the canvas had.
            pixels[static_cast<std::size_t>(y) * Size + x] =
                0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    return pixels;
}

// Reads level 0 with its alpha kept, unlike ReadWindow, and without a flip: row 0 is the first row
// stored, which is the canvas's top row. The texture binding is left at 0 afterwards.
std::vector<std::uint32_t> ReadTexture(const render::Texture& texture) {
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(texture.Width()) * texture.Height());
    render::gl.BindTexture(GL_TEXTURE_2D, texture.GlName());
    // BGRA with the reversed packed type puts blue in the low bits of each 32-bit value, which
    // gives 0xAARRGGBB directly, whatever the byte order of the machine.
    render::gl.GetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    render::gl.BindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

// Googletest builds a new fixture for each test, so counters such as CanvasCopiesMade start
// afresh, while several handovers inside one test share the same renderer and presenter.
class GpuPresentGlTest : public render::GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the renderer would be made with no working GL setup.
        if (HasFatalFailure()) return;
        ASSERT_EQ(WindowSize, Size);
        m_renderer = std::make_unique<GpuRenderer>(m_application);
        // The presenter is given a plain pointer; the unique_ptr in the fixture keeps ownership.
        m_presenter.setRenderer(m_renderer.get());
        m_renderer->CreateResources();
    }
    // The renderer's resources go before the base fixture takes the GL setup down, since deleting
    // GL objects needs a current context.
    void TearDown() override {
        // The pointer is null when SetUp returned early. Tests that have already destroyed the
        // resources pass here a second time, which ResourcesAndRecordsStartAsTheRendererNeedsThem
        // shows to release nothing more.
        if (m_renderer) m_renderer->DestroyResources();
        m_renderer.reset();
        GlDrawTest::TearDown();
    }

    // The drawing thread fills the back frame with canvas and hands it
    // over; the main thread presents it inside a device frame and reads the
    // window before the frame ends.
    // The canvas is shown over the display area: the window by default.
    std::vector<std::uint32_t> HandOver(const std::vector<std::uint32_t>& canvas, bool inFrame,
                                        int canvasSize = Size,
                                        const std::function<void(GpuFrameRecord&)>& record = {},
                                        Rect display = {0, 0, Size, Size}) {
        // The lambda captures the arguments and the fixture by reference, which holds because the
        // thread is joined before this function returns.
        std::thread drawer([&] {
            // The callback runs on the drawing thread before the frame is handed over, so it may
            // also set back frame fields such as fog. Canvas, display area and viewport are
            // written after it and win over whatever it sets there.
            if (record) record(m_renderer->RecordingRecord());
            SoftwareFrame& frame = m_presenter.backFrame();
            frame.canvasWidth = canvasSize;
            frame.canvasHeight = canvasSize;
            // The canvas must hold canvasSize * canvasSize pixels; nothing here checks it. With
            // the default size that is 4096.
            frame.pixels = SharedArray<std::uint32_t>::Make(canvas.size());
            std::copy(canvas.begin(), canvas.end(), frame.pixels.begin());
            frame.setDisplayArea(display.x, display.y, display.width, display.height);
            frame.setViewport(0, 0, Size, Size);
            (void)m_presenter.endFrame();
        });
        // EXPECT rather than ASSERT: ASSERT cannot be used in a function that returns a value, and
        // leaving early would destroy a thread that is still joinable, which ends the program.
        EXPECT_TRUE(Main().BeginFrame(false));
        EXPECT_FALSE(m_presenter.present(inFrame));
        // present and endFrame meet at a barrier, so the join comes after present; the other way
        // round each thread could wait for the other.
        drawer.join();
        std::vector<std::uint32_t> shown = ReadWindow();
        // Read after ReadWindow, so an error from the upload, the drawing or the readback itself
        // shows up here.
        EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        Main().EndFrame({});
        return shown;
    }

    IdleApplication m_application;
    // Made in SetUp instead of with the fixture, because CreateResources needs the GL setup of the
    // base class.
    std::unique_ptr<GpuRenderer> m_renderer;
    FramePresenter m_presenter;
};

// A single-colour canvas of the window's size. Tests of the 3D scene pass 0, transparent black, so
// that the scene shows through it.
std::vector<std::uint32_t> Canvas(std::uint32_t colour) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(Size) * Size, colour);
}

TEST_F(GpuPresentGlTest, TheCanvasReachesTheWindowExactlyAndColourWithoutAlphaIsOpaque) {
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Size) * Size);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            // Red follows x and green follows y, so no two pixels agree and a flip, shift or
            // swapped channel shows. Pixel (10, 3) is 0xFF280C35.
            canvas[static_cast<std::size_t>(y) * Size + x] =
                0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                static_cast<std::uint32_t>(y * 4) << 8 | 0x35u;
        }
    }
    canvas[5] = 0x00FF8040u;    // colour with alpha 0: shown opaque
    canvas[Size * 7 + 9] = 0u;  // transparent black: the cleared scene
    std::vector<std::uint32_t> expected = canvas;
    expected[5] = 0xFFFF8040u;
    expected[Size * 7 + 9] = 0xFF000000u;
    const std::vector<std::uint32_t> shown = HandOver(canvas, true);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // ASSERT stops at the first wrong pixel, so a shifted picture gives one message instead of
        // thousands.
        ASSERT_EQ(shown[i], expected[i]) << "pixel " << i % Size << "," << i / Size;
    }
    // No scene commands were recorded, so no scene vertices are counted; the canvas itself is not
    // part of this number.
    EXPECT_EQ(m_presenter.frontFrame().vertexCount, 0u);
    // The canvas fills the window unscaled and shows the same copied as
    // drawn over the cleared window: copied whole, in one rectangle, with
    // nothing drawn and no clear under it.
    EXPECT_EQ(m_renderer->CanvasCopiesMade(), 1u);
}

// Tiles are 32 pixels wide, so 40 pixels split into 32 and 8 each way and make four tiles. Tiles
// that need blending must be drawn, opaque ones may be copied, and the seam between them must not
// show.
TEST_F(GpuPresentGlTest, OpaqueTilesOfAnUnscaledCanvasAreCopiedWhereTheyWouldBeDrawn) {
    // 40 x 40 at (8, 20): tiles with 8-pixel edges; the first holds a
    // transparent black pixel and one with alpha 0 (both drawn), the one
    // right of it a half transparent pixel over the cleared window.
    constexpr int Canvas = 40;
    constexpr int Left = 8;
    constexpr int Top = 20;
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Canvas) * Canvas);
    for (int y = 0; y < Canvas; ++y) {
        for (int x = 0; x < Canvas; ++x) {
            canvas[static_cast<std::size_t>(y) * Canvas + x] =
                0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
                static_cast<std::uint32_t>(y * 6) << 8 | 0x35u;
        }
    }
    // Pixels (3, 0) and (5, 2) both fall in the first tile, and (35, 4) in the one to its right
    // because 35 is at least 32. The two lower tiles stay opaque.
    canvas[3] = 0u;
    canvas[Canvas * 2 + 5] = 0x00FF8040u;
    canvas[Canvas * 4 + 35] = 0x80FFFFFFu;
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(Size) * Size, 0xFF000000u);
    for (int y = 0; y < Canvas; ++y) {
        for (int x = 0; x < Canvas; ++x) {
            const std::uint32_t pixel = canvas[static_cast<std::size_t>(y) * Canvas + x];
            // Canvas pixel (x, y) lands at window (8 + x, 20 + y); the rest of the window keeps
            // the opaque black it was filled with.
            expected[static_cast<std::size_t>(Top + y) * Size + Left + x] =
                pixel == 0 ? 0xFF000000u : 0xFF000000u | pixel;
        }
    }
    // Canvas pixel (35, 4) in window terms: column 43, row 24.
    const std::size_t blended = static_cast<std::size_t>(Top + 4) * Size + Left + 35;
    std::vector<std::uint32_t> shown =
        HandOver(canvas, true, Canvas, {}, Rect{Left, Top, Canvas, Canvas});
    // White at alpha 0x80 over black gives about 0x80 in each channel; the rounding of the blend
    // may move it by one step.
    for (const int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>(shown[blended] >> shift & 0xFF), 0x80, 1) << shift;
    }
    // The blended pixel has had its looser check, so it is overwritten with the expected value to
    // let the exact comparison below run over the whole window.
    shown[blended] = expected[blended];
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i], expected[i]) << "pixel " << i % Size << "," << i / Size;
    }
    // The two opaque tiles below the first two, in one rectangle.
    EXPECT_EQ(m_renderer->CanvasCopiesMade(), 1u);
}

TEST_F(GpuPresentGlTest, ASmallCanvasIsScaledUpWithEveryFilter) {
    // A flat 16 x 16 canvas stays flat whichever program scales it.
    for (const std::int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        std::thread drawer([&] {
            SoftwareFrame& frame = m_presenter.backFrame();
            frame.canvasWidth = 16;
            frame.canvasHeight = 16;
            // 16 * 16 pixels, matching the canvas size set above.
            frame.pixels = SharedArray<std::uint32_t>::Make(256);
            std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF2060A0u);
            frame.setDisplayArea(0, 0, Size, Size);
            frame.setUiScalingMode(mode);
            (void)m_presenter.endFrame();
        });
        ASSERT_TRUE(Main().BeginFrame(false));
        EXPECT_FALSE(m_presenter.present(true));
        drawer.join();
        const std::vector<std::uint32_t> shown = ReadWindow();
        EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        Main().EndFrame({});
        for (const std::uint32_t pixel : shown) {
            // Two steps of slack for the rounding in the scaling programs; a missing or swapped
            // channel would be off by far more.
            ASSERT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 0x20, 2);
            ASSERT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 0x60, 2);
            ASSERT_NEAR(static_cast<int>(pixel & 0xFF), 0xA0, 2);
        }
    }
    // Scaled, the canvas is drawn: nothing was copied.
    EXPECT_EQ(m_renderer->CanvasCopiesMade(), 0u);
}

// The first canvas is red and shown, so the black read in the next frames proves that neither the
// old canvas nor the new green one is drawn when uploading is off.
TEST_F(GpuPresentGlTest, NoUploadStillMeetsTheBarrierButDrawsNoCanvas) {
    (void)HandOver(Canvas(0xFFFF0000u), true);
    // Taken after the first handover, so the checks below count from here: one more swap for each
    // later frame, drawn or not.
    const std::uint64_t swaps = m_presenter.swapCount();
    // Outside the device's frame (in-frame 0)...
    const std::vector<std::uint32_t> notInFrame = HandOver(Canvas(0xFF00FF00u), false);
    EXPECT_EQ(m_presenter.swapCount(), swaps + 1);
    EXPECT_EQ(notInFrame[Size * 10 + 10], 0xFF000000u);
    EXPECT_EQ(m_presenter.frontFrame().vertexCount, 0u);
    // ... and with "suspend".
    EXPECT_FALSE(m_presenter.toggleUpload());
    const std::vector<std::uint32_t> suspended = HandOver(Canvas(0xFF00FF00u), true);
    EXPECT_EQ(m_presenter.swapCount(), swaps + 2);
    EXPECT_EQ(suspended[Size * 10 + 10], 0xFF000000u);
    EXPECT_TRUE(m_presenter.toggleUpload());
    // Blue has not been handed over before, so seeing it proves a new upload and not a green
    // canvas left from the suspended frame.
    const std::vector<std::uint32_t> resumed = HandOver(Canvas(0xFF0000FFu), true);
    EXPECT_EQ(resumed[Size * 10 + 10], 0xFF0000FFu);
}

// Texture index n goes to atlas tile n + 1, because tile 0 is kept white for faces without a
// texture.
TEST_F(GpuPresentGlTest, TexturePixelsFillTheirAtlasTilesAndTileZeroStaysWhite) {
    const auto tile = [](std::uint32_t colour) {
        return std::vector<std::uint32_t>(FramePresenter::TexturePixels, colour);
    };
    m_presenter.drawingTextures()[0] = tile(0xFFFF0000u);
    m_presenter.drawingTextures()[1] = {};  // empty: its tile is left alone
    m_presenter.drawingTextures()[2] = tile(0xFF0000FFu);
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF112233u);
    // The last entry differs from the rest, so checking both ends of the table shows that all of
    // it was uploaded and not just a first part.
    m_presenter.drawingPalette()[GpuRenderer::PaletteEntries - 1] = 0xFF445566u;
    (void)HandOver(Canvas(0u), true);

    const std::vector<std::uint32_t> atlas = ReadTexture(*m_renderer->Atlas());
    // Turns a tile index and a position within it into an atlas texel. Tiles are 128 texels square
    // and run row by row, so with 16 columns tile 17 starts at (128, 128).
    const auto texel = [&](int tileIndex, int x, int y) {
        const int column = tileIndex % GpuRenderer::AtlasColumns;
        const int row = tileIndex / GpuRenderer::AtlasColumns;
        return atlas[static_cast<std::size_t>(row * 128 + y) * GpuRenderer::AtlasSize +
                     column * 128 + x];
    };
    EXPECT_EQ(texel(0, 5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(texel(1, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(texel(1, 127, 127), 0xFFFF0000u);
    // Tile 2 belongs to the empty texture 1 and tile 4 to a texture never given. Both still hold
    // white, the atlas's starting content.
    EXPECT_EQ(texel(2, 64, 64), 0xFFFFFFFFu);
    EXPECT_EQ(texel(3, 127, 0), 0xFF0000FFu);
    EXPECT_EQ(texel(4, 0, 0), 0xFFFFFFFFu);

    const std::vector<std::uint32_t> table = ReadTexture(*m_renderer->ColourTable());
    EXPECT_EQ(table.front(), 0xFF112233u);
    EXPECT_EQ(table.back(), 0xFF445566u);
}

// Even indices 0 to 598 give 300 textures, while the atlas has 16 * 16 tiles. Index 254 fills the
// last tile, 255, and anything above it has no place.
TEST_F(GpuPresentGlTest, ThreeHundredTexturesWithHolesEndAndOnlyTheFittingOnesAreWritten) {
    for (int index = 0; index < 600; index += 2) {
        // The colour carries the index, so a tile tells which texture was written to it. Had index
        // 256 wrapped round to tile 1, that tile would read 0xFF000100 instead of 0xFF000000.
        m_presenter.drawingTextures()[index] =
            std::vector<std::uint32_t>(FramePresenter::TexturePixels, 0xFF000000u | index);
    }
    // Both the negative index and the length of 5 are wrong; the handover must get past this entry
    // and still write the others.
    m_presenter.drawingTextures()[-3] = std::vector<std::uint32_t>(5, 1u);  // refused
    (void)HandOver(Canvas(0u), true);
    const std::vector<std::uint32_t> atlas = ReadTexture(*m_renderer->Atlas());
    const auto tileCorner = [&](int tileIndex) {
        const int column = tileIndex % GpuRenderer::AtlasColumns;
        const int row = tileIndex / GpuRenderer::AtlasColumns;
        return atlas[static_cast<std::size_t>(row * 128) * GpuRenderer::AtlasSize + column * 128];
    };
    EXPECT_EQ(tileCorner(0), 0xFFFFFFFFu);
    EXPECT_EQ(tileCorner(1), 0xFF000000u);
    EXPECT_EQ(tileCorner(2), 0xFFFFFFFFu);  // the hole at index 1
    // Tile 255 holds texture 254, the last that fits, and was not overwritten by a later one.
    EXPECT_EQ(tileCorner(255), 0xFF000000u | 254u);
}

TEST_F(GpuPresentGlTest, ResourcesAndRecordsStartAsTheRendererNeedsThem) {
    EXPECT_TRUE(m_renderer->IsReady());
    // Compares addresses: presenting starts on the first record, not on a copy of it.
    EXPECT_EQ(&m_renderer->PresentingRecord(), &m_renderer->FirstRecord());
    EXPECT_EQ(m_renderer->UiDrawSelector(), 0u);
    EXPECT_EQ(m_renderer->SceneDrawSelector(), 0u);
    ASSERT_NE(m_renderer->Atlas(), nullptr);
    EXPECT_EQ(m_renderer->Atlas()->Width(), 2048u);
    ASSERT_NE(m_renderer->ColourTable(), nullptr);
    EXPECT_EQ(m_renderer->ColourTable()->Width(), 128u);
    EXPECT_EQ(m_renderer->ColourTable()->Height(), 512u);
    // Stencil functions of batch kinds 0..4: plain, draw and mark, mark
    // only, inside and outside the mark.
    const GLenum functions[] = {GL_ALWAYS, GL_ALWAYS, GL_NEVER, GL_EQUAL, GL_NOTEQUAL};
    for (std::size_t kind = 0; kind < 5; ++kind) {
        const render::DepthStencilState& state = m_renderer->BatchDepthStencil(kind);
        EXPECT_EQ(state.front.function, functions[kind]) << kind;
        EXPECT_EQ(state.stencilTest, kind == 0 ? 0 : 1) << kind;
        // Depth is neither written nor tested in any kind, so the order in which commands were
        // recorded decides what lies on top.
        EXPECT_EQ(state.depthWrite, 0);
        EXPECT_EQ(state.depthFunction, static_cast<std::uint32_t>(GL_ALWAYS));
    }
    // Kind 1 marks the stencil where it draws. Kind 2 uses GL_NEVER, so each fragment fails the
    // test: no colour is written, and the mark is made by the stencil-fail operation instead.
    EXPECT_EQ(m_renderer->BatchDepthStencil(1).front.pass, static_cast<std::uint32_t>(GL_REPLACE));
    EXPECT_EQ(m_renderer->BatchDepthStencil(2).front.stencilFail,
              static_cast<std::uint32_t>(GL_REPLACE));

    m_renderer->DestroyResources();
    EXPECT_FALSE(m_renderer->IsReady());
    EXPECT_EQ(m_renderer->Atlas(), nullptr);
    EXPECT_EQ(m_renderer->ResourceReleaseCount(), 1u);
    // A second call finds nothing to release and the count stays at 1, which TearDown relies on
    // when it calls this once more.
    m_renderer->DestroyResources();
    EXPECT_EQ(m_renderer->ResourceReleaseCount(), 1u);
}

// The UI vertex buffers go through VertexBuffer::Destroy: the vertex-array
// cache hears of both, so no vertex array made for them outlives them.
TEST_F(GpuPresentGlTest, DestroyedVertexBuffersAreToldToTheVertexArrayCache) {
    render::RenderDevice* const device = render::GetRenderDevice();
    ASSERT_NE(device, nullptr);
    // The caches may already exist, so they are created here only when the device has none.
    if (device->VertexArrays() == nullptr) device->InitGlobalCaches(render::GlobalCacheCounts{});
    const render::VertexArrayCache* const vertexArrays = device->VertexArrays();
    ASSERT_NE(vertexArrays, nullptr);
    // The counter belongs to the device's cache and may already hold earlier destructions, so the
    // test checks the difference and not the total.
    const std::size_t before = vertexArrays->DestroyedVertexBufferCount();
    m_renderer->DestroyResources();
    EXPECT_EQ(vertexArrays->DestroyedVertexBufferCount(), before + 2);
}

// The viewport covers the window; the clip starts at the top left corner and varies in width. Size
// / 2 keeps columns 0 to 31, while tests that want the whole view pass -1. Each recorded scene
// starts with this command.
DrawCommand ViewportCommand(std::int32_t clipWidth) {
    DrawCommand command{};
    command.kind = DrawCommandKind::Viewport;
    command.viewport = ViewportPayload{0, 0, Size, Size, 0, 0, clipWidth, Size};
    return command;
}

// A triangle far larger than the view at depth 1000, in the given winding.
DrawCommand BigTriangle(bool flipped) {
    DrawCommand command{};
    command.kind = DrawCommandKind::Triangle;
    const std::int16_t corners[3][2] = {{-3000, -3000}, {3000, -3000}, {0, 3000}};
    for (int k = 0; k < 3; ++k) {
        // Flipping stores the same three corners in reverse order: the triangle covers the same
        // area but faces the other way.
        SceneVertex& vertex = command.triangle.vertices[flipped ? 2 - k : k];
        vertex = SceneVertex{};
        vertex.x = corners[k][0];
        vertex.y = corners[k][1];
        vertex.z = 1000;
        // 0xFFFF is full alpha. Atlas slot and colour stay zero, which means the white tile and
        // palette entry 0.
        vertex.alpha = 0xFFFF;
    }
    return command;
}

DrawCommand HighlightedModel(std::int32_t id) {
    DrawCommand command{};
    command.kind = DrawCommandKind::Model;
    command.model.modelId = id;
    command.model.depthRange = 3000;
    // 65536 is a cosine of one in 16.16 fixed point. The rest of the command stays zero, so the
    // model is not turned.
    command.model.cosPitch = command.model.cosYaw = command.model.cosOrientation = 65536;
    command.model.z = 1000;
    // The outline and the fill make this a highlight and give the model its stencil group; the
    // test that wants plain picking sets both back to zero.
    command.model.outlineWidth = 2;
    command.model.fillAlpha = 100;
    return command;
}

// One face towards the camera, stored as the logic thread would.
void UploadModel(GpuFrameRecord& record, std::int32_t id, std::int32_t faces = 1) {
    // A right triangle with corners (0, 0), (0, 100) and (100, 0) in the plane z = 0, with its
    // vertices ordered so that it faces the camera.
    const std::vector<std::int32_t> x = {0, 0, 100}, y = {0, 100, 0}, z = {0, 0, 0};
    const std::vector<std::int32_t> a = {0}, b = {1}, c = {2}, colour = {0};
    ModelGeometry geometry;
    geometry.modelId = id;
    geometry.vertexCount = 3;
    geometry.faceCount = 1;
    geometry.vertexX = x;
    geometry.vertexY = y;
    geometry.vertexZ = z;
    geometry.faceA = a;
    geometry.faceB = b;
    geometry.faceC = c;
    geometry.colourA = geometry.colourB = geometry.colourC = colour;
    GpuFrameRecord::ModelUpload upload;
    upload.modelId = id;
    ASSERT_TRUE(ModelDrawCache::store(upload.record, geometry, {}));
    // A model too big for any buffer (never made by store): refused twice.
    if (faces > 1) upload.record.faceCount = faces;
    record.modelUploads.push_back(std::move(upload));
}

TEST_F(GpuPresentGlTest, PlainRunsMergeAndHighlightsMakeStencilGroups) {
    (void)HandOver(Canvas(0u), true, Size, [](GpuFrameRecord& record) {
        UploadModel(record, 11);
        record.commands.push_back(ViewportCommand(-1));
        record.commands.push_back(BigTriangle(false));
        record.commands.push_back(BigTriangle(true));
        record.commands.push_back(HighlightedModel(11));
        record.commands.push_back(BigTriangle(false));
    });
    // A reference to the renderer's own list, which the next presented frame may replace; a test
    // that needs it for longer copies it.
    const std::vector<DrawBatch>& batches = m_renderer->DrawBatches();
    // The first two triangles merge into 6 vertices. The last one cannot join them, because the
    // model's stencil group was recorded in between and drawing order must hold.
    const std::vector<std::pair<DrawBatch::Kind, std::int32_t>> expected = {
        {DrawBatch::Viewport, 0},     {DrawBatch::Plain, 6},      {DrawBatch::StencilWrite, 3},
        {DrawBatch::OutsideMask, 15}, {DrawBatch::InsideMask, 6}, {DrawBatch::Plain, 3}};
    ASSERT_EQ(batches.size(), expected.size());
    for (std::size_t i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i].kind, expected[i].first) << i;
        EXPECT_EQ(batches[i].vertexCount, expected[i].second) << i;
    }
    // The sum over the batches: 6 + 3 + 15 + 6 + 3 = 33. The viewport batch adds none.
    EXPECT_EQ(m_presenter.frontFrame().vertexCount, 33u);
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Atlas slot of texture index: its tile is index + 1.
std::int16_t SlotOf(std::int32_t texture) {
    const std::int32_t tile = texture + 1;
    // The column goes in the low byte and the row in the high byte. Texture 0 is tile 1 and slot
    // 1; texture 15 is tile 16, the first of the second row, and slot 256.
    return static_cast<std::int16_t>(tile % 16 + tile / 16 * 256);
}

// Facing the camera (the other winding is culled).
DrawCommand FacedTriangle(std::int16_t slot, std::uint16_t alpha) {
    DrawCommand command = BigTriangle(true);
    for (SceneVertex& vertex : command.triangle.vertices) {
        vertex.atlasSlot = slot;
        vertex.alpha = alpha;
    }
    return command;
}

// Blending is decided for a whole tile, not for the texels a face samples. So the two frames must
// be batched differently and still give the same pixels.
TEST_F(GpuPresentGlTest, WholeFacesOverTilesWithoutBlackDrawUnblendedToTheSamePixels) {
    // Texture 0 has no black texel; texture 1 is the same but for one black
    // corner texel the faces never sample (their coordinates stay at 0, 0).
    std::vector<std::uint32_t> clean(FramePresenter::TexturePixels, 0xFF4080C0u);
    std::vector<std::uint32_t> cornered = clean;
    // The last texel, (127, 127) of the tile.
    cornered.back() = 0xFF000000u;
    m_presenter.drawingTextures()[0] = clean;
    m_presenter.drawingTextures()[1] = cornered;
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF808080u);
    const auto frame = [this](std::int16_t topSlot) {
        return HandOver(Canvas(0u), true, Size, [this, topSlot](GpuFrameRecord& record) {
            // Fog leaves the faces partly sky-coloured.
            SoftwareFrame& back = m_presenter.backFrame();
            back.fogIntensity = 0.0002f;
            back.fogStartDistance = 1.3f;
            back.skyColour[0] = 0.2f;
            record.commands.push_back(ViewportCommand(-1));
            // Slot 0 is the white tile. At half alpha this face has to blend; the next one, at
            // full alpha, does not.
            record.commands.push_back(FacedTriangle(0, 0x8000));
            record.commands.push_back(FacedTriangle(0, 0xFFFF));
            record.commands.push_back(FacedTriangle(SlotOf(0), 0xFFFF));
            record.commands.push_back(FacedTriangle(topSlot, 0xFFFF));
        });
    };
    const std::vector<std::uint32_t> unblended = frame(SlotOf(0));
    // Copied, because the next call to frame makes the renderer build its list anew.
    const std::vector<DrawBatch> batches = m_renderer->DrawBatches();
    const std::vector<std::uint32_t> blended = frame(SlotOf(1));
    const std::vector<DrawBatch>& split = m_renderer->DrawBatches();

    // Half alpha and the black-cornered tile blend; the rest merge unblended.
    const std::vector<std::tuple<std::int32_t, bool>> expectedUnblended = {{3, false}, {9, true}};
    const std::vector<std::tuple<std::int32_t, bool>> expectedSplit = {
        {3, false}, {6, true}, {3, false}};
    // Reduces a batch list to vertex count and opaque flag, leaving out the viewport batch.
    const auto shape = [](const std::vector<DrawBatch>& list) {
        std::vector<std::tuple<std::int32_t, bool>> out;
        for (const DrawBatch& batch : list)
            if (batch.kind == DrawBatch::Plain) out.emplace_back(batch.vertexCount, batch.opaque);
        return out;
    };
    EXPECT_EQ(shape(batches), expectedUnblended);
    EXPECT_EQ(shape(split), expectedSplit);
    EXPECT_EQ(unblended, blended);
    // Guards against two frames that agree because both are empty: the centre pixel must show
    // something.
    EXPECT_NE(unblended[Size * 32 + 32], 0xFF000000u);
}

TEST_F(GpuPresentGlTest, AKeptSceneShowsWhatDrawingItShowsAndIsDrawnOnlyWhenItChanged) {
    const auto textures = [this](std::uint32_t texel) {
        // Replaces texture 0 for the next handover; later frames that do not call this send no
        // texture.
        m_presenter.drawingTextures()[0] =
            std::vector<std::uint32_t>(FramePresenter::TexturePixels, texel);
    };
    textures(0xFF4080C0u);
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF808080u);
    // A textured face under fog, a highlighted model (a stencil group) and
    // a half transparent face, inside a scissor.
    const auto frame = [this](float fog) {
        return HandOver(Canvas(0u), true, Size, [this, fog](GpuFrameRecord& record) {
            SoftwareFrame& back = m_presenter.backFrame();
            back.fogIntensity = fog;
            back.fogStartDistance = 1.3f;
            back.skyColour[0] = 0.2f;
            UploadModel(record, 15);
            // Clips to 48 of the 64 columns, so the kept picture must also match outside the
            // scissor.
            record.commands.push_back(ViewportCommand(Size * 3 / 4));
            record.commands.push_back(FacedTriangle(SlotOf(0), 0xFFFF));
            record.commands.push_back(HighlightedModel(15));
            record.commands.push_back(FacedTriangle(0, 0x8000));
        });
    };
    // The first frame is drawn straight to the window and serves as the reference for the kept
    // path.
    m_renderer->SetKeepsScene(false);
    const std::vector<std::uint32_t> direct = frame(0.0002f);
    EXPECT_EQ(m_renderer->KeptSceneTarget(), nullptr);
    m_renderer->SetKeepsScene(true);
    // Raised by one, with ++, in each check that expects a redraw and left alone where a copy
    // should do, so it follows the renderer's running total.
    std::uint64_t passes = m_renderer->ScenePassesDrawn();
    EXPECT_EQ(frame(0.0002f), direct);
    EXPECT_NE(m_renderer->KeptSceneTarget(), nullptr);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), ++passes);
    // The same scene again: copied, not drawn.
    EXPECT_EQ(frame(0.0002f), direct);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), passes);
    // A uniform, then a texture changed: drawn again.
    const std::vector<std::uint32_t> fogged = frame(0.0004f);
    EXPECT_NE(fogged, direct);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), ++passes);
    textures(0xFFC08040u);
    EXPECT_NE(frame(0.0004f), fogged);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), ++passes);
    // Nothing has changed since the frame before, so the new texture does not force a pass a
    // second time.
    const std::vector<std::uint32_t> retextured = frame(0.0004f);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), passes);
    // "suspend": the last scene shows again without a pass.
    EXPECT_FALSE(m_presenter.toggleUpload());
    // No commands are recorded and the upload is off, yet the picture must equal the last full
    // scene pixel for pixel.
    EXPECT_EQ(HandOver(Canvas(0u), true), retextured);
    EXPECT_EQ(m_renderer->ScenePassesDrawn(), passes);
    EXPECT_TRUE(m_presenter.toggleUpload());
}

// A frame whose commands, models, scrolls, textures and mouse are those the
// shown scene was built from is not built again: its vertices and picks
// would be the same. Any one of them changed builds it.
TEST_F(GpuPresentGlTest, AFrameOfTheSameInputsAsTheShownSceneIsNotBuiltAgain) {
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF808080u);
    // The defaults describe a frame that sends no model and relies on one sent earlier. Each case
    // names just the fields in which it differs.
    struct Frame {
        bool upload = false;
        bool transient = false;
        std::int32_t mouse = 2;  // inside the model's face, at the centre
        std::int32_t scroll = 0;
        bool secondTriangle = false;
        std::int32_t modelId = 16;
        std::int32_t widen = 0;  // added to the face's far corner
    };
    const auto present = [this](const Frame& f) {
        // The selector changes when a scene is built, so comparing it before and after the
        // handover tells whether this frame was built.
        const std::uint32_t before = m_renderer->SceneDrawSelector();
        const std::vector<std::uint32_t> shown =
            HandOver(Canvas(0u), true, Size, [&f](GpuFrameRecord& record) {
                if (f.upload) {
                    UploadModel(record, f.modelId);
                    ModelDrawRecord& model = record.modelUploads.back().record;
                    model.transient = f.transient ? 1 : 0;
                    // Changes the stored record itself: the far corner at x = 100 moves to 400
                    // when widen is 300.
                    model.vertexX[2] += f.widen;
                }
                record.pickMouseX = record.pickMouseY = f.mouse;
                record.textureScrollU[0] = f.scroll;
                record.commands.push_back(ViewportCommand(-1));
                DrawCommand model = HighlightedModel(f.modelId);
                // Without outline and fill the model is drawn with no highlight, so the test
                // concerns just building and picking.
                model.model.outlineWidth = 0;
                model.model.fillAlpha = 0;
                model.model.mainThreadPick = 1;
                // The tag expected back in pickedTags when the mouse is over the model.
                model.model.tagLow = 77;
                record.commands.push_back(model);
                if (f.secondTriangle) record.commands.push_back(FacedTriangle(0, 0xFFFF));
            });
        const bool built = m_renderer->SceneDrawSelector() != before;
        return std::make_tuple(built, m_renderer->PresentingRecord().pickedTags, shown);
    };
    const std::vector<std::uint64_t> picked = {77};
    const auto [firstBuilt, firstPicks, first] = present({.upload = true});
    EXPECT_TRUE(firstBuilt);
    EXPECT_EQ(firstPicks, picked);
    // The same frame without an upload: the model is still in the cache from the first, and the
    // picks must be there although nothing was built.
    const auto [againBuilt, againPicks, again] = present({});
    EXPECT_FALSE(againBuilt);
    EXPECT_EQ(againPicks, picked);
    EXPECT_EQ(again, first);

    struct Case {
        const char* what;
        Frame frame;
        std::vector<std::uint64_t> picks;
    };
    // Each frame is compared with the one shown just before it, so the cases build on each other:
    // the scroll stays at 3 once changed, or two inputs would differ at once. Putting the mouse
    // back counts as a change too, although the very first frame was the same. A lasting model
    // sent again forces a build even with equal geometry.
    const Case cases[] = {
        {"the mouse moved off the model", {.mouse = 40}, {}},
        {"the mouse came back", {}, picked},
        {"a texture scroll changed", {.scroll = 3}, picked},
        {"a command was added", {.scroll = 3, .secondTriangle = true}, picked},
        {"the model was sent again", {.upload = true, .scroll = 3, .secondTriangle = true},
         picked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [built, picks, shown] = present(c.frame);
        EXPECT_TRUE(built);
        EXPECT_EQ(picks, c.picks);
    }
    // A transient model is gone once drawn. Sent again as it was, the frame
    // is the one shown; not sent, the same commands draw without it.
    const Frame transient{.upload = true, .transient = true, .modelId = 17};
    const auto [transientBuilt, transientPicks, withModel] = present(transient);
    EXPECT_TRUE(transientBuilt);
    EXPECT_EQ(transientPicks, picked);
    // Transient models take a new id each frame.
    const auto [resentBuilt, resentPicks, resent] =
        present({.upload = true, .transient = true, .modelId = 18});
    EXPECT_FALSE(resentBuilt);
    EXPECT_EQ(resentPicks, picked);
    EXPECT_EQ(resent, withModel);
    // The command still names model 18, but its geometry went with the frame before. The input
    // therefore differs, and the rebuilt scene has nothing to pick.
    const auto [afterBuilt, afterPicks, withoutModel] = present({.modelId = 18});
    EXPECT_TRUE(afterBuilt);
    EXPECT_TRUE(afterPicks.empty());
    EXPECT_EQ(m_renderer->ModelCache().find(17), nullptr);
    EXPECT_EQ(m_renderer->ModelCache().find(18), nullptr);
    // Sent again changed: built.
    (void)present(transient);
    const auto [changedBuilt, changedPicks, changed] =
        present({.upload = true, .transient = true, .modelId = 17, .widen = 300});
    EXPECT_TRUE(changedBuilt);
    EXPECT_NE(changed, withModel);
}

TEST_F(GpuPresentGlTest, ACommandRefusedTwiceIsDroppedAndTheNextDrawn) {
    (void)HandOver(Canvas(0u), true, Size, [](GpuFrameRecord& record) {
        // 200,000 faces would need 600,000 vertices, which makes the draw command that follows
        // impossible to fit.
        UploadModel(record, 12, 200'000);
        record.commands.push_back(ViewportCommand(-1));
        record.commands.push_back(HighlightedModel(12));
        record.commands.push_back(BigTriangle(false));
    });
    const std::vector<DrawBatch>& batches = m_renderer->DrawBatches();
    // The viewport and the triangle after the refused model; the model leaves no batch and adds
    // nothing to the vertex count.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].kind, DrawBatch::Plain);
    EXPECT_EQ(batches[1].vertexCount, 3);
    EXPECT_EQ(m_presenter.frontFrame().vertexCount, 3u);
}

// A record keeps releases and uploads in separate lists, so the order between them is not recorded
// and the renderer must fix one. Uploads first would drop the model that has just been sent again
// under the same id.
TEST_F(GpuPresentGlTest, ReleasesComeBeforeUploads) {
    (void)HandOver(Canvas(0u), true, Size, [](GpuFrameRecord& record) { UploadModel(record, 13); });
    // No draw command was recorded: an upload alone is enough to put the model in the cache.
    ASSERT_NE(m_renderer->ModelCache().find(13), nullptr);
    (void)HandOver(Canvas(0u), true, Size, [](GpuFrameRecord& record) {
        record.modelReleases.push_back(13);
        UploadModel(record, 13);
        // Id 14 was never uploaded, and releasing it must do no harm to the rest.
        record.modelReleases.push_back(14);
    });
    EXPECT_NE(m_renderer->ModelCache().find(13), nullptr);
    (void)HandOver(Canvas(0u), true, Size,
                   [](GpuFrameRecord& record) { record.modelReleases.push_back(13); });
    EXPECT_EQ(m_renderer->ModelCache().find(13), nullptr);
}

TEST_F(GpuPresentGlTest, RecordedTrianglesShowThroughTheCanvasInsideTheirScissor) {
    // Palette entry 0 (the triangles' colour) is mid grey.
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF808080u);
    const std::vector<std::uint32_t> shown =
        HandOver(Canvas(0u), true, Size, [](GpuFrameRecord& record) {
            record.commands.push_back(ViewportCommand(Size / 2));  // the left half
            // Both windings are recorded; one is culled and the other covers the view, so the test
            // does not depend on which faces the camera.
            record.commands.push_back(BigTriangle(false));
            record.commands.push_back(BigTriangle(true));
        });
    // Both samples lie on row 32, at column 16 inside the clip and column 48 outside it.
    const std::uint32_t inside = shown[Size * 32 + 16];
    const std::uint32_t outside = shown[Size * 32 + 48];
    // 0.5 x 1.03 + 0.035 of full scale, within a step or two.
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 140, 3);
    EXPECT_EQ(inside >> 16 & 0xFF, inside & 0xFF);
    EXPECT_EQ(outside, 0xFF000000u);
    // "suspend": the scene is drawn again from the same batches, no canvas.
    EXPECT_FALSE(m_presenter.toggleUpload());
    // The red canvas must not appear, and with no new scene built the vertex count below is 0
    // although the old batches are drawn.
    const std::vector<std::uint32_t> again = HandOver(Canvas(0xFFFF0000u), true);
    EXPECT_EQ(again[Size * 32 + 16], inside);
    EXPECT_EQ(m_presenter.frontFrame().vertexCount, 0u);
    EXPECT_TRUE(m_presenter.toggleUpload());
}

TEST_F(GpuPresentGlTest, MultisampledScenesGoThroughTheirTargetAndTheExponentIsClamped) {
    m_presenter.drawingPalette().assign(GpuRenderer::PaletteEntries, 0xFF808080u);
    const auto triangles = [](std::int32_t exponent) {
        // The exponent is captured by value, because the returned lambda runs on the drawing
        // thread after the outer call has ended.
        return [exponent](GpuFrameRecord& record) {
            record.requests.setSampleExponent(exponent);
            record.commands.push_back(ViewportCommand(Size / 2));
            record.commands.push_back(BigTriangle(false));
            record.commands.push_back(BigTriangle(true));
        };
    };
    const std::int32_t maxSamples = render::CurrentDeviceCaps().maxSamples;
    const std::vector<std::uint32_t> shown = HandOver(Canvas(0u), true, Size, triangles(2));
    // Exponent 2 asks for 1 << 2 = 4 samples, limited to what the device offers and never below
    // one. A maximum of 8 gives 4, and a maximum of 0 gives 1.
    EXPECT_EQ(m_renderer->SampleCount(), std::min(4, std::max(maxSamples, 1)));
    // With a single sample there is no separate target to look at, so these checks are left out on
    // such devices.
    if (m_renderer->SampleCount() > 1) {
        ASSERT_NE(m_renderer->SceneTarget(), nullptr);
        std::int32_t width = 0;
        std::int32_t height = 0;
        m_renderer->GetSceneSize(width, height);
        EXPECT_EQ(width, Size);
        EXPECT_EQ(height, Size);
    }
    // Resolved to the window as without multisampling, scissor and all.
    EXPECT_NEAR(static_cast<int>(shown[Size * 32 + 16] & 0xFF), 140, 3);
    EXPECT_EQ(shown[Size * 32 + 48], 0xFF000000u);

    // 1 << 31 never forms: the device's most.
    (void)HandOver(Canvas(0u), true, Size, triangles(31));
    EXPECT_EQ(m_renderer->SampleCount(), std::max(maxSamples, 1));
    // Exponent 0: one sample and no target of its own.
    const std::vector<std::uint32_t> single = HandOver(Canvas(0u), true, Size, triangles(0));
    EXPECT_EQ(m_renderer->SampleCount(), 1);
    EXPECT_EQ(m_renderer->SceneTarget(), nullptr);
    EXPECT_NEAR(static_cast<int>(single[Size * 32 + 16] & 0xFF), 140, 3);
}

// Frame i must bring its texture up to date with the changes of frame i - 1 as well, since that
// one went to the other texture. Frame 2 has to send both the red pixel and row 50; sending just
// the newest change would leave the pixel stale.
TEST_F(GpuPresentGlTest, TheDirectPathSendsOnlyWhatChangedAndEachTextureHoldsItsCanvas) {
    // The two textures alternate, each behind by two frames: frames that
    // change a pixel, a tile row, then nothing, each shown whole and exact.
    std::vector<std::uint32_t> canvas = Canvas(0xFF203040u);
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * Size + x; };
    std::vector<std::vector<std::uint32_t>> frames;
    frames.push_back(canvas);
    canvas[at(40, 3)] = 0xFFFF0000u;
    frames.push_back(canvas);
    // Half transparent white across both lower tiles; it also shows that alpha reaches the texture
    // unaltered, which the window could not tell.
    for (int x = 0; x < Size; ++x) canvas[at(x, 50)] = 0x80FFFFFFu;
    frames.push_back(canvas);
    frames.push_back(canvas);
    frames.push_back(canvas);
    canvas[at(40, 3)] = 0xFF203040u;
    canvas[at(63, 63)] = 0xFF00FF00u;
    // Frame 5 goes to the texture last filled in frame 3, so it must undo the red pixel and add
    // the corner one.
    frames.push_back(canvas);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Main().BeginFrame(false));
        // The targets must exist before tiles are sent, and FinishUpload comes before the texture
        // is read or drawn.
        m_renderer->EnsureUiTargets(Size, Size);
        m_renderer->UploadDirtyTiles(frames[i].data());
        m_renderer->FinishUpload();
        EXPECT_EQ(ReadTexture(*m_renderer->UiDrawTexture()), frames[i]);
        // The whole canvas is drawn each frame, whatever was sent.
        EXPECT_EQ(m_renderer->UiDrawVertexCount(), 6u);
        m_renderer->DrawFrame();
        Main().EndFrame({});
    }
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GpuPresentGlTest, TheTilePathSendsOnlyTilesWithContentAndZeroesTheRest) {
    m_renderer->SetUsePixelUnpackBuffers(true);
    // Content in the top-right tile only.
    std::vector<std::uint32_t> canvas = Canvas(0u);
    for (int y = 0; y < 32; ++y) {
        // Columns 32 to 63 of rows 0 to 31, exactly one 32-pixel tile.
        for (int x = 32; x < Size; ++x)
            canvas[static_cast<std::size_t>(y) * Size + x] = 0xFF00FF00u;
    }
    std::vector<std::uint32_t> shown = HandOver(canvas, true);
    EXPECT_EQ(shown[5 * Size + 40], 0xFF00FF00u);
    EXPECT_EQ(shown[5 * Size + 10], 0xFF000000u);
    EXPECT_EQ(shown[40 * Size + 40], 0xFF000000u);

    // Then the bottom-left tile only, twice: each side's buffer comes to
    // hold only it, the top-right tile zeroed.
    std::vector<std::uint32_t> other = Canvas(0u);
    for (int y = 32; y < Size; ++y) {
        for (int x = 0; x < 32; ++x) other[static_cast<std::size_t>(y) * Size + x] = 0xFF0000FFu;
    }
    (void)HandOver(other, true);
    shown = HandOver(other, true);
    EXPECT_EQ(shown[40 * Size + 10], 0xFF0000FFu);
    EXPECT_EQ(shown[5 * Size + 40], 0xFF000000u);
    const std::vector<std::uint32_t> texels = ReadTexture(*m_renderer->UiDrawTexture());
    // The window alone would not prove this: a tile that is not drawn also shows black. The texel
    // itself has to be zero.
    EXPECT_EQ(texels[5 * Size + 40], 0u);
    EXPECT_EQ(texels[40 * Size + 10], 0xFF0000FFu);

    // A fully transparent canvas draws nothing.
    shown = HandOver(Canvas(0u), true);
    EXPECT_EQ(shown[40 * Size + 10], 0xFF000000u);
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// 33 splits into 32 and 1 each way, the smallest remainder a tile can have.
TEST_F(GpuPresentGlTest, ACanvasOf33PixelsHasFourTilesWithOnePixelEdges) {
    m_renderer->SetUsePixelUnpackBuffers(true);
    ASSERT_TRUE(Main().BeginFrame(false));
    m_renderer->EnsureUiTargets(33, 33);
    m_renderer->BeginUpload();
    const std::vector<std::uint32_t> canvas(33 * 33, 0xFF102030u);
    m_renderer->UploadDirtyTiles(canvas.data());
    m_renderer->FinishUpload();
    const std::vector<float>& vertices = m_renderer->UiDrawVertices();
    // Four tiles with six vertices each and two floats per vertex: 48 values, or 12 for each tile.
    ASSERT_EQ(vertices.size(), 4u * 6 * 2);
    // The last tile: x from 32/33 to 1, y from 1 - 32/33 down to 0.
    const float* last = &vertices[3 * 12];
    EXPECT_FLOAT_EQ(last[0], 32.0f / 33.0f);
    EXPECT_FLOAT_EQ(last[1], 1.0f - 32.0f / 33.0f);
    // Floats 4 and 5 are the third vertex, the corner diagonally opposite the first.
    EXPECT_FLOAT_EQ(last[4], 1.0f);
    EXPECT_FLOAT_EQ(last[5], 0.0f);
    const std::vector<std::uint32_t> texels = ReadTexture(*m_renderer->UiDrawTexture());
    // An exact match over all 1089 texels shows that the one-pixel tiles were sent with the right
    // width and height.
    EXPECT_EQ(texels, canvas);
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    Main().EndFrame({});
}

}  // namespace
}  // namespace mrth::tarnwick
