#pragma once
// A descriptor whose text is the start of its stage (full, defines only or
// bare): the common ground of the library's 53 descriptor classes, whose
// declarations and bodies extend it.

#include <string>

#include "hal/render/ShaderSource.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderDescriptor.h"

namespace mrth::tarnwick {

class StageStartDescriptor : public ShaderDescriptor {
public:
    using ShaderDescriptor::GetSource;
    using ShaderDescriptor::ShaderDescriptor;

    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override {
        return Begin(requested, caps).Text();
    }
};

}  // namespace mrth::tarnwick
