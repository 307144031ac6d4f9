// Text fields: the tables, values kept raw until the font, editing and the
// order of its notices, limits, scrolling, the caret under masks, pointer
// selection and the clipboard.
#include <gtest/gtest.h>

#include "tarnwick/morvith3/interface/tests/TextFieldTestSupport.h"

namespace mrth::tarnwick {
namespace {

using textfieldtest::LaidOutField;
using textfieldtest::MeasuredFont;
using textfieldtest::MemoryClipboard;
using textfieldtest::NoticeLog;
using Lines = std::vector<std::string>;

// A font source that knows a single id. Leaving loaded null plays a font that has not arrived yet,
// and setting it later makes the same lookup succeed.
class FixedFonts final : public TextFieldFonts {
public:
    std::shared_ptr<const Font> font(std::int32_t id) const override {
        return id == fontId ? loaded : nullptr;
    }
    std::int32_t fontId = 3;
    std::shared_ptr<const Font> loaded;
};

TEST(TextField, DefaultActionTables) {
    const TextField field;
    for (std::int32_t key = 0; key < 108; ++key) {
        // Keys 1 to 12 default to 0, the keys 81, 82 and 86 to 2, and the rest of the 108 entries
        // to 3.
        const std::uint32_t expected = key >= 1 && key <= 12                 ? 0
                                       : key == 81 || key == 82 || key == 86 ? 2
                                                                             : 3;
        EXPECT_EQ(field.keyActions[key], expected) << "key " << key;
    }
    for (std::int32_t c = 0; c < 192; ++c)
        EXPECT_EQ(field.charActions[c], c < 32 || c == 128 ? 0u : 3u) << "char " << c;

    TextField changed;
    // The tables hold 108 keys and 192 characters, so 108 and 192 are one past the end. These
    // calls must be ignored, and the last entries are checked below to be unchanged.
    changed.setKeyAction(108, 0);
    changed.setKeyAction(-1, 0);
    changed.setCharAction(192, 0);
    // Both new values differ from the defaults, which are 0 for key 5 and 3 for character 65, so
    // the checks can't pass by accident.
    changed.setKeyAction(5, 3);
    changed.setCharAction(65, 1);
    EXPECT_EQ(changed.keyActions[5], 3u);
    EXPECT_EQ(changed.charActions[65], 1u);
    EXPECT_EQ(changed.keyActions[107], 3u);
    EXPECT_EQ(changed.charActions[191], 3u);
}

TEST(TextField, ValuesWaitForTheFontAndAFontChangeUndoesTheLayout) {
    Component component(7);
    component.type = Component::TypeTextField;
    createTextField(component);
    TextField& field = *component.textField;
    (void)field.setViewSize(40, 20);
    // Matches the id that FixedFonts answers to. With another id the field would stay without a
    // font even after loaded is set.
    component.fontId = 3;
    // With no font there is no layout to clamp against. The call returns false yet keeps the raw
    // values, although 500 lies far outside any valid scroll for this text.
    EXPECT_FALSE(field.setScroll(500, 500));
    EXPECT_FALSE(field.setSelection(3, 7));
    component.text = "hello world";
    FixedFonts fonts;

    // The lookup yields null, so nothing is consumed: the text stays on the component, the field
    // has no glyphs, and a later call can still finish the job.
    EXPECT_FALSE(component.updateTextField(fonts));
    EXPECT_FALSE(field.laidOut);
    EXPECT_EQ(field.scrollX, 500);
    EXPECT_EQ(field.scrollY, 500);
    EXPECT_EQ(field.anchor, 3u);
    EXPECT_EQ(field.caret, 7u);
    EXPECT_EQ(component.text, "hello world");
    EXPECT_EQ(field.glyphCount(), 0u);

    fonts.loaded = MeasuredFont();
    // With the font there, the text moves from the component into the field, and the stored
    // selection and scroll are then checked against the real layout.
    EXPECT_TRUE(component.updateTextField(fonts));
    EXPECT_TRUE(field.laidOut);
    EXPECT_EQ(field.textUtf8(), "hello world");
    EXPECT_TRUE(component.text.empty());
    EXPECT_EQ(field.anchor, 3u);
    EXPECT_EQ(field.caret, 7u);
    // 500 clamps to 110 - 40 + 2; the caret at x 70 then pulls the view to
    // its box's left edge.
    EXPECT_EQ(field.scrollX, 60);
    // One line fits into the view's height, so the vertical 500 falls to 0.
    EXPECT_EQ(field.scrollY, 0);

    // Dropping the font takes the field back to the waiting state, where a scroll is again stored
    // unclamped.
    field.dropFont();
    EXPECT_FALSE(field.laidOut);
    EXPECT_FALSE(field.setScroll(500, 500));
    EXPECT_EQ(field.scrollX, 500);
}

TEST(TextField, EditingTableAndNoticeOrder) {
    // One edit on a laid-out field, with the text and the exact notices expected afterwards. In a
    // notice, "sel" is followed by anchor and caret, and "text" by the caret at the moment it is
    // sent. That number shows whether the caret had already moved.
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t caret;
        // Has to return true for the row to pass; edits without a result return true themselves.
        std::function<bool(TextField&, MemoryClipboard&)> edit;
        std::string after;
        Lines notices;
    };
    const std::vector<Case> cases = {
        {"typing at the length limit drops the last glyph",
         "abcde",
         2,
         [](TextField& f, MemoryClipboard&) {
             (void)f.setMaxLength(5);
             // The limit cuts nothing at first, as the text has exactly five glyphs. Inserting at
             // 2 gives "abxcde", and the cut then takes the "e" from the end, not the new
             // character.
             return f.typeChar('x');
         },
         "abxcd",
         {"sel 3 3", "text 3"}},
        {"ctrl+delete before a space erases nothing but notifies",
         "ab cd",
         2,
         [](TextField& f, MemoryClipboard&) {
             // The caret stands right before the space, so no word is there to erase, yet the text
             // notice still goes out.
             f.deleteWordForward();
             return true;
         },
         "ab cd",
         {"text 2"}},
        {"backspace notifies before the caret moves",
         "abc",
         3,
         [](TextField& f, MemoryClipboard&) {
             // The text notice carries the old caret 3, and the selection notice with 2 follows.
             // Typing sends the two the other way round.
             f.deleteBackward();
             return true;
         },
         "ab",
         {"text 3", "sel 2 2"}},
        {"ctrl+backspace erases to the word start",
         "ab cde",
         5,
         [](TextField& f, MemoryClipboard&) {
             // The word starts at 3 and the caret is at 5, so "cd" goes and the "e" behind the
             // caret stays.
             f.deleteWordBackward();
             return true;
         },
         "ab e",
         {"text 5", "sel 3 3"}},
        {"paste notifies last",
         "ab",
         2,
         [](TextField& f, MemoryClipboard& c) {
             c.contents = "cd";
             f.paste(c);
             return true;
         },
         "abcd",
         {"sel 4 4", "text 4"}},
        {"setText of the shown text sends nothing",
         "abc",
         0,
         [](TextField& f, MemoryClipboard&) { return !f.setText("abc"); },
         "abc",
         {}},
        {"a rejected character changes nothing",
         "12",
         2,
         [](TextField& f, MemoryClipboard&) {
             // Setting the member directly skips the filtering that setInputMode does. typeChar
             // still returns true for the refused letter, so its result doesn't tell whether the
             // text changed.
             f.inputMode = 3;
             return f.typeChar('a');
         },
         "12",
         {}},
        {"no line allowed leaves an empty text",
         "abc",
         3,
         [](TextField& f, MemoryClipboard&) { return f.setMaxLines(0); },
         "",
         {"sel 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextField field = LaidOutField(c.text);
        (void)field.setSelection(c.caret, c.caret);
        // Attached after the text and caret are in place, so the log holds the edit's own notices
        // and none from the setup.
        NoticeLog log(field);
        MemoryClipboard clipboard;
        EXPECT_TRUE(c.edit(field, clipboard));
        EXPECT_EQ(field.textUtf8(), c.after);
        EXPECT_EQ(log.lines, c.notices);
    }
}

TEST(TextField, InputModesFilterSetTextAndNarrowTheText) {
    TextField field = LaidOutField("");
    (void)field.setInputMode(4);
    // Mode 4 takes digits and the letters k and m from this text; the "!" is dropped on the way
    // in.
    EXPECT_TRUE(field.setText("12k5m!"));
    EXPECT_EQ(field.textUtf8(), "12k5m");
    NoticeLog log(field);
    // Switching modes filters the text already there, which removes "k" and "m". The caret is at
    // 0, hence "text 0" and no selection notice.
    EXPECT_TRUE(field.setInputMode(3));
    EXPECT_EQ(field.textUtf8(), "125");
    EXPECT_EQ(log.lines, Lines{"text 0"});
    // Mode 1 accepts digits as well, so nothing has to go and the result is false.
    EXPECT_FALSE(field.setInputMode(1));

    // One sample with lower and upper case, a digit, a space and a mark is enough to tell letters,
    // digits and unfiltered text apart. Mode 4 keeps just the 9, since the sample has no k or m.
    for (const auto& [mode, accepted] : std::vector<std::pair<int, std::string>>{
             {0, "aZ9 !"}, {1, "aZ9"}, {2, "aZ"}, {3, "9"}, {4, "9"}, {5, "aZ9 !"}}) {
        TextField filtered = LaidOutField("");
        filtered.inputMode = mode;
        (void)filtered.setText("aZ9 !");
        EXPECT_EQ(filtered.textUtf8(), accepted) << "mode " << mode;
    }
}

TEST(TextField, ScrollLimitsKeepTheTwoAndOnePixelMargins) {
    TextField wide = LaidOutField("abcde", 40, 20);
    EXPECT_TRUE(wide.setScroll(500, 0));
    // Five glyphs of 10 make 50, less the view's 40, plus the margin of 2.
    EXPECT_EQ(wide.scrollX, 12);
    // Either return value is accepted as long as the scroll ends at 0.
    EXPECT_FALSE(wide.setScroll(-5, 0) && wide.scrollX != 0);
    EXPECT_EQ(wide.scrollX, 0);

    TextField tall = LaidOutField("", 40, 20);
    // Set before the text, so both lines are laid out 15 high: 30 less the view's 20 plus the
    // margin of 1 gives 11.
    tall.layout.m_lineHeight = 15;
    (void)tall.setText("a\nb");
    EXPECT_EQ(tall.lineCount(), 2);
    (void)tall.setScroll(0, 500);
    EXPECT_EQ(tall.scrollY, 11);
}

TEST(TextField, CaretAfterTheLastCharacterFollowsTheMask) {
    struct Case {
        // Under mask 1 the last character keeps its own width, so the caret behind "aW" is at 6 +
        // 50 = 56. Mask 2 stars both, which gives 12. Without a mask the sum is 10 + 50.
        std::uint32_t masking;
        std::uint64_t caret;
        std::int32_t x;
    };
    // 'a' then 'W' (50 wide); '*' is 6 wide.
    for (const Case& c : {Case{0, 2, 60}, Case{1, 2, 56}, Case{1, 1, 6}, Case{2, 2, 12}}) {
        TextField field = LaidOutField("aW");
        field.layout.m_masking = c.masking;
        // The mask was written past the setters, so the positions are stale until this runs.
        relayoutAll(field.layout);
        (void)field.setSelection(c.caret, c.caret);
        EXPECT_EQ(field.caretPoint().first, c.x) << "mask " << c.masking << " caret " << c.caret;
    }
}

TEST(TextField, LimitsCutAfterEveryChange) {
    TextField field = LaidOutField("abcdef");
    (void)field.setSelection(6, 6);
    // The cut also pulls the caret back from 6 to 4, so it can't point behind the text.
    EXPECT_TRUE(field.setMaxLength(4));
    EXPECT_EQ(field.textUtf8(), "abcd");
    EXPECT_EQ(field.caret, 4u);
    // A negative length lifts the limit. The result is false because no text was cut.
    EXPECT_FALSE(field.setMaxLength(-1));
    EXPECT_EQ(field.maxLength, TextField::NoLimit);

    TextField lines = LaidOutField("ab\ncd\nef");
    // The line break before the dropped line goes with it, so no empty third line remains.
    EXPECT_TRUE(lines.setMaxLines(2));
    EXPECT_EQ(lines.textUtf8(), "ab\ncd");
    // 3 is out of range and refused. The accepted call changes the text's layout but not the
    // hint's, which keeps its own alignment.
    EXPECT_FALSE(lines.setAlignment(3, 0));
    EXPECT_TRUE(lines.setAlignment(1, 2));
    EXPECT_EQ(lines.layout.m_alignX, 1u);
    EXPECT_EQ(lines.hintLayout.m_alignX, 0u);
}

TEST(TextField, RepeatedPressesSelectWordThenLine) {
    TextField field = LaidOutField("one two three");
    field.mousePress(55, 5, false, false);
    const std::uint64_t p = field.caret;
    // "two" covers the indices 4 to 7, which is x 40 to 70. The test accepts any caret inside it,
    // so it doesn't depend on how the press is rounded.
    ASSERT_GE(p, 4u);
    ASSERT_LE(p, 7u);
    EXPECT_EQ(field.clickTimer, 25);
    // One tick leaves the timer running, so the next press counts as a repeat.
    field.tick();
    field.mousePress(55, 5, false, false);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{4}, std::uint64_t{7}));
    // The unit grows with each repeat in the same place: 1 after the word, 2 after the whole line.
    EXPECT_EQ(field.selectUnit, 1);
    field.mousePress(55, 5, false, false);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{0}, std::uint64_t{13}));
    EXPECT_EQ(field.selectUnit, 2);
    // A press elsewhere starts over even though the timer is still running. It sets a plain caret,
    // a new press index and a full timer.
    field.mousePress(125, 5, false, false);
    EXPECT_FALSE(field.hasSelection());
    EXPECT_EQ(field.selectUnit, 0);
    EXPECT_EQ(field.pressIndex, field.caret);
    EXPECT_EQ(field.clickTimer, 25);

    // Past the 25 ticks a press on the same place starts again.
    for (int i = 0; i < 25; ++i) field.tick();
    field.mousePress(125, 5, false, false);
    EXPECT_FALSE(field.hasSelection());
}

TEST(TextField, ModifiedPressesAndDrags) {
    TextField field = LaidOutField("one two three");
    // The third argument selects a whole word, the fourth extends the selection. The press index
    // becomes the word's start, 4, not the place pressed.
    field.mousePress(55, 5, true, false);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{4}, std::uint64_t{7}));
    EXPECT_EQ(field.pressIndex, 4u);
    field.mousePress(125, 5, true, true);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{4}, std::uint64_t{13}));
    // Going left of the first word, the anchor flips from its start to its end, 7, so "two" stays
    // selected in either direction.
    field.mousePress(5, 5, true, true);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{7}, std::uint64_t{0}));

    TextField shifted = LaidOutField("one two three");
    shifted.mousePress(10, 5, false, false);
    const std::uint64_t first = shifted.caret;
    // Extending without the word flag goes by single characters: x 120 is index 12, and the anchor
    // stays where the first press put it.
    shifted.mousePress(120, 5, false, true);
    EXPECT_EQ(shifted.anchor, first);
    EXPECT_EQ(shifted.caret, 12u);

    TextField dragged = LaidOutField("one two three");
    dragged.mousePress(10, 5, false, false);
    dragged.mouseDrag(120, 5);
    EXPECT_FALSE(dragged.hasSelection()) << "unfocused fields ignore drags";
    (void)dragged.setFocused(true);
    // The same drag now works, and it starts from the press made before the field had the focus.
    dragged.mouseDrag(120, 5);
    EXPECT_EQ(dragged.anchor, first);
    EXPECT_EQ(dragged.caret, 12u);
    dragged.mousePress(55, 5, true, false);
    // After a word press the drag also moves by words: x 125 reaches the end of "three" at 13, and
    // x 5 the start of "one" at 0, with the anchor flipping to 7.
    dragged.mouseDrag(125, 5);
    EXPECT_EQ(std::make_pair(dragged.anchor, dragged.caret),
              std::make_pair(std::uint64_t{4}, std::uint64_t{13}));
    dragged.mouseDrag(5, 5);
    EXPECT_EQ(std::make_pair(dragged.anchor, dragged.caret),
              std::make_pair(std::uint64_t{7}, std::uint64_t{0}));
}

TEST(TextField, ClipboardRoundTripsAndMaskedFieldsStayOff) {
    MemoryClipboard clipboard;
    TextField source = LaidOutField("\xC3\xA9\xE2\x82\xAC");  // é€
    // Five bytes of UTF-8 but two glyphs. Carets and selections count glyphs, which is why the
    // caret after the paste is 2.
    EXPECT_EQ(source.glyphCount(), 2u);
    source.selectAll();
    source.copy(clipboard);
    EXPECT_EQ(clipboard.contents, "\xC3\xA9\xE2\x82\xAC");
    TextField target = LaidOutField("");
    target.paste(clipboard);
    EXPECT_EQ(target.textUtf8(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(target.caret, 2u);

    TextField digits = LaidOutField("");
    digits.inputMode = 3;
    // Pasted text passes the same filter as other input, so the letters drop out and the digits
    // join up.
    clipboard.contents = "a1b2";
    digits.paste(clipboard);
    EXPECT_EQ(digits.textUtf8(), "12");

    for (std::uint32_t mask : {1u, 2u}) {
        TextField secret = LaidOutField("pin1234");
        secret.layout.m_masking = mask;
        secret.selectAll();
        clipboard.contents = "kept";
        // The write count is compared too, because equal contents alone would not reveal a write
        // of the same text.
        const int writes = clipboard.writes;
        secret.copy(clipboard);
        // Cutting must also leave the text in place; otherwise a masked field would lose text that
        // the clipboard never received.
        secret.cut(clipboard);
        EXPECT_EQ(clipboard.contents, "kept");
        EXPECT_EQ(clipboard.writes, writes);
        EXPECT_EQ(secret.textUtf8(), "pin1234");
    }

    TextField untouched = LaidOutField("ab");
    NoticeLog log(untouched);
    // Pasting from an empty clipboard must change nothing and send no notice, though an ordinary
    // paste ends with one.
    clipboard.contents.clear();
    untouched.paste(clipboard);
    EXPECT_EQ(untouched.textUtf8(), "ab");
    EXPECT_TRUE(log.lines.empty());
}

TEST(TextField, CaretMovesAndRanges) {
    TextField field = LaidOutField("ab cd\nef gh");
    (void)field.setSelection(4, 4);
    // The line break is at index 5 and the second line starts at 6. From 4, the word move stops at
    // the end of "cd", before the break.
    field.moveWordRight(false);
    EXPECT_EQ(field.caret, 5u);
    field.moveWordLeft(true);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{5}, std::uint64_t{3}));
    // With a selection, a plain move collapses it to the edge on that side. The caret stays at 3
    // and does not go on to 2.
    field.moveLeft(false);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{3}, std::uint64_t{3}));
    // Column 3 is kept on the next line, so the caret lands on 6 + 3 = 9.
    field.moveDown(false);
    EXPECT_EQ(field.caret, 9u);
    field.moveToLineStart(false);
    EXPECT_EQ(field.caret, 6u);
    field.moveToLineEnd(true);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{6}, std::uint64_t{11}));
    // The mirror case: the selection 6 to 11 collapses to its right edge, which is also the end of
    // the text.
    field.moveRight(false);
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{11}, std::uint64_t{11}));
    field.moveToTextStart(true);
    EXPECT_EQ(field.caret, 0u);
    // Replaces the extended selection with the word at the caret, so "ab" gives 0 to 2.
    field.selectWordAtCaret();
    EXPECT_EQ(std::make_pair(field.anchor, field.caret),
              std::make_pair(std::uint64_t{0}, std::uint64_t{2}));
    EXPECT_TRUE(field.setFocused(true));
    EXPECT_TRUE(field.setFocused(false));
    EXPECT_FALSE(field.hasSelection()) << "losing the focus collapses the selection";
    // Once focusing is turned off, a request for the focus is refused and returns false.
    field.setFocusable(false);
    EXPECT_FALSE(field.setFocused(true));
}

}  // namespace
}  // namespace mrth::tarnwick
