/*
 * Writes the opening text of a shader stage. ShaderDescriptor::Begin picks one of three starts:
 * the full one runs through BeginFull, which creates the source with the device's dialect, then
 * adds the effect defines and the mandatory fragments; the shorter ones stop after the defines or
 * the bare source. Callers append their own declarations to the returned source. The order matters
 * because a #define affects only the text after it.
 */
#include "tarnwick/morvith3/gpu/shaderlib/StageStart.h"

#include "hal/render/ShaderLibrary.h"
#include "tarnwick/morvith3/gpu/shaderlib/LibraryFiles.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderDescriptor.h"

namespace mrth::tarnwick {
namespace {

constexpr const char* BannerLine = "/***************************************************/";
constexpr const char* EffectDefinesTitle = "/***************** Effect Defines ******************/";
constexpr const char* MandatoryTitle = "/********** Mandatory Shader Fragments *************/";
// Two asterisks shorter than the banner.
constexpr const char* EffectDefinesEnd = "/*************************************************/";

void WriteBanner(const char* title, render::ShaderSource& source) {
    source << '\n' << BannerLine << '\n' << title << '\n' << BannerLine << '\n';
}

render::ShaderSource BeginFull(std::uint32_t stage, const ShaderDescriptor& descriptor,
                               const EffectFlags& requested, const ShaderCaps& caps) {
    render::ShaderSource source(stage, caps.dialect);
    // The defines go ahead of the library files so that those files can already test them. The
    // requested set is filtered by the descriptor first, so an effect it does not know leaves no
    // trace here.
    WriteEffectDefines(descriptor.Allowed(requested), source);
    WriteMandatoryFragments(source);
    return source;
}

}  // namespace

void WriteEffectDefines(const EffectFlags& allowed, render::ShaderSource& source) {
    WriteBanner(EffectDefinesTitle, source);
    // The names are defined without a value, so GLSL has to test them with #ifdef or defined() and
    // not compare them with a number.
    for (int effect = 0; effect < EffectCount; ++effect) {
        if (allowed.Test(effect)) source << "#define " << EffectName(effect) << '\n';
    }
    source << '\n' << EffectDefinesEnd << "\n\n";
}

void WriteMandatoryFragments(render::ShaderSource& source) {
    WriteBanner(MandatoryTitle, source);
    source << "\n#define GRAPHICS_QUALITY_LOW 0\n"
              "#define GRAPHICS_QUALITY_MEDIUM 1\n"
              "#define GRAPHICS_QUALITY_HIGH 2\n"
              "#define GRAPHICS_QUALITY_ULTRA 3\n";
    // The slot grid fits the 128-texel texture: 42 slots of 3 texels take 126 across, and 32 slots
    // of 4 take 128 down. Change these five numbers together. The decimal points make them GLSL
    // floats, usable in texture-coordinate arithmetic without a cast.
    source << "\n#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X 3.0\n"
              "#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y 4.0\n"
              "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X 42.0\n"
              "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_Y 32.0\n"
              "#define MATERIAL_SETTINGS_TEXTURE_RESOLUTION 128.0\n";
    // GLSL wants a name declared before its use, so a file in this list can lean on the ones ahead
    // of it but not on later ones.
    for (const std::int32_t file :
         {LibraryFile::MathUtils, LibraryFile::ConversionUtils, LibraryFile::PackUtils,
          LibraryFile::UnpackUtils, LibraryFile::MultisampleTexture,
          LibraryFile::ViewportLookupScaleUniforms}) {
        source << render::ShaderLibrary::GetSource(file);
    }
    source << '\n' << BannerLine << "\n\n";
}

render::ShaderSource BeginVertexStage(const ShaderDescriptor& descriptor,
                                      const EffectFlags& requested, const ShaderCaps& caps) {
    return BeginFull(render::VertexStage, descriptor, requested, caps);
}

render::ShaderSource BeginFragmentStage(const ShaderDescriptor& descriptor,
                                        const EffectFlags& requested, const ShaderCaps& caps) {
    return BeginFull(render::FragmentStage, descriptor, requested, caps);
}

// The descriptor's own stage and start kind decide the route; the requested effects matter for the
// full and defines-only starts and are ignored for a bare one.
render::ShaderSource ShaderDescriptor::Begin(const EffectFlags& requested,
                                             const ShaderCaps& caps) const {
    const std::uint32_t stage =
        m_stage == ShaderStage::Vertex ? render::VertexStage : render::FragmentStage;
    switch (m_start) {
        case StageStart::Full:
            return m_stage == ShaderStage::Vertex ? BeginVertexStage(*this, requested, caps)
                                                  : BeginFragmentStage(*this, requested, caps);
        case StageStart::DefinesOnly: {
            render::ShaderSource source(stage, caps.dialect);
            WriteEffectDefines(Allowed(requested), source);
            return source;
        }
        case StageStart::Bare:
            break;
    }
    // Reached by the bare start, and it also gives the function a result should m_start hold a
    // value outside the three cases.
    return render::ShaderSource(stage, caps.dialect);
}

}  // namespace mrth::tarnwick
