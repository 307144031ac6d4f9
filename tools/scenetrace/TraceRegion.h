#pragma once
// A 12 x 12 region on four flat planes, every plane-0 tile painted, with
// the camera high over tile (6, 6) looking steeply down, built to show the
// scene draw's ordering rules by name:
//   "wallNW" on (3, 3), a diagonal wall waiting for "bench" (2..3, 3);
//   "hall", a 2 x 2 location on (8..9, 8..9);
//   a bridge on (1, 9) over "underWall" and "underBoat";
//   "diagA" and "diagB", the halves of a diagonal decoration on (8, 4);
//   "pile1".."pile3" on "table" (200 high) on (9, 5);
//   a hidden overlay on plane 2 at (5, 9) under "deck2";
//   "far1" and "near1" on (3, 7) (equal keys), "tie1" and "tie2" on (7, 3)
//   (equal positions);
//   "glow" on (2, 6) and the tile (10, 10), highlighted after the scene;
//   "marked" on (10, 2), its anchor tile outlined at once.
// The visibility maps are process-wide: draw() resets them for its view.

#include <cstdint>
#include <string>

#include "scenetrace/TraceSceneRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/PlaneMap.h"

namespace mrth::test {

class TraceRegion {
public:
    static constexpr std::int32_t Side = 12;
    static constexpr std::int32_t CameraFine = 6 * 128 + 64;
    static constexpr std::int32_t CameraHeight = -1000;
    static constexpr std::int32_t PlayerPlane = 1;

    TraceRegion();

    tarnwick::Scene& scene() { return m_scene; }
    tarnwick::PlaneMap<std::int32_t>& heights() { return m_heights; }
    // Resets the maps so every tile of the window can be seen, prepares
    // the frame at the camera, draws, then draws the deferred highlights
    // after a "deferred" line. The trace is the renderer's.
    void draw(TraceSceneRenderer& renderer, std::int32_t maxPlane = 3);

private:
    tarnwick::PlaneMap<std::int32_t> m_heights;
    tarnwick::Scene m_scene;
};

// The region's trace as text.
std::string traceRegion();

}  // namespace mrth::test
