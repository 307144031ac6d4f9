/*
 * Encodes object descriptions as opcode streams, and separately builds a catalogue of descriptions
 * with the names expected on each kind of world. The encoder tests the fields in ascending opcode
 * order and passes the set ones to one ConfigRecordWriter, whose finish() gives the bytes. The
 * catalogue builder never encodes: it returns plain descriptions, leaving whoever takes them to
 * pass each to EncodeObjType().
 */
#include "cachebuilder/ObjTypeRecord.h"

namespace mrth::test {
namespace {

void Worn(ConfigRecordWriter& out, std::uint8_t opcode,
          const std::optional<ObjTypeRecord::Worn>& worn) {
    if (worn) out.opcode(opcode).u16(worn->model).u8(worn->offset);
}

}  // namespace

// A field's place in the stream is the place of its statement here, so a new opcode has to be
// inserted between its numeric neighbours.
std::vector<std::uint8_t> EncodeObjType(const ObjTypeRecord& record) {
    ConfigRecordWriter out;
    out.shortIf(1, record.modelId);
    // Presence decides, not content: a name set to an empty text is still written.
    if (record.name) out.opcode(2).text(*record.name);
    out.shortIf(4, record.zoom2d);
    out.shortIf(5, record.xan2d);
    out.shortIf(6, record.yan2d);
    out.shortIf(7, record.offsetX2d);
    out.shortIf(8, record.offsetY2d);
    if (record.iconLabel) out.opcode(9).text(*record.iconLabel);
    out.flag(11, record.stackable);
    if (record.cost) out.opcode(12).i32(*record.cost);
    out.byteIf(13, record.wearSlotA);
    out.byteIf(14, record.wearSlotB);
    out.flag(16, record.members);
    Worn(out, 23, record.wornA0);
    out.shortIf(24, record.wornModelA1);
    Worn(out, 25, record.wornB0);
    out.shortIf(26, record.wornModelB1);
    out.byteIf(27, record.wearSlotC);
    for (std::size_t i = 0; i < 5; ++i) {
        // The slot gives the opcode, so slot 2 is always 32; an unset slot writes nothing and does
        // not shift the later ones.
        if (record.groundActions[i])
            out.opcode(static_cast<std::uint8_t>(30 + i)).text(*record.groundActions[i]);
    }
    for (std::size_t i = 0; i < 5; ++i) {
        if (record.inventoryActions[i])
            out.opcode(static_cast<std::uint8_t>(35 + i)).text(*record.inventoryActions[i]);
    }
    if (!record.recolours.empty()) out.opcode(40).replacements(record.recolours);
    if (!record.retextures.empty()) out.opcode(41).replacements(record.retextures);
    out.byteIf(42, record.shiftClickIndex);
    out.flag(65, record.tradeable);
    out.shortIf(75, record.unitValue);
    out.shortIf(78, record.wornModelA2);
    out.shortIf(79, record.wornModelB2);
    out.shortIf(90, record.headModelA0);
    out.shortIf(91, record.headModelB0);
    out.shortIf(92, record.headModelA1);
    out.shortIf(93, record.headModelB1);
    out.shortIf(94, record.category);
    out.shortIf(95, record.zan2d);
    out.shortIf(97, record.notedId);
    out.shortIf(98, record.notedTemplateId);
    for (std::size_t i = 0; i < record.countVariants.size(); ++i) {
        // Ten slots fill 100 to 109 exactly; an eleventh would run into resizeX at 110.
        if (const auto& variant = record.countVariants[i])
            out.opcode(static_cast<std::uint8_t>(100 + i))
                .u16(variant->objectId)
                .u16(variant->threshold);
    }
    out.shortIf(110, record.resizeX);
    out.shortIf(111, record.resizeY);
    out.shortIf(112, record.resizeZ);
    out.byteIf(113, record.ambient);
    out.byteIf(114, record.contrast);
    out.byteIf(115, record.playerGroup);
    out.shortIf(139, record.boughtId);
    out.shortIf(140, record.boughtTemplateId);
    out.shortIf(148, record.placeholderId);
    out.shortIf(149, record.placeholderTemplateId);
    if (!record.params.empty()) out.params(record.params);
    return out.finish();
}

ObjectCatalogue BuildObjectCatalogue(std::int32_t count) {
    ObjectCatalogue catalogue;
    // The chain's base is a plain object, never a members' one.
    const std::int32_t chainStart = count >= 120 ? count - 100 : -1000;
    // With count 120 the links are ids 20 to 39 and the base is 19. Below 120 the start of -1000
    // puts both the chain and its base outside the ids that the loop visits.
    const std::int32_t chainBase = chainStart - 1;
    // With count 121 the base is id 20, which would be a members' object but for the second test.
    const auto isMembers = [&](std::int32_t id) { return id % 10 == 0 && id != chainBase; };
    // A template form shows its base's name, as the base reads on that world.
    const auto nameOf = [&](std::int32_t id, bool freeWorld) {
        return isMembers(id) && freeWorld ? std::string("Members-only item")
                                          : "Object " + std::to_string(id);
    };
    for (std::int32_t id = 0; id < count; ++id) {
        // Ids 7, 57, 107 and so on are missing from all three maps.
        if (id % 50 == 7) continue;
        ObjTypeRecord record;
        record.modelId = static_cast<std::uint16_t>(id % 500);
        std::int32_t base = id;  // whose name the object shows
        // Besides filling the two links it moves base, which later withholds the record's own name
        // and picks the expected ones.
        const auto template_ = [&](std::optional<std::uint16_t>& templateId,
                                   std::optional<std::uint16_t>& baseId, std::int32_t templateValue,
                                   std::int32_t baseValue) {
            templateId = static_cast<std::uint16_t>(templateValue);
            baseId = static_cast<std::uint16_t>(baseValue);
            base = baseValue;
        };
        if (id >= chainStart && id < chainStart + 20) {
            // Each link uses the next id as its template and the last one uses 1: for count 120,
            // 20 takes 21 and 39 takes 1. This test comes first, so the rules by remainder below
            // do not apply inside the chain.
            template_(record.notedTemplateId, record.notedId, id + 1 < chainStart + 20 ? id + 1 : 1,
                      chainBase);
        } else if (id < 20 || id == chainBase) {
        } else if (id % 5 == 1) {
            // Ids below 20 and the chain's base have taken the empty branch, which keeps templates
            // 1 to 3 plain. Outside the chain, id 51 is a form of 50, so it reads "Members-only
            // item" on a free world and "Object 50" on a members one.
            template_(record.notedTemplateId, record.notedId, 1, id - 1);
        } else if (id % 5 == 2) {
            template_(record.boughtTemplateId, record.boughtId, 2, id - 2);
        } else if (id % 5 == 3) {
            template_(record.placeholderTemplateId, record.placeholderId, 3, id - 3);
        } else if (id % 50 == 24) {
            template_(record.notedTemplateId, record.notedId, id, id - 4);  // itself
        } else if (id % 50 == 34) {
            // Outside the chain, 84 takes template 89 and 89 takes 84, while their bases stay 80
            // and 85.
            template_(record.notedTemplateId, record.notedId, id + 5,
                      id - 4);  // a cycle with id + 5
        } else if (id % 50 == 39) {
            template_(record.notedTemplateId, record.notedId, id - 5, id - 4);
        }
        // An unmoved base means a plain object. A template form gets neither name nor members
        // flag, so a reader can only find them through its links.
        if (base == id) {
            record.name = "Object " + std::to_string(id);
            record.members = isMembers(id);
            record.inventoryActions[0] = "Use";
        }
        catalogue.freeWorldNames[id] = nameOf(base, true);
        catalogue.membersWorldNames[id] = nameOf(base, false);
        catalogue.records[id] = std::move(record);
    }
    return catalogue;
}

}  // namespace mrth::test
