#pragma once
// What the device learned about the driver: the capability record, and the
// pure function that derives it from the driver's description. Reading the
// description from GL is DriverDescription.h's job.

#include <array>
#include <cstdint>
#include <string>

namespace mrth::render {

struct DriverDescription;

// Vendor classes, from the vendor and renderer strings.
enum VendorClass : std::int32_t {
    VendorOther = -1,
    VendorAmd = 0,
    VendorIntel = 1,
    VendorNvidia = 2,
    VendorImagination = 3,
    VendorQualcomm = 4,
    VendorArm = 5,  // ARM with a renderer that is not Mali
    VendorBroadcom = 6,
    VendorVivante = 7,
    VendorApple = 9,
    VendorArmMali = 10,
};

std::int32_t ClassifyVendor(const std::string& vendor, const std::string& renderer);

struct ShadingLanguageVersion {
    int major = 1;
    int minor = 10;
};

// "%d.%d", else after a non-numeric prefix; 1.10 when neither gives two
// numbers or the major is 0.
ShadingLanguageVersion ParseShadingLanguageVersion(const std::string& text);

// The display driver's year: the system description's when known (non-zero),
// else 2000 + NN from "Mesa NN." in the version string, else 0.
int DriverYear(int describedYear, const std::string& glVersion);

// Feature flags in record order: X(name, default). Flags the probe only
// sets by position (always on, or second copies of a flag) keep names that
// say so; their readers are elsewhere in the device.
#define MRTH_CAPABILITY_FLAGS_FIRST(X)     \
    X(floatDepthClear, false)              \
    X(depthTextures, true)                 \
    X(textureArrays, false)                \
    X(srgbTextures, false)                 \
    X(depth24Renderable, false)            \
    X(depth32Renderable, false)            \
    X(packedDepthStencil, false)           \
    X(floatDepth, false)                   \
    X(packedFloatColour, false)            \
    X(halfFloatTextures, false)            \
    X(floatTextures, false)                \
    X(nonPowerOfTwoTextures, false)        \
    X(r11g11b10fRenderable, false)         \
    X(rgba16fRenderable, false)            \
    X(rgba32fRenderable, false)            \
    X(r8Renderable, false)                 \
    X(s3tcTextures, false)                 \
    X(etc2Textures, false)                 \
    X(etc2SubImageSizing, false)           \
    X(textures3d, false)                   \
    X(anisotropicFiltering, false)         \
    X(multisampleTextures, false)          \
    X(multisampleTextureArrays, false)     \
    X(atomicCounters, false)               \
    X(occlusionQueries, false)             \
    X(alwaysOnAfterOcclusionQueries, true) \
    X(shaderTextureLod, false)             \
    X(shaderTextureLodSecond, false)       \
    X(textureGather, false)                \
    X(defaultOnAfterTextureGather, true)   \
    X(alwaysOnFirst, true)                 \
    X(alwaysOnSecond, true)                \
    X(bufferRangeMapping, false)           \
    X(persistentBufferMapping, false)      \
    X(shadowSamplers, false)               \
    X(depthClamp, false)                   \
    X(swapControl, false)                  \
    X(adaptiveSwapControl, false)          \
    X(fenceSyncs, false)                   \
    X(fenceSyncsSecond, false)             \
    X(computeShaders, false)               \
    X(programBinaries, false)              \
    X(sharedWorkerContexts, false)         \
    X(workerContextUseB, false)            \
    X(asyncProgramCreation, false)         \
    X(workerContextUseD, false)            \
    X(workerTextureUploads, false)

#define MRTH_CAPABILITY_FLAGS_SECOND(X) \
    X(debugOutput, false)               \
    X(debugLabels, false)               \
    X(framebufferObjects, false)        \
    X(extFramebufferObjects, false)     \
    X(seamlessCubeMaps, false)          \
    X(vertexArrayObjects, false)        \
    X(vertexArrayCaching, false)        \
    X(multiBind, false)                 \
    X(pixelBufferObjects, false)        \
    X(pixelBufferObjectsSecond, false)  \
    X(storageBuffers, false)            \
    X(bufferStorage, false)             \
    X(textureMemoryLayout, false)       \
    X(textureBarrier, false)            \
    X(textureInvalidation, false)       \
    X(framebufferInvalidation, false)   \
    X(textureStorage, false)            \
    X(multisampleTextureStorage, false) \
    X(alwaysOnThird, true)              \
    X(alwaysOnFourth, true)             \
    X(shaderBitEncoding, false)         \
    X(imageCopy, false)                 \
    X(imageCopySecond, false)           \
    X(imageCopySingleSampled, false)    \
    X(imageLoadStore, false)            \
    X(parallelShaderCompile, false)     \
    X(onExceptIntelFirst, false)        \
    X(onExceptIntelSecond, false)       \
    X(automaticMipmaps, false)          \
    X(onExceptOldIntel, false)

constexpr int SmallSettingCount = 18;

struct DeviceCapabilities {
    std::string shadingLanguage;
    std::int32_t maxColourAttachments = 0;
    std::int32_t maxRenderbufferSize = 0;
    float maxAnisotropy = 1.0f;
    std::int32_t maxTextureSize = 0;
    std::int32_t maxCubeMapSize = 0;
    std::int32_t maxFragmentTextureUnits = 0;
    std::int32_t maxComputeTextureUnits = 0;
    std::int32_t maxImageUnits = 0;  // at most MaxImageUnits
    std::int32_t maxCombinedTextureUnits = 0;
    std::int32_t maxVaryingVectors = 0;
    std::int32_t maxTexelOffset = 0;
    std::int32_t maxColourTextureSamples = 1;
    std::int32_t maxDepthTextureSamples = 1;
    std::int32_t maxSamples = 1;
    std::int32_t maxVertexAttributes = 0;
    std::int32_t vertexUniformVectors = 0;
    std::int32_t fragmentUniformVectors = 0;
    std::int32_t vertexOutputVectors = 0;
    std::int32_t fragmentInputVectors = 0;
    bool uniformBuffers = false;
    std::int32_t maxUniformBufferBindings = 0;
    std::int32_t maxUniformBlockSize = 0;
    std::int32_t maxViewportWidth = 0;
    std::int32_t maxViewportHeight = 0;

#define MRTH_CAPABILITY_MEMBER(name, value) bool name = value;
    MRTH_CAPABILITY_FLAGS_FIRST(MRTH_CAPABILITY_MEMBER)
    // 3 when the shading language is at least 1.30, else 2: the device's shader level.
    std::uint32_t shaderDialect = 1;
    bool compilerThreadsOverride = false;
    std::array<std::int32_t, SmallSettingCount> smallSettings{2, 2, 1, 1, 1, 1, 1, 1, 1,
                                                              1, 1, 1, 2, 2, 1, 1, 1, 1};
    std::int32_t glMajor = 0;
    std::int32_t glMinor = 0;
    std::int32_t shadingLanguageMajor = 0;
    std::int32_t shadingLanguageMinor = 0;
    MRTH_CAPABILITY_FLAGS_SECOND(MRTH_CAPABILITY_MEMBER)
#undef MRTH_CAPABILITY_MEMBER
};

constexpr std::int32_t MaxImageUnits = 32;

// Calls visit(name, value) for every feature flag, in record order.
template <typename Visit>
void ForEachCapabilityFlag(const DeviceCapabilities& caps, Visit&& visit) {
#define MRTH_CAPABILITY_VISIT(name, value) visit(#name, caps.name);
    MRTH_CAPABILITY_FLAGS_FIRST(MRTH_CAPABILITY_VISIT)
    MRTH_CAPABILITY_FLAGS_SECOND(MRTH_CAPABILITY_VISIT)
#undef MRTH_CAPABILITY_VISIT
}

// The capability record of a driver, before the render-target test (whose
// rows keep the values given here until render targets can be tested).
DeviceCapabilities DeriveCapabilities(const DriverDescription& driver);

}  // namespace mrth::render
