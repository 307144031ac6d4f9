#pragma once
// The texts a stage of the shader library begins with: after the device's
// GLSL header, the effect defines of the allowed set and the mandatory
// fragments (quality levels, the material-settings layout and six library
// files every full stage includes).

#include "hal/render/ShaderSource.h"
#include "tarnwick/morvith3/gpu/shaderlib/EffectFlags.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

namespace mrth::tarnwick {

class ShaderDescriptor;

// A banner, "#define NAME" for each allowed effect 0..110 in increasing
// order, and the closing line.
void WriteEffectDefines(const EffectFlags& allowed, render::ShaderSource& source);
void WriteMandatoryFragments(render::ShaderSource& source);

// Full starts: the stage's header, the defines of
// (effect mask | variant mask) & requested, and the mandatory fragments.
render::ShaderSource BeginVertexStage(const ShaderDescriptor& descriptor,
                                      const EffectFlags& requested, const ShaderCaps& caps);
render::ShaderSource BeginFragmentStage(const ShaderDescriptor& descriptor,
                                        const EffectFlags& requested, const ShaderCaps& caps);

}  // namespace mrth::tarnwick
