// The client console's view in the game-state tests' client: the layout
// and the hit test, drags kept on the canvas and above the minimum size,
// the scroll bar's thumb, the caret's blink, the bounds fitted into the
// canvas, focus by click, the snow's lifetime, and the drawn console pixel
// for pixel against its golden images (the builder's console font, the
// software toolkit). MRTH_UPDATE_GOLDEN=1 rewrites the images.
#include <cstdlib>
#include <fstream>

#include "ClientConsoleTestSupport.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "console/ConsoleSnow.h"
#include "console/client/AppFrameFigures.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "testsupport/FileBytes.h"

namespace mrth::consoletest {
namespace {

using Kind = ConsoleDragKind;

std::shared_ptr<const tarnwick::Font> BuilderConsoleFont() {
    const test::SampleFontFiles files = test::SampleFont(VethraClientConsole::ConsoleFontId);
    return tarnwick::decodeFont(test::EncodeSpriteArchive(files.glyphs), files.metrics);
}

class ClientConsoleViewTest : public ClientConsoleTest {
protected:
    void SetUp() override {
        ClientConsoleTest::SetUp();
        client.setContentSize(CanvasWidth, CanvasHeight);
        client.fitCanvas();
        console->SetWinter(false);
    }
    // A canvas point as the window reports it.
    std::int32_t windowX(std::int32_t x) const {
        return x + client.renderContext().Viewport().OriginX();
    }
    std::int32_t windowY(std::int32_t y) const {
        return y + client.renderContext().Viewport().OriginY();
    }
    bool pressAt(std::int32_t x, std::int32_t y) {
        return keys().pointerPressed(0, 1, windowX(x), windowY(y), 0);
    }
    bool dragTo(std::int32_t x, std::int32_t y) {
        return keys().pointerDragged(0, windowX(x), windowY(y), 0);
    }
    void release() { (void)keys().pointerReleased(0, 1, 0, 0, 0); }
    // A drag from one canvas point to another.
    bool drag(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) {
        (void)keys().mouseMoved(windowX(fromX), windowY(fromY), 0);
        (void)pressAt(fromX, fromY);
        const bool taken = dragTo(toX, toY);
        release();
        return taken;
    }
    void fill(int lines) {
        for (int i = 0; i < lines; ++i) console->PrintInfo("line %d", i);
    }
    void drawFrame() {
        console->DrawInto(client.renderContext().GetPixToolkit(), console->CanvasRect());
    }

    static constexpr std::int32_t CanvasWidth = 765;
    static constexpr std::int32_t CanvasHeight = 503;
};

TEST_F(ClientConsoleViewTest, LaysOutItsPanelsAndHitsItsEdges) {
    // The default bounds with lines of 12 pixels: output above an input
    // panel of 20, the scroll bar at the right.
    EXPECT_EQ(console->OutputPanel().Outer(), Rect(1, 1, 482, 178));
    EXPECT_EQ(console->InputPanel().Outer(), Rect(1, 179, 498, 20));
    EXPECT_EQ(console->ScrollBar().Outer(), Rect(483, 1, 16, 178));
    EXPECT_EQ(console->OutputPanel().Inner(), Rect(9, 1, 466, 170));
    EXPECT_EQ(console->GetOutputViewRect(), Rect(1, 1, 482, 178));
    EXPECT_EQ(console->VisibleRows(), 13);

    fill(40);
    drawFrame();
    ASSERT_TRUE(console->ScrollBar().Visible());
    const Rect thumb = console->ScrollBar().Thumb();
    struct Case {
        std::int32_t x;
        std::int32_t y;
        Kind kind;
    };
    const Case cases[] = {
        {thumb.x, thumb.y, Kind::Thumb},  // the thumb wins over the right edge
        {thumb.x + thumb.width, thumb.y, Kind::Width},
        {500, 100, Kind::Width},
        {485, 100, Kind::Width},
        {516, -16, Kind::None},
        {515, -16, Kind::Width},
        {250, 200, Kind::Height},
        {250, 186, Kind::Height},
        {-16, 215, Kind::Height},
        {505, 205, Kind::Corner},
        {500, 215, Kind::Corner},
        {500, 216, Kind::None},
        {100, 50, Kind::Move},
        {1, 1, Kind::Move},
        {483, 179, Kind::Move},
        {470, 179, Kind::Move},
        {100, 182, Kind::None},  // the input panel
        {0, 0, Kind::None},      // the outline
        {700, 400, Kind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(console->HitTest(c.x, c.y), c.kind);
    }
}

TEST_F(ClientConsoleViewTest, DragsMoveWithinTheCanvasAndResizeDownToTheMinimum) {
    toggle();
    EXPECT_TRUE(drag(100, 50, 130, 70));
    EXPECT_EQ(console->Bounds(), Rect(30, 20, 500, 200));
    EXPECT_TRUE(console->NeedsLayout());
    drawFrame();
    EXPECT_EQ(console->OutputPanel().Outer(), Rect(31, 21, 482, 178));

    EXPECT_TRUE(drag(100, 50, -400, -400));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 500, 200));
    EXPECT_TRUE(drag(100, 50, 9000, 9000));
    EXPECT_EQ(console->Bounds(), Rect(CanvasWidth - 500, CanvasHeight - 200, 500, 200));

    // The corner, then each edge: never below 200 x 100.
    console->SetBounds({0, 0, 500, 200});
    EXPECT_TRUE(drag(500, 200, 560, 230));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 560, 230));
    EXPECT_TRUE(drag(560, 230, -1000, -1000));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 200, 100));
    EXPECT_TRUE(drag(200, 50, 260, 0));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 260, 100));
    EXPECT_TRUE(drag(100, 100, 0, 150));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 260, 150));

    // A drag that begins outside passes on and changes nothing; so does
    // every drag while closed.
    EXPECT_FALSE(drag(600, 400, 700, 450));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 260, 150));
    toggle();
    EXPECT_FALSE(drag(100, 50, 130, 70));
    EXPECT_EQ(console->Bounds(), Rect(0, 0, 260, 150));
}

TEST_F(ClientConsoleViewTest, TheThumbFollowsTheScrollAndMovesIt) {
    toggle();
    console->ClearOutput();
    fill(40);
    EXPECT_FALSE(console->ScrollBar().Visible());
    drawFrame();
    ASSERT_TRUE(console->ScrollBar().Visible());
    // Inner rectangle 486, 3, 11 x 174; 178 of 480 pixels shown.
    EXPECT_EQ(console->ScrollBar().Thumb(), Rect(486, 112, 11, 65));
    console->ScrollBy(10);
    // 27 rows can scroll; 10 of them are.
    EXPECT_FLOAT_EQ(console->ScrollBar().Position(), 1.0f - 10.0f / 27.0f);
    EXPECT_EQ(console->ScrollBar().Thumb(), Rect(486, 72, 11, 65));
    // Dragged to the bottom of its track: the newest output again.
    const Rect thumb = console->ScrollBar().Thumb();
    EXPECT_TRUE(drag(thumb.x + 2, thumb.y + 2, thumb.x + 2, thumb.y + 200));
    EXPECT_EQ(console->Scroll(), 0);
    EXPECT_FLOAT_EQ(console->ScrollBar().Position(), 1.0f);
    // And to the top: the oldest.
    EXPECT_TRUE(drag(thumb.x + 2, 114, thumb.x + 2, -300));
    EXPECT_EQ(console->Scroll(), 27);
    // The scroll event scrolls, open or not, and is always taken.
    EXPECT_TRUE(keys().auxiliaryEvent(-5, 0));
    EXPECT_EQ(console->Scroll(), 22);
    toggle();
    EXPECT_TRUE(keys().auxiliaryEvent(-30, 0));
    EXPECT_EQ(console->Scroll(), 0);
}

TEST_F(ClientConsoleViewTest, ACaretBlinksFor14OfEvery30FramesWhileFocused) {
    int shown = 0;
    for (std::int32_t frame = 0; frame < 30; ++frame)
        shown += ConsoleInputPanel::CaretShownAt(frame) ? 1 : 0;
    EXPECT_EQ(shown, 14);
    EXPECT_FALSE(ConsoleInputPanel::CaretShownAt(15));
    EXPECT_TRUE(ConsoleInputPanel::CaretShownAt(16));
    EXPECT_TRUE(ConsoleInputPanel::CaretShownAt(29));
    EXPECT_FALSE(ConsoleInputPanel::CaretShownAt(30));
    EXPECT_FALSE(ConsoleInputPanel::CaretShownAt(-15));
    EXPECT_TRUE(ConsoleInputPanel::CaretShownAt(-14));
}

TEST_F(ClientConsoleViewTest, ClicksFocusInsideAndPassOnOutside) {
    EXPECT_FALSE(pressAt(100, 50));  // closed
    toggle();
    EXPECT_TRUE(console->IsFocused());
    EXPECT_FLOAT_EQ(console->Opacity(), 0.85f);
    EXPECT_FALSE(pressAt(501, 100));
    EXPECT_FALSE(console->IsFocused());
    EXPECT_FALSE(console->InputLine().IsCaretVisible());
    EXPECT_FLOAT_EQ(console->Opacity(), 0.5f);
    EXPECT_TRUE(pressAt(500, 200));  // the edge is inside
    EXPECT_TRUE(console->IsFocused());
    EXPECT_EQ(keys().lastPointerX(), 500);
    // Other pointers (touches) pass on.
    EXPECT_FALSE(keys().pointerPressed(3, 0, windowX(10), windowY(10), 0));
    (void)keys().pointerLost(0, 0, 0);
    EXPECT_EQ(keys().lastPointerX(), -1);
}

TEST_F(ClientConsoleViewTest, BoundsAreFittedIntoTheCanvasOnEveryDraw) {
    console->SetBounds({-50, 10, 500, 200});
    tarnwick::SoftwarePixToolkit toolkit(SharedArray<std::uint32_t>::Make(300 * 150), 300, 150);
    console->DrawInto(toolkit, {0, 0, 300, 150});
    EXPECT_EQ(console->Bounds(), Rect(0, 10, 300, 140));
    EXPECT_FALSE(console->NeedsLayout());
    EXPECT_EQ(console->OutputPanel().Outer(), Rect(1, 11, 282, 118));
    console->SetBounds({400, 400, 100, 100});
    console->DrawInto(toolkit, {0, 0, 300, 150});
    EXPECT_EQ(console->Bounds(), Rect(400, 400, 0, 0));
}

TEST_F(ClientConsoleViewTest, LinesAreMeasuredAtTheOutputWidthOnceTheFontIsHeld) {
    std::string line;
    for (int i = 0; i < 30; ++i) line += "word ";
    console->AddOutputLine(line, ConsoleLevel::Info);
    EXPECT_EQ(console->Output().front().rows, 1);
    EXPECT_EQ(console->Output().front().height, 12);
    console->SetFont(BuilderConsoleFont());
    drawFrame();
    const std::int32_t lineHeight = console->GetLineHeight();
    EXPECT_EQ(lineHeight, console->ConsoleFont()->ascent() + console->ConsoleFont()->descent());
    const std::int32_t wide = console->Output().front().rows;
    EXPECT_GT(wide, 1);
    EXPECT_EQ(console->Output().front().height, wide * lineHeight);
    EXPECT_EQ(console->TotalRows(), wide);
    // Narrower, laid out again: more rows.
    console->SetBounds({0, 0, 250, 200});
    drawFrame();
    EXPECT_GT(console->Output().front().rows, wide);
    EXPECT_EQ(console->TotalRows(), console->Output().front().rows);
    // An empty line keeps its row.
    console->AddOutputLine("", ConsoleLevel::Reply);
    EXPECT_EQ(console->Output().front().rows, 1);
}

// A pasted line far wider than the console: nothing of it lands outside the
// input panel (every pixel outside the console's box keeps the canvas's
// colour), and the frame is the one a line of just its first characters
// gives, whatever the cursor and the selection: only what shows is drawn.
TEST_F(ClientConsoleViewTest, ALongInputLineIsDrawnOnlyInsideItsPanel) {
    constexpr std::int32_t Width = 765;
    constexpr std::int32_t Height = 300;
    constexpr std::uint32_t Canvas = 0x304050;
    const Rect box(10, 10, 500, 200);
    console->SetFont(BuilderConsoleFont());
    AppFrameFigures figures;
    figures.frameCounter = 20;  // the caret shows
    console->SetFrameFigures(figures);
    toggle();
    const auto frame = [&](const std::string& text, std::int32_t cursor, std::int32_t anchor) {
        tarnwick::SoftwarePixToolkit toolkit(SharedArray<std::uint32_t>::Make(Width * Height),
                                             Width, Height);
        toolkit.FillRect(0, 0, Width, Height, Canvas);
        console->SetBounds(box);
        console->InputLine().SetText(text);
        console->InputLine().Home();
        for (std::int32_t i = 0; i < anchor; ++i) console->InputLine().MoveRight();
        console->InputLine().BeginSelecting();
        while (console->InputLine().Cursor() < cursor) console->InputLine().MoveRight();
        console->InputLine().EndSelecting();
        console->DrawInto(toolkit, {0, 0, Width, Height});
        return std::vector<std::uint32_t>(toolkit.RasterPixels(),
                                          toolkit.RasterPixels() + Width * Height);
    };
    std::string pasted;
    while (pasted.size() < 64 * 1024) pasted += "W<i> m\xA3 ";
    // Far more than the panel holds.
    const std::string head = pasted.substr(0, static_cast<std::size_t>(box.width));
    struct Case {
        const char* what;
        std::int32_t cursor;
        std::int32_t anchor;
    };
    const Case cases[] = {
        {"caret at the start", 0, 0},
        {"selection from inside to past the edge", 400, 3},
        {"caret past the edge", 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint32_t> drawn = frame(pasted, c.cursor, c.anchor);
        std::size_t outside = 0;
        for (std::int32_t y = 0; y < Height; ++y) {
            for (std::int32_t x = 0; x < Width; ++x) {
                const bool inBox =
                    x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
                const std::uint32_t pixel = drawn[static_cast<std::size_t>(y * Width + x)];
                if (!inBox && (pixel & 0xFFFFFF) != Canvas && outside++ < 5)
                    ADD_FAILURE() << "drawn outside the box at (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(outside, 0u);
        EXPECT_TRUE(drawn == frame(head, c.cursor, c.anchor));
    }
}

TEST_F(ClientConsoleViewTest, SnowFallsOnlyInWinterAndGoesWithTheClose) {
    toggle();
    console->draw();
    EXPECT_EQ(console->Snow(), nullptr);
    console->SetWinter(true);
    console->draw();
    ASSERT_NE(console->Snow(), nullptr);
    // The first update only took the time.
    EXPECT_TRUE(console->Snow()->Updated());
    EXPECT_EQ(console->Snow()->Piles().size(), 482u);
    toggle();
    EXPECT_EQ(console->Snow(), nullptr);
}

// The console over a dark canvas, focused and unfocused: a line of every
// level (6 and 7 too), enough lines for the scroll bar, scrolled up a
// little, and a selection in the input line with the caret shown.
class ClientConsoleGoldenTest : public ClientConsoleViewTest {
protected:
    static constexpr std::int32_t Width = 520;
    static constexpr std::int32_t Height = 220;

    void SetUp() override {
        ClientConsoleViewTest::SetUp();
        console->SetFont(BuilderConsoleFont());
        console->SetFrameFigures(figures);
        figures.frameCounter = 20;
        toggle();
        fill(12);
        for (std::int32_t level = 1; level <= 7; ++level)
            console->AddOutputLine("Level " + std::to_string(level) + " <col=ffff00>markup</col>",
                                   static_cast<ConsoleLevel>(level));
        console->AddOutputLine(
            "A line long enough to wrap at the width of the output panel, "
            "which holds four hundred and sixty-six pixels of text at most.",
            ConsoleLevel::Reply);
        // Below the view once it is scrolled up by two rows.
        fill(2);
        console->InputLine().SetText("say <hello> there");
        console->InputLine().End();
        console->InputLine().BeginSelecting();
        console->InputLine().WordLeft();
        console->InputLine().EndSelecting();
    }
    void expectGolden(const std::string& name) {
        tarnwick::SoftwarePixToolkit toolkit(SharedArray<std::uint32_t>::Make(Width * Height),
                                             Width, Height);
        toolkit.FillRect(0, 0, Width, Height, 0x304050);
        console->SetBounds({10, 10, 500, 200});
        console->DrawInto(toolkit, {0, 0, Width, Height});
        console->ScrollBy(2);
        toolkit.FillRect(0, 0, Width, Height, 0x304050);
        console->DrawInto(toolkit, {0, 0, Width, Height});
        std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width * Height));
        for (std::size_t i = 0; i < canvas.size(); ++i)
            canvas[i] = 0xFF000000 | toolkit.RasterPixels()[i];
        const std::string path =
            std::string(MRTH_SOURCE_DIR) + "/libs/console/tests/golden/" + name + ".png";
        if (const char* update = std::getenv("MRTH_UPDATE_GOLDEN"); update && *update == '1') {
            const std::vector<std::uint8_t> png = test::ArgbPng(Width, Height, canvas);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
            GTEST_SKIP() << "golden written: " << path;
        }
        const std::vector<std::uint32_t> golden =
            test::PngArgb(test::ReadFileBytes(path), Width, Height);
        ASSERT_EQ(golden.size(), canvas.size()) << path;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < canvas.size(); ++i) {
            if (canvas[i] != golden[i] && differing++ < 5) {
                ADD_FAILURE() << name << " pixel (" << i % Width << ", " << i / Width << ") "
                              << std::hex << canvas[i] << " where the golden has " << golden[i];
            }
        }
        EXPECT_EQ(differing, 0u);
    }

    AppFrameFigures figures;
};

TEST_F(ClientConsoleGoldenTest, FocusedEqualsItsGolden) {
    expectGolden("console_focused");
}

TEST_F(ClientConsoleGoldenTest, UnfocusedEqualsItsGolden) {
    console->SetFocus(false);
    expectGolden("console_unfocused");
}

}  // namespace
}  // namespace mrth::consoletest
