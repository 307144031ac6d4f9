#pragma once
// The console view's three panels: a rectangle that draws its borders and
// fill and then its content inside its margins. The output panel shows the
// output lines in their level colours, the input panel the input line with
// its selection and caret, the scroll bar its thumb.
//
// Logic thread only.

#include <cstdint>

#include "core/Rect.h"

namespace mrth {

class ConsoleDrawContext;
class DevConsole;

class ConsolePanel {
public:
    virtual ~ConsolePanel() = default;

    // Unchanged: nothing. Otherwise the inner rectangle follows, then Resized.
    void SetRect(const Rect& rect);
    // Borders, fill, and the content when the inner rectangle has an area.
    void Draw(ConsoleDrawContext& context);

    const Rect& Outer() const { return m_outer; }
    const Rect& Inner() const { return m_inner; }

    std::uint32_t fillColour = 0xFF444444;
    std::uint32_t borderColour = 0xFFAAAAAA;
    // The input panel's text, the scroll bar's thumb.
    std::uint32_t thirdColour = 0;
    bool fill = true;
    bool leftBorder = false;
    bool topBorder = false;
    bool rightBorder = false;
    bool bottomBorder = false;
    std::int32_t marginLeft = 0;
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;

protected:
    virtual void DrawContent(ConsoleDrawContext&) {}
    virtual void Resized() {}

private:
    Rect m_outer;
    Rect m_inner;
};

// The newest output at the bottom, moved up by the scroll; lines run in
// boxes as wide as the panel, clipped to it.
class ConsoleOutputPanel final : public ConsolePanel {
public:
    // The console outlives the panel.
    explicit ConsoleOutputPanel(const DevConsole& console);

    // The colour of an output level (0x808080FF past the table).
    static std::uint32_t LevelColour(std::int32_t level);

    void SetScroll(std::int32_t scroll) { m_scroll = scroll; }

protected:
    void DrawContent(ConsoleDrawContext& context) override;

private:
    const DevConsole& m_console;
    std::int32_t m_scroll = 0;
};

// ">" and the input line, centred in the panel, with the selection over
// it and a caret that blinks on the application's frame counter.
class ConsoleInputPanel final : public ConsolePanel {
public:
    static constexpr std::int32_t CaretPeriodFrames = 30;
    static constexpr std::int32_t CaretHiddenFrames = 15;
    static constexpr std::int32_t PromptGapPixels = 6;

    explicit ConsoleInputPanel(const DevConsole& console);

    void SetFrameCounter(std::int32_t frames) { m_frameCounter = frames; }
    // Shown in frames whose counter mod 30 is above 15: 14 of 30.
    static bool CaretShownAt(std::int32_t frames);

    std::uint32_t selectionColour = 0xA0A0A0;
    std::uint32_t selectedTextColour = 0x222222;

protected:
    void DrawContent(ConsoleDrawContext& context) override;

private:
    const DevConsole& m_console;
    std::int32_t m_frameCounter = 0;
};

class ConsoleScrollBar final : public ConsolePanel {
public:
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // 0..1, 1 at the newest output; clamped (anything not above 0 is 0).
    float Position() const { return m_position; }
    void SetPosition(float position);
    // The visible share of the output, 0..1, clamped likewise.
    float Ratio() const { return m_ratio; }
    void SetRatio(float ratio);
    // Empty at the inner corner while hidden.
    const Rect& Thumb() const { return m_thumb; }

protected:
    void DrawContent(ConsoleDrawContext& context) override;
    void Resized() override { UpdateThumb(); }

private:
    void UpdateThumb();

    bool m_visible = false;
    float m_position = 0.0f;
    float m_ratio = 0.0f;
    Rect m_thumb;
};

}  // namespace mrth
