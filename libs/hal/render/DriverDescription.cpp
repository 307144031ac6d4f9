/*
 * Gathers the current driver's strings, versions, extensions, limits and upload-test results into
 * one plain record, and answers extension questions from it. ReadDriverDescription makes the
 * driver queries in sequence; HasExtension then works on the stored lists alone. GL errors stay
 * pending until read and serve here as the sign of a refused query, so they are drained around the
 * queries to keep one refusal from being blamed on the next.
 */
#include "hal/render/DriverDescription.h"

#include <algorithm>
#include <cstring>

#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

// A limit, or fallback where the driver refuses the query.
std::int32_t ReadLimit(GLenum name, std::int32_t fallback = 0) {
    GLint value = fallback;
    gl.GetIntegerv(name, &value);
    // An error pending from before the call would also land here and discard a good value, so
    // callers start with none. Shader storage limits, for one, are refused by contexts older than
    // 4.3 without the extension and come back as 0.
    if (gl.GetError() != GL_NO_ERROR) {
        DrainGlErrors();
        return fallback;
    }
    return value;
}

std::string ReadText(GLenum name) {
    std::string text;
    if (!RenderDevice::ReadGlString(name, text)) text = "<unknown>";
    return text;
}

}  // namespace

bool ListHasToken(const std::string& list, const char* name) {
    const std::size_t length = std::strlen(name);
    // An empty name matches at every position, and at would then never advance.
    if (length == 0) return false;
    std::size_t at = 0;
    while ((at = list.find(name, at)) != std::string::npos) {
        const bool startsToken = at == 0 || list[at - 1] == ' ';
        const bool endsToken = at + length == list.size() || list[at + length] == ' ';
        if (startsToken && endsToken) return true;
        // Only part of a longer name matched. With the list "GLX_EXT_swap_control_tear
        // GLX_EXT_swap_control" and the shorter name, the hit at 0 is followed by '_', so the
        // search resumes at 20 and accepts the hit at 26, which ends at the list's size, 46.
        at += length;
    }
    return false;
}

std::vector<const char*> PlatformNamesOf(const char* wglName) {
    if (std::strcmp(wglName, "WGL_ARB_create_context") == 0) return {"GLX_ARB_create_context"};
    if (std::strcmp(wglName, "WGL_EXT_swap_control") == 0) {
        return {"GLX_EXT_swap_control", "GLX_MESA_swap_control"};
    }
    if (std::strcmp(wglName, "WGL_EXT_swap_control_tear") == 0) {
        return {"GLX_EXT_swap_control_tear"};
    }
    // A GLX name stands for itself; the returned pointer is the caller's own, so it is valid only
    // as long as the argument.
    if (std::strncmp(wglName, "GLX_", 4) == 0) return {wglName};
    return {};
}

bool PlatformListHasExtension(const std::string& platformExtensions, const char* name) {
    for (const char* const platformName : PlatformNamesOf(name)) {
        if (ListHasToken(platformExtensions, platformName)) return true;
    }
    return false;
}

bool DriverDescription::HasExtension(const char* name) const {
    if (std::find(extensions.begin(), extensions.end(), name) != extensions.end()) return true;
    return PlatformListHasExtension(platformExtensions, name);
}

DriverDescription ReadDriverDescription(GlStateCache& cache, bool forbidSharedContexts,
                                        std::int32_t describedDriverYear) {
    DriverDescription driver;
    DrainGlErrors();
    driver.renderer = ReadText(GL_RENDERER);
    driver.vendor = ReadText(GL_VENDOR);
    driver.version = ReadText(GL_VERSION);
    driver.shadingLanguage = ReadText(GL_SHADING_LANGUAGE_VERSION);
    driver.contextMajor = cache.Major();
    driver.contextMinor = cache.Minor();
    // Comes before the extension list, which is asked for with glMajor.
    cache.GetGlVersion(driver.glMajor, driver.glMinor);
    driver.forbidSharedContexts = forbidSharedContexts;
    driver.describedDriverYear = describedDriverYear;
    // Read once: the derivation tests some fifty names against the list.
    driver.extensions = cache.ListExtensions(driver.glMajor);
    driver.platformExtensions = CurrentContextLayer().PlatformExtensions();

    DriverLimits& limits = driver.limits;
    limits.maxColourAttachments = ReadLimit(GL_MAX_COLOR_ATTACHMENTS);
    limits.maxRenderbufferSize = ReadLimit(GL_MAX_RENDERBUFFER_SIZE);
    GLfloat anisotropy = 1.0f;
    gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    // 1.0 means no anisotropic filtering, the value for a driver without the extension.
    limits.maxAnisotropy = gl.GetError() == GL_NO_ERROR ? anisotropy : 1.0f;
    DrainGlErrors();
    limits.maxTextureSize = ReadLimit(GL_MAX_TEXTURE_SIZE);
    limits.maxCubeMapSize = ReadLimit(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    limits.maxFragmentTextureUnits = ReadLimit(GL_MAX_TEXTURE_IMAGE_UNITS);
    limits.maxComputeTextureUnits = ReadLimit(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS);
    limits.maxImageUnits = ReadLimit(GL_MAX_IMAGE_UNITS);
    limits.maxCombinedTextureUnits = ReadLimit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    limits.maxVaryingVectors = ReadLimit(GL_MAX_VARYING_VECTORS);
    limits.maxTexelOffset = ReadLimit(GL_MAX_PROGRAM_TEXEL_OFFSET);
    // One sample is what a driver without multisample textures can do, hence a fallback of 1 and
    // not 0.
    limits.maxColourTextureSamples = ReadLimit(GL_MAX_COLOR_TEXTURE_SAMPLES, 1);
    limits.maxDepthTextureSamples = ReadLimit(GL_MAX_DEPTH_TEXTURE_SAMPLES, 1);
    limits.maxSamples = ReadLimit(GL_MAX_SAMPLES, 1);
    limits.maxVertexAttributes = ReadLimit(GL_MAX_VERTEX_ATTRIBS);
    limits.maxVertexUniformComponents = ReadLimit(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    limits.maxFragmentUniformComponents = ReadLimit(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
    limits.maxVertexOutputComponents = ReadLimit(GL_MAX_VERTEX_OUTPUT_COMPONENTS);
    limits.maxFragmentInputComponents = ReadLimit(GL_MAX_FRAGMENT_INPUT_COMPONENTS);
    limits.maxUniformBufferBindings = ReadLimit(GL_MAX_UNIFORM_BUFFER_BINDINGS);
    limits.maxUniformBlockSize = ReadLimit(GL_MAX_UNIFORM_BLOCK_SIZE);
    // This query writes two values, width then height, so ReadLimit's single integer would be
    // overrun. With the array zeroed first, a refused query leaves 0 by 0.
    GLint viewport[2] = {};
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    DrainGlErrors();
    limits.maxViewportWidth = viewport[0];
    limits.maxViewportHeight = viewport[1];
    limits.maxVertexStorageBlocks = ReadLimit(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS);
    limits.maxFragmentStorageBlocks = ReadLimit(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS);

    CompressedUploadResults& uploads = driver.uploads;
    bool srgb = true;
    uploads.s3tc = cache.ProbeS3tcSupport(srgb);
    uploads.s3tcSrgb = srgb;
    // Set again so that the ETC2 test starts from true whatever the S3TC test left.
    srgb = true;
    uploads.etc2 = cache.ProbeEtc2Support(srgb, uploads.etc2WideSubImage);
    uploads.etc2Srgb = srgb;
    DrainGlErrors();
    return driver;
}

}  // namespace mrth::render
