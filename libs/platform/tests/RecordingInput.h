/*
 * Shows a test what a WindowInput dispatches, and in which order. The constructor fills one
 * callback for each list and adds it by address. Each callback passes its arguments to Record,
 * which appends to a single vector and gives the answer for the list. The destructor removes the
 * same addresses, so the WindowInput has to outlive the recorder.
 */
#pragma once
// Registers a recorder on every list of a WindowInput and writes each call
// as one line of text, e.g. "keyDown 87" or "leftUp 3,4". Lists named in
// consume answer true (consumed); all others answer false.

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WindowInput.h"

namespace mrth::test {

class RecordingInput {
public:
    // The names in consume must match those in Bind exactly, such as "leftDown"; a name that
    // matches none has no effect. Bind runs in the body, when the callback members below have been
    // constructed.
    explicit RecordingInput(WindowInput& input, std::set<std::string> consume = {})
        : m_input(input), m_consume(std::move(consume)) {
        Bind();
    }
    ~RecordingInput() { Unbind(); }
    // A copy would hold callbacks that still capture the first object, while the lists know only
    // the first object's addresses. Deleting the copy also rules out moving.
    RecordingInput(const RecordingInput&) = delete;
    RecordingInput& operator=(const RecordingInput&) = delete;

    // Shared by all lists, so calls of different kinds keep their relative order. Tests may clear
    // it between steps.
    std::vector<std::string> calls;

private:
    template <typename... Args>
    bool Record(const char* name, Args... args) {
        // A new stream for each call gives default number formatting: 3.0f is written as "3" and
        // 0.5f as "0.5".
        std::ostringstream line;
        line << name;
        // Set to a comma after the first argument, so wheel with 1, 2, 3 and 4 gives "wheel
        // 1,2,3,4". Without arguments the fold is empty and the variable unused, hence the
        // attribute.
        [[maybe_unused]] const char* separator = " ";
        ((line << separator << args, separator = ","), ...);
        // Written before the answer is decided, so consumed calls appear as well.
        calls.push_back(line.str());
        // Looks up the bare name, not the finished line, so consuming cannot depend on the
        // arguments.
        return m_consume.count(name) != 0;
    }

    // Fills all callbacks first and registers them afterwards, so no list is given an empty one.
    void Bind() {
        m_point[0] = [this](float x, float y) { return Record("leftDown", x, y); };
        m_point[1] = [this](float x, float y) { return Record("leftUp", x, y); };
        m_point[2] = [this](float x, float y) { return Record("middleDown", x, y); };
        m_point[3] = [this](float x, float y) { return Record("middleUp", x, y); };
        m_point[4] = [this](float x, float y) { return Record("rightDown", x, y); };
        m_point[5] = [this](float x, float y) { return Record("rightUp", x, y); };
        m_point[6] = [this](float x, float y) { return Record("move", x, y); };
        m_wheel = [this](float x, float y, float h, float v) {
            return Record("wheel", x, y, h, v);
        };
        m_key[0] = [this](std::int32_t key) { return Record("keyDown", key); };
        m_key[1] = [this](std::int32_t key) { return Record("keyUp", key); };
        // The unit is written as a number: the letter A gives "character 65".
        m_key[2] = [this](std::int32_t unit) { return Record("character", unit); };
        m_touch[0] = [this](std::uint64_t id, float x, float y) {
            return Record("touchDown", id, x, y);
        };
        m_touch[1] = [this](std::uint64_t id, float x, float y) {
            return Record("touchMove", id, x, y);
        };
        m_touch[2] = [this](std::uint64_t id, float x, float y) {
            return Record("touchUp", id, x, y);
        };
        // The pressed state becomes the last number: pressing bit 3 on pad 0 gives "padButton
        // 0,3,1".
        m_padButton = [this](int pad, int bit, bool pressed) {
            return Record("padButton", pad, bit, pressed ? 1 : 0);
        };
        m_padValue[0] = [this](int pad, int axis, int value) {
            return Record("padAxis", pad, axis, value);
        };
        m_padValue[1] = [this](int pad, int trigger, int value) {
            return Record("padTrigger", pad, trigger, value);
        };
        // With no arguments the line is the name alone, without a trailing space.
        m_arrival = [this] { return Record("deviceArrival"); };
        // The message and data are written in decimal, so a message of 0x201 reads 513.
        m_hook[0] = [this](std::int32_t x, std::int32_t y, std::uint32_t message,
                           std::uint32_t data) {
            return Record("hookButton", x, y, message, data);
        };
        m_hook[1] = [this](std::int32_t x, std::int32_t y, std::uint32_t message,
                           std::uint32_t data) { return Record("hookMove", x, y, message, data); };

        // The index must fit the name given above: slot 0 records "leftDown", so it belongs to the
        // left down list. Callbacks of one type share an array, and the compiler would not notice
        // two of them swapped.
        m_input.LeftDownListeners().Add(&m_point[0]);
        m_input.LeftUpListeners().Add(&m_point[1]);
        m_input.MiddleDownListeners().Add(&m_point[2]);
        m_input.MiddleUpListeners().Add(&m_point[3]);
        m_input.RightDownListeners().Add(&m_point[4]);
        m_input.RightUpListeners().Add(&m_point[5]);
        m_input.MouseMoveListeners().Add(&m_point[6]);
        m_input.WheelListeners().Add(&m_wheel);
        m_input.KeyDownListeners().Add(&m_key[0]);
        m_input.KeyUpListeners().Add(&m_key[1]);
        m_input.CharacterListeners().Add(&m_key[2]);
        m_input.TouchDownListeners().Add(&m_touch[0]);
        m_input.TouchMoveListeners().Add(&m_touch[1]);
        m_input.TouchUpListeners().Add(&m_touch[2]);
        m_input.PadButtonListeners().Add(&m_padButton);
        m_input.PadAxisListeners().Add(&m_padValue[0]);
        m_input.PadTriggerListeners().Add(&m_padValue[1]);
        m_input.DeviceArrivalListeners().Add(&m_arrival);
        m_input.HookButtonListeners().Add(&m_hook[0]);
        m_input.HookMoveListeners().Add(&m_hook[1]);
    }

    // Mirrors Bind with the same lists and addresses. A list added there needs its removal here
    // too, or it would be left with the address of a destroyed member.
    void Unbind() {
        m_input.LeftDownListeners().Remove(&m_point[0]);
        m_input.LeftUpListeners().Remove(&m_point[1]);
        m_input.MiddleDownListeners().Remove(&m_point[2]);
        m_input.MiddleUpListeners().Remove(&m_point[3]);
        m_input.RightDownListeners().Remove(&m_point[4]);
        m_input.RightUpListeners().Remove(&m_point[5]);
        m_input.MouseMoveListeners().Remove(&m_point[6]);
        m_input.WheelListeners().Remove(&m_wheel);
        m_input.KeyDownListeners().Remove(&m_key[0]);
        m_input.KeyUpListeners().Remove(&m_key[1]);
        m_input.CharacterListeners().Remove(&m_key[2]);
        m_input.TouchDownListeners().Remove(&m_touch[0]);
        m_input.TouchMoveListeners().Remove(&m_touch[1]);
        m_input.TouchUpListeners().Remove(&m_touch[2]);
        m_input.PadButtonListeners().Remove(&m_padButton);
        m_input.PadAxisListeners().Remove(&m_padValue[0]);
        m_input.PadTriggerListeners().Remove(&m_padValue[1]);
        m_input.DeviceArrivalListeners().Remove(&m_arrival);
        m_input.HookButtonListeners().Remove(&m_hook[0]);
        m_input.HookMoveListeners().Remove(&m_hook[1]);
    }

    // Not owned, and used again by the destructor.
    WindowInput& m_input;
    std::set<std::string> m_consume;
    WindowInput::PointList::Callback m_point[7];
    WindowInput::WheelList::Callback m_wheel;
    WindowInput::KeyList::Callback m_key[3];
    WindowInput::TouchList::Callback m_touch[3];
    WindowInput::PadButtonList::Callback m_padButton;
    WindowInput::PadValueList::Callback m_padValue[2];
    WindowInput::SignalList::Callback m_arrival;
    WindowInput::HookList::Callback m_hook[2];
};

}  // namespace mrth::test
