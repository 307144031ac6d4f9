/*
 * Keeps a character's path, sequence, hitsplats, health bars, colour override and model overrides
 * up to date as new values arrive. Hitsplats and the colour override hold cycle numbers, and the
 * caller passes in the current cycle to judge whether they are due. Path and sequence are linked:
 * starting a sequence records how many steps are queued, and a new step can end one. pushPathStep
 * does not do that cutting itself, so a caller that wants it must also call cutSequenceForStep.
 */
#include "tarnwick/morvith3/world/Actor.h"

#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/Model.h"

#include <new>
#include <utility>

#include "heap/ThreadHeap.h"

namespace mrth::tarnwick {

void Actor::pushPathStep(std::int32_t x, std::int32_t y, std::int8_t speedKind) {
    // The length counts the entries behind entry 0 and stops at 9, the last index of the ten-entry
    // arrays, so the shift below stays in bounds.
    if (m_pathLength < MaxPathLength) ++m_pathLength;
    // Runs from the back so that no entry is overwritten before it is copied: at length 2, entry 1
    // moves to 2, then 0 to 1.
    for (std::int32_t i = m_pathLength; i > 0; --i) {
        m_pathX[i] = m_pathX[i - 1];
        m_pathY[i] = m_pathY[i - 1];
        m_pathSpeed[i] = m_pathSpeed[i - 1];
    }
    m_pathX[0] = x;
    m_pathY[0] = y;
    m_pathSpeed[0] = speedKind;
}

// The record was built by placement new in a SmallAlloc block, so its destructor is run by hand
// and the block goes back through PoolFree; a plain delete would not match.
void ModelOverrideDelete::operator()(ModelOverride* record) const {
    record->~ModelOverride();
    PoolFree(record);
}

void Actor::setModelOverride(std::int32_t kind, std::vector<std::int32_t> modelIds,
                             std::vector<std::uint16_t> recolourTo,
                             std::vector<std::uint16_t> retextureTo) {
    static_assert(alignof(ModelOverride) <= 16, "pool blocks are 16-byte aligned");
    // The thread's size table serves it when the thread has pools; the heap
    // otherwise.
    void* const storage = SmallAlloc(sizeof(ModelOverride));
    ModelOverrideSlot record(new (storage) ModelOverride(
        kind, std::move(modelIds), std::move(recolourTo), std::move(retextureTo)));
    // The new record is complete before this assignment destroys the one that was in the slot.
    overrideSlot(kind) = std::move(record);
}

void Actor::applyColourOverride(Model& model, std::int32_t cycle, std::int32_t faceCount) const {
    // The start cycle is included and the end cycle is not: a window of 10 to 15 colours cycles 10
    // through 14.
    if (m_colourOverrideAmount != 0 && m_colourOverrideStartCycle <= cycle &&
        cycle < m_colourOverrideEndCycle) {
        model.m_overrideHue = m_colourOverrideHue;
        model.m_overrideSaturation = m_colourOverrideSaturation;
        model.m_overrideLightness = m_colourOverrideLightness;
        model.m_overrideAmount = m_colourOverrideAmount;
        model.m_overrideFaceCount = static_cast<std::uint16_t>(faceCount);
        model.m_changed = 1;
    } else {
        model.m_overrideAmount = 0;
    }
}

void Actor::cutSequenceForStep() {
    if (m_sequence != -1 && getSeqType(m_sequence)->m_stationaryMode == 1) m_sequence = -1;
}

void Actor::setSequence(std::int32_t id, std::int32_t delay) {
    if (id == m_sequence && id != -1) {
        const std::int32_t mode = getSeqType(id)->m_replayMode;
        // Mode 2 keeps the current frame and only starts the loop count again; with modes other
        // than 1 and 2 the repeated request changes nothing.
        if (mode == 1) {
            m_sequenceDelay = delay;
            m_sequenceFrame = 0;
            m_sequenceFrameCycle = 0;
            m_sequenceLoops = 0;
        } else if (mode == 2) {
            m_sequenceLoops = 0;
        }
        return;
    }
    // An equal priority still replaces the running sequence; only a strictly lower one is refused.
    if (id != -1 && m_sequence != -1 &&
        getSeqType(id)->m_priority < getSeqType(m_sequence)->m_priority) {
        return;
    }
    m_sequenceStepsPending = m_pathLength;
    m_sequence = id;
    m_sequenceDelay = delay;
    m_sequenceFrame = 0;
    m_sequenceFrameCycle = 0;
    m_sequenceLoops = 0;
}

void Actor::addHitsplat(std::int32_t type, std::int32_t value, std::int32_t type2,
                        std::int32_t value2, std::int32_t cycle, std::int32_t delay) {
    // A negative or unknown type keeps these defaults: it can still take a free slot, but it
    // cannot push out a running hitsplat.
    std::int32_t duration = 0;
    std::int32_t mode = -1;
    if (type >= 0) {
        if (const auto definition = getHitsplatType(type)) {
            duration = definition->m_duration;
            mode = definition->m_extraValue;
        }
    }
    std::int32_t slot = -1;
    std::int32_t freeSlots = 0;
    for (std::int32_t i = 0; i < HitsplatSlots; ++i) {
        if (m_hitsplatEndCycle[i] <= cycle) ++freeSlots;
    }
    if (freeSlots > 0) {
        // With no hitsplat running, placement starts again from slot 0; otherwise the search goes
        // on from the slot after the last one tried.
        if (freeSlots == HitsplatSlots) m_nextHitsplat = 0;
        for (std::int32_t tries = 0; tries < HitsplatSlots && slot < 0; ++tries) {
            const std::int32_t candidate = m_nextHitsplat;
            m_nextHitsplat = static_cast<std::uint8_t>((candidate + 1) % HitsplatSlots);
            if (m_hitsplatEndCycle[candidate] <= cycle) slot = candidate;
        }
    } else if (mode == 0) {
        // Mode 0 gives up the hitsplat that ends soonest, the lowest slot on a tie.
        slot = 0;
        for (std::int32_t i = 1; i < HitsplatSlots; ++i) {
            if (m_hitsplatEndCycle[i] < m_hitsplatEndCycle[slot]) slot = i;
        }
    } else if (mode == 1) {
        std::int32_t smallest = 0;
        for (std::int32_t i = 1; i < HitsplatSlots; ++i) {
            if (m_hitsplatValue[i] < m_hitsplatValue[smallest]) smallest = i;
        }
        // Mode 1 gives up the smallest value, and only for a larger one. Against 5, 3, 9 and 7, a
        // new 4 takes slot 1, while a new 3 is dropped.
        if (m_hitsplatValue[smallest] < value) slot = smallest;
    } else if (mode != -1) {
        slot = 0;
    }
    if (slot < 0) return;
    m_hitsplatType[slot] = type;
    m_hitsplatValue[slot] = value;
    m_hitsplatType2[slot] = type2;
    m_hitsplatValue2[slot] = value2;
    // The delay lengthens the stay: at cycle 100 with duration 70 and delay 10, the slot is held
    // until cycle 180, when it counts as free.
    m_hitsplatEndCycle[slot] = cycle + duration + delay;
}

bool Actor::hasActiveHitsplat(std::int32_t cycle) const {
    for (const std::int32_t end : m_hitsplatEndCycle) {
        if (end > cycle) return true;
    }
    return false;
}

void Actor::addHealthBar(std::int32_t typeId, std::int32_t cycle, std::int32_t duration,
                         std::int32_t delay, std::int32_t startHealth, std::int32_t endHealth) {
    std::shared_ptr<const HealthBarType> type = getHealthBarType(typeId);
    if (!type) return;
    auto insertAt = m_healthBars.end();
    auto dropCandidate = m_healthBars.end();
    // A bar can be dropped only if its priority number is above the new bar's, and the highest
    // goes first. Against 1, 4, 2 and 4, a new bar of 3 drops the second.
    std::int32_t dropValue = type->m_priority;
    std::size_t count = 0;
    for (auto it = m_healthBars.begin(); it != m_healthBars.end(); ++it) {
        HealthBar& bar = **it;
        ++count;
        // A bar of this type is updated in place, so a full list does not matter and no type is
        // added twice.
        if (bar.typeId() == typeId) {
            bar.put(cycle + delay, startHealth, endHealth, duration);
            return;
        }
        if (bar.type()->m_order <= type->m_order) insertAt = it;
        if (bar.type()->m_priority > dropValue) {
            dropValue = bar.type()->m_priority;
            dropCandidate = it;
        }
    }
    if (count >= MaxHealthBars && dropCandidate == m_healthBars.end()) return;
    auto bar = std::make_shared<HealthBar>(typeId, std::move(type));
    bar->put(cycle + delay, startHealth, endHealth, duration);
    m_healthBars.insert(insertAt == m_healthBars.end() ? m_healthBars.begin() : insertAt,
                        std::move(bar));
    // Erasing after the insertion is sound because list iterators survive it, even when both
    // positions name the same bar.
    if (count >= MaxHealthBars) m_healthBars.erase(dropCandidate);
}

void Actor::removeHealthBar(std::int32_t typeId) {
    const std::shared_ptr<const HealthBarType> type = getHealthBarType(typeId);
    if (!type) return;
    // Compares the definition objects by address, so a bar matches when it holds the very object
    // the lookup returned.
    m_healthBars.remove_if(
        [&](const std::shared_ptr<HealthBar>& bar) { return bar->type().get() == type.get(); });
}

}  // namespace mrth::tarnwick
