/*
 * Keeps an editable text, its caret, selection and scroll position in step while settings change.
 * A new font, wrap width or line limit lays the glyphs out again before the limits are checked,
 * because line counts are read from glyph positions. setFont is the turning point: it sets
 * laidOut, after which setScroll, setSelection and enforceLimits clamp rather than wait.
 * setSelection and the text setters store the new values before they run their callback, so a
 * listener can read the field.
 */
#include "tarnwick/morvith3/interface/TextField.h"

#include <algorithm>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t ShiftKeyCode = 81;
constexpr std::int32_t CtrlKeyCode = 82;
constexpr std::int32_t AltKeyCode = 86;
constexpr std::int32_t LastFunctionKey = 12;
constexpr std::uint32_t HandleAndConsume = TextField::ActionHandle | TextField::ActionConsume;

void prepareLayout(TextLayout& layout) {
    layout.m_width = TextField::NoWrap;
    layout.m_maxLines = 255;
    layout.m_reveal = true;
    layout.m_wrapMode = 1;
}

}  // namespace

void relayoutAll(TextLayout& layout) {
    // The last index passed is the end of the text, so an empty layout has no range to lay out.
    if (!layout.m_glyphs.empty()) layout.layout(0, layout.m_glyphs.size());
}

void createTextField(Component& component) {
    component.textField = std::make_unique<TextField>();
}

TextField::TextField() {
    prepareLayout(layout);
    prepareLayout(hintLayout);
    // Entries start as handled and consumed, and the exceptions follow, so this fill has to come
    // first. Keys 1 to 12 get no action, the three modifier keys are handled without being
    // consumed, and characters below 32 and character 128 get no action.
    keyActions.fill(HandleAndConsume);
    for (std::int32_t key = 1; key <= LastFunctionKey; ++key) keyActions[key] = 0;
    keyActions[ShiftKeyCode] = ActionHandle;
    keyActions[CtrlKeyCode] = ActionHandle;
    keyActions[AltKeyCode] = ActionHandle;
    charActions.fill(HandleAndConsume);
    for (std::size_t c = 0; c < 32; ++c) charActions[c] = 0;
    charActions[128] = 0;
}

void TextField::tick() {
    // The phase runs from 0 to 59, and a focused caret shows during the first 30 ticks.
    blinkPhase = (blinkPhase + 1) % BlinkPeriod;
    if (clickTimer > 0) --clickTimer;
}

// An empty string means nothing is pending, so this route cannot clear a text; setText with an
// empty string can. A pending hint counts as a change even when it equals the old one.
bool TextField::applyPendingText(std::string& text, std::string& hint) {
    bool changed = false;
    if (!text.empty()) {
        changed = setText(text);
        text.clear();
    }
    if (!hint.empty()) {
        (void)setHintText(hint);
        hint.clear();
        changed = true;
    }
    return changed;
}

bool TextField::acceptsChar(std::uint8_t c) const {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (inputMode) {
        case 1:
            return digit || letter;
        case 2:
            return letter;
        case 3:
            return digit;
        case 4:
            // Digits plus the letters K and M in either case, so 10k passes and 1.5m loses its
            // point.
            return digit || c == 'K' || c == 'M' || c == 'k' || c == 'm';
        default:
            return true;
    }
}

// The filter sees single bytes. Those of a multi-byte UTF-8 character are all 128 or more and fail
// modes 1 to 4, so such a character is dropped whole, not cut in the middle.
std::string TextField::filterBytes(const std::string& bytes) const {
    std::string kept;
    kept.reserve(bytes.size());
    for (const char byte : bytes)
        if (acceptsChar(static_cast<std::uint8_t>(byte))) kept.push_back(byte);
    return kept;
}

void TextField::replaceText(const std::string& utf8) {
    layout.m_glyphs.clear();
    (void)layout.insertUtf8(utf8.data(), utf8.size(), 0);
}

void TextField::notifyTextChanged() {
    if (textChangedCallback) textChangedCallback();
}

bool TextField::setText(const std::string& utf8) {
    if (textUtf8() == utf8) return false;
    // The caret and anchor may now lie past a shorter text. They are pulled back here only if a
    // limit cuts, so readers go through clampedCaret or selectionRange, which bound them.
    replaceText(filterBytes(utf8));
    (void)setScroll(scrollX, scrollY);
    (void)enforceLimits();
    notifyTextChanged();
    return true;
}

bool TextField::setHintText(const std::string& utf8) {
    hintLayout.m_glyphs.clear();
    (void)hintLayout.insertUtf8(utf8.data(), utf8.size(), 0);
    return true;
}

bool TextField::setFont(const Font& font) {
    const std::shared_ptr<const TextFont> textFont = TextFont::fromBitmapFont(font);
    layout.m_font = textFont;
    hintLayout.m_font = textFont;
    // Both layouts need the new glyph widths before anything below measures them.
    relayoutAll(layout);
    relayoutAll(hintLayout);
    const bool wasLaidOut = laidOut;
    // Must be set before the next calls: while it is false they would just store their arguments
    // again. Passing the fields their own values now clamps whatever was set before the font
    // arrived.
    laidOut = true;
    const bool scrolled = setScroll(scrollX, scrollY);
    const bool selected = setSelection(anchor, caret);
    if (enforceLimits()) {
        notifyTextChanged();
        return true;
    }
    return !wasLaidOut || scrolled || selected;
}

bool TextField::setViewSize(std::int32_t width, std::int32_t height) {
    const bool resized = width != viewWidth || height != viewHeight;
    viewWidth = width;
    viewHeight = height;
    // The furthest allowed scroll depends on the view size, so the current position is clamped
    // again.
    const bool scrolled = setScroll(scrollX, scrollY);
    return resized || scrolled;
}

bool TextField::setWrapWidth(std::int32_t width) {
    if (width < 0) width = NoWrap;
    const bool changed = layout.m_width != width;
    for (TextLayout* each : {&layout, &hintLayout}) {
        std::int32_t own = width;
        // A width below two line heights turns wrapping off: with a line height of 12, 23 does not
        // wrap and 24 does. Text and hint are judged separately, and one without a font takes the
        // width as given.
        if (each->m_font && static_cast<std::int64_t>(width) < 2LL * each->m_font->m_lineHeight)
            own = NoWrap;
        if (each->m_width != own) {
            each->m_width = own;
            relayoutAll(*each);
        }
    }
    const bool cut = enforceLimits();
    return changed || cut;
}

bool TextField::setMaxLines(std::uint8_t lines) {
    if (layout.m_maxLines != lines) {
        layout.m_maxLines = lines;
        relayoutAll(layout);
    }
    return enforceLimits();
}

bool TextField::setMaxLength(std::int32_t length) {
    // The limit counts glyphs, not bytes. A negative length removes it, while 0 allows no text.
    maxLength = length < 0 ? NoLimit : static_cast<std::uint64_t>(length);
    return enforceLimits();
}

bool TextField::setAlignment(std::int32_t horizontal, std::int32_t vertical) {
    // One value outside 0 to 2 rejects the pair, so neither axis changes.
    if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) return false;
    const auto h = static_cast<std::uint32_t>(horizontal);
    const auto v = static_cast<std::uint32_t>(vertical);
    if (layout.m_alignX != h || layout.m_alignY != v) {
        layout.m_alignX = h;
        layout.m_alignY = v;
        relayoutAll(layout);
    }
    return true;
}

// The new filter also applies to text already present: switching to mode 3 turns a1b2 into 12, and
// a caret at 4 moves to 2. The remaining glyphs still have their old positions, so they are laid
// out again before scroll and limits are checked.
bool TextField::setInputMode(std::int32_t mode) {
    inputMode = mode;
    std::vector<TextGlyph>& glyphs = layout.m_glyphs;
    const std::size_t before = glyphs.size();
    std::erase_if(glyphs, [this](const TextGlyph& glyph) {
        return !acceptsChar(static_cast<std::uint8_t>(glyph.c));
    });
    if (glyphs.size() == before) return false;
    relayoutAll(layout);
    // Indices past the shorter text would point at nothing.
    caret = std::min<std::uint64_t>(caret, glyphs.size());
    anchor = std::min<std::uint64_t>(anchor, glyphs.size());
    (void)setScroll(scrollX, scrollY);
    (void)enforceLimits();
    notifyTextChanged();
    return true;
}

bool TextField::setScroll(std::int32_t x, std::int32_t y) {
    if (!laidOut) {
        scrollX = x;
        scrollY = y;
        return false;
    }
    const std::vector<TextGlyph>& glyphs = layout.m_glyphs;
    std::int64_t contentWidth = 0;
    std::int64_t contentHeight = 0;
    if (!glyphs.empty()) {
        if (lineCount() == 1) {
            contentWidth = glyphs.back().x + layout.lastGlyphWidth();
        } else {
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                // A following glyph at the same y means the line goes on, so only the last glyph
                // of each line is measured.
                if (i + 1 < glyphs.size() && glyphs[i + 1].y == glyphs[i].y) continue;
                contentWidth =
                    std::max<std::int64_t>(contentWidth, glyphs[i].x + layout.glyphWidthAt(i));
            }
        }
        contentHeight = static_cast<std::int64_t>(lineHeight()) + glyphs.back().y;
    }
    // The range reaches 2 pixels past the content's width and 1 past its height. Content 150 wide
    // in a view of 100 gives a maximum of 52, so 80 becomes 52 and -5 becomes 0. The 64-bit
    // arithmetic keeps the sums from overflowing.
    const std::int64_t maxX = std::max<std::int64_t>(contentWidth - viewWidth + 2, 0);
    const std::int64_t maxY = std::max<std::int64_t>(contentHeight - viewHeight + 1, 0);
    const auto newX = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(x, 0), maxX));
    const auto newY = static_cast<std::int32_t>(std::min<std::int64_t>(std::max(y, 0), maxY));
    const bool changed = newX != scrollX || newY != scrollY;
    scrollX = newX;
    scrollY = newY;
    return changed;
}

bool TextField::setSelection(std::uint64_t newAnchor, std::uint64_t newCaret) {
    if (!laidOut) {
        anchor = newAnchor;
        caret = newCaret;
        return false;
    }
    const std::uint64_t count = glyphCount();
    newAnchor = std::min(newAnchor, count);
    newCaret = std::min(newCaret, count);
    const bool changed = newAnchor != anchor || newCaret != caret;
    anchor = newAnchor;
    // Only a moved caret restarts the blink and scrolls; a moved anchor does neither. The caret is
    // stored first because scrollToCaret reads it.
    if (newCaret != caret) {
        caret = newCaret;
        blinkPhase = 0;
        scrollToCaret();
    }
    if (changed && selectionChangedCallback) selectionChangedCallback();
    return changed;
}

bool TextField::setFocused(bool on) {
    const bool was = focused;
    focused = on && focusable;
    // Losing focus, or being refused it, collapses the selection onto the caret without running
    // the selection callback.
    if (!focused) anchor = caret;
    return was != focused;
}

// Turning this off takes the focus away but leaves the selection alone, unlike setFocused. Turning
// it on does not give the focus back.
void TextField::setFocusable(bool on) {
    focusable = on;
    focused = focused && on;
}

void TextField::setKeyAction(std::int32_t key, std::uint32_t action) {
    if (key >= 0 && static_cast<std::size_t>(key) < KeyActionCount) keyActions[key] = action;
}

void TextField::setCharAction(std::int32_t character, std::uint32_t action) {
    if (character >= 0 && static_cast<std::size_t>(character) < CharActionCount)
        charActions[character] = action;
}

// Cuts the text to the length limit, then to the line limit, so a text that the first cut makes
// short enough loses nothing more. It does not run the text callback; setText, setFont and
// setInputMode do that themselves.
bool TextField::enforceLimits() {
    if (!laidOut) return false;
    bool cut = false;
    if (glyphCount() > maxLength) {
        (void)layout.erase(maxLength, glyphCount());
        cut = true;
    }
    const std::int32_t maxLines = layout.m_maxLines;
    if (lineCount() > maxLines) {
        // Cut before the break that ends the last allowed line; with no
        // line allowed nothing is kept (not a wrapped index).
        const std::size_t end = layout.moveVertical(0, maxLines);
        (void)layout.erase(end > 0 ? end - 1 : 0, glyphCount());
        cut = true;
    }
    if (!cut) return false;
    const std::uint64_t count = glyphCount();
    (void)setSelection(std::min(anchor, count), std::min(caret, count));
    return true;
}

// Derived from the last glyph: with a line height of 12 and a last y of 24, (12 + 24) / 12 is 3. A
// height of zero or less counts as one line, which avoids dividing by zero.
std::int32_t TextField::lineCount() const {
    if (layout.m_glyphs.empty()) return 0;
    const std::int32_t height = lineHeight();
    if (height <= 0) return 1;
    return (height + layout.m_glyphs.back().y) / height;
}

// Grows outwards from index until a space, tab or newline on either side. In "ab cd", index 4
// gives 3 to 5, and index 2, the space, gives the word before it, 0 to 2. Between two spaces the
// range is empty.
TextField::Range TextField::wordRange(std::size_t index) const {
    const std::vector<TextGlyph>& glyphs = layout.m_glyphs;
    index = std::min(index, glyphs.size());
    const auto isBreak = [](std::int32_t c) {
        return c == ' ' || c == TextLayout::Tab || c == TextLayout::Newline;
    };
    Range range{index, index};
    while (range.start > 0 && !isBreak(glyphs[range.start - 1].c)) --range.start;
    while (range.end < glyphs.size() && !isBreak(glyphs[range.end].c)) ++range.end;
    return range;
}

// Only newline glyphs end a line here, so a wrapped line counts whole. The newline itself stays
// outside the range.
TextField::Range TextField::lineRange(std::size_t index) const {
    const std::vector<TextGlyph>& glyphs = layout.m_glyphs;
    index = std::min(index, glyphs.size());
    Range range{index, index};
    while (range.start > 0 && glyphs[range.start - 1].c != TextLayout::Newline) --range.start;
    while (range.end < glyphs.size() && glyphs[range.end].c != TextLayout::Newline) ++range.end;
    return range;
}

// The anchor may lie on either side of the caret: caret 2 and anchor 7 in a text of five glyphs
// give 2 to 5.
TextField::Range TextField::selectionRange() const {
    const std::uint64_t count = glyphCount();
    return {static_cast<std::size_t>(std::min({caret, anchor, count})),
            static_cast<std::size_t>(std::min(std::max(caret, anchor), count))};
}

std::size_t TextField::clampedCaret() const {
    return static_cast<std::size_t>(std::min<std::uint64_t>(caret, glyphCount()));
}

std::pair<std::int32_t, std::int32_t> TextField::caretPoint() const {
    const std::size_t at = clampedCaret();
    if (at == 0 || !layout.m_font) return {0, 0};
    // The caret stands after the glyph before it, so its position is that glyph's x plus the width
    // shown for it. A newline adds no width, and a masked glyph counts as an asterisk.
    const TextGlyph& glyph = layout.m_glyphs[at - 1];
    const auto& records = layout.m_font->m_records;
    std::int32_t advance = 0;
    if (glyph.c == TextLayout::Newline) {
        advance = 0;
    } else if (layout.m_masking == 2 || (layout.m_masking == 1 && at != glyphCount())) {
        advance = records['*'].layoutWidth;
    } else if (layout.m_masking == 1) {
        // The last character shows, so the caret follows its own width.
        advance = records[static_cast<std::uint8_t>(glyph.c)].layoutWidth;
        // A character without a width of its own takes that of a space, a tab three times as much:
        // 4 and 12 for a 4-pixel space.
        if (advance == 0) advance = records[' '].layoutWidth * (glyph.c == TextLayout::Tab ? 3 : 1);
    } else {
        advance = layout.glyphWidth(at - 1);
    }
    return {glyph.x + advance, glyph.y};
}

void TextField::scrollToCaret() {
    const auto [x, y] = caretPoint();
    // Keeps a margin around the caret, 10 pixels to each side and 3 above and below its line. With
    // a view of 100 at scroll 0, a caret at x 95 gives left 85, and 85 + 20 - 100 scrolls to 5.
    // setScroll then clamps the result.
    const std::int32_t left = x - 10;
    const std::int32_t top = y - 3;
    const std::int32_t boxHeight = lineHeight() + 6;
    std::int32_t newX = scrollX;
    if (left < scrollX) {
        newX = left;
    } else if (left + 20 > scrollX + viewWidth) {
        newX = left + 20 - viewWidth;
    }
    std::int32_t newY = scrollY;
    if (top < scrollY) {
        newY = top;
    } else if (top + boxHeight > scrollY + viewHeight) {
        newY = top + boxHeight - viewHeight;
    }
    (void)setScroll(newX, newY);
}

}  // namespace mrth::tarnwick
