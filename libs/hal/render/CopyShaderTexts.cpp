/*
 * Supplies the GLSL and the decisions for copying textures by drawing. Plan turns the copy flags,
 * the sources and the target size into a program index and binding choices, and Build turns such
 * an index into vertex and fragment texts. BuildStorage does the same from a table of its own for
 * programs that write texels to a storage buffer. Plan does not look at the device's capabilities;
 * IsAvailable answers that for an index. The tables are constant, and the one vertex layout is
 * built on first use and then shared.
 */
#include "hal/render/CopyShaderTexts.h"

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/ShaderSource.h"
#include "hal/render/VertexAttributeDesc.h"

namespace mrth::render::CopyShaderTexts {
namespace {

// What a device must offer for a program to run; IsAvailable maps each value to a capability flag.
enum class Needs { Nothing, DepthTextures, Multisample };

struct Program {
    const char* name;
    Needs needs;
    const char* fragment;
};

// The single attribute serves as texture coordinate and position: 0..1 is stretched to -1..1, so
// (0, 0) lands on the lower left corner of the viewport, (0.5, 0.5) on its centre and (1, 1) on
// the upper right.
constexpr const char* VertexBody = R"(attribute vec2 aTexCoord;
out vec2 vTexCoord;
void main()
{
    vTexCoord = aTexCoord;
    gl_Position = vec4(aTexCoord * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The explicit level 0 keeps the copy on the base image whatever the size of the target.
constexpr const char* ColourFragment = R"(uniform sampler2D uColourTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texture2DLodCompat(uColourTexture, vTexCoord, 0.0);
}
)";

constexpr const char* ColourDepthFragment = R"(uniform sampler2D uColourTexture;
uniform highp sampler2D uDepthTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texture2DLodCompat(uColourTexture, vTexCoord, 0.0);
    gl_FragDepth = texture2DLodCompat(uDepthTexture, vTexCoord, 0.0).r;
}
)";

// Downsampling keeps the farthest of the four depths, so the smaller depth
// buffer never hides what the full one would show.
constexpr const char* ColourDepthDownsampleFragment = R"(uniform sampler2D uColourTexture;
uniform highp sampler2D uDepthTexture;
uniform highp vec4 uViewportLookupScale;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texture2DLodCompat(uColourTexture, vTexCoord, 0.0);
    vec4 d = textureGatherCompat(uDepthTexture, vTexCoord, uViewportLookupScale.zw);
    gl_FragDepth = max(max(d.x, d.y), max(d.z, d.w));
}
)";

constexpr const char* DepthFragment = R"(uniform highp sampler2D uDepthTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragDepth = texture2DLodCompat(uDepthTexture, vTexCoord, 0.0).r;
}
)";

constexpr const char* DepthDownsampleFragment = R"(uniform highp sampler2D uDepthTexture;
uniform highp vec4 uViewportLookupScale;
in vec2 vTexCoord;
void main()
{
    vec4 d = textureGatherCompat(uDepthTexture, vTexCoord, uViewportLookupScale.zw);
    gl_FragDepth = max(max(d.x, d.y), max(d.z, d.w));
}
)";

// Multisample textures cannot be filtered, so the coordinate is scaled to whole texels: 0.5 across
// a width of 800 fetches column 400. Only sample 0 is read; nothing is averaged over the samples.
constexpr const char* ColourDepthMSFragment = R"(uniform highp sampler2DMS uColourTexture;
uniform highp sampler2DMS uDepthTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texelFetch(uColourTexture, ivec2(vTexCoord * vec2(textureSize(uColourTexture))), 0);
    gl_FragDepth = texelFetch(uDepthTexture, ivec2(vTexCoord * vec2(textureSize(uDepthTexture))), 0).r;
}
)";

// Colour takes one texel, while depth takes the maximum of four fetches around p. The xy of
// uViewportLookupScale must hold the depth texture's size in texels, the order in which Plan fills
// viewportLookupScale.
constexpr const char* ColourDepthDownsampleMSFragment = R"(uniform highp sampler2DMS uColourTexture;
uniform highp sampler2DMS uDepthTexture;
uniform highp vec4 uViewportLookupScale;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texelFetch(uColourTexture, ivec2(vTexCoord * vec2(textureSize(uColourTexture))), 0);
    ivec2 p = ivec2(vTexCoord * uViewportLookupScale.xy);
    float a = texelFetch(uDepthTexture, p + ivec2(-1, -1), 0).r;
    float b = texelFetch(uDepthTexture, p + ivec2(-1, 1), 0).r;
    float c = texelFetch(uDepthTexture, p + ivec2(1, -1), 0).r;
    float d = texelFetch(uDepthTexture, p, 0).r;
    gl_FragDepth = max(max(a, b), max(c, d));
}
)";

constexpr const char* ColourMSFragment = R"(uniform highp sampler2DMS uColourTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragColor = texelFetch(uColourTexture, ivec2(vTexCoord * vec2(textureSize(uColourTexture))), 0);
}
)";

constexpr const char* DepthMSFragment = R"(uniform highp sampler2DMS uDepthTexture;
in vec2 vTexCoord;
void main()
{
    gl_FragDepth = texelFetch(uDepthTexture, ivec2(vTexCoord * vec2(textureSize(uDepthTexture))), 0).r;
}
)";

constexpr const char* DepthDownsampleMSFragment = R"(uniform highp sampler2DMS uDepthTexture;
uniform highp vec4 uViewportLookupScale;
in vec2 vTexCoord;
void main()
{
    ivec2 p = ivec2(vTexCoord * uViewportLookupScale.xy);
    float a = texelFetch(uDepthTexture, p + ivec2(-1, -1), 0).r;
    float b = texelFetch(uDepthTexture, p + ivec2(-1, 1), 0).r;
    float c = texelFetch(uDepthTexture, p + ivec2(1, -1), 0).r;
    float d = texelFetch(uDepthTexture, p, 0).r;
    gl_FragDepth = max(max(a, b), max(c, d));
}
)";

// Looked up directly by program index, so the rows must stay in the order of the CopyShaderIndex
// values that Choose returns. A row too many fails to compile, but a row too few would leave null
// strings at the end.
constexpr std::array<Program, CopyShaderCount> Programs = {{
    {"textureColourCopyShader", Needs::Nothing, ColourFragment},
    {"textureColourDepthCopyShader", Needs::DepthTextures, ColourDepthFragment},
    {"textureColourDepthDownsampleCopyShader", Needs::DepthTextures, ColourDepthDownsampleFragment},
    {"textureDepthCopyShader", Needs::DepthTextures, DepthFragment},
    {"textureDepthDownsampleCopyShader", Needs::DepthTextures, DepthDownsampleFragment},
    {"textureColourDepthMSCopyShader", Needs::Multisample, ColourDepthMSFragment},
    {"textureColourDepthDownsampleMSCopyShader", Needs::Multisample,
     ColourDepthDownsampleMSFragment},
    {"textureColourMSCopyShader", Needs::Multisample, ColourMSFragment},
    {"textureDepthMSCopyShader", Needs::Multisample, DepthMSFragment},
    {"textureDepthDownsampleMSCopyShader", Needs::Multisample, DepthDownsampleMSFragment},
}};

// Each storage program writes texel p of sTexture to data[p.y * width + p.x].
constexpr const char* StorageHead = R"(uniform sampler2D sTexture;
in vec2 vTexCoord;
layout (std430) restrict buffer uStorageBuffer
{
)";

// Adding 0.5 before the conversion rounds to the nearest byte value: 0.5 becomes 127.5, then 128.
// The clamp keeps values outside 0..1 from spilling into neighbouring bytes when c is packed. The
// body stays open here, as BuildStorage appends the store and the closing brace.
constexpr const char* StorageMain = R"(void main()
{
    ivec2 size = textureSize(sTexture, 0);
    ivec2 p = ivec2(vTexCoord * vec2(size));
    vec4 texel = texture2D(sTexture, vTexCoord);
    uvec4 c = uvec4(clamp(texel, 0.0, 1.0) * 255.0 + 0.5);
    int i = p.y * size.x + p.x;
)";

// The two pieces of GLSL that differ between storage programs: the type of the data array's
// elements and the expression stored in each.
struct StorageProgram {
    const char* element;
    const char* value;
};

// The first two store the unclamped texel; the packed ones differ in which of red and blue takes
// the lowest byte. Opaque red is 0xFF0000FF in the third and 0xFFFF0000 in the fourth.
constexpr std::array<StorageProgram, StorageCopyCount> StoragePrograms = {{
    {"float", "texel.r"},
    {"vec4", "texel"},
    {"uint", "(c.a << 24) | (c.b << 16) | (c.g << 8) | c.r"},
    {"uint", "(c.a << 24) | (c.r << 16) | (c.g << 8) | c.b"},
}};

bool InRange(std::int32_t index) {
    return index >= 0 && index < CopyShaderCount;
}

// Expects at least one of the two copy bits, which Plan checks first; with neither, it would fall
// through to a colour copy.
CopyShaderIndex Choose(std::uint32_t flags, const CopySource& colour, const CopySource& depth,
                       bool downsample) {
    const bool wantColour = (flags & CopyColourBit) != 0;
    const bool wantDepth = (flags & CopyDepthBit) != 0;
    if (wantColour && wantDepth) {
        // Both must be multisampled, because these programs declare both samplers as sampler2DMS.
        if (colour.Multisampled() && depth.Multisampled()) {
            return downsample ? TextureColourDepthDownsampleMSCopy : TextureColourDepthMSCopy;
        }
        return downsample ? TextureColourDepthDownsampleCopy : TextureColourDepthCopy;
    }
    if (wantDepth) {
        if (depth.Multisampled()) {
            return downsample ? TextureDepthDownsampleMSCopy : TextureDepthMSCopy;
        }
        return downsample ? TextureDepthDownsampleCopy : TextureDepthCopy;
    }
    // Downsampling concerns depth alone, so a colour copy ignores it.
    return colour.Multisampled() ? TextureColourMSCopy : TextureColourCopy;
}

}  // namespace

const char* Name(std::int32_t index) {
    return InRange(index) ? Programs[static_cast<std::size_t>(index)].name : "";
}

bool IsAvailable(std::int32_t index, const DeviceCapabilities& caps) {
    if (!InRange(index)) return false;
    switch (Programs[static_cast<std::size_t>(index)].needs) {
        case Needs::Nothing:
            return true;
        case Needs::DepthTextures:
            return caps.depthTextures;
        case Needs::Multisample:
            return caps.multisampleTextures;
    }
    // No listed value gets here; it gives the function a result after the switch.
    return false;
}

const VertexLayout& Layout() {
    // The static initialiser runs once, even when several threads make the first call together.
    static const VertexLayout layout = [] {
        const VertexAttributeDesc attribute =
            VertexAttributeDesc::Make(0, "aTexCoord", 1, false, 5, 0);
        VertexLayout made;
        const bool ok = made.SetAttributes(&attribute, 1);
        (void)ok;  // stream 0 always fits
        return made;
    }();
    return layout;
}

StageTexts Build(std::int32_t index, const GlslDialect& dialect) {
    if (!InRange(index)) return {};
    // Both stages take the same dialect, so that their headers agree when the program is linked.
    ShaderSource vertex(VertexStage, dialect);
    vertex << VertexBody;
    ShaderSource fragment(FragmentStage, dialect);
    fragment << Programs[static_cast<std::size_t>(index)].fragment;
    return {vertex.Text(), fragment.Text()};
}

StageTexts BuildStorage(std::int32_t index, const GlslDialect& dialect) {
    // Storage programs are numbered separately from the copy programs, so InRange does not apply
    // here.
    if (index < 0 || index >= StorageCopyCount) return {};
    const StorageProgram& program = StoragePrograms[static_cast<std::size_t>(index)];
    ShaderSource vertex(VertexStage, dialect);
    vertex << VertexBody;
    ShaderSource fragment(FragmentStage, dialect);
    // StorageHead leaves the buffer block open and StorageMain leaves main open; the pieces added
    // here complete both. Index 0 gives "float data[];" and "data[i] = texel.r;".
    fragment << StorageHead << "    " << program.element << " data[];\n};\n"
             << StorageMain << "    data[i] = " << program.value << ";\n}\n";
    return {vertex.Text(), fragment.Text()};
}

TextureCopyPlan Plan(std::uint32_t flags, const CopySource& colour, const CopySource& depth,
                     std::uint32_t targetWidth, std::uint32_t targetHeight,
                     std::uint32_t targetDepthFormat) {
    TextureCopyPlan plan;
    if ((flags & (CopyColourBit | CopyDepthBit)) == 0) return plan;
    // One larger dimension is enough: a 1920x1080 depth source with a 960x540 target downsamples,
    // while equal sizes or an enlargement do not. Colour's size plays no part.
    const bool downsample =
        depth.present && (depth.width > targetWidth || depth.height > targetHeight);
    plan.draw = true;
    plan.program = Choose(flags, colour, depth, downsample);
    // The program is chosen from the flags alone, so a source that is absent or has no GL texture
    // only loses its binding; the draw stays planned.
    plan.bindDepth = (flags & CopyDepthBit) != 0 && depth.present && depth.hasGlTexture;
    if (plan.bindDepth) {
        // The copy programs write gl_FragDepth but no stencil, so a target that has stencil is
        // marked for clearing.
        plan.clearStencil = targetDepthFormat == DepthStencilFormatCode;
        const float width = static_cast<float>(depth.width);
        const float height = static_cast<float>(depth.height);
        // Size in xy for the multisample fetches, texel size in zw for the gathers: 1024x512 gives
        // 1024, 512, 1/1024, 1/512. A zero dimension gives 0 rather than a division by zero.
        plan.viewportLookupScale = {width, height, width > 0.0f ? 1.0f / width : 0.0f,
                                    height > 0.0f ? 1.0f / height : 0.0f};
    }
    plan.bindColour = (flags & CopyColourBit) != 0 && colour.present && colour.hasGlTexture;
    return plan;
}

}  // namespace mrth::render::CopyShaderTexts
