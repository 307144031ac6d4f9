#pragma once
// Constant tables the renderer builds once at start-up and keeps until
// exit: the component counts of the GL uniform types, the hashed style
// keys of the UI widget skins, and the gradient-noise permutation.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hal/render/ShaderUtils.h"

namespace mrth::tarnwick {

class RendererStartupTables {
public:
    static constexpr std::size_t StyleKeyCount = 174;
    static constexpr std::size_t PermutationSize = 512;
    static constexpr std::uint32_t ReferencePermutationCrc = 0x249D1776;

    // (GL uniform type, scalar components), in the order handed to
    // BuildUniformTypeSet.
    static const std::array<std::pair<std::uint32_t, std::int32_t>, 22> UniformComponentCounts;
    // The 256 reference entries of the permutation.
    static const std::array<std::uint8_t, 256> ReferencePermutation;

    // Built on the first call (the program makes it at start-up).
    static const RendererStartupTables& Instance();

    // h = 31h + c over the key's bytes taken as signed, wrapping.
    static std::int32_t HashStyleKey(std::string_view key);
    // The style keys in table order.
    static std::vector<std::string> StyleKeys();

    const render::ShaderUtils::UniformTypeSet& uniformTypes() const { return m_uniformTypes; }
    const std::vector<std::int32_t>& styleKeyHashes() const { return m_styleKeyHashes; }
    const std::array<std::int32_t, PermutationSize>& permutation() const { return m_permutation; }

private:
    RendererStartupTables();

    render::ShaderUtils::UniformTypeSet m_uniformTypes;
    std::vector<std::int32_t> m_styleKeyHashes;
    std::array<std::int32_t, PermutationSize> m_permutation{};
};

}  // namespace mrth::tarnwick
