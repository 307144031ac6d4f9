#pragma once
// Everything the capability probe reads from the driver, gathered in one
// record so that the record of capabilities is a pure function of it
// (DeriveCapabilities). ReadDriverDescription fills it from the current
// context; tests build it by hand.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::render {

class GlStateCache;

// Raw limits as GL reports them (component counts not yet divided); 0 where
// the driver refused the query.
struct DriverLimits {
    std::int32_t maxColourAttachments = 0;
    std::int32_t maxRenderbufferSize = 0;
    float maxAnisotropy = 1.0f;
    std::int32_t maxTextureSize = 0;
    std::int32_t maxCubeMapSize = 0;
    std::int32_t maxFragmentTextureUnits = 0;
    std::int32_t maxComputeTextureUnits = 0;
    std::int32_t maxImageUnits = 0;
    std::int32_t maxCombinedTextureUnits = 0;
    std::int32_t maxVaryingVectors = 0;
    std::int32_t maxTexelOffset = 0;
    std::int32_t maxColourTextureSamples = 1;
    std::int32_t maxDepthTextureSamples = 1;
    std::int32_t maxSamples = 1;
    std::int32_t maxVertexAttributes = 0;
    std::int32_t maxVertexUniformComponents = 0;
    std::int32_t maxFragmentUniformComponents = 0;
    std::int32_t maxVertexOutputComponents = 0;
    std::int32_t maxFragmentInputComponents = 0;
    std::int32_t maxUniformBufferBindings = 0;
    std::int32_t maxUniformBlockSize = 0;
    std::int32_t maxViewportWidth = 0;
    std::int32_t maxViewportHeight = 0;
    std::int32_t maxVertexStorageBlocks = 0;
    std::int32_t maxFragmentStorageBlocks = 0;
};

// Results of the compressed-upload tests, run on the live driver.
struct CompressedUploadResults {
    bool s3tc = false;      // DXT1 and DXT5 blocks accepted
    bool s3tcSrgb = false;  // and their sRGB forms
    bool etc2 = false;      // RGBA8 ETC2 images and a sub-image accepted
    bool etc2Srgb = false;
    bool etc2WideSubImage = false;  // the sub-image wanted 32 bytes a block
};

struct DriverDescription {
    std::string renderer;
    std::string vendor;
    std::string version;
    std::string shadingLanguage;
    // The version the context was created with (the requested one).
    std::int32_t contextMajor = 0;
    std::int32_t contextMinor = 0;
    // The version GL reports (GL_MAJOR_VERSION, or parsed from the string).
    std::int32_t glMajor = 0;
    std::int32_t glMinor = 0;
    bool forbidSharedContexts = false;
    // From the system description; 0 when it has no driver date.
    std::int32_t describedDriverYear = 0;
    // What GlStateCache::ListExtensions gives: GL's names, then the
    // platform's.
    std::vector<std::string> extensions;
    std::string platformExtensions;  // GLX's, blank-separated
    DriverLimits limits;
    CompressedUploadResults uploads;

    // The extension test of GlStateCache::IsExtensionSupported over the
    // names read once: an exact name, or a WGL name whose GLX counterpart
    // the platform reports.
    bool HasExtension(const char* name) const;
};

// GLX names that stand for a WGL extension name (none for other names).
std::vector<const char*> PlatformNamesOf(const char* wglName);

// Whether the blank-separated platform list has the name or, for a WGL
// name, one of its GLX counterparts.
bool PlatformListHasExtension(const std::string& platformExtensions, const char* name);

// True when blank-separated list holds name exactly.
bool ListHasToken(const std::string& list, const char* name);

// Reads the description of the driver behind cache's context, which is
// current. Leaves no GL error pending and no texture bound on unit 0.
DriverDescription ReadDriverDescription(GlStateCache& cache, bool forbidSharedContexts,
                                        std::int32_t describedDriverYear);

}  // namespace mrth::render
