/*
 * Turns a location description into the bytes of one definition in a single pass over its fields.
 * Optional numbers go through Put, booleans through the writer's flag, and text, lists and nested
 * records through calls of their own, all into one ConfigRecordWriter that finish closes. The
 * order of the statements is the order of the opcodes in the output, so a new field belongs at the
 * place of its number.
 */
#include "cachebuilder/LocTypeRecord.h"

namespace mrth::test {
namespace {

// Presence decides, not value: an optional holding 0 still writes its opcode and operand. Any
// bytes other than 1 takes the u16 path, so the width passed has to match the field's type.
template <class T>
void Put(ConfigRecordWriter& out, std::uint8_t opcode, const std::optional<T>& value, int bytes) {
    if (!value) return;
    out.opcode(opcode);
    // Signed fields are sign-extended here: an ambient of -5 becomes 0xFFFFFFFB, whose low byte
    // 0xFB is the signed byte to store.
    const auto raw = static_cast<std::uint32_t>(*value);
    if (bytes == 1)
        out.u8(raw);
    else
        out.u16(raw);
}

}  // namespace

std::vector<std::uint8_t> EncodeLocType(const LocTypeRecord& record) {
    ConfigRecordWriter out;
    if (record.models) {
        // The count goes out through u8, so the list has to stay within 255 models.
        out.opcode(1).u8(static_cast<std::uint32_t>(record.models->size()));
        for (const auto& model : *record.models) out.u16(model.id).u8(model.shape);
    }
    if (record.name) out.opcode(2).text(*record.name);
    if (record.unshapedModels) out.opcode(5).shortList(*record.unshapedModels);
    Put(out, 14, record.sizeX, 1);
    Put(out, 15, record.sizeY, 1);
    out.flag(17, record.noCollision);
    out.flag(18, record.projectilesPass);
    Put(out, 19, record.interactive, 1);
    out.flag(21, record.contourFlat);
    out.flag(22, record.unlitModel);
    out.flag(23, record.occludes);
    Put(out, 24, record.animationId, 2);
    out.flag(27, record.wallCollision);
    Put(out, 28, record.decorOffset, 1);
    Put(out, 29, record.ambient, 1);
    for (std::size_t i = 0; i < record.actions.size(); ++i) {
        // The slot picks the opcode, so gaps survive: with only actions[2] set, 32 is written and
        // 30, 31, 33 and 34 are left out.
        if (record.actions[i])
            out.opcode(static_cast<std::uint8_t>(30 + i)).text(*record.actions[i]);
    }
    Put(out, 39, record.contrast, 1);
    if (!record.recolours.empty()) out.opcode(40).replacements(record.recolours);
    if (!record.retextures.empty()) out.opcode(41).replacements(record.retextures);
    Put(out, 61, record.category, 2);
    out.flag(62, record.mirrored);
    out.flag(64, record.noShadow);
    Put(out, 65, record.modelSizeX, 2);
    Put(out, 66, record.modelHeight, 2);
    Put(out, 67, record.modelSizeY, 2);
    Put(out, 68, record.mapSceneId, 2);
    Put(out, 69, record.accessMask, 1);
    Put(out, 70, record.offsetX, 2);
    Put(out, 71, record.offsetHeight, 2);
    Put(out, 72, record.offsetY, 2);
    out.flag(73, record.flag73);
    out.flag(74, record.nonSolid);
    Put(out, 75, record.tagBit, 1);
    // One list, two possible places: without a default target it goes here as 77, with one it
    // waits until after 89 to go out as 92, which keeps the opcodes ascending. The two conditions
    // exclude each other, so it is written at most once.
    if (record.transforms && !record.transforms->defaultTarget)
        out.opcode(77).transforms(*record.transforms);
    if (record.ambientSound)
        out.opcode(78).u16(record.ambientSound->id).u8(record.ambientSound->range);
    if (record.ambientSounds) {
        const auto& sounds = *record.ambientSounds;
        out.opcode(79).u16(sounds.valueA).u16(sounds.valueB).u8(sounds.range).shortList(sounds.ids);
    }
    Put(out, 81, record.contourGround, 1);
    Put(out, 82, record.mapElementId, 2);
    out.flag(89, record.noAnimationStart);
    if (record.transforms && record.transforms->defaultTarget)
        out.opcode(92).transforms(*record.transforms);
    if (!record.params.empty()) out.params(record.params);
    return out.finish();
}

}  // namespace mrth::test
