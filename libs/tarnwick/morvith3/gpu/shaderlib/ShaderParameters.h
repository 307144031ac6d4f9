#pragma once
// The names of every uniform and vertex attribute of the shader library's
// programs, with data type and semantic: the scene set (172 uniforms, then
// 60 attributes) and the post-processing set (48 uniforms). Names repeat
// with other data types (one attribute in several encodings, and
// uZBufferParams as three and as four floats), so nothing may look an
// entry up by name alone. Hashed once during static initialisation.
//
// Also the two vertex layouts the library's full-screen and cascade
// selection passes use.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "hal/render/VertexAttributeDesc.h"

namespace mrth::tarnwick {

// The tables' stored hash: 32-bit FNV-1 (multiply, then xor each byte).
// The render device names uniforms with FNV-1a (render::Fnv1a32); the two
// are different functions and never compared.
constexpr std::uint32_t Fnv1Hash32(std::string_view text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char c : text) {
        hash *= 0x01000193u;
        hash ^= static_cast<std::uint8_t>(c);
    }
    return hash;
}

// AttributeSemantic codes.
enum AttributeSemantic : std::int32_t {
    SemanticPosition = 0,
    SemanticNormal = 3,
    SemanticTextureCoordinates = 5,
    SemanticTangent = 6,
    SemanticColour = 10,
    SemanticOther = 14,
    SemanticDummy = 15,
};

struct ShaderParameterDesc {
    const char* name;       // with its prefix: u uniform, s sampler, a attribute
    std::uint64_t hash;     // Fnv1Hash32 of the name, zero-extended
    std::int32_t dataType;  // ShaderDataType code of one element
    std::uint8_t normalised;
    std::int32_t semantic;
};

constexpr std::size_t SceneUniformCount = 172;
constexpr std::size_t SceneAttributeCount = 60;
constexpr std::size_t SceneParameterCount = SceneUniformCount + SceneAttributeCount;
constexpr std::size_t PostProcessParameterCount = 48;

std::span<const ShaderParameterDesc> SceneShaderParameters();
std::span<const ShaderParameterDesc> PostProcessShaderParameters();

// aPos, aTexCoord.
std::span<const render::VertexAttributeDesc> FullScreenVertexLayout();
// aPos, aCascadeIndex, aDummy0.
std::span<const render::VertexAttributeDesc> CascadeSelectionVertexLayout();

}  // namespace mrth::tarnwick
