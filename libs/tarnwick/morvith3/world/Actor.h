#pragma once
// A character that moves in the region: a player or an NPC. The fields are
// what the update decoders write and what the stepping and the scene read;
// positions are region-local (fine units are 1/128 tile, path entries are
// tiles). Logic thread only.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/ModelOverride.h"
#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/world/AttachmentMap.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/HealthBar.h"

namespace mrth::tarnwick {

class SeqType;

// The first actor that took a tile centre in a frame: kind 1 player, 0 NPC;
// index -1 names none.
struct StackedActor {
    std::int16_t kind = 0;
    std::int32_t index = -1;
};

// Destroys a model-override record in the storage it was made in.
struct ModelOverrideDelete {
    void operator()(ModelOverride* record) const;
};
using ModelOverrideSlot = std::unique_ptr<ModelOverride, ModelOverrideDelete>;

class Actor : public Renderable {
public:
    static constexpr std::int32_t MaxPathLength = 9;
    static constexpr std::int32_t PathEntries = 10;
    static constexpr std::int32_t HitsplatSlots = 4;
    static constexpr std::size_t MaxHealthBars = 4;
    static constexpr std::int32_t RegionTiles = 104;
    // Speed kinds of a path step.
    static constexpr std::int8_t SpeedSlow = 0;
    static constexpr std::int8_t SpeedWalk = 1;
    static constexpr std::int8_t SpeedRun = 2;

    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isVisible() const { return false; }
    // Whether the overlay has anything to draw over the actor.
    virtual bool isBusy(std::int32_t cycle, std::int32_t hintIndex) const = 0;

    // Entry 0 becomes the step; the oldest falls off past nine.
    void pushPathStep(std::int32_t x, std::int32_t y, std::int8_t speedKind);
    void clearPath() {
        m_pathLength = 0;
        m_sequenceStepsPending = 0;
    }
    // Same id: restarts by its restart mode; another replaces the current
    // one unless its priority is lower; -1 on either side always replaces.
    void setSequence(std::int32_t id, std::int32_t delay);
    void addHitsplat(std::int32_t type, std::int32_t value, std::int32_t type2, std::int32_t value2,
                     std::int32_t cycle, std::int32_t delay);
    bool hasActiveHitsplat(std::int32_t cycle) const;
    void addHealthBar(std::int32_t typeId, std::int32_t cycle, std::int32_t duration,
                      std::int32_t delay, std::int32_t startHealth, std::int32_t endHealth);
    void removeHealthBar(std::int32_t typeId);
    void resetFacing() {
        m_faceInstantly = false;
        m_faceDirection = -1;
        m_faceCoord = Coord();
    }
    void setAttachedSlot(std::int32_t key, std::int32_t id) { m_attachments.set(key, id); }
    void removeAttachedSlot(std::int32_t key) { m_attachments.remove(key); }
    std::int32_t findAttachedSlot(std::int32_t key) const { return m_attachments.get(key); }
    std::vector<std::int32_t> listAttachedIds() const { return m_attachments.ids(); }
    // Puts the actor on the centre of path entry 0.
    void placeOnPathHead() {
        m_fineX = (2 * m_pathX[0] + m_size) * 64;
        m_fineY = (2 * m_pathY[0] + m_size) * 64;
    }
    // A spot animation from a packet: id (0xFFFF none), then the height in
    // the high half of value and the delay in cycles in the low half.
    void startSpotAnimation(std::int32_t id, std::int32_t value, std::int32_t cycle) {
        m_spotAnim = id == 0xFFFF ? -1 : id;
        m_spotAnimHeight = value >> 16;
        m_spotAnimStartCycle = cycle + (value & 0xFFFF);
        m_spotAnimFrame = m_spotAnimStartCycle > cycle ? -1 : 0;
        m_spotAnimFrameCycle = 0;
    }
    // The colour override over the first faceCount faces of the model while
    // it is due at cycle; else the model's override is off.
    void applyColourOverride(Model& model, std::int32_t cycle, std::int32_t faceCount) const;
    // A new override record of kind 0 or 1 over the three lists, made in the
    // calling thread's block pool when it has one (else on the heap), in the
    // kind's slot; the record that was there is destroyed.
    void setModelOverride(std::int32_t kind, std::vector<std::int32_t> modelIds,
                          std::vector<std::uint16_t> recolourTo,
                          std::vector<std::uint16_t> retextureTo);
    void clearModelOverride(std::int32_t kind) { overrideSlot(kind).reset(); }
    // Any new step cuts off a sequence whose stationary mode is 1.
    void cutSequenceForStep();
    // What isBusy shares between players and NPCs.
    bool hasOverlay(std::int32_t cycle) const {
        return !m_healthBars.empty() || hasActiveHitsplat(cycle) || !m_attachments.empty() ||
               !m_overheadText.empty();
    }

    std::int32_t m_fineX = 0;
    std::int32_t m_fineY = 0;
    std::int32_t m_orientation = 0;
    bool m_sequenceStretches = false;
    std::int32_t m_size = 1;
    std::int32_t m_sceneCycle = 0;
    std::int32_t m_standAnim = -1;
    std::int32_t m_turnLeftAnim = -1;
    std::int32_t m_turnRightAnim = -1;
    std::int32_t m_walkAnim = -1;
    std::int32_t m_walkBackAnim = -1;
    std::int32_t m_walkLeftAnim = -1;
    std::int32_t m_walkRightAnim = -1;
    std::int32_t m_runAnim = -1;
    std::int32_t m_runBackAnim = -1;
    std::int32_t m_runLeftAnim = -1;
    std::int32_t m_runRightAnim = -1;
    std::int32_t m_crawlAnim = -1;
    std::int32_t m_crawlBackAnim = -1;
    std::int32_t m_crawlLeftAnim = -1;
    std::int32_t m_crawlRightAnim = -1;

    std::string m_overheadText;
    std::uint8_t m_overheadAutoChat = 0;
    std::uint8_t m_overheadFlag2 = 0;
    std::int32_t m_overheadCycles = 100;
    std::int32_t m_overheadColour = 0;
    std::int32_t m_overheadEffect = 0;

    std::uint8_t m_nextHitsplat = 0;
    std::array<std::int32_t, HitsplatSlots> m_hitsplatType{};
    std::array<std::int32_t, HitsplatSlots> m_hitsplatValue{};
    std::array<std::int32_t, HitsplatSlots> m_hitsplatEndCycle{};
    std::array<std::int32_t, HitsplatSlots> m_hitsplatType2{};
    std::array<std::int32_t, HitsplatSlots> m_hitsplatValue2{};
    std::list<std::shared_ptr<HealthBar>> m_healthBars;

    std::int32_t m_interactingIndex = -1;
    bool m_faceOnce = false;
    std::int32_t m_faceDirection = -1;
    Coord m_faceCoord;
    bool m_faceInstantly = false;

    std::int32_t m_movementAnim = -1;
    std::int32_t m_movementFrame = 0;
    std::int32_t m_movementFrameCycle = 0;
    std::int32_t m_movementLoops = 0;

    std::int32_t m_sequence = -1;
    std::int32_t m_sequenceFrame = 0;
    std::int32_t m_sequenceFrameCycle = 0;
    std::int32_t m_sequenceDelay = 0;
    std::int32_t m_sequenceLoops = 0;

    std::int32_t m_spotAnim = -1;
    std::int32_t m_spotAnimFrame = 0;
    std::int32_t m_spotAnimFrameCycle = 0;
    std::int32_t m_spotAnimStartCycle = 0;
    std::int32_t m_spotAnimHeight = 0;

    std::int32_t m_forceMoveStartX = 0;
    std::int32_t m_forceMoveEndX = 0;
    std::int32_t m_forceMoveStartY = 0;
    std::int32_t m_forceMoveEndY = 0;
    std::int32_t m_forceMoveStartCycle = 0;
    std::int32_t m_forceMoveEndCycle = 0;
    std::int32_t m_forceMoveDirection = 0;
    std::int32_t m_forceMoveExtra = 0;

    std::int32_t m_lastModelHeight = 200;
    std::int32_t m_targetOrientation = 0;
    std::int32_t m_turnCycles = 0;
    std::int32_t m_turnSpeed = 32;

    std::int32_t m_pathLength = 0;
    std::array<std::int32_t, PathEntries> m_pathX{};
    std::array<std::int32_t, PathEntries> m_pathY{};
    std::array<std::int8_t, PathEntries> m_pathSpeed{};
    std::int32_t m_stallCycles = 0;
    std::int32_t m_sequenceStepsPending = 0;
    std::int32_t m_npcExtraValue = -1;

    std::int32_t m_colourOverrideStartCycle = -1;
    std::int32_t m_colourOverrideEndCycle = -1;
    std::uint8_t m_colourOverrideHue = 0;
    std::uint8_t m_colourOverrideSaturation = 0;
    std::uint8_t m_colourOverrideLightness = 0;
    std::uint8_t m_colourOverrideAmount = 0;
    std::int16_t m_colourOverrideExtra16 = 0;
    std::int32_t m_colourOverrideExtra32 = -1;

    AttachmentMap m_attachments;

    // The head (kind 0) and body (kind 1) override records; null for none.
    ModelOverrideSlot m_modelOverride0;
    ModelOverrideSlot m_modelOverride1;

    // The game view: who covered the actor's tile centre this frame, the
    // lean of its scene entry and its highlight.
    StackedActor m_stacked;
    bool m_lean = false;
    SceneHighlight m_highlight;

protected:
    Actor() = default;

private:
    ModelOverrideSlot& overrideSlot(std::int32_t kind) {
        return kind == 0 ? m_modelOverride0 : m_modelOverride1;
    }
};

}  // namespace mrth::tarnwick
