#pragma once
// Turns one cached model, placed by a model command, into scene vertices:
// transform and project its vertices, order its visible faces far to near
// (with the face-priority interleave), write them, and for a highlighted
// model its outline band and fill quad. Main thread only; the scratch is
// the process's one set, used one model at a time.

#include <cstdint>

#include "tarnwick/morvith3/gpu/DrawCommand.h"

namespace mrth::tarnwick {

class AtlasOpacity;
class ModelDrawCache;
struct GpuFrameRecord;
struct ModelDrawRecord;

class ModelEmitter {
public:
    static constexpr std::int32_t MaxBuckets = 6'000;
    static constexpr std::int32_t MaxFacesPerBucket = 512;
    static constexpr std::int32_t MaxFacesPerPriority = 2'000;
    static constexpr std::int32_t OutlineVerticesPerFace = 15;
    static constexpr std::int32_t FillVertices = 6;

    static ExecuteResult emitModel(const ModelPlacement& placement, SceneVertex* buffer,
                                   std::uint32_t used, GpuFrameRecord& record,
                                   ModelDrawCache& cache, std::uint32_t capacity,
                                   const AtlasOpacity* opacity = nullptr);

    // The depth bucket of a face with these three depths.
    static std::int32_t faceBucket(std::int32_t depthA, std::int32_t depthB, std::int32_t depthC,
                                   std::int32_t depthOffset, std::int32_t depthRange);

    // Faces left out since the start because a depth bucket or a priority
    // list was full.
    static std::uint64_t droppedFaces();
};

}  // namespace mrth::tarnwick
