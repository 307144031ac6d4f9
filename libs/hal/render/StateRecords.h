#pragma once
// The fixed-function state records a draw's pipeline points at: depth and
// stencil, rasteriser and blending, each starting with the header every GL
// object and state record of the device carries. Out of the box each holds
// GL's usual defaults (culling the front face aside).

#include <GL/glew.h>

#include <cstdint>

namespace mrth::render {

struct GlRecordHeader {
    // The main context's generation; 2 without a device or main context.
    std::uint64_t generation = 2;
    // 1 with a device, else 3.
    std::uint32_t kind = 3;
};

// A header stamped with the current device and main context.
GlRecordHeader CurrentRecordHeader();

struct StencilFace {
    std::uint32_t stencilFail = GL_KEEP;
    std::uint32_t depthFail = GL_KEEP;
    std::uint32_t pass = GL_KEEP;
    std::uint32_t function = GL_ALWAYS;

    bool operator==(const StencilFace&) const = default;
};

struct DepthStencilState {
    GlRecordHeader header = CurrentRecordHeader();
    std::uint8_t depthTest = 1;
    std::uint8_t depthClip = 1;  // 0 turns depth clamping on where the device has it
    std::uint8_t depthWrite = 1;
    std::uint8_t depthBoundsTest = 0;
    float depthBoundsMin = 0.0f;
    float depthBoundsMax = 1.0f;
    std::uint32_t depthFunction = GL_LESS;
    std::uint8_t stencilTest = 0;
    std::uint8_t stencilReadMask = 0xFF;
    std::uint8_t stencilWriteMask = 0xFF;
    StencilFace front;
    StencilFace back;
    std::uint32_t stencilReference = 0;
};

struct RasterState {
    GlRecordHeader header = CurrentRecordHeader();
    std::uint32_t polygonMode = GL_FILL;
    std::uint32_t cullFace = GL_FRONT;  // 0: no culling
    // Polygon offset is on when either is non-zero.
    float polygonOffsetFactor = 0.0f;
    float polygonOffsetUnits = 0.0f;
    float lineWidth = 1.0f;
    std::uint8_t multisample = 1;
    std::uint8_t rasteriserDiscard = 0;  // applied only where the shader level allows it
};

// Colour write mask bits.
constexpr std::uint8_t WriteRed = 1;
constexpr std::uint8_t WriteGreen = 2;
constexpr std::uint8_t WriteBlue = 4;
constexpr std::uint8_t WriteAlpha = 8;
constexpr std::uint8_t WriteRgba = WriteRed | WriteGreen | WriteBlue | WriteAlpha;

struct BlendState {
    GlRecordHeader header = CurrentRecordHeader();
    std::uint8_t alphaToCoverage = 0;
    std::uint8_t blendEnable = 0;
    std::uint32_t colourSource = GL_ONE;
    std::uint32_t colourDestination = GL_ZERO;
    std::uint32_t colourEquation = GL_FUNC_ADD;
    std::uint32_t alphaSource = GL_ONE;
    std::uint32_t alphaDestination = GL_ZERO;
    std::uint32_t alphaEquation = GL_FUNC_ADD;
    std::uint8_t writeMask = WriteRgba;
};

// Every setting equal (headers aside; floats compared as values).
bool SameSettings(const DepthStencilState& a, const DepthStencilState& b);
bool SameSettings(const RasterState& a, const RasterState& b);
bool SameSettings(const BlendState& a, const BlendState& b);

}  // namespace mrth::render
