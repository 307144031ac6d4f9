/*
 * Joins the library's texts into one piece that sits between a stage's start and its main. The
 * tool's StageText appends it to the descriptor's source and closes it with TrivialMain. Order
 * matters throughout, as GLSL needs names declared before use.
 */
#include "shaderstage/LibraryTextSample.h"

#include "tarnwick/morvith3/gpu/shaderlib/ProgramTexts.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderFragments.h"

namespace mrth::tarnwick::test {

std::string LibraryTextSample(const ShaderCaps& caps, std::int32_t atlasMode, ShaderStage stage) {
    // The guard leaves a quality that the stage's start already defined untouched.
    std::string text =
        "#if !defined(SHADOWS_QUALITY_LOW) && !defined(SHADOWS_QUALITY_MED) && "
        "!defined(SHADOWS_QUALITY_HIGH) && !defined(SHADOWS_QUALITY_ULTRA)\n"
        "#define SHADOWS_QUALITY_LOW\n#endif\n";
    text += stage == ShaderStage::Fragment ? "flat in float vSamplerWrap;\n"
                                           : "#define NO_SAMPLER_WRAP\n";
    text += ProgramTexts::ViewTransformsBlock() + ProgramTexts::SunlightBlock() +
            ProgramTexts::SunlightViewBlock(ProgramTexts::Precision::High) +
            ProgramTexts::IrradianceDeclarations() +
            ProgramTexts::TextureAtlasUniforms(ProgramTexts::AtlasUniformsFor::Models) +
            ProgramTexts::ViewportMapUniforms() + ProgramTexts::StippleCutoutUniforms() +
            ProgramTexts::CausticsReceiverUniforms() + ProgramTexts::BoneArrays() +
            ProgramTexts::SsaoMap();
    // Declarations precede the functions appended next, and both sunlight shadow calls take the
    // same caps.
    text += ProgramTexts::BuildSunlightShadowDeclarations(caps) + BuildPointLightDeclarations() +
            BuildPointLightShadowDeclarations();
    text += ProgramTexts::BuildSunlightShadowFunctions(caps) +
            BuildPointLightShadowFunctions(caps) + BuildPointLightFunctions(caps) +
            ProgramTexts::IrradianceFunction() + ProgramTexts::HdrScaleFunction() +
            BuildTextureAtlasLookup(atlasMode, caps);
    return text;
}

// StageText adds this only where the source holds no main, since a second definition would not
// compile.
std::string TrivialMain(ShaderStage stage) {
    return stage == ShaderStage::Vertex ? "void main()\n{\n    gl_Position = vec4(0.0);\n}\n"
                                        : "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";
}

}  // namespace mrth::tarnwick::test
