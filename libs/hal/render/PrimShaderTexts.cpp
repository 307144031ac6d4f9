/*
 * Holds the GLSL bodies of the built-in primitive programs and the tables that describe them. One
 * index picks a row, and the row gives the name, the capability needed, the vertex layout, the
 * vertex form and the fragment text. Build assembles the vertex body from the form, passes both
 * bodies through ShaderSource for the dialect, and returns the two texts. Attribute names in the
 * layouts must match those the vertex bodies declare, and each fragment's inputs that are read
 * must be written by its row's vertex form.
 */
#include "hal/render/PrimShaderTexts.h"

#include <array>
#include <vector>

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/ShaderSource.h"
#include "hal/render/VertexAttributeDesc.h"

namespace mrth::render::PrimShaderTexts {
namespace {

// What a row requires of the device; IsAvailable maps each value to one capability flag, so a new
// value needs a case there.
enum class Needs { Nothing, Multisample, ImageLoadStore, TextureArrays, DepthTextures, Textures3d };

// Which vertex body VertexBody writes. Several forms share one layout: they differ in uniforms and
// outputs, not in the attributes they read.
enum class VertexForm {
    Colour,                 // vVertexAlbedo = aColour
    ColourUniform,          // vVertexAlbedo = aColour * uColour
    Texture,                // vTexCoord
    TextureExplicitDepth,   // clip z = uExplicitDepth * clip w
    TextureColour,          // vTexCoord, vVertexAlbedo
    TextureColourAsColour,  // vTexCoord, vColour
    FourTextures,
    TextureClipSpace,    // no matrices: aPos is the clip position
    TextureColourSlice,  // vTexCoord = (aTexCoord, uSliceZ)
};

// One row of the table. The layout must supply the attributes that the vertex form declares, and
// the fragment must read varyings under the names and types that form writes.
struct Program {
    const char* name;
    Needs needs;
    PrimLayout layout;
    VertexForm vertex;
    const char* fragment;
};

// Shared by the plain and the uniform-tinted colour programs, since the tint is already multiplied
// in by the vertex stage.
constexpr const char* ColourFragment = R"(in vec4 vVertexAlbedo;
void main()
{
    gl_FragColor = vVertexAlbedo;
}
)";

// The explicit level 0.0 keeps the read on the base level, whatever the size on screen.
constexpr const char* TextureFragment = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texture2DLodCompat(sTexture, vTexCoord, 0.0);
}
)";

constexpr const char* MultisampleTextureFragment = R"(uniform sampler2DMS sTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texelFetch(sTexture, ivec2(vTexCoord * vec2(textureSize(sTexture))), 0);
}
)";

constexpr const char* TextureColourFragment = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    gl_FragColor = texture2D(sTexture, vTexCoord) * vVertexAlbedo;
}
)";

// Same texel lookup as the untinted multisample text, again with sample 0 alone, then multiplied
// by the vertex colour.
constexpr const char* MultisampleTextureColourFragment = R"(uniform sampler2DMS sTexture;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    gl_FragColor = texelFetch(sTexture, ivec2(vTexCoord * vec2(textureSize(sTexture))), 0) * vVertexAlbedo;
}
)";

// vColour is declared and never read.
constexpr const char* UintTextureFragment = R"(uniform highp usampler2D sTexture;
in vec2 vTexCoord;
in vec4 vColour;
void main()
{
    gl_FragColor = vec4(float(texture2D(sTexture, vTexCoord).r) * 0.1, 0.0, 0.0, 1.0);
}
)";

// The third coordinate is the layer, fixed at 0.0, so the other layers of the array cannot be
// shown with this program.
constexpr const char* ArrayTextureColourFragment = R"(uniform sampler2DArray sTexture;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    gl_FragColor = texture(sTexture, vec3(vTexCoord, 0.0)) * vVertexAlbedo;
}
)";

// A weighted sum of four textures, each with its own coordinates. The weights are not normalised
// here: (0.5, 0.5, 0, 0) averages the first two, while weights adding up to more than 1 brighten
// the result. The textures' alpha is ignored; the output's comes from the vertex colour.
constexpr const char* FourTextureFragment = R"(uniform sampler2D sTexture0;
uniform sampler2D sTexture1;
uniform sampler2D sTexture2;
uniform sampler2D sTexture3;
in vec2 vTexCoord0;
in vec2 vTexCoord1;
in vec2 vTexCoord2;
in vec2 vTexCoord3;
in vec4 vTexBlendWeights;
in vec4 vColour;
void main()
{
    vec3 c = texture2D(sTexture0, vTexCoord0).rgb * vTexBlendWeights.x +
             texture2D(sTexture1, vTexCoord1).rgb * vTexBlendWeights.y +
             texture2D(sTexture2, vTexCoord2).rgb * vTexBlendWeights.z +
             texture2D(sTexture3, vTexCoord3).rgb * vTexBlendWeights.w;
    gl_FragColor = vec4(vColour.rgb * c, vColour.a);
}
)";

// Writes the depth value from the red channel and no colour, so it copies a depth texture into the
// bound depth buffer; the depth test and depth writes must let it through.
constexpr const char* DepthFragment = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragDepth = texture2DLodCompat(sTexture, vTexCoord, 0.0).r;
}
)";

// Faces 0 to 5 are +X, -X, +Y, -Y, +Z, -Z; a flip replaces s or t by 1 - it
// before the direction is formed. Colour maps flip differently from depth
// maps; any other face samples (0, 0, 0).
constexpr const char* CubeColourFragment = R"(uniform samplerCube sTextureCube;
uniform int uCubemapFace;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    float s = vTexCoord.s;
    float t = vTexCoord.t;
    vec3 dir = vec3(0.0);
    if (uCubemapFace == 0) {
        s = 1.0 - s; t = 1.0 - t;
        dir = vec3(1.0, 2.0 * t - 1.0, 2.0 * s - 1.0);
    } else if (uCubemapFace == 1) {
        t = 1.0 - t;
        dir = vec3(-1.0, 2.0 * t - 1.0, 2.0 * s - 1.0);
    } else if (uCubemapFace == 2) {
        dir = vec3(2.0 * s - 1.0, 1.0, 2.0 * t - 1.0);
    } else if (uCubemapFace == 3) {
        t = 1.0 - t;
        dir = vec3(2.0 * s - 1.0, -1.0, 2.0 * t - 1.0);
    } else if (uCubemapFace == 4) {
        t = 1.0 - t;
        dir = vec3(2.0 * s - 1.0, 2.0 * t - 1.0, 1.0);
    } else if (uCubemapFace == 5) {
        s = 1.0 - s; t = 1.0 - t;
        dir = vec3(2.0 * s - 1.0, 2.0 * t - 1.0, -1.0);
    }
    gl_FragColor = vec4(textureCube(sTextureCube, dir).rgb * vVertexAlbedo.rgb, vVertexAlbedo.a);
}
)";

// The same face order as the colour version but without any of its flips of t; only faces 0 and 5
// still flip s. At (0.25, 0.25) on face 0 this gives the direction (1, -0.5, 0.5), where the
// colour version gives (1, 0.5, 0.5). Face 2 is the same in both.
constexpr const char* CubeDepthFragment = R"(uniform samplerCube sTextureCube;
uniform int uCubemapFace;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    float s = vTexCoord.s;
    float t = vTexCoord.t;
    vec3 dir = vec3(0.0);
    if (uCubemapFace == 0) {
        s = 1.0 - s;
        dir = vec3(1.0, 2.0 * t - 1.0, 2.0 * s - 1.0);
    } else if (uCubemapFace == 1) {
        dir = vec3(-1.0, 2.0 * t - 1.0, 2.0 * s - 1.0);
    } else if (uCubemapFace == 2) {
        dir = vec3(2.0 * s - 1.0, 1.0, 2.0 * t - 1.0);
    } else if (uCubemapFace == 3) {
        dir = vec3(2.0 * s - 1.0, -1.0, 2.0 * t - 1.0);
    } else if (uCubemapFace == 4) {
        dir = vec3(2.0 * s - 1.0, 2.0 * t - 1.0, 1.0);
    } else if (uCubemapFace == 5) {
        s = 1.0 - s;
        dir = vec3(2.0 * s - 1.0, 2.0 * t - 1.0, -1.0);
    }
    gl_FragColor = vec4(textureCube(sTextureCube, dir).rgb * vVertexAlbedo.rgb, vVertexAlbedo.a);
}
)";

// Spreads the single depth value over red, green and blue to show it as grey. Of the vertex colour
// only the alpha counts.
constexpr const char* DepthImageFragment = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    float d = texture2D(sTexture, vTexCoord).r;
    gl_FragColor = vec4(d, d, d, vVertexAlbedo.a);
}
)";

// The grey depth view for multisample textures; it shows sample 0 alone.
constexpr const char* MultisampleDepthImageFragment = R"(uniform sampler2DMS sTexture;
in vec2 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    float d = texelFetch(sTexture, ivec2(vTexCoord * vec2(textureSize(sTexture))), 0).r;
    gl_FragColor = vec4(d, d, d, vVertexAlbedo.a);
}
)";

// The four channels in the four quadrants: red lower left, green lower
// right, blue upper left, alpha upper right.
constexpr const char* SeparateChannelsFragment = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
in vec4 vColour;
void main()
{
    vec4 t = texture2D(sTexture, vTexCoord * 2.0);
    float right = step(0.5, vTexCoord.s);
    float top = step(0.5, vTexCoord.t);
    float channel = mix(mix(t.r, t.g, right), mix(t.b, t.a, right), top);
    float c = 1.0 - channel * (1.0 / vColour.r);
    gl_FragColor = vec4(c, c, c, vColour.a);
}
)";

// Takes a three-part coordinate, so it pairs only with the slice form, whose vTexCoord is a vec3;
// the other forms write a vec2 and would not link with it.
constexpr const char* VolumeFragment = R"(uniform sampler3D sTexture3D;
in vec3 vTexCoord;
in vec4 vVertexAlbedo;
void main()
{
    gl_FragColor = texture3D(sTexture3D, vTexCoord) * vVertexAlbedo;
}
)";

// A row's position is its program index, so rows must not be reordered or inserted in the middle
// without changing the indices callers use. A row too few would still compile and leave a last
// entry with null pointers.
constexpr std::array<Program, PRIM_SHADER_COUNT> Programs = {{
    {"PRIM_SHADER_COLOUR", Needs::Nothing, PrimLayout::Colour, VertexForm::Colour, ColourFragment},
    {"PRIM_SHADER_COLOUR_UNIFORM", Needs::Nothing, PrimLayout::Colour, VertexForm::ColourUniform,
     ColourFragment},
    {"PRIM_SHADER_UV", Needs::Nothing, PrimLayout::Texture, VertexForm::Texture, TextureFragment},
    {"PRIM_SHADER_UV_EXPLICITDEPTH", Needs::Nothing, PrimLayout::Texture,
     VertexForm::TextureExplicitDepth, TextureFragment},
    {"PRIM_SHADER_UV_EXPLICITDEPTH_MULTISAMPLE", Needs::Multisample, PrimLayout::Texture,
     VertexForm::TextureExplicitDepth, MultisampleTextureFragment},
    {"PRIM_SHADER_UV_COLOUR", Needs::Nothing, PrimLayout::TextureColour, VertexForm::TextureColour,
     TextureColourFragment},
    {"PRIM_SHADER_UV_COLOUR_MULTISAMPLE", Needs::Multisample, PrimLayout::TextureColour,
     VertexForm::TextureColour, MultisampleTextureColourFragment},
    {"PRIM_SHADER_UV_COLOUR_UINT", Needs::ImageLoadStore, PrimLayout::TextureColour,
     VertexForm::TextureColour, UintTextureFragment},
    {"PRIM_SHADER_UV_COLOUR_ARRAY", Needs::TextureArrays, PrimLayout::TextureColour,
     VertexForm::TextureColour, ArrayTextureColourFragment},
    {"PRIM_SHADER_UV4_COLOUR", Needs::Nothing, PrimLayout::FourTextures, VertexForm::FourTextures,
     FourTextureFragment},
    {"PRIM_SHADER_UV_DEPTH", Needs::DepthTextures, PrimLayout::Texture,
     VertexForm::TextureClipSpace, DepthFragment},
    {"PRIM_SHADER_IMAGECUBE", Needs::Nothing, PrimLayout::TextureColour, VertexForm::TextureColour,
     CubeColourFragment},
    {"PRIM_SHADER_IMAGECUBE_DEPTH", Needs::Nothing, PrimLayout::TextureColour,
     VertexForm::TextureColour, CubeDepthFragment},
    {"PRIM_SHADER_IMAGE2D_DEPTH", Needs::Nothing, PrimLayout::TextureColour,
     VertexForm::TextureColour, DepthImageFragment},
    {"PRIM_SHADER_IMAGE2D_DEPTH_MULTISAMPLE", Needs::Multisample, PrimLayout::TextureColour,
     VertexForm::TextureColour, MultisampleDepthImageFragment},
    {"PRIM_SHADER_IMAGE2D_SEPARATE_RGBA", Needs::Nothing, PrimLayout::TextureColour,
     VertexForm::TextureColourAsColour, SeparateChannelsFragment},
    {"PRIM_SHADER_IMAGE3D", Needs::Textures3d, PrimLayout::TextureColour,
     VertexForm::TextureColourSlice, VolumeFragment},
}};

// The index is signed, so negative values have to be refused before the casts to size_t that
// follow in the callers.
bool InRange(std::int32_t index) {
    return index >= 0 && index < PRIM_SHADER_COUNT;
}

// Declared ahead of main by each form that uses TransformedPosition; the two pieces must be added
// together.
constexpr const char* Transform = R"(uniform mat4 uWorldMat;
uniform mat4 uViewProjMat;
)";

// Read from right to left: the position goes to world space first and then through the combined
// view and projection.
constexpr const char* TransformedPosition =
    "    gl_Position = uViewProjMat * uWorldMat * vec4(aPos, 1.0);\n";

// Builds the text in the order GLSL needs: attributes, uniforms, outputs, then main. Each case
// leaves main open, and the shared line after the switch closes it.
std::string VertexBody(VertexForm form) {
    std::string text;
    switch (form) {
        case VertexForm::Colour:
        case VertexForm::ColourUniform:
            text = "attribute vec3 aPos;\nattribute vec4 aColour;\n";
            text += Transform;
            // The uniform is declared only where it is used, and the same test below selects the
            // multiplied assignment; both must change together.
            if (form == VertexForm::ColourUniform) text += "uniform vec4 uColour;\n";
            text += "out vec4 vVertexAlbedo;\nvoid main()\n{\n";
            text += TransformedPosition;
            text += form == VertexForm::ColourUniform ? "    vVertexAlbedo = aColour * uColour;\n"
                                                      : "    vVertexAlbedo = aColour;\n";
            break;
        case VertexForm::Texture:
        case VertexForm::TextureExplicitDepth:
            text = "attribute vec3 aPos;\nattribute vec2 aTexCoord;\n";
            text += Transform;
            if (form == VertexForm::TextureExplicitDepth) text += "uniform float uExplicitDepth;\n";
            text += "out vec2 vTexCoord;\nvoid main()\n{\n";
            text += TransformedPosition;
            if (form == VertexForm::TextureExplicitDepth) {
                // Must follow the line that sets gl_Position, which it partly overwrites.
                // Multiplying by w cancels the later perspective divide: with a depth of 0.25 and
                // w of 4, z becomes 1, and 1 / 4 is 0.25 again, at any distance.
                text += "    gl_Position.z = uExplicitDepth * gl_Position.w;\n";
            }
            text += "    vTexCoord = aTexCoord;\n";
            break;
        // Transform is left out on purpose of the form: positions arrive in clip space with w of
        // 1, so x and y from -1 to 1 cover the viewport and no matrices need setting.
        case VertexForm::TextureClipSpace:
            text =
                "attribute vec3 aPos;\nattribute vec2 aTexCoord;\n"
                "out vec2 vTexCoord;\nvoid main()\n{\n"
                "    gl_Position = vec4(aPos, 1.0);\n"
                "    vTexCoord = aTexCoord;\n";
            break;
        case VertexForm::TextureColour:
        case VertexForm::TextureColourAsColour:
        case VertexForm::TextureColourSlice: {
            // The output's name has to match what the fragment reads: the separate-channels text
            // reads vColour, the tinted ones vVertexAlbedo. It is used for both the declaration
            // and the assignment below.
            const char* const colour =
                form == VertexForm::TextureColourAsColour ? "vColour" : "vVertexAlbedo";
            text = "attribute vec3 aPos;\nattribute vec2 aTexCoord;\nattribute vec4 aColour;\n";
            text += Transform;
            // A volume lookup needs a third coordinate. It comes from a uniform, so a single draw
            // shows one slice at a constant depth in the volume.
            if (form == VertexForm::TextureColourSlice) {
                text += "uniform float uSliceZ;\nout vec3 vTexCoord;\n";
            } else {
                text += "out vec2 vTexCoord;\n";
            }
            text += std::string("out vec4 ") + colour + ";\nvoid main()\n{\n";
            text += TransformedPosition;
            text += form == VertexForm::TextureColourSlice
                        ? "    vTexCoord = vec3(aTexCoord, uSliceZ);\n"
                        : "    vTexCoord = aTexCoord;\n";
            text += std::string("    ") + colour + " = aColour;\n";
            break;
        }
        // Passes everything through unchanged; the blending is done per pixel in the fragment
        // stage.
        case VertexForm::FourTextures:
            text =
                "attribute vec3 aPos;\n"
                "attribute vec2 aTexCoord0;\nattribute vec2 aTexCoord1;\n"
                "attribute vec2 aTexCoord2;\nattribute vec2 aTexCoord3;\n"
                "attribute vec4 aTexBlendWeights;\nattribute vec4 aColour;\n";
            text += Transform;
            text +=
                "out vec2 vTexCoord0;\nout vec2 vTexCoord1;\n"
                "out vec2 vTexCoord2;\nout vec2 vTexCoord3;\n"
                "out vec4 vTexBlendWeights;\nout vec4 vColour;\nvoid main()\n{\n";
            text += TransformedPosition;
            text +=
                "    vTexCoord0 = aTexCoord0;\n    vTexCoord1 = aTexCoord1;\n"
                "    vTexCoord2 = aTexCoord2;\n    vTexCoord3 = aTexCoord3;\n"
                "    vTexBlendWeights = aTexBlendWeights;\n    vColour = aColour;\n";
            break;
    }
    // Closes the main that every case above opened.
    text += "}\n";
    return text;
}

// Vertex format codes and usage codes of the layouts.
constexpr std::uint32_t Float2 = 1, Float3 = 2, Float4 = 3;
constexpr std::uint32_t UsagePosition = 0, UsageTexCoord = 5, UsageColour = 10,
                        UsageBlendWeights = 14;

// The usage index tells apart attributes of the same usage, as with the four texture coordinates,
// which are numbered 0 to 3; the others keep 0.
VertexAttributeDesc Attribute(const char* name, std::uint32_t format, std::uint32_t usage,
                              std::int32_t usageIndex = 0) {
    return VertexAttributeDesc::Make(0, name, format, false, usage, usageIndex);
}

}  // namespace

// An index out of range gives an empty string and not null, so the result can be used as a string
// without a check.
const char* Name(std::int32_t index) {
    return InRange(index) ? Programs[static_cast<std::size_t>(index)].name : "";
}

// An index out of range counts as unavailable, so a caller that asks here first, as the program
// set does, skips it before building anything.
bool IsAvailable(std::int32_t index, const DeviceCapabilities& caps) {
    if (!InRange(index)) return false;
    switch (Programs[static_cast<std::size_t>(index)].needs) {
        case Needs::Nothing:
            return true;
        case Needs::Multisample:
            return caps.multisampleTextures;
        case Needs::ImageLoadStore:
            return caps.imageLoadStore;
        case Needs::TextureArrays:
            return caps.textureArrays;
        case Needs::DepthTextures:
            return caps.depthTextures;
        case Needs::Textures3d:
            return caps.textures3d;
    }
    // Reached only by a value without a case above; such a program is treated as unsupported.
    return false;
}

// Falls back to the colour layout for an index out of range, so the result can still be passed to
// Attributes and Layout.
PrimLayout LayoutOf(std::int32_t index) {
    return InRange(index) ? Programs[static_cast<std::size_t>(index)].layout : PrimLayout::Colour;
}

// The lists are static because the returned span only points into them; they are made on the first
// call and stay valid until the program ends. The names are the ones VertexBody declares, so a
// rename has to be made in both places.
std::span<const VertexAttributeDesc> Attributes(PrimLayout layout) {
    static const std::vector<VertexAttributeDesc> Colour = {
        Attribute("aPos", Float3, UsagePosition),
        Attribute("aColour", Float4, UsageColour),
    };
    static const std::vector<VertexAttributeDesc> Texture = {
        Attribute("aPos", Float3, UsagePosition),
        Attribute("aTexCoord", Float2, UsageTexCoord),
    };
    static const std::vector<VertexAttributeDesc> TextureColour = {
        Attribute("aPos", Float3, UsagePosition),
        Attribute("aTexCoord", Float2, UsageTexCoord),
        Attribute("aColour", Float4, UsageColour),
    };
    static const std::vector<VertexAttributeDesc> FourTextures = {
        Attribute("aPos", Float3, UsagePosition),
        Attribute("aTexCoord0", Float2, UsageTexCoord, 0),
        Attribute("aTexCoord1", Float2, UsageTexCoord, 1),
        Attribute("aTexCoord2", Float2, UsageTexCoord, 2),
        Attribute("aTexCoord3", Float2, UsageTexCoord, 3),
        Attribute("aTexBlendWeights", Float4, UsageBlendWeights),
        Attribute("aColour", Float4, UsageColour),
    };
    switch (layout) {
        case PrimLayout::Colour:
            return Colour;
        case PrimLayout::Texture:
            return Texture;
        case PrimLayout::TextureColour:
            return TextureColour;
        case PrimLayout::FourTextures:
            return FourTextures;
    }
    // For a value that is none of the four layouts, the colour list stands in.
    return Colour;
}

// Returns a reference to one of four layouts built together on the first call, so callers may keep
// it. The value is used directly as an array index without a range check: it must be 0 to 3.
const VertexLayout& Layout(PrimLayout layout) {
    static const std::array<VertexLayout, 4> Layouts = [] {
        std::array<VertexLayout, 4> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            // Turns the position into the enum value, so each layout lands at the index the return
            // below uses. This relies on the enum's values running from 0 to 3 without gaps.
            const auto attributes = Attributes(static_cast<PrimLayout>(i));
            const bool ok = made[i].SetAttributes(attributes);
            (void)ok;  // stream 0 always fits
        }
        return made;
    }();
    return Layouts[static_cast<std::size_t>(layout)];
}

// Gives the flags for every program alike: the asynchronous flag where the device creates programs
// that way, otherwise no flag.
std::uint8_t CompileFlags(const DeviceCapabilities& caps) {
    return caps.asyncProgramCreation ? CompileAsynchronously : 0;
}

// Gives two empty texts for an index out of range. Capabilities are not checked, so IsAvailable
// has to be asked first. Index 4, for example, joins the explicit-depth vertex body with the
// multisample fragment, while index 3 joins the same body with the plain texture one.
StageTexts Build(std::int32_t index, const GlslDialect& dialect) {
    if (!InRange(index)) return {};
    const Program& program = Programs[static_cast<std::size_t>(index)];
    // Both stages get the same dialect, as they are linked into one program.
    ShaderSource vertex(VertexStage, dialect);
    vertex << VertexBody(program.vertex);
    ShaderSource fragment(FragmentStage, dialect);
    fragment << program.fragment;
    return {vertex.Text(), fragment.Text()};
}

}  // namespace mrth::render::PrimShaderTexts
