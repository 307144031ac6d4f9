/*
 * Turns a stored look into a drawable body or head, and edits that look for the character
 * designer. set() and update() replace the stored state while changeKit() and changeColour() alter
 * single values, and a change made through them ends in recomputeKey(). getModel() looks that key
 * up in the shared cache; on a miss buildModel() collects the parts, merges, recolours and lights
 * them, and stores the result. A disguise bypasses the slots and the cache and leaves the work to
 * the NPC's type. The fields are public, so code that writes slots, colours or body type directly
 * must call recomputeKey() itself, or getModel() goes on finding the old body.
 */
#include "tarnwick/morvith3/world/PlayerAppearance.h"

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ObjTypeCustomisation.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// Per colour index: the body colour each palette replaces.
constexpr std::array<std::uint16_t, PlayerAppearance::ColourCount> FirstSources{6798, 8741, 25238,
                                                                                4626, 4550};
// The 65535 entries pair with the empty second palettes of colours 2 to 4, so applyBodyColours()
// does not reach them.
constexpr std::array<std::uint16_t, PlayerAppearance::ColourCount> SecondSources{55232, 9104, 65535,
                                                                                 65535, 65535};

// Entry 0 of each first palette equals that colour's entry in FirstSources, so colour 0 leaves the
// first source as it is.
constexpr std::uint16_t Palette0[]{6798,  107,  10283, 16,    4797,  7744,  5799, 4634,  33697,
                                   22433, 2983, 54193, 8,     5281,  10438, 3650, 38214, 43691,
                                   200,   571,  908,   21830, 28946, 49835, 51526};
constexpr std::uint16_t Palette1[]{8741,  12,    64030, 43162, 7735,  8404,  1701,  38430,
                                   24094, 10153, 56621, 4783,  1341,  16578, 35003, 25239,
                                   8,     5281,  10438, 3650,  38214, 43691, 200,   571,
                                   908,   21830, 28946, 49835, 51526};
constexpr std::uint16_t Palette2[]{25238, 8742,  12,    64030, 43162, 7735,  8404,  1701,
                                   38430, 24094, 10153, 56621, 4783,  1341,  16578, 35003,
                                   8,     5281,  10438, 3650,  38214, 43691, 200,   571,
                                   908,   21830, 28946, 49835, 51526};
constexpr std::uint16_t Palette3[]{4626, 11146, 6439, 12, 4758, 10270};
constexpr std::uint16_t Palette4[]{4550, 4537,  5681, 5673, 5790,  6806, 8076,
                                   4574, 17050, 0,    127,  33715, 47545};
// Must stay as long as Palette0: one index, m_colours[0], picks from both, so index 3 gives 16
// there and 28 here.
constexpr std::uint16_t SecondPalette0[]{
    6554, 115,   10304, 28,    5702,  7756, 5681, 4510, 33701, 22437, 2859,  54197, 16,
    5157, 10446, 3658,  38222, 43571, 472,  580,  784,  21966, 28950, 49839, 51534};
constexpr std::uint16_t SecondPalette1[]{9104,  10275, 7595,  3610,  7975,  8526,  918,   38802,
                                         24466, 10145, 58654, 5027,  1457,  16565, 34991, 25486,
                                         24,    5392,  10429, 3673,  38201, 43579, 192,   687,
                                         412,   21821, 28835, 50076, 51517};

constexpr std::array<std::span<const std::uint16_t>, PlayerAppearance::ColourCount> Palettes{
    Palette0, Palette1, Palette2, Palette3, Palette4};
constexpr std::array<std::span<const std::uint16_t>, PlayerAppearance::ColourCount> SecondPalettes{
    SecondPalette0, SecondPalette1, {}, {}, {}};

// The highest colour the designer offers for colour 4.
constexpr std::int32_t LastDesignerColour4 = 7;
// Body type 1 uses the kits of body part k + 7.
constexpr std::int32_t SecondBodyParts = 7;

constexpr Lighting BodyLighting{64, 850, -30, -50, -30};

// Built on first call and shared by all appearances, so two players with the same key use one
// body, and an erase by one makes the other rebuild.
DefCache<const Model>& bodyModels() {
    static DefCache<const Model> cache(PlayerAppearance::ModelCacheSize, 521);
    return cache;
}

// The kit a slot names (slot - 256), or -1.
std::int32_t kitOf(std::int32_t slot) {
    // Slot 256 gives kit 0 and 511 gives kit 255; an empty slot (0) and an item (512 and up) both
    // give -1.
    return slot >= PlayerAppearance::KitBase && slot < PlayerAppearance::ItemBase
               ? slot - PlayerAppearance::KitBase
               : -1;
}

// v(s) of the key: a slot's value above the kit base, else 0.
std::uint64_t keyPart(std::int32_t slot) {
    // Items continue the kits' scale: slot 511 gives 255 and slot 512, item 0, gives 256.
    return slot >= PlayerAppearance::KitBase
               ? static_cast<std::uint64_t>(slot - PlayerAppearance::KitBase)
               : 0;
}

// The range test comes first, so an id outside the kit list is refused without a lookup.
bool isKitOf(std::int32_t id, std::int32_t bodyPart, std::int32_t count) {
    if (id < 0 || id >= count) return false;
    const std::shared_ptr<const IdentKitType> kit = getIdentKitType(id);
    return !kit->m_nonSelectable && kit->m_bodyPart == bodyPart;
}

// A worn item's own targets replaced by the override's where the lists match.
void applyItemOverride(ModelOperations& operations, ModelData& data, const ObjType& item,
                       const ObjTypeCustomisation& custom) {
    // Lists of different length are ignored whole, since entries pair by position. Colours and
    // textures are judged separately, so one may apply without the other.
    if (!custom.m_recolourTo.empty() && custom.m_recolourTo.size() == item.m_recolourTo.size()) {
        for (std::size_t j = 0; j < item.m_recolourTo.size(); ++j)
            operations.recolour(data, item.m_recolourTo[j], custom.m_recolourTo[j]);
    }
    if (!custom.m_retextureTo.empty() && custom.m_retextureTo.size() == item.m_retextureTo.size()) {
        for (std::size_t j = 0; j < item.m_retextureTo.size(); ++j)
            operations.retexture(data, item.m_retextureTo[j], custom.m_retextureTo[j]);
    }
}

}  // namespace

// An index past the last colour gives an empty span rather than reading outside the table.
std::span<const std::uint16_t> PlayerAppearance::palette(std::size_t index) {
    return index < ColourCount ? Palettes[index] : std::span<const std::uint16_t>{};
}

std::span<const std::uint16_t> PlayerAppearance::secondPalette(std::size_t index) {
    return index < ColourCount ? SecondPalettes[index] : std::span<const std::uint16_t>{};
}

// The overrides and their flag must be stored before update(), because the recomputeKey() it ends
// in reads the flag to decide whether the cached body has to go.
void PlayerAppearance::set(const Slots& slots, ItemOverrides itemOverrides, bool hasItemOverrides,
                           const Colours& colours, std::int32_t bodyType,
                           std::int32_t npcTransformId, std::int32_t extraByte) {
    m_itemOverrides = std::move(itemOverrides);
    m_hasItemOverrides = hasItemOverrides;
    m_extraByte = extraByte;
    update(&slots, colours, bodyType, npcTransformId);
}

void PlayerAppearance::update(const Slots* slots, const Colours& colours, std::int32_t bodyType,
                              std::int32_t npcTransformId) {
    if (slots != nullptr) {
        m_slots = *slots;
    } else {
        // For each body part the lowest selectable kit id wins. With body type 1, part 0 looks for
        // kits of part 7 and stores the find in slot 8. A part without any such kit leaves its
        // slot at 0.
        m_slots.fill(0);
        const std::int32_t count = identKitCount();
        for (std::size_t part = 0; part < BodyPartCount; ++part) {
            const auto wanted =
                static_cast<std::int32_t>(part) + (bodyType == 1 ? SecondBodyParts : 0);
            for (std::int32_t id = 0; id < count; ++id) {
                if (!isKitOf(id, wanted, count)) continue;
                m_slots[BodyPartSlots[part]] = KitBase + id;
                break;
            }
        }
    }
    // setBodyType() and resetKits() pass m_colours itself here, which makes this a harmless
    // self-assignment.
    m_colours = colours;
    m_bodyType = bodyType;
    m_npcTransformId = npcTransformId;
    recomputeKey();
}

// Packs the look into 64 bits by repeated shifting, with unsigned wrap-around on overflow.
// Counting the later shifts for colours and body type, slot 0 ends at bit 60 and slot 3 at bit 48;
// colour 0 starts at bit 13, colour 4 at bit 1, and the body type is bit 0. getModel() relies on
// slot 3's position, so a change to this layout must be carried over there.
void PlayerAppearance::recomputeKey() {
    const std::uint64_t previous = m_appearanceKey;
    // Slots 5 and 9 are taken in each other's place.
    constexpr std::array<std::size_t, 11> Order{0, 1, 2, 3, 4, 9, 6, 7, 8, 5, 10};
    std::uint64_t key = 0;
    for (const std::size_t slot : Order) key = (key + keyPart(m_slots[slot])) * 16;
    key += keyPart(m_slots[11]);
    // Slots 0 and 1 sit so high that only their low 4 and 8 bits survive the wrap, so the lost
    // upper bits are added back at the bottom. A slot 0 part of 300 keeps 12 at the top and
    // returns 18 here.
    key += keyPart(m_slots[0]) >> 4;
    key += keyPart(m_slots[1]) >> 8;
    key *= 8;
    for (std::size_t i = 0; i < 4; ++i) key = (key + static_cast<std::uint64_t>(m_colours[i])) * 8;
    key = (key + static_cast<std::uint64_t>(m_colours[4])) * 2 +
          static_cast<std::uint64_t>(m_bodyType);
    m_appearanceKey = key;
    // A previous key of 0 means none was computed yet. The key does not contain the item
    // overrides, so with overrides the cached body is dropped even when the key is unchanged;
    // otherwise new override colours would not show.
    if ((previous != 0 && previous != key) || m_hasItemOverrides) bodyModels().erase(previous);
}

// Mixes only slots 0, 1, 8 and 11 with colours 0 and 4, so looks that differ elsewhere share a
// hash; it cannot replace m_appearanceKey. The sums are unsigned because the shifts may overflow
// 32 bits.
std::int32_t PlayerAppearance::getHash() const {
    if (m_npcTransformId != -1)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_npcTransformId) +
                                         0x12345678u);
    auto raw = [this](std::size_t slot) { return static_cast<std::uint32_t>(m_slots[slot]); };
    const std::uint32_t hash =
        raw(1) + (raw(8) << 10) + (static_cast<std::uint32_t>(m_colours[4]) << 20) +
        (static_cast<std::uint32_t>(m_colours[0]) << 25) + (raw(0) << 15) + (raw(11) << 5);
    return static_cast<std::int32_t>(hash);
}

std::shared_ptr<Model> PlayerAppearance::getModel(const SeqType* action, std::int32_t actionFrame,
                                                  const SeqType* movement,
                                                  std::int32_t movementFrame) {
    if (m_npcTransformId != -1) {
        return getNpcType(m_npcTransformId)
            ->getModel(action, actionFrame, movement, movementFrame, nullptr);
    }
    // Works on a copy, so an item held for one sequence does not alter the stored look.
    Slots slots = m_slots;
    std::uint64_t key = m_appearanceKey;
    if (action != nullptr) {
        // A hand item the sequence holds changes the key by the difference
        // only, so the same pose with the same item hits the cache.
        auto hold = [&](std::int32_t item, std::size_t slot, int shift) {
            // A negative override leaves the slot alone. Other values are in slot encoding, so 0
            // empties the hand and 512 + n holds item n.
            if (item < 0) return;
            // The subtraction is signed and the sum wraps, so a smaller item lowers the key.
            // Replacing 522 by 532 in slot 3 adds 10 << 48, just what recomputeKey() would give,
            // as the base cancels out.
            key += static_cast<std::uint64_t>(static_cast<std::int64_t>(item) - slots[slot])
                   << shift;
            slots[slot] = item;
        };
        hold(action->m_equipSlotFiveOverride, 5, 40);
        hold(action->m_equipSlotThreeOverride, 3, 48);
    }
    std::shared_ptr<const Model> model = bodyModels().find(key);
    if (!model) model = buildModel(slots, key);
    if (!model) return nullptr;

    // Both sequences must be tested first, since either single case below would drop the other
    // movement.
    if (action != nullptr && movement != nullptr)
        return action->animateMaskedModel(*model, actionFrame, *movement, movementFrame);
    if (action != nullptr) return action->animateModel(*model, actionFrame);
    if (movement != nullptr) return movement->animateModel(*model, movementFrame);
    return modelOperations().toSharedSequenceModel(*model, AlphaSharing::Shared);
}

std::shared_ptr<const Model> PlayerAppearance::buildModel(const Slots& slots, std::uint64_t key) {
    // Every part is asked for, so every missing one is requested at once.
    bool ready = true;
    for (const std::int32_t slot : slots) {
        if (slot >= ItemBase) {
            // The call stands left of && so that an earlier false cannot short-circuit it and
            // leave this part unrequested.
            ready = getObjType(slot - ItemBase)->isWornModelReady(m_bodyType) && ready;
        } else if (const std::int32_t kit = kitOf(slot); kit >= 0) {
            ready = getIdentKitType(kit)->isModelReady() && ready;
        }
    }
    // The lookup can still come back empty once that body has left the cache; getModel() then
    // returns null.
    if (!ready) {
        // The last body built stands in until the new parts arrive.
        return m_lastBuiltKey != -1 ? bodyModels().find(static_cast<std::uint64_t>(m_lastBuiltKey))
                                    : nullptr;
    }

    ModelOperations& operations = modelOperations();
    // Indexed by slot so that parts line up with m_itemOverrides; an empty slot stays null in the
    // list handed to merge().
    std::array<std::shared_ptr<const ModelData>, SlotCount> parts;
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const std::int32_t slot = slots[i];
        if (const std::int32_t kit = kitOf(slot); kit >= 0) {
            parts[i] = getIdentKitType(kit)->getModel();
        } else if (slot >= ItemBase) {
            const std::shared_ptr<const ObjType> item = getObjType(slot - ItemBase);
            std::shared_ptr<ModelData> worn = item->getWornModel(m_bodyType);
            // The size test covers the empty override list, and the null test a slot without an
            // override.
            if (worn && i < m_itemOverrides.size() && m_itemOverrides[i])
                applyItemOverride(operations, *worn, *item, *m_itemOverrides[i]);
            parts[i] = std::move(worn);
        }
    }
    const std::shared_ptr<ModelData> data = operations.merge(parts);
    if (!data) return nullptr;
    // Recolouring has to come before lighting, because it works on ModelData and light() yields
    // the finished Model.
    applyBodyColours(operations, *data);
    std::shared_ptr<const Model> lit = operations.light(*data, BodyLighting);
    if (!lit) return nullptr;
    m_lastBuiltKey = static_cast<std::int64_t>(key);
    return bodyModels().insert(std::move(lit), key);
}

// The cast turns a negative colour into a huge index, so it fails the size tests just like one
// past the end. Colour 0 at index 3 turns 6798 into 16 and 55232 into 28; colour 3 at index 6
// changes nothing, its palette having six entries.
void PlayerAppearance::applyBodyColours(ModelOperations& operations, ModelData& data) const {
    for (std::size_t i = 0; i < ColourCount; ++i) {
        const auto colour = static_cast<std::size_t>(m_colours[i]);
        if (colour < Palettes[i].size())
            operations.recolour(data, FirstSources[i], Palettes[i][colour]);
        if (colour < SecondPalettes[i].size())
            operations.recolour(data, SecondSources[i], SecondPalettes[i][colour]);
    }
}

// Merged anew on each call from the stored slots, without the body cache, sequence-held items or
// item overrides.
std::shared_ptr<ModelData> PlayerAppearance::getHeadModel() const {
    if (m_npcTransformId != -1) return getNpcType(m_npcTransformId)->getHeadModel(nullptr);
    // Every head part is asked for before any answer counts.
    bool ready = true;
    for (const std::int32_t slot : m_slots) {
        if (const std::int32_t kit = kitOf(slot); kit >= 0)
            ready = getIdentKitType(kit)->isHeadModelReady() && ready;
        else if (slot >= ItemBase)
            ready = getObjType(slot - ItemBase)->isHeadModelReady(m_bodyType) && ready;
    }
    if (!ready) return nullptr;
    std::vector<std::shared_ptr<const ModelData>> parts;
    for (const std::int32_t slot : m_slots) {
        if (const std::int32_t kit = kitOf(slot); kit >= 0)
            parts.push_back(getIdentKitType(kit)->getHeadModel());
        else if (slot >= ItemBase)
            parts.push_back(getObjType(slot - ItemBase)->getHeadModel(m_bodyType));
    }
    ModelOperations& operations = modelOperations();
    std::shared_ptr<ModelData> data = operations.merge(parts);
    if (data) applyBodyColours(operations, *data);
    return data;
}

// Limits the designer only: colour 4 has 13 palette entries, and an appearance set with index 8 to
// 12 is still drawn in that colour.
bool PlayerAppearance::isAllowedBodyColour(std::int32_t colourSlot, std::int32_t index) {
    return colourSlot != 4 || index <= LastDesignerColour4;
}

void PlayerAppearance::changeKit(std::int32_t bodyPart, bool forward) {
    if (bodyPart < 0 || bodyPart >= static_cast<std::int32_t>(BodyPartCount)) return;
    // Part 1 cannot be changed for body type 1, and an empty slot below stays empty: this method
    // swaps kits but does not add one.
    if (bodyPart == 1 && m_bodyType == 1) return;
    std::int32_t& slot = m_slots[BodyPartSlots[static_cast<std::size_t>(bodyPart)]];
    if (slot == 0) return;
    const std::int32_t count = identKitCount();
    const std::int32_t wanted = bodyPart + (m_bodyType == 1 ? SecondBodyParts : 0);
    std::int32_t id = slot - KitBase;
    // One full cycle at most: without a selectable kit the slot stays.
    for (std::int32_t step = 0; step < count; ++step) {
        // Steps with wrap-around: with 100 kits, 99 goes forward to 0 and 0 goes back to 99. A
        // start outside the list, as from a slot holding an item, is folded to one end in the same
        // way. The last step returns to a valid start, so a sole matching kit selects itself.
        if (forward)
            id = id + 1 >= count || id + 1 < 0 ? 0 : id + 1;
        else
            id = id - 1 < 0 || id - 1 >= count ? count - 1 : id - 1;
        if (isKitOf(id, wanted, count)) {
            slot = KitBase + id;
            recomputeKey();
            return;
        }
    }
}

void PlayerAppearance::changeColour(std::int32_t index, bool forward) {
    if (index < 0 || index >= static_cast<std::int32_t>(ColourCount)) return;
    const auto length = static_cast<std::int32_t>(Palettes[static_cast<std::size_t>(index)].size());
    std::int32_t& colour = m_colours[static_cast<std::size_t>(index)];
    std::int32_t value = colour;
    // Refused colours are stepped over in either direction. For colour 4, forward from 7 passes 8
    // to 12 and lands on 0, and back from 0 passes 12 to 8 and lands on 7.
    for (std::int32_t step = 0; step < length; ++step) {
        value = forward ? (value + 1 >= length ? 0 : value + 1)
                        : (value - 1 < 0 || value - 1 >= length ? length - 1 : value - 1);
        if (isAllowedBodyColour(index, value)) break;
    }
    colour = value;
    recomputeKey();
}

// Kits belong to one body type, so a switch refills the slots with the new type's defaults,
// dropping worn items and any disguise but keeping the colours. Asking for the current type
// changes nothing.
void PlayerAppearance::setBodyType(std::int32_t bodyType) {
    if (bodyType == m_bodyType) return;
    update(nullptr, m_colours, bodyType, -1);
}

void PlayerAppearance::encodeDesign(Buffer& buffer) const {
    buffer.writeByte(m_bodyType);
    for (const std::size_t slot : BodyPartSlots) {
        const std::int32_t value = m_slots[slot];
        // The kit base is 256, so the low byte is the kit number itself: slot 261 is written as 5.
        buffer.writeByte(value == 0 ? 255 : value & 0xFF);
    }
    for (const std::int32_t colour : m_colours) buffer.writeByte(colour);
}

void PlayerAppearance::clearModelCache() {
    bodyModels().clear();
}

std::uint64_t PlayerAppearance::cachedModelCount() {
    return bodyModels().size();
}

bool PlayerAppearance::isModelCached(std::uint64_t key) {
    return bodyModels().contains(key);
}

}  // namespace mrth::tarnwick
