/*
 * Turns one recorded command into vertices or a state change for the batch builder. Models are
 * handed on to ModelEmitter, a triangle is copied as it stands, and a viewport change passes
 * through without touching the buffer.
 */
#include "tarnwick/morvith3/gpu/DrawCommand.h"

#include <algorithm>
#include <cstring>

#include "tarnwick/morvith3/gpu/AtlasOpacity.h"
#include "tarnwick/morvith3/gpu/GpuFrameRecord.h"
#include "tarnwick/morvith3/gpu/ModelDrawCache.h"
#include "tarnwick/morvith3/gpu/ModelEmitter.h"

namespace mrth::tarnwick {

ExecuteResult DrawCommand::execute(const DrawCommand& command, SceneVertex* buffer,
                                   std::uint32_t used, GpuFrameRecord& record,
                                   ModelDrawCache& cache, std::uint32_t capacity,
                                   const AtlasOpacity* opacity) {
    ExecuteResult result;
    switch (command.kind) {
        case DrawCommandKind::Model:
            return ModelEmitter::emitModel(command.model, buffer, used, record, cache, capacity,
                                           opacity);
        case DrawCommandKind::Triangle:
            // The first test guards the second: with used above capacity the unsigned difference
            // would wrap and look like ample room. With capacity 100, used 97 still fits and 98
            // gives NoRoom, with nothing written.
            if (used > capacity || capacity - used < 3) {
                result.kind = ExecuteResult::NoRoom;
                return result;
            }
            std::memcpy(buffer + used, command.triangle.vertices,
                        sizeof(command.triangle.vertices));
            result.kind = ExecuteResult::Plain;
            result.mainCount = 3;
            result.opaque =
                opacity != nullptr && opacity->facesOpaque(command.triangle.vertices, 3);
            return result;
        case DrawCommandKind::Viewport:
            result.kind = ExecuteResult::Viewport;
            result.viewport = command.viewport;
            return result;
    }
    // Reached only by a kind outside the enumerators; the result stays Nothing.
    return result;
}

}  // namespace mrth::tarnwick
