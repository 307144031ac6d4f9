#pragma once
// The listener lists of the window input. Other parts register callables by
// address on the list of the event they want; an event is offered to the
// callables of its list until one returns true (consumed). Positions are
// client pixels of the render surface.

#include <cstdint>

#include "platform/CallbackList.h"
#include "platform/TextCommand.h"
#include "platform/TouchTracker.h"

namespace mrth {

class WindowInputRouter;

class WindowInput {
public:
    using PointList = CallbackList<bool(float x, float y)>;
    using WheelList = CallbackList<bool(float x, float y, float horizontal, float vertical)>;
    // Windows virtual-key codes, or a UTF-16 code unit for characters.
    using KeyList = CallbackList<bool(std::int32_t key)>;
    using SignalList = CallbackList<bool()>;
    using TouchList = CallbackList<bool(std::uint64_t id, float x, float y)>;
    using PadButtonList = CallbackList<bool(int pad, int bit, bool pressed)>;
    // Axis 0 left x, 1 left y, 2 right x, 3 right y (positive up and right);
    // trigger 0 left, 1 right, 0..255.
    using PadValueList = CallbackList<bool(int pad, int index, int value)>;
    // Window message number (0x0200 move, 0x0201 left down, ...) and mouse data.
    using HookList = CallbackList<bool(std::int32_t x, std::int32_t y, std::uint32_t message,
                                       std::uint32_t data)>;
    using TextCommandList = CallbackList<bool(TextCommand command)>;

    WindowInputRouter* Owner() const { return m_owner; }
    void SetOwner(WindowInputRouter* owner) { m_owner = owner; }

    PointList& LeftDownListeners() { return m_leftDown; }              // 0
    PointList& LeftUpListeners() { return m_leftUp; }                  // 1
    PointList& MiddleDownListeners() { return m_middleDown; }          // 2
    PointList& MiddleUpListeners() { return m_middleUp; }              // 3
    PointList& RightDownListeners() { return m_rightDown; }            // 4
    PointList& RightUpListeners() { return m_rightUp; }                // 5
    PointList& MouseMoveListeners() { return m_mouseMove; }            // 6
    WheelList& WheelListeners() { return m_wheel; }                    // 7
    KeyList& KeyDownListeners() { return m_keyDown; }                  // 8
    KeyList& KeyUpListeners() { return m_keyUp; }                      // 9
    KeyList& CharacterListeners() { return m_character; }              // 10
    SignalList& FirstSpareListeners() { return m_firstSpare; }         // 11, nothing fires it
    TouchList& TouchDownListeners() { return m_touchDown; }            // 12
    TouchList& TouchMoveListeners() { return m_touchMove; }            // 13
    TouchList& TouchUpListeners() { return m_touchUp; }                // 14
    SignalList& SecondSpareListeners() { return m_secondSpare; }       // 15, nothing fires it
    PadButtonList& PadButtonListeners() { return m_padButton; }        // 16
    PadValueList& PadAxisListeners() { return m_padAxis; }             // 17
    PadValueList& PadTriggerListeners() { return m_padTrigger; }       // 18
    SignalList& DeviceArrivalListeners() { return m_deviceArrival; }   // 19
    HookList& HookButtonListeners() { return m_hookButton; }           // 20
    HookList& HookMoveListeners() { return m_hookMove; }               // 21
    TextCommandList& TextCommandListeners() { return m_textCommand; }  // 22

    TouchTracker& Touches() { return m_touches; }

    // Tracker first, then the touch down or move list. Ids of
    // TouchTracker::MaxTouchPoints or more are ignored.
    bool touchDown(std::uint32_t id, float x, float y);
    bool touchMove(std::uint32_t id, float x, float y);

private:
    WindowInputRouter* m_owner = nullptr;
    PointList m_leftDown;
    PointList m_leftUp;
    PointList m_middleDown;
    PointList m_middleUp;
    PointList m_rightDown;
    PointList m_rightUp;
    PointList m_mouseMove;
    WheelList m_wheel;
    KeyList m_keyDown;
    KeyList m_keyUp;
    KeyList m_character;
    SignalList m_firstSpare;
    TouchList m_touchDown;
    TouchList m_touchMove;
    TouchList m_touchUp;
    SignalList m_secondSpare;
    PadButtonList m_padButton;
    PadValueList m_padAxis;
    PadValueList m_padTrigger;
    SignalList m_deviceArrival;
    HookList m_hookButton;
    HookList m_hookMove;
    TextCommandList m_textCommand;
    TouchTracker m_touches;
};

}  // namespace mrth
