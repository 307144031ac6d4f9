// The newer interface format: every type from the builder's encoder, every
// cut point of a whole record, and the listener and trigger blocks.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "cachebuilder/Corruptions.h"
#include "cachebuilder/InterfaceRecord.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/tests/InterfaceTestSupport.h"

namespace mrth::tarnwick {
namespace {

using interfacetest::Decode;
using interfacetest::Format;
using interfacetest::Interface12File5;
using test::InterfaceRecord;

// Checks the reading of the newer interface format by a round trip: a record is encoded to bytes,
// decoded into a component, and each field is compared with the record. Row fills in values for
// all component types at once, so the comparison also shows that a decoder leaves the fields of
// other types at their defaults. Further tests cut the bytes short or alter them, and expect a
// failed decode that keeps what was read earlier and leaves no list half filled. The listener and
// trigger blocks are also tested alone, on bytes written by hand. This function turns a record's
// arguments into the script values a decoded listener must hold.
std::vector<ScriptValue> Expected(const std::vector<test::InterfaceArgument>& arguments) {
    std::vector<ScriptValue> values;
    for (const test::InterfaceArgument& argument : arguments) {
        if (const auto* number = std::get_if<std::int32_t>(&argument)) {
            values.emplace_back(*number);
        } else {
            values.emplace_back(std::get<std::string>(argument));
        }
    }
    return values;
}

// Every field the newer format stores, against the record it came from;
// the fields of other types keep their defaults.
void ExpectNewerFields(const Component& c, const InterfaceRecord& r, std::int32_t expectedParent) {
    const Component defaults(0);
    EXPECT_TRUE(c.newFormat);
    EXPECT_EQ(c.type, r.type);
    EXPECT_EQ(c.contentType, r.contentType);
    EXPECT_EQ(c.rawX, r.rawX);
    EXPECT_EQ(c.rawY, r.rawY);
    EXPECT_EQ(c.rawWidth, r.rawWidth);
    EXPECT_EQ(c.rawHeight, r.rawHeight);
    EXPECT_EQ(c.widthMode, r.widthMode);
    EXPECT_EQ(c.heightMode, r.heightMode);
    EXPECT_EQ(c.xMode, r.xMode);
    EXPECT_EQ(c.yMode, r.yMode);
    // Passed in by the caller, because the record holds an index within the interface while the
    // component holds a full id.
    EXPECT_EQ(c.parentId, expectedParent);
    EXPECT_EQ(c.hidden, r.hidden);
    const bool layer = r.type == Component::TypeLayer;
    // From here on each group depends on the type: a field either equals the record or, for a type
    // that does not store it, keeps its default.
    EXPECT_EQ(c.scrollWidth, layer ? r.scrollWidth : 0);
    EXPECT_EQ(c.scrollHeight, layer ? r.scrollHeight : 0);
    EXPECT_EQ(c.noClickThrough, layer && r.noClickThrough);
    const bool sprite = r.type == Component::TypeSprite;
    EXPECT_EQ(c.spriteId, sprite ? r.spriteId : -1);
    EXPECT_EQ(c.spriteAngle, sprite ? r.spriteAngle : 0);
    EXPECT_EQ(c.tiling, sprite && r.tiling);
    EXPECT_EQ(c.outline, sprite ? r.outline : 0);
    EXPECT_EQ(c.shadowColour, sprite ? r.shadowColour : 0);
    EXPECT_EQ(c.flipVertical, sprite && r.flipVertical);
    EXPECT_EQ(c.flipHorizontal, sprite && r.flipHorizontal);
    const bool model = r.type == Component::TypeModel;
    // Expected to be 1 for every type, models included, as the record has no field for it.
    EXPECT_EQ(c.modelType, 1);
    EXPECT_EQ(c.modelId, model ? r.modelId : -1);
    EXPECT_EQ(c.modelOffsetX, model ? r.modelOffsetX : 0);
    EXPECT_EQ(c.modelOffsetY, model ? r.modelOffsetY : 0);
    EXPECT_EQ(c.modelAngleX, model ? r.modelAngleX : 0);
    EXPECT_EQ(c.modelAngleZ, model ? r.modelAngleZ : 0);
    EXPECT_EQ(c.modelAngleY, model ? r.modelAngleY : 0);
    EXPECT_EQ(c.modelZoom, model ? r.modelZoom : 100);
    EXPECT_EQ(c.sequenceId, model ? r.sequenceId : -1);
    EXPECT_EQ(c.modelOrthographic, model && r.modelOrthographic);
    // The base width and height are in the bytes just when the matching mode is not 0, so each
    // depends on its own mode and not on the type alone.
    EXPECT_EQ(c.modelBaseWidth, model && r.widthMode != 0 ? r.modelBaseWidth : 0);
    EXPECT_EQ(c.modelBaseHeight, model && r.heightMode != 0 ? r.modelBaseHeight : 0);
    const bool text = r.type == Component::TypeText;
    EXPECT_EQ(c.fontId, text ? r.fontId : -1);
    EXPECT_EQ(c.text, text ? r.text : "");
    EXPECT_EQ(c.lineHeight, text ? r.lineHeight : 0);
    EXPECT_EQ(c.textXAlign, text ? r.textXAlign : 0);
    EXPECT_EQ(c.textYAlign, text ? r.textYAlign : 0);
    EXPECT_EQ(c.textShadow, text && r.textShadow);
    const bool coloured = text || r.type == Component::TypeRectangle ||
                          r.type == Component::TypeLine || r.type == Component::TypeCircle;
    EXPECT_EQ(c.colour, coloured ? r.colour : 0);
    const bool fillable = r.type == Component::TypeRectangle || r.type == Component::TypeCircle;
    EXPECT_EQ(c.filled, fillable && r.filled);
    EXPECT_EQ(c.transparency, fillable || sprite ? r.transparency : 0);
    const bool line = r.type == Component::TypeLine;
    const bool ring = r.type == Component::TypeCircle;
    // An outlined circle has a line width and a filled one does not. Wherever it is not stored,
    // the default is 1 and not 0.
    EXPECT_EQ(c.lineWidth, line || (ring && !r.filled) ? r.lineWidth : 1);
    EXPECT_EQ(c.lineMirrored, line && r.lineMirrored);
    EXPECT_EQ(c.arcStart, ring ? r.arcStart : 0);
    EXPECT_EQ(c.arcEnd, ring ? r.arcEnd : 0);
    EXPECT_EQ(c.flags, r.flags);
    EXPECT_EQ(c.opBase, r.opBase);
    EXPECT_EQ(c.options, r.options);
    EXPECT_EQ(c.dragDeadZone, r.dragDeadZone);
    EXPECT_EQ(c.dragDeadTime, r.dragDeadTime);
    EXPECT_EQ(c.dragInPlace, r.dragInPlace);
    EXPECT_EQ(c.targetVerb, r.targetVerb);
    bool anyListener = false;
    // The file holds the first FileListenerCount lists. The ones after them, checked below, have
    // no bytes in the file and must stay empty.
    for (std::size_t i = 0; i < FileListenerCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.listeners[i], Expected(r.listeners[i]));
        anyListener = anyListener || !r.listeners[i].empty();
    }
    for (std::size_t i = FileListenerCount; i < ListenerCount; ++i)
        EXPECT_TRUE(c.listeners[i].empty());
    // One flag covers all the lists: it is set as soon as any of them has an argument.
    EXPECT_EQ(c.hasListeners, anyListener);
    for (std::size_t i = 0; i < TriggerCount; ++i) EXPECT_EQ(c.triggerLists[i], r.triggers[i]);
    // Fields only the older format or scripts set stay as built.
    EXPECT_EQ(c.buttonType, defaults.buttonType);
    EXPECT_EQ(c.tooltip, defaults.tooltip);
    EXPECT_EQ(c.hoverRedirect, defaults.hoverRedirect);
    EXPECT_TRUE(c.valueScripts.empty());
    // Decoding must not touch the identity given at construction: the id stays, and childIndex -1
    // still marks a component that is not dynamic.
    EXPECT_EQ(c.id, Interface12File5);
    EXPECT_EQ(c.childIndex, -1);
}

// A record with values in the fields of every type, whichever type is asked for. Most of them
// differ from the defaults, so a value read into the wrong field or for the wrong type shows up.
InterfaceRecord Row(std::int32_t type) {
    InterfaceRecord r;
    r.type = type;
    r.contentType = 7;
    // The position is signed and the size is not: -300 must stay negative and 65535 must not turn
    // into -1.
    r.rawX = -300;
    r.rawY = 32767;
    r.rawWidth = 65535;
    r.rawHeight = 1;
    // Modes are signed too, so a negative one has to come back negative.
    r.xMode = -3;
    r.yMode = 5;
    // An index within the same interface. For interface 12 it becomes (12 << 16) + 5 = 786437.
    r.parent = 5;
    r.flags = 0xFFFFFF;
    r.opBase = "Row";
    r.options = {"One", "Two"};
    // One argument of each kind, so that both readers and the step from one to the next are used.
    r.listeners[3] = {std::int32_t{77}, std::string("arg")};
    r.triggers[1] = {93, -1};
    r.scrollWidth = 10;
    r.scrollHeight = 20;
    r.noClickThrough = true;
    r.spriteId = -5;
    r.spriteAngle = 1234;
    r.tiling = true;
    r.transparency = 200;
    r.outline = 1;
    r.shadowColour = 0x0102;
    r.flipVertical = true;
    r.modelId = 65534;
    r.modelOffsetX = -1;
    r.modelOffsetY = 2;
    r.modelAngleX = 3;
    r.modelAngleZ = 4;
    r.modelAngleY = 5;
    r.modelZoom = 6;
    r.sequenceId = 8;
    r.modelBaseWidth = 11;
    r.modelBaseHeight = 12;
    r.fontId = -1;
    r.text = "hello";
    r.lineHeight = 13;
    r.textXAlign = 2;
    r.textShadow = true;
    // The top bit is set, which makes the value negative as a signed number. The cast keeps the
    // bits, and all 32 of them have to survive the round trip.
    r.colour = static_cast<std::int32_t>(0xFF00FF00u);
    r.filled = true;
    r.lineWidth = 9;
    r.lineMirrored = true;
    r.arcStart = 100;
    r.arcEnd = 200;
    return r;
}

// The other tests lean on these defaults, since a field that was not read is recognised by them.
// The id 327683 is 5 * 65536 + 3 and is kept whole.
TEST(Component, StartsFromItsDefaults) {
    const Component c(327683);  // interface 5, index 3
    struct Field {
        const char* name;
        // All values are compared as integers, so the hidden and format flags appear as 0 for
        // false.
        std::int32_t value;
        std::int32_t expected;
    };
    const Field fields[] = {
        {"id", c.id, 327683},
        {"child index", c.childIndex, -1},
        {"type", c.type, 0},
        {"aspect width", c.aspectWidth, 1},
        {"aspect height", c.aspectHeight, 1},
        {"parent", c.parentId, -1},
        {"line width", c.lineWidth, 1},
        {"sprite", c.spriteId, -1},
        {"active sprite", c.activeSpriteId, -1},
        {"model type", c.modelType, 1},
        {"model", c.modelId, -1},
        {"active model type", c.activeModelType, 1},
        {"active model", c.activeModelId, -1},
        {"sequence", c.sequenceId, -1},
        {"active sequence", c.activeSequenceId, -1},
        {"zoom", c.modelZoom, 100},
        {"font", c.fontId, -1},
        {"colour", c.colour, 0},
        {"transparency", c.transparency, 0},
        {"flags", c.flags, 0},
        {"hidden", c.hidden, 0},
        {"format", c.newFormat, 0},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.value, field.expected);
    }
    EXPECT_EQ(c.tooltip, "Ok");
    EXPECT_EQ(c.textField, nullptr);
    EXPECT_TRUE(c.text.empty());
    EXPECT_TRUE(c.options.empty());
}

TEST(NewerFormat, DecodesEveryTypeAsEncoded) {
    std::vector<InterfaceRecord> rows;
    for (const std::int32_t type : {0, 3, 4, 5}) rows.push_back(Row(type));
    // Pairs of width and height mode for the model type, whose base sizes are stored by mode:
    // neither, height alone, width alone, and both. A reader that took the wrong bytes here would
    // go astray in everything after them.
    for (const auto& [widthMode, heightMode] : {std::pair{0, 0}, {0, 2}, {1, 0}, {4, 4}}) {
        InterfaceRecord model = Row(Component::TypeModel);
        model.widthMode = widthMode;
        model.heightMode = heightMode;
        rows.push_back(model);
    }
    for (const std::int32_t type : {8, 9}) rows.push_back(Row(type));
    // Both forms of the circle, because the line width is stored for the outlined one alone.
    for (const bool filled : {true, false}) {
        InterfaceRecord circle = Row(Component::TypeCircle);
        circle.filled = filled;
        rows.push_back(circle);
    }
    for (const std::int32_t type : {11, 12}) rows.push_back(Row(type));
    InterfaceRecord root = Row(Component::TypeLayer);
    // A marker for no parent, which must decode to -1 and not be added to the interface number.
    root.parent = InterfaceRecord::Root;
    rows.push_back(root);
    for (const InterfaceRecord& sample : test::SampleNewerInterface()) rows.push_back(sample);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " type " + std::to_string(rows[i].type));
        Component component(Interface12File5);
        // Stops here on failure, since comparing the fields of a half-read component would just
        // add noise.
        ASSERT_TRUE(Decode(component, test::EncodeInterface(rows[i]), Format::Newer));
        // The expected id puts interface 12 in the high half and the stored index in the low one.
        const std::int32_t parent =
            rows[i].parent == InterfaceRecord::Root ? -1 : (12 << 16) + rows[i].parent;
        ExpectNewerFields(component, rows[i], parent);
    }
}

// The decoder reads as far as its record goes and does not demand that the buffer ends there.
TEST(NewerFormat, AcceptsBytesAfterTheRecord) {
    std::vector<std::uint8_t> bytes = test::EncodeInterface(Row(Component::TypeText));
    bytes.insert(bytes.end(), {1, 2, 3});
    Component component(Interface12File5);
    EXPECT_TRUE(Decode(component, bytes, Format::Newer));
}

// Every proper prefix of a whole record fails without reading past it, and
// the fields it did not reach keep their defaults.
TEST(NewerFormat, EveryCutFailsAndKeepsDefaultsBeyondIt) {
    for (const InterfaceRecord& record : test::SampleNewerInterface()) {
        const std::vector<std::uint8_t> whole = test::EncodeInterface(record);
        // Runs from the empty buffer to one byte short of the whole. The full length is left out,
        // as it would succeed.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("type " + std::to_string(record.type) + " cut " + std::to_string(cut));
            Component component(Interface12File5);
            ASSERT_FALSE(Decode(component, test::Truncated(whole, cut), Format::Newer));
            // A list is whole or untouched, never half read.
            for (std::size_t i = 0; i < FileListenerCount; ++i) {
                // Which lists were complete depends on the cut, so both outcomes are allowed. A
                // list with some of its arguments would match neither.
                EXPECT_TRUE(component.listeners[i].empty() ||
                            component.listeners[i] == Expected(record.listeners[i]));
            }
            for (std::size_t i = 0; i < TriggerCount; ++i) {
                EXPECT_TRUE(component.triggerLists[i].empty() ||
                            component.triggerLists[i] == record.triggers[i]);
            }
            // The type is the second byte, after the marker. With 0 or 1 byte it cannot have been
            // read, so the default type remains.
            if (cut <= 1) {
                EXPECT_EQ(component.type, Component::TypeLayer);
            }
        }
    }
}

TEST(NewerFormat, ACutKeepsWhatWasReadBeforeIt) {
    InterfaceRecord sprite = Row(Component::TypeSprite);
    const std::vector<std::uint8_t> whole = test::EncodeInterface(sprite);
    // The marker and the fixed fields take 20 bytes. Four more hold exactly the sprite id, so the
    // cut falls right before the angle.
    constexpr std::size_t HeaderBytes = 20;
    Component component(Interface12File5);
    ASSERT_FALSE(Decode(component, test::Truncated(whole, HeaderBytes + 4), Format::Newer));
    EXPECT_EQ(component.spriteId, sprite.spriteId);
    EXPECT_EQ(component.spriteAngle, 0);
    EXPECT_FALSE(component.tiling);
    // Stored after the sprite's own fields, so the cut comes before it. The raw position and the
    // parent below belong to the header and were read.
    EXPECT_EQ(component.flags, 0);
    EXPECT_EQ(component.rawX, sprite.rawX);
    EXPECT_EQ(component.parentId, (12 << 16) + 5);

    // Only the marker and the fixed header: fails, every list empty.
    Component header(Interface12File5);
    ASSERT_FALSE(Decode(
        header, test::Truncated(test::EncodeInterface(Row(Component::TypeRectangle)), HeaderBytes),
        Format::Newer));
    // The type was read although the decode failed, while the options and listeners come later and
    // are still empty.
    EXPECT_EQ(header.type, Component::TypeRectangle);
    EXPECT_TRUE(header.options.empty());
    for (const ListenerList& list : header.listeners) EXPECT_TRUE(list.empty());
    EXPECT_FALSE(header.hasListeners);
}

// Lets the tables mix numbers and characters. The cast keeps the low eight bits, so 0xFF goes in
// as it is written.
std::vector<std::uint8_t> Block(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (const int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// A block is a count byte and then, for each argument, a kind byte with its value: kind 0 is a
// 32-bit number, high byte first, and kind 1 a string ended by a zero byte. So FF FF FF FE reads
// as -2.
TEST(ListenerBlocks, ReadOrRefuse) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::vector<ScriptValue> list;
    };
    // Not empty, so that a list left alone on failure differs from one emptied by a count of 0.
    // The unknown-kind row reads one good argument first and must still leave this list as it was.
    const std::vector<ScriptValue> before{ScriptValue(1), ScriptValue(std::string("old"))};
    const Case cases[] = {
        {"count 0 empties", Block({0}), true, {}},
        {"an int", Block({1, 0, 0xFF, 0xFF, 0xFF, 0xFE}), true, {ScriptValue(-2)}},
        {"a string", Block({1, 1, 'h', 'i', 0}), true, {ScriptValue(std::string("hi"))}},
        {"unknown kind", Block({2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1}), false, before},
        {"count byte past the end", Block({}), false, before},
        {"int cut short", Block({1, 0, 0, 0}), false, before},
        {"string without its end", Block({1, 1, 'h', 'i'}), false, before},
        {"fewer arguments than counted", Block({3, 0, 0, 0, 0, 1}), false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Component component(Interface12File5);
        ListenerList list = before;
        const auto buffer = test::MakeBuffer(c.bytes);
        EXPECT_EQ(component.unpackListener(list, *buffer), c.ok);
        EXPECT_EQ(list, c.list);
        // The flag rises after a successful read of at least one argument. A failed block or an
        // empty one leaves it false.
        EXPECT_EQ(component.hasListeners, c.ok && !c.list.empty());
    }
}

// The flag speaks for all lists of the component, so an empty block clears its own list but must
// not lower a flag that another list may have raised.
TEST(ListenerBlocks, CountZeroLeavesHasListenersAsItWas) {
    Component component(Interface12File5);
    component.hasListeners = true;
    ListenerList list{ScriptValue(5)};
    const auto buffer = test::MakeBuffer(Block({0}));
    ASSERT_TRUE(component.unpackListener(list, *buffer));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(component.hasListeners);
}

// Simpler than a listener block: a count byte and then that many 32-bit ids without a kind byte. A
// count of 2 needs eight more bytes, so the row with five is refused and the list stays as it was.
TEST(TriggerBlocks, ReadOrRefuse) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        TriggerList list;
    };
    const TriggerList before{9};
    const Case cases[] = {
        {"count 0 empties", Block({0}), true, {}},
        {"two ids", Block({2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF}), true, {7, -1}},
        {"count byte past the end", Block({}), false, before},
        {"ids cut short", Block({2, 0, 0, 0, 7, 0}), false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerList list = before;
        const auto buffer = test::MakeBuffer(c.bytes);
        // Static, unlike the listener reader, because it fills the list and has no component flag
        // to raise.
        EXPECT_EQ(Component::unpackTriggers(list, *buffer), c.ok);
        EXPECT_EQ(list, c.list);
    }
}

TEST(NewerFormat, AnUnknownArgumentKindStopsTheRecord) {
    InterfaceRecord record = Row(Component::TypeLayer);
    // Emptying all lists makes every other block a single count byte, so the place of the changed
    // byte can be counted from the end.
    record.listeners = {};
    record.triggers = {};
    record.listeners[1] = {std::int32_t{5}};  // onMouseOver: count, kind, int32
    std::vector<std::uint8_t> bytes = test::EncodeInterface(record);
    // After onMouseOver's six bytes: 16 empty listener and 3 empty trigger blocks.
    const std::size_t kindByte = bytes.size() - 19 - 5;
    // Confirms the offset: the block is a count, a kind and four value bytes, so the byte before
    // the kind has to be the count of 1. If the layout of the record changed, the test would stop
    // here instead of altering some other byte.
    ASSERT_EQ(bytes[kindByte - 1], 1);
    // A kind that is neither number nor string. Its length is unknown, so the reader cannot step
    // over it and the whole record fails.
    bytes[kindByte] = 7;
    Component component(Interface12File5);
    EXPECT_FALSE(Decode(component, bytes, Format::Newer));
    // The block was refused before anything was stored, so the list is empty and the flag was not
    // raised.
    EXPECT_TRUE(component.listener(Listener::OnMouseOver).empty());
    EXPECT_FALSE(component.hasListeners);
    EXPECT_EQ(component.options, record.options);  // read before the failure
}

}  // namespace
}  // namespace mrth::tarnwick
