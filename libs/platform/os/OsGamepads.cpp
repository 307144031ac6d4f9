/*
 * Reads SDL game controllers through a fixed set of slots. Start brings up the SDL subsystem, and
 * the object it returns shuts it down again. Controllers are opened lazily: Read drops a detached
 * one, fills an empty slot with one no other slot holds, then copies its state. It pumps no events
 * itself, so the values are as fresh as SDL's last update.
 */
#include "platform/os/OsGamepads.h"

#include <SDL.h>

#include "platform/os/OsLibraries.h"

namespace mrth::os {
namespace {

// Read casts plain loop indices to SDL's enums, so the numbering must agree.
static_assert(static_cast<int>(GamepadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(GamepadButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(static_cast<int>(GamepadAxis::TriggerRight) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

SDL_GameController* AsController(void* slot) {
    return static_cast<SDL_GameController*>(slot);
}

SDL_JoystickID InstanceOf(void* slot) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(AsController(slot)));
}

}  // namespace

std::unique_ptr<OsGamepads> OsGamepads::Start(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // SDL finds devices through the udev library it loads here.
    static constexpr const char* DeviceLibraries[] = {"libudev"};
    KeepLibrariesResident(DeviceLibraries);
    return std::unique_ptr<OsGamepads>(new OsGamepads());
}

OsGamepads::~OsGamepads() {
    for (void*& slot : m_slots) {
        if (slot != nullptr) SDL_GameControllerClose(AsController(slot));
        slot = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Compares instance ids, because a device index can shift when another pad comes or goes. A
// controller that fails to open is passed over for the next.
void* OsGamepads::TakeFreeController() {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (!SDL_IsGameController(index)) continue;
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
        bool inSlot = false;
        for (void* slot : m_slots) {
            if (slot != nullptr && InstanceOf(slot) == instance) inSlot = true;
        }
        if (inSlot) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(index)) return controller;
    }
    return nullptr;
}

GamepadRead OsGamepads::Read(int slot, RawGamepadState& state) {
    state = RawGamepadState{};
    if (slot < 0 || slot >= GamepadSlots) return GamepadRead::NotConnected;
    // A reference, so closing and refilling below change the slot itself.
    void*& held = m_slots[slot];
    if (held != nullptr && !SDL_GameControllerGetAttached(AsController(held))) {
        SDL_GameControllerClose(AsController(held));
        held = nullptr;
    }
    if (held == nullptr) held = TakeFreeController();
    if (held == nullptr) return GamepadRead::NotConnected;

    SDL_GameController* controller = AsController(held);
    for (int button = 0; button < GamepadButtonCount; ++button) {
        if (SDL_GameControllerGetButton(controller,
                                        static_cast<SDL_GameControllerButton>(button))) {
            // Start has the value 6, so it sets bit 6, which is 64.
            state.buttons |= 1u << button;
        }
    }
    for (int axis = 0; axis < GamepadAxisCount; ++axis) {
        state.axes[axis] =
            SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
    }
    return GamepadRead::Connected;
}

}  // namespace mrth::os
