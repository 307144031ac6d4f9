/*
 * Turns a driver's strings, limits, extension list and upload probe results into one capability
 * record, without any GL call of its own. The vendor, the driver year and the shading language
 * version are worked out first, because later rules use them to withhold features from particular
 * drivers. Most flags then follow one pattern: an extension that offers the feature, or a context
 * version that includes it, narrowed by vendor or limit tests. Several flags are built from flags
 * already stored in the record, so the order of the assignments matters.
 */
#include "hal/render/DeviceCapabilities.h"

#include <cstdio>
#include <cstring>

#include "hal/render/DriverDescription.h"

namespace mrth::render {

// Full vendor names are searched for before the first letter is tried. The order matters: "ARM"
// and "Apple" would otherwise land in the 'A' case as AMD, and "Imagination" in the 'I' case as
// Intel. Matching is case-sensitive.
std::int32_t ClassifyVendor(const std::string& vendor, const std::string& renderer) {
    const auto contains = [&vendor](const char* text) {
        return vendor.find(text) != std::string::npos;
    };
    if (contains("Qualcomm")) return VendorQualcomm;
    if (contains("ARM")) {
        return renderer.find("Mali") != std::string::npos ? VendorArmMali : VendorArm;
    }
    if (contains("Broadcom")) return VendorBroadcom;
    if (contains("Vivante")) return VendorVivante;
    if (contains("Imagination")) return VendorImagination;
    if (contains("Apple")) return VendorApple;
    // front() on an empty string is undefined, so this test must stay ahead of the switch.
    if (vendor.empty()) return VendorOther;
    switch (vendor.front()) {
        case 'N':
            return VendorNvidia;
        case 'I':
            return VendorIntel;
        case 'A':
            return VendorAmd;
        default:
            return VendorOther;
    }
}

ShadingLanguageVersion ParseShadingLanguageVersion(const std::string& text) {
    int major = 0;
    int minor = 0;
    // The second scan skips a non-empty run of non-digits, so "4.60 NVIDIA" is read by the first
    // scan as 4 and 60, and "OpenGL ES GLSL ES 3.20" by the second as 3 and 20. The minor is the
    // plain number after the dot: 1.30 gives 30, not 3.
    if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) != 2 &&
        std::sscanf(text.c_str(), "%*[^0-9]%d.%d", &major, &minor) != 2) {
        return {};
    }
    if (major == 0) return {};
    return {major, minor};
}

int DriverYear(int describedYear, const std::string& glVersion) {
    if (describedYear != 0) return describedYear;
    // Linux drivers carry no date; Mesa's release number is its year.
    const std::size_t at = glVersion.find("Mesa ");
    if (at == std::string::npos) return 0;
    const char* p = glVersion.c_str() + at + 5;
    // Exactly two digits and a dot are accepted: "Mesa 23.1.4" gives 2023, while "Mesa 9.2" gives
    // 0. The tests run left to right and stop at the first mismatch, so a string ending right
    // after "Mesa " is not read past its terminator.
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9' || p[2] != '.') return 0;
    return 2000 + (p[0] - '0') * 10 + (p[1] - '0');
}

DeviceCapabilities DeriveCapabilities(const DriverDescription& driver) {
    DeviceCapabilities caps;
    const DriverLimits& limits = driver.limits;
    const int major = driver.contextMajor;
    const int minor = driver.contextMinor;
    // Compares major before minor: atLeast(4, 1) refuses 4.0 and 3.3 but accepts 4.1 and 5.0. It
    // uses the context version, not the glMajor and glMinor copied into the record further down.
    const auto atLeast = [major, minor](int a, int b) {
        return major > a || (major == a && minor >= b);
    };
    const auto ext = [&driver](const char* name) { return driver.HasExtension(name); };
    const std::int32_t vendor = ClassifyVendor(driver.vendor, driver.renderer);
    const bool intel = vendor == VendorIntel;
    const bool amd = vendor == VendorAmd;
    const int year = DriverYear(driver.describedDriverYear, driver.version);

    // Limits.
    caps.maxColourAttachments = limits.maxColourAttachments;
    caps.maxRenderbufferSize = limits.maxRenderbufferSize;
    caps.maxAnisotropy = limits.maxAnisotropy;
    caps.maxTextureSize = limits.maxTextureSize;
    caps.maxCubeMapSize = limits.maxCubeMapSize;
    caps.maxFragmentTextureUnits = limits.maxFragmentTextureUnits;
    caps.maxComputeTextureUnits = limits.maxComputeTextureUnits;
    caps.maxImageUnits =
        limits.maxImageUnits > MaxImageUnits ? MaxImageUnits : limits.maxImageUnits;
    caps.maxCombinedTextureUnits = limits.maxCombinedTextureUnits;
    caps.maxVaryingVectors = limits.maxVaryingVectors;
    const bool shader4 = ext("GL_EXT_gpu_shader4") || major >= 3;
    if (shader4) caps.maxTexelOffset = limits.maxTexelOffset;
    // Below 3.2 both sample counts keep their default of 1, whatever the limits say.
    if (shader4 && atLeast(3, 2)) {
        caps.maxColourTextureSamples = limits.maxColourTextureSamples;
        caps.maxDepthTextureSamples = limits.maxDepthTextureSamples;
    }
    caps.maxSamples = limits.maxSamples;
    caps.maxVertexAttributes = limits.maxVertexAttributes;
    // The limits count single components while the record counts four-component vectors, so 4096
    // components become 1024. A remainder is dropped.
    caps.vertexUniformVectors = limits.maxVertexUniformComponents / 4;
    caps.fragmentUniformVectors = limits.maxFragmentUniformComponents / 4;
    caps.vertexOutputVectors = limits.maxVertexOutputComponents / 4;
    caps.fragmentInputVectors = limits.maxFragmentInputComponents / 4;
    caps.uniformBuffers = ext("GL_ARB_uniform_buffer_object") || atLeast(3, 1);
    caps.maxUniformBufferBindings = limits.maxUniformBufferBindings;
    caps.maxUniformBlockSize = limits.maxUniformBlockSize;
    caps.maxViewportWidth = limits.maxViewportWidth;
    caps.maxViewportHeight = limits.maxViewportHeight;

    // The shading language decides several flags below.
    caps.shadingLanguage = driver.shadingLanguage;
    ShadingLanguageVersion sl = ParseShadingLanguageVersion(driver.shadingLanguage);
    // AMD's 4.40 is recorded as 4.30 on a version 4 context. Only the parsed numbers change; the
    // shadingLanguage string stored above keeps the driver's own text.
    if (major == 4 && amd && sl.minor == 40) sl.minor = 30;
    caps.shadingLanguageMajor = sl.major;
    caps.shadingLanguageMinor = sl.minor;
    const bool sl130 = sl.major > 1 || (sl.major == 1 && sl.minor >= 30);
    caps.shaderDialect = (sl.major > 1 || sl.minor > 29) ? 3 : 2;
    caps.glMajor = driver.glMajor;
    caps.glMinor = driver.glMinor;

    // Feature flags, first group.
    caps.floatDepthClear = atLeast(4, 1);
    caps.textureArrays = (ext("GL_EXT_texture_array") || major >= 3) && sl130;
    caps.srgbTextures = ext("GL_EXT_texture_sRGB") || major >= 3;
    // Set without asking the driver, unlike the colour formats' renderable flags, which are left
    // at their default of false here.
    caps.depth24Renderable = true;
    caps.depth32Renderable = true;
    caps.packedDepthStencil = ext("GL_EXT_packed_depth_stencil") || major >= 3;
    caps.floatDepth = ext("GL_ARB_depth_buffer_float") || major >= 3;
    const bool dialect3 = caps.shaderDialect >= 3;
    caps.packedFloatColour = (ext("GL_EXT_packed_float") || major >= 3) && dialect3;
    const bool floatTextures = ext("GL_ARB_texture_float") || major >= 3;
    caps.halfFloatTextures = floatTextures && dialect3;
    caps.floatTextures = floatTextures && dialect3;
    caps.nonPowerOfTwoTextures = ext("GL_ARB_texture_non_power_of_two") || major >= 2;

    const bool s3tcGate = ext("GL_EXT_texture_compression_s3tc") ||
                          ext("GL_EXT_texture_compression_dxt5") || major >= 3;
    caps.s3tcTextures = s3tcGate && driver.uploads.s3tc;
    // One sRGB flag covers compressed textures too, so it is withdrawn when S3TC uploads work but
    // their sRGB variants do not.
    if (caps.s3tcTextures && caps.srgbTextures && !driver.uploads.s3tcSrgb) {
        caps.srgbTextures = false;
    }
    // ETC2 is considered only when S3TC is unavailable, so s3tcTextures must be settled first and
    // the two flags are never both on.
    const bool etc2Gate = ext("GL_ARB_ES3_compatibility") && !caps.s3tcTextures;
    caps.etc2Textures = etc2Gate && driver.uploads.etc2;
    caps.etc2SubImageSizing = caps.etc2Textures && driver.uploads.etc2WideSubImage;
    if (caps.etc2Textures && caps.srgbTextures && !driver.uploads.etc2Srgb) {
        caps.srgbTextures = false;
    }

    caps.textures3d = (ext("GL_EXT_texture3D") || major >= 3) && !(intel && major < 4);
    caps.anisotropicFiltering = ext("GL_EXT_texture_filter_anisotropic") || major >= 3;
    caps.multisampleTextures = atLeast(3, 1);
    caps.multisampleTextureArrays = caps.textureArrays && caps.multisampleTextures && sl130;
    caps.atomicCounters = ext("GL_ARB_shader_atomic_counters") || atLeast(4, 4);
    caps.occlusionQueries = ext("GL_ARB_occlusion_query") || major >= 3;
    caps.shaderTextureLod =
        ext("GL_ARB_shader_texture_lod") || ext("GL_ATI_shader_texture_lod") || major >= 3;
    caps.shaderTextureLodSecond =
        caps.shaderTextureLod && !(intel && sl.major == 1 && sl.minor <= 20);
    caps.textureGather = ext("GL_ARB_texture_gather") || major >= 4;
    caps.bufferRangeMapping = ext("GL_ARB_map_buffer_range") || major >= 3;
    caps.shadowSamplers = ext("GL_ARB_shadow") || major >= 3;
    caps.depthClamp = ext("GL_ARB_depth_clamp") || ext("GL_NV_depth_clamp") ||
                      ext("GL_EXT_depth_clamp") || atLeast(3, 2);
    caps.swapControl = ext("WGL_EXT_swap_control");
    caps.adaptiveSwapControl = ext("WGL_EXT_swap_control_tear");
    caps.fenceSyncs = ext("GL_ARB_sync") || atLeast(3, 2);
    caps.fenceSyncsSecond = caps.fenceSyncs && !(intel && major < 4);
    caps.programBinaries = ext("GL_ARB_get_program_binary") || atLeast(4, 1);

    // Worker contexts.
    bool shared = (ext("WGL_ARB_create_context") || major >= 3) && !driver.forbidSharedContexts;
    // An unknown driver year is 0 and therefore counts as older than 2020: an AMD driver of
    // unknown date gets no shared contexts, even on 4.6.
    if (amd && (major < 4 || year < 2020)) shared = false;
    caps.sharedWorkerContexts = shared;
    caps.workerContextUseB = shared && !(intel && major < 4);
    bool async = shared;
    if (intel && (major < 4 || (major == 4 && minor == 0))) async = false;
    if (vendor == VendorNvidia && major <= 3) async = false;
    // The async test is stricter than plain sharing: Intel needs 4.1 and NVIDIA needs 4.0. An
    // Intel 4.0 context thus keeps workerContextUseB but not this flag. fenceSyncs has to be
    // assigned before this point.
    caps.asyncProgramCreation = async && caps.workerContextUseB && caps.fenceSyncs;
    caps.workerContextUseD = shared;
    caps.workerTextureUploads = shared;

    // Feature flags, second group.
    caps.debugOutput = ext("GL_KHR_debug") || atLeast(4, 3);
    caps.debugLabels = ext("GL_EXT_debug_label") || atLeast(4, 3);
    caps.framebufferObjects = ext("GL_ARB_framebuffer_object") || major >= 3;
    caps.extFramebufferObjects = ext("GL_EXT_framebuffer_object");
    caps.seamlessCubeMaps = atLeast(3, 2);
    // The year matters only for Intel contexts below 3.0, where an unknown year of 0 again counts
    // as old and turns vertex arrays off.
    const bool vertexArrays =
        (ext("GL_ARB_vertex_array_object") || major >= 3) && !(intel && year < 2015 && major < 3);
    caps.vertexArrayObjects = vertexArrays;
    caps.vertexArrayCaching = vertexArrays;
    caps.multiBind = ext("GL_ARB_multi_bind") || atLeast(4, 4);
    caps.pixelBufferObjects = ext("GL_ARB_pixel_buffer_object") || atLeast(2, 1);
    caps.pixelBufferObjectsSecond = caps.pixelBufferObjects;
    // Support alone is not enough: a driver may report zero storage blocks for a stage, so at
    // least one of the vertex and fragment stages must offer some.
    caps.storageBuffers =
        ((ext("GL_ARB_shader_storage_buffer_object") && ext("GL_ARB_program_interface_query")) ||
         atLeast(4, 3)) &&
        (limits.maxVertexStorageBlocks > 0 || limits.maxFragmentStorageBlocks > 0);
    caps.bufferStorage = ext("GL_ARB_buffer_storage") || atLeast(4, 4);
    // Belongs to the first flag group in the record but is set here, because it needs
    // bufferStorage from the line above.
    caps.persistentBufferMapping = caps.bufferRangeMapping && caps.bufferStorage;
    caps.textureMemoryLayout = ext("GL_INTEL_map_texture");
    caps.textureBarrier = ext("GL_NV_texture_barrier");
    caps.textureInvalidation = ext("GL_ARB_invalidate_subdata") || atLeast(4, 3);
    caps.framebufferInvalidation = caps.textureInvalidation;
    // The extension does not help below version 4: a 3.3 context that lists it still leaves this
    // off.
    caps.textureStorage = (ext("GL_ARB_texture_storage") || atLeast(4, 2)) && major >= 4;
    caps.multisampleTextureStorage = ext("GL_ARB_texture_storage_multisample") || atLeast(4, 3);
    caps.shaderBitEncoding = ext("GL_ARB_shader_bit_encoding") || atLeast(3, 3);
    caps.imageCopy = ext("GL_ARB_copy_image") || atLeast(4, 3);
    caps.imageCopySecond = caps.imageCopy;
    caps.imageCopySingleSampled = caps.imageCopy && !intel;
    caps.imageLoadStore = ext("GL_ARB_shader_image_load_store") || atLeast(4, 2);
    caps.parallelShaderCompile = ext("GL_KHR_parallel_shader_compile");
    caps.onExceptIntelFirst = !intel;
    caps.onExceptIntelSecond = !intel;
    caps.automaticMipmaps = major >= 3;
    caps.onExceptOldIntel = !(intel && major <= 3);

    // Compute shaders need image load/store as well.
    const bool compute = atLeast(4, 3) || ext("GL_ARB_compute_shader");
    // From 4.3 on, image load/store is already implied by the version, so the second condition can
    // only refuse contexts that get compute through the extension.
    caps.computeShaders = compute && caps.imageLoadStore;
    return caps;
}

}  // namespace mrth::render
