// The render context over the real presenter, with a thread that stands in
// for the main thread and presents each handed-over frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>

#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// Presents one frame on its own thread, as the main thread's frame loop
// does once a pass; joined by the destructor.
class OnePresent {
public:
    // Holds the presenter by reference from the other thread, so the presenter must outlive this
    // object. The expectation also fixes that present answers false here.
    explicit OnePresent(FramePresenter& presenter)
        : m_thread([&presenter] { EXPECT_FALSE(presenter.present(false)); }) {}
    // Waits until the present has finished, so the frames can be read afterwards without a race.
    ~OnePresent() { m_thread.join(); }
    OnePresent(const OnePresent&) = delete;
    OnePresent& operator=(const OnePresent&) = delete;

private:
    // Declared as the only member, so the thread starts as soon as the object is built.
    std::thread m_thread;
};

// One complete hand-over: when it returns, the frame has been presented and the context is bound
// to the other one.
void HandOver(FramePresenter& presenter, SoftwareRenderContext& context) {
    // The present has to be running before Rebind, which blocks at the presenter's barrier. The
    // name matters too: an unnamed temporary would be joined before Rebind was even called.
    OnePresent main(presenter);
    context.Rebind(0, 0);
}

TEST(SoftwareRenderContext, RebindHandsOverAndDrawsIntoTheOtherFrame) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    SoftwareFrame& first = presenter.backFrame();
    ASSERT_EQ(&context.Viewport().CurrentFrame(), &first);
    PixToolkit& toolkit = context.GetPixToolkit();
    EXPECT_EQ(toolkit.Width(), 8);
    EXPECT_EQ(toolkit.Height(), 6);
    toolkit.FillRect(1, 1, 2, 2, 0x123456);
    ASSERT_EQ(first.pixels.size(), 48u);
    // Pixel (1, 1) of an 8-wide raster is index 1 x 8 + 1 = 9. The fill colour carries no alpha
    // and is stored opaque.
    EXPECT_EQ(first.pixels[9], 0xFF123456u);

    HandOver(presenter, context);
    EXPECT_EQ(&presenter.frontFrame(), &first);
    SoftwareFrame& second = context.Viewport().CurrentFrame();
    ASSERT_NE(&second, &first);
    EXPECT_EQ(&second, &presenter.backFrame());
    // The toolkit was bound again: drawing leaves the shown frame alone.
    toolkit.FillRect(0, 0, 1, 1, 0xFFFFFF);
    // The first fill began at (1, 1) and left pixel 0 at zero, so a non-zero value here would mean
    // the toolkit still drew into the shown frame.
    EXPECT_EQ(first.pixels[0], 0u);
    EXPECT_EQ(second.pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(context.Viewport().Raster().data(), second.pixels.data());
    presenter.shutdown();
}

TEST(SoftwareRenderContext, ANewCanvasReachesEachFrameAtItsNextBinding) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    SoftwareFrame& first = context.Viewport().CurrentFrame();
    // The minimum is lowered from 8 x 6 so that it does not decide the canvas in the sizes that
    // follow.
    context.SetMinimumSize(4, 3);
    context.SetWindowSize(1000, 800);
    context.ApplyLayout(20, 16, 12);
    // The frame being drawn takes it at once (the layout binds the
    // toolkit again), the other one when it comes back.
    EXPECT_EQ(first.canvasWidth, 16);
    EXPECT_EQ(first.pixels.size(), 16u * 12u);
    EXPECT_EQ(first.originX, 20);
    EXPECT_EQ(context.GetPixToolkit().Width(), 16);
    // Changes only the viewport's canvas, to 16 / 2 = 8 wide; the frame being drawn keeps its 16
    // until it is bound again.
    context.SetZoom(2.0f);
    EXPECT_EQ(context.Viewport().CanvasWidth(), 8);
    EXPECT_EQ(first.canvasWidth, 16);

    HandOver(presenter, context);
    SoftwareFrame& second = context.Viewport().CurrentFrame();
    // For one hand-over the two frames differ in size.
    EXPECT_EQ(presenter.frontFrame().canvasWidth, 16);
    // The second frame missed the 16 x 12 layout entirely and takes the zoomed 8 x 6 straight
    // away.
    EXPECT_EQ(second.canvasWidth, 8);
    EXPECT_EQ(second.canvasHeight, 6);
    EXPECT_EQ(second.pixels.size(), 48u);
    EXPECT_EQ(context.GetPixToolkit().Width(), 8);
    EXPECT_EQ(context.GetPixToolkit().Height(), 6);
    // The second hand-over brings the first frame back, and only now does it shrink from 192
    // pixels to 48.
    HandOver(presenter, context);
    EXPECT_EQ(&context.Viewport().CurrentFrame(), &first);
    EXPECT_EQ(first.canvasWidth, 8);
    EXPECT_EQ(first.pixels.size(), 48u);
    presenter.shutdown();
}

TEST(SoftwareRenderContext, AcquiredTargetIsShownOverThePreviousScene) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    // The pointer stays usable after the hand-over because the presenter keeps both frames and
    // swaps their roles.
    SoftwareFrame* const target = context.AcquireRenderTarget();
    ASSERT_EQ(target, &presenter.backFrame());
    EXPECT_EQ(target->keepPreviousScene, 1);
    HandOver(presenter, context);
    // The present took the frame with the mark and cleared it after use.
    EXPECT_EQ(&presenter.frontFrame(), target);
    EXPECT_EQ(target->keepPreviousScene, 0);
    // The mark belongs to a single frame and is not carried to the next one by the binding.
    EXPECT_EQ(context.Viewport().CurrentFrame().keepPreviousScene, 0);
    presenter.shutdown();
}

// The setters store into the viewport, and binding copies from there, so a frame half drawn does
// not change its settings midway.
TEST(SoftwareRenderContext, SettingsReachOnlyFramesBoundAfterTheChange) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    SoftwareFrame& first = context.Viewport().CurrentFrame();
    context.SetUiVisible(false);
    context.SetUiScaling(2);
    context.SetSkyColour(0.25f, 0.5f, 0.75f, 1.0f);
    context.SetFog(0.5f, 30.0f);
    // Still the defaults, although the four setters above have run.
    EXPECT_EQ(first.uiVisible, 1);
    EXPECT_EQ(first.uiScalingMode, 0);
    EXPECT_EQ(first.fogIntensity, 0.0f);

    HandOver(presenter, context);
    const SoftwareFrame& second = context.Viewport().CurrentFrame();
    EXPECT_EQ(second.uiVisible, 0);
    EXPECT_EQ(second.uiScalingMode, 2);
    // As in the viewport's own test, giving a sky colour leaves the flag that uses it off.
    EXPECT_EQ(second.useSkyColour, 0);
    EXPECT_EQ(second.skyColour[1], 0.5f);
    EXPECT_EQ(second.skyColour[3], 1.0f);
    EXPECT_EQ(second.fogIntensity, 0.5f);
    EXPECT_EQ(second.fogStartDistance, 30.0f);
    // The frame already handed over kept what it was drawn with.
    EXPECT_EQ(presenter.frontFrame().uiVisible, 1);
    EXPECT_EQ(presenter.frontFrame().uiScalingMode, 0);
    presenter.shutdown();
}

// Nothing is handed over here, so no presenting thread is needed.
TEST(SoftwareRenderContext, CallersNamesAndBrightness) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    EXPECT_TRUE(context.IsUiVisible());
    EXPECT_TRUE(context.IsUiShown());
    // Goes through the inverse to SetUiVisible(false), so both sets of names read one stored
    // value.
    context.SetUiHidden(true);
    EXPECT_FALSE(context.IsUiVisible());
    EXPECT_TRUE(context.IsUiHidden());
    context.SetUiShown(true);
    EXPECT_FALSE(context.IsUiHidden());
    context.SetUiScaling(1);
    EXPECT_EQ(context.Viewport().UiScaling(), 1);
    // The context keeps no copy of the brightness; it reads back what the presenter holds.
    context.SetBrightness(0.6f);
    EXPECT_FLOAT_EQ(context.GetBrightness(), 0.6f);
    EXPECT_FLOAT_EQ(presenter.brightness(), 0.6f);
}

TEST(SoftwareRenderContext, RasteriserFollowsTheCanvasOrComesFromTheFactory) {
    FramePresenter presenter;
    SoftwareRenderContext context(presenter, 800, 600, 8, 6);
    // With no factory the constructor makes the software rasteriser, so the cast must succeed.
    auto* software = dynamic_cast<SoftwareRasteriser3D*>(&context.GetRasteriser());
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->raster().data(), context.Viewport().Raster().data());
    HandOver(presenter, context);
    // The hand-over changed the raster, so equal pointers show that the rasteriser was moved along
    // with the toolkit.
    EXPECT_EQ(software->raster().data(), context.Viewport().Raster().data());

    // The factory is handed the viewport as the render-target source.
    RenderTargetSource* seen = nullptr;
    SoftwareRasteriser3D* made = nullptr;
    FramePresenter other;
    // The factory runs inside the constructor, after the viewport has bound its frame, so
    // CurrentFrame is already usable. The captured locals are filled in by the time the
    // constructor returns.
    SoftwareRenderContext given(other, 800, 600, 8, 6, [&](RenderTargetSource& source) {
        seen = &source;
        auto rasteriser =
            std::make_unique<SoftwareRasteriser3D>(source.CurrentFrame().pixels, 8, 6);
        // Taken before the move below, which empties the local pointer.
        made = rasteriser.get();
        return std::unique_ptr<Rasteriser3D>(std::move(rasteriser));
    });
    EXPECT_EQ(seen, &given.Viewport());
    EXPECT_EQ(&given.GetRasteriser(), made);
    // The display starts at the minimum's 8, not at the window's 800.
    EXPECT_EQ(seen->DisplayWidth(), 8);
    EXPECT_EQ(&seen->CurrentFrame(), &other.backFrame());
    presenter.shutdown();
    other.shutdown();
}

}  // namespace
}  // namespace mrth::tarnwick
