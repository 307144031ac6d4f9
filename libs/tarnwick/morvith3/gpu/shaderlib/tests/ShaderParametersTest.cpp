// The parameter tables, their FNV-1 hashes and the static vertex layouts.
#include <gtest/gtest.h>

#include <string_view>

#include "hal/render/Fnv1a.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderParameters.h"

namespace mrth::tarnwick {
namespace {

TEST(ShaderParameters, TablesHoldTheirEntriesHashedWithFnv1) {
    const auto scene = SceneShaderParameters();
    const auto post = PostProcessShaderParameters();
    // Fatal on a wrong size, because the checks below use fixed positions.
    ASSERT_EQ(scene.size(), 232u);
    ASSERT_EQ(post.size(), 48u);
    // FNV-1 multiplies first; the device's FNV-1a gives another value.
    EXPECT_EQ(Fnv1Hash32("uModelMatrix"), 0xA0704AEAu);
    EXPECT_EQ(render::Fnv1a32("uModelMatrix"), 0x74C10234u);
    EXPECT_STREQ(scene[0].name, "uModelMatrix");
    EXPECT_EQ(scene[0].hash, 0xA0704AEAu);
    for (const auto table : {scene, post}) {
        for (const ShaderParameterDesc& entry : table) {
            SCOPED_TRACE(entry.name);
            // Recomputes each stored hash from its name, so an entry renamed without a new hash
            // fails.
            EXPECT_EQ(entry.hash, Fnv1Hash32(entry.name));
        }
    }
    // SceneUniformCount splits the table: uniforms lie before it, vertex attributes from it on,
    // told apart by the leading 'a'. An entry added on the wrong side breaks one of the two loops.
    for (std::size_t i = 0; i < SceneUniformCount; ++i) {
        EXPECT_EQ(scene[i].name[0] == 'a', false) << scene[i].name;
        EXPECT_EQ(scene[i].semantic, SemanticOther);
    }
    for (std::size_t i = SceneUniformCount; i < scene.size(); ++i) {
        EXPECT_EQ(scene[i].name[0], 'a') << scene[i].name;
    }
    EXPECT_STREQ(scene[SceneUniformCount - 1].name, "uStippleCutoutStartRangeAndMinAlpha");
    EXPECT_STREQ(scene.back().name, "aDummy3");
    EXPECT_STREQ(post.back().name, "sFocusTex");
}

TEST(ShaderParameters, RepeatedNamesAreKeptWithTheirTypes) {
    const auto scene = SceneShaderParameters();
    // uZBufferParams at positions 9 and 159 (from 1), three then four floats.
    EXPECT_STREQ(scene[8].name, "uZBufferParams");
    EXPECT_EQ(scene[8].dataType, 2);
    EXPECT_STREQ(scene[158].name, "uZBufferParams");
    EXPECT_EQ(scene[158].dataType, 3);
    std::vector<std::int32_t> positionTypes;
    for (const ShaderParameterDesc& entry : scene) {
        // The name is a C string; the string_view makes this compare characters rather than
        // addresses.
        if (std::string_view(entry.name) == "aVertexPosition")
            positionTypes.push_back(entry.dataType);
    }
    // Compares number and order as well as values: one name has five entries, so a name alone does
    // not settle the type.
    EXPECT_EQ(positionTypes, (std::vector<std::int32_t>{15, 7, 16, 2, 3}));
    // Samplers and the five byte-typed uniforms take code 9.
    for (const ShaderParameterDesc& entry : scene) {
        const std::string_view name = entry.name;
        if (name == "uSampleCount" || name == "uSkyBoxUseFirst" || name == "sTexture") {
            EXPECT_EQ(entry.dataType, 9) << name;
        }
    }
    // Counted from the split, so a uniform added before it does not move this position.
    EXPECT_EQ(scene[SceneUniformCount + 11].normalised, 1u);  // aVertexSkinWeights
    EXPECT_EQ(scene.back().semantic, SemanticDummy);
}

TEST(ShaderParameters, StaticVertexLayouts) {
    const auto full = FullScreenVertexLayout();
    // Fatal, since the elements are indexed next.
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].name, "aPos");
    EXPECT_EQ(full[0].format, 2u);
    EXPECT_EQ(full[1].name, "aTexCoord");
    EXPECT_EQ(full[1].usage, 5u);
    const auto cascades = CascadeSelectionVertexLayout();
    ASSERT_EQ(cascades.size(), 3u);
    EXPECT_EQ(cascades[1].name, "aCascadeIndex");
    EXPECT_EQ(cascades[1].format, 17u);
    EXPECT_EQ(cascades[2].usage, 15u);
    for (const auto& attribute : cascades) {
        EXPECT_EQ(attribute.stream, 0);
        // The stored hash must match one computed afresh, so an attribute edited without updating
        // its hash is caught.
        EXPECT_EQ(attribute.hash, attribute.ComputeHash());
    }
}

}  // namespace
}  // namespace mrth::tarnwick
