#pragma once
// One stage of one program of the shader library: GetSource turns a
// requested set of effects into the whole GLSL text of the stage. Each
// descriptor carries two masks of allowed effects, fixed at construction;
// an effect's define is written only when it is requested and in either
// mask. The program table owns every descriptor.

#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/EffectFlags.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

namespace mrth::render {
class ShaderSource;
}

namespace mrth::tarnwick {

enum class ShaderStage { Vertex, Fragment };

// How a stage text begins: header, effect defines and mandatory fragments;
// header and effect defines; or the header alone.
enum class StageStart { Full, DefinesOnly, Bare };

class ShaderDescriptor {
public:
    ShaderDescriptor(ShaderStage stage, StageStart start, const EffectFlags& effectMask,
                     const EffectFlags& variantMask)
        : m_effectMask(effectMask), m_variantMask(variantMask), m_stage(stage), m_start(start) {}
    virtual ~ShaderDescriptor() = default;
    ShaderDescriptor(const ShaderDescriptor&) = delete;
    ShaderDescriptor& operator=(const ShaderDescriptor&) = delete;

    // The stage text for the published device.
    std::string GetSource(const EffectFlags& requested) const {
        return GetSource(requested, ShaderCaps::FromDevice());
    }
    // The stage text for a device with these capabilities. Reads only the
    // request, the masks and caps; keeps nothing between calls.
    virtual std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const = 0;

    // (effect mask | variant mask) & requested.
    EffectFlags Allowed(const EffectFlags& requested) const {
        return (m_effectMask | m_variantMask) & requested;
    }
    const EffectFlags& EffectMask() const { return m_effectMask; }
    const EffectFlags& VariantMask() const { return m_variantMask; }
    ShaderStage Stage() const { return m_stage; }
    StageStart Start() const { return m_start; }

protected:
    // The stage's start: a source opened for the stage with what the start
    // kind writes.
    render::ShaderSource Begin(const EffectFlags& requested, const ShaderCaps& caps) const;

private:
    const EffectFlags m_effectMask;
    const EffectFlags m_variantMask;
    const ShaderStage m_stage;
    const StageStart m_start;
};

}  // namespace mrth::tarnwick
