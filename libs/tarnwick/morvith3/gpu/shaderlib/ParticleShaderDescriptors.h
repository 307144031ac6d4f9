#pragma once
// Stage descriptors of the shader library's particles. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, the program's declarations in order and its body.

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 12; body: "Particle.vs".
class ParticleVertex final : public StageStartDescriptor {
public:
    ParticleVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 12; body: "Particle.fs".
class ParticleFragment final : public StageStartDescriptor {
public:
    ParticleFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 13; body: "ParticleShadow.vs".
class ParticleShadowVertex final : public StageStartDescriptor {
public:
    ParticleShadowVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 13; body: an inline body.
class ParticleShadowFragment final : public StageStartDescriptor {
public:
    ParticleShadowFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 14; body: "ParticleDistortion.vs".
class ParticleDistortionVertex final : public StageStartDescriptor {
public:
    ParticleDistortionVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 14; body: "ParticleDistortion.fs".
class ParticleDistortionFragment final : public StageStartDescriptor {
public:
    ParticleDistortionFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 15; body: "ParticleOverdraw.vs".
class ParticleOverdrawVertex final : public StageStartDescriptor {
public:
    ParticleOverdrawVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 15; body: "ParticleOverdraw.fs".
class ParticleOverdrawFragment final : public StageStartDescriptor {
public:
    ParticleOverdrawFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

}  // namespace mrth::tarnwick
