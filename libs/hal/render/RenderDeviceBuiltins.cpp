/*
 * Sets up the two default sampler states and picks between them by whether a texture's format is a
 * depth format.
 */
#include "hal/render/RenderDeviceBuiltins.h"

#include "hal/render/Texture.h"

namespace mrth::render {

RenderDeviceBuiltins::RenderDeviceBuiltins() {
    depthSampler.filterCode = 0;
}

const SamplerState& RenderDeviceBuiltins::DefaultSamplerFor(std::uint32_t formatCode) const {
    return Texture::IsDepthFormat(formatCode) ? depthSampler : colourSampler;
}

}  // namespace mrth::render
