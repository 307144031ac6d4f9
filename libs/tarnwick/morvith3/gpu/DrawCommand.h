#pragma once
// One recorded 3D draw of a frame, 72 bytes: a model by id and placement,
// one triangle, or a viewport change. The logic thread appends them to the
// recording frame record; the main thread turns them into vertices while it
// builds the frame's batches (execute).

#include <cstdint>

#include "tarnwick/morvith3/gpu/SceneVertex.h"

namespace mrth::tarnwick {

class AtlasOpacity;
class ModelDrawCache;
struct GpuFrameRecord;

enum class DrawCommandKind : std::uint8_t { Model = 0, Triangle = 1, Viewport = 2 };

// A viewport change: the projection centre's offset, the zoom pair and the
// clip rectangle (width -1: no clipping).
struct ViewportChange {
    std::int32_t centreX;
    std::int32_t centreY;
    std::int32_t zoom;
    std::int32_t zoom2;
    std::int32_t clipX;
    std::int32_t clipY;
    std::int32_t clipWidth;
    std::int32_t clipHeight;
    friend bool operator==(const ViewportChange&, const ViewportChange&) = default;
};

// What one command gave the batch builder.
struct ExecuteResult {
    enum Kind : std::uint8_t {
        Nothing = 0,
        NoRoom = 1,
        Plain = 2,
        StencilMark = 3,
        StencilMaskOnly = 4,
        Viewport = 5
    };
    Kind kind = Nothing;
    std::uint32_t mainCount = 0;
    std::uint32_t outsideCount = 0;  // drawn outside the stencil mark
    std::uint32_t insideCount = 0;   // drawn inside it
    ViewportChange viewport{};       // Viewport results only
    // Plain results: every main vertex draws whole (see AtlasOpacity).
    bool opaque = false;
};

struct ModelPlacement {
    std::int32_t modelId;
    // The scene-object tag, in two halves to keep the command at 72 bytes.
    std::uint32_t tagLow;
    std::uint32_t tagHigh;
    std::int32_t depthRange;
    std::int32_t depthOffset;
    // 16.16 sines and cosines: camera pitch, camera yaw, model orientation.
    std::int32_t sinPitch;
    std::int32_t cosPitch;
    std::int32_t sinYaw;
    std::int32_t cosYaw;
    std::int32_t sinOrientation;
    std::int32_t cosOrientation;
    // The model's origin relative to the camera, and its depth.
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int32_t originDepth;
    std::uint8_t mainThreadPick;
    std::uint8_t outlineOnly;
    std::uint16_t outlineColour;
    std::uint16_t outlineWidth;
    std::uint8_t fillAlpha;
    std::uint8_t outlineFlags;
};

struct TrianglePayload {
    SceneVertex vertices[3];
};

using ViewportPayload = ViewportChange;

struct DrawCommand {
    DrawCommandKind kind;
    union {
        ModelPlacement model;
        TrianglePayload triangle;
        ViewportPayload viewport;
    };

    // Vertices go to buffer[used...]; capacity is the buffer's size in
    // vertices. Without an opacity table no result is opaque.
    static ExecuteResult execute(const DrawCommand& command, SceneVertex* buffer,
                                 std::uint32_t used, GpuFrameRecord& record, ModelDrawCache& cache,
                                 std::uint32_t capacity, const AtlasOpacity* opacity = nullptr);
};
static_assert(sizeof(DrawCommand) == 72);

}  // namespace mrth::tarnwick
