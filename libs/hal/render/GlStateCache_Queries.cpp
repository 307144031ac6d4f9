// Capability queries of a context: version, extensions and the
// compressed-upload tests. The context is current on the calling thread.
#include <cstdio>
#include <cstring>

#include "hal/render/DriverDescription.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

// Asks the current GL context what it can do, from its version, its extension names and trial
// uploads. The version is needed first: ListExtensions and IsExtensionSupported take the major
// number to choose between the indexed query (3 and up) and the older space-separated string, and
// both also consult the platform's own list. The S3TC and ETC2 probes do not go by names. They
// upload small zeroed images and judge by gl.GetError, so they drain old errors first and each
// trial drains its own.
void AppendTokens(const char* text, std::vector<std::string>& out) {
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        const char* const start = p;
        while (*p != '\0' && *p != ' ') ++p;
        if (p != start) out.emplace_back(start, p);
    }
}

// Has to cover the largest upload below, since GL reads that many bytes from the zeros: 8x8 texels
// are 2 x 2 blocks of 16 bytes, 64 in all.
constexpr std::size_t MaxBlockUpload = 64;

// Uploads a zeroed compressed image to a fresh 2D texture; true when GL took it.
bool TryCompressedImage(GLenum format, GLsizei width, GLsizei height, GLsizei bytes) {
    static const unsigned char zeros[MaxBlockUpload] = {};
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, bytes, zeros);
    // GetError also reports an error raised before this upload, so a trial is only meaningful when
    // the error flags were empty on entry.
    const bool ok = gl.GetError() == GL_NO_ERROR;
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &texture);
    DrainGlErrors();
    return ok;
}

// An 8x8 image, then a 4x4 region of it replaced with subBytes of data.
bool TryCompressedSubImage(GLenum format, GLsizei subBytes) {
    static const unsigned char zeros[MaxBlockUpload] = {};
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, format, 8, 8, 0, 64, zeros);
    bool ok = gl.GetError() == GL_NO_ERROR;
    if (ok) {
        // The offset and size are multiples of four because compressed regions must fall on block
        // borders. One 4x4 block of 16 bytes is the exact size.
        gl.CompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 4, format, subBytes, zeros);
        ok = gl.GetError() == GL_NO_ERROR;
    }
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &texture);
    DrainGlErrors();
    return ok;
}

}  // namespace

void GlStateCache::GetGlVersion(std::int32_t& major, std::int32_t& minor) {
    GLint queriedMajor = 0;
    GLint queriedMinor = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &queriedMajor);
    gl.GetIntegerv(GL_MINOR_VERSION, &queriedMinor);
    DrainGlErrors();  // contexts before 3.0 do not know the queries
    // An unknown query leaves its variable untouched, so a major of 0 means the version string
    // must be parsed: "2.1 ..." gives 2 and 1.
    if (queriedMajor == 0) {
        const auto* const text = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
        if (text == nullptr || std::sscanf(text, "%d.%d", &queriedMajor, &queriedMinor) != 2) {
            // The scan may have stored a major before failing on the minor. Both go back to 0, so
            // callers see either a whole version or 0.0.
            queriedMajor = 0;
            queriedMinor = 0;
        }
    }
    major = queriedMajor;
    minor = queriedMinor;
}

std::vector<std::string> GlStateCache::ListExtensions(std::int32_t glMajor) {
    std::vector<std::string> names;
    // Core profiles no longer accept GL_EXTENSIONS in GetString, so from 3.0 on the names are
    // fetched one by one.
    if (glMajor >= 3) {
        GLint count = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
        names.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (GLint i = 0; i < count; ++i) {
            const auto* const name =
                reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (name != nullptr) names.emplace_back(name);
        }
    } else {
        const auto* const text = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
        AppendTokens(text != nullptr ? text : "<unknown>", names);
    }
    DrainGlErrors();
    // The tokens are copied into names, so the platform's text need only live through this call.
    // Names found in both lists appear twice.
    AppendTokens(CurrentContextLayer().PlatformExtensions().c_str(), names);
    return names;
}

bool GlStateCache::IsExtensionSupported(const char* name, std::int32_t glMajor) {
    if (glMajor >= 3) {
        GLint count = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* const entry =
                reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            // The whole name must match: GL_EXT_texture is not found through GL_EXT_texture3D.
            if (entry != nullptr && std::strcmp(entry, name) == 0) return true;
        }
    } else {
        const auto* const text = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
        if (text != nullptr && ListHasToken(text, name)) return true;
    }
    DrainGlErrors();
    return IsWglExtensionSupported(name);
}

bool GlStateCache::IsWglExtensionSupported(const char* name) {
    return PlatformListHasExtension(CurrentContextLayer().PlatformExtensions(), name);
}

bool GlStateCache::ProbeS3tcSupport(bool& srgb) {
    DrainGlErrors();
    gl.ActiveTexture(GL_TEXTURE0);
    const bool dxt1 = TryCompressedImage(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 8);
    const bool dxt5 = TryCompressedImage(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 16);
    if (!dxt1 || !dxt5) return false;
    // On entry srgb says whether to test the sRGB formats. A refusal only clears it; the plain
    // formats still count as supported.
    if (srgb && (!TryCompressedImage(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 4, 4, 8) ||
                 !TryCompressedImage(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 4, 4, 16))) {
        srgb = false;
    }
    return true;
}

bool GlStateCache::ProbeEtc2Support(bool& srgb, bool& wideSubImage) {
    DrainGlErrors();
    gl.ActiveTexture(GL_TEXTURE0);
    if (!TryCompressedImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 16)) return false;
    if (!TryCompressedSubImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 16)) {
        // Some drivers count a sub-image from row 0 down to its last row.
        if (!TryCompressedSubImage(GL_COMPRESSED_RGBA8_ETC2_EAC, 32)) return false;
        // The second trial passes 32 bytes: one block across and two block rows, from row 0 to row
        // 8, at 16 bytes a block. The flag is only ever set here, so the caller must start it at
        // false.
        wideSubImage = true;
    }
    if (srgb && !TryCompressedImage(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 4, 4, 16)) srgb = false;
    return true;
}

}  // namespace mrth::render
