// The main context's drawing operations and frames on llvmpipe: the pass
// target guard of clears, Submit's order and one-shot clears, scissored
// clears, frame counts and their averages, the end of a frame, the back
// buffer's size, Finish, and long triangle lists drawn in pieces.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hal/render/DrawCall.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/StandardStates.h"
#include "hal/render/Texture.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/TestFormats.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using testformat::Depth24;
using testformat::Rgba8;
// Checks what the immediate context does to real pixels, and which GL calls it makes on the way.
// The tests draw into the window or into small targets from MakeContextTarget, then read pixels
// back or count calls with a GlCallCounter that lives around the step under test. Context() holds
// the pass target and the frame, while State() is the cache beneath it that knows what is bound.
// Several tests change one without the other to show how the two must agree.
constexpr int ContextTargetSize = 16;

using drawtest::FullWindowVertex;

constexpr const char* HalfRedFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = vec4(1.0, 0.0, 0.0, 0.5); }
)";

constexpr float ClearBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float ClearRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

using drawtest::Pixel;

// A colour format of 0 passes a colour count of 0, which gives a depth-only target. The result is
// null when the textures can't be set up, so callers assert on it before use.
std::shared_ptr<RenderTarget> MakeContextTarget(std::uint32_t colourFormat,
                                                std::uint32_t depthFormat) {
    auto target = RenderTarget::Create();
    TextureDesc colour;
    colour.width = ContextTargetSize;
    colour.height = ContextTargetSize;
    colour.format = colourFormat;
    TextureDesc depth = colour;
    depth.format = depthFormat;
    const bool made = target->InitWithTextures("test", GL_TEXTURE_2D, &colour,
                                               colourFormat != 0 ? 1 : 0, depth, RenderTargetQuiet);
    return made ? target : nullptr;
}

// Notes the sizes it is told, with its own number.
class SizeListener final : public DeviceResource {
public:
    SizeListener(std::int32_t kind, int id, std::vector<std::pair<int, int>>& log)
        : DeviceResource(kind), m_id(id), m_log(log) {}
    void OnBackBufferResized(std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) override {
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // Packs both sizes into one number, so 80 x 48 is logged as 80048. This is unambiguous
        // while the height stays below 1000.
        m_log.emplace_back(m_id, width * 1000 + height);
    }

private:
    int m_id;
    // A reference, so the log must be declared before the listeners that write to it.
    std::vector<std::pair<int, int>>& m_log;
};

class ContextTest : public GlDrawTest {
protected:
    ImmediateRenderContext& Context() { return Main(); }
};

TEST_F(ContextTest, ClearsActOnlyWhileThePassTargetIsTheBoundOne) {
    const auto passTarget = MakeContextTarget(Rgba8, Depth24);
    const auto other = MakeContextTarget(Rgba8, Depth24);
    ASSERT_TRUE(passTarget && other);
    Context().SetRenderTarget(passTarget.get());
    // Binding through the state cache leaves the pass target unchanged, so the pass target and the
    // bound target now differ and both clears below must be dropped.
    State().BindRenderTarget(other.get());
    test::GlCallCounter counter;
    Context().ClearColour(ClearRed);
    Context().ClearDepthStencil(1.0f, ClearDepthFlag | ClearStencilFlag);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 0u);

    // Once the pass target and the bound target are the same again, the same clear goes through.
    Context().SetRenderTarget(other.get());
    Context().ClearColour(ClearRed);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 1u);
    EXPECT_EQ(drawtest::ReadPixel(1, 1), (Pixel{255, 0, 0, 255}));
}

TEST_F(ContextTest, AStencilClearOfADepthOnlyTargetClearsNothing) {
    const auto depthOnly = MakeContextTarget(0, Depth24);
    ASSERT_TRUE(depthOnly);
    Context().SetRenderTarget(depthOnly.get());
    // Rules out the guard of the test above: the zero count that follows must come from the
    // missing stencil, not from a target that isn't bound.
    ASSERT_EQ(State().BoundTarget(), depthOnly.get());
    test::GlCallCounter counter;
    Context().ClearDepthStencil(1.0f, ClearStencilFlag);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 0u);
    // The stencil flag is dropped and the depth flag still acts, so one clear is made.
    Context().ClearDepthStencil(1.0f, ClearDepthFlag | ClearStencilFlag);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 1u);
}

// The call draws `program` into the window with no depth test.
void DrawIntoWindow(DrawCall& call, ShaderProgram& program) {
    // The call keeps plain pointers, so the program must outlive it; the tests declare the program
    // first.
    call.Pipeline().program = &program;
    call.Pipeline().depthStencil = &GetStandardStates()->depthStencil[5];
    call.Pass().SetRenderTarget(nullptr);
}

TEST_F(ContextTest, SubmitAppliesInputPipelineAndPassThenForgetsItsClears) {
    ShaderProgram program("half red");
    ASSERT_TRUE(program.CreateFromSourceString(FullWindowVertex, HalfRedFragment, nullptr, 0, 0));
    DrawCall call;
    DrawIntoWindow(call, program);
    call.Pipeline().blend = &GetStandardStates()->blend[2];  // source alpha blending
    RenderPassState& pass = call.Pass();
    pass.clearColours.push_back(ClearColour{{0.0f, 0.0f, 1.0f, 1.0f}});
    pass.clearFlags = ClearDepthFlag;

    Context().Submit(call);
    Context().DrawArrays(GL_TRIANGLES, 0, 3);
    const Pixel pixel = drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    // The blue clear comes first and half-transparent red is blended over it: red is 1.0 * 0.5 and
    // blue 1.0 * 0.5, each about 128 of 255. A clear after the draw would leave pure blue, and a
    // draw without blending pure red.
    EXPECT_NEAR(pixel[0], 128, 2);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_NEAR(pixel[2], 128, 2);
    EXPECT_TRUE(pass.clearColours.empty());
    EXPECT_EQ(pass.clearFlags, 0u);
    EXPECT_EQ(pass.clearDepth, 1.0f);

    // The first Submit emptied the clear list and the flags, so submitting the same call again
    // must not wipe what has been drawn.
    test::GlCallCounter counter;
    Context().Submit(call);
    EXPECT_EQ(counter.Calls(GlEntry::Clear), 0u);
}

// Triangle i covers the lower left half of cell i of a 32 x 32 grid over the
// window (2 x 2 pixels each), in a colour of its own: any triangle lost,
// doubled or moved shows. Wound clockwise, as the first raster preset culls
// the other side.
constexpr const char* GridVertex = R"(#version 430 core
flat out int cell;
void main() {
    cell = gl_VertexID / 3;
    int corner = gl_VertexID % 3;
    vec2 size = vec2(2.0 / 32.0);
    vec2 origin = vec2(float(cell % 32), float(cell / 32)) * size - 1.0;
    vec2 offset = corner == 0 ? vec2(0.0) : corner == 1 ? vec2(0.0, size.y) : vec2(size.x, 0.0);
    gl_Position = vec4(origin + offset * 0.999, 0.0, 1.0);
}
)";
// Red and green together spell the cell number: cell 999 gives red 231 and green 3, as 3 * 256 +
// 231 = 999. Blue is full in every triangle and 0 in the black clear, so it marks the lit pixels.
constexpr const char* GridFragment = R"(#version 430 core
flat in int cell;
out vec4 fragColour;
void main() { fragColour = vec4(float(cell % 256) / 255.0, float(cell / 256) / 255.0, 1.0, 1.0); }
)";

TEST_F(ContextTest, ALongTriangleListGoesInPiecesThatDrawWhatOneDrawDoes) {
    ShaderProgram program("grid");
    ASSERT_TRUE(program.CreateFromSourceString(GridVertex, GridFragment, nullptr, 0, 0));
    DrawCall call;
    DrawIntoWindow(call, program);
    // From triangle 7 on, so that pieces placed from vertex 0 show too.
    constexpr GLint First = 7 * 3;
    // Triangles 7 to 999 are drawn, which fit the grid's 1024 cells.
    constexpr GLsizei Vertices = 993 * 3;
    // Both runs start from the same black clear and the same submitted state, so the draw passed
    // in is the only difference between the two images.
    const auto frame = [&](auto draw) {
        Context().ClearColour(ClearBlack);
        Context().Submit(call);
        draw();
        std::vector<GLubyte> pixels(WindowSize * WindowSize * 4);
        gl.ReadPixels(0, 0, WindowSize, WindowSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // The reference image comes from one direct GL draw that bypasses the context and its
    // splitting.
    const std::vector<GLubyte> whole = frame([] { gl.DrawArrays(GL_TRIANGLES, First, Vertices); });
    std::uint64_t calls = 0;
    const std::vector<GLubyte> pieces = frame([&] {
        // Created after the clear and Submit and read before it goes out of scope, so it counts
        // the draws of the pieces alone.
        test::GlCallCounter counter;
        Context().DrawArrays(GL_TRIANGLES, First, Vertices);
        calls = counter.Calls(GlEntry::DrawArrays);
    });
    // Without a real split the comparison below would set one draw against another and prove
    // nothing.
    EXPECT_GT(calls, 1u);
    std::size_t lit = 0;
    // Starts at byte 2 and steps by 4, so it reads the blue byte of each RGBA pixel.
    for (std::size_t i = 2; i < whole.size(); i += 4) lit += whole[i] == 255 ? 1 : 0;
    // Pixel centres lie at a quarter and three quarters of a cell. The lower left one is inside
    // the triangle, while the two on the diagonal miss it because the corners are scaled by 0.999,
    // so one pixel of four is lit.
    EXPECT_EQ(lit, 993u) << "one pixel of each triangle";
    EXPECT_TRUE(pieces == whole) << "the pieces drew other pixels than one draw";
}

TEST_F(ContextTest, AScissoredClearStaysInItsRectangle) {
    Context().ClearColour(ClearBlack);
    // The rectangle covers pixels 0 to 15 both ways, so (8, 8) turns red and (40, 40) keeps the
    // black of the full clear before it.
    Context().SetScissor(true, 0, 0, 16, 16);
    Context().ClearColour(ClearRed);
    Context().SetScissor(false, 0, 0, 0, 0);
    EXPECT_EQ(drawtest::ReadPixel(8, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(drawtest::ReadPixel(40, 40), (Pixel{0, 0, 0, 255}));
}

TEST_F(ContextTest, AnUninitialisedContextOpensAFrameOnlyWhenForced) {
    State().MarkUninitialised();
    EXPECT_FALSE(Context().BeginFrame(false));
    EXPECT_FALSE(Context().InFrame());
    EXPECT_TRUE(Context().BeginFrame(true));
    EXPECT_TRUE(Context().InFrame());
    // EndFrame closes the forced frame although the context is still marked uninitialised.
    Context().EndFrame({});
    EXPECT_FALSE(Context().InFrame());
}

TEST_F(ContextTest, FrameCountsAverageOverCompleteWindowsOfSixtyFrames) {
    ShaderProgram program("half red");
    ASSERT_TRUE(program.CreateFromSourceString(FullWindowVertex, HalfRedFragment, nullptr, 0, 0));
    // Sixty frame starts close a window of empty frames; the sixtieth opens
    // the first frame drawn in.
    for (std::uint32_t frame = 1; frame < GlStateCache::AverageWindowFrames; ++frame) {
        ASSERT_TRUE(Context().BeginFrame(false));
        Context().EndFrame({});
    }
    // This start is number sixty. It closes the window of 59 empty frames and leaves a frame open
    // for the loop, whose passes each draw, end that frame and start the next.
    ASSERT_TRUE(Context().BeginFrame(false));
    for (std::uint32_t frame = 1; frame <= GlStateCache::AverageWindowFrames; ++frame) {
        Context().SetProgram(&program);
        Context().DrawArrays(GL_TRIANGLES, 0, 3);
        Context().DrawArrays(GL_TRIANGLES, 0, 3);
        Context().EndFrame({});
        ASSERT_TRUE(Context().BeginFrame(false));
        const bool windowDone = frame == GlStateCache::AverageWindowFrames;
        // The averages change only when a window closes. Through 59 drawn frames they still show
        // the empty window; the sixtieth start after it makes them 120 draws / 60 frames = 2. Each
        // draw has three vertices, hence two triangles a frame as well.
        EXPECT_EQ(State().AverageCounts().draws, windowDone ? 2u : 0u) << frame;
        EXPECT_EQ(State().AverageCounts().triangles, windowDone ? 2u : 0u) << frame;
        EXPECT_EQ(State().LastFrameCounts().draws, 2u);
        // BeginFrame has moved the counts to LastFrameCounts and started again from zero.
        EXPECT_EQ(State().DrawCount(), 0u);
    }
    Context().EndFrame({});
}

TEST_F(ContextTest, EndFrameSweepsTheUsedTargetsBindsTheBackBufferAndRunsTheCallable) {
    const auto target = MakeContextTarget(Rgba8, Depth24);
    ASSERT_TRUE(target);
    ASSERT_TRUE(Context().BeginFrame(false));
    Context().SetRenderTarget(target.get());
    // Setting a target inside a frame enters it in the used set, which EndFrame must empty.
    EXPECT_TRUE(RenderTarget::IsInUsedSet(target.get()));
    int calls = 0;
    Context().EndFrame([&](ImmediateRenderContext& context) {
        EXPECT_EQ(&context, &Context());
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(RenderTarget::UsedSetSize(), 0u);
    // Framebuffer 0 is the window's own, so the target is no longer bound once the frame has
    // ended.
    EXPECT_EQ(State().BoundFramebuffer(), 0u);
    EXPECT_EQ(State().BoundTarget(), nullptr);
}

TEST_F(ContextTest, TheBackBufferSizeIsFollowedOnlyWhenItChanges) {
    std::vector<std::pair<int, int>> told;
    // Registered second but with the lowest kind, so it must be told first; the two listeners of
    // kind 2 follow in the order they were registered.
    SizeListener first(2, 1, told);
    SizeListener second(0, 2, told);
    SizeListener third(2, 3, told);
    for (DeviceResource* resource :
         {static_cast<DeviceResource*>(&first), static_cast<DeviceResource*>(&second),
          static_cast<DeviceResource*>(&third)}) {
        m_device->RegisterResource(resource);
    }
    // An unchanged size returns false and tells no listener.
    EXPECT_FALSE(Context().UpdateBackBufferSize(State().Width(), State().Height()));
    EXPECT_TRUE(told.empty());

    const auto target = MakeContextTarget(Rgba8, Depth24);
    ASSERT_TRUE(target);
    // Sets a pass target so that the resize has something to drop: afterwards the pass target is
    // null and the window's framebuffer is bound.
    Context().SetRenderTarget(target.get());
    EXPECT_TRUE(Context().UpdateBackBufferSize(80, 48));
    // Kind by kind, each kind in registration order, each once.
    const std::vector<std::pair<int, int>> expected = {{2, 80048}, {1, 80048}, {3, 80048}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(State().Width(), 80u);
    EXPECT_EQ(State().Height(), 48u);
    EXPECT_EQ(Context().PassTarget(), nullptr);
    EXPECT_EQ(State().BoundFramebuffer(), 0u);

    EXPECT_FALSE(Context().UpdateBackBufferSize(80, 48));
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(ContextTest, FinishLeavesNoFrameOpenAndShowsNothing) {
    // Taken as a baseline, since the swap count may already be above zero when the test starts.
    const int swaps = m_layer.swaps;
    test::GlCallCounter counter;
    Context().Finish();
    EXPECT_FALSE(Context().InFrame());
    EXPECT_FALSE(Context().PresentFlag());
    EXPECT_EQ(counter.Calls(GlEntry::Finish), 1u);

    ASSERT_TRUE(Context().BeginFrame(false));
    // BeginFrame raises the present flag and Finish lowers it again, so the second Finish also
    // ends its frame without a swap.
    EXPECT_TRUE(Context().PresentFlag());
    Context().Finish();
    EXPECT_FALSE(Context().InFrame());
    EXPECT_EQ(m_layer.swaps, swaps);

    ASSERT_TRUE(Context().BeginFrame(false));
    Context().EndFrame({});
    // A frame ended in the usual way is shown by Present, with exactly one swap.
    Context().Present();
    EXPECT_EQ(m_layer.swaps, swaps + 1);
}

}  // namespace
}  // namespace mrth::render
