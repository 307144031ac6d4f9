#pragma once
// The game view's camera: an orbit around a focus point that follows the
// local player, a free mode driven by keys, a mode scripted by the server,
// five shake channels and a pitch floor that follows the terrain. Advanced
// once a game cycle and placed once a drawn frame. Logic thread only.
//
// Positions are fine units (128 a tile) in the region, heights grow
// downwards, angles are 2048 a turn; the pitch stays within 128..383.

#include <array>
#include <cstdint>

#include "tarnwick/morvith3/world/camera/CameraWorld.h"

namespace mrth::tarnwick {

struct CameraShakeChannel {
    std::uint8_t enabled = 0;
    std::int32_t intensity = 0;
    std::int32_t amplitude = 0;
    std::int32_t speed = 0;
    std::int32_t phase = 0;
    friend bool operator==(const CameraShakeChannel&, const CameraShakeChannel&) = default;
};

struct CameraState {
    std::int32_t x = 0;
    std::int32_t height = 0;
    std::int32_t y = 0;
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    std::int32_t pitchBase = 0;
    std::int32_t yawBase = 0;
    std::int32_t pitchDelta = 0;
    std::int32_t yawDelta = 0;
    std::int32_t pitchVelocity = 0;
    std::int32_t yawVelocity = 0;
    std::int32_t lastPointerX = 0;
    std::int32_t lastPointerY = 0;
    std::int32_t focusX = 0;
    std::int32_t focusHeight = 0;
    std::int32_t focusY = 0;
    // Minimum pitch x 256.
    std::int32_t pitchFloor = 0;
    // 0 follows the local player, 1 free.
    std::int32_t mode = 0;
    std::int32_t focusHeightOffset = 50;
    std::int32_t freeSpeed = 12;
    std::int32_t slowFreeSpeed = 6;
    // x 16.
    std::int32_t freeCurrentSpeed = 0;
    std::int32_t freeDirection = 0;
    std::int32_t freeVertical = 0;
    std::uint8_t snapRequested = 0;
    // Distance scale in 1/256 at viewport heights 334 and 434.
    std::int16_t distanceScale334 = 256;
    std::int16_t distanceScale434 = 320;
    // The scripted block, cleared as a whole.
    std::uint8_t scriptedMoving = 0;
    std::uint8_t scripted = 0;
    std::int32_t positionTileX = 0;
    std::int32_t positionTileY = 0;
    std::int32_t positionHeight = 0;
    std::int32_t moveBaseSpeed = 0;
    std::int32_t movePerMille = 0;
    std::int32_t lookTileX = 0;
    std::int32_t lookTileY = 0;
    std::int32_t lookHeight = 0;
    std::int32_t angleBaseSpeed = 0;
    std::int32_t anglePerMille = 0;
    std::int32_t moveTargetX = 0;
    std::int32_t moveTargetHeight = 0;
    std::int32_t moveTargetY = 0;
    std::int32_t moveTargetPitch = 0;
    std::int32_t moveTargetYaw = 0;
    // Acting on x, height, y, yaw, pitch.
    std::array<CameraShakeChannel, 5> shakes{};
    friend bool operator==(const CameraState&, const CameraState&) = default;
};

// The camera of one drawn frame.
struct CameraView {
    std::int32_t x = 0;
    std::int32_t height = 0;
    std::int32_t y = 0;
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
};

class ViewCamera {
public:
    static constexpr std::int32_t MinPitch = 128;
    static constexpr std::int32_t MaxPitch = 383;
    static constexpr std::int32_t ShakeChannels = 5;
    // Game key codes.
    static constexpr std::int32_t KeyEscape = 13;
    static constexpr std::int32_t KeyW = 33;
    static constexpr std::int32_t KeyR = 35;
    static constexpr std::int32_t KeyA = 48;
    static constexpr std::int32_t KeyS = 49;
    static constexpr std::int32_t KeyD = 50;
    static constexpr std::int32_t KeyF = 51;
    static constexpr std::int32_t KeyShift = 81;
    static constexpr std::int32_t KeyLeft = 96;
    static constexpr std::int32_t KeyRight = 97;
    static constexpr std::int32_t KeyUp = 98;
    static constexpr std::int32_t KeyDown = 99;

    // world outlives the camera.
    explicit ViewCamera(CameraWorld& world) : m_world(&world) {}

    CameraState& state() { return m_state; }
    const CameraState& state() const { return m_state; }

    // The terrain height at a fine position of the region: 0 outside it,
    // the plane above on a bridge tile, bilinear between the corners.
    static std::int32_t tileHeightAt(std::int32_t x, std::int32_t y, std::int32_t plane);

    // Drawn angles between two cycles.
    std::int32_t getCameraPitch(float fraction) const;
    std::int32_t getCameraYaw(float fraction) const;
    std::int32_t scaleCameraDistance(std::int32_t value, std::int32_t viewportHeight) const;
    void placeOrbitCamera(std::int32_t focusX, std::int32_t focusHeight, std::int32_t focusY,
                          std::int32_t pitch, std::int32_t yaw, std::int32_t distance,
                          std::int32_t viewportHeight);
    // The pitch the orbit uses: at least the pitch shake's amplitude + 128
    // while that channel runs.
    std::int32_t orbitPitch(std::int32_t pitch) const;

    // One game cycle: the update, then the scripted step, then the shake
    // phases.
    void cycle();
    void updateCamera();
    void snapCameraToPlayer();
    void requestCameraSnap() {
        if (m_state.mode == 1) m_state.snapRequested = 1;
    }
    void stepCameraPosition(std::int32_t targetX, std::int32_t targetY, std::int32_t targetHeight);
    void stepCameraAngles(std::int32_t targetPitch, std::int32_t targetYaw);
    void moveCamera();
    void updateCameraLookAt();

    // Server commands.
    void setPosition(std::int32_t tileX, std::int32_t tileY, std::int32_t height,
                     std::int32_t baseSpeed, std::int32_t perMille);
    void setLookAt(std::int32_t tileX, std::int32_t tileY, std::int32_t height,
                   std::int32_t baseSpeed, std::int32_t perMille);
    void shake(std::int32_t channel, std::int32_t intensity, std::int32_t amplitude,
               std::int32_t speed);
    void reset();
    void release(std::int32_t moveBase, std::int32_t movePerMille, std::int32_t angleBase,
                 std::int32_t anglePerMille);
    void resetCameraShake();

    // The running shake channels applied to one frame's copy of the camera;
    // each draws once from the shared generator.
    void applyShake(CameraView& view) const;

private:
    void followPlayer();
    void moveFreely();
    void turn();
    void clearScripted();
    // The pitch and yaw toward the look-at point from the camera.
    void lookAtAngles(std::int32_t& pitch, std::int32_t& yaw) const;

    CameraWorld* m_world;
    CameraState m_state;
};

}  // namespace mrth::tarnwick
