// Text-field drawing through the recording toolkit: the clip, selection
// boxes under a mask, the caret of an aligned text and its shadow, and the
// text-field card against its golden image. After an intended change,
// rewrite the golden with
//   textfieldcard libs/tarnwick/morvith3/interface/tests/golden/textfield.png
#include <gtest/gtest.h>

#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextFieldDraw.h"
#include "testsupport/FileBytes.h"
#include "textfieldcard/TextFieldCard.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitCall;
using mrth::test::ToolkitOp;
using Values = std::vector<std::int32_t>;

// Pairs a field with the box and colours it is drawn with. The box sits at (10, 8), away from the
// origin, so a missing offset shows up in the recorded coordinates.
struct DrawnField {
    std::shared_ptr<Font> font = mrth::test::TextFieldCardFont();
    TextField field;
    TextFieldBox box;
    TextFieldColours colours;

    DrawnField(const std::string& text, std::int32_t width, std::int32_t height) {
        box.x = 10;
        box.y = 8;
        box.width = width;
        box.height = height;
        (void)field.setViewSize(width, height);
        (void)field.setFont(*font);
        (void)field.setText(text);
        // Three different colours, so a recorded call reveals which role it was drawn for.
        colours.text = 0xFFFFFF;
        colours.selectedText = 0xFFFF00;
        colours.selection = 0x0000C0;
    }
    // Scroll, caret and anchor are copied from the field on each call, so a value written into the
    // box by hand is overwritten here. The other box members, such as caretVisible, keep what the
    // test gave them.
    void draw(RecordingPixToolkit& toolkit) {
        box.scrollX = field.scrollX;
        box.scrollY = field.scrollY;
        box.caret = field.caret;
        box.anchor = field.anchor;
        drawTextField(box, colours, field.layout, font.get(), toolkit);
    }
};

TEST(TextFieldDraw, MaskedSelectionBoxesAreAsWideAsTheStar) {
    DrawnField drawn("abcd", 100, 20);
    // The mask is written directly into the layout, so relayoutAll has to run before the glyph
    // positions follow the star's width.
    drawn.field.layout.m_masking = 2;
    relayoutAll(drawn.field.layout);
    (void)drawn.field.setSelection(1, 3);
    RecordingPixToolkit toolkit(128, 48);
    drawn.draw(toolkit);

    const std::int32_t star = drawn.font->glyphAdvance('*');
    ASSERT_GT(star, 0);
    const std::int32_t boxHeight = drawn.font->ascent() + drawn.font->descent();
    // The selection 1 to 3 covers "b" and "c", and each selected glyph gets a box of its own.
    const std::vector<ToolkitCall> boxes = toolkit.callsOf(ToolkitOp::FillRect);
    ASSERT_EQ(boxes.size(), 2u) << toolkit.log();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The first box starts one star in, behind the unselected "a", and the second starts two
        // stars in.
        const std::int32_t x = 10 + star * static_cast<std::int32_t>(i + 1);
        EXPECT_EQ(boxes[i].values, (Values{x, 8, star, boxHeight})) << boxes[i].toString();
        EXPECT_EQ(boxes[i].colours, std::vector<std::uint32_t>{0x0000C0});
        // The clip is the field's box in toolkit coordinates: 10 + 100 = 110 on the right and 8 +
        // 20 = 28 at the bottom.
        EXPECT_EQ(boxes[i].clip.left, 10);
        EXPECT_EQ(boxes[i].clip.top, 8);
        EXPECT_EQ(boxes[i].clip.right, 110);
        EXPECT_EQ(boxes[i].clip.bottom, 28);
    }
    EXPECT_TRUE(toolkit.callsOf(ToolkitOp::DrawLine).empty()) << "caret hidden";
    // The clip stays set.
    EXPECT_EQ(toolkit.ClipRight(), 110);
}

TEST(TextFieldDraw, CaretOfACentredTextAndItsShadow) {
    struct Case {
        const char* name;
        std::int32_t height;
        std::int32_t scrollX;
    };
    for (const Case& c :
         {Case{"tall box", 20, 0}, Case{"short box", 3, 0}, Case{"scrolled", 20, 7}}) {
        SCOPED_TRACE(c.name);
        DrawnField drawn("abcdef", 60, c.height);
        (void)drawn.field.setAlignment(1, 0);
        (void)drawn.field.setSelection(6, 6);
        // draw leaves this flag alone, so it holds for both drawings of the scrolled case.
        drawn.box.caretVisible = true;
        drawn.colours.shadow = 0x101010;
        RecordingPixToolkit toolkit(128, 48);
        drawn.draw(toolkit);
        // draw would replace the scroll with the field's own value, so the scrolled case calls
        // drawTextField itself. The earlier calls are cleared first, or the two caret lines
        // expected below would be four.
        if (c.scrollX != 0) {
            toolkit.clearCalls();
            drawn.box.scrollX = c.scrollX;
            drawTextField(drawn.box, drawn.colours, drawn.field.layout, drawn.font.get(), toolkit);
        }

        // The caret stands behind the sixth glyph, so its distance from the line's start is the
        // sum of all the advances. With a sum of 30 the line starts at 40 - 15 = 25 and the caret
        // is at 55, or at 48 when scrolled by 7.
        std::int32_t textWidth = 0;
        for (char ch : std::string("abcdef")) textWidth += drawn.font->glyphAdvance(ch);
        const std::int32_t base = drawn.font->base();
        // Nine tenths of the base, cut to a whole number and capped by the box height. A base of
        // 12 gives 10 in the tall box and 3 in the short one.
        const std::int32_t h =
            std::min(static_cast<std::int32_t>(static_cast<float>(base) * 0.9f), c.height);
        // Centre, then the line's own start (-(w / 2)) plus the text.
        const std::int32_t x = 10 + 30 - textWidth / 2 + textWidth - c.scrollX;
        // The caret runs from the baseline upwards, hence y - h as its other end.
        const std::int32_t y = 8 + base;
        const std::vector<ToolkitCall> lines = toolkit.callsOf(ToolkitOp::DrawLine);
        ASSERT_EQ(lines.size(), 2u) << toolkit.log();
        EXPECT_EQ(lines[0].values, (Values{x, y, x, y - h}));
        EXPECT_EQ(lines[0].colours, std::vector<std::uint32_t>{0xFFFFFF});
        // The shadow is the same line moved one pixel right and one down, and it is recorded after
        // the caret itself.
        EXPECT_EQ(lines[1].values, (Values{x + 1, y + 1, x + 1, y - h + 1}));
        EXPECT_EQ(lines[1].colours, std::vector<std::uint32_t>{0x101010});
    }
}

TEST(TextFieldDraw, NoFontDrawsNothing) {
    TextField field;
    RecordingPixToolkit toolkit(16, 16);
    // Without a font the function returns before setting a clip, so the toolkit keeps its full
    // width of 16. A real drawing leaves the box's clip behind.
    drawTextField({}, {}, field.layout, nullptr, toolkit);
    EXPECT_TRUE(toolkit.calls().empty());
    EXPECT_EQ(toolkit.ClipRight(), 16);
}

TEST(TextFieldDraw, CardEqualsTheGoldenImage) {
    // Built from the source directory, so the result doesn't depend on where the test is started.
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/interface/tests/golden/textfield.png";
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), mrth::test::TextFieldCardWidth,
                            mrth::test::TextFieldCardHeight);
    const std::vector<std::uint32_t> card = mrth::test::TextFieldCardPixels();
    // Has to stop the test on a mismatch, because the loop indexes the golden image by the card's
    // size.
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        // The counter is reached just for pixels that differ. It counts them all, but the first
        // five alone are printed, which keeps the log short when the whole card has changed.
        if (card[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % mrth::test::TextFieldCardWidth << ", "
                          << i / mrth::test::TextFieldCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
