#pragma once
// A frame of the game view as the program draws it on the GPU: recorded by
// the GPU-recording rasteriser, model and scene renderers on a drawing
// thread, handed over by the frame presenter and drawn by the main thread.

#include <memory>
#include <string>

#include "cachebuilder/InMemoryArchive.h"
#include "hal/render/ImmediateRenderContext.h"
#include "rendertest/PngWriter.h"

namespace mrth::tarnwick {
class TextureProvider;
}

namespace mrth::test {

// The builder's sample textures in a provider published as the process's
// texture source while this lives, with the archives it reads.
class SampleTextureSource {
public:
    SampleTextureSource();
    ~SampleTextureSource();
    SampleTextureSource(const SampleTextureSource&) = delete;
    SampleTextureSource& operator=(const SampleTextureSource&) = delete;

private:
    InMemoryArchive m_textures;
    InMemoryArchive m_sprites;
    std::shared_ptr<tarnwick::TextureProvider> m_provider;
};

// The card's window and view are GpuFrameCardSide square.
inline constexpr int GpuFrameCardSide = 160;

// Main thread, with the device's main context on a window of the card's
// size: records the card on a drawing thread, draws it here and reads back
// the drawn frame (rows top to bottom) before presenting it. False with the
// reason in error.
[[nodiscard]] bool DrawGpuFrameCard(render::ImmediateRenderContext& main, RgbaImage& shown,
                                    std::string& error);

}  // namespace mrth::test
