#pragma once
// What the game view keeps between frames: the zoom settings and the
// letter-boxed view rectangle, the per-frame actor stamps of tile centres,
// the special-area flag, the loading overlay, the scene timing, the
// sky-colour and fog transitions and the overlays. Logic thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/scene/TimingRing.h"
#include "tarnwick/morvith3/world/Actor.h"
#include "tarnwick/morvith3/world/OverlaySpriteCache.h"

namespace mrth::tarnwick {

class SoftwareRenderContext;
class Sprite;

// One value moving linearly from one target to the next over a duration;
// times in milliseconds.
struct ScalarTransition {
    std::uint64_t start = 0;
    float from = 0.0f;
    std::uint64_t end = 0;
    float to = 0.0f;

    float valueAt(std::uint64_t now) const;
    // From the value now to the new one over duration (0: at once).
    void retarget(std::uint64_t now, float value, std::uint64_t duration);
};

// Four channels sharing one start and end.
struct ColourTransition {
    std::uint64_t start = 0;
    std::array<float, 4> from{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint64_t end = 0;
    std::array<float, 4> to{0.0f, 0.0f, 0.0f, 1.0f};

    std::array<float, 4> valueAt(std::uint64_t now) const;
    void retarget(std::uint64_t now, const std::array<float, 4>& value, std::uint64_t duration);
};

class SkyColourTransition {
public:
    static constexpr std::uint64_t DurationMs = 600;

    // Whether the colour at now differs from target in red, green or blue.
    bool differsFromCurrent(std::uint64_t now, const std::array<float, 4>& target) const;
    void setTarget(std::uint64_t now, const std::array<float, 4>& target) {
        m_colour.retarget(now, target, DurationMs);
    }
    // Sends the colour at now to the render context (when there is one).
    void apply(std::uint64_t now) const;
    std::array<float, 4> colourAt(std::uint64_t now) const { return m_colour.valueAt(now); }

    void setContext(SoftwareRenderContext* context) { m_context = context; }

    std::uint8_t enabled = 0;

private:
    SoftwareRenderContext* m_context = nullptr;
    ColourTransition m_colour;
};

class FogTransition {
public:
    static constexpr std::uint64_t DurationMs = 600;
    static constexpr float InitialStartDistance = 7.0f;
    static constexpr std::int32_t DistanceOffset = 10;

    FogTransition() { m_startDistance.to = InitialStartDistance; }

    void setStartDistance(std::uint64_t now, float distance) {
        m_startDistance.retarget(now, distance, DurationMs);
    }
    // The intensity that fades to 95 % over the draw distance.
    void setIntensityForDrawDistance(std::uint64_t now, std::int32_t drawDistance);
    void clearIntensity(std::uint64_t now) { m_intensity.retarget(now, 0.0f, DurationMs); }
    void apply(std::uint64_t now) const;

    float startDistanceAt(std::uint64_t now) const { return m_startDistance.valueAt(now); }
    float intensityAt(std::uint64_t now) const { return m_intensity.valueAt(now); }
    void setContext(SoftwareRenderContext* context) { m_context = context; }

private:
    SoftwareRenderContext* m_context = nullptr;
    ScalarTransition m_startDistance;
    ScalarTransition m_intensity;
};

// Where overlays of a thing sit, view-relative; -1 off screen.
struct EntityAnchors {
    std::int32_t topX = -1;
    std::int32_t topY = -1;
    std::int32_t middleX = -1;
    std::int32_t middleY = -1;
    std::int32_t bottomX = -1;
    std::int32_t bottomY = -1;
    bool valid = false;
};

// The overhead texts of one frame.
struct OverheadTexts {
    static constexpr std::int32_t Capacity = 50;
    std::int32_t count = 0;
    std::array<std::int32_t, Capacity> x{};
    std::array<std::int32_t, Capacity> y{};
    std::array<std::int32_t, Capacity> halfWidth{};
    std::array<std::int32_t, Capacity> lineHeight{};
    std::array<std::int32_t, Capacity> colour{};
    std::array<std::int32_t, Capacity> effect{};
    std::array<std::int32_t, Capacity> cycles{};
    std::array<std::string, Capacity> text;
};

class Archive;

// Image index of file 0 of the sprite archive's group; null while the file
// is missing or not yet available, or without such an image.
std::shared_ptr<const Sprite> loadNpcHeadIcon(Archive* sprites, std::int32_t group,
                                              std::int32_t index);

struct GameViewState {
    static constexpr std::int32_t Tiles = 104;

    // Zoom settings; the script operations that change them set these and
    // call setGameViewport.
    std::int16_t zoomAt334 = 256;
    std::int16_t zoomAt434 = 205;
    std::int16_t minZoom = 1;
    std::int16_t maxZoom = 32767;
    std::int16_t minAspect = 1;
    std::int16_t maxAspect = 32767;
    std::int32_t zoom = 1;
    std::int32_t viewX = 0;
    std::int32_t viewY = 0;
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    std::int32_t scaledZoom = 0;
    std::int32_t lastWindowWidth = 0;
    std::int32_t lastWindowHeight = 0;
    std::uint8_t sceneDrawingEnabled = 1;
    std::int32_t frameCounter = 0;
    // -1: no frame stamped the tile yet (frames count from 0, wrapping).
    std::vector<std::int32_t> actorStamps = std::vector<std::int32_t>(Tiles * Tiles, -1);
    std::vector<StackedActor> actorRecords =
        std::vector<StackedActor>(Tiles * Tiles, StackedActor{0, 0});
    std::uint8_t localPlayerShown = 1;
    std::int32_t specialArea = 0;
    std::uint8_t loadingOverlay = 1;
    TimingRing sceneTiming;
    // The last window size event; the view counts as being resized until
    // the events have settled.
    std::uint64_t lastSizeEventMs = 0;
    // Held by the client, settable, off by default.
    std::uint8_t skyColourLocked = 0;
    std::uint8_t fogEnabled = 0;
    std::uint8_t fogStartLocked = 0;
    std::uint8_t fogIntensityLocked = 0;
    SkyColourTransition sky;
    FogTransition fog;

    // Overlays.
    OverheadTexts overheads;
    // 0..4, set by the server.
    std::int32_t publicChatMode = 0;
    // Bit 0 friends, 1 friend channel, 2 everyone, 3 the local player.
    std::int32_t nameDisplayOptions = 0;
    // The hint-arrow sprites and the two head-icon sets; loaded with the
    // sprites.
    std::array<std::shared_ptr<const Sprite>, 2> hintSprites;
    std::vector<std::shared_ptr<const Sprite>> headIconsFirst;
    std::vector<std::shared_ptr<const Sprite>> headIconsSecond;
    OverlaySpriteCache npcHeadIcons;
    std::vector<std::int32_t> drawnAttachments;
};

}  // namespace mrth::tarnwick
