/*
 * Decodes object records, finishes them and serves them through a cached lookup. decodeOpcode
 * fills the fields one opcode at a time; postProcess then rewrites noted, bought and placeholder
 * objects from two other objects and applies the members rule last. Those two objects come from
 * getObjType, which makes the lookup recursive, so the ids under construction are tracked to end
 * cycles. The members flag, the slot count and the generation are shared by the whole file. Both
 * setters of the flag drop the lit models and icons and raise the generation, so that nothing
 * built under the old flag is kept.
 */
#include "tarnwick/morvith3/config/ObjType.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/Cp1252Text.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/RecordFields.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t ObjTypeCapacity = 64;
constexpr std::uint32_t ObjTypeBuckets = 61;
// Template chains deeper than this are cache data gone wrong.
constexpr std::size_t MostTemplateSteps = 8;

// Read by postProcess while a definition is built, so cached definitions depend on it.
bool s_membersWorld = false;
// Stays -1 until a config archive is set.
std::int32_t s_objTypeCount = -1;
std::uint64_t s_objTypeGeneration = 0;
// The ids whose getter runs, outermost first.
std::vector<std::int32_t> s_building;

// Maps the upper half of the unsigned range to negatives: 32767 stays as it is, 32768 becomes
// -32768 and 65535 becomes -1.
std::int32_t readSignedShortAbove32767(Buffer& buffer) {
    const std::int32_t value = buffer.readUnsignedShort();
    return value > 32767 ? value - 65536 : value;
}

void readCountVariant(Buffer& buffer, ObjType& obj, std::size_t index) {
    // Both lists are sized together on the first variant, whichever index comes first, so an index
    // valid in one is valid in the other. Variants the record leaves out keep id 0 and threshold
    // 0.
    if (obj.m_countObjIds.empty()) {
        obj.m_countObjIds.assign(ObjType::CountVariants, 0);
        obj.m_countThresholds.assign(ObjType::CountVariants, 0);
    }
    obj.m_countObjIds[index] = buffer.readUnsignedShort();
    obj.m_countThresholds[index] = buffer.readUnsignedShort();
}

// The look of an object: its model and icon camera.
void copyLook(ObjType& obj, const ObjType& from) {
    // The ambient, contrast and resize values are not part of the look and stay the object's own.
    obj.m_modelId = from.m_modelId;
    obj.m_zoom2d = from.m_zoom2d;
    obj.m_xan2d = from.m_xan2d;
    obj.m_yan2d = from.m_yan2d;
    obj.m_zan2d = from.m_zan2d;
    obj.m_offsetX2d = from.m_offsetX2d;
    obj.m_offsetY2d = from.m_offsetY2d;
}

// From and to lists are copied together because they pair up by index.
void copyReplacements(ObjType& obj, const ObjType& from) {
    obj.m_recolourFrom = from.m_recolourFrom;
    obj.m_recolourTo = from.m_recolourTo;
    obj.m_retextureFrom = from.m_retextureFrom;
    obj.m_retextureTo = from.m_retextureTo;
}

void copyIdentity(ObjType& obj, const ObjType& base) {
    obj.m_name = base.m_name;
    obj.m_iconLabel = base.m_iconLabel;
}

// The model, camera and colours come from the template, while the name, cost and members flag come
// from the object the note stands for. Notes stack even when that object does not.
void applyNoted(ObjType& obj, const ObjType& look, const ObjType& base) {
    copyLook(obj, look);
    copyReplacements(obj, look);
    copyIdentity(obj, base);
    obj.m_members = base.m_members;
    obj.m_cost = base.m_cost;
    obj.m_stackable = 1;
}

// The worn offsets stay the object's own.
void applyBought(ObjType& obj, const ObjType& look, const ObjType& base) {
    // Unlike a note, the template gives just the model and camera here; the colours come from the
    // base object, as do the worn and head models.
    copyLook(obj, look);
    copyReplacements(obj, base);
    copyIdentity(obj, base);
    obj.m_members = base.m_members;
    obj.m_cost = 0;
    obj.m_stackable = base.m_stackable;
    obj.m_wornModelA0 = base.m_wornModelA0;
    obj.m_wornModelA1 = base.m_wornModelA1;
    obj.m_wornModelA2 = base.m_wornModelA2;
    obj.m_wornModelB0 = base.m_wornModelB0;
    obj.m_wornModelB1 = base.m_wornModelB1;
    obj.m_wornModelB2 = base.m_wornModelB2;
    obj.m_headModelA0 = base.m_headModelA0;
    obj.m_headModelA1 = base.m_headModelA1;
    obj.m_headModelB0 = base.m_headModelB0;
    obj.m_headModelB1 = base.m_headModelB1;
    obj.m_wearSlotA = base.m_wearSlotA;
    obj.m_wearSlotB = base.m_wearSlotB;
    obj.m_wearSlotC = base.m_wearSlotC;
    obj.m_playerGroup = base.m_playerGroup;
    obj.m_unitValue = base.m_unitValue;
    obj.m_groundActions = base.m_groundActions;
    // The first four options are the base object's and the fifth is replaced. Since it no longer
    // reads "Drop", the default shift-click rule finds nothing for such an object.
    std::copy_n(base.m_inventoryActions.begin(), 4, obj.m_inventoryActions.begin());
    obj.m_inventoryActions[4] = "Discard";
}

// Clearing the members flag keeps the members rule in postProcess from applying to a placeholder.
// The stackable value comes from the template, not from the base object.
void applyPlaceholder(ObjType& obj, const ObjType& look, const ObjType& base) {
    copyLook(obj, look);
    copyReplacements(obj, look);
    copyIdentity(obj, base);
    obj.m_members = false;
    obj.m_cost = 0;
    obj.m_stackable = look.m_stackable;
    obj.m_tradeable = false;
}

}  // namespace

// Returns true for opcodes handled here; the pair lists and the parameters return the result of
// their own readers. An opcode without a case reads no bytes, so one that carries data needs a
// case of its own.
bool ObjType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_modelId = buffer.readUnsignedShort();
            break;
        case 2:
            m_name = buffer.readString();
            break;
        case 4:
            m_zoom2d = buffer.readUnsignedShort();
            break;
        case 5:
            m_xan2d = buffer.readUnsignedShort();
            break;
        case 6:
            m_yan2d = buffer.readUnsignedShort();
            break;
        case 7:
            m_offsetX2d = readSignedShortAbove32767(buffer);
            break;
        case 8:
            m_offsetY2d = readSignedShortAbove32767(buffer);
            break;
        case 9:
            m_iconLabel = buffer.readString();
            break;
        case 11:
            m_stackable = 1;
            break;
        case 12:
            m_cost = buffer.readInt();
            break;
        case 13:
            m_wearSlotA = buffer.readUnsignedByte();
            break;
        case 14:
            m_wearSlotB = buffer.readUnsignedByte();
            break;
        case 16:
            m_members = true;
            break;
        case 23:
            m_wornModelA0 = buffer.readUnsignedShort();
            m_wornOffsetA = buffer.readUnsignedByte();
            break;
        case 24:
            m_wornModelA1 = buffer.readUnsignedShort();
            break;
        case 25:
            m_wornModelB0 = buffer.readUnsignedShort();
            m_wornOffsetB = buffer.readUnsignedByte();
            break;
        case 26:
            m_wornModelB1 = buffer.readUnsignedShort();
            break;
        case 27:
            m_wearSlotC = buffer.readUnsignedByte();
            break;
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
            // Opcode 32 lands in slot 2 and replaces the default "Take".
            m_groundActions[static_cast<std::size_t>(opcode - 30)] = readOptionText(buffer);
            break;
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
            // Read as plain text, without the "Hidden" rule of the ground actions. Opcode 39 lands
            // in slot 4 and replaces the default "Drop".
            m_inventoryActions[static_cast<std::size_t>(opcode - 35)] = buffer.readString();
            break;
        case 40:
            return readReplacementPairs(buffer, m_recolourFrom, m_recolourTo);
        case 41:
            return readReplacementPairs(buffer, m_retextureFrom, m_retextureTo);
        case 42:
            m_shiftClickIndex = readSignedByte(buffer);
            break;
        case 65:
            m_tradeable = true;
            break;
        case 75:
            m_unitValue = buffer.readShort();
            break;
        case 78:
            m_wornModelA2 = buffer.readUnsignedShort();
            break;
        case 79:
            m_wornModelB2 = buffer.readUnsignedShort();
            break;
        case 90:
            m_headModelA0 = buffer.readUnsignedShort();
            break;
        case 91:
            m_headModelB0 = buffer.readUnsignedShort();
            break;
        case 92:
            m_headModelA1 = buffer.readUnsignedShort();
            break;
        case 93:
            m_headModelB1 = buffer.readUnsignedShort();
            break;
        case 94:
            m_category = buffer.readUnsignedShort();
            break;
        case 95:
            m_zan2d = buffer.readUnsignedShort();
            break;
        case 97:
            m_notedId = buffer.readUnsignedShort();
            break;
        case 98:
            m_notedTemplateId = buffer.readUnsignedShort();
            break;
        case 110:
            m_resizeX = buffer.readUnsignedShort();
            break;
        case 111:
            m_resizeY = buffer.readUnsignedShort();
            break;
        case 112:
            m_resizeZ = buffer.readUnsignedShort();
            break;
        case 113:
            m_ambient = readSignedByte(buffer);
            break;
        case 114:
            m_contrast = readSignedByte(buffer) * 5;
            // A signed byte times 5 gives -640 to 635.
            break;
        case 115:
            m_playerGroup = buffer.readUnsignedByte();
            break;
        case 139:
            m_boughtId = buffer.readUnsignedShort();
            break;
        case 140:
            m_boughtTemplateId = buffer.readUnsignedShort();
            break;
        case 148:
            m_placeholderId = buffer.readUnsignedShort();
            break;
        case 149:
            m_placeholderTemplateId = buffer.readUnsignedShort();
            break;
        case 249:
            return m_params.decode(buffer);
        default:
            // Opcode 103 fills variant 3, so the variants may come in any order.
            if (opcode >= 100 && opcode <= 109)
                readCountVariant(buffer, *this, static_cast<std::size_t>(opcode - 100));
            break;
    }
    return true;
}

void ObjType::postProcess() {
    // Runs before the templates, so it sees the stackable value of the record. A note made
    // stackable below keeps the unit value it was decoded with.
    if (m_stackable == 1) m_unitValue = 0;
    // getObjType never returns empty, so a missing template or base object gives the defaults
    // here. The temporary pointers hold both objects until the call ends.
    if (m_notedTemplateId != -1)
        applyNoted(*this, *getObjType(m_notedTemplateId), *getObjType(m_notedId));
    if (m_boughtTemplateId != -1)
        applyBought(*this, *getObjType(m_boughtTemplateId), *getObjType(m_boughtId));
    if (m_placeholderTemplateId != -1)
        applyPlaceholder(*this, *getObjType(m_placeholderTemplateId), *getObjType(m_placeholderId));
    // Must follow the templates, because notes and bought objects take their members flag from the
    // base object.
    if (!s_membersWorld && m_members) {
        m_name = "Members-only item";
        m_tradeable = false;
        for (std::string& action : m_groundActions) action.clear();
        // The fifth option survives, and the reset index below selects the default rule: an object
        // that still has "Drop" there can be dropped by shift-click.
        for (std::size_t i = 0; i < 4; ++i) m_inventoryActions[i].clear();
        m_shiftClickIndex = -2;
        m_playerGroup = 0;
    }
}

// An index of -1 turns the shift-click off. Other negative values pick slot 4 if it reads "Drop"
// in any case. From 0 up, the index must name a filled slot: index 2 with an empty third option
// gives -1, not a fallback to "Drop".
std::int32_t ObjType::getShiftClickIndex() const {
    const bool anyAction = std::any_of(m_inventoryActions.begin(), m_inventoryActions.end(),
                                       [](const std::string& action) { return !action.empty(); });
    if (m_shiftClickIndex == -1 || !anyAction) return -1;
    if (m_shiftClickIndex < 0)
        return equalsIgnoreCaseCp1252(m_inventoryActions[4], "Drop") ? 4 : -1;
    if (m_shiftClickIndex < static_cast<std::int32_t>(m_inventoryActions.size()) &&
        !m_inventoryActions[static_cast<std::size_t>(m_shiftClickIndex)].empty())
        return m_shiftClickIndex;
    return -1;
}

// Built on first use and shared by all callers.
DefinitionStore<ObjType>& objTypeStore() {
    static DefinitionStore<ObjType> store(ConfigGroups::Obj, ObjTypeCapacity, ObjTypeBuckets);
    return store;
}

std::shared_ptr<const ObjType> getObjType(std::int32_t id) {
    DefinitionStore<ObjType>& store = objTypeStore();
    if (std::shared_ptr<const ObjType> found = store.cache().find(definitionKey(id))) return found;
    // The template steps ask for other ids before this one is cached: an id
    // met again, or a chain past its depth, is taken as absent.
    const bool reentered = std::find(s_building.begin(), s_building.end(), id) != s_building.end();
    if (reentered || s_building.size() >= MostTemplateSteps) {
        bool refused = false;
        return buildDefinition<ObjType>(id, nullptr, refused);
    }
    // The id must be listed before the store builds it, because the template steps re-enter this
    // function during that call. It is removed afterwards so that later lookups are not mistaken
    // for a cycle.
    s_building.push_back(id);
    std::shared_ptr<const ObjType> object = store.get(id);
    s_building.pop_back();
    return object;
}

ObjModels& objModels() {
    static ObjModels models;
    return models;
}

// Archives are kept as plain pointers, so they must outlive their use here. The generation rises
// even when the same values are set again.
void setObjTypeContext(Archive* config, Archive* models, bool membersWorld,
                       std::shared_ptr<const Font> iconFont) {
    s_membersWorld = membersWorld;
    setItemIconFont(std::move(iconFont));
    clearItemIcons();
    s_objTypeCount = config != nullptr ? fileSlotCount(*config, ConfigGroups::Obj) : -1;
    objTypeStore().setArchive(config);
    objModels().m_archive = models;
    objModels().m_lit.clear();
    ++s_objTypeGeneration;
}

void setMembersWorld(bool membersWorld) {
    // An unchanged flag keeps the caches and the generation.
    if (membersWorld == s_membersWorld) return;
    // Names, options and tradeability were fixed under the old flag, so the definitions have to be
    // built again.
    objTypeStore().cache().clear();
    objModels().m_lit.clear();
    clearItemIcons();
    s_membersWorld = membersWorld;
    ++s_objTypeGeneration;
}

// Compare for equality with a stored value; a difference means that fields copied earlier may be
// stale.
std::uint64_t objTypeGeneration() {
    return s_objTypeGeneration;
}

bool membersWorld() {
    return s_membersWorld;
}

std::int32_t objTypeCount() {
    return s_objTypeCount;
}

}  // namespace mrth::tarnwick
