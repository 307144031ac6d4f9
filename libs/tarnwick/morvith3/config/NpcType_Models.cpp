// The character model builders: model data from the definition's or the
// override's lists, the lit body model with its cache, the head model.
#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {
namespace {

// Targets that are themselves multi-characters are followed this deep; a
// cycle in the cache data would otherwise recurse without end.
constexpr std::int32_t MostTransformSteps = 8;

// Shared by getModel and getHeadModel, and back at zero once the outermost call has returned.
std::int32_t s_transformSteps = 0;

// Counts one level of target recursion for as long as it lives. A caller keeps it as a local
// across the nested call, so the count equals the current depth.
class TransformStep {
public:
    // With a limit of 8, the eight outer levels find counts 0 to 7 and take a step; a ninth finds
    // 8, takes none and its caller gives up.
    TransformStep() : m_taken(s_transformSteps < MostTransformSteps) {
        if (m_taken) ++s_transformSteps;
    }
    ~TransformStep() {
        // A refused step never raised the count, so it must not lower it either.
        if (m_taken) --s_transformSteps;
    }
    // A copy would lower the count twice for one step.
    TransformStep(const TransformStep&) = delete;
    TransformStep& operator=(const TransformStep&) = delete;
    bool taken() const { return m_taken; }

private:
    bool m_taken;
};

// An override without entries for a list leaves the definition's own list in force. The result
// refers to one of the arguments, so both must outlive it.
template <class List>
const List& overridden(const List& own, const List* replacement) {
    return replacement != nullptr && !replacement->empty() ? *replacement : own;
}

// Gives each override its own cache entry, since the lit model includes its models and colours.
// Character 5 with override 2 gives 5 | 131072 = 131077; character ids must stay below 65536 to
// keep clear of the override bits.
std::uint64_t modelKey(std::int32_t id, const ModelOverride* override) {
    const auto key = static_cast<std::int64_t>(id);
    if (override == nullptr) return static_cast<std::uint64_t>(key);
    const auto shifted = static_cast<std::uint64_t>(static_cast<std::int64_t>(override->m_id))
                         << 16;
    return static_cast<std::uint64_t>(key) | shifted;
}

}  // namespace

std::shared_ptr<ModelData> NpcType::loadModelData(const std::vector<std::int32_t>& modelIds,
                                                  const ModelOverride* override) const {
    const std::vector<std::int32_t>& ids =
        overridden(modelIds, override != nullptr ? &override->m_modelIds : nullptr);
    Archive* const archive = npcModels().m_archive;
    for (const std::int32_t id : ids) {
        // Every file is checked before any is loaded, so a partly ready list does no loading work.
        // This also guarantees an archive for the loop below, which dereferences it for ids other
        // than -1.
        if (id != -1 && (archive == nullptr || !archive->isFileReady(id, 0))) return nullptr;
    }
    ModelOperations& operations = modelOperations();
    std::vector<std::shared_ptr<const ModelData>> parts(ids.size());
    std::shared_ptr<ModelData> single;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The part of a -1 id stays null, which keeps parts in step with ids.
        if (ids[i] == -1) continue;
        std::shared_ptr<ModelData> loaded = operations.loadModelData(*archive, ids[i]);
        if (ids.size() == 1) single = loaded;
        parts[i] = std::move(loaded);
    }
    // A list of one loaded model skips the merge.
    std::shared_ptr<ModelData> data = single ? std::move(single) : operations.merge(parts);

    const auto& recolourTo =
        overridden(m_recolourTo, override != nullptr ? &override->m_recolourTo : nullptr);
    // The colours to replace come from the definition even under an override, which supplies just
    // the new values. Pairs beyond the shorter list are ignored.
    for (std::size_t i = 0; i < m_recolourFrom.size() && i < recolourTo.size(); ++i)
        operations.recolour(*data, m_recolourFrom[i], recolourTo[i]);
    const auto& retextureTo =
        overridden(m_retextureTo, override != nullptr ? &override->m_retextureTo : nullptr);
    for (std::size_t i = 0; i < m_retextureFrom.size() && i < retextureTo.size(); ++i)
        operations.retexture(*data, m_retextureFrom[i], retextureTo[i]);
    return data;
}

std::shared_ptr<Model> NpcType::getModel(const SeqType* primary, std::int32_t primaryFrame,
                                         const SeqType* secondary, std::int32_t secondaryFrame,
                                         const ModelOverride* override) const {
    if (!m_transforms.empty()) {
        const std::shared_ptr<const NpcType> target = getMultiNpc();
        const TransformStep step;
        if (!target || !step.taken()) return nullptr;
        // The target supplies its own models, lighting, scale and cache key; the sequences and the
        // override pass through unchanged.
        return target->getModel(primary, primaryFrame, secondary, secondaryFrame, override);
    }

    ModelOperations& operations = modelOperations();
    DefCache<const Model>& cache = npcModels().m_lit;
    const std::uint64_t key = modelKey(m_id, override);
    std::shared_ptr<const Model> model = cache.find(key);
    if (!model) {
        const std::shared_ptr<ModelData> data = loadModelData(m_modelIds, override);
        // Nothing is cached on this path, so a later call tries the files again.
        if (!data) return nullptr;
        model = cache.insert(
            operations.light(*data, {m_ambient + 64, m_contrast + 850, -30, -50, -30}), key);
    }

    std::shared_ptr<Model> animated;
    if (primary != nullptr && secondary != nullptr) {
        animated = primary->animateMaskedModel(*model, primaryFrame, *secondary, secondaryFrame);
    } else if (primary != nullptr) {
        animated = primary->animateModel(*model, primaryFrame);
    } else if (secondary != nullptr) {
        animated = secondary->animateModel(*model, secondaryFrame);
    } else {
        animated = operations.toSharedSequenceModel(*model, AlphaSharing::Shared);
    }
    // Scaling comes after the animation and works on the animated model, so the cached one stays
    // unscaled. The width scale serves the first and third axes.
    if (m_widthScale != ModelUnitScale || m_heightScale != ModelUnitScale)
        operations.scale(*animated, m_widthScale, m_heightScale, m_widthScale);
    return animated;
}

// Follows targets under the same depth limit as getModel.
std::shared_ptr<ModelData> NpcType::getHeadModel(const ModelOverride* override) const {
    if (!m_transforms.empty()) {
        const std::shared_ptr<const NpcType> target = getMultiNpc();
        const TransformStep step;
        if (!target || !step.taken()) return nullptr;
        return target->getHeadModel(override);
    }
    return loadModelData(m_headModelIds, override);
}

}  // namespace mrth::tarnwick
