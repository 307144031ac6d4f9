#pragma once
// The GLSL dialect header that starts every stage text the device compiles:
// the #version line for the device's GLSL version, optional extensions, and
// a fixed vocabulary of compatibility macros and functions, so that one body
// compiles unchanged from GLSL 1.10 to 4.60.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace mrth::render {

struct DeviceCapabilities;

// GL shader types.
constexpr std::uint32_t VertexStage = 0x8B31;
constexpr std::uint32_t FragmentStage = 0x8B30;
constexpr std::uint32_t ComputeStage = 0x91B9;

// What the header depends on: the GLSL version (minor as the two digits
// after the point: 1.10 is 1/10, 4.00 is 4/0) and five device capabilities.
struct GlslDialect {
    std::int32_t major = 1;
    std::int32_t minor = 10;
    bool textureGather = false;
    bool shaderTextureLod = false;
    bool multisampleTextures = false;
    bool uniformBuffers = false;
    std::int32_t maxTexelOffset = 0;

    // major * 100 + minor: 110 ... 460.
    std::int32_t Version() const { return major * 100 + minor; }

    static GlslDialect FromCaps(const DeviceCapabilities& caps);
    // The published device's; the defaults above without a device.
    static GlslDialect FromDevice();
};

namespace ShaderUtils {

// The header for the device's capabilities. An unsupported version is fatal
// ("Unsupported GLSL shader language version").
std::string BuildGlslHeader(std::int32_t major, std::int32_t minor, std::uint32_t stage);
// The header for a given dialect (its version and capabilities).
std::string BuildGlslHeader(const GlslDialect& dialect, std::uint32_t stage);

// "in" and "out" as "varying" for GLSL 1.20 and older, and their removal;
// empty for newer versions. The first forms read the device's version.
std::string GetVaryingCompatDefines();
std::string GetVaryingCompatUndefs();
std::string GetVaryingCompatDefines(std::int32_t major, std::int32_t minor);
std::string GetVaryingCompatUndefs(std::int32_t major, std::int32_t minor);

// The library's ConversionUtils.inc followed by textureCubeSRGB (two forms)
// and textureCubeLodSRGB; with hardwareSrgb the texel is returned as read
// (the texture decodes sRGB itself), else converted to linear. For
// fragment stages.
std::string BuildCubeSrgbFunctions(bool hardwareSrgb);

// GL uniform type -> scalar component count, ordered by type.
using UniformTypeSet = std::map<std::uint32_t, std::int32_t>;
// The set of (GL type, component count) pairs; a type listed twice keeps
// its first pair.
UniformTypeSet BuildUniformTypeSet(std::span<const std::pair<std::uint32_t, std::int32_t>> pairs);

}  // namespace ShaderUtils
}  // namespace mrth::render
