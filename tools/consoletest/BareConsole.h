#pragma once
// A DevConsole with nothing to draw: rows of 12 pixels, an output view of
// the given visible rows, the in-memory clipboard, a clock in milliseconds
// that the caller sets and a history save count the caller chooses. Counts
// its scroll changes.

#include <cstdint>
#include <string>

#include "console/DevConsole.h"
#include "consoletest/MemoryConsoleClipboard.h"

namespace mrth::test {

class BareConsole : public DevConsole {
public:
    static constexpr std::int32_t LineHeight = 12;

    explicit BareConsole(std::int32_t visibleRows = 10);

    std::int32_t GetInputViewHeight() const override { return LineHeight; }
    std::int32_t GetLineHeight() const override { return LineHeight; }
    std::int32_t GetOutputViewHeight() const override {
        return (m_visibleRows + 1) * LineHeight;
    }
    std::int32_t GetHistorySaveCount() const override { return historySaveCount; }
    void Draw() override {}
    void AfterDraw() override {}
    // Rows: the number of '\b' in the text plus one, when rowsByBreaks.
    void MeasureText(std::string_view text, std::int32_t& rows,
                     std::int32_t& height) const override;
    void OnScrollChanged() override { ++scrollChanges; }
    void DrawSnow() override {}
    Rect GetOutputViewRect() const override { return {0, 0, 0, GetOutputViewHeight()}; }

    void setVisibleRows(std::int32_t rows) {
        m_visibleRows = rows;
        ViewChanged();
    }
    // Every output text, oldest first.
    std::string outputText() const;

    MemoryConsoleClipboard clipboard;
    std::uint64_t nowMs = 1000;
    std::int32_t historySaveCount = 0;
    bool rowsByBreaks = false;
    int scrollChanges = 0;

private:
    std::int32_t m_visibleRows;
};

}  // namespace mrth::test
