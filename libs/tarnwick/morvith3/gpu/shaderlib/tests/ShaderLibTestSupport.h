/*
 * Gives the shader text tests their common ground. A test takes the desktop capabilities, changes
 * what it is about, passes them to a generator and then counts parts of the text or compares it
 * with a golden file. Removing the stage header rebuilds it from the capabilities, so they must be
 * those the source was made with.
 */
#pragma once
// Shared pieces of the shader library's tests: capability sets standing in
// for devices, a descriptor with chosen masks, and golden files.

#include <gtest/gtest.h>

#include <string>

#include "tarnwick/morvith3/gpu/shaderlib/StageStartDescriptor.h"
#include "testsupport/GoldenFile.h"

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
    // The limit is held twice, here and in the dialect; changing one leaves the other as it is.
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
    // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

inline std::string Golden(const std::string& name, const std::string& actual) {
    return mrth::test::GoldenText(
        MRTH_SOURCE_DIR "/libs/tarnwick/morvith3/gpu/shaderlib/tests/golden/" + name, actual);
}

}  // namespace mrth::tarnwick::test
