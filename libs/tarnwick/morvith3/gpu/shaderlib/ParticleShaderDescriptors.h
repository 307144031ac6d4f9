#pragma once
// Stage descriptors of the shader library's particles. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, to which the program's declarations and body
// are appended.

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 12; body: "Particle.vs".
class ParticleVertex final : public StageStartDescriptor {
public:
    ParticleVertex();
};

// Fragment stage of program 12; body: "Particle.fs".
class ParticleFragment final : public StageStartDescriptor {
public:
    ParticleFragment();
};

// Vertex stage of program 13; body: "ParticleShadow.vs".
class ParticleShadowVertex final : public StageStartDescriptor {
public:
    ParticleShadowVertex();
};

// Fragment stage of program 13; body: an inline body.
class ParticleShadowFragment final : public StageStartDescriptor {
public:
    ParticleShadowFragment();
};

// Vertex stage of program 14; body: "ParticleDistortion.vs".
class ParticleDistortionVertex final : public StageStartDescriptor {
public:
    ParticleDistortionVertex();
};

// Fragment stage of program 14; body: "ParticleDistortion.fs".
class ParticleDistortionFragment final : public StageStartDescriptor {
public:
    ParticleDistortionFragment();
};

// Vertex stage of program 15; body: "ParticleOverdraw.vs".
class ParticleOverdrawVertex final : public StageStartDescriptor {
public:
    ParticleOverdrawVertex();
};

// Fragment stage of program 15; body: "ParticleOverdraw.fs".
class ParticleOverdrawFragment final : public StageStartDescriptor {
public:
    ParticleOverdrawFragment();
};

}  // namespace mrth::tarnwick
