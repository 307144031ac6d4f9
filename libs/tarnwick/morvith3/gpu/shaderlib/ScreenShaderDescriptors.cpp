/*
 * Builds the GLSL text of the vertex and fragment stages for 2D drawing and for screen-space
 * occlusion, shadow and depth-reduction passes. A constructor fixes the kind of start and the two
 * effect masks; GetSource opens a local source with Begin, appends declarations and ends with a
 * library text or an inline main. The request acts through the defines Begin may write and through
 * tests in GetSource that add or drop declarations. A program's two stages meet by the names and
 * types of their varyings, so matching out and in lines must change together and be built from the
 * same request.
 */
#include "tarnwick/morvith3/gpu/shaderlib/ScreenShaderDescriptors.h"

#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"

namespace mrth::tarnwick {
namespace {

// The full-screen layout's position and texture coordinate.
constexpr const char* ScreenQuadAttributes =
    "attribute vec3 aVertexPosition;\n"
    "attribute vec2 aTextureUV;\n";

// The largest depth of a texel's centre and four taps at (+-o, +-o) texels,
// x varying fastest from (-, -).
void WriteMaxDepthOfFiveTaps(render::ShaderSource& source, const char* offset) {
    // uDepthTexture and uTexelSize are declared by WriteDepthReductionInputs, which therefore has
    // to run first. uViewportLookupScale and texture2DMultisample come from neither helper, so
    // they must arrive with the start that Begin writes. The centre tap seeds d, and the taps
    // after it can only raise it.
    source << "float MaxDepthOfFiveTaps(vec2 uv)\n{\n"
              "    vec2 ms = uViewportLookupScale.pq;\n"
              "    float d = texture2DMultisample(uDepthTexture, uv, ms).s;\n";
    static const char* const Signs[4][2] = {{"-", "-"}, {"", "-"}, {"-", ""}, {"", ""}};
    for (const auto& sign : Signs) {
        // The offset is pasted as text right behind a sign, so it has to be an unsigned number
        // with a decimal point. With 0.333333 the first pass writes a tap at uv + vec2(-0.333333,
        // -0.333333) * uTexelSize.
        source << "    d = max(d, texture2DMultisample(uDepthTexture, uv + vec2(" << sign[0]
               << offset << ", " << sign[1] << offset << ") * uTexelSize, ms).s);\n";
    }
    source << "    return d;\n}\n";
}

void WriteDepthReductionInputs(render::ShaderSource& source) {
    source << "uniform vec2 uTexelSize;\n"
              "uniform SAMPLER_2D_AUTO_MULTISAMPLE uDepthTexture;\n"
              "in vec2 vTextureUV;\n";
}

}  // namespace

// The masks only permit: an effect listed here still needs the request to get its define.
// GetSource tests DIFFUSE_MAP and VERTEX_COLOUR itself, so both have to stay in a mask, or its
// declarations and the defines would disagree.
GUIVertex::GUIVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Full,
                           EffectFlags{Effect::VERTEX_TRANSFORMS2D},
                           EffectFlags{Effect::DIFFUSE_MAP, Effect::VERTEX_COLOUR}) {}

// GUI_MIPMAP and PREMULTIPLY_ALPHA are not tested in GetSource; they reach the library body only
// as defines, so taking one out of this mask would drop it without an error.
GUIFragment::GUIFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::DIFFUSE_MAP, Effect::GUI_MIPMAP,
                                       Effect::PREMULTIPLY_ALPHA, Effect::VERTEX_COLOUR}) {}

FlatColour2DVertex::FlatColour2DVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare,
                           EffectFlags{Effect::VERTEX_TRANSFORMS2D},
                           EffectFlags{Effect::VERTEX_COLOUR}) {}

FlatColour2DFragment::FlatColour2DFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(),
                           EffectFlags{Effect::VERTEX_COLOUR}) {}

Textured2DVertex::Textured2DVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

Textured2DFragment::Textured2DFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

SSAOVertex::SSAOVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

// The three effects reach the body as defines alone, since GetSource tests none of them. Requests
// with and without BLUR_VERTICAL give two texts from this one descriptor.
GeometryAwareBlurFragment::GeometryAwareBlurFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags(),
          EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE, Effect::BLUR_VERTICAL}) {}

HBAOFragment::HBAOFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

SSAOFragment::SSAOFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

ShadowCascadeSelectionVertex::ShadowCascadeSelectionVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

ShadowCascadeSelectionFragment::ShadowCascadeSelectionFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Bare, EffectFlags(), EffectFlags()) {}

DeferredShadowsVertex::DeferredShadowsVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

// The masks let through any mix of the four quality levels, so the caller has to request just the
// one it wants. The two sunlight effects are also tested in GetSource, where they add whole blocks
// of text.
DeferredShadowsFragment::DeferredShadowsFragment()
    : StageStartDescriptor(
          ShaderStage::Fragment, StageStart::Full, EffectFlags{Effect::SUNLIGHT_DIRECT_LIGHTING},
          EffectFlags{Effect::DEBUG_SUNLIGHT_SHADOW_CASCADE, Effect::SUNLIGHT_SHADOWS,
                      Effect::SHADOWS_QUALITY_LOW, Effect::SHADOWS_QUALITY_MED,
                      Effect::SHADOWS_QUALITY_HIGH, Effect::SHADOWS_QUALITY_ULTRA,
                      Effect::TRANSLUCENT_SHADOWS, Effect::VIEW_TRANSFORMS, Effect::MSAA,
                      Effect::VIEWPORTLOOKUPSCALE}) {}

OcclusionDepthDownsampleVertex::OcclusionDepthDownsampleVertex()
    : StageStartDescriptor(ShaderStage::Vertex, StageStart::Bare, EffectFlags(), EffectFlags()) {}

OcclusionDepthDownsampleFragment::OcclusionDepthDownsampleFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

OcclusionDepthDownsamplePackedFragment::OcclusionDepthDownsamplePackedFragment()
    : StageStartDescriptor(ShaderStage::Fragment, StageStart::Full, EffectFlags(),
                           EffectFlags{Effect::MSAA, Effect::VIEWPORTLOOKUPSCALE}) {}

}  // namespace mrth::tarnwick

namespace mrth::tarnwick {

std::string GUIVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << "attribute vec2 aVertexPosition2D;\n"
              "attribute vec4 aVertexColour;\n"
              "attribute vec2 aTextureUV;\n"
              "attribute vec2 aTextureUVAtlasMin;\n"
              "attribute vec2 aTextureUVAtlasExtents;\n"
              "uniform mat4 uProjectionMatrix;\n";
    // A flat varying hands one vertex's value to the whole primitive, with no interpolation.
    // GUIFragment declares the same varyings under the same two tests; if the tests differed, the
    // fragment stage could read an input that nothing writes.
    if (requested.Has(Effect::VERTEX_COLOUR)) source << "flat out vec4 vColour;\n";
    if (requested.Has(Effect::DIFFUSE_MAP)) {
        source << "out highp vec2 vTextureUV2D;\n"
                  "flat out highp vec4 vTextureUVAtlasMin_Extents;\n";
    }
    // The body goes last because GLSL needs names declared before they are used.
    source << ProgramTexts::Library(LibraryFile::GUIVertex);
    return source.Text();
}

std::string GUIFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    if (requested.Has(Effect::VERTEX_COLOUR)) source << "flat in vec4 vColour;\n";
    if (requested.Has(Effect::DIFFUSE_MAP)) {
        source << "in highp vec2 vTextureUV2D;\n"
                  "flat in highp vec4 vTextureUVAtlasMin_Extents;\n"
                  "uniform sampler2D uDiffuseMap;\n";
    }
    source << ProgramTexts::Library(LibraryFile::GUIFragment);
    return source.Text();
}

std::string FlatColour2DVertex::GetSource(const EffectFlags& requested,
                                          const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    const bool colour = requested.Has(Effect::VERTEX_COLOUR);
    // aVertexColour is declared in either case. Only the varying and the line that fills it depend
    // on the flag, and one bool drives both so that neither appears alone.
    source << "attribute vec2 aVertexPosition2D;\n"
              "attribute vec4 aVertexColour;\n"
              "uniform mat4 uProjectionMatrix;\n";
    if (colour) source << "out vec4 vColour;\n";
    source << "void main()\n{\n";
    if (colour) source << "    vColour = aVertexColour;\n";
    // Positions sit at z = 1.0 here but at 0.0 in Textured2DVertex, so the same matrix can put the
    // two at different depths.
    source << "    gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);\n}\n";
    return source.Text();
}

std::string FlatColour2DFragment::GetSource(const EffectFlags& requested,
                                            const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // The output reads vColour whatever the request: without VERTEX_COLOUR
    // the text does not compile, as the program is meant to be used with it.
    if (requested.Has(Effect::VERTEX_COLOUR)) source << "in vec4 vColour;\n";
    source << "void main()\n{\n    gl_FragColor = vColour;\n}\n";
    return source.Text();
}

std::string Textured2DVertex::GetSource(const EffectFlags& requested,
                                        const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << "attribute vec2 aVertexPosition2D;\n"
              "attribute vec2 aTextureUV;\n"
              "uniform mat4 uProjectionMatrix;\n"
              "out vec2 vTextureUV;\n"
              "void main()\n{\n"
              "    vTextureUV = aTextureUV;\n"
              "    gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 0.0, 1.0);\n}\n";
    return source.Text();
}

std::string Textured2DFragment::GetSource(const EffectFlags& requested,
                                          const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << "uniform sampler2D uColorTexture;\n"
              "in vec2 vTextureUV;\n"
              "void main()\n{\n"
              "    gl_FragColor = texture2D(uColorTexture, vTextureUV);\n}\n";
    return source.Text();
}

std::string SSAOVertex::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::Library(LibraryFile::SSAOVertex);
    return source.Text();
}

std::string GeometryAwareBlurFragment::GetSource(const EffectFlags& requested,
                                                 const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::Library(LibraryFile::GeometryAwareBlurFragment);
    return source.Text();
}

std::string HBAOFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::Library(LibraryFile::HBAOFragment);
    return source.Text();
}

std::string SSAOFragment::GetSource(const EffectFlags& requested, const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::Library(LibraryFile::SSAOFragment);
    return source.Text();
}

std::string ShadowCascadeSelectionVertex::GetSource(const EffectFlags& requested,
                                                    const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::BuildUnpackShadowCascadeIndex()
           << ProgramTexts::Library(LibraryFile::ShadowCascadeSelectionVertex);
    return source.Text();
}

std::string ShadowCascadeSelectionFragment::GetSource(const EffectFlags& requested,
                                                      const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // Being flat, vColor reaches red as one vertex's value, unblended across the primitive. The
    // body of ShadowCascadeSelectionVertex has to write a flat float of this name.
    source << "flat in float vColor;\n"
              "void main()\n{\n"
              "    gl_FragColor = vec4(vColor, 0.0, 0.0, 1.0);\n}\n";
    return source.Text();
}

std::string DeferredShadowsVertex::GetSource(const EffectFlags& requested,
                                             const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::Library(LibraryFile::DeferredShadowsVertex);
    return source.Text();
}

std::string DeferredShadowsFragment::GetSource(const EffectFlags& requested,
                                               const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    source << ProgramTexts::ViewTransformsBlock();
    if (requested.Has(Effect::SUNLIGHT_DIRECT_LIGHTING)) source << ProgramTexts::SunlightBlock();
    if (requested.Has(Effect::SUNLIGHT_SHADOWS)) {
        // The functions come last because they read the uniforms that the view block and the
        // declarations introduce. This test stands apart from SUNLIGHT_DIRECT_LIGHTING, so a
        // request can bring the shadow texts without the sunlight block.
        source << ProgramTexts::SunlightViewBlock(ProgramTexts::Precision::Unqualified)
               << ProgramTexts::BuildSunlightShadowDeclarations(caps)
               << ProgramTexts::BuildSunlightShadowFunctions(caps);
    }
    source << ProgramTexts::Library(LibraryFile::DeferredShadowsFragment);
    return source.Text();
}

// The position goes to gl_Position without a matrix, so the quad has to be given in clip space, -1
// to 1 on both axes to fill the viewport. A texture t of 0.25 leaves as 0.75.
std::string OcclusionDepthDownsampleVertex::GetSource(const EffectFlags& requested,
                                                      const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    // The occlusion buffer is read with a top-left viewport origin: flip v.
    source << ScreenQuadAttributes
           << "out vec2 vTextureUV;\n"
              "void main()\n{\n"
              "    gl_Position = vec4(aVertexPosition.st, 0.0, 1.0);\n"
              "    vTextureUV = vec2(aTextureUV.s, 1.0 - aTextureUV.t);\n}\n";
    return source.Text();
}

std::string OcclusionDepthDownsampleFragment::GetSource(const EffectFlags& requested,
                                                        const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteDepthReductionInputs(source);
    WriteMaxDepthOfFiveTaps(source, "0.333333");
    // Red gets the reversed depth: a largest tap of 0.8 gives 1.0 - 0.8 = 0.2, so larger depths
    // come out as smaller values.
    source << "void main()\n{\n"
              "    gl_FragColor = vec4(1.0 - MaxDepthOfFiveTaps(vTextureUV), 0.0, 0.0, 1.0);\n}\n";
    return source.Text();
}

// Packs two depth samples into one RGBA pixel: a in red and green, b in blue and alpha, with b
// taken half a uTexelSize to the right. The depth is not reversed here, unlike in
// OcclusionDepthDownsampleFragment.
std::string OcclusionDepthDownsamplePackedFragment::GetSource(const EffectFlags& requested,
                                                              const ShaderCaps& caps) const {
    render::ShaderSource source = Begin(requested, caps);
    WriteDepthReductionInputs(source);
    // 0.166667 is half the other stage's 0.333333, to suit samples half a texel apart: the taps of
    // a reach 1/6 to the right and those of b begin at 1/2 - 1/6 = 1/3, so they do not overlap.
    WriteMaxDepthOfFiveTaps(source, "0.166667");
    // The second channel holds the part of v finer than 1/255 and the first what is left, so v =
    // first + second / 255. For v = 0.5, 255 * v is 127.5, f is 0.5 and the first channel is
    // 127/255, which eight bits hold exactly. The clamp keeps v below 1.0, where both fract calls
    // would give 0 and the largest depth would pack as 0.
    source << "vec2 PackDepthToTwoChannels(float v)\n{\n"
              "    float f = fract(255.0 * v);\n"
              "    return vec2(fract(v) - f / 255.0, f);\n}\n"
              "void main()\n{\n"
              "    float a = clamp(MaxDepthOfFiveTaps(vTextureUV), 0.0, 0.999999);\n"
              "    float b = clamp(MaxDepthOfFiveTaps(vTextureUV + vec2(0.5 * uTexelSize.s, 0.0)), "
              "0.0, 0.999999);\n"
              "    gl_FragColor = vec4(PackDepthToTwoChannels(a), PackDepthToTwoChannels(b));\n}\n";
    return source.Text();
}

}  // namespace mrth::tarnwick
