// Vertex input on a real context: cached vertex arrays, the direct path,
// unused attributes, one and two streams, and the device's vertex-array
// cache with a settable application time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hal/render/ApplicationTime.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/VertexLayout.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/GlStateFixture.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

// Draws a window-filling quad from various vertex inputs and reads back the centre pixel, so a
// wrong offset, stride or format shows up as a wrong colour. A test builds a layout from attribute
// descriptions, points a binding at it and its buffers, and lets the device state bind it, either
// through a cached vertex array or on the state's own one. An attribute's place in the list is its
// shader location, which is why an unused entry stands between position at 0 and colour at 2. The
// last test draws nothing and follows when a binding gives up its cached vertex array.
constexpr std::uint32_t Vec2 = 1;          // two floats
constexpr std::uint32_t Vec3 = 2;          // three floats
constexpr std::uint32_t ThreeShorts = 15;  // a real format: three shorts
constexpr std::uint32_t UnsignedInt = 30;  // one uint, read as uint

// A usage of 0 is an attribute that gets drawn with; the tests pass 15 for one that keeps its
// bytes in the stream but has its array switched off.
VertexAttributeDesc Attribute(std::int32_t stream, const char* name, std::uint32_t format,
                              bool normalised = false, std::uint32_t usage = 0) {
    return VertexAttributeDesc::Make(stream, name, format, normalised, usage, 0);
}

VertexLayout MakeLayout(std::vector<VertexAttributeDesc> attributes) {
    VertexLayout layout;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a refused layout is
    // reported and the test carries on.
    EXPECT_TRUE(layout.SetAttributes(attributes));
    return layout;
}

// A full-window quad as two triangles.
std::vector<float> QuadPositions() {
    // Six corners already in clip space, both triangles counter-clockwise, two floats each.
    return {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
}

constexpr const char* ColourVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec3 colour;
out vec3 shade;
void main() { shade = colour; gl_Position = vec4(position, 0.0, 1.0); })";
constexpr const char* ColourFragment = R"(#version 330 core
in vec3 shade;
out vec4 result;
void main() { result = vec4(shade, 1.0); })";

class VertexInput : public GlStateTest {
protected:
    void SetUp() override {
        GlStateTest::SetUp();
        if (HasFatalFailure()) return;
        drawtest::BuildProgram(m_program, ColourVertex, ColourFragment);
        State().UseProgram(&m_program);
        State().ApplyRaster(RasterState{.cullFace = 0});
    }
    void TearDown() override {
        // The state lets go of the program first, so it does not keep pointing at one that is
        // being deleted.
        State().UseProgram(nullptr);
        drawtest::DeleteProgram(m_program);
        GlStateTest::TearDown();
    }

    VertexArrayCache& Cache() { return *m_device->VertexArrays(); }

    // Clears to opaque black before drawing, a colour that no test expects, so a draw that
    // produces nothing fails the comparison. The binding's vertex array stays bound afterwards,
    // and ArrayEnabled relies on that.
    std::array<GLubyte, 4> DrawQuad(VertexInputBinding& binding) {
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        State().BindVertexInput(&binding);
        State().DrawArrays(GL_TRIANGLES, 0, 6);
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    }

    // The answer is for the vertex array bound at the moment, hence for the binding drawn last.
    static GLint ArrayEnabled(GLuint location) {
        GLint enabled = 0;
        gl.GetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled;
    }

    ShaderProgram m_program{"colour"};
};

TEST_F(VertexInput, OneAndTwoStreamLayoutsDrawTheirColours) {
    // One stream: position and colour interleaved.
    std::vector<float> interleaved;
    const std::vector<float> positions = QuadPositions();
    for (std::size_t v = 0; v < 6; ++v) {
        interleaved.insert(interleaved.end(), {positions[2 * v], positions[2 * v + 1]});
        interleaved.insert(interleaved.end(), {0.0f, 1.0f, 0.0f});
    }
    GpuBuffer single;
    drawtest::FillBuffer(single, interleaved);
    const VertexLayout oneStream =
        MakeLayout({Attribute(0, "position", Vec2), Attribute(0, "unused", Vec2, false, 15),
                    Attribute(0, "colour", Vec3)});
    // The unused attribute still takes its bytes in the stream.
    ASSERT_EQ(oneStream.Stride(0), 28u);
    std::vector<float> padded;
    for (std::size_t v = 0; v < 6; ++v) {
        // The 9s lie in the unused bytes. Colour read from byte 8 instead of 16 would be 9, 9, 0
        // and come out yellow instead of green.
        padded.insert(padded.end(), {positions[2 * v], positions[2 * v + 1], 9.0f, 9.0f});
        padded.insert(padded.end(), {0.0f, 1.0f, 0.0f});
    }
    // The first upload has 20 bytes a vertex and does not match the stride of 28, so the padded
    // one replaces it before anything is drawn.
    drawtest::DropBuffer(single);
    drawtest::FillBuffer(single, padded);
    VertexInputBinding one;
    GpuBuffer* oneBuffers[] = {&single};
    one.SetLayout(&oneStream, 1, oneBuffers);
    EXPECT_EQ(DrawQuad(one), (std::array<GLubyte, 4>{0, 255, 0, 255}));

    // Two streams: positions in one buffer, colours in another.
    GpuBuffer positionBuffer;
    GpuBuffer colourBuffer;
    drawtest::FillBuffer(positionBuffer, positions);
    std::vector<float> colours;
    for (int v = 0; v < 6; ++v) colours.insert(colours.end(), {1.0f, 0.0f, 1.0f});
    drawtest::FillBuffer(colourBuffer, colours);
    const VertexLayout twoStreams =
        MakeLayout({Attribute(0, "position", Vec2), Attribute(1, "unused", Vec2, false, 15),
                    Attribute(1, "colour", Vec3)});
    VertexInputBinding two;
    GpuBuffer* twoBuffers[] = {&positionBuffer, &colourBuffer};
    // The unused attribute sits first in stream 1, so colours start at 8.
    std::vector<float> shifted;
    for (int v = 0; v < 6; ++v) shifted.insert(shifted.end(), {0.0f, 0.0f, 1.0f, 0.0f, 1.0f});
    // Tightly packed colours take 12 bytes a vertex, but stream 1 steps by 20: 8 unused and 12 of
    // colour. The refill comes before SetLayout because it may give the buffer another GL name.
    drawtest::DropBuffer(colourBuffer);
    drawtest::FillBuffer(colourBuffer, shifted);
    two.SetLayout(&twoStreams, 2, twoBuffers);
    EXPECT_EQ(DrawQuad(two), (std::array<GLubyte, 4>{255, 0, 255, 255}));
    // Both drew through cached vertex arrays, the unused array off.
    ASSERT_NE(two.VertexArray(), nullptr);
    EXPECT_EQ(State().BoundVertexArray(), two.VertexArray()->Name());
    EXPECT_EQ(ArrayEnabled(1), 0);
    EXPECT_EQ(ArrayEnabled(2), 1);

    // Drawing the first again switches back without new attribute set-up.
    mrth::test::GlCallCounter counter;
    EXPECT_EQ(DrawQuad(one), (std::array<GLubyte, 4>{0, 255, 0, 255}));
    EXPECT_EQ(counter.Calls(GlEntry::VertexAttribPointer), 0u);
    EXPECT_EQ(counter.Calls(GlEntry::BindVertexArray), 1u);

    for (GpuBuffer* buffer : {&single, &positionBuffer, &colourBuffer})
        drawtest::DropBuffer(*buffer);
}

// The number 15 plays two parts here: as a usage it marks an attribute unused, as a format it
// means three shorts. Colour has format 15 with usage 0, so testing the wrong field would switch
// it off and lose the magenta.
TEST_F(VertexInput, UnusedAttributeIsDisabledWhileFormatFifteenDraws) {
    // Colour as three normalised shorts: the format whose code is 15.
    struct Vertex {
        float x, y;
        float skipped[2];
        std::int16_t colour[3];
        // Colour ends at byte 22; this brings the struct to 24 bytes, and the layout lists it as
        // unused so that its stride agrees.
        std::int16_t pad;
    };
    std::vector<Vertex> vertices;
    const std::vector<float> positions = QuadPositions();
    for (std::size_t v = 0; v < 6; ++v) {
        // As a normalised short, 32767 reads as 1.0 and gives 255 in the pixel.
        vertices.push_back({positions[2 * v], positions[2 * v + 1], {0, 0}, {32767, 0, 32767}, 0});
    }
    GpuBuffer buffer;
    drawtest::FillBuffer(buffer, vertices);
    const VertexLayout layout =
        MakeLayout({Attribute(0, "position", Vec2), Attribute(0, "unused", Vec2, false, 15),
                    Attribute(0, "colour", ThreeShorts, true),
                    Attribute(0, "pad", 13 /* one short */, false, 15)});
    ASSERT_EQ(layout.Stride(0), sizeof(Vertex));

    // Both paths must give the same pixel and the same enabled arrays. The second sets its
    // attributes on the state's own vertex array, which is not reserved for one binding, so the
    // unused locations have to be off there too.
    for (const std::uint32_t flags : {0u, VertexInputBinding::NeverCacheVertexArray}) {
        SCOPED_TRACE(flags == 0 ? "cached vertex array" : "own vertex array");
        VertexInputBinding binding;
        binding.SetFlags(flags);
        GpuBuffer* buffers[] = {&buffer};
        binding.SetLayout(&layout, 1, buffers);
        EXPECT_EQ(DrawQuad(binding), (std::array<GLubyte, 4>{255, 0, 255, 255}));
        EXPECT_EQ(ArrayEnabled(0), 1);
        EXPECT_EQ(ArrayEnabled(1), 0);
        EXPECT_EQ(ArrayEnabled(2), 1);
        EXPECT_EQ(ArrayEnabled(3), 0);
    }
    drawtest::DropBuffer(buffer);
}

// A float cannot hold 123456789 exactly; the nearest one is 123456792. A code that went through a
// float on its way to the shader would miss the comparison and draw white instead of blue.
TEST_F(VertexInput, UnsignedAttributesArriveAsIntegers) {
    constexpr const char* vertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in uint code;
flat out uint shade;
void main() { shade = code; gl_Position = vec4(position, 0.0, 1.0); })";
    constexpr const char* fragment = R"(#version 330 core
flat in uint shade;
out vec4 result;
void main() { result = shade == 123456789u ? vec4(0.0, 0.0, 1.0, 1.0) : vec4(1.0); })";
    ShaderProgram program("codes");
    drawtest::BuildProgram(program, vertex, fragment);
    State().UseProgram(&program);
    GpuBuffer positions;
    drawtest::FillBuffer(positions, QuadPositions());
    GpuBuffer codes;
    drawtest::FillBuffer(codes, std::vector<std::uint32_t>(6, 123456789u));
    const VertexLayout layout =
        MakeLayout({Attribute(0, "position", Vec2), Attribute(1, "code", UnsignedInt)});
    VertexInputBinding binding;
    GpuBuffer* buffers[] = {&positions, &codes};
    binding.SetLayout(&layout, 2, buffers);
    EXPECT_EQ(DrawQuad(binding), (std::array<GLubyte, 4>{0, 0, 255, 255}));
    // The program is local to this test, so the state goes back to the fixture's program before
    // this one is deleted.
    State().UseProgram(&m_program);
    drawtest::DeleteProgram(program);
    drawtest::DropBuffer(positions);
    drawtest::DropBuffer(codes);
}

TEST_F(VertexInput, NewBufferNamesReleaseTheVertexArrayOnlyWhenSeen) {
    GpuBuffer buffer;
    drawtest::FillBuffer(buffer, QuadPositions());
    const VertexLayout layout = MakeLayout({Attribute(0, "position", Vec2)});
    VertexInputBinding binding;
    GpuBuffer* buffers[] = {&buffer};
    binding.SetLayout(&layout, 1, buffers);
    State().BindVertexInput(&binding);
    ASSERT_NE(binding.VertexArray(), nullptr);
    // Holding the first handle keeps its memory in use, so an equal pointer later means the same
    // object and not a new one at the same address.
    const std::shared_ptr<VertexArrayHandle> first = binding.VertexArray();

    // The same layout again with the same buffers keeps it.
    binding.SetLayout(&layout, 1, buffers);
    EXPECT_EQ(binding.VertexArray(), first);

    // The buffer gets a new GL name: held until the names are read again.
    GpuBuffer replacement;
    drawtest::FillBuffer(replacement, QuadPositions());
    // Only the names trade places: the binding still points at the same record, and both GL
    // buffers keep an owner for the drops at the end.
    std::swap(buffer.name, replacement.name);
    EXPECT_EQ(binding.VertexArray(), first);
    // The binding compares the names it noted earlier with the current ones, finds a difference
    // and lets its vertex array go.
    binding.RefreshBufferNames();
    EXPECT_EQ(binding.VertexArray(), nullptr);

    // Another layout equal field by field keeps it; one that differs drops it.
    State().BindVertexInput(&binding);
    ASSERT_NE(binding.VertexArray(), nullptr);
    // A separate object with the same contents, so the vertex array survives only if layouts are
    // compared by value and not by address.
    const VertexLayout copy = MakeLayout({Attribute(0, "position", Vec2)});
    binding.SetLayout(&copy, 1, buffers);
    EXPECT_NE(binding.VertexArray(), nullptr);
    // The attribute's name is the only difference, with format and stream unchanged, and it is
    // enough to release the vertex array.
    const VertexLayout renamed = MakeLayout({Attribute(0, "place", Vec2)});
    binding.SetLayout(&renamed, 1, buffers);
    EXPECT_EQ(binding.VertexArray(), nullptr);

    // Flag bit 0: never one after Prepare.
    State().BindVertexInput(&binding);
    binding.SetFlags(VertexInputBinding::NeverCacheVertexArray);
    EXPECT_FALSE(binding.Prepare());
    EXPECT_EQ(binding.VertexArray(), nullptr);
    // With the flag set, binding falls back to the state's own vertex array and leaves the binding
    // without a handle.
    State().BindVertexInput(&binding);
    EXPECT_EQ(binding.VertexArray(), nullptr);
    EXPECT_EQ(State().BoundVertexArray(), State().OwnVertexArray());

    drawtest::DropBuffer(buffer);
    drawtest::DropBuffer(replacement);
}

}  // namespace
}  // namespace mrth::render
