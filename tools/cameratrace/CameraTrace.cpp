/*
 * Runs the view camera for 260 cycles against a FakeCameraWorld and returns the run as text. Each
 * pass sets the cycle number, applies that cycle's input to the world and its commands to the
 * camera, steps the camera, then places and shakes a drawn frame and prints it. Input and commands
 * are chosen by cycle number but build on the state left by earlier cycles, so the passes must run
 * in order. The terrain grids and the random seed are shared with the rest of the process and are
 * set before the camera is built.
 */
#include "cameratrace/CameraTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "cameratrace/FakeCameraWorld.h"
#include "core/LcgRandom.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

namespace mrth::test {
namespace {

using tarnwick::CameraState;
using tarnwick::CameraView;
using tarnwick::ViewCamera;

constexpr std::int32_t TraceSeed = 12345;
constexpr std::int32_t TraceCycles = 260;
constexpr std::int32_t ViewHeight = 384;
constexpr float TickFraction = 0.25f;

// Ground rising toward high x and y, with a ridge along x = 46, so that the
// pitch floor has something to climb.
void fillTerrain() {
    tarnwick::resetTerrainGrids();
    for (std::int32_t x = 0; x <= tarnwick::RegionTiles; ++x) {
        for (std::int32_t y = 0; y <= tarnwick::RegionTiles; ++y) {
            // The ridge adds 360 at x = 46 and loses 60 a tile, reaching zero at x = 40 and x =
            // 52.
            const std::int32_t ridge = std::max(0, 6 - std::abs(x - 46)) * 60;
            // Heights are stored negated, so higher ground is a smaller number: tile (46, 10) gets
            // -(276 + 30 + 360) = -666.
            tarnwick::tileHeights().set(0, x, y, -(x * 6 + y * 3 + ridge));
        }
    }
}

// The held keys, the drag and the player's walk of one cycle.
void driveInput(FakeCameraWorld& world, std::int32_t cycle) {
    // Keys and drag start empty each cycle, so a key stays down just for the cycles its ranges
    // cover. Pointer positions keep their last values.
    world.held.clear();
    world.dragging = false;
    const auto holdIn = [&](std::int32_t from, std::int32_t to, std::int32_t key) {
        if (cycle >= from && cycle <= to) world.held.insert(key);
    };
    // Follow mode: walk east, then north, turning with the keys and a drag.
    if (cycle < 80) {
        // A step is 16 fine units, an eighth of a 128-unit tile, so each 40-cycle leg covers five
        // tiles and the walk ends on tile (45, 45).
        if (cycle < 40) {
            world.placePlayer(world.player.fineX + 16, world.player.fineY);
        } else {
            world.placePlayer(world.player.fineX, world.player.fineY + 16);
        }
    }
    holdIn(10, 19, ViewCamera::KeyLeft);
    holdIn(22, 25, ViewCamera::KeyRight);
    holdIn(30, 34, ViewCamera::KeyUp);
    holdIn(50, 54, ViewCamera::KeyDown);
    if (cycle >= 60 && cycle <= 69) {
        world.dragging = true;
        world.pointerX = 100 + 3 * (cycle - 60);
        world.pointerY = 200 - (cycle - 60);
        world.firstX = world.pointerX;
        world.firstY = world.pointerY;
    }
    // A teleport: the focus jumps.
    if (cycle == 80) world.placePlayer(world.player.fineX + 1024, world.player.fineY);
    // Free mode.
    holdIn(90, 109, ViewCamera::KeyW);
    // Ranges may overlap: W, A and Shift are down together here, and F and S in cycles 125 to 128.
    holdIn(110, 119, ViewCamera::KeyW);
    holdIn(110, 119, ViewCamera::KeyA);
    holdIn(110, 119, ViewCamera::KeyShift);
    holdIn(120, 124, ViewCamera::KeyR);
    holdIn(125, 134, ViewCamera::KeyF);
    holdIn(125, 128, ViewCamera::KeyS);
    holdIn(145, 145, ViewCamera::KeyEscape);
}

// The server's camera commands of one cycle.
void driveCommands(ViewCamera& camera, std::int32_t cycle) {
    switch (cycle) {
        case 85:
            // Set directly on the state, five cycles before the first free mode key at cycle 90.
            camera.state().mode = 1;
            break;
        case 140:
            camera.requestCameraSnap();
            break;
        case 150:
            camera.setPosition(45, 42, 300, 8, 40);
            camera.setLookAt(48, 44, 100, 4, 30);
            break;
        case 170:
            camera.setLookAt(40, 48, 0, 2, 20);
            break;
        case 190:
            camera.release(10, 50, 6, 40);
            break;
        case 220:
            camera.shake(0, 20, 30, 10);
            camera.shake(1, 10, 40, 7);
            camera.shake(2, 5, 25, 13);
            camera.shake(3, 8, 16, 5);
            camera.shake(4, 2, 60, 9);
            break;
        case 250:
            camera.reset();
            break;
        default:
            break;
    }
}

}  // namespace

std::string cameraTrace() {
    fillTerrain();
    SetLcgSeed(TraceSeed);
    FakeCameraWorld world;
    world.reportLevel = 2;
    world.baseY = 3136;
    // The centre of tile 40 on both axes: 5184, which placePlayer shifts back to path tile 40.
    world.placePlayer(40 * 128 + 64, 40 * 128 + 64);
    std::ostringstream out;
    ViewCamera camera(world);
    // A reference to the camera's live state, so the reads below see what each call has just
    // changed.
    CameraState& s = camera.state();
    s.pitchBase = 256;
    out << "# cycle mode | x height y pitch yaw | focus x height y floor | shaken x height "
                 "y pitch yaw\n";
    for (std::int32_t cycle = 0; cycle < TraceCycles; ++cycle) {
        world.cycle = cycle;
        driveInput(world, cycle);
        driveCommands(camera, cycle);
        camera.cycle();

        // The drawn frame, as the game view places and shakes it.
        const std::int32_t pitch = camera.orbitPitch(
            std::max(camera.getCameraPitch(TickFraction), s.pitchFloor / 256));
        const std::int32_t yaw = camera.getCameraYaw(TickFraction);
        // The sixth argument grows with the pitch: a pitch of 256 gives 1368.
        camera.placeOrbitCamera(s.focusX, s.focusHeight, s.focusY, pitch, yaw, pitch * 3 + 600,
                                ViewHeight);
        // The shake goes into a separate view, so the line can print the stored camera and the
        // shaken one side by side.
        CameraView shaken{s.x, s.height, s.y, s.pitch, s.yaw};
        camera.applyShake(shaken);
        // Counted down to zero so that an exit is printed once, ahead of the line of the cycle
        // that sent it.
        for (; world.exits > 0; --world.exits) out << "exit\n";
        for (const std::vector<std::int32_t>& r : world.reports)
            out << "report " << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\n';
        world.reports.clear();

        out << cycle << ' ' << s.mode << " | " << s.x << ' ' << s.height << ' ' << s.y
                  << ' ' << s.pitch << ' ' << s.yaw << " | " << s.focusX << ' ' << s.focusHeight
                  << ' ' << s.focusY << ' ' << s.pitchFloor << " | " << shaken.x << ' '
                  << shaken.height << ' ' << shaken.y << ' ' << shaken.pitch << ' ' << shaken.yaw
                  << '\n';
    }
    tarnwick::resetTerrainGrids();
    return out.str();
}

}  // namespace mrth::test
