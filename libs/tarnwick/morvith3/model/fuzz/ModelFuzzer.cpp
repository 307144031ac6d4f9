// Hostile model files through the decoders, then what a decoded model goes
// through before it is drawn: lighting (alone, and after merging normals
// with a copy of itself), bounds, a yaw box and a scratch refill. The whole
// input is one model file; its last two bytes choose the decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"

namespace {

using namespace mrth::tarnwick;

// The normal merge compares every vertex pair: bigger models only light.
constexpr std::int32_t MergedVertexLimit = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the file is a read past the block.
    const std::vector<std::uint8_t> file(data, data + size);
    std::string error;
    const std::shared_ptr<ModelData> model = ModelData::decode(file, error);
    if (!model) return 0;
    const std::shared_ptr<Model> lit = model->light(64, 768, -50, -10, -50);
    lit->calculateBoundsCylinder();
    (void)lit->calculateBoundingBox(300);
    lit->calculateBoundsSphere();
    (void)lit->toSharedSequenceModel(AlphaSharing::Own);
    if (model->m_vertexCount <= MergedVertexLimit) {
        ModelData neighbour(*model);
        neighbour.invalidateNormals();
        model->mergeNormals(neighbour, 0, 0, 0, true);
        (void)neighbour.light(10, 850, -30, -50, -30);
        (void)model->light(64, 768, -50, -10, -50);
    }
    return 0;
}
