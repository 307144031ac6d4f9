/*
 * Copies the render device's capabilities into the plain struct that the text generators read, or
 * gives the struct's defaults when there is no device.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/RenderDevice.h"

namespace mrth::tarnwick {

ShaderCaps ShaderCaps::FromCaps(const render::DeviceCapabilities& caps, std::int32_t vendor) {
    // standardDerivatives and textureMipLimit are not set below, so they keep their default of
    // true whatever the device reports.
    ShaderCaps made;
    made.dialect = render::GlslDialect::FromCaps(caps);
    made.vendor = vendor;
    made.maxTexelOffset = caps.maxTexelOffset;
    made.shadowSamplers = caps.shadowSamplers;
    made.srgbTextures = caps.srgbTextures;
    // Shader texture LOD and gradients come from the same extensions.
    made.textureLod = caps.shaderTextureLod;
    made.textureGrad = caps.shaderTextureLod;
    made.depthClamp = caps.depthClamp;
    return made;
}

ShaderCaps ShaderCaps::FromDevice() {
    const render::RenderDevice* const device = render::GetRenderDevice();
    if (device == nullptr) return ShaderCaps();
    return FromCaps(device->Caps(), device->VendorCode());
}

}  // namespace mrth::tarnwick
