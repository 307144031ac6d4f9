/*
 * Lets a test choose the definitions an actor sees and read back the triggers the client runs.
 * FakeDefinitions inserts types into the definition stores' caches under definitionKey(id), where
 * lookups such as getNpcType() find them. EntityFixture builds the client and gives it a
 * RecordingEntityServices, which the client owns while the fixture keeps a plain pointer for
 * reading. The caches are shared by the whole process, so two FakeDefinitions must not be alive at
 * once: the end of one would empty the other's entries.
 */
#pragma once
// Helpers of the entity tests: a client on the heap with recording entity
// services, and definitions put straight into the definition caches (no
// archive is set, so every other id answers with the defaults).

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick::entitytest {

struct TriggerRecord {
    std::int32_t trigger = 0;
    std::int32_t subject = 0;  // the active player or NPC
    std::int32_t id = 0;
    std::int32_t category = 0;
    bool operator==(const TriggerRecord&) const = default;
};

// A trigger call does not name its subject, so the last index set is remembered and joined to it:
// setScriptActiveNpc(7) followed by runTriggerScript(t, 3, 4) records {t, 7, 3, 4}. Players and
// NPCs share the one slot, so a record does not tell which kind it was, and the index stays until
// the next set.
class RecordingEntityServices : public EntityServices {
public:
    void setScriptActivePlayer(std::int32_t index) override { m_subject = index; }
    void setScriptActiveNpc(std::int32_t index) override { m_subject = index; }
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override {
        triggers.push_back({trigger, m_subject, id, category});
    }
    bool isIgnored(const PlayerName& name) override {
        // Names are compared in canonical form, so a test must put that form into the ignored set.
        return ignored.contains(name.getCanonical());
    }

    std::vector<TriggerRecord> triggers;
    std::set<std::string> ignored;

private:
    std::int32_t m_subject = -1;
};

// Puts definitions into the caches and empties them again at the end.
class FakeDefinitions {
public:
    FakeDefinitions() { clear(); }
    ~FakeDefinitions() { clear(); }
    // A copy's destructor would empty the caches while the original is still in use.
    FakeDefinitions(const FakeDefinitions&) = delete;
    FakeDefinitions& operator=(const FakeDefinitions&) = delete;

    void sequence(std::int32_t id, SeqType seq) {
        seqTypeStore().cache().insert(std::make_shared<const SeqType>(std::move(seq)),
                                      definitionKey(id));
    }
    void hitsplat(std::int32_t id, std::int32_t duration, std::int32_t mode) {
        auto type = std::make_shared<HitsplatType>();
        type->m_duration = duration;
        type->m_extraValue = mode;
        hitsplatTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    void healthBar(std::int32_t id, std::int32_t order, std::int32_t priority) {
        auto type = std::make_shared<HealthBarType>();
        type->m_order = order;
        type->m_priority = priority;
        healthBarTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    void npc(std::int32_t id, NpcType type) {
        // The id given here wins over one already in the type, so the type agrees with its cache
        // key.
        type.m_id = id;
        npcTypeStore().cache().insert(std::make_shared<const NpcType>(std::move(type)),
                                      definitionKey(id));
    }
    void spotAnim(std::int32_t id, std::int32_t sequenceId) {
        auto type = std::make_shared<SpotAnimType>();
        type->m_id = id;
        type->m_sequenceId = sequenceId;
        spotAnimTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    void obj(std::int32_t id, std::int32_t cost, std::int32_t category = -1) {
        auto type = std::make_shared<ObjType>();
        type->m_id = id;
        type->m_cost = cost;
        type->m_category = category;
        objTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    void loc(std::int32_t id, std::int32_t sizeX, std::int32_t sizeY, std::int32_t clip = 2) {
        auto type = std::make_shared<LocType>();
        type->m_id = id;
        type->m_sizeX = sizeX;
        type->m_sizeY = sizeY;
        type->m_collisionType = clip;
        // Keeps the category apart from the id: loc 5 has category 1005, so a test can tell which
        // of the two was passed on.
        type->m_category = id + 1000;
        locTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    // A frame-list sequence: count frames of length frameLength.
    static SeqType frames(std::int32_t count, std::int32_t frameLength) {
        SeqType seq;
        seq.m_frameIds.assign(static_cast<std::size_t>(count), 0);
        seq.m_frameLengths.assign(static_cast<std::size_t>(count), frameLength);
        // Both modes are 0, with which a playing sequence holds its actor in place. A test of
        // other movement has to set them afterwards.
        seq.m_movingMode = 0;
        seq.m_stationaryMode = 0;
        return seq;
    }

private:
    // Covers the cache of each kind that can be inserted above. A new kind needs its line here
    // too, or its entries would reach later tests.
    static void clear() {
        seqTypeStore().cache().clear();
        hitsplatTypeStore().cache().clear();
        healthBarTypeStore().cache().clear();
        npcTypeStore().cache().clear();
        spotAnimTypeStore().cache().clear();
        objTypeStore().cache().clear();
        locTypeStore().cache().clear();
    }
};

// A client whose region base is (3200, 3200) with recording services.
class EntityFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t BaseX = 3200;
    static constexpr std::int32_t BaseY = 3200;
    static constexpr std::int32_t LocalIndex = 1;

    // Runs before the constructor of a derived fixture, which can therefore use client and
    // definitions at once.
    EntityFixture() { resetClient(); }

    // A new client: the old one's slots and lists go.
    void resetClient() {
        // Destroys the old client before the new one is built, so the two never exist together. A
        // services pointer copied from before the call is no longer valid.
        client.reset();
        client = std::make_unique<Client>(reporter);
        auto recording = std::make_unique<RecordingEntityServices>();
        // Taken before the move, which leaves recording empty.
        services = recording.get();
        client->setEntityServices(std::move(recording));
        client->setRegionBase(BaseX, BaseY);
        client->setLocalPlayerIndex(LocalIndex);
    }

    // Feeds bytes through a reader as the dispatcher would: the body in a
    // buffer of its own size.
    static Buffer packetOf(const std::vector<std::uint8_t>& bytes) {
        Buffer buffer(bytes.size());
        // An empty vector may have a null data(), which must not be passed to memcpy even for 0
        // bytes.
        if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
        buffer.setPosition(0);
        return buffer;
    }

    // Members are destroyed in reverse order, so the client goes first, then the reporter it was
    // built with, and the definitions last.
    FakeDefinitions definitions;
    ErrorReporter reporter;
    std::unique_ptr<Client> client;
    RecordingEntityServices* services = nullptr;
};

}  // namespace mrth::tarnwick::entitytest
