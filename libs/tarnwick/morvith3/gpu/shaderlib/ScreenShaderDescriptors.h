#pragma once
// Stage descriptors of the shader library's 2D drawing and screen-space passes. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, the program's declarations in order and its body
// (a library file or an inline text).

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 16; body: "GUI.vs".
class GUIVertex final : public StageStartDescriptor {
public:
    GUIVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 16; body: "GUI.fs".
class GUIFragment final : public StageStartDescriptor {
public:
    GUIFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 17; body: an inline body.
class FlatColour2DVertex final : public StageStartDescriptor {
public:
    FlatColour2DVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 17; body: an inline body.
class FlatColour2DFragment final : public StageStartDescriptor {
public:
    FlatColour2DFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 19; body: an inline body.
class Textured2DVertex final : public StageStartDescriptor {
public:
    Textured2DVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 19; body: an inline body.
class Textured2DFragment final : public StageStartDescriptor {
public:
    Textured2DFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of programs 20, 21, 22; body: "SSAO.vs".
class SSAOVertex final : public StageStartDescriptor {
public:
    SSAOVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 20; body: "GeometryAwareBlur.fs".
class GeometryAwareBlurFragment final : public StageStartDescriptor {
public:
    GeometryAwareBlurFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 21; body: "HBAO.fs".
class HBAOFragment final : public StageStartDescriptor {
public:
    HBAOFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 22; body: "SSAO.fs".
class SSAOFragment final : public StageStartDescriptor {
public:
    SSAOFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 25; body: "ShadowCascadeSelection.vs".
class ShadowCascadeSelectionVertex final : public StageStartDescriptor {
public:
    ShadowCascadeSelectionVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 25; body: an inline body.
class ShadowCascadeSelectionFragment final : public StageStartDescriptor {
public:
    ShadowCascadeSelectionFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of program 26; body: "DeferredShadows.vs".
class DeferredShadowsVertex final : public StageStartDescriptor {
public:
    DeferredShadowsVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 26; body: "DeferredShadows.fs".
class DeferredShadowsFragment final : public StageStartDescriptor {
public:
    DeferredShadowsFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Vertex stage of programs 27, 28; body: an inline body.
class OcclusionDepthDownsampleVertex final : public StageStartDescriptor {
public:
    OcclusionDepthDownsampleVertex();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 27; body: an inline body.
class OcclusionDepthDownsampleFragment final : public StageStartDescriptor {
public:
    OcclusionDepthDownsampleFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

// Fragment stage of program 28; body: an inline body.
class OcclusionDepthDownsamplePackedFragment final : public StageStartDescriptor {
public:
    OcclusionDepthDownsamplePackedFragment();
    using StageStartDescriptor::GetSource;
    std::string GetSource(const EffectFlags& requested, const ShaderCaps& caps) const override;
};

}  // namespace mrth::tarnwick
