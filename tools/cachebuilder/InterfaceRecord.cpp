/*
 * Turns interface records into the bytes of either file format and supplies two sample interfaces
 * that exercise them. Both encoders write a common header, hand the middle of the file to a helper
 * that picks fields by component type, and finish with the interaction data, which the newer
 * format stores for every type and the older one by button type. Nothing in the output names a
 * field, so the order of the writes is the format itself. The sample builders return records in
 * file order, and a record's position in the vector serves as its file id.
 */
#include "cachebuilder/InterfaceRecord.h"

#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/MinimapSprites.h"

namespace mrth::test {
namespace {

// These numbers are the type byte itself, written unchanged by both encoders, so they can't be
// renumbered.
constexpr std::int32_t TypeLayer = 0;
constexpr std::int32_t TypeInert = 1;
constexpr std::int32_t TypeRectangle = 3;
constexpr std::int32_t TypeText = 4;
constexpr std::int32_t TypeSprite = 5;
constexpr std::int32_t TypeModel = 6;
constexpr std::int32_t TypeTooltip = 8;
constexpr std::int32_t TypeLine = 9;
constexpr std::int32_t TypeCircle = 10;
constexpr std::int32_t TypeSpecial = 11;
constexpr std::int32_t TypeTextField = 12;

// Appends to a byte vector in the interface files' encodings.
class FileWriter {
public:
    // Negative values go out in two's complement, so a yMode of -2 becomes the byte 0xFE.
    void u8(std::int32_t value) { m_out.u8(static_cast<std::uint32_t>(value)); }
    void flag(bool value) { u8(value ? 1 : 0); }
    void u16(std::int32_t value) { m_out.u16(static_cast<std::uint32_t>(value)); }
    // -1 and 65535 give the same two bytes, so 65535 can't be used as a real id.
    void id16(std::int32_t value) { u16(value == -1 ? 0xFFFF : value); }
    // The high byte goes first and u16 takes the low 16 bits. The sample box's flags, 0x240002,
    // become 0x24 and then 0x0002.
    void u24(std::int32_t value) {
        u8(value >> 16);
        u16(value);
    }
    void s32(std::int32_t value) { m_out.u32(static_cast<std::uint32_t>(value)); }
    // The zero byte ends the text, so a text holding a zero would be cut short there and shift
    // every field after it. The cast to an unsigned byte keeps characters from 0x80 up from
    // turning negative.
    void string(const std::string& text) {
        for (const char c : text) u8(static_cast<std::uint8_t>(c));
        u8(0);
    }
    std::vector<std::uint8_t> take() { return m_out.take(); }

private:
    ByteWriter m_out;
};

// The count is one byte, which limits a listener to 255 arguments. An empty listener is still
// written, as a single 0, since the slots are told apart by position alone.
void WriteListener(FileWriter& out, const std::vector<InterfaceArgument>& arguments) {
    out.u8(static_cast<std::int32_t>(arguments.size()));
    for (const InterfaceArgument& argument : arguments) {
        if (const auto* value = std::get_if<std::int32_t>(&argument)) {
            out.u8(0);
            out.s32(*value);
        } else {
            out.u8(1);
            out.string(std::get<std::string>(argument));
        }
    }
}

// At most one block applies to a record. Inert, tooltip, special and text field components match
// none and add no bytes, so type-specific values set on them are silently dropped.
void WriteNewerTypeFields(FileWriter& out, const InterfaceRecord& r) {
    if (r.type == TypeLayer) {
        out.u16(r.scrollWidth);
        out.u16(r.scrollHeight);
        out.flag(r.noClickThrough);
    }
    if (r.type == TypeSprite) {
        // Sprite ids take a full 32 bits, so -1 is written as 0xFFFFFFFF here, while model,
        // sequence and font ids use the 16-bit form with 0xFFFF.
        out.s32(r.spriteId);
        out.u16(r.spriteAngle);
        out.flag(r.tiling);
        out.u8(r.transparency);
        out.u8(r.outline);
        out.s32(r.shadowColour);
        out.flag(r.flipVertical);
        out.flag(r.flipHorizontal);
    }
    if (r.type == TypeModel) {
        out.id16(r.modelId);
        out.u16(r.modelOffsetX);
        out.u16(r.modelOffsetY);
        out.u16(r.modelAngleX);
        out.u16(r.modelAngleZ);
        out.u16(r.modelAngleY);
        out.u16(r.modelZoom);
        out.id16(r.sequenceId);
        out.flag(r.modelOrthographic);
        out.u16(0x5A5A);  // unused by the client
        // Each base size depends on a mode already written in the header, so a reader knows
        // whether to expect it. Testing anything else here would put the two out of step.
        if (r.widthMode != 0) out.u16(r.modelBaseWidth);
        if (r.heightMode != 0) out.u16(r.modelBaseHeight);
    }
    if (r.type == TypeText) {
        out.id16(r.fontId);
        out.string(r.text);
        out.u8(r.lineHeight);
        out.u8(r.textXAlign);
        out.u8(r.textYAlign);
        out.flag(r.textShadow);
        out.s32(r.colour);
    }
    if (r.type == TypeRectangle) {
        out.s32(r.colour);
        out.flag(r.filled);
        out.u8(r.transparency);
    }
    if (r.type == TypeLine) {
        out.u8(r.lineWidth);
        out.s32(r.colour);
        out.flag(r.lineMirrored);
    }
    if (r.type == TypeCircle) {
        out.s32(r.colour);
        out.flag(r.filled);
        out.u8(r.transparency);
        out.u16(r.arcStart);
        out.u16(r.arcEnd);
        // An outline needs a width and a filled circle doesn't; the filled flag written above
        // tells a reader whether this byte follows.
        if (!r.filled) out.u8(r.lineWidth);
    }
}

// The blocks overlap on purpose: a text component passes through four of them, for layout, texts,
// colour and state colours. Their sequence is the file's field order, so gathering the code by
// type must keep the order within every type.
void WriteOlderTypeFields(FileWriter& out, const InterfaceRecord& r) {
    if (r.type == TypeLayer) {
        out.u16(r.scrollHeight);
        // This format stores the hidden flag for layers alone; on other types it is lost, whereas
        // the newer header keeps it for all.
        out.flag(r.hidden);
    }
    if (r.type == TypeInert) {
        // Three fixed zero bytes that come before the layout fields inert components share with
        // texts.
        out.u16(0);
        out.u8(0);
    }
    if (r.type == TypeRectangle) out.flag(r.filled);
    if (r.type == TypeInert || r.type == TypeText) {
        out.u8(r.textXAlign);
        out.u8(r.textYAlign);
        out.u8(r.lineHeight);
        out.id16(r.fontId);
        out.flag(r.textShadow);
    }
    if (r.type == TypeText) {
        out.string(r.text);
        out.string(r.activeText);
    }
    if (r.type == TypeInert || r.type == TypeRectangle || r.type == TypeText) out.s32(r.colour);
    if (r.type == TypeRectangle || r.type == TypeText) {
        out.s32(r.activeColour);
        out.s32(r.hoverColour);
        out.s32(r.activeHoverColour);
    }
    if (r.type == TypeSprite) {
        out.s32(r.spriteId);
        out.s32(r.activeSpriteId);
    }
    if (r.type == TypeModel) {
        out.id16(r.modelId);
        out.id16(r.activeModelId);
        out.id16(r.sequenceId);
        out.id16(r.activeSequenceId);
        out.u16(r.modelZoom);
        out.u16(r.modelAngleX);
        out.u16(r.modelAngleZ);
    }
    if (r.type == TypeTooltip) out.string(r.text);
}

// Parent 0 is the file index of the root, so a sample must add its root before any child. The 40
// by 20 size is a default that callers override where it matters.
InterfaceRecord Child(std::int32_t type, std::int32_t x, std::int32_t y) {
    InterfaceRecord record;
    record.type = type;
    record.parent = 0;
    record.rawX = x;
    record.rawY = y;
    record.rawWidth = 40;
    record.rawHeight = 20;
    return record;
}

}  // namespace

std::vector<std::uint8_t> EncodeInterface(const InterfaceRecord& r) {
    FileWriter out;
    // An older file starts with its type byte, and the types here end at 12, so 0xFF in first
    // place tells the formats apart.
    out.u8(0xFF);
    out.u8(r.type);
    out.u16(r.contentType);
    out.u16(r.rawX);
    out.u16(r.rawY);
    out.u16(r.rawWidth);
    out.u16(r.rawHeight);
    out.u8(r.widthMode);
    out.u8(r.heightMode);
    out.u8(r.xMode);
    out.u8(r.yMode);
    // The parent is already the raw value, 0xFFFF for a root, and needs no mapping from -1.
    out.u16(r.parent);
    out.flag(r.hidden);
    WriteNewerTypeFields(out, r);
    out.u24(r.flags);
    out.string(r.opBase);
    // Empty options are written too, because an option's position is its number: "Pull", "",
    // "Examine" gives a count of 3 with a lone zero byte in the middle.
    out.u8(static_cast<std::int32_t>(r.options.size()));
    for (const std::string& option : r.options) out.string(option);
    out.u8(r.dragDeadZone);
    out.u8(r.dragDeadTime);
    out.flag(r.dragInPlace);
    out.string(r.targetVerb);
    // All 18 listener slots and then the three trigger lists are written without an index, empty
    // ones included. Adding or reordering slots changes the file layout.
    for (const auto& listener : r.listeners) WriteListener(out, listener);
    for (const auto& triggers : r.triggers) {
        out.u8(static_cast<std::int32_t>(triggers.size()));
        for (const std::int32_t id : triggers) out.s32(id);
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeLegacyInterface(const InterfaceRecord& r) {
    FileWriter out;
    out.u8(r.type);
    out.u8(r.buttonType);
    out.u16(r.contentType);
    out.u16(r.rawX);
    out.u16(r.rawY);
    out.u16(r.rawWidth);
    out.u16(r.rawHeight);
    // Transparency sits in the header here and so is kept for every type, while the newer format
    // stores it just for sprites, rectangles and circles.
    out.u8(r.transparency);
    out.u16(r.parent);
    out.id16(r.hoverRedirect);
    out.u8(static_cast<std::int32_t>(r.conditions.size()));
    for (const InterfaceCondition& condition : r.conditions) {
        out.u8(condition.op);
        out.u16(condition.value);
    }
    out.u8(static_cast<std::int32_t>(r.valueScripts.size()));
    // The length counts words, not bytes: {5, 173, 0} is written as 3 followed by three 16-bit
    // words.
    for (const std::vector<std::int32_t>& script : r.valueScripts) {
        out.u16(static_cast<std::int32_t>(script.size()));
        for (const std::int32_t word : script) out.id16(word);
    }
    WriteOlderTypeFields(out, r);
    // The button type, not the component type, decides what closes the file. Type 2 adds the
    // target fields; 1, 4, 5 and 6 add a tooltip, which is a lone zero byte when empty; other
    // values add nothing.
    if (r.buttonType == 2) {
        out.string(r.targetVerb);
        out.string(r.targetName);
        out.u16(r.targetMask);
    }
    if (r.buttonType == 1 || r.buttonType == 4 || r.buttonType == 5 || r.buttonType == 6)
        out.string(r.tooltip);
    return out.take();
}

// The position of each record is fixed by the Sample...File constants in the header, from the
// button at 11 to the compass at 17, so new components belong at the end. Each reference must be
// finished with before the next emplace_back, which may reallocate the vector and leave it
// dangling.
std::vector<InterfaceRecord> SampleNewerInterface() {
    std::vector<InterfaceRecord> files;
    InterfaceRecord& root = files.emplace_back();
    root.rawWidth = 512;
    root.rawHeight = 334;
    root.scrollWidth = 600;
    root.scrollHeight = 400;
    root.noClickThrough = true;
    root.listeners[0] = {std::int32_t{1200}, std::int32_t{-2147483645}};  // onLoad
    root.listeners[8] = {std::int32_t{1201}};                             // onTimer

    InterfaceRecord& box = files.emplace_back(Child(TypeRectangle, 4, 4));
    box.colour = 0x3366ff;
    box.filled = true;
    box.transparency = 128;
    box.flags = (1 << 1) | (1 << 21) | (2 << 17);
    box.opBase = "<col=ff9040>Lever";
    box.options = {"Pull", "", "Examine"};
    box.dragDeadZone = 5;
    box.dragDeadTime = 10;
    box.dragInPlace = true;
    box.listeners[11] = {std::int32_t{1202}, std::int32_t{-2147483647},
                         std::string("pressed")};  // onClick
    box.listeners[5] = {std::int32_t{1203}};       // onVarTransmit
    box.triggers[0] = {101, 102};

    InterfaceRecord& label = files.emplace_back(Child(TypeText, 8, 30));
    label.fontId = SampleTextFontGroup;
    label.text = "Welcome to the valley";
    label.lineHeight = 12;
    label.textXAlign = 1;
    label.textYAlign = 2;
    label.textShadow = true;
    label.colour = 0xffff00;
    label.widthMode = 1;
    label.xMode = 1;

    InterfaceRecord& icon = files.emplace_back(Child(TypeSprite, 60, 4));
    icon.spriteId = 1024;
    icon.spriteAngle = 16384;
    icon.tiling = true;
    icon.transparency = 64;
    icon.outline = 2;
    icon.shadowColour = 0x333333;
    icon.flipHorizontal = true;
    icon.listeners[17] = {std::int32_t{1204}, std::int32_t{-2147483642}};  // onScroll
    icon.triggers[2] = {3};

    InterfaceRecord& model = files.emplace_back(Child(TypeModel, 100, 60));
    model.modelId = 2500;
    // A negative offset tests the 16-bit two's complement form: -12 is written as 0xFFF4.
    model.modelOffsetX = -12;
    model.modelOffsetY = 7;
    model.modelAngleX = 150;
    model.modelAngleZ = 0;
    model.modelAngleY = 1900;
    model.modelZoom = 900;
    model.sequenceId = -1;
    model.modelOrthographic = true;
    // Both modes have to be non-zero, or the encoder would leave out the base sizes set below.
    model.widthMode = 2;
    model.heightMode = 4;
    model.modelBaseWidth = 36;
    model.modelBaseHeight = 32;

    InterfaceRecord& line = files.emplace_back(Child(TypeLine, 0, 100));
    line.lineWidth = 3;
    line.colour = 0xff0000;
    line.lineMirrored = true;

    InterfaceRecord& ring = files.emplace_back(Child(TypeCircle, 200, 100));
    ring.colour = 0x00ff00;
    ring.arcStart = 0;
    // Too large for a signed 16-bit field, so a reader that sign-extends would get -32768.
    ring.arcEnd = 32768;
    // Stored because the ring is left unfilled.
    ring.lineWidth = 2;

    InterfaceRecord& tip = files.emplace_back(Child(TypeTooltip, 10, 200));
    tip.hidden = true;

    InterfaceRecord& special = files.emplace_back(Child(TypeSpecial, 300, 10));
    special.contentType = 1338;
    special.flags = 1 << 22;

    InterfaceRecord& field = files.emplace_back(Child(TypeTextField, 20, 220));
    // A negative mode checks that readers take the mode bytes as signed.
    field.yMode = -2;
    field.targetVerb = "Use";
    // The other sample listeners begin with an int; this one holds a string alone.
    field.listeners[13] = {std::string("text only")};  // onRelease

    // The game view, in the corner the other samples leave free.
    InterfaceRecord& view = files.emplace_back(Child(TypeLayer, 248, 128));
    // Fills the root's lower right corner exactly: 248 + 264 = 512 and 128 + 206 = 334.
    view.rawWidth = 264;
    view.rawHeight = 206;
    view.contentType = 1337;

    // A button whose onClick script writes the status text, and an item
    // that drags onto a drop target: the drop goes to the server.
    InterfaceRecord& button = files.emplace_back(Child(TypeRectangle, 360, 10));
    button.filled = true;
    button.colour = 0x4a6a2a;
    // The second argument is the status text's file id, so it relies on that record staying at
    // position 12.
    button.listeners[11] = {std::int32_t{SampleButtonScript}, std::int32_t{SampleStatusFile},
                            std::string("Pressed")};  // onClick

    InterfaceRecord& status = files.emplace_back(Child(TypeText, 410, 10));
    status.rawWidth = 90;
    status.fontId = SampleTextFontGroup;
    status.text = "Not pressed";
    status.colour = 0xffffff;

    InterfaceRecord& item = files.emplace_back(Child(TypeRectangle, 360, 60));
    // The item ends at x 380 and the drop target starts at 420, so a drag has to cross a gap of 40
    // between them.
    item.rawWidth = 20;
    item.filled = true;
    item.colour = 0xc08020;
    item.flags = 1 << 17;  // dragged within its parent
    item.dragDeadZone = 4;
    item.dragDeadTime = 5;

    InterfaceRecord& drop = files.emplace_back(Child(TypeRectangle, 420, 60));
    drop.rawHeight = 40;
    drop.colour = 0x20c0c0;
    drop.flags = 1 << 20;  // a drop target

    // The debug overlay at the game view's top right: "Fps:" and "Mem:"
    // while the player has "DisplayFps" on.
    InterfaceRecord& overlay = files.emplace_back(Child(TypeLayer, 412, 128));
    // Ends flush with the game view's right edge, at 412 + 100 = 512, and shares its top at 128.
    overlay.rawWidth = 100;
    overlay.rawHeight = 40;
    overlay.contentType = 1336;

    // The minimap and its compass, each shaped by its sprite's disc.
    InterfaceRecord& minimap = files.emplace_back(Child(TypeSprite, SampleMinimapX, SampleMinimapY));
    // The sprite archive's shape mask is built from the same side constant, so component and mask
    // change size together; the compass below works likewise.
    minimap.rawWidth = static_cast<std::int32_t>(SampleMinimapSide);
    minimap.rawHeight = static_cast<std::int32_t>(SampleMinimapSide);
    minimap.contentType = 1338;
    minimap.spriteId = static_cast<std::int32_t>(SampleMinimapMaskGroup);
    InterfaceRecord& compass = files.emplace_back(Child(TypeSprite, SampleCompassX, SampleCompassY));
    compass.rawWidth = static_cast<std::int32_t>(SampleCompassSide);
    compass.rawHeight = static_cast<std::int32_t>(SampleCompassSide);
    compass.contentType = 1339;
    compass.spriteId = static_cast<std::int32_t>(SampleCompassMaskGroup);
    return files;
}

// As in the newer sample, positions are file ids and each reference is good only until the next
// emplace_back.
std::vector<InterfaceRecord> SampleOlderInterface() {
    std::vector<InterfaceRecord> files;
    InterfaceRecord& root = files.emplace_back();
    root.rawWidth = 190;
    root.rawHeight = 261;
    root.scrollHeight = 300;

    InterfaceRecord& button = files.emplace_back(Child(TypeText, 10, 10));
    button.buttonType = 1;
    button.fontId = 1;
    button.text = "Run";
    button.activeText = "Walk";
    button.colour = 0xff981f;
    button.activeColour = 0xffffff;
    button.hoverColour = 0xffff00;
    button.conditions = {{4, 1}};
    button.valueScripts = {{5, 173, 0}};  // varp 173 != 1
    button.hoverRedirect = 2;

    InterfaceRecord& more = files.emplace_back(Child(TypeSprite, 10, 40));
    more.buttonType = 6;
    more.spriteId = 300;
    more.activeSpriteId = 301;
    more.transparency = 10;

    InterfaceRecord& figure = files.emplace_back(Child(TypeModel, 60, 40));
    figure.modelId = 4000;
    figure.activeModelId = -1;
    figure.sequenceId = 808;
    figure.activeSequenceId = 809;
    figure.modelZoom = 1200;
    figure.modelAngleX = 100;
    figure.modelAngleZ = 1800;
    figure.conditions = {{2, 10}, {3, 1}};
    // Two scripts of different lengths, 3 and 6 words, check that a reader moves on by each
    // script's own count.
    figure.valueScripts = {{2, 3, 0}, {20, 7, 16, 20, 2, 0}};

    InterfaceRecord& spell = files.emplace_back(Child(TypeRectangle, 120, 40));
    // Needed for the target verb, name and mask below to be written at all.
    spell.buttonType = 2;
    spell.filled = true;
    spell.colour = 0x222222;
    spell.targetVerb = "Cast";
    spell.targetName = "Spark";
    spell.targetMask = 0x12;

    InterfaceRecord& select = files.emplace_back(Child(TypeInert, 10, 80));
    select.buttonType = 4;
    select.tooltip = "Choose this";
    // An inert component stores a font and colour in this format although it has no text.
    select.fontId = 2;
    select.colour = 0x808080;

    InterfaceRecord& tip = files.emplace_back(Child(TypeTooltip, 10, 120));
    // Here the tooltip's text is really stored; the newer encoder writes none for this type.
    tip.text = "An older tooltip";
    return files;
}

}  // namespace mrth::test
