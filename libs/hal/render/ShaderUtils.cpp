/*
 * Builds GLSL text by plain string appending, steered by a GlslDialect that is filled from the
 * device's capabilities or given by the caller. BuildGlslHeader emits the version line, then
 * extensions, then macros and helper functions; later pieces rely on macros defined earlier, so
 * the order of the appends is part of the result. The varying helpers give small separate snippets
 * for old versions. BuildCubeSrgbFunctions produces body code that uses macros from the header, so
 * its text has to come after it.
 */
#include "hal/render/ShaderUtils.h"

#include "hal/render/ContextReport.h"
#include "hal/render/DeviceCapabilities.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderLibrary.h"

namespace mrth::render {
namespace {

constexpr const char* UnsupportedVersion = "Unsupported GLSL shader language version";
constexpr const char* RuleLine = "/***************************************************/\n";

// Matches the version against a fixed list rather than printing the number, so a pair such as 3/20
// is reported as fatal instead of reaching the GLSL compiler. 4/0 gives "#version 400". The
// leading newline is harmless, as only white space and comments may precede #version.
void WriteVersionLine(std::string& out, std::int32_t major, std::int32_t minor) {
    const auto line = [&](const char* version) {
        out += "\n#version ";
        out += version;
        out += '\n';
    };
    switch (major) {
        case 1:
            switch (minor) {
                case 10:
                    return line("110");
                case 20:
                    return line("120");
                case 30:
                    return line("130");
                case 40:
                    return line("140");
                case 50:
                    return line("150");
                default:
                    ReportContextFatal(__FILE__, __LINE__, UnsupportedVersion);
            }
        case 3:
            if (minor == 30) return line("330");
            ReportContextFatal(__FILE__, __LINE__, UnsupportedVersion);
        case 4:
            switch (minor) {
                case 0:
                    return line("400");
                case 10:
                    return line("410");
                case 20:
                    return line("420");
                case 30:
                    return line("430");
                case 40:
                    return line("440");
                case 50:
                    return line("450");
                case 60:
                    return line("460");
                default:
                    ReportContextFatal(__FILE__, __LINE__, UnsupportedVersion);
            }
        default:
            ReportContextFatal(__FILE__, __LINE__, UnsupportedVersion);
    }
}

// A GLSL compiler defines a macro with the extension's name when it supports the extension, so the
// guard skips the directive elsewhere.
void EnableIfDefined(std::string& out, const char* extension) {
    out += "#ifdef ";
    out += extension;
    out += "\n#extension ";
    out += extension;
    out += " : enable\n#endif\n";
}

// The test sees macros, not keywords: a word the language itself reserves still counts as
// undefined here and is replaced by nothing.
void DefineEmptyUnlessDefined(std::string& out, const char* name) {
    out += "#if !defined(";
    out += name;
    out += ")\n#define ";
    out += name;
    out += "\n#endif\n";
}

// The #undef comes first because redefining a macro with a different body is an error, while
// undefining an unknown name is allowed.
void Rename(std::string& out, const char* from, const char* to) {
    out += "#undef ";
    out += from;
    out += "\n#define ";
    out += from;
    out += ' ';
    out += to;
    out += '\n';
}

// Gives bodies one set of Compat names for sampling with a level and for gathering four texels.
// The replacements may themselves be macros: at version 330 with shaderTextureLod,
// texture2DLodCompat becomes texture2DLod, which the header has already renamed to textureLod.
void WriteSamplingMacros(std::string& out, const GlslDialect& dialect, std::int32_t version) {
    if (!dialect.shaderTextureLod || version < 120) {
        // Without explicit levels the level is ignored.
        out +=
            "#define shadow2DLodCompat(shadowMap, texCoord, lod) "
            "shadow2DCompat(shadowMap, texCoord)\n";
    } else {
        out += "#define shadow2DLodCompat texture2DLod\n";
    }
    if (dialect.shaderTextureLod) {
        out +=
            "#define texture2DLodCompat texture2DLod\n"
            "#define textureCubeLodCompat textureCubeLod\n";
    } else {
        // The level becomes a bias.
        out +=
            "#define texture2DLodCompat(sampler, texCoord, lod) "
            "texture2D(sampler, texCoord, lod)\n"
            "#define textureCubeLodCompat(sampler, texCoord, lod) "
            "textureCube(sampler, texCoord, lod)\n";
    }
    if (dialect.textureGather) {
        // textureGather returns the texels at offsets (0,1), (1,1), (1,0), (0,0); the wzxy swizzle
        // reorders them to (0,0), (1,0), (0,1), (1,1), the order the emulation below produces.
        // viewportScale is unused in this form.
        out +=
            "#define textureGatherCompat(sampler, texCoord, viewportScale) "
            "textureGather(sampler, texCoord).wzxy\n";
    } else {
        // Four separate reads stand in for the gather, with viewportScale as the step from one
        // texel to the next. It uses texture2DLodCompat, so that macro has to be written before
        // this function.
        out +=
            "vec4 textureGatherCompat(sampler2D tex, vec2 texCoord, vec2 viewportScale)\n"
            "{\n"
            "    return vec4(texture2DLodCompat(tex, texCoord, 0.0).x,\n"
            "                texture2DLodCompat(tex, texCoord + vec2(viewportScale.x, 0.0), "
            "0.0).x,\n"
            "                texture2DLodCompat(tex, texCoord + vec2(0.0, viewportScale.y), "
            "0.0).x,\n"
            "                texture2DLodCompat(tex, texCoord + viewportScale.xy, 0.0).x);\n"
            "}\n";
    }
}

}  // namespace

GlslDialect GlslDialect::FromCaps(const DeviceCapabilities& caps) {
    GlslDialect dialect;
    dialect.major = caps.shadingLanguageMajor;
    dialect.minor = caps.shadingLanguageMinor;
    dialect.textureGather = caps.textureGather;
    dialect.shaderTextureLod = caps.shaderTextureLod;
    dialect.multisampleTextures = caps.multisampleTextures;
    dialect.uniformBuffers = caps.uniformBuffers;
    dialect.maxTexelOffset = caps.maxTexelOffset;
    return dialect;
}

GlslDialect GlslDialect::FromDevice() {
    const RenderDevice* const device = GetRenderDevice();
    // Without a device the default dialect still yields a usable header: version 110 with every
    // optional capability off.
    return device != nullptr ? FromCaps(device->Caps()) : GlslDialect{};
}

namespace ShaderUtils {

// Replaces only the version; the capabilities still come from the device, so the result can differ
// between devices for the same version and stage.
std::string BuildGlslHeader(std::int32_t major, std::int32_t minor, std::uint32_t stage) {
    GlslDialect dialect = GlslDialect::FromDevice();
    dialect.major = major;
    dialect.minor = minor;
    return BuildGlslHeader(dialect, stage);
}

// Appends each section according to the version number v, for example 330 for 3/30, the
// capabilities and the stage. Macros that rename built-ins are written before the code that
// depends on them.
std::string BuildGlslHeader(const GlslDialect& dialect, std::uint32_t stage) {
    const std::int32_t v = dialect.Version();
    std::string out;
    out.reserve(4096);

    WriteVersionLine(out, dialect.major, dialect.minor);

    out += RuleLine;
    out += "/***************** GLSL Header *********************/\n";
    out += RuleLine;

    // GLSL wants #extension directives ahead of any ordinary code, so these precede the first
    // helper function.
    EnableIfDefined(out, "GL_EXT_gpu_shader4");
    EnableIfDefined(out, "GL_ARB_gpu_shader5");
    EnableIfDefined(out, "GL_ARB_derivative_control");
    if (dialect.textureGather) EnableIfDefined(out, "GL_ARB_texture_gather");

    out += "#define OGL_BACKEND\n";

    // Bodies are written with the old keywords. From 1.30 on "attribute" reads as "in", and writes
    // to gl_FragColor go to a variable named FragColor, declared further down for the fragment
    // stage.
    if (v >= 130) {
        Rename(out, "attribute", "in");
        Rename(out, "gl_FragColor", "FragColor");
    }

    if (v < 120) {
        // The old shadow2D returns a vec4; taking x gives callers a single float.
        out +=
            "float shadow2DCompat(sampler2DShadow shadowMap, vec3 texCoord)\n"
            "{\n"
            "    return shadow2D(shadowMap, texCoord).x;\n"
            "}\n";
    } else {
        out += "#define shadow2DCompat texture\n";
    }

    // The old sampling functions are distinct per texture type, while the newer ones are
    // overloaded on the sampler, so several names map to one.
    if (v >= 130) {
        Rename(out, "textureCube", "texture");
        Rename(out, "texture2D", "texture");
        Rename(out, "texture3D", "texture");
        Rename(out, "texture2DLod", "textureLod");
        Rename(out, "textureCubeLod", "textureLod");
        Rename(out, "texture2DGrad", "textureGrad");
    }

    // The reverse direction: bodies may use "in" and "out" for values passed between stages, which
    // old GLSL calls varying. The interpolation qualifiers do not exist there and are removed.
    if (v <= 120) {
        out += "#define in varying\n#define out varying\n";
        DefineEmptyUnlessDefined(out, "flat");
        DefineEmptyUnlessDefined(out, "smooth");
        DefineEmptyUnlessDefined(out, "noperspective");
    }

    if (dialect.multisampleTextures) out += "#define MSAA_AVAILABLE\n";
    if (dialect.maxTexelOffset > 1) out += "#define TEXTURE_OFFSET_AVAILABLE\n";

    // Precision qualifiers are emptied, so bodies can carry them without effect on the desktop
    // versions built here.
    DefineEmptyUnlessDefined(out, "lowp");
    DefineEmptyUnlessDefined(out, "mediump");
    DefineEmptyUnlessDefined(out, "highp");
    out +=
        "#define GRAPHICS_QUALITY_LOW 0\n"
        "#define GRAPHICS_QUALITY_MEDIUM 1\n"
        "#define GRAPHICS_QUALITY_HIGH 2\n"
        "#define GRAPHICS_QUALITY_ULTRA 3\n";

    // GLSL 4.00 brought both the precise qualifier and fma. For older versions the qualifier
    // vanishes and fma becomes an ordinary multiply and add: fma(2.0, 3.0, 1.0) returns 7.0.
    if (dialect.major < 4) {
        out += "#define precise\n";
        for (const char* type : {"float", "int", "vec2", "vec3", "vec4", "uint"}) {
            const std::string t = type;
            out +=
                t + " fma(" + t + " a, " + t + " b, " + t + " c)\n{\n    return (a * b) + c;\n}\n";
        }
    }

    // The compute stage gets none of the sampling macros, so compute bodies cannot rely on the Lod
    // and Gather Compat names.
    if (stage == VertexStage || stage == FragmentStage) {
        WriteSamplingMacros(out, dialect, v);
        if (stage == FragmentStage) {
            out += "#define SHADER_TYPE_PIXEL\n";
            // The rename above applies to this line as well, so the compiler sees "out vec4
            // FragColor;". Moving it ahead of the rename would declare a name with the reserved
            // gl_ prefix.
            if (v >= 130) out += "out vec4 gl_FragColor;\n";
        }
    }
    if (stage == ComputeStage) {
        out +=
            "#define SHADER_TYPE_COMPUTE\n"
            "#define sampler _UNDEFINED_SAMPLER_TYPE\n";
    }

    // Uniform blocks need both the capability and GLSL 1.40. Then UNIFORM_BUFFER_BEGIN(Camera)
    // opens "layout (std140) uniform Camera {"; otherwise both macros vanish and the declarations
    // between them stand at global scope.
    if (dialect.uniformBuffers && v >= 140) {
        out +=
            "#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { \n"
            "#define UNIFORM_BUFFER_END }; \n";
    } else {
        out +=
            "#define UNIFORM_BUFFER_BEGIN(name)\n"
            "#define UNIFORM_BUFFER_END\n";
    }

    // GLSL 1.10 cannot construct a matrix from a matrix, so the upper left 3x3 part is copied
    // element by element, column first. From 1.20 the constructor does the same.
    if (v < 120) {
        out +=
            "mat3 Mat4ToMat3(const mat4 inputMatrix)\n"
            "{\n"
            "    return mat3(inputMatrix[0][0], inputMatrix[0][1], inputMatrix[0][2],\n"
            "                inputMatrix[1][0], inputMatrix[1][1], inputMatrix[1][2],\n"
            "                inputMatrix[2][0], inputMatrix[2][1], inputMatrix[2][2]);\n"
            "}\n";
    } else {
        out +=
            "mat3 Mat4ToMat3(const mat4 inputMatrix)\n"
            "{\n"
            "    return mat3(inputMatrix);\n"
            "}\n";
    }

    // The isnan built-in arrives with 1.30. Before that the test relies on NaN failing all three
    // comparisons, whereas any number passes one: -1.0 passes the first.
    if (v <= 120) {
        out +=
            "bool isNaN(float val)\n"
            "{\n"
            "    return (val < 0.0 || 0.0 < val || val == 0.0) ? false : true;\n"
            "}\n";
    } else {
        out += "#define isNaN isnan\n";
    }

    // Where the extension is missing, the Fine names fall back to the ordinary derivatives, whose
    // precision is left to the implementation.
    out +=
        "#ifndef GL_ARB_derivative_control\n"
        "#define dFdxFine dFdx\n"
        "#define dFdyFine dFdy\n"
        "#define fwidthFine fwidth\n"
        "#endif\n";

    out += RuleLine;
    out += '\n';
    return out;
}

std::string GetVaryingCompatDefines(std::int32_t major, std::int32_t minor) {
    // Only 1/10 and 1/20 pass; 1/30 and later have "in" and "out" as keywords and need no text.
    if (major != 1 || minor > 20) return {};
    return "\n#define in varying\n#define out varying\n";
}

std::string GetVaryingCompatUndefs(std::int32_t major, std::int32_t minor) {
    if (major != 1 || minor > 20) return {};
    // Each #undef is guarded, so the snippet can also follow text that never defined the macros.
    return "\n#ifdef in\n#undef in\n#endif"
           "\n#ifdef out\n#undef out\n#endif\n";
}

std::string GetVaryingCompatDefines() {
    const GlslDialect dialect = GlslDialect::FromDevice();
    return GetVaryingCompatDefines(dialect.major, dialect.minor);
}

std::string GetVaryingCompatUndefs() {
    const GlslDialect dialect = GlslDialect::FromDevice();
    return GetVaryingCompatUndefs(dialect.major, dialect.minor);
}

// Emits three functions that differ only in how they read the texel and share one ending. The
// second passes lod as a bias to textureCube, the third as a level through textureCubeLodCompat, a
// macro from BuildGlslHeader.
std::string BuildCubeSrgbFunctions(bool hardwareSrgb) {
    // The texture decodes sRGB itself, or the texel is converted here.
    const char* const result = hardwareSrgb
                                   ? "    return texel;\n"
                                   : "    return vec4(SRGBToLinear(texel.rgb), texel.a);\n";
    // The library text comes first, since GLSL requires a function to be declared before it is
    // called. Alpha is passed on unconverted in either mode.
    std::string out = ShaderLibrary::GetSource(ShaderLibrary::ConversionUtilsId);
    out +=
        "\nvec4 textureCubeSRGB(samplerCube sampler, vec3 reflDir)\n{\n"
        "    vec4 texel = textureCube(sampler, reflDir);\n";
    out += result;
    out +=
        "}\n"
        "vec4 textureCubeSRGB(samplerCube sampler, vec3 reflDir, float lod)\n{\n"
        "    vec4 texel = textureCube(sampler, reflDir, lod);\n";
    out += result;
    out +=
        "}\n"
        "vec4 textureCubeLodSRGB(samplerCube sampler, vec3 reflDir, float lod)\n{\n"
        "    vec4 texel = textureCubeLodCompat(sampler, reflDir, lod);\n";
    out += result;
    out += "}\n";
    return out;
}

UniformTypeSet BuildUniformTypeSet(std::span<const std::pair<std::uint32_t, std::int32_t>> pairs) {
    UniformTypeSet set;
    // emplace leaves an existing key alone: the pairs (7, 1) and (7, 4) store 1 for type 7.
    for (const auto& [type, components] : pairs) set.emplace(type, components);
    return set;
}

}  // namespace ShaderUtils
}  // namespace mrth::render
