// A whole frame on a shown window under Xvfb: begin, clear, draw a
// triangle with a compiled program, end; GL reads the triangle's colour
// inside and the clear colour outside, and after Present the X server shows
// the same picture, which is kept as a PNG beside the test binaries.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "hal/render/GlDispatch.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"

namespace mrth::render {
namespace {

// A triangle in the middle of the window, wound as the first raster
// preset draws it.
constexpr const char* TriangleVertex = R"(#version 430 core
const vec2 corners[3] = vec2[3](vec2(-0.5, -0.5), vec2(0.0, 0.5), vec2(0.5, -0.5));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";

constexpr const char* OrangeFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = vec4(1.0, 0.5, 0.0, 1.0); }
)";

class EndToEndTest : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        if (HasFatalFailure()) return;
        test::ShowTestWindow(m_window->Handle());
    }
};

// The back buffer as GL reads it, top row first like the window's.
test::RgbaImage ReadBackBuffer(int width, int height) {
    test::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        gl.ReadPixels(0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      const_cast<std::uint8_t*>(image.At(0, y)));
    }
    return image;
}

TEST_F(EndToEndTest, AFrameDrawnAndPresentedShowsItsTriangle) {
    ShaderProgram program("triangle");
    ASSERT_TRUE(program.CreateFromSourceString(TriangleVertex, OrangeFragment, nullptr, 0, 0));

    ASSERT_TRUE(Main().BeginFrame(false));
    Main().SetRenderTarget(nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Main().ClearColour(blue);
    Main().ClearDepthStencil(1.0f, ClearDepthFlag | ClearStencilFlag);
    Main().SetProgram(&program);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    Main().EndFrame({});

    const test::RgbaImage drawn = ReadBackBuffer(WindowSize, WindowSize);
    const std::uint8_t* const inside = drawn.At(WindowSize / 2, WindowSize / 2);
    EXPECT_EQ(inside[0], 255);
    EXPECT_NEAR(inside[1], 128, 1);
    EXPECT_EQ(inside[2], 0);
    const std::uint8_t* const outside = drawn.At(2, 2);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[1], 0);
    EXPECT_EQ(outside[2], 255);

    Main().Present();
    test::RgbaImage shown;
    std::string error;
    ASSERT_TRUE(test::CaptureWindow(m_window->Handle(), shown, error)) << error;
    ASSERT_EQ(shown.width, WindowSize);
    ASSERT_EQ(shown.height, WindowSize);
    int differing = 0;
    for (int y = 0; y < WindowSize; ++y) {
        for (int x = 0; x < WindowSize; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(drawn.At(x, y)[c] - shown.At(x, y)[c]) > 1) ++differing;
            }
        }
    }
    if (differing != 0) {
        // Another window may have covered this one: show the frame again
        // until nothing does.
        std::size_t unequal = 0;
        ASSERT_TRUE(test::SwapUntilShown(m_window->Handle(), drawn, 10, unequal, error)) << error;
        differing = static_cast<int>(unequal);
    }
    EXPECT_EQ(differing, 0);

    const std::filesystem::path folder = std::filesystem::path(MRTH_BINARY_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(test::WritePng((folder / "render_end_to_end.png").string(), shown, error)) << error;
}

}  // namespace
}  // namespace mrth::render
