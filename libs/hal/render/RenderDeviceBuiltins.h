#pragma once
// The device-wide built-in resources, made by the capability probe when
// missing and kept until the device goes: the default sampler states every
// new texture starts with.

#include "hal/render/SamplerState.h"

namespace mrth::render {

struct RenderDeviceBuiltins {
    RenderDeviceBuiltins();

    // The texture defaults: trilinear, clamped.
    SamplerState colourSampler;
    // For depth formats: nearest, clamped.
    SamplerState depthSampler;

    const SamplerState& DefaultSamplerFor(std::uint32_t formatCode) const;
};

}  // namespace mrth::render
