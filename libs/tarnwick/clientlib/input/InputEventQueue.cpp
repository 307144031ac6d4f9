/*
 * Records listener calls as InputEvent values in one bank while the other is replayed to the
 * consumers. Each listener operation packs its arguments with Make, hands them to push and answers
 * true, since whether a consumer takes the event is known only at replay. The mutex guards the
 * write bank and the swap of indices; m_consumers has no lock and belongs to the logic thread.
 */
#include "tarnwick/clientlib/input/InputEventQueue.h"

namespace mrth::tarnwick::input {
namespace {

InputEvent Make(InputKind kind, std::int32_t a, std::int32_t b, std::int32_t x, std::int32_t y,
                std::uint64_t timeMs) {
    return InputEvent{static_cast<std::int32_t>(kind), a, b, x, y, timeMs};
}

bool IsMotion(const InputEvent& event) {
    return event.kind() == InputKind::MouseMoved || event.kind() == InputKind::PointerDragged;
}

}  // namespace

InputEventQueue::InputEventQueue() {
    // Reserving up front avoids reallocation under the lock until a bank outgrows 100 events;
    // clear() later keeps the capacity.
    for (std::vector<InputEvent>& bank : m_banks) bank.reserve(BankEvents);
}

void InputEventQueue::AddListener(InputListener* listener, std::uint8_t priority) {
    m_consumers[priority] = listener;
}

void InputEventQueue::RemoveListener(std::uint8_t priority) {
    m_consumers.erase(priority);
}

void InputEventQueue::push(const InputEvent& event) {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<InputEvent>& bank = m_banks[m_writeBank];
    // With 100 events ending in a drag of pointer 1, another drag of pointer 1 leaves 100, while a
    // drag of pointer 2 is appended as the 101st. Below 100, moves are appended like any other
    // event.
    if (bank.size() >= BankEvents && IsMotion(event)) {
        InputEvent& last = bank.back();
        // Only the position of a run of moves is lost, never a press,
        // release or key: consumers see the pointer arrive where it went.
        if (last.m_type == event.m_type && last.m_a == event.m_a) {
            last = event;
            return;
        }
    }
    bank.push_back(event);
}

bool InputEventQueue::dispatchPending() {
    {
        // The lock covers just the swap, so a slow consumer doesn't block the input thread, and a
        // consumer may itself push without deadlock; such an event waits for the next call.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_readBank = m_writeBank;
        m_writeBank = 1 - m_writeBank;
    }
    // The writers only touch the other bank until the next swap.
    std::vector<InputEvent>& bank = m_banks[m_readBank];
    for (const InputEvent& event : bank) {
        // Stepping by key lets a consumer add or remove consumers (the title
        // screen's input comes and goes) while it is being called.
        for (auto it = m_consumers.begin(); it != m_consumers.end();) {
            // Key and pointer are copied before the call because the consumer may erase its own
            // map entry during it.
            const std::uint8_t priority = it->first;
            InputListener* const consumer = it->second;
            // An event taken here is not offered to higher priority numbers; a null consumer is
            // skipped.
            if (consumer != nullptr && event.dispatch(*consumer)) break;
            it = m_consumers.upper_bound(priority);
        }
    }
    const bool replayed = !bank.empty();
    // The bank must be empty before the next swap makes it the write bank, or old events would be
    // replayed again.
    bank.clear();
    return replayed;
}

bool InputEventQueue::keyPressed(std::int32_t code, std::uint64_t timeMs) {
    // A first press and an auto-repeat reach the consumers alike.
    return keyRepeated(code, timeMs);
}

bool InputEventQueue::keyRepeated(std::int32_t code, std::uint64_t timeMs) {
    // InputKind has no value for repeats, so dispatch replays them through the consumer's
    // keyPressed.
    push(Make(InputKind::KeyPressed, code, 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::keyReleased(std::int32_t code, std::uint64_t timeMs) {
    push(Make(InputKind::KeyReleased, code, 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::keyTyped(std::uint16_t character, std::uint64_t timeMs) {
    push(Make(InputKind::KeyTyped, character, 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::pointerPressed(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                     std::int32_t y, std::uint64_t timeMs) {
    push(Make(InputKind::PointerPressed, pointer, buttons, x, y, timeMs));
    return true;
}

bool InputEventQueue::pointerReleased(std::int32_t pointer, std::int32_t buttons, std::int32_t x,
                                      std::int32_t y, std::uint64_t timeMs) {
    push(Make(InputKind::PointerReleased, pointer, buttons, x, y, timeMs));
    return true;
}

bool InputEventQueue::pointerDragged(std::int32_t pointer, std::int32_t x, std::int32_t y,
                                     std::uint64_t timeMs) {
    push(Make(InputKind::PointerDragged, pointer, 0, x, y, timeMs));
    return true;
}

bool InputEventQueue::mouseMoved(std::int32_t x, std::int32_t y, std::uint64_t timeMs) {
    push(Make(InputKind::MouseMoved, 0, 0, x, y, timeMs));
    return true;
}

bool InputEventQueue::pointerLost(std::int32_t x, std::int32_t y, std::uint64_t timeMs) {
    push(Make(InputKind::PointerLost, 0, 0, x, y, timeMs));
    return true;
}

bool InputEventQueue::auxiliaryEvent(std::int32_t value, std::uint64_t timeMs) {
    push(Make(InputKind::Auxiliary, value, 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::textEntryMode(std::int32_t value, std::uint64_t timeMs) {
    push(Make(InputKind::TextEntryMode, value, 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::textCommand(TextCommand command, std::uint64_t timeMs) {
    push(Make(InputKind::TextCommand, static_cast<std::int32_t>(command), 0, 0, 0, timeMs));
    return true;
}

bool InputEventQueue::globalMouseButton(std::int32_t x, std::int32_t y, std::int32_t message,
                                        std::int32_t data) {
    // The hook operation carries no time, so 0 is stored.
    push(Make(InputKind::GlobalMouseButton, message, data, x, y, 0));
    return true;
}

}  // namespace mrth::tarnwick::input
