// The same models and camera drawn by the software model renderer and
// recorded by the GPU one, then drawn on the GPU by a main thread: the
// covered pixels and their colours must agree. Catches projection,
// winding, culling and colour-table faults of the recording path at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "ModelTestMaker.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/pix/RenderTargetSource.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuRasteriser3D.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

constexpr int Side = 192;  // pixels; the window and both views
// Given to both renderers; a different zoom on either side would scale the shapes apart.
constexpr std::int32_t Zoom = 288;

// Does nothing per frame; it exists because GpuRenderer is constructed with an Application.
class CrossCheckApplication final : public Application {
public:
    void OnFrame() override {}
};

// Asks the presenter for the back frame on each call instead of keeping a reference, so it follows
// the exchange of frames.
class CrossCheckTargets final : public RenderTargetSource {
public:
    explicit CrossCheckTargets(FramePresenter& presenter) : m_presenter(&presenter) {}
    SoftwareFrame& CurrentFrame() override { return m_presenter->backFrame(); }
    std::int32_t DisplayWidth() const override { return Side; }
    std::int32_t DisplayHeight() const override { return Side; }

private:
    FramePresenter* m_presenter;
};

// Reads the window into the layout of the software raster, top row first and 0xAARRGGBB, so that
// both images can be compared index by index.
std::vector<std::uint32_t> ReadCrossCheckWindow() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(Side) * Side * 4);
    render::gl.ReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // GL returns the bottom row first, so row y comes from row 191 - y.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(Side - 1 - y) * Side + x) * 4];
            // Alpha is forced to opaque, so a pixel left black reads as 0xFF000000, the value the
            // comparison takes as not covered.
            pixels[static_cast<std::size_t>(y) * Side + x] =
                0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    return pixels;
}

// A wide quad and a triangle in front of it, lit in bright colours.
std::shared_ptr<Model> CrossCheckModel() {
    test::ModelMaker maker;
    const std::int32_t a = maker.vertex(-300, -250, 0), b = maker.vertex(300, -250, 0),
                       c = maker.vertex(300, 250, 0), d = maker.vertex(-300, 250, 0);
    // The quad's two halves share the corners a and c, but each face passes its own three colours,
    // which differ only in the lowest bits: 21 << 10 | 5 << 7 | 90 is 22234. That gives shading
    // across the faces to compare, not just flat areas.
    maker.face(c, b, a, 21 << 10 | 5 << 7 | 90, 21 << 10 | 5 << 7 | 80, 21 << 10 | 5 << 7 | 70);
    maker.face(d, c, a, 21 << 10 | 5 << 7 | 90, 21 << 10 | 5 << 7 | 70, 21 << 10 | 5 << 7 | 100);
    // These vertices lie within the quad's outline at another z, so the result also depends on
    // which surface ends up in front.
    const std::int32_t e = maker.vertex(-150, -100, -40), f = maker.vertex(200, -50, -40),
                       g = maker.vertex(0, 200, -40);
    maker.face(g, f, e, 10 << 10 | 7 << 7 | 110, 10 << 10 | 7 << 7 | 110, -1);
    return maker.shared();
}

// Sets up the GPU renderer and a presenter around the GL window of the base fixture, and shows
// recorded frames through them.
class GpuCrossCheckGlTest : public render::GlDrawTest {
protected:
    void SetUp() override {
        // Assigned before the base SetUp so that it is in place when that runs.
        m_windowSide = Side;
        GlDrawTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would carry on.
        if (HasFatalFailure()) return;
        Rasteriser3D::initTables();
        Rasteriser3D::setBrightness(0.8);
        m_renderer = std::make_unique<GpuRenderer>(m_application);
        m_presenter.setRenderer(m_renderer.get());
        m_renderer->CreateResources();
        // Read after initTables and setBrightness, so the copy holds the colours for brightness
        // 0.8.
        const std::uint32_t* palette = Rasteriser3D::getHslPalette();
        m_presenter.drawingPalette().assign(palette, palette + GpuRenderer::PaletteEntries);
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early, and then there is no renderer. The GPU
        // resources go before the base fixture is torn down.
        if (m_renderer) m_renderer->DestroyResources();
        m_renderer.reset();
        GlDrawTest::TearDown();
    }

    // Records on a drawing thread; the main thread draws the frame.
    std::vector<std::uint32_t> RecordAndShow(
        const std::function<void(GpuRasteriser3D&, GpuSceneRenderer&)>& draw) {
        // The lambda captures by reference, which holds because the thread is joined before this
        // function returns.
        std::thread drawer([&] {
            CrossCheckTargets targets(m_presenter);
            GpuRasteriser3D raster(*m_renderer, targets, m_presenter);
            GpuSceneRenderer scene(raster);
            SoftwareFrame& frame = m_presenter.backFrame();
            // Successive calls may get a different back frame, so its size and pixels are set up
            // every time.
            frame.canvasWidth = Side;
            frame.canvasHeight = Side;
            frame.pixels = SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Side) * Side);
            std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
            frame.setDisplayArea(0, 0, Side, Side);
            raster.beginFrame();
            raster.setViewportArea(0, 0, 0, 0, Side, Side);
            raster.setViewport(0, 0, Side, Side);
            raster.setZoom(Zoom, 0);
            draw(raster, scene);
            (void)m_presenter.endFrame();
        });
        EXPECT_TRUE(Main().BeginFrame(false));
        // Meets the drawer's endFrame at the barrier; a true result would mean the presenter was
        // shut down. Joining the drawer before this call would hang, as endFrame waits for it.
        EXPECT_FALSE(m_presenter.present(true));
        drawer.join();
        std::vector<std::uint32_t> shown = ReadCrossCheckWindow();
        EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        Main().EndFrame({});
        return shown;
    }

    // Declared before the renderer, which is built from it, so it is also destroyed after it.
    CrossCheckApplication m_application;
    std::unique_ptr<GpuRenderer> m_renderer;
    FramePresenter m_presenter;
};

// The window is large enough that edge pixels are a small share of the
// covered ones: the software filler samples pixel corners and GL pixel
// centres, so the two edges may differ by one pixel all round.
TEST_F(GpuCrossCheckGlTest, SoftwareAndRecordedModelsCoverTheSamePixelsInTheSameColours) {
    const auto model = CrossCheckModel();
    const std::int32_t sinPitch = Rasteriser3D::getSineTable()[60];
    const std::int32_t cosPitch = Rasteriser3D::getCosineTable()[60];
    const std::int32_t sinYaw = Rasteriser3D::getSineTable()[2000];
    const std::int32_t cosYaw = Rasteriser3D::getCosineTable()[2000];
    // Each case draws through the ModelRenderer interface, so the very same call with the same
    // arguments runs on both renderers.
    struct Case {
        const char* name;
        std::function<void(ModelRenderer&)> draw;
    };
    const Case cases[] = {
        {"interface slot 0",
         [&](ModelRenderer& r) { r.drawModel(*model, 30, 100, 0, 0, 20, -10, 1100); }},
        {"scene object",
         [&](ModelRenderer& r) {
             r.drawRenderable(*model, 64, sinPitch, cosPitch, sinYaw, cosYaw, -30, 40, 1000, 0, 0,
                              nullptr, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one model object, so this mark is set again before each.
        model->m_changed = 1;
        SharedArray<std::uint32_t> pixels =
            SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(Side) * Side);
        // Zero stands for not covered in the software image, so the raster must start out all
        // zero.
        std::fill(pixels.begin(), pixels.end(), 0u);
        SoftwareRasteriser3D software(pixels, Side, Side);
        software.setZoom(Zoom, 0);
        software.setDrawDistance(50);
        SoftwareModelRenderer reference(software);
        c.draw(reference);

        const std::vector<std::uint32_t> shown =
            RecordAndShow([&](GpuRasteriser3D& raster, GpuSceneRenderer& scene) {
                // Matches the software side's draw distance of 50, so that the setting cannot
                // account for a difference.
                raster.setDrawDistance(50);
                c.draw(scene.gpuModels());
            });
        // Pixels covered in both images, pixels covered in at least one, and the summed channel
        // error over the shared ones.
        std::int32_t both = 0, either = 0, colourDifference = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const std::uint32_t expected = pixels[i];
            const bool inSoftware = expected != 0;
            const bool inGpu = shown[i] != 0xFF000000u;
            either += inSoftware || inGpu ? 1 : 0;
            // Edge pixels that only one side covers count against coverage but not against colour.
            if (!(inSoftware && inGpu)) continue;
            ++both;
            for (const int shift : {16, 8, 0}) {
                // The colour table brightens: c x 1.03 + 0.035 of full scale.
                const double channel = static_cast<double>(expected >> shift & 0xFF);
                // A channel of 100 becomes 103 + 8.925 + 0.5, cut to 112; 255 would pass full
                // scale and is held at 255.
                const int brightened =
                    std::min(255, static_cast<int>(channel * 1.03 + 0.035 * 255.0 + 0.5));
                colourDifference +=
                    std::abs(brightened - static_cast<int>(shown[i] >> shift & 0xFF));
            }
        }
        // Stops the test when little or nothing was drawn, which also keeps the divisors below
        // from being zero.
        ASSERT_GT(both, 500);
        // Shared pixels must make up 98 percent of all covered ones: 9,800 of 10,000 just passes.
        EXPECT_GE(static_cast<double>(both) / either, 0.98);
        // The sum runs over three channels per shared pixel, so this is the mean error per
        // channel, which must stay under 6 of 255 levels.
        EXPECT_LT(static_cast<double>(colourDifference) / (3.0 * both), 6.0);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
