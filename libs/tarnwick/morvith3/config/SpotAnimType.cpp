/*
 * Decodes spot animation records and turns them into drawable models in two stages. Loading the
 * model, applying replacements and lighting it happens once per definition, and the result is
 * cached; posing, scaling and turning run again on every getModel call. The definitions and the
 * lit models live in two separate singletons, and setSpotAnimTypeArchives gives each its archive.
 */
#include "tarnwick/morvith3/config/SpotAnimType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ModelParts.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t SpotAnimCapacity = 64;
constexpr std::uint32_t SpotAnimBuckets = 61;
constexpr std::int32_t UnitScale = 128;

// Any other angle, 0 and 360 included, gives no turn. A rotation of 270 gives 3, so getModel calls
// rotateY90 three times.
std::int32_t quarterTurns(std::int32_t rotation) {
    switch (rotation) {
        case 90:
            return 1;
        case 180:
            return 2;
        case 270:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

bool SpotAnimType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_modelId = buffer.readUnsignedShort();
            break;
        case 2:
            m_sequenceId = buffer.readUnsignedShort();
            break;
        case 4:
            m_scaleXZ = buffer.readUnsignedShort();
            break;
        case 5:
            m_scaleY = buffer.readUnsignedShort();
            break;
        case 6:
            m_rotation = buffer.readUnsignedShort();
            break;
        case 7:
            m_ambient = buffer.readUnsignedByte();
            break;
        case 8:
            m_contrast = buffer.readUnsignedByte();
            break;
        case 40:
            return readReplacementPairs(buffer, m_recolourFrom, m_recolourTo);
        case 41:
            return readReplacementPairs(buffer, m_retextureFrom, m_retextureTo);
        default:
            break;
    }
    return true;
}

std::shared_ptr<Model> SpotAnimType::getModel(std::int32_t frame) const {
    SpotAnimModels& models = spotAnimModels();
    ModelOperations& operations = modelOperations();
    // Keyed by the definition's id, not by m_modelId: two definitions may share a model yet differ
    // in colours, textures or lighting.
    const std::shared_ptr<const Model> lit = cachedOrLoaded(models.m_lit, m_id, [&] {
        std::shared_ptr<ModelData> data = loadModelPart(models.m_archive, m_modelId);
        if (!data) return std::shared_ptr<Model>();
        applyReplacements(*this, *data);
        // Ambient and contrast are offsets from base values: a record with ambient 10 and contrast
        // 20 is lit with 74 and 870.
        return operations.light(*data, {m_ambient + 64, m_contrast + 850, -30, -50, -30});
    });
    if (!lit) return nullptr;

    std::shared_ptr<Model> result =
        m_sequenceId == -1 || frame == -1
            ? operations.toSharedSpotAnimationModel(*lit, AlphaSharing::Shared)
            : getSeqType(m_sequenceId)->animateSpotAnimModel(*lit, frame);
    // Applied to the work model, never to the cached lit one, or the scale would build up from
    // call to call. One factor of 128 is not enough to skip this.
    if (m_scaleXZ != UnitScale || m_scaleY != UnitScale)
        operations.scale(*result, m_scaleXZ, m_scaleY, m_scaleXZ);
    for (std::int32_t turn = quarterTurns(m_rotation); turn > 0; --turn)
        operations.rotateY90(*result);
    return result;
}

DefinitionStore<SpotAnimType>& spotAnimTypeStore() {
    static DefinitionStore<SpotAnimType> store(ConfigGroups::SpotAnim, SpotAnimCapacity,
                                               SpotAnimBuckets);
    return store;
}

std::shared_ptr<const SpotAnimType> getSpotAnimType(std::int32_t id) {
    return spotAnimTypeStore().get(id);
}

SpotAnimModels& spotAnimModels() {
    static SpotAnimModels models;
    return models;
}

void setSpotAnimTypeArchives(Archive* config, Archive* models) {
    spotAnimTypeStore().setArchive(config);
    spotAnimModels().m_archive = models;
    // Lit models are found by id alone, so entries built from the previous archive would otherwise
    // still be returned.
    spotAnimModels().m_lit.clear();
}

}  // namespace mrth::tarnwick
