#pragma once
// A whole frame of the game view as the program draws it: a harness client
// holding the builder's sample region, players, NPCs, a projectile and a
// spot animation draws one frame with Client::drawScene on a drawing thread
// (the scene recorded for the GPU, the overlays painted on the canvas), and
// the main thread draws the handed-over frame on the GPU.

#include <memory>
#include <string>

#include "cachebuilder/ConfigArchive.h"
#include "hal/render/ImmediateRenderContext.h"
#include "rendertest/PngWriter.h"

namespace mrth::tarnwick {
class Font;
class PlayerAppearance;
}  // namespace mrth::tarnwick

namespace mrth::test {

// The builder's sample definitions and models as the client's config and
// models archives hold them, installed for the loaders of identity kits,
// NPCs, spot animations and sequences while this lives.
class SampleActorArchives {
public:
    SampleActorArchives();
    ~SampleActorArchives();
    SampleActorArchives(const SampleActorArchives&) = delete;
    SampleActorArchives& operator=(const SampleActorArchives&) = delete;

private:
    InMemoryConfigArchive m_config;
    InMemoryConfigArchive m_models;
};

// A player's look of the sample identity kits (hair and torso).
std::shared_ptr<tarnwick::PlayerAppearance> SampleAppearance();

// The project font (the builder's font 0), for overheads, names and
// hitsplats.
std::shared_ptr<const tarnwick::Font> SampleOverlayFont();

// The card's window and view are GameViewCardSide square.
inline constexpr int GameViewCardSide = 320;

// Main thread, with the device's main context on a window of the card's
// size: records the frame on a drawing thread, draws it here and
// reads back the drawn frame (rows top to bottom) before presenting it.
// False with the reason in error.
[[nodiscard]] bool DrawGameViewCard(render::ImmediateRenderContext& main, RgbaImage& shown,
                                    std::string& error);

}  // namespace mrth::test
