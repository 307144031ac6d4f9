#pragma once
// A frame of the game view as the program draws it on the GPU: recorded by
// the GPU-recording rasteriser, model and scene renderers on a drawing
// thread, handed over by the frame presenter and drawn by the main thread.

#include <functional>
#include <memory>
#include <string>

#include "cachebuilder/InMemoryArchive.h"
#include "hal/render/ImmediateRenderContext.h"
#include "rendertest/PngWriter.h"

namespace mrth::tarnwick {
class FramePresenter;
class GpuRenderer;
class TextureProvider;
}  // namespace mrth::tarnwick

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

// A card's GPU-recording renderer behind a frame presenter: its resources
// made and the drawing palette set while this lives.
class CardRenderer {
public:
    explicit CardRenderer(tarnwick::FramePresenter& presenter);
    ~CardRenderer();
    CardRenderer(const CardRenderer&) = delete;
    CardRenderer& operator=(const CardRenderer&) = delete;

    tarnwick::GpuRenderer& renderer() { return *m_renderer; }

    // Main thread, with the device's main context current: runs record on a
    // drawing thread, which meets this thread at the presenter's barrier,
    // draws the handed-over frame and reads it back (width x height, rows
    // top to bottom) before presenting it. False, with the reason in error,
    // when the main context began no frame; record runs either way.
    [[nodiscard]] bool RecordAndShow(render::ImmediateRenderContext& main, int width, int height,
                                     const std::function<void()>& record, RgbaImage& shown,
                                     std::string& error);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    tarnwick::GpuRenderer* m_renderer = nullptr;
    tarnwick::FramePresenter& m_presenter;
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
