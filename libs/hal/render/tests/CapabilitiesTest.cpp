/*
 * Feeds hand-built driver descriptions to the capability logic and checks the answers, without
 * making a GL call in the tests themselves. The first tests call the string parsers directly with
 * vendor, shading language and version text. The later ones start from a baseline description,
 * change a field or two and read the flags and limits that DeriveCapabilities returns. Many cases
 * come in pairs on either side of a version or year, so that a moved threshold fails one of the
 * two. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/DriverDescription.h"

namespace mrth::render {
namespace {

// A driver of the given context version with nothing but the listed extensions.
DriverDescription Driver(int major, int minor, std::vector<std::string> extensions = {},
                         const char* vendor = "Mesa", const char* shadingLanguage = "4.50") {
    DriverDescription driver;
    driver.vendor = vendor;
    driver.renderer = "Test Renderer";
    // Driver(4, 5) yields "4.5 Test": there is no Mesa release in the text, even with the default
    // vendor, so the string offers no year to parse.
    driver.version = std::to_string(major) + "." + std::to_string(minor) + " Test";
    driver.shadingLanguage = shadingLanguage;
    driver.contextMajor = major;
    driver.contextMinor = minor;
    driver.glMajor = major;
    driver.glMinor = minor;
    driver.extensions = std::move(extensions);
    // Late enough for the AMD year check, which flips between 2019 and 2020, to leave the worker
    // flags on unless a test lowers the year.
    driver.describedDriverYear = 2024;
    return driver;
}

// True only if all the flags equal the expected value. A mixed set gives false for either value,
// so testing for "all off" needs expected = false and not a negated call with true.
bool AllWorkerFlags(const DeviceCapabilities& caps, bool expected) {
    return caps.sharedWorkerContexts == expected && caps.workerContextUseB == expected &&
           caps.asyncProgramCreation == expected && caps.workerContextUseD == expected &&
           caps.workerTextureUploads == expected;
}

TEST(Capabilities, ClassifiesVendors) {
    struct Case {
        const char* vendor;
        const char* renderer;
        std::int32_t vendorClass;
    };
    // ARM is the vendor whose class here also depends on the renderer: "Mali-G78" gets its own
    // class, "Immortalis" the general one. The ATI and AMD strings share a class, and empty
    // strings fall through to VendorOther.
    const Case cases[] = {
        {"ARM", "Mali-G78", VendorArmMali},
        {"ARM", "Immortalis", VendorArm},
        {"Qualcomm", "Adreno", VendorQualcomm},
        {"Broadcom", "V3D", VendorBroadcom},
        {"Vivante Corporation", "GC7000", VendorVivante},
        {"Imagination Technologies", "PowerVR", VendorImagination},
        {"Apple", "M1", VendorApple},
        {"NVIDIA Corporation", "GeForce", VendorNvidia},
        {"Intel", "Iris", VendorIntel},
        {"ATI Technologies Inc.", "Radeon", VendorAmd},
        {"AMD", "Radeon", VendorAmd},
        {"Microsoft Corporation", "GDI Generic", VendorOther},
        {"Mesa/X.org", "llvmpipe", VendorOther},
        {"", "", VendorOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        EXPECT_EQ(ClassifyVendor(c.vendor, c.renderer), c.vendorClass);
    }
}

TEST(Capabilities, ParsesShadingLanguageVersions) {
    struct Case {
        const char* text;
        int major;
        int minor;
    };
    // The version may stand behind other text, and the minor part is read as a whole number, so
    // "3.00" gives 3 and 0. Text with no digits falls back to 1.10, and so does "0.5", whose major
    // of zero is not accepted.
    const Case cases[] = {
        {"4.60 NVIDIA", 4, 60},
        {"OpenGL ES GLSL ES 3.00", 3, 0},
        {"", 1, 10},
        {"no numbers", 1, 10},
        {"0.5", 1, 10},
        {"1.20", 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ShadingLanguageVersion version = ParseShadingLanguageVersion(c.text);
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
    }
}

TEST(Capabilities, DriverYearFromDescriptionOrMesaRelease) {
    // A described year wins over the version text. With 0 for unknown, the Mesa release supplies
    // it: 22.3.6 becomes 2022. Mesa 9.2 gives 0 and not 2009, and a number after another driver's
    // name is not taken for a year.
    EXPECT_EQ(DriverYear(2019, "4.5 (Core Profile) Mesa 22.3.6"), 2019);
    EXPECT_EQ(DriverYear(0, "4.5 (Core Profile) Mesa 22.3.6"), 2022);
    EXPECT_EQ(DriverYear(0, "4.6.0 NVIDIA 535.54"), 0);
    EXPECT_EQ(DriverYear(0, "3.3 Mesa 9.2"), 0);
}

TEST(Capabilities, VersionsDecideFlagsWithoutExtensions) {
    // The extension list is empty, so the version alone decides. The trailing comments give the
    // version from which each flag would be set.
    const DeviceCapabilities v40 = DeriveCapabilities(Driver(4, 0));
    EXPECT_FALSE(v40.atomicCounters);   // 4.4
    EXPECT_FALSE(v40.programBinaries);  // 4.1
    EXPECT_FALSE(v40.textureStorage);   // 4.2
    EXPECT_TRUE(v40.textureGather);

    const DeviceCapabilities v45 = DeriveCapabilities(Driver(4, 5));
    EXPECT_TRUE(v45.atomicCounters);
    EXPECT_TRUE(v45.programBinaries);
    EXPECT_TRUE(v45.textureStorage);
    EXPECT_TRUE(v45.floatDepthClear);

    // Texture storage needs major 4 even where the extension is reported.
    const DeviceCapabilities v33 = DeriveCapabilities(Driver(3, 3, {"GL_ARB_texture_storage"}));
    EXPECT_FALSE(v33.textureStorage);
    const DeviceCapabilities v40ext = DeriveCapabilities(Driver(4, 0, {"GL_ARB_texture_storage"}));
    EXPECT_TRUE(v40ext.textureStorage);

    // An extension stands in for a version.
    EXPECT_TRUE(DeriveCapabilities(Driver(4, 0, {"GL_ARB_shader_atomic_counters"})).atomicCounters);
}

TEST(Capabilities, SharedContextsBelowThreeFollowTheCreateContextExtension) {
    DriverDescription withExtension = Driver(2, 1, {}, "Mesa", "1.20");
    // The wanted name stands second in the space-separated list, so the lookup has to search
    // beyond the first entry.
    withExtension.platformExtensions = "GLX_EXT_visual_info GLX_ARB_create_context";
    EXPECT_TRUE(DeriveCapabilities(withExtension).sharedWorkerContexts);

    DriverDescription without = Driver(2, 1, {}, "Mesa", "1.20");
    // This longer name begins with the wanted one. A plain substring search would accept it and
    // turn shared contexts on by mistake.
    without.platformExtensions = "GLX_ARB_create_context_profile";
    EXPECT_FALSE(DeriveCapabilities(without).sharedWorkerContexts);

    // Forbidding shared contexts clears every worker flag.
    DriverDescription forbidden = Driver(4, 5);
    // The same description first yields every flag, which shows that the later clearing comes from
    // forbidSharedContexts alone.
    EXPECT_TRUE(AllWorkerFlags(DeriveCapabilities(forbidden), true));
    forbidden.forbidSharedContexts = true;
    EXPECT_TRUE(AllWorkerFlags(DeriveCapabilities(forbidden), false));
}

TEST(Capabilities, VendorAdjustments) {
    DriverDescription amd = Driver(4, 5, {}, "AMD");
    // Only the year changes between the two checks, so 2020 is the first year in which AMD keeps
    // its worker flags.
    amd.describedDriverYear = 2019;
    EXPECT_TRUE(AllWorkerFlags(DeriveCapabilities(amd), false));
    amd.describedDriverYear = 2020;
    EXPECT_TRUE(AllWorkerFlags(DeriveCapabilities(amd), true));

    // Intel at 3.3 loses some worker flags but keeps sharedWorkerContexts, a mixed result that
    // AllWorkerFlags could not express, hence the separate checks.
    const DeviceCapabilities intel33 = DeriveCapabilities(Driver(3, 3, {}, "Intel"));
    EXPECT_TRUE(intel33.sharedWorkerContexts);
    EXPECT_FALSE(intel33.workerContextUseB);
    EXPECT_FALSE(intel33.asyncProgramCreation);
    EXPECT_FALSE(intel33.textures3d);
    EXPECT_FALSE(intel33.fenceSyncsSecond);
    EXPECT_FALSE(intel33.imageCopySingleSampled);

    const DeviceCapabilities intel40 = DeriveCapabilities(Driver(4, 0, {}, "Intel"));
    EXPECT_TRUE(intel40.workerContextUseB);
    EXPECT_FALSE(intel40.asyncProgramCreation);  // exactly 4.0

    // NVIDIA gains asyncProgramCreation at 4.0, the very version at which Intel still lacks it, so
    // the two vendors need separate conditions.
    EXPECT_FALSE(DeriveCapabilities(Driver(3, 3, {}, "NVIDIA")).asyncProgramCreation);
    EXPECT_TRUE(DeriveCapabilities(Driver(4, 0, {}, "NVIDIA")).asyncProgramCreation);

    // AMD's 4.40 shading language counts as 4.30 on a 4.x context.
    const DeviceCapabilities amd440 = DeriveCapabilities(Driver(4, 5, {}, "ATI", "4.40"));
    EXPECT_EQ(amd440.shadingLanguageMinor, 30);
}

TEST(Capabilities, OldShadingLanguageClearsDialectThreeFlags) {
    // Pairing a 3.0 context with language 1.20 shows that a context major of 3 is not enough for
    // dialect 3 or for the texture flags below.
    const DeviceCapabilities old = DeriveCapabilities(Driver(3, 0, {}, "Mesa", "1.20"));
    EXPECT_EQ(old.shaderDialect, 2u);
    EXPECT_FALSE(old.textureArrays);
    EXPECT_FALSE(old.multisampleTextureArrays);
    EXPECT_FALSE(old.packedFloatColour);
    EXPECT_FALSE(old.halfFloatTextures);
    EXPECT_FALSE(old.floatTextures);

    const DeviceCapabilities current = DeriveCapabilities(Driver(4, 5));
    EXPECT_EQ(current.shaderDialect, 3u);
    EXPECT_EQ(current.shadingLanguageMajor, 4);
    EXPECT_EQ(current.shadingLanguageMinor, 50);
    EXPECT_TRUE(current.textureArrays);
}

TEST(Capabilities, LimitsAndConditionalQueries) {
    DriverDescription driver = Driver(4, 5);
    driver.limits.maxImageUnits = 64;
    // Four components make one vector and the remainder is dropped: 4099 / 4 gives 1024. The image
    // unit count, by contrast, is held to MaxImageUnits whatever larger number the driver reports.
    driver.limits.maxVertexUniformComponents = 4099;
    driver.limits.maxTexelOffset = 7;
    driver.limits.maxColourTextureSamples = 8;
    DeviceCapabilities caps = DeriveCapabilities(driver);
    EXPECT_EQ(caps.maxImageUnits, MaxImageUnits);
    EXPECT_EQ(caps.vertexUniformVectors, 1024);
    EXPECT_EQ(caps.maxTexelOffset, 7);
    EXPECT_EQ(caps.maxColourTextureSamples, 8);

    // Below 3.0 without the shader extension the texel offset and sample
    // limits are not read.
    DriverDescription old = Driver(2, 1, {}, "Mesa", "1.20");
    // Reusing the same limits means that 7 turning into 0 and 8 into 1 is due to the older driver,
    // not to different input. The fallbacks are no offset and a single sample.
    old.limits = driver.limits;
    caps = DeriveCapabilities(old);
    EXPECT_EQ(caps.maxTexelOffset, 0);
    EXPECT_EQ(caps.maxColourTextureSamples, 1);
}

TEST(Capabilities, CompressedFormatsFollowTheUploadTests) {
    DriverDescription driver = Driver(4, 5, {"GL_ARB_ES3_compatibility"});
    // The values are matched to the members by position: the first is the S3TC result, the second
    // that of its sRGB forms. Reordering the struct would silently change what these cases test.
    driver.uploads = {true, false, true, true, true};
    DeviceCapabilities caps = DeriveCapabilities(driver);
    EXPECT_TRUE(caps.s3tcTextures);
    EXPECT_FALSE(caps.srgbTextures);  // the sRGB DXT forms failed
    EXPECT_FALSE(caps.etc2Textures);  // only where S3TC is missing

    // Just the first value differs from the case above. The second is still false, yet
    // srgbTextures becomes true, so without S3TC the sRGB answer no longer depends on the DXT
    // forms.
    driver.uploads = {false, false, true, true, true};
    caps = DeriveCapabilities(driver);
    EXPECT_FALSE(caps.s3tcTextures);
    EXPECT_TRUE(caps.etc2Textures);
    EXPECT_TRUE(caps.etc2SubImageSizing);
    EXPECT_TRUE(caps.srgbTextures);
}

TEST(Capabilities, ExtensionNamesMapToThePlatform) {
    // Names must match whole, so "GL_ARB_syn" fails although "GL_ARB_sync" is listed. WGL names
    // are looked up under their GLX counterparts, and WGL_EXT_swap_control is met here by
    // GLX_MESA_swap_control, whose middle part differs too.
    DriverDescription driver = Driver(4, 5, {"GL_ARB_sync"});
    driver.platformExtensions = "GLX_MESA_swap_control GLX_ARB_create_context_profile";
    EXPECT_TRUE(driver.HasExtension("GL_ARB_sync"));
    EXPECT_FALSE(driver.HasExtension("GL_ARB_syn"));
    EXPECT_TRUE(driver.HasExtension("WGL_EXT_swap_control"));
    EXPECT_FALSE(driver.HasExtension("WGL_EXT_swap_control_tear"));
    EXPECT_FALSE(driver.HasExtension("WGL_ARB_create_context"));  // only the profile one
    const DeviceCapabilities caps = DeriveCapabilities(driver);
    // DeriveCapabilities reaches the same answers as the direct lookups: plain swap control is
    // found, the "_tear" variant is not.
    EXPECT_TRUE(caps.swapControl);
    EXPECT_FALSE(caps.adaptiveSwapControl);
}

}  // namespace
}  // namespace mrth::render
