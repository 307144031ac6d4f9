#pragma once
// The editable text of a type-12 component: the laid-out text and hint, the
// caret and selection, scrolling inside the component's box, the editing
// limits, the character filter and the key and character action tables the
// keyboard focus reads. Setters answer whether the component needs drawing
// again.
//
// Until a font is applied (laidOut false) the scroll and selection setters
// keep their raw arguments and the limits wait; the first tick with the
// font clamps them. Setup and queries are here, editing in
// TextField_Editing.cpp, pointer selection in TextField_Mouse.cpp.
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "tarnwick/morvith3/interface/ComponentListeners.h"
#include "tarnwick/morvith3/interface/TextFieldFonts.h"
#include "tarnwick/morvith3/pix/TextLayout.h"

namespace mrth::tarnwick {

class Component;
class Font;
class TextClipboard;

class TextField {
public:
    static constexpr std::size_t KeyActionCount = 108;
    static constexpr std::size_t CharActionCount = 192;
    // Bits of an action entry.
    static constexpr std::uint32_t ActionConsume = 1;
    static constexpr std::uint32_t ActionHandle = 2;
    static constexpr std::int32_t BlinkPeriod = 60;
    static constexpr std::int32_t CaretShownTicks = 30;
    static constexpr std::int32_t RepeatClickTicks = 25;
    static constexpr std::int32_t NoWrap = 0x7fffffff;
    static constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

    struct Range {
        std::size_t start = 0;
        std::size_t end = 0;
    };

    TextField();

    // Per tick.
    void tick();
    // Applies non-empty pending text and hint, emptying what it used.
    bool applyPendingText(std::string& text, std::string& hint);

    // Setters.
    bool setText(const std::string& utf8);
    bool setHintText(const std::string& utf8);
    bool setFont(const Font& font);
    // A new font id: the next tick applies the font again.
    void dropFont() { laidOut = false; }
    bool setViewSize(std::int32_t width, std::int32_t height);
    bool setWrapWidth(std::int32_t width);
    bool setMaxLines(std::uint8_t lines);
    bool setMaxLength(std::int32_t length);
    bool setAlignment(std::int32_t horizontal, std::int32_t vertical);
    bool setInputMode(std::int32_t mode);
    bool setScroll(std::int32_t x, std::int32_t y);
    bool setSelection(std::uint64_t newAnchor, std::uint64_t newCaret);
    bool setFocused(bool on);
    void setFocusable(bool on);
    // Out-of-range indices change nothing.
    void setKeyAction(std::int32_t key, std::uint32_t action);
    void setCharAction(std::int32_t character, std::uint32_t action);
    bool enforceLimits();

    // Editing (TextField_Editing.cpp).
    bool typeChar(std::uint8_t c);
    bool deleteSelection();
    void deleteBackward();
    void deleteForward();
    void deleteWordBackward();
    void deleteWordForward();
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void moveWordLeft(bool extend);
    void moveWordRight(bool extend);
    void moveUp(bool extend);
    void moveDown(bool extend);
    void pageUp(bool extend);
    void pageDown(bool extend);
    void moveToViewTop(bool extend);
    void moveToViewBottom(bool extend);
    void moveToLineStart(bool extend);
    void moveToLineEnd(bool extend);
    void moveToTextStart(bool extend);
    void moveToTextEnd(bool extend);
    void moveCaret(std::size_t index, bool extend);
    void selectAll();
    void selectWord(std::size_t index);
    void selectWordAtCaret() { selectWord(clampedCaret()); }
    // A masked field (mask mode not 0) never reaches the clipboard.
    void copy(TextClipboard& clipboard) const;
    void cut(TextClipboard& clipboard);
    void paste(TextClipboard& clipboard);

    // Pointer (TextField_Mouse.cpp); x and y relative to the box.
    void mousePress(std::int32_t x, std::int32_t y, bool ctrl, bool shift);
    void mouseDrag(std::int32_t x, std::int32_t y);

    // Queries.
    [[nodiscard]] bool acceptsChar(std::uint8_t c) const;
    [[nodiscard]] std::int32_t lineHeight() const { return layout.lineHeight(); }
    [[nodiscard]] std::int32_t lineCount() const;
    [[nodiscard]] std::size_t glyphCount() const { return layout.m_glyphs.size(); }
    [[nodiscard]] std::string textUtf8() const { return glyphsToUtf8(layout.m_glyphs); }
    [[nodiscard]] Range wordRange(std::size_t index) const;
    [[nodiscard]] Range lineRange(std::size_t index) const;
    // Where the caret is drawn, relative to the layout's anchor.
    [[nodiscard]] std::pair<std::int32_t, std::int32_t> caretPoint() const;
    [[nodiscard]] bool caretVisible() const { return focused && blinkPhase < CaretShownTicks; }
    // Ticks until the caret shows or hides; -1 while it is not focused.
    [[nodiscard]] std::int32_t ticksToCaretChange() const {
        if (!focused) return -1;
        return blinkPhase < CaretShownTicks ? CaretShownTicks - blinkPhase
                                            : BlinkPeriod - blinkPhase;
    }
    [[nodiscard]] bool hasSelection() const { return caret != anchor; }
    // The selected glyphs, clamped to the text.
    [[nodiscard]] Range selectionRange() const;

    TextLayout layout;
    TextLayout hintLayout;
    bool focused = false;
    bool focusable = true;
    std::int32_t blinkPhase = 0;
    bool laidOut = false;
    std::int32_t enterMode = 0;
    std::int32_t selectUnit = 0;
    std::int32_t inputMode = 0;
    std::uint64_t caret = 0;
    std::uint64_t anchor = 0;
    std::uint64_t pressIndex = 0;
    std::int32_t clickTimer = 0;
    std::uint32_t typingLimit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t maxLength = NoLimit;
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::function<void()> textChangedCallback;
    std::function<void()> selectionChangedCallback;
    std::uint32_t selectedTextColour = 0;
    std::uint32_t selectionColour = 0;
    std::uint32_t hintColour = 0;
    std::array<std::uint32_t, KeyActionCount> keyActions{};
    std::array<std::uint32_t, CharActionCount> charActions{};
    ListenerList onTextChange;
    ListenerList onFocusChange;
    ListenerList onSelectionChange;
    ListenerList onSubmit;

private:
    void notifyTextChanged();
    void scrollToCaret();
    // Erases [a, b), notifies, then collapses the selection at a.
    void eraseAndCollapse(std::size_t a, std::size_t b);
    void selectUnion(Range first, Range second);
    [[nodiscard]] std::size_t hitIndex(std::int32_t x, std::int32_t y) const;
    [[nodiscard]] std::size_t clampedCaret() const;
    [[nodiscard]] std::string filterBytes(const std::string& bytes) const;
    void replaceText(const std::string& utf8);
};

// The offset of the layout's anchor in a box of this size: 0, the middle or
// the end for alignment 0, 1 or 2.
inline std::int32_t textAlignmentOffset(std::uint32_t alignment, std::int32_t size) {
    return alignment == 1 ? size / 2 : alignment == 2 ? size : 0;
}

// Gives the component a new text field, releasing any previous one.
void createTextField(Component& component);

// Laying out a whole layout again, as after a change of font or settings.
void relayoutAll(TextLayout& layout);

}  // namespace mrth::tarnwick
