#pragma once
// The game client's mouse and touch adapter: takes button, move, wheel,
// hook and touch events from the window input lists, builds the button
// masks (4 for the middle button or with Alt held, 2 for the right, else 1),
// keeps which masks are held and passes the events on to its target with
// the time. The wheel is summed for the logic thread to take once a tick.
// Handlers run on the main thread under the mutex of the list that fires
// them.

#include <atomic>
#include <cstdint>

#include "platform/WindowInput.h"
#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class ClientKeyboardListener;

class ClientMouseListener {
public:
    // Wheel units of one notch.
    static constexpr std::int32_t WheelNotchUnits = 1024;

    ClientMouseListener();
    ~ClientMouseListener();
    ClientMouseListener(const ClientMouseListener&) = delete;
    ClientMouseListener& operator=(const ClientMouseListener&) = delete;

    // Registers on the button, move, wheel, hook button, first spare and
    // touch lists of input. Both outlive the attachment; the keyboard
    // adapter tells whether Alt is held.
    void attach(WindowInput& input, const ClientKeyboardListener& keyboard);
    void detach();

    // The null listener until set; the target outlives the adapter's use.
    void setTarget(InputListener& target) { m_target.store(&target); }

    // Logic thread, once per tick: the whole notches turned since the last
    // call (toward the user positive), halves rounded away from zero; the
    // rest is dropped.
    std::int32_t takeWheelSteps();

    // Positions arrive as floats: truncated toward zero, and anything
    // outside the 32-bit range (or NaN) becomes the smallest value.
    static std::int32_t toPosition(float value);

private:
    std::int32_t maskOf(int button) const;
    bool onButtonDown(int button, float x, float y);
    bool onButtonUp(int button, float x, float y);
    bool onMove(float x, float y);
    bool onWheel(float vertical);
    InputListener& target() const { return *m_target.load(); }

    // Set from the logic thread while the main thread may already fire.
    std::atomic<InputListener*> m_target;
    const ClientKeyboardListener* m_keyboard = nullptr;
    WindowInput* m_input = nullptr;
    // The mask of each button's press (left, middle, right); 0 when up.
    std::int32_t m_pressMasks[3] = {};
    std::int32_t m_heldMask = 0;
    // In 1/1024 notch, away from the user negative.
    std::atomic<std::int32_t> m_wheel{0};

    WindowInput::PointList::Callback m_buttonUp[3];
    WindowInput::PointList::Callback m_buttonDown[3];
    WindowInput::PointList::Callback m_move;
    WindowInput::WheelList::Callback m_wheelHandler;
    WindowInput::HookList::Callback m_hookButton;
    WindowInput::SignalList::Callback m_spare;
    WindowInput::TouchList::Callback m_touchDown;
    WindowInput::TouchList::Callback m_touchMove;
    WindowInput::TouchList::Callback m_touchUp;
};

}  // namespace mrth::tarnwick::input
