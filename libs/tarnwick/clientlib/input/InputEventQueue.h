#pragma once
// Carries input from the main thread to the logic thread. Every listener
// operation records an event into the write bank; once per tick the logic
// thread swaps the banks and offers each recorded event, in order, to the
// consumers by ascending priority until one takes it.
//
// A bank never drops an event: past BankEvents a move or drag replaces a
// directly preceding one of the same kind and pointer (the newest position
// wins), and anything else grows the bank, so releases recorded during a
// logic stall still arrive.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tarnwick/clientlib/input/InputEvent.h"
#include "tarnwick/clientlib/input/InputListener.h"

namespace mrth::tarnwick::input {

class InputEventQueue final : public InputListener {
public:
    // Events a bank holds before moves start to merge.
    static constexpr std::size_t BankEvents = 100;

    InputEventQueue();
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;

    // Consumers are not owned and are registered on the logic thread. A
    // listener replaces one already under the priority.
    void AddListener(InputListener* listener, std::uint8_t priority);
    void RemoveListener(std::uint8_t priority);

    // Any thread.
    void push(const InputEvent& event);

    // Logic thread, once per tick: replays what was recorded since the last
    // call. True when at least one event was replayed.
    bool dispatchPending();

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
    bool auxiliaryEvent(std::int32_t value, std::uint64_t timeMs) override;
    bool textEntryMode(std::int32_t value, std::uint64_t timeMs) override;
    bool textCommand(TextCommand command, std::uint64_t timeMs) override;
    void reset() override {}
    bool globalMouseButton(std::int32_t x, std::int32_t y, std::int32_t message,
                           std::int32_t data) override;

private:
    std::map<std::uint8_t, InputListener*> m_consumers;
    std::vector<InputEvent> m_banks[2];
    std::mutex m_mutex;
    int m_writeBank = 0;
    int m_readBank = 1;
};

}  // namespace mrth::tarnwick::input
