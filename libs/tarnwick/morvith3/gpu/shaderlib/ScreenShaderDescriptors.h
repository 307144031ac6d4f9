#pragma once
// Stage descriptors of the shader library's 2D drawing and screen-space passes. Each class
// fixes its stage, how its text begins and its two effect masks; GetSource
// gives the stage's start, to which the program's declarations and body
// are appended.

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick {

// Vertex stage of program 16; body: "GUI.vs".
class GUIVertex final : public StageStartDescriptor {
public:
    GUIVertex();
};

// Fragment stage of program 16; body: "GUI.fs".
class GUIFragment final : public StageStartDescriptor {
public:
    GUIFragment();
};

// Vertex stage of program 17; body: an inline body.
class FlatColour2DVertex final : public StageStartDescriptor {
public:
    FlatColour2DVertex();
};

// Fragment stage of program 17; body: an inline body.
class FlatColour2DFragment final : public StageStartDescriptor {
public:
    FlatColour2DFragment();
};

// Vertex stage of program 19; body: an inline body.
class Textured2DVertex final : public StageStartDescriptor {
public:
    Textured2DVertex();
};

// Fragment stage of program 19; body: an inline body.
class Textured2DFragment final : public StageStartDescriptor {
public:
    Textured2DFragment();
};

// Vertex stage of programs 20, 21, 22; body: "SSAO.vs".
class SSAOVertex final : public StageStartDescriptor {
public:
    SSAOVertex();
};

// Fragment stage of program 20; body: "GeometryAwareBlur.fs".
class GeometryAwareBlurFragment final : public StageStartDescriptor {
public:
    GeometryAwareBlurFragment();
};

// Fragment stage of program 21; body: "HBAO.fs".
class HBAOFragment final : public StageStartDescriptor {
public:
    HBAOFragment();
};

// Fragment stage of program 22; body: "SSAO.fs".
class SSAOFragment final : public StageStartDescriptor {
public:
    SSAOFragment();
};

// Vertex stage of program 25; body: "ShadowCascadeSelection.vs".
class ShadowCascadeSelectionVertex final : public StageStartDescriptor {
public:
    ShadowCascadeSelectionVertex();
};

// Fragment stage of program 25; body: an inline body.
class ShadowCascadeSelectionFragment final : public StageStartDescriptor {
public:
    ShadowCascadeSelectionFragment();
};

// Vertex stage of program 26; body: "DeferredShadows.vs".
class DeferredShadowsVertex final : public StageStartDescriptor {
public:
    DeferredShadowsVertex();
};

// Fragment stage of program 26; body: "DeferredShadows.fs".
class DeferredShadowsFragment final : public StageStartDescriptor {
public:
    DeferredShadowsFragment();
};

// Vertex stage of programs 27, 28; body: an inline body.
class OcclusionDepthDownsampleVertex final : public StageStartDescriptor {
public:
    OcclusionDepthDownsampleVertex();
};

// Fragment stage of program 27; body: an inline body.
class OcclusionDepthDownsampleFragment final : public StageStartDescriptor {
public:
    OcclusionDepthDownsampleFragment();
};

// Fragment stage of program 28; body: an inline body.
class OcclusionDepthDownsamplePackedFragment final : public StageStartDescriptor {
public:
    OcclusionDepthDownsamplePackedFragment();
};

}  // namespace mrth::tarnwick
