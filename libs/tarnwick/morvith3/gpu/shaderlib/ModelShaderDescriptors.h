#pragma once
// Stage descriptors of the shader library's model geometry: lit models, highlights, normals,
// shadow-map passes, billboards, vertex-colour geometry and the simple shadow caster. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, to which the program's declarations and body
// are appended.

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 1; body: "ModelGeometry.vs".
class ModelGeometryVertex final : public StageStartDescriptor {
public:
    ModelGeometryVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 1; body: "ModelGeometry.fs" or "ModelGeometryQL7.fs".
class ModelGeometryFragment final : public StageStartDescriptor {
public:
    ModelGeometryFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 2; body: "ModelGeometryHighlight.vs".
class ModelGeometryHighlightVertex final : public StageStartDescriptor {
public:
    ModelGeometryHighlightVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 2; body: "ModelGeometryHighlight.fs".
class ModelGeometryHighlightFragment final : public StageStartDescriptor {
public:
    ModelGeometryHighlightFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 3; body: "ModelGeometryNormal.vs".
class ModelGeometryNormalVertex final : public StageStartDescriptor {
public:
    ModelGeometryNormalVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 3; body: "ModelGeometryNormal.fs" or "ModelGeometryNormalQL7.fs", or an
// empty main.
class ModelGeometryNormalFragment final : public StageStartDescriptor {
public:
    ModelGeometryNormalFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 4; body: an inline body.
class ModelGeometryShadowVertex final : public StageStartDescriptor {
public:
    ModelGeometryShadowVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 4; body: an inline body.
class ModelGeometryShadowFragment final : public StageStartDescriptor {
public:
    ModelGeometryShadowFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 5; body: an inline body.
class ModelGeometryPointLightShadowVertex final : public StageStartDescriptor {
public:
    ModelGeometryPointLightShadowVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 5; body: an inline body.
class ModelGeometryPointLightShadowFragment final : public StageStartDescriptor {
public:
    ModelGeometryPointLightShadowFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 6; body: "ModelBillboard.vs".
class ModelBillboardVertex final : public StageStartDescriptor {
public:
    ModelBillboardVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 6; body: "ModelBillboard.fs" or "ModelBillboardQL7.fs".
class ModelBillboardFragment final : public StageStartDescriptor {
public:
    ModelBillboardFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 9; body: an inline body.
class VertexColourGeometryVertex final : public StageStartDescriptor {
public:
    VertexColourGeometryVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 9; body: an inline body.
class VertexColourGeometryFragment final : public StageStartDescriptor {
public:
    VertexColourGeometryFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 10; body: an inline body.
class SimpleShadowCasterVertex final : public StageStartDescriptor {
public:
    SimpleShadowCasterVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 10; body: an empty main.
class SimpleShadowCasterFragment final : public StageStartDescriptor {
public:
    SimpleShadowCasterFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

}  // namespace mrth::tarnwick
