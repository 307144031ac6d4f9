#pragma once
// The 17 built-in primitive programs, PRIM_SHADER_COLOUR to
// PRIM_SHADER_IMAGE3D: for each its name, the device capability it needs,
// its vertex layout and its two stage texts (the dialect header followed by
// the inline bodies). PrimShaderSet makes its programs from these.

#include <cstdint>
#include <span>
#include <string>

#include "hal/render/ShaderUtils.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {

struct DeviceCapabilities;

enum PrimShaderIndex : std::int32_t {
    PRIM_SHADER_COLOUR,
    PRIM_SHADER_COLOUR_UNIFORM,
    PRIM_SHADER_UV,
    PRIM_SHADER_UV_EXPLICITDEPTH,
    PRIM_SHADER_UV_EXPLICITDEPTH_MULTISAMPLE,
    PRIM_SHADER_UV_COLOUR,
    PRIM_SHADER_UV_COLOUR_MULTISAMPLE,
    PRIM_SHADER_UV_COLOUR_UINT,
    PRIM_SHADER_UV_COLOUR_ARRAY,
    PRIM_SHADER_UV4_COLOUR,
    PRIM_SHADER_UV_DEPTH,
    PRIM_SHADER_IMAGECUBE,
    PRIM_SHADER_IMAGECUBE_DEPTH,
    PRIM_SHADER_IMAGE2D_DEPTH,
    PRIM_SHADER_IMAGE2D_DEPTH_MULTISAMPLE,
    PRIM_SHADER_IMAGE2D_SEPARATE_RGBA,
    PRIM_SHADER_IMAGE3D,
    PRIM_SHADER_COUNT
};

// The four vertex layouts; every attribute in stream 0, not normalised,
// located at its position in the list.
enum class PrimLayout {
    Colour,         // aPos, aColour: stride 28
    Texture,        // aPos, aTexCoord: stride 20
    TextureColour,  // aPos, aTexCoord, aColour: stride 36
    FourTextures,   // aPos, aTexCoord0..3, aTexBlendWeights, aColour: stride 76
};

// Compile flag of ShaderProgram: compile on the worker pool.
constexpr std::uint8_t CompileAsynchronously = 1;

struct StageTexts {
    std::string vertex;
    std::string fragment;
};

namespace PrimShaderTexts {

// The program's name ("PRIM_SHADER_COLOUR" ...); "" outside 0..16.
const char* Name(std::int32_t index);
// Whether a device with these capabilities gets the program.
bool IsAvailable(std::int32_t index, const DeviceCapabilities& caps);
PrimLayout LayoutOf(std::int32_t index);
// The layout's attribute descriptors, and the layout made from them.
std::span<const VertexAttributeDesc> Attributes(PrimLayout layout);
const VertexLayout& Layout(PrimLayout layout);
// Asynchronous when the device compiles programs on worker threads.
std::uint8_t CompileFlags(const DeviceCapabilities& caps);
// Header and body of both stages; empty texts outside 0..16.
StageTexts Build(std::int32_t index, const GlslDialect& dialect);

}  // namespace PrimShaderTexts
}  // namespace mrth::render
