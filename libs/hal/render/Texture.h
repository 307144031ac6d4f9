#pragma once
// One GL texture object (2D, 2D multisample, 2D array or multisample array,
// 3D or cube map) with its description and sampler state.
//
// Creation and the region updates run on a thread with a GL context
// current; Update may be called from any thread. Every operation binds the
// texture on unit 0 of the calling thread's context (unit 0 is kept for
// these operations; draws bind their textures from unit 1 up) and, on the
// main context's owner thread, leaves unit 0 empty afterwards so the
// texture does not stay bound for the next draw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "hal/render/GpuResourceHeader.h"
#include "hal/render/SamplerState.h"

namespace mrth::render {

// A creation request. mipCount is also the number of level images a caller
// supplies.
struct TextureDesc {
    std::uint32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t depth = 1;  // depth of a 3D texture, layers of an array
    std::uint32_t format = 0;
    std::uint32_t samples = 1;
    std::uint32_t mipCount = 1;
    std::uint32_t sampledLevels = 0;  // 0: all levels
    bool fullMipChain = false;
    std::uint32_t baseLevel = 0;
    bool carriedFlag = false;        // copied along, not read here
    std::uint64_t carriedValue = 0;  // copied along, not read here
    bool linearCpuCached = false;
    // Allocated with the format's own upload layout (pixel format and type)
    // rather than as immutable storage: a software driver then keeps the
    // texels as uploaded, and copies to a window of that layout are plain
    // row copies.
    bool uploadLayout = false;
};

// Level images of one 2D image or cube face: entry i is level i (null: none).
using TextureLevels = std::span<const void* const>;

class Texture {
public:
    Texture();
    // Releases the GL texture.
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Levels a creation makes: 1 unless the full chain is asked of a
    // single-sampled texture; then the requested count, or the whole chain
    // down to 1x1 when fewer than 2 are requested of an uncompressed format.
    static std::uint32_t MipCountFor(const TextureDesc& desc);
    // Codes 10, 12, 14, 15 and 22.
    static bool IsDepthFormat(std::uint32_t formatCode);

    // 2D, or 2D multisample with 2 or more samples. levels are the level
    // images (level 0 first); totalBytes is how many bytes they span, and
    // no level past it is read. false when GL made no texture.
    [[nodiscard]] bool Create2D(const TextureDesc& desc, TextureLevels levels = {},
                                std::size_t totalBytes = 0);
    // 2D array (multisample with 2 or more samples), contents undefined.
    [[nodiscard]] bool CreateArray(const TextureDesc& desc);
    // 3D; data is level 0 or null.
    [[nodiscard]] bool Create3D(const TextureDesc& desc, const void* data);
    // Cube map; each face's level images, +X, -X, +Y, -Y, +Z, -Z.
    [[nodiscard]] bool CreateCube(const TextureDesc& desc,
                                  const std::array<TextureLevels, 6>& faces);

    // Sub-image uploads on the calling thread's context.
    void UpdateRegion(std::uint32_t level, std::int32_t x, std::int32_t y, std::uint32_t width,
                      std::uint32_t height, std::uint32_t format, const void* data);
    // The whole level of every layer.
    void UpdateArrayRegion(std::uint32_t level, std::uint32_t width, std::uint32_t height,
                           std::uint32_t layers, std::uint32_t format, const void* data);
    void UpdateFaceRegion(std::uint32_t faceTarget, std::uint32_t level, std::int32_t x,
                          std::int32_t y, std::uint32_t width, std::uint32_t height,
                          std::uint32_t format, const void* data);

    // A 2D sub-image upload from any thread. With a pixel unpack buffer
    // bound, data is an offset into it and the upload happens at once.
    // Otherwise the pixels are copied before this returns, so the caller may
    // free them at once: the main thread uploads the copy at once; a thread
    // without its own upload context hands it to the main thread's queue.
    void Update(std::uint32_t level, std::int32_t x, std::int32_t y, std::uint32_t width,
                std::uint32_t height, std::uint32_t format, const void* data);

    // Applies a state unless it is the current one (or force is set). While
    // an override is active the state is kept for when it ends.
    void SetSamplerState(const SamplerState& state, bool force = false);
    // A state starts or changes a temporary override; null ends it and puts
    // the texture's own state back.
    void SetSamplerOverride(const SamplerState* state);

    // Lets the driver discard every level's contents, where it can.
    void Invalidate();
    // Deletes the GL texture and clears the description; the object may be
    // created again.
    void Release();

    // Attach to the bound framebuffer (main context's owner thread).
    void AttachToFramebuffer(std::uint32_t index, std::uint32_t level, std::int32_t layer,
                             std::uint32_t face) const;
    void AttachDepth(bool withStencil) const;

    std::uint32_t GlName() const { return m_name; }
    std::uint32_t Target() const { return m_target; }
    const TextureDesc& Desc() const { return m_desc; }
    std::uint32_t Format() const { return m_desc.format; }
    std::uint32_t Width() const { return m_desc.width; }
    std::uint32_t Height() const { return static_cast<std::uint32_t>(m_desc.height); }
    std::uint32_t Samples() const { return m_desc.samples; }
    std::uint32_t MipCount() const { return m_mipCount; }
    const GpuResourceHeader& Header() const { return m_header; }
    const SamplerState& CurrentSampler() const { return m_sampler; }
    bool HasSamplerOverride() const { return m_overriding; }
    // The texture's own state while an override is active.
    const SamplerState& SavedSampler() const { return m_savedSampler; }

private:
    void MakeName(std::uint32_t target);
    bool Finish();
    void ApplySamplerState(const SamplerState& state, bool force);
    // Levels 1 up of one 2D image (or cube face) at target.
    void UploadChain(std::uint32_t target, TextureLevels levels, std::size_t totalBytes);
    void UploadRegionAt(std::uint32_t target, std::uint32_t level, std::int32_t x, std::int32_t y,
                        std::uint32_t width, std::uint32_t height, std::uint32_t format,
                        const void* data);
    // Update's upload; skipped when the texture has been released (or was
    // never made) by the time it runs.
    void UploadIfCreated(std::uint32_t level, std::int32_t x, std::int32_t y, std::uint32_t width,
                         std::uint32_t height, std::uint32_t format, const std::uint8_t* pixels);

    GpuResourceHeader m_header;
    std::uint32_t m_target = 0xFFFFFFFFu;  // until created
    TextureDesc m_desc;
    std::uint32_t m_mipCount = 0;
    std::uint32_t m_name = 0;
    SamplerState m_sampler;
    std::mutex m_mutex;
    bool m_overriding = false;
    SamplerState m_savedSampler;
    // Lets uploads queued for the main thread find out the texture has gone.
    std::shared_ptr<Texture*> m_self;
};

}  // namespace mrth::render
