#pragma once
// A fixed run of the game view's camera over a fake client, one line a
// cycle: the player walks a set path on sloped ground while the camera
// follows and turns, then flies free, is scripted to a point and a look-at
// and released, and last shakes on every channel from a fixed seed.
//
// Line: cycle, mode, the stored camera (x height y pitch yaw), the focus
// (x height y), the pitch floor, then the drawn frame's shaken camera.

#include <string>

namespace mrth::test {

// Resets and fills the client's terrain grids and the shared random seed.
std::string cameraTrace();

}  // namespace mrth::test
