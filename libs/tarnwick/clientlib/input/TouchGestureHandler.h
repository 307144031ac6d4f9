#pragma once
// The last consumer of the input queue and the input state the game reads
// every tick: which game keys are held, pressed or released in this tick,
// what was typed in this tick, where the pointers are, and which gesture a
// mouse or up to four touches are making (tap, long press, dragging a
// component, scrolling, panning, spreading two pointers). It writes press,
// release and drag-anchor positions and the scroll and spread amounts into
// the game client. Positions are canvas pixels. Logic thread only.
//
// State codes:
//   0 idle                      1 one pointer pressed, not yet classified
//   2 tap or click released     4 long press pending (5 at once for a mouse)
//   5 long press released or moved away
//   6 set by the game; a move ends it, a release makes it 2
//   7 dragging the drag source, 8 for one tick after its release
//   9 dragging a scroll target (touch), 10 for one tick after its release
//   11 set by the game: vertical drags scroll the client
//   12 anchored drag            13 two-pointer spread
//   14 two pointers on a spread component, 15 its spread
//   17 gesture ended: idle as soon as no pointer is down

#include <cstdint>
#include <vector>

#include "tarnwick/clientlib/input/GestureClient.h"
#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class TouchGestureHandler final : public InputListener {
public:
    static constexpr int MaxPointers = 4;
    static constexpr int TypedEntries = 128;
    static constexpr int TrailSamples = 500;
    static constexpr std::uint64_t TrailBucketMs = 50;
    static constexpr int GameKeyCodes = 108;
    static constexpr int RingEntries = 5;
    // A drag source under a touch waits this long before it drags, so that
    // a scroll target under it may scroll instead.
    static constexpr std::uint64_t DragSourceDelayMs = 150;

    struct PressRecord {
        std::int32_t x = -1;
        std::int32_t y = -1;
        std::int32_t message = -1;  // of the window's mouse hook
        std::int32_t data = 0;
        bool rightButton = false;
        std::uint64_t timeMs = 0;
    };

    // One entry of this tick's typed queue: a game key code with character
    // 0, or key -1 with a character.
    struct TypedEntry {
        std::int32_t key = -1;
        std::uint16_t character = 0;
    };

    // client outlives the handler.
    explicit TouchGestureHandler(GestureClient& client);

    // InputListener; positions arrive in window pixels.
    bool keyPressed(std::int32_t code, std::uint64_t timeMs) override;
    bool keyRepeated(std::int32_t code, std::uint64_t timeMs) override;
    bool keyReleased(std::int32_t code, std::uint64_t timeMs) override;
    bool keyTyped(std::uint16_t character, std::uint64_t timeMs) override;
    bool pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x, std::int32_t y,
                        std::uint64_t timeMs) override;
    bool pointerReleased(std::int32_t pointer, std::int32_t buttons, std::int32_t x, std::int32_t y,
                         std::uint64_t timeMs) override;
    bool pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                        std::uint64_t timeMs) override;
    bool mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) override;
    bool pointerLost(std::int32_t x, std::int32_t y, std::uint64_t timeMs) override;
    bool auxiliaryEvent(std::int32_t, std::uint64_t) override { return true; }
    bool textEntryMode(std::int32_t, std::uint64_t) override { return true; }
    bool textCommand(TextCommand, std::uint64_t) override { return false; }
    void reset() override;
    bool globalMouseButton(std::int32_t x, std::int32_t y, std::int32_t message,
                           std::int32_t data) override;

    // From the game client's initialisation: takes the client's touch mode.
    void init();
    // Before each tick's replay: forgets what the last tick typed, pressed
    // and released; ends a finished drag (8 or 10).
    void beginTick();
    // Forgets every held key and this tick's pressed list (a new region).
    void clearHeldKeys();
    void setState(std::int32_t code);
    // Clears the three target flags and the moved flag.
    void clearGestureFlags();
    // Once per game cycle: classifies a pending press and times a long press.
    void updateLongPress();
    bool isDragging() const { return m_state == 7 || m_state == 9 || m_state == 12; }
    // Hover at pointer 0's current position.
    void hoverAtPointer();
    void clearTrail();
    // Forgets the samples before index; that one becomes the first.
    void dropTrailBefore(int index);
    // The pointer left the window this tick.
    bool focusLost() const { return m_focusLost; }
    // The mean horizontal (vertical) move of the last single-pointer drags,
    // when it exceeds 4 pixels either way, else 0; forgets the moves.
    std::int32_t takeAverageMoveX();
    std::int32_t takeAverageMoveY();

    // Set by the interfaces for the component under the press.
    void setContinueAsPan(bool on) { m_continueAsPan = on; }
    void setScrollTarget(bool on) { m_scrollTarget = on; }
    void setDragSource(bool on) { m_dragSource = on; }
    void setLongPressEnabled(bool on) { m_longPressEnabled = on; }
    void setSuppressLongPress(bool on) { m_suppressLongPress = on; }

    std::int32_t state() const { return m_state; }
    std::int32_t previousState() const { return m_previousState; }
    std::int32_t pointerCount() const { return m_pointerCount; }
    // The pointer an anchored drag follows.
    int activePointer() const { return m_activePointer; }
    std::int32_t pointersDown() const { return m_pointersDown; }
    std::int32_t currentX(int pointer) const { return m_currentX[pointer]; }
    std::int32_t currentY(int pointer) const { return m_currentY[pointer]; }
    std::int32_t hoverX() const { return m_hoverX; }
    std::int32_t hoverY() const { return m_hoverY; }
    std::int32_t buttonMask() const { return m_buttonMask; }
    bool moved() const { return m_moved; }
    bool isMouseLike() const { return m_mouse || m_buttonMask > 0; }
    bool pressHandled() const { return m_pressHandled; }
    const PressRecord& pressRecord() const { return m_press; }
    double spreadRunningDistance() const { return m_spreadRunning; }
    double componentSpreadRunningDistance() const { return m_componentSpreadRunning; }

    bool isKeyHeld(std::int32_t code) const { return KeyFlag(m_keyHeld, code); }
    bool wasKeyPressed(std::int32_t code) const { return KeyFlag(m_keyPressed, code); }
    bool wasKeyReleased(std::int32_t code) const { return KeyFlag(m_keyReleased, code); }
    const std::vector<std::int32_t>& pressedKeys() const { return m_pressedList; }
    const std::vector<std::int32_t>& releasedKeys() const { return m_releasedList; }
    int typedCount() const { return m_typedCount; }
    const TypedEntry& typedEntry(int index) const { return m_typed[index]; }
    int trailCount() const { return m_trailCount; }
    std::int32_t trailX(int index) const { return m_trailX[index]; }
    std::int32_t trailY(int index) const { return m_trailY[index]; }
    std::uint64_t trailTimeMs(int index) const { return m_trailTime[index + 1]; }

private:
    struct MoveRing {
        std::int64_t entries[RingEntries] = {};
        int next = 0;
        std::int64_t sum = 0;
        int count = 0;
        void push(std::int64_t value);
        std::int32_t takeAverage();
    };

    static bool KeyFlag(const std::uint8_t* flags, std::int32_t code) {
        return code >= 0 && code < GameKeyCodes && flags[code] != 0;
    }

    void toCanvas(std::int32_t& x, std::int32_t& y) const;
    void goIdle();
    void resetPointers();
    bool insideSlop(std::int32_t x, std::int32_t y) const;
    void classify(std::uint64_t timeMs, bool pan);
    void addTrailSample(std::int32_t x, std::int32_t y, std::uint64_t timeMs);
    void appendTyped(std::int32_t key, std::uint16_t character);
    double pointerDistance() const;

    GestureClient& m_client;

    std::int32_t m_state = 0;
    std::int32_t m_previousState = 17;
    std::int32_t m_pointerCount = 0;
    std::int32_t m_pointersDown = 0;
    std::uint64_t m_firstDownMs = 0;
    std::int32_t m_startX[MaxPointers];
    std::int32_t m_startY[MaxPointers];
    std::int32_t m_currentX[MaxPointers];
    std::int32_t m_currentY[MaxPointers];
    std::int32_t m_hoverX = -1;
    std::int32_t m_hoverY = -1;
    bool m_mouse = false;
    bool m_touchMode = false;
    bool m_longPressEnabled = true;
    bool m_continueAsPan = false;
    bool m_scrollTarget = false;
    bool m_dragSource = false;
    bool m_pressHandled = false;

    int m_typedCount = 0;
    TypedEntry m_typed[TypedEntries];
    std::vector<std::int32_t> m_pressedList;
    std::vector<std::int32_t> m_releasedList;

    PressRecord m_press;

    bool m_focusLost = false;
    int m_trailCount = 0;
    std::int32_t m_trailX[TrailSamples] = {};
    std::int32_t m_trailY[TrailSamples] = {};
    // Sample i's time is element i + 1.
    std::uint64_t m_trailTime[TrailSamples + 1] = {};

    int m_activePointer = 0;
    bool m_suppressLongPress = false;
    std::int32_t m_lastMouseX = -1;
    std::int32_t m_lastMouseY = -1;
    bool m_moved = false;
    std::int32_t m_pressScale = 100;
    std::int32_t m_slop = 12;

    std::uint8_t m_keyHeld[GameKeyCodes] = {};
    std::uint8_t m_keyPressed[GameKeyCodes] = {};
    std::uint8_t m_keyReleased[GameKeyCodes] = {};

    std::int32_t m_buttonMask = 0;

    double m_spreadStart = 0.0;
    double m_spreadRunning = 0.0;
    double m_spreadStartAngle = 0.0;
    double m_spreadStartLogZoom = 0.0;
    std::int32_t m_spreadStartSecondZoom = 0;
    double m_componentSpreadStart = 0.0;
    double m_componentSpreadRunning = 0.0;

    MoveRing m_verticalMoves;
    MoveRing m_horizontalMoves;
};

}  // namespace mrth::tarnwick::input
