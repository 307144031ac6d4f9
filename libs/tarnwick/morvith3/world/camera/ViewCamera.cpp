/*
 * Moves the game camera once a cycle and places it around a focus point. cycle() first lets
 * updateCamera() shift the focus, by following the player or by keys, and turn the orbit angles;
 * then it takes one scripted step if a script holds the camera, and last it advances the shake
 * phases. placeOrbitCamera() turns focus, angles and distance into a position, written to the live
 * camera or, under a script, to the target that moveCamera() glides to after release(). All of
 * this shares m_state, while applyShake() changes just the view it is handed and draws from the
 * shared random generator.
 */
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

// In fine units, a little under four tiles. A gap of exactly 500 still glides.
constexpr std::int32_t FocusJumpDistance = 500;
// The floor is a pitch x 256, so these bounds are MinPitch and MaxPitch: 128 x 256 = 32768 and 383
// x 256 = 98048.
constexpr std::int32_t PitchFloorMin = 32768;
constexpr std::int32_t PitchFloorMax = 98048;
constexpr std::int32_t FreeCameraReportCycles = 50;

// The mask wraps negative and oversized angles into the table, so callers may pass plain
// differences. Results are scaled by 65536, which callers take out again with >> 16 or / 65536.
std::int32_t CameraSine(std::int32_t angle) {
    return TrigTables::Instance().sine()[angle & TrigAngleMask];
}
std::int32_t CameraCosine(std::int32_t angle) {
    return TrigTables::Instance().cosine()[angle & TrigAngleMask];
}

// Halves away from zero.
std::int32_t DragVelocity(double value) {
    // The cast truncates toward zero, so the half must carry the sign of the value: 4.5 becomes 5
    // and -7.5 becomes -8.
    return static_cast<std::int32_t>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// One step of value toward target by the scaled gap plus the base, never
// past it.
void StepCameraValue(std::int32_t& value, std::int32_t target, std::int32_t perMille,
                     std::int32_t base) {
    if (value < target) {
        // The 64-bit gap keeps the product from overflowing. The base keeps a small gap closing
        // once its scaled part truncates to 0. From 0 toward 704 at 99 per mille and base 2 the
        // step is 69 + 2 = 71.
        const std::int64_t step = (std::int64_t{target} - value) * perMille / 1000 + base;
        value = static_cast<std::int32_t>(std::min<std::int64_t>(value + step, target));
    } else if (value > target) {
        const std::int64_t step = (std::int64_t{value} - target) * perMille / 1000 + base;
        value = static_cast<std::int32_t>(std::max<std::int64_t>(value - step, target));
    }
}

// Takes the difference of two angles in 0..2047 and returns the short way round: 10 - 2040 = -2030
// becomes 18. It corrects by one turn at most, so both angles must already be wrapped.
std::int32_t YawDifference(std::int32_t difference) {
    if (difference > 1024) return difference - 2048;
    if (difference < -1024) return difference + 2048;
    return difference;
}

}  // namespace

std::int32_t ViewCamera::tileHeightAt(std::int32_t x, std::int32_t y, std::int32_t plane) {
    return getTileHeightAt(x, y, plane);
}

std::int32_t ViewCamera::getCameraPitch(float fraction) const {
    // turn() adds pitchDelta to pitchBase in the next cycle, so fraction 1 meets the value the
    // next cycle starts from. The sum can leave the range before turn() clamps it: 380 + 10 gives
    // 390, drawn as 383.
    const auto pitch = static_cast<std::int32_t>(static_cast<float>(m_state.pitchBase) +
                                                 static_cast<float>(m_state.pitchDelta) * fraction);
    return std::clamp(pitch, MinPitch, MaxPitch);
}

std::int32_t ViewCamera::getCameraYaw(float fraction) const {
    const auto yaw = static_cast<std::int32_t>(static_cast<float>(m_state.yawBase) +
                                               static_cast<float>(m_state.yawDelta) * fraction);
    // A base near 0 with a negative delta goes below 0 here, and the mask brings it back into
    // 0..2047.
    return yaw & TrigAngleMask;
}

std::int32_t ViewCamera::scaleCameraDistance(std::int32_t value,
                                             std::int32_t viewportHeight) const {
    // Blends the two scales linearly between heights 334 and 434 and holds the end values outside
    // them. With the defaults, height 384 gives t = 50 and scale 256 + 64 x 50 / 100 = 288, so a
    // distance of 1200 becomes 1350.
    const std::int64_t t = std::clamp<std::int64_t>(std::int64_t{viewportHeight} - 334, 0, 100);
    const std::int64_t scale =
        m_state.distanceScale334 + (m_state.distanceScale434 - m_state.distanceScale334) * t / 100;
    return static_cast<std::int32_t>(std::int64_t{value} * scale / 256);
}

void ViewCamera::placeOrbitCamera(std::int32_t focusX, std::int32_t focusHeight,
                                  std::int32_t focusY, std::int32_t pitch, std::int32_t yaw,
                                  std::int32_t distance, std::int32_t viewportHeight) {
    // r starts as the whole distance. Pitch splits it into a height part and a horizontal part,
    // then yaw splits the horizontal part into x and y, so each sine line must read r before the
    // cosine line shrinks it.
    std::int64_t r = scaleCameraDistance(distance, viewportHeight);
    std::int64_t dz = 0;
    const std::int32_t pitchAngle = -pitch & TrigAngleMask;
    if (pitchAngle != 0) {
        // For a pitch in 128..383 the negated angle has a negative sine, so dz is positive.
        // Subtracting it from the focus height raises the camera, since heights grow downwards.
        dz = (-(CameraSine(pitchAngle) * r)) >> 16;
        r = (CameraCosine(pitchAngle) * r) >> 16;
    }
    std::int64_t dx = 0;
    const std::int32_t yawAngle = -yaw & TrigAngleMask;
    if (yawAngle != 0) {
        // At yaw 0 this is skipped and the camera stands at a smaller y than the focus, looking
        // along growing y.
        dx = (CameraSine(yawAngle) * r) >> 16;
        r = (CameraCosine(yawAngle) * r) >> 16;
    }
    const auto x = static_cast<std::int32_t>(focusX - dx);
    const auto height = static_cast<std::int32_t>(focusHeight - dz);
    const auto y = static_cast<std::int32_t>(focusY - r);
    // A script owns the live camera, so the orbit only refreshes the target. After release() the
    // glide then heads for where the orbit is now, not where it was when the script began.
    if (m_state.scripted != 0) {
        m_state.moveTargetX = x;
        m_state.moveTargetHeight = height;
        m_state.moveTargetY = y;
        m_state.moveTargetPitch = pitch;
        m_state.moveTargetYaw = yaw;
    } else {
        m_state.x = x;
        m_state.height = height;
        m_state.y = y;
        m_state.pitch = pitch;
        m_state.yaw = yaw;
    }
    // From here on only the free camera's position report is handled: at report level 2 or more,
    // in cycles divisible by 50.
    if (m_state.mode != 1 || m_world->freeCameraReportLevel() < 2 ||
        m_world->gameCycle() % FreeCameraReportCycles != 0) {
        return;
    }
    CameraWorld::Player player;
    if (!m_world->localPlayer(player)) return;
    const std::int32_t tileX = m_state.focusX >> 7;
    const std::int32_t tileY = m_state.focusY >> 7;
    // The shift binds tighter than ==, so this compares tiles, and nothing is sent while the focus
    // shares the player's tile.
    if (tileX == player.fineX >> 7 && tileY == player.fineY >> 7) return;
    m_world->sendTilePosition(tileX + m_world->regionBaseX(), tileY + m_world->regionBaseY(),
                              m_world->plane(), 1);
}

// The sine part of the pitch shake swings down by its amplitude, and this leaves room for that
// above MinPitch. Amplitude 20 lifts a pitch of 130 to 148, whose trough is 128.
std::int32_t ViewCamera::orbitPitch(std::int32_t pitch) const {
    const CameraShakeChannel& channel = m_state.shakes[4];
    if (channel.enabled == 0) return pitch;
    return std::max(pitch, channel.amplitude + MinPitch);
}

void ViewCamera::cycle() {
    updateCamera();
    // release() leaves scripted set, so scriptedMoving has to be tested first; otherwise the
    // camera would keep to the scripted point and never glide back.
    if (m_state.scriptedMoving != 0) {
        moveCamera();
    } else if (m_state.scripted != 0) {
        updateCameraLookAt();
    }
    // Disabled channels count too, which does no harm because shake() restarts the phase at 0.
    for (CameraShakeChannel& channel : m_state.shakes) ++channel.phase;
}

void ViewCamera::updateCamera() {
    if (m_state.mode == 0) {
        followPlayer();
    } else if (m_state.mode == 1) {
        moveFreely();
    }
    // Runs in both modes and also under a script, so the orbit angles keep following the input
    // meanwhile.
    turn();
}

// Glides the focus to the player, then derives the pitch floor from the terrain around the focus.
// Without a local player the whole state stays as it was.
void ViewCamera::followPlayer() {
    CameraWorld::Player player;
    if (!m_world->localPlayer(player)) return;
    CameraState& s = m_state;
    const std::int64_t gapX = std::int64_t{s.focusX} - player.fineX;
    const std::int64_t gapY = std::int64_t{s.focusY} - player.fineY;
    if (gapX < -FocusJumpDistance || gapX > FocusJumpDistance || gapY < -FocusJumpDistance ||
        gapY > FocusJumpDistance) {
        s.focusX = player.fineX;
        s.focusY = player.fineY;
    } else {
        // The division truncates toward zero, so a gap of 160 closes by 10 while a gap of 15 or
        // less stays open.
        if (s.focusX != player.fineX) s.focusX += (player.fineX - s.focusX) / 16;
        if (s.focusY != player.fineY) s.focusY += (player.fineY - s.focusY) / 16;
    }
    const std::int32_t plane = m_world->plane();
    const std::int32_t ground = tileHeightAt(s.focusX, s.focusY, plane);
    const std::int32_t tileX = s.focusX >> 7;
    const std::int32_t tileY = s.focusY >> 7;
    std::int64_t lift = 0;
    // Four tiles to each side must stay within tiles 0..103. Nearer the edge lift stays 0 and the
    // floor drifts toward its minimum.
    if (tileX >= 4 && tileX <= 99 && tileY >= 4 && tileY <= 99 && plane >= 0 && plane <= 3) {
        for (std::int32_t x = tileX - 4; x <= tileX + 4; ++x) {
            for (std::int32_t y = tileY - 4; y <= tileY + 4; ++y) {
                // The bridge flag is read from plane 1 whatever the current plane. Plane 3 has
                // none above it, so it reads its own heights.
                const std::int32_t level = plane < 3 && isBridge(1, x, y) ? plane + 1 : plane;
                // Higher ground has the smaller number, so ground minus tile height is the rise
                // above the focus. Starting from 0 ignores dips.
                lift =
                    std::max<std::int64_t>(lift, std::int64_t{ground} - getTileHeight(level, x, y));
            }
        }
    }
    // A rise of 400 gives 76800, a pitch of 300 x 256. Rises up to 170 stay at the minimum and
    // rises from 511 reach the maximum.
    const auto target = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(lift * 192, PitchFloorMin, PitchFloorMax));
    // The floor rises by a 24th of the gap but sinks by only an 80th, so it lifts quickly at a
    // hill and settles slowly after it.
    if (target > s.pitchFloor) {
        s.pitchFloor += (target - s.pitchFloor) / 24;
    } else if (target < s.pitchFloor) {
        s.pitchFloor += (target - s.pitchFloor) / 80;
    }
    // Taken under the player, not under the gliding focus. Subtracting the offset puts the focus
    // above the ground.
    s.focusHeight = tileHeightAt(player.fineX, player.fineY, plane) - s.focusHeightOffset;
}

void ViewCamera::moveFreely() {
    CameraState& s = m_state;
    // Comes before the keys so that movement in the same cycle starts from the snapped position.
    snapCameraToPlayer();
    const bool up = m_world->keyHeld(KeyW);
    const bool down = !up && m_world->keyHeld(KeyS);
    // Angles relative to the view: 0 ahead, 512 for D, 1024 back, 1536 for A, with diagonals
    // between and -1 for no horizontal key. W wins over S, and A over D.
    std::int32_t direction = up ? 0 : down ? 1024 : -1;
    if (m_world->keyHeld(KeyA)) {
        direction = up ? 1792 : down ? 1280 : 1536;
    } else if (m_world->keyHeld(KeyD)) {
        direction = up ? 256 : down ? 768 : 512;
    }
    const std::int32_t vertical = m_world->keyHeld(KeyR) ? -1 : m_world->keyHeld(KeyF) ? 1 : 0;
    std::int32_t target = 0;
    // With no key held the target is 0 but direction and vertical keep their last values, so the
    // camera coasts on while it slows down.
    if (direction != -1 || vertical != 0) {
        target = (m_world->keyHeld(KeyShift) ? s.slowFreeSpeed : s.freeSpeed) * 16;
        s.freeDirection = direction;
        s.freeVertical = vertical;
    }
    // Speeds are x 16: 12 gives a target of 192, reached in steps of 24. Slowing keeps nine tenths
    // a cycle, and truncation brings it to exactly 0 in the end.
    if (s.freeCurrentSpeed < target) {
        s.freeCurrentSpeed = std::min(s.freeCurrentSpeed + target / 8, target);
    } else if (s.freeCurrentSpeed > target) {
        s.freeCurrentSpeed = static_cast<std::int32_t>(std::int64_t{s.freeCurrentSpeed} * 9 / 10);
    }
    if (s.freeCurrentSpeed < 1) {
        s.freeDirection = -1;
        s.freeVertical = -1;
    } else {
        // Whole units only, so a stored speed below 16 no longer moves the focus.
        const std::int64_t speed = s.freeCurrentSpeed / 16;
        if (s.freeDirection >= 0) {
            // Subtracting the yaw turns the key direction into a map direction, so W moves the way
            // the camera looks.
            const std::int32_t angle = (s.freeDirection - s.yaw) & TrigAngleMask;
            s.focusX += static_cast<std::int32_t>(speed * CameraSine(angle) / 65536);
            s.focusY += static_cast<std::int32_t>(speed * CameraCosine(angle) / 65536);
        }
        if (s.freeVertical != 0) {
            s.focusHeight += static_cast<std::int32_t>(s.freeVertical * speed);
            // Heights grow downwards: the focus never goes below height 0.
            if (s.focusHeight > 0) s.focusHeight = 0;
        }
    }
    // Checked last, so this cycle's movement still counts and following starts with the next
    // cycle.
    if (m_world->keyHeld(KeyEscape)) {
        m_world->sendFreeCameraExit();
        s.mode = 0;
    }
}

// Turns pointer drag or arrow keys into velocities and those into this cycle's deltas, which
// getCameraPitch() and getCameraYaw() interpolate.
void ViewCamera::turn() {
    CameraState& s = m_state;
    if (m_world->draggingCamera()) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        m_world->activePointer(x, y);
        const double k = m_world->cameraSensitivity();
        s.pitchVelocity = DragVelocity(k * (std::int64_t{y} - s.lastPointerY));
        s.yawVelocity = DragVelocity(k * (std::int64_t{s.lastPointerX} - x));
        // The remembered pointer covers half the way each cycle, so a quick drag is spread over
        // several: from 100 to a pointer resting at 110 it goes 105, 107, 108, 109, 110. A gap of
        // one is taken whole, because the truncated mean of 109 and 110 would stay at 109 and keep
        // turning the camera.
        const auto follow = [](std::int32_t& remembered, std::int32_t now) {
            const std::int64_t moved = std::int64_t{now} - remembered;
            remembered = moved == 1 || moved == -1
                             ? now
                             : static_cast<std::int32_t>((std::int64_t{remembered} + now) / 2);
        };
        follow(s.lastPointerX, x);
        follow(s.lastPointerY, y);
    } else {
        const std::int32_t v = s.yawVelocity;
        // Each cycle nears a steady speed: 0, -18, -22, then -23, where the truncated step is 0.
        // The right key mirrors this, and the pitch keys use 36 and settle at 11.
        if (m_world->keyHeld(KeyLeft)) {
            s.yawVelocity = v - (3 * v + 72) / 4;
        } else if (m_world->keyHeld(KeyRight)) {
            s.yawVelocity = v + (72 - 3 * v) / 4;
        } else {
            s.yawVelocity = v / 2;
        }
        const std::int32_t p = s.pitchVelocity;
        if (m_world->keyHeld(KeyUp)) {
            s.pitchVelocity = p + (36 - 3 * p) / 4;
        } else if (m_world->keyHeld(KeyDown)) {
            s.pitchVelocity = p - (3 * p + 36) / 4;
        } else {
            s.pitchVelocity = p / 2;
        }
        // Keeps the remembered pointer current while not dragging, so the next drag does not start
        // with a jump from an old position.
        m_world->firstPointer(s.lastPointerX, s.lastPointerY);
    }
    // The old delta must go into the base before the new one replaces it, or the drawn angle would
    // jump between cycles.
    s.yawBase = (s.yawBase + s.yawDelta) & TrigAngleMask;
    s.yawDelta = s.yawVelocity / 2;
    s.pitchBase += s.pitchDelta;
    s.pitchDelta = s.pitchVelocity / 2;
    s.pitchBase = std::clamp(s.pitchBase, MinPitch, MaxPitch);
}

void ViewCamera::snapCameraToPlayer() {
    CameraState& s = m_state;
    if (s.snapRequested == 0) return;
    CameraWorld::Player player;
    if (!m_world->localPlayer(player)) return;
    // The request stays pending until the player's path tile lies inside the region.
    if (player.pathX < 0 || player.pathX >= RegionTiles || player.pathY < 0 ||
        player.pathY >= RegionTiles) {
        return;
    }
    s.focusX = player.fineX;
    // The smaller height is the higher one, so a focus already above the player's level keeps its
    // height: -300 stays when the ground gives -50.
    s.focusHeight =
        std::min(s.focusHeight,
                 tileHeightAt(player.fineX, player.fineY, m_world->plane()) - s.focusHeightOffset);
    s.focusY = player.fineY;
    s.snapRequested = 0;
}

// Each axis closes its own gap, so a glide with unequal gaps need not run in a straight line.
void ViewCamera::stepCameraPosition(std::int32_t targetX, std::int32_t targetY,
                                    std::int32_t targetHeight) {
    CameraState& s = m_state;
    StepCameraValue(s.x, targetX, s.movePerMille, s.moveBaseSpeed);
    StepCameraValue(s.height, targetHeight, s.movePerMille, s.moveBaseSpeed);
    StepCameraValue(s.y, targetY, s.movePerMille, s.moveBaseSpeed);
}

void ViewCamera::stepCameraAngles(std::int32_t targetPitch, std::int32_t targetYaw) {
    CameraState& s = m_state;
    // Clamping the target lets an out-of-range pitch settle on the bound: from 200 toward 500 the
    // gap is 183, up to 383.
    StepCameraValue(s.pitch, std::clamp(targetPitch, MinPitch, MaxPitch), s.anglePerMille,
                    s.angleBaseSpeed);
    const std::int32_t difference = YawDifference(targetYaw - s.yaw);
    // The scaled step carries the sign of the difference, so only the base needs adding or
    // subtracting below.
    const std::int64_t step = std::int64_t{difference} * s.anglePerMille / 1000;
    if (difference > 0) {
        s.yaw = static_cast<std::int32_t>((s.yaw + step + s.angleBaseSpeed) & TrigAngleMask);
    } else if (difference < 0) {
        s.yaw = static_cast<std::int32_t>((s.yaw + step - s.angleBaseSpeed) & TrigAngleMask);
    }
    const std::int32_t after = YawDifference(targetYaw - s.yaw);
    // Past the target (or on it): settle there.
    if ((difference > 0 && after < 0) || (difference < 0 && after > 0) || s.yaw == targetYaw)
        s.yaw = targetYaw;
}

void ViewCamera::moveCamera() {
    CameraState& s = m_state;
    stepCameraPosition(s.moveTargetX, s.moveTargetY, s.moveTargetHeight);
    stepCameraAngles(s.moveTargetPitch, s.moveTargetYaw);
    // Compares exactly, which works because the steps land on their targets. The pitch target must
    // lie in 128..383, since the step clamps it and could not match it otherwise.
    if (s.x == s.moveTargetX && s.height == s.moveTargetHeight && s.y == s.moveTargetY &&
        s.pitch == s.moveTargetPitch && s.yaw == s.moveTargetYaw) {
        clearScripted();
    }
}

void ViewCamera::lookAtAngles(std::int32_t& pitch, std::int32_t& yaw) const {
    const CameraState& s = m_state;
    // The centre of the tile: tile 3 gives 3 x 128 + 64 = 448.
    const std::int32_t lookX = s.lookTileX * 128 + 64;
    const std::int32_t lookY = s.lookTileY * 128 + 64;
    const double lx = static_cast<double>(lookX) - s.x;
    const double ly = static_cast<double>(lookY) - s.y;
    // Positive when the point lies below the camera, which gives a downward pitch. lookHeight
    // raises the point above the ground.
    const double dh =
        static_cast<double>(tileHeightAt(lookX, lookY, m_world->plane())) - s.height - s.lookHeight;
    const double distance = std::trunc(std::sqrt(lx * lx + ly * ly));
    // A point above the camera gives a negative angle that the mask wraps, -100 to 1948, so both
    // callers bring the result into the pitch range.
    pitch = static_cast<std::int32_t>(std::atan2(dh, distance) * Projectile::AngleUnitsPerRadian) &
            TrigAngleMask;
    // Measured from growing y and negated, since yaw grows toward falling x, matching
    // placeOrbitCamera().
    yaw = static_cast<std::int32_t>(std::atan2(lx, ly) * -Projectile::AngleUnitsPerRadian) &
          TrigAngleMask;
}

// Steps toward the scripted position first and aims from there. It does not end the script; that
// takes reset(), or release() and a finished glide.
void ViewCamera::updateCameraLookAt() {
    CameraState& s = m_state;
    const std::int32_t x = s.positionTileX * 128 + 64;
    const std::int32_t y = s.positionTileY * 128 + 64;
    stepCameraPosition(x, y, tileHeightAt(x, y, m_world->plane()) - s.positionHeight);
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    lookAtAngles(pitch, yaw);
    stepCameraAngles(pitch, yaw);
}

void ViewCamera::setPosition(std::int32_t tileX, std::int32_t tileY, std::int32_t height,
                             std::int32_t baseSpeed, std::int32_t perMille) {
    CameraState& s = m_state;
    s.scripted = 1;
    // Cancels a glide back that is still running, so a new command takes the camera again.
    s.scriptedMoving = 0;
    s.positionTileX = tileX;
    s.positionTileY = tileY;
    s.positionHeight = height;
    s.moveBaseSpeed = baseSpeed;
    s.movePerMille = perMille;
    // From 100 per mille the camera jumps at once, so the fastest glide closes 99 thousandths of
    // the gap plus the base each cycle.
    if (perMille >= 100) {
        s.x = tileX * 128 + 64;
        s.y = tileY * 128 + 64;
        s.height = tileHeightAt(s.x, s.y, m_world->plane()) - height;
    }
}

void ViewCamera::setLookAt(std::int32_t tileX, std::int32_t tileY, std::int32_t height,
                           std::int32_t baseSpeed, std::int32_t perMille) {
    CameraState& s = m_state;
    s.scripted = 1;
    s.scriptedMoving = 0;
    s.lookTileX = tileX;
    s.lookTileY = tileY;
    s.lookHeight = height;
    s.angleBaseSpeed = baseSpeed;
    s.anglePerMille = perMille;
    if (perMille >= 100) {
        std::int32_t pitch = 0;
        // The aim is taken from the current camera position, so for a jump to both, setPosition()
        // has to come before this call. The pitch goes through a local because it still needs
        // clamping.
        lookAtAngles(pitch, s.yaw);
        s.pitch = std::clamp(pitch, MinPitch, MaxPitch);
    }
}

void ViewCamera::shake(std::int32_t channel, std::int32_t intensity, std::int32_t amplitude,
                       std::int32_t speed) {
    if (channel < 0 || channel >= ShakeChannels) return;
    CameraShakeChannel& shake = m_state.shakes[static_cast<std::size_t>(channel)];
    shake.enabled = 1;
    shake.intensity = intensity;
    shake.amplitude = amplitude;
    shake.speed = speed;
    shake.phase = 0;
}

// Drops the script without a glide: the next orbit placement writes the live camera directly. The
// script's parameters stay stored.
void ViewCamera::reset() {
    m_state.scripted = 0;
    m_state.scriptedMoving = 0;
    for (CameraShakeChannel& shake : m_state.shakes) shake.enabled = 0;
}

void ViewCamera::release(std::int32_t moveBase, std::int32_t movePerMille, std::int32_t angleBase,
                         std::int32_t anglePerMille) {
    CameraState& s = m_state;
    // Without a script there is nothing to glide back from, and the shakes keep running too.
    if (s.scripted == 0) return;
    s.scriptedMoving = 1;
    s.moveBaseSpeed = moveBase;
    s.movePerMille = movePerMille;
    s.angleBaseSpeed = angleBase;
    s.anglePerMille = anglePerMille;
    for (CameraShakeChannel& shake : s.shakes) shake.enabled = 0;
}

void ViewCamera::resetCameraShake() {
    m_state.shakes.fill(CameraShakeChannel{});
}

// Leaves the live camera where it is, so the orbit takes over from the point the glide reached.
void ViewCamera::clearScripted() {
    CameraState& s = m_state;
    s.scriptedMoving = 0;
    s.scripted = 0;
    s.positionTileX = s.positionTileY = s.positionHeight = 0;
    s.moveBaseSpeed = s.movePerMille = 0;
    s.lookTileX = s.lookTileY = s.lookHeight = 0;
    s.angleBaseSpeed = s.anglePerMille = 0;
    s.moveTargetX = s.moveTargetHeight = s.moveTargetY = 0;
    s.moveTargetPitch = s.moveTargetYaw = 0;
}

void ViewCamera::applyShake(CameraView& view) const {
    for (std::int32_t i = 0; i < ShakeChannels; ++i) {
        const CameraShakeChannel& shake = m_state.shakes[static_cast<std::size_t>(i)];
        // A disabled channel draws nothing, so the number of running channels decides how far the
        // shared generator advances.
        if (shake.enabled == 0) continue;
        const std::int32_t drawn = LcgNextState();
        // Equals (2 x intensity + 1) x drawn / 2^30 - intensity: a draw of 0 gives -intensity and
        // one of 2^29 gives 0.5.
        const float noise = (static_cast<float>(shake.intensity) * 0x1p-29f + 0x1p-30f) *
                                static_cast<float>(drawn) -
                            static_cast<float>(shake.intensity);
        // Speed is in hundredths of a radian a cycle. Speed 50 at phase 3 is 1.5 radians, so
        // amplitude 300 gives about 299.2.
        const double wave = std::sin(shake.speed * 0.01 * shake.phase) * shake.amplitude;
        const auto value = static_cast<std::int32_t>(wave + static_cast<double>(noise));
        switch (i) {
            case 0:
                view.x += value;
                break;
            case 1:
                view.height += value;
                break;
            case 2:
                view.y += value;
                break;
            case 3:
                view.yaw = (view.yaw + value) & TrigAngleMask;
                break;
            default:
                view.pitch = std::clamp(view.pitch + value, MinPitch, MaxPitch);
                break;
        }
    }
}

}  // namespace mrth::tarnwick
