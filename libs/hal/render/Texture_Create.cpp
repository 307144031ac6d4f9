// Creation of the five texture kinds, over immutable storage where the
// device has it and image uploads elsewhere, with their mip chains.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "hal/render/Formats.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureBindScope.h"

namespace mrth::render {
namespace {


// The capability flag alone is not enough: an entry point that is null in the dispatch table must
// not be called.
bool HasStorage() {
    return CurrentDeviceCaps().textureStorage && gl.TexStorage2D != nullptr && gl.TexStorage3D != nullptr;
}

GLsizei Size(std::uint32_t value) {
    return static_cast<GLsizei>(value);
}

// Levels below the first halve in each direction but never below 1: a
// level of height 0 would leave a non-square chain incomplete.
std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level) {
    // A 64x16 image at level 5 is 2x1: 64 >> 5 is 2, while 16 >> 5 is 0 and is raised to 1.
    return std::max(size >> level, 1u);
}

// Makes one level as a mutable image and fills it when data is given; null leaves its contents
// undefined. A compressed upload has to state its byte count, while for other formats GL works it
// out from the pixel format and type.
void AllocateImage(GLenum target, std::uint32_t level, const TextureFormatInfo& info,
                   std::uint32_t format, std::uint32_t width, std::uint32_t height,
                   const void* data) {
    if (info.blockCompressed) {
        gl.CompressedTexImage2D(
            target, static_cast<GLint>(level), info.internalFormat, Size(width), Size(height), 0,
            static_cast<GLsizei>(GetImageByteSize(format, width, height)), data);
    } else {
        gl.TexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                      Size(width), Size(height), 0, info.pixelFormat, info.pixelType, data);
    }
}

}  // namespace

// Walks the levels below the first while running counts the bytes they span, level 0 included.
// With images of 64, 16 and 4 bytes and totalBytes 80, level 1 brings running to exactly 80 and is
// read, then level 2 ends the loop. With totalBytes 70, level 1 would end at 80, so its pointer is
// not used and it gets null data.
void Texture::UploadChain(std::uint32_t target, TextureLevels levels, std::size_t totalBytes) {
    const std::uint32_t format = m_desc.format;
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    const bool storage = HasStorage();
    std::size_t running = GetImageByteSize(format, m_desc.width, Height());
    for (std::uint32_t level = 1; level < m_mipCount; ++level) {
        if (!levels.empty() && running >= totalBytes) break;
        const std::uint32_t width = LevelSize(m_desc.width, level);
        const std::uint32_t height = LevelSize(Height(), level);
        running += GetImageByteSize(format, width, height);
        const void* const data =
            level < levels.size() && running <= totalBytes ? levels[level] : nullptr;
        if (!storage) {
            AllocateImage(target, level, info, format, width, height, data);
        } else if (data != nullptr) {
            UploadRegionAt(target, level, 0, 0, width, height, format, data);
        }
    }
}

bool Texture::Create2D(const TextureDesc& desc, TextureLevels levels, std::size_t totalBytes) {
    const GLenum target = desc.samples >= 2 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    // Opened with name 0 because the texture has none yet. It lasts to the end of the function, so
    // a scope nested in an upload is not the outermost and leaves unit 0 bound for the GL calls
    // that follow.
    const TextureBindScope bind(target, 0);
    MakeName(target);
    // Height() and UploadChain read m_desc, so it is filled before either is used.
    m_desc = desc;
    const DeviceCapabilities& caps = CurrentDeviceCaps();
    if (desc.linearCpuCached && caps.textureMemoryLayout) {
        gl.TexParameteri(target, GL_TEXTURE_MEMORY_LAYOUT_INTEL, GL_LAYOUT_LINEAR_CPU_CACHED_INTEL);
    }
    m_mipCount = MipCountFor(desc);
    const TextureFormatInfo& info = GetTextureFormatInfo(desc.format);
    const std::uint32_t width = desc.width;
    const std::uint32_t height = Height();

    if (desc.samples < 2) {
        const void* const base = levels.empty() ? nullptr : levels[0];
        if (HasStorage() && !desc.uploadLayout) {
            // Immutable storage makes all m_mipCount levels in one call but takes no pixels, so
            // level 0 is uploaded separately; the image path does both at once.
            gl.TexStorage2D(target, Size(m_mipCount), info.storageFormat, Size(width),
                            Size(height));
            if (base != nullptr) UpdateRegion(0, 0, 0, width, height, desc.format, base);
        } else {
            AllocateImage(target, desc.baseLevel, info, desc.format, width, height, base);
        }
        if (m_mipCount > 1) {
            // The lower levels are the caller's when more than one was requested, and compressed
            // formats are kept away from GenerateMipmap. An uncompressed 256x256 texture with
            // fullMipChain and mipCount 1 has m_mipCount 9 and takes the GenerateMipmap branch
            // where the device has it.
            if (desc.mipCount > 1 || info.blockCompressed) {
                UploadChain(target, levels, totalBytes);
            } else if (caps.automaticMipmaps) {
                gl.GenerateMipmap(target);
            } else {
                // Nothing can fill the lower levels here; with a count of 1, ApplySamplerState
                // picks a filter that reads a single level.
                m_mipCount = 1;
            }
        }
    } else if (caps.multisampleTextureStorage && gl.TexStorage2DMultisample != nullptr) {
        // Multisample images take no client pixels, so levels is ignored here. GL_TRUE asks for
        // the same sample positions in every texel.
        gl.TexStorage2DMultisample(target, Size(desc.samples), info.internalFormat, Size(width),
                                   Size(height), GL_TRUE);
    } else {
        gl.TexImage2DMultisample(target, Size(desc.samples), info.internalFormat, Size(width),
                                 Size(height), GL_TRUE);
    }
    return Finish();
}

bool Texture::CreateArray(const TextureDesc& desc) {
    const GLenum target = desc.samples >= 2 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
    const TextureBindScope bind(target, 0);
    MakeName(target);
    m_desc = desc;
    m_mipCount = MipCountFor(desc);
    const DeviceCapabilities& caps = CurrentDeviceCaps();
    const TextureFormatInfo& info = GetTextureFormatInfo(desc.format);
    const std::uint32_t layers = desc.depth;

    if (desc.samples >= 2) {
        if (caps.multisampleTextureStorage && gl.TexStorage3DMultisample != nullptr) {
            gl.TexStorage3DMultisample(target, Size(desc.samples), info.internalFormat,
                                       Size(desc.width), Size(Height()), Size(layers), GL_TRUE);
        } else {
            gl.TexImage3DMultisample(target, Size(desc.samples), info.internalFormat,
                                     Size(desc.width), Size(Height()), Size(layers), GL_TRUE);
        }
        return Finish();
    }

    const bool storage = HasStorage();
    const auto allocate = [&](std::uint32_t level, std::uint32_t width, std::uint32_t height) {
        if (info.blockCompressed) {
            // The size covers all layers: 2048 bytes a layer and 6 layers are passed as 12288.
            const std::size_t bytes = GetImageByteSize(desc.format, width, height) * layers;
            gl.CompressedTexImage3D(target, static_cast<GLint>(level), info.internalFormat,
                                    Size(width), Size(height), Size(layers), 0,
                                    static_cast<GLsizei>(bytes), nullptr);
        } else {
            gl.TexImage3D(target, static_cast<GLint>(level),
                          static_cast<GLint>(info.internalFormat), Size(width), Size(height),
                          Size(layers), 0, info.pixelFormat, info.pixelType, nullptr);
        }
    };
    if (storage) {
        gl.TexStorage3D(target, Size(m_mipCount), info.storageFormat, Size(desc.width),
                        Size(Height()), Size(layers));
    } else {
        allocate(desc.baseLevel, desc.width, Height());
    }
    if (m_mipCount > 1) {
        if (desc.mipCount > 1 || info.blockCompressed) {
            // Storage made every level already; layers never halve.
            for (std::uint32_t level = 1; !storage && level < m_mipCount; ++level) {
                allocate(level, LevelSize(desc.width, level), LevelSize(Height(), level));
            }
        } else if (caps.automaticMipmaps) {
            // Level 0 has undefined contents, so the result is undefined too; without storage this
            // is the call that makes the lower levels exist.
            gl.GenerateMipmap(target);
        } else {
            m_mipCount = 1;
        }
    }
    return Finish();
}

bool Texture::Create3D(const TextureDesc& desc, const void* data) {
    const GLenum target = GL_TEXTURE_3D;
    const TextureBindScope bind(target, 0);
    MakeName(target);
    m_desc = desc;
    m_mipCount = MipCountFor(desc);
    const TextureFormatInfo& info = GetTextureFormatInfo(desc.format);
    // Depth halves along with width and height, unlike array layers: level 2 of 64x64x16 is
    // 16x16x4.
    const auto allocate = [&](std::uint32_t level, const void* pixels) {
        gl.TexImage3D(target, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                      Size(LevelSize(desc.width, level)), Size(LevelSize(Height(), level)),
                      Size(LevelSize(desc.depth, level)), 0, info.pixelFormat, info.pixelType,
                      pixels);
    };
    gl.TexImage3D(target, static_cast<GLint>(desc.baseLevel),
                  static_cast<GLint>(info.internalFormat), Size(desc.width), Size(Height()),
                  Size(desc.depth), 0, info.pixelFormat, info.pixelType, data);
    if (m_mipCount > 1) {
        if (desc.mipCount > 1 || info.blockCompressed) {
            // data covers level 0 only, so the lower levels are allocated with undefined contents.
            for (std::uint32_t level = 1; level < m_mipCount; ++level) allocate(level, nullptr);
        } else if (CurrentDeviceCaps().automaticMipmaps) {
            gl.GenerateMipmap(target);
        } else {
            m_mipCount = 1;
        }
    }
    return Finish();
}

bool Texture::CreateCube(const TextureDesc& desc, const std::array<TextureLevels, 6>& faces) {
    const GLenum target = GL_TEXTURE_CUBE_MAP;
    const TextureBindScope bind(target, 0);
    MakeName(target);
    m_desc = desc;
    m_mipCount = MipCountFor(desc);
    const TextureFormatInfo& info = GetTextureFormatInfo(desc.format);
    const std::uint32_t width = desc.width;
    const std::uint32_t height = Height();

    if (HasStorage()) {
        gl.TexStorage2D(target, Size(m_mipCount), info.storageFormat, Size(width), Size(height));
        for (std::uint32_t face = 0; face < faces.size(); ++face) {
            if (faces[face].empty() || faces[face][0] == nullptr) continue;
            // The face targets are consecutive values in the order of faces, so face 3 is -Y.
            UpdateFaceRegion(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, width, height,
                             desc.format, faces[face][0]);
        }
    } else {
        for (std::uint32_t face = 0; face < faces.size(); ++face) {
            // A face without an image is still allocated: a cube map is complete only when all six
            // faces have the same size and format.
            const void* const base = faces[face].empty() ? nullptr : faces[face][0];
            AllocateImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, desc.baseLevel, info, desc.format,
                          width, height, base);
        }
    }
    if (m_mipCount > 1) {
        if (desc.mipCount > 1 || info.blockCompressed) {
            for (std::uint32_t face = 0; face < faces.size(); ++face) {
                // A face's span carries no byte total, so the limit is set out of reach and the
                // entries alone decide which levels have data.
                UploadChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, faces[face],
                            std::numeric_limits<std::size_t>::max());
            }
        } else if (CurrentDeviceCaps().automaticMipmaps) {
            // Runs after all six faces have their base level, since GL generates the chain of the
            // whole cube at once and needs its base complete.
            gl.GenerateMipmap(target);
        } else {
            m_mipCount = 1;
        }
    }
    return Finish();
}

}  // namespace mrth::render
