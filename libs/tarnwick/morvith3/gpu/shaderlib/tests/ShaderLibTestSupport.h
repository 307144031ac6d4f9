#pragma once
// Shared pieces of the shader library's tests: capability sets standing in
// for devices, a descriptor with chosen masks, and golden files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"

namespace mrth::tarnwick::test {

// A desktop GL 4.5 device like llvmpipe.
inline ShaderCaps DesktopCaps() {
    ShaderCaps caps;
    caps.dialect.major = 4;
    caps.dialect.minor = 50;
    caps.dialect.textureGather = true;
    caps.dialect.shaderTextureLod = true;
    caps.dialect.multisampleTextures = true;
    caps.dialect.uniformBuffers = true;
    caps.dialect.maxTexelOffset = 7;
    caps.vendor = -1;
    caps.maxTexelOffset = 7;
    caps.shadowSamplers = true;
    caps.srgbTextures = true;
    caps.textureLod = true;
    caps.textureGrad = true;
    caps.depthClamp = true;
    return caps;
}

// The text after the stage header.
inline std::string AfterHeader(const render::ShaderSource& source, const ShaderCaps& caps) {
    const std::string header = render::ShaderUtils::BuildGlslHeader(caps.dialect, source.Stage());
    const std::string text = source.Text();
    EXPECT_EQ(text.compare(0, header.size(), header), 0);
    return text.substr(header.size());
}

class MaskedDescriptor final : public StageStartDescriptor {
public:
    MaskedDescriptor(StageStart start, const EffectFlags& effects, const EffectFlags& variants)
        : StageStartDescriptor(ShaderStage::Fragment, start, effects, variants) {}
};

inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// MRTH_UPDATE_GOLDEN=1 rewrites the golden file with the text given, for
// reviewing a deliberate change in the diff.
inline std::string Golden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(MRTH_SOURCE_DIR) /
                                       "libs/tarnwick/morvith3/gpu/shaderlib/tests/golden" / name;
    if (const char* update = std::getenv("MRTH_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace mrth::tarnwick::test
