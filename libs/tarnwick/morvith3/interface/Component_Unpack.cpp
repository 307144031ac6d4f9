// The two interface-file decoders. Every field is stored only when its read
// succeeded, and the first read that would pass the end stops the record:
// what was read stays, the rest keeps its defaults.
#include <cstring>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t NoId16 = 0xFFFF;
constexpr std::int32_t ArgumentInt = 0;
constexpr std::int32_t ArgumentString = 1;

// Checked field reads that latch the first failure: after it, nothing more
// is read or stored.
class FieldReader {
public:
    explicit FieldReader(Buffer& buffer) : m_buffer(buffer) {}

    bool ok() const { return m_ok; }

    FieldReader& u8(std::int32_t& out) {
        if (has(1)) out = m_buffer.readUnsignedByte();
        return *this;
    }
    FieldReader& s8(std::int32_t& out) {
        // The cast brings the sign back: 0xFF is stored as -1.
        if (has(1)) out = static_cast<std::int8_t>(m_buffer.readUnsignedByte());
        return *this;
    }
    FieldReader& flag(bool& out) {
        // Only a byte of exactly 1 is true; 2 reads as false.
        if (has(1)) out = m_buffer.readUnsignedByte() == 1;
        return *this;
    }
    FieldReader& u16(std::int32_t& out) {
        if (has(2)) out = m_buffer.readUnsignedShort();
        return *this;
    }
    FieldReader& s16(std::int32_t& out) {
        if (has(2)) out = m_buffer.readShort();
        return *this;
    }
    // 0xFFFF is stored as -1.
    FieldReader& id16(std::int32_t& out) {
        if (has(2)) out = NoneAsMinusOne(m_buffer.readUnsignedShort());
        return *this;
    }
    FieldReader& u24(std::int32_t& out) {
        if (has(3)) out = m_buffer.readUnsignedMedium();
        return *this;
    }
    FieldReader& s32(std::int32_t& out) {
        if (has(4)) out = m_buffer.readInt();
        return *this;
    }
    FieldReader& skip(std::uint64_t bytes) {
        // The length is checked before the position moves, so a skip cannot carry the buffer past
        // its end.
        if (has(bytes)) m_buffer.setPosition(m_buffer.position() + bytes);
        return *this;
    }
    // Strings have no length in front, so the terminating zero is looked for within the remaining
    // bytes before readString runs. Without one the reader fails, and both out and the buffer
    // position stay as they were.
    FieldReader& string(std::string& out) {
        if (!m_ok) return *this;
        const std::uint64_t available = m_buffer.remaining();
        if (available == 0 ||
            std::memchr(m_buffer.data() + m_buffer.position(), 0, available) == nullptr) {
            m_ok = false;
            return *this;
        }
        out = m_buffer.readString();
        return *this;
    }
    // The parent field: -1 for 0xFFFF, else the value inside the component's
    // own interface.
    FieldReader& parent(std::int32_t& out, std::int32_t ownId) {
        if (!has(2)) return *this;
        const std::int32_t value = m_buffer.readUnsignedShort();
        // The upper 16 bits come from the component's own id and the lower 16 from the file: own
        // id 0x00950003 with a stored 2 gives 0x00950002.
        out = value == NoId16
                  ? -1
                  : static_cast<std::int32_t>((static_cast<std::uint32_t>(ownId) & 0xFFFF0000u) +
                                              static_cast<std::uint32_t>(value));
        return *this;
    }
    // A run of uint16 words, 0xFFFF as -1, after its count was checked.
    FieldReader& words(std::vector<std::int32_t>& out, std::uint64_t count) {
        // Checked before the resize, so a count larger than the data allocates nothing.
        if (!has(count * 2)) return *this;
        out.resize(count);
        for (std::int32_t& word : out) word = NoneAsMinusOne(m_buffer.readUnsignedShort());
        return *this;
    }
    void fail() { m_ok = false; }
    Buffer& buffer() { return m_buffer; }

    static std::int32_t NoneAsMinusOne(std::int32_t value) { return value == NoId16 ? -1 : value; }

private:
    // Once m_ok is false it stays false, even for a shorter read that would still fit. That is
    // what lets callers chain reads and ask ok() once at the end.
    bool has(std::uint64_t bytes) {
        if (m_ok && m_buffer.remaining() < bytes) m_ok = false;
        return m_ok;
    }

    Buffer& m_buffer;
    bool m_ok = true;
};

}  // namespace

// A block is a count byte, then for each argument a kind byte and its value. An empty block clears
// the list and leaves hasListeners alone; only a whole, non-empty block sets it.
bool Component::unpackListener(ListenerList& list, Buffer& buffer) {
    FieldReader in(buffer);
    std::int32_t count = 0;
    if (!in.u8(count).ok()) return false;
    if (count == 0) {
        list.clear();
        return true;
    }
    // The list is replaced only by a whole block: a script is never called
    // with half its arguments.
    ListenerList read;
    read.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        if (!in.u8(kind).ok()) return false;
        if (kind == ArgumentInt) {
            std::int32_t value = 0;
            if (!in.s32(value).ok()) return false;
            read.emplace_back(value);
        } else if (kind == ArgumentString) {
            std::string value;
            if (!in.string(value).ok()) return false;
            read.emplace_back(std::move(value));
        } else {
            // The size of an argument of another kind is not known, so there is no way to step
            // over it to the next one.
            return false;
        }
    }
    list = std::move(read);
    hasListeners = true;
    return true;
}

// The whole run is measured before the list is resized, so a short block leaves the old list in
// place, and the plain readInt calls below cannot pass the end. A count of 3 needs 12 bytes.
bool Component::unpackTriggers(TriggerList& list, Buffer& buffer) {
    FieldReader in(buffer);
    std::int32_t count = 0;
    if (!in.u8(count).ok()) return false;
    if (buffer.remaining() < static_cast<std::uint64_t>(count) * 4) return false;
    list.resize(static_cast<std::size_t>(count));
    for (std::int32_t& value : list) value = buffer.readInt();
    return true;
}

// Reads the part of the record that depends on type, so type, widthMode and heightMode must be
// read first. This reader shares the buffer position with the caller's but latches its own
// failure, which the caller learns only from the return value.
bool Component::unpackTypeFields(Buffer& buffer) {
    FieldReader in(buffer);
    if (type == TypeLayer) in.u16(scrollWidth).u16(scrollHeight).flag(noClickThrough);
    if (type == TypeSprite) {
        in.s32(spriteId)
            .u16(spriteAngle)
            .flag(tiling)
            .u8(transparency)
            .u8(outline)
            .s32(shadowColour);
        in.flag(flipVertical).flag(flipHorizontal);
    }
    if (type == TypeModel) {
        // The record holds no model type: a model component starts as type 1, with modelId naming
        // the model.
        modelType = 1;
        in.id16(modelId).s16(modelOffsetX).s16(modelOffsetY);
        in.u16(modelAngleX).u16(modelAngleZ).u16(modelAngleY).u16(modelZoom);
        in.id16(sequenceId).flag(modelOrthographic).skip(2);
        // The base sizes are in the record only when their mode is not 0. Reading one without that
        // test would shift every field after it.
        if (widthMode != 0) in.u16(modelBaseWidth);
        if (heightMode != 0) in.u16(modelBaseHeight);
    }
    if (type == TypeText) {
        in.id16(fontId).string(text).u8(lineHeight).u8(textXAlign).u8(textYAlign);
        in.flag(textShadow).s32(colour);
    }
    if (type == TypeRectangle) in.s32(colour).flag(filled).u8(transparency);
    if (type == TypeLine) in.u8(lineWidth).s32(colour).flag(lineMirrored);
    if (type == TypeCircle) {
        in.s32(colour).flag(filled).u8(transparency).u16(arcStart).u16(arcEnd);
        // The line width follows only for an outline; a filled circle's record ends with the arc.
        if (in.ok() && !filled) in.u8(lineWidth);
    }
    return in.ok();
}

// The id must be set before the call, because the parent is resolved against its upper half.
// Fields are read in file order, so calls cannot be moved. On false the component keeps whatever
// was stored up to the failure.
bool Component::unpack(Buffer& buffer) {
    newFormat = true;
    FieldReader in(buffer);
    in.skip(1).u8(type).u16(contentType).s16(rawX).s16(rawY).u16(rawWidth).u16(rawHeight);
    in.s8(widthMode).s8(heightMode).s8(xMode).s8(yMode).parent(parentId, id).flag(hidden);
    if (!in.ok() || !unpackTypeFields(buffer)) return false;

    std::int32_t optionCount = 0;
    in.u24(flags).string(opBase).u8(optionCount);
    if (!in.ok()) return false;
    // The options are gathered aside and moved in only when all of them were read, so options
    // never holds a partly read set.
    std::vector<std::string> read(static_cast<std::size_t>(optionCount));
    for (std::string& option : read) in.string(option);
    if (!in.ok()) return false;
    options = std::move(read);
    in.u8(dragDeadZone).u8(dragDeadTime).flag(dragInPlace).string(targetVerb);
    if (!in.ok()) return false;

    // A listener block has no name or number of its own: its place in the file alone decides which
    // entry it fills.
    for (std::size_t i = 0; i < FileListenerCount; ++i) {
        if (!unpackListener(listeners[i], buffer)) return false;
    }
    for (TriggerList& list : triggerLists) {
        if (!unpackTriggers(list, buffer)) return false;
    }
    return !buffer.hasOverrun();
}

// One type can pass through several of these blocks, so their order is the file's field order. A
// rectangle takes the filled flag, then colour, then the three further colours: 1 + 4 + 12 = 17
// bytes.
bool Component::unpackLegacyTypeFields(Buffer& buffer) {
    FieldReader in(buffer);
    if (type == TypeLayer) in.u16(scrollHeight).flag(hidden);
    if (type == TypeInert) in.skip(3);
    if (type == TypeRectangle) in.flag(filled);
    if (type == TypeInert || type == TypeText) {
        in.u8(textXAlign).u8(textYAlign).u8(lineHeight).id16(fontId).flag(textShadow);
    }
    if (type == TypeText) in.string(text).string(activeText);
    if (type == TypeInert || type == TypeRectangle || type == TypeText) in.s32(colour);
    if (type == TypeRectangle || type == TypeText)
        in.s32(activeColour).s32(hoverColour).s32(activeHoverColour);
    if (type == TypeSprite) in.s32(spriteId).s32(activeSpriteId);
    if (type == TypeModel) {
        modelType = 1;
        activeModelType = 1;
        in.id16(modelId).id16(activeModelId).id16(sequenceId).id16(activeSequenceId);
        in.u16(modelZoom).u16(modelAngleX).u16(modelAngleZ);
    }
    if (type == TypeTooltip) in.string(text);
    return in.ok();
}

bool Component::unpackLegacy(Buffer& buffer) {
    newFormat = false;
    FieldReader in(buffer);
    in.u8(type).u8(buttonType).u16(contentType).s16(rawX).s16(rawY).u16(rawWidth).u16(rawHeight);
    in.u8(transparency).parent(parentId, id).id16(hoverRedirect);

    std::int32_t conditionCount = 0;
    if (!in.u8(conditionCount).ok()) return false;
    // Each condition takes 3 bytes, one for the operator and two for the value. Checking the total
    // first keeps the two vectors the same length with every entry filled.
    if (buffer.remaining() < static_cast<std::uint64_t>(conditionCount) * 3) return false;
    conditionOps.resize(static_cast<std::size_t>(conditionCount));
    conditionValues.resize(static_cast<std::size_t>(conditionCount));
    for (std::size_t i = 0; i < conditionOps.size(); ++i)
        in.u8(conditionOps[i]).u16(conditionValues[i]);

    std::int32_t scriptCount = 0;
    if (!in.u8(scriptCount).ok()) return false;
    std::vector<std::vector<std::int32_t>> scripts(static_cast<std::size_t>(scriptCount));
    for (std::vector<std::int32_t>& script : scripts) {
        std::int32_t length = 0;
        // This relies on the C++17 order of evaluation: u16 has stored length before the argument
        // of words is evaluated.
        in.u16(length).words(script, static_cast<std::uint64_t>(length));
        if (!in.ok()) return false;
    }
    // Replaced only once every script was read whole.
    valueScripts = std::move(scripts);
    if (!unpackLegacyTypeFields(buffer)) return false;

    // The button's own strings come last in the record, after the type fields, so this part cannot
    // be read earlier.
    if (buttonType == ButtonTargeting) {
        std::int32_t targetMask = 0;
        in.string(targetVerb).string(targetName).u16(targetMask);
        if (!in.ok()) return false;
        flags += (targetMask & TargetMaskBits) << TargetMaskShift;
    }
    if (buttonType == ButtonPlain || buttonType == ButtonSelect ||
        buttonType == ButtonSelectOther || buttonType == ButtonContinue) {
        if (!in.string(tooltip).ok()) return false;
        // An empty tooltip gets a standard text; both select kinds share "Select".
        if (tooltip.empty()) {
            tooltip = buttonType == ButtonPlain      ? "Ok"
                      : buttonType == ButtonContinue ? "Continue"
                                                     : "Select";
        }
    }
    if (buttonType == ButtonPlain || buttonType == ButtonSelect || buttonType == ButtonSelectOther)
        flags |= FlagReportContentClick;
    if (buttonType == ButtonContinue) flags |= FlagContinue;
    return !buffer.hasOverrun();
}

}  // namespace mrth::tarnwick
