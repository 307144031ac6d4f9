#pragma once
// What a player looks like: twelve equipment slots (0 empty, 256 + n
// identity kit n, 512 + n item n), five colours, the body type, an NPC
// disguise and per-item colour overrides. From it the body model is built,
// lit and kept in a process-wide cache of 260 models under a 64-bit key;
// each frame animates a copy. The same record serves the character designer.
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentModels.h"
#include "tarnwick/morvith3/world/DesignedAppearance.h"

namespace mrth::tarnwick {

class Buffer;
class Model;
class ModelOperations;
class SeqType;
struct ObjTypeCustomisation;

class PlayerAppearance final : public DesignedAppearance, public PlayerHeadSource {
public:
    static constexpr std::size_t SlotCount = 12;
    static constexpr std::size_t ColourCount = 5;
    static constexpr std::size_t BodyPartCount = 7;
    static constexpr std::size_t ModelCacheSize = 260;
    static constexpr std::int32_t KitBase = 256;
    static constexpr std::int32_t ItemBase = 512;
    // The slot of identity-kit body part k.
    static constexpr std::array<std::size_t, BodyPartCount> BodyPartSlots{8, 11, 4, 6, 9, 7, 10};

    using Slots = std::array<std::int32_t, SlotCount>;
    using Colours = std::array<std::int32_t, ColourCount>;
    // Empty, or one entry per slot (null where the slot has none).
    using ItemOverrides = std::vector<std::shared_ptr<const ObjTypeCustomisation>>;

    // The colours palette i offers; a colour at or past its length is not used.
    static std::span<const std::uint16_t> palette(std::size_t index);
    static std::span<const std::uint16_t> secondPalette(std::size_t index);

    // Stores the overrides and their flag, then update().
    void set(const Slots& slots, ItemOverrides itemOverrides, bool hasItemOverrides,
             const Colours& colours, std::int32_t bodyType, std::int32_t npcTransformId,
             std::int32_t extraByte);
    // Null slots: the default kits of the body type (other slots empty).
    void update(const Slots* slots, const Colours& colours, std::int32_t bodyType,
                std::int32_t npcTransformId);
    void recomputeKey();
    // The animated body, or empty while nothing has been built yet.
    std::shared_ptr<Model> getModel(const SeqType* action, std::int32_t actionFrame,
                                    const SeqType* movement, std::int32_t movementFrame);
    // The unlit, recoloured head (the disguise's head when disguised); empty
    // while a head part is not ready. Interface model type 3 shows it.
    std::shared_ptr<ModelData> getHeadModel() const override;
    // The designer skips body colours this refuses: above 7 for colour 4.
    static bool isAllowedBodyColour(std::int32_t colourSlot, std::int32_t index);
    // A 32-bit id of the look (interface components keep it as a model id).
    std::int32_t getHash() const;

    // The designer. A kit search ends after one full cycle without a match,
    // leaving the slot as it was.
    void changeKit(std::int32_t bodyPart, bool forward) override;
    void changeColour(std::int32_t index, bool forward) override;
    void setBodyType(std::int32_t bodyType) override;
    void resetKits() override { update(nullptr, m_colours, m_bodyType, -1); }
    // 13 bytes: body type, a byte per body part (255 for an empty slot), colours.
    void encodeDesign(Buffer& buffer) const override;
    std::int32_t designedBodyType() const override { return m_bodyType; }
    std::shared_ptr<Model> designedModel(const SeqType* action, std::int32_t frame) override {
        return getModel(action, frame, nullptr, -1);
    }

    // The process-wide body-model cache.
    static void clearModelCache();
    static std::uint64_t cachedModelCount();
    static bool isModelCached(std::uint64_t key);

    Slots m_slots{};
    Colours m_colours{};
    std::int32_t m_bodyType = 0;
    std::int32_t m_npcTransformId = -1;
    std::uint64_t m_appearanceKey = 0;
    std::int64_t m_lastBuiltKey = -1;
    ItemOverrides m_itemOverrides;
    bool m_hasItemOverrides = false;
    std::int32_t m_extraByte = -1;

private:
    std::shared_ptr<const Model> buildModel(const Slots& slots, std::uint64_t key);
    void applyBodyColours(ModelOperations& operations, ModelData& data) const;
};

}  // namespace mrth::tarnwick
