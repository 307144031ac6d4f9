#pragma once
// Stage descriptors of the shader library's terrain, water, sky and environment maps. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, the program's declarations in order and its body

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 7; body: "Terrain.vs".
class TerrainVertex final : public StageStartDescriptor {
public:
    TerrainVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 7; body: "Terrain.fs" or "TerrainQL7.fs".
class TerrainFragment final : public StageStartDescriptor {
public:
    TerrainFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 8; body: "TerrainNormal.vs".
class TerrainNormalVertex final : public StageStartDescriptor {
public:
    TerrainNormalVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 8; body: "TerrainNormal.fs" or "TerrainNormalQL7.fs", or an empty main.
class TerrainNormalFragment final : public StageStartDescriptor {
public:
    TerrainNormalFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 11; body: "Water.vs".
class WaterVertex final : public StageStartDescriptor {
public:
    WaterVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 11; body: "Water.fs".
class WaterFragment final : public StageStartDescriptor {
public:
    WaterFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 18; body: an inline body.
class SkyBoxVertex final : public StageStartDescriptor {
public:
    SkyBoxVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 18; body: "SkyBox.fs".
class SkyBoxFragment final : public StageStartDescriptor {
public:
    SkyBoxFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 23; body: an inline body.
class EnvironmentMapReflectionVertex final : public StageStartDescriptor {
public:
    EnvironmentMapReflectionVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 23; body: an inline body.
class EnvironmentMapReflectionFragment final : public StageStartDescriptor {
public:
    EnvironmentMapReflectionFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 24; body: an inline body.
class CubemapFaceBlendVertex final : public StageStartDescriptor {
public:
    CubemapFaceBlendVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 24; body: an inline body.
class CubemapFaceBlendFragment final : public StageStartDescriptor {
public:
    CubemapFaceBlendFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

}  // namespace mrth::tarnwick
