// The older interface format: its fields, button tooltips and flag bits,
// target masks, value scripts and short files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cachebuilder/Corruptions.h"
#include "cachebuilder/InterfaceRecord.h"
#include "tarnwick/morvith3/interface/tests/InterfaceTestSupport.h"

namespace mrth::tarnwick {
namespace {

using interfacetest::Decode;
using interfacetest::Format;
using interfacetest::Interface12File5;
using test::InterfaceRecord;

// Encodes interface records in the older format, decodes them with unpackLegacy and compares the
// component with the record. The first test goes through the sample records field by field, and
// the second checks what the button type adds on top of the stored fields: default tooltips and
// flag bits. The last two damage the bytes, by cutting them, lengthening them or overstating a
// count, and look at the decoder's answer as well as at what it left in the component. A fresh
// component is used for each decode, so nothing carries over between them.
TEST(OlderFormat, DecodesTheSampleInterface) {
    const std::vector<InterfaceRecord> files = test::SampleOlderInterface();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const InterfaceRecord& r = files[i];
        Component c(Interface12File5);
        // Set to the opposite of the expected value, so the check after decoding shows that the
        // decoder itself clears it.
        c.newFormat = true;
        ASSERT_TRUE(Decode(c, test::EncodeLegacyInterface(r), Format::Older));
        EXPECT_FALSE(c.newFormat);
        EXPECT_EQ(c.type, r.type);
        EXPECT_EQ(c.buttonType, r.buttonType);
        EXPECT_EQ(c.rawX, r.rawX);
        EXPECT_EQ(c.rawWidth, r.rawWidth);
        EXPECT_EQ(c.transparency, r.transparency);
        // The file stores its parent as a file number, and the decoder adds the component's own
        // group: parent 2 in group 12 becomes 786432 + 2 = 786434. A root has -1.
        EXPECT_EQ(c.parentId, r.parent == InterfaceRecord::Root ? -1 : (12 << 16) + r.parent);
        EXPECT_EQ(c.hoverRedirect, r.hoverRedirect);
        // The loop below indexes the decoded lists by the record's length, so a differing size
        // must end the test here.
        ASSERT_EQ(c.conditionOps.size(), r.conditions.size());
        for (std::size_t k = 0; k < r.conditions.size(); ++k) {
            EXPECT_EQ(c.conditionOps[k], r.conditions[k].op);
            EXPECT_EQ(c.conditionValues[k], r.conditions[k].value);
        }
        EXPECT_EQ(c.valueScripts, r.valueScripts);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.activeText, r.activeText);
        EXPECT_EQ(c.colour, r.colour);
        EXPECT_EQ(c.spriteId, r.spriteId);
        EXPECT_EQ(c.activeSpriteId, r.activeSpriteId);
        EXPECT_EQ(c.modelId, r.modelId);
        EXPECT_EQ(c.activeModelId, r.activeModelId);
        EXPECT_EQ(c.sequenceId, r.sequenceId);
        EXPECT_EQ(c.activeSequenceId, r.activeSequenceId);
        EXPECT_EQ(c.modelZoom, r.modelZoom);
        // Only types 1 and 4 take a font from the file. For the others the component keeps -1,
        // whatever the record says.
        EXPECT_EQ(c.fontId, r.type == 1 || r.type == 4 ? r.fontId : -1);
        EXPECT_EQ(c.scrollHeight, r.scrollHeight);
        EXPECT_EQ(c.targetVerb, r.targetVerb);
        EXPECT_EQ(c.targetName, r.targetName);
        EXPECT_FALSE(c.hasListeners);
    }
}

TEST(OlderFormat, ButtonsGetTheirTooltipAndFlags) {
    struct Case {
        std::int32_t buttonType;
        std::string tooltip;
        std::string expectedTooltip;
        std::int32_t expectedFlags;
    };
    // A tooltip in the file wins. An empty one becomes "Select" for types 4 and 5 and "Continue"
    // for type 6, while the remaining types here end up with "Ok".
    const Case cases[] = {
        {0, "", "Ok", 0},
        {1, "", "Ok", Component::FlagReportContentClick},
        {1, "Toggle", "Toggle", Component::FlagReportContentClick},
        {4, "", "Select", Component::FlagReportContentClick},
        {5, "", "Select", Component::FlagReportContentClick},
        {6, "", "Continue", Component::FlagContinue},
        {6, "Next", "Next", Component::FlagContinue},
        {2, "", "Ok", 0x2F << Component::TargetMaskShift},
        {3, "", "Ok", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonType);
        InterfaceRecord record;
        record.type = Component::TypeRectangle;
        record.buttonType = c.buttonType;
        record.tooltip = c.tooltip;
        // 0xFFEF & 0x3F = 0x2F, which is what type 2 shifts into its flags. The other types must
        // show no trace of the mask.
        record.targetMask = 0xFFEF;  // only the low six bits count
        Component component(Interface12File5);
        ASSERT_TRUE(Decode(component, test::EncodeLegacyInterface(record), Format::Older));
        EXPECT_EQ(component.tooltip, c.expectedTooltip);
        EXPECT_EQ(component.flags, c.expectedFlags);
    }
}

TEST(OlderFormat, ShortFilesFailLongerOnesAreAccepted) {
    for (const InterfaceRecord& record : test::SampleOlderInterface()) {
        const std::vector<std::uint8_t> whole = test::EncodeLegacyInterface(record);
        // Tries every proper prefix, from no bytes at all to one byte short. Each must fail, so
        // these records have no optional tail.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("type " + std::to_string(record.type) + " cut " + std::to_string(cut));
            Component component(Interface12File5);
            EXPECT_FALSE(Decode(component, test::Truncated(whole, cut), Format::Older));
            // A cut button never gets the flag bits that follow its fields.
            EXPECT_EQ(
                component.flags & (Component::FlagContinue | Component::FlagReportContentClick), 0);
        }
        std::vector<std::uint8_t> longer = whole;
        // One byte too many is accepted: the decoder does not insist on ending exactly at the end
        // of the data.
        longer.push_back(0x55);
        Component component(Interface12File5);
        EXPECT_TRUE(Decode(component, longer, Format::Older));
    }
}

TEST(OlderFormat, ACountPastTheDataFailsBeforeReadingIt) {
    InterfaceRecord record;
    record.valueScripts = {{20, 1, 0}};
    std::vector<std::uint8_t> bytes = test::EncodeLegacyInterface(record);
    constexpr std::size_t ScriptLength = 19;  // header 17, condition count, script count
    // The script has three values, so the low byte of its two-byte length is 3. If the header's
    // layout changes, this stops the test before the lines below overwrite some other field.
    ASSERT_EQ(bytes[ScriptLength + 1], 3);
    // Both bytes at 0xFF claim 65535 values, far more than the data holds. The decoder must refuse
    // before it stores any script.
    bytes[ScriptLength] = 0xFF;
    bytes[ScriptLength + 1] = 0xFF;
    Component component(Interface12File5);
    EXPECT_FALSE(Decode(component, bytes, Format::Older));
    EXPECT_TRUE(component.valueScripts.empty());
}

}  // namespace
}  // namespace mrth::tarnwick
