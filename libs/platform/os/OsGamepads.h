#pragma once
// Game controllers: up to four pads read by slot. The input code polls the
// slots once per frame; tests hand it a fake backend.

#include <cstdint>
#include <memory>
#include <string>

namespace mrth::os {

constexpr int GamepadSlots = 4;

// Buttons in the host's order; bit i of RawGamepadState::buttons is button i.
enum class GamepadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
constexpr int GamepadButtonCount = 15;

enum class GamepadAxis : std::uint8_t {
    LeftX,
    LeftY,
    RightX,
    RightY,
    TriggerLeft,
    TriggerRight,
};
constexpr int GamepadAxisCount = 6;

// One pad as the host reports it: sticks -32768..32767 with Y positive
// downwards, triggers 0..32767.
struct RawGamepadState {
    std::uint32_t buttons = 0;
    std::int16_t axes[GamepadAxisCount] = {};
};

enum class GamepadRead { Connected, NotConnected };

class GamepadBackend {
public:
    virtual ~GamepadBackend() = default;
    // Reads the pad in slot 0..3.
    [[nodiscard]] virtual GamepadRead Read(int slot, RawGamepadState& state) = 0;
};

// The host's controllers. A slot takes the first controller not yet in a
// slot when it is read while empty, and is freed when its controller goes.
class OsGamepads final : public GamepadBackend {
public:
    // Starts the game-controller subsystem. Null on failure, with the
    // host's reason in error. Main thread.
    [[nodiscard]] static std::unique_ptr<OsGamepads> Start(std::string& error);
    ~OsGamepads() override;
    OsGamepads(const OsGamepads&) = delete;
    OsGamepads& operator=(const OsGamepads&) = delete;

    // Main thread.
    GamepadRead Read(int slot, RawGamepadState& state) override;

private:
    OsGamepads() = default;
    void* TakeFreeController();

    // The host's controller objects, one per slot; null is an empty slot.
    void* m_slots[GamepadSlots] = {};
};

}  // namespace mrth::os
