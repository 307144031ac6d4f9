#pragma once
// The device facts the shader library's texts depend on: the GLSL dialect
// of the stage header and the capabilities the fragment generators test.
// Taken from the render device, or made up by tests and tools to generate
// text for another device.

#include <cstdint>

#include "hal/render/ShaderUtils.h"

namespace mrth::render {
struct DeviceCapabilities;
}

namespace mrth::tarnwick {

struct ShaderCaps {
    render::GlslDialect dialect;
    // The device's vendor class (-1 other, 0 AMD, 2 NVIDIA, ...).
    std::int32_t vendor = -1;
    // GL_MAX_PROGRAM_TEXEL_OFFSET.
    std::int32_t maxTexelOffset = 0;
    bool shadowSamplers = false;
    bool srgbTextures = false;
    bool standardDerivatives = true;  // every GL device has them
    bool textureLod = false;
    bool textureGrad = false;
    // GL_TEXTURE_MAX_LEVEL: core in every desktop GL the device accepts.
    bool textureMipLimit = true;
    bool depthClamp = false;

    static ShaderCaps FromCaps(const render::DeviceCapabilities& caps, std::int32_t vendor);
    // The published device's; the defaults above without a device.
    static ShaderCaps FromDevice();
};

}  // namespace mrth::tarnwick
