#pragma once
// The texture copy programs: ten programs that copy a colour and/or depth
// texture into the bound target by drawing a full-screen quad, and four
// storage programs that write a texture's texels into a storage buffer.
// Names, capabilities, stage texts, the quad, and the choice a copy makes
// (which program, which bindings, which clears). TextureCopyShaders and the
// storage set make and draw their programs from these.

#include <array>
#include <cstdint>
#include <string>

#include "hal/render/PrimShaderTexts.h"
#include "hal/render/ShaderUtils.h"
#include "hal/render/VertexLayout.h"

namespace mrth::render {

struct DeviceCapabilities;

enum CopyShaderIndex : std::int32_t {
    TextureColourCopy,
    TextureColourDepthCopy,
    TextureColourDepthDownsampleCopy,
    TextureDepthCopy,
    TextureDepthDownsampleCopy,
    TextureColourDepthMSCopy,
    TextureColourDepthDownsampleMSCopy,
    TextureColourMSCopy,
    TextureDepthMSCopy,
    TextureDepthDownsampleMSCopy,
    CopyShaderCount
};

// The storage set: element type and value written per texel.
enum StorageCopyIndex : std::int32_t {
    StorageCopyRed,    // float: red
    StorageCopyTexel,  // vec4: the texel
    StorageCopyAbgr,   // uint: a << 24 | b << 16 | g << 8 | r, channels x 255
    StorageCopyArgb,   // uint: a << 24 | r << 16 | g << 8 | b, channels x 255
    StorageCopyCount
};

// Copy flags: what a copy asks for.
constexpr std::uint32_t CopyColourBit = 0x4000;
constexpr std::uint32_t CopyDepthBit = 0x100;
// Program flag of every copy program: its uniform lookups take its own mutex.
constexpr std::uint8_t GuardUniformCache = 4;
// The combined depth-stencil texture format.
constexpr std::uint32_t DepthStencilFormatCode = 14;

// The quad, four (s, t) vertices in triangle-strip order: 32 bytes.
inline constexpr std::array<float, 8> kCopyQuadVertices = {0.0f, 1.0f, 1.0f, 1.0f,
                                                           0.0f, 0.0f, 1.0f, 0.0f};

// A texture a copy reads: absent, or its size, sample count and whether it
// has a GL texture.
struct CopySource {
    bool present = false;
    bool hasGlTexture = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t samples = 1;

    bool Multisampled() const { return present && samples > 1; }
};

// What one copy draws.
struct TextureCopyPlan {
    bool draw = false;  // false: neither bit, nothing happens
    CopyShaderIndex program = TextureColourCopy;
    // Bind the colour source at texture-list index 0 under uColourTexture
    // (sampler preset 4).
    bool bindColour = false;
    // Bind the depth source at index 1 under uDepthTexture (sampler preset
    // 1), test and write depth with function always (depth-stencil preset
    // 3) and clear depth to 1.0 first; else depth-stencil preset 6.
    bool bindDepth = false;
    bool clearStencil = false;  // with the depth clear: a combined target
    // uViewportLookupScale, when the program has it and depth is bound.
    std::array<float, 4> viewportLookupScale{};
};

namespace CopyShaderTexts {

// "textureColourCopyShader" ...; "" outside 0..9.
const char* Name(std::int32_t index);
bool IsAvailable(std::int32_t index, const DeviceCapabilities& caps);
// One attribute, aTexCoord (two floats, usage 5, stream 0).
const VertexLayout& Layout();
StageTexts Build(std::int32_t index, const GlslDialect& dialect);
StageTexts BuildStorage(std::int32_t index, const GlslDialect& dialect);

// The choice of program, bindings and clears for a copy with these flags
// from these sources into a target of this size, whose depth-stencil
// texture has targetDepthFormat (0 for none).
TextureCopyPlan Plan(std::uint32_t flags, const CopySource& colour, const CopySource& depth,
                     std::uint32_t targetWidth, std::uint32_t targetHeight,
                     std::uint32_t targetDepthFormat);

}  // namespace CopyShaderTexts
}  // namespace mrth::render
