#pragma once
// The copy programs of a context that shares no objects: ten programs that
// copy a colour and/or depth texture into a render target by drawing the
// full-screen quad, with the quad's buffer and the program's vertex input.
// Made by the main context's state cache when it is set up, released when
// that context goes; used on the context's owner thread only.
//
// Also the storage copy set: four programs that write a texture's texels
// into a storage buffer, built at the same moment where the device has
// storage buffers (nothing in the client draws with them).

#include <array>
#include <cstdint>
#include <memory>

#include "hal/render/CopyShaderTexts.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/VertexInputBinding.h"
#include "hal/render/Viewport.h"

namespace mrth::render {

class GlStateCache;
class RenderTarget;
class ShaderProgram;
class Texture;

constexpr std::int32_t NoCopyDrawn = -1;

class TextureCopyShaders {
public:
    TextureCopyShaders();
    ~TextureCopyShaders();
    TextureCopyShaders(const TextureCopyShaders&) = delete;
    TextureCopyShaders& operator=(const TextureCopyShaders&) = delete;

    // Fills the quad buffer (registered with the main context) and builds
    // the programs the device supports, in table order. True when every
    // build succeeded; a failed program is only skipped by Copy.
    bool Create();
    // Programs released, the vertex input cleared, the quad buffer freed.
    void Release();

    // Draws a copy of colour and/or depth (either may be null) into target:
    // flags CopyColourBit and CopyDepthBit, the target's size (a larger
    // depth source downsamples) and the viewports of the draw. Returns the
    // program drawn with (CopyShaderIndex), or NoCopyDrawn when neither bit
    // is set or the chosen program does not exist.
    std::int32_t Copy(GlStateCache& state, Texture* colour, Texture* depth, RenderTarget* target,
                      std::uint32_t flags, std::uint32_t targetWidth, std::uint32_t targetHeight,
                      const Viewport* viewports, std::size_t viewportCount);

    ShaderProgram& Program(std::int32_t index) {
        return *m_programs[static_cast<std::size_t>(index)];
    }
    const GpuBuffer& QuadBuffer() const { return m_quad; }

private:
    GpuBuffer m_quad;
    std::array<std::unique_ptr<ShaderProgram>, CopyShaderCount> m_programs;
    VertexInputBinding m_input;
};

class StorageCopyShaders {
public:
    StorageCopyShaders();
    ~StorageCopyShaders();
    StorageCopyShaders(const StorageCopyShaders&) = delete;
    StorageCopyShaders& operator=(const StorageCopyShaders&) = delete;

    // Builds the quad buffer and the four programs once, where the device
    // has storage buffers; false without them or when a build failed.
    bool Create();
    void Release();
    bool Created() const { return m_created; }
    ShaderProgram& Program(std::int32_t index) {
        return *m_programs[static_cast<std::size_t>(index)];
    }

private:
    bool m_created = false;
    GpuBuffer m_quad;
    std::array<std::unique_ptr<ShaderProgram>, StorageCopyCount> m_programs;
    VertexInputBinding m_input;
};

}  // namespace mrth::render
