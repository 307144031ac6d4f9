/*
 * Fills an identity kit from its record and builds its body and head models from the model
 * archive. The ready checks and the model getters use the same lists of ids, so a caller can ask
 * isModelReady or isHeadModelReady before it builds. The kits come from one store; the model
 * archive and the kit count are set together with it by setIdentKitTypeArchives.
 */
#include "tarnwick/morvith3/config/IdentKitType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ModelParts.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t IdentKitCapacity = 64;
constexpr std::uint32_t IdentKitBuckets = 61;
constexpr int FirstHeadOpcode = 60;
constexpr int LastHeadOpcode = 64;
constexpr int LastUnusedOpcode = 69;

Archive* s_models = nullptr;
std::int32_t s_identKitCount = -1;

}  // namespace

bool IdentKitType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_bodyPart = buffer.readUnsignedByte();
            break;
        case 2:
            return readShortList(buffer, m_models);
        case 3:
            m_nonSelectable = true;
            break;
        case 40:
            return readReplacementPairs(buffer, m_recolourFrom, m_recolourTo);
        case 41:
            return readReplacementPairs(buffer, m_retextureFrom, m_retextureTo);
        default:
            // Opcode 60 fills slot 0 and 64 slot 4, so 62 fills slot 2. For 65 to 69 the two bytes
            // are read and dropped, which keeps the reader in step with the next opcode.
            if (opcode >= FirstHeadOpcode && opcode <= LastHeadOpcode) {
                m_headModels[static_cast<std::size_t>(opcode - FirstHeadOpcode)] =
                    buffer.readUnsignedShort();
            } else if (opcode > LastHeadOpcode && opcode <= LastUnusedOpcode) {
                (void)buffer.readUnsignedShort();
            }
            break;
    }
    return true;
}

bool IdentKitType::isModelReady() const {
    bool ready = true;
    // The &= evaluates its right side even when ready is already false; with && the loop would ask
    // for nothing after the first missing model.
    for (const std::int32_t modelId : m_models) ready &= isModelPartReady(s_models, modelId);
    return ready;
}

bool IdentKitType::isHeadModelReady() const {
    bool ready = true;
    for (const std::int32_t modelId : m_headModels) {
        if (modelId != -1) ready &= isModelPartReady(s_models, modelId);
    }
    return ready;
}

std::shared_ptr<ModelData> IdentKitType::getModel() const {
    std::shared_ptr<ModelData> data = loadModelParts(s_models, m_models);
    // Leaves before the replacements, which need a model to work on.
    if (!data) return nullptr;
    applyReplacements(*this, *data);
    return data;
}

std::shared_ptr<ModelData> IdentKitType::getHeadModel() const {
    std::array<std::shared_ptr<const ModelData>, HeadModels> parts;
    std::size_t used = 0;
    for (const std::int32_t modelId : m_headModels) {
        // Unset slots are skipped and the used parts packed to the front; the entries behind them
        // stay null and still go to merge.
        if (modelId != -1) parts[used++] = loadModelPart(s_models, modelId);
    }
    std::shared_ptr<ModelData> data = modelOperations().merge(parts);
    applyReplacements(*this, *data);
    return data;
}

DefinitionStore<IdentKitType>& identKitTypeStore() {
    static DefinitionStore<IdentKitType> store(ConfigGroups::IdentKit, IdentKitCapacity,
                                               IdentKitBuckets);
    return store;
}

std::shared_ptr<const IdentKitType> getIdentKitType(std::int32_t id) {
    return identKitTypeStore().get(id);
}

void setIdentKitTypeArchives(Archive* config, Archive* models) {
    identKitTypeStore().setArchive(config);
    s_models = models;
    // Counted once here, so identKitCount stays the same until the archives are set again; a null
    // config gives -1.
    s_identKitCount = config != nullptr ? fileSlotCount(*config, ConfigGroups::IdentKit) : -1;
}

std::int32_t identKitCount() {
    return s_identKitCount;
}

}  // namespace mrth::tarnwick
