// Sub-image uploads: on the calling thread's context, and Update from any
// thread.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/ThreadRecord.h"
#include "hal/render/Formats.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/MainThreadPoster.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureBindScope.h"

namespace mrth::render {
namespace {

// Drivers of these classes corrupt concurrent uploads to one texture.
bool SerialisesUploads() {
    const RenderDevice* const device = GetRenderDevice();
    // Without a device the vendor counts as VendorOther, so uploads are not serialised.
    const std::int32_t vendor = device != nullptr ? device->VendorCode() : VendorOther;
    return vendor == VendorIntel || vendor == VendorQualcomm;
}

// The byte count passed to GL with a compressed upload. For formats 31 and 32 on a driver with the
// quirk, y = 8 and height = 16 give the size of 24 rows; otherwise it is the size of the region's
// own 16 rows. A negative y counts as 0.
std::size_t CompressedUploadBytes(std::uint32_t format, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    // Drivers with the ETC2 quirk count the size from row 0 of the texture.
    const bool etc2 = format == 31 || format == 32;
    const std::uint32_t rows = etc2 && CurrentDeviceCaps().etc2SubImageSizing
                                   ? static_cast<std::uint32_t>(std::max(y, 0)) + height
                                   : height;
    return GetImageByteSize(format, width, rows);
}

// The copy Update hands on: the region's bytes, padded with zeros to what
// the driver will read where that is more.
std::vector<std::uint8_t> CopyPixels(std::uint32_t format, std::int32_t y, std::uint32_t width,
                                     std::uint32_t height, const void* data) {
    const std::size_t bytes = GetImageByteSize(format, width, height);
    // Never less than the region's own bytes, so the memcpy below fits. With the quirk, y = 8 and
    // height = 16, the buffer holds 24 rows: the caller's 16 come first and the rest stay zero.
    const std::size_t read = IsBlockCompressedFormat(format)
                                 ? std::max(bytes, CompressedUploadBytes(format, y, width, height))
                                 : bytes;
    std::vector<std::uint8_t> copy(read, 0);
    // An empty region leaves the vector empty, and its data() may then be null, which memcpy must
    // not be given.
    if (bytes != 0) std::memcpy(copy.data(), data, bytes);
    return copy;
}

}  // namespace

// Does the work for UpdateRegion and UpdateFaceRegion. The texture is bound at m_target, while
// target names the image to write, so that one face can be updated with the whole texture bound.
// The data pointer goes to GL untouched: with a pixel unpack buffer bound it is an offset, not an
// address.
void Texture::UploadRegionAt(std::uint32_t target, std::uint32_t level, std::int32_t x,
                             std::int32_t y, std::uint32_t width, std::uint32_t height,
                             std::uint32_t format, const void* data) {
    // Built unlocked and locked only for the affected vendors. It is declared before the bind
    // scope, so the mutex is released after that scope has ended.
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (SerialisesUploads()) lock.lock();
    const TextureBindScope bind(m_target, m_name);
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    // A compressed upload names the internal format and states its byte size; an uncompressed one
    // gives pixel format and type, from which GL works out how much to read.
    if (info.blockCompressed) {
        gl.CompressedTexSubImage2D(
            target, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
            static_cast<GLsizei>(height), info.internalFormat,
            static_cast<GLsizei>(CompressedUploadBytes(format, y, width, height)), data);
    } else {
        gl.TexSubImage2D(target, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), info.pixelFormat, info.pixelType, data);
    }
}

void Texture::UpdateRegion(std::uint32_t level, std::int32_t x, std::int32_t y, std::uint32_t width,
                           std::uint32_t height, std::uint32_t format, const void* data) {
    UploadRegionAt(m_target, level, x, y, width, height, format, data);
}

void Texture::UpdateFaceRegion(std::uint32_t faceTarget, std::uint32_t level, std::int32_t x,
                               std::int32_t y, std::uint32_t width, std::uint32_t height,
                               std::uint32_t format, const void* data) {
    UploadRegionAt(faceTarget, level, x, y, width, height, format, data);
}

// Writes layers 0 to layers - 1 from the origin in a single call, so data must hold the layers one
// after another.
void Texture::UpdateArrayRegion(std::uint32_t level, std::uint32_t width, std::uint32_t height,
                                std::uint32_t layers, std::uint32_t format, const void* data) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (SerialisesUploads()) lock.lock();
    const TextureBindScope bind(m_target, m_name);
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    if (info.blockCompressed) {
        // Since y is 0, the quirk adds no rows: the size is that of one layer times the number of
        // layers.
        const std::size_t bytes = CompressedUploadBytes(format, 0, width, height) * layers;
        gl.CompressedTexSubImage3D(m_target, static_cast<GLint>(level), 0, 0, 0,
                                   static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                                   static_cast<GLsizei>(layers), info.internalFormat,
                                   static_cast<GLsizei>(bytes), data);
    } else {
        gl.TexSubImage3D(m_target, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), static_cast<GLsizei>(layers),
                         info.pixelFormat, info.pixelType, data);
    }
}

// The check is made when the upload runs, not when it is requested, because a recorded or posted
// update may run long after Update has returned.
void Texture::UploadIfCreated(std::uint32_t level, std::int32_t x, std::int32_t y,
                              std::uint32_t width, std::uint32_t height, std::uint32_t format,
                              const std::uint8_t* pixels) {
    // Released (or never made) meanwhile: nothing to upload into.
    if (m_name == 0 || m_desc.width == 0) return;
    UpdateRegion(level, x, y, width, height, format, pixels);
}

// Picks a route by thread and state, and the order of the tests matters: a bound unpack buffer
// first, then recording on the main thread, an immediate upload there, a direct upload from
// another thread, and last a post to the main thread. Textures with a target other than
// GL_TEXTURE_2D are ignored.
void Texture::Update(std::uint32_t level, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height, std::uint32_t format, const void* data) {
    if (m_target != GL_TEXTURE_2D) return;
    const RenderDevice* const device = GetRenderDevice();
    const bool renderThread = device != nullptr && device->IsRenderThread();
    // The render thread counts as having a context; another thread needs one of its own. Without a
    // device this is false.
    const bool ownContext =
        renderThread || (device != nullptr && device->ThreadContext() != nullptr);
    const DeviceCapabilities& caps = CurrentDeviceCaps();

    // Must come before the null test, since offset 0 into a bound buffer looks like a null
    // pointer. The query itself needs a current context, hence ownContext.
    if (caps.pixelBufferObjects && ownContext) {
        GLint unpackBuffer = 0;
        gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        if (unpackBuffer != 0) {
            // data is an offset into the bound buffer, read by GL now.
            UpdateRegion(level, x, y, width, height, format, data);
            return;
        }
    }
    if (data == nullptr) return;

    ImmediateRenderContext* const main = device != nullptr ? device->MainContext() : nullptr;
    if (IsMainThread() && main != nullptr && main->IsRecording()) {
        // Replayed by the render thread with a copy of the pixels, while
        // the texture still exists then.
        std::weak_ptr<Texture*> self = m_self;
        // The command owns its pixels, because the caller may free data once Update returns. It
        // holds the texture only weakly, so a pending command does not keep it alive, and a
        // texture that has gone or is not ready is skipped.
        main->RunOrRecord([self = std::move(self),
                           copy = CopyPixels(format, y, width, height, data), level, x, y, width,
                           height, format](ImmediateRenderContext& context) {
            const std::shared_ptr<Texture*> texture = self.lock();
            if (texture == nullptr || !context.IsResourceReady(*texture)) return;
            (*texture)->UploadIfCreated(level, x, y, width, height, format, copy.data());
        });
        return;
    }
    if (IsMainThread()) {
        // The command runs at once on the main thread's context, which reads
        // the pixels before the call returns: no copy, unless the driver
        // reads past the region's bytes, which then come from a zero-padded
        // copy in a buffer the main thread reuses.
        const std::size_t bytes = GetImageByteSize(format, width, height);
        // At y = 0 both sizes agree even with the quirk, so the caller's pointer is used directly;
        // a larger y can make the driver read further.
        const std::size_t read =
            IsBlockCompressedFormat(format)
                ? std::max(bytes, CompressedUploadBytes(format, y, width, height))
                : bytes;
        if (read == bytes) {
            UploadIfCreated(level, x, y, width, height, format,
                            static_cast<const std::uint8_t*>(data));
            return;
        }
        thread_local std::vector<std::uint8_t> scratch;
        if (scratch.size() < read) scratch.resize(read);
        if (bytes != 0) std::memcpy(scratch.data(), data, bytes);
        // The buffer only grows and keeps the bytes of earlier uploads, so the tail has to be
        // cleared each time.
        std::fill(scratch.begin() + static_cast<std::ptrdiff_t>(bytes),
                  scratch.begin() + static_cast<std::ptrdiff_t>(read), std::uint8_t{0});
        UploadIfCreated(level, x, y, width, height, format, scratch.data());
        return;
    }
    if (renderThread || caps.workerTextureUploads) {
        UpdateRegion(level, x, y, width, height, format, data);
        return;
    }

    // Shared, since the posted command and the fallback below both read these pixels.
    auto copy =
        std::make_shared<std::vector<std::uint8_t>>(CopyPixels(format, y, width, height, data));
    std::weak_ptr<Texture*> self = m_self;
    // When the post is refused and the thread has no context either, the update is dropped.
    const bool queued =
        PostToMainThread([self = std::move(self), copy, level, x, y, width, height, format] {
            if (const std::shared_ptr<Texture*> texture = self.lock()) {
                (*texture)->UploadIfCreated(level, x, y, width, height, format, copy->data());
            }
        });
    // Without a main-thread queue only a thread with a context can upload.
    if (!queued && ownContext) UpdateRegion(level, x, y, width, height, format, copy->data());
}

}  // namespace mrth::render
