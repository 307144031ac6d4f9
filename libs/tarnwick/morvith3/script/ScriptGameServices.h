#pragma once
// What the client, sound, preference and game-state op groups (3100-3599)
// need of the game client: the flags scripts set and read back, chat lines,
// the local player's sequence, the script packets, drag starts, the
// preference objects, sound requests and the game state. The client
// implements it; NullScriptGameServices answers for a VM without a client
// (fuzzing, benchmarks) and keeps what is set.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"

namespace mrth::tarnwick {

class ClientInventory;
class ClientPreferences;
class GamePreferences;

// The client flags scripts set; the client reads them where they act.
struct ScriptClientFlags {
    // Player filter bits.
    static constexpr std::int32_t FilterFriends = 1;
    static constexpr std::int32_t FilterChannel = 2;
    static constexpr std::int32_t FilterOthers = 4;
    static constexpr std::int32_t FilterLocal = 8;

    bool primaryClicksOnly = false;
    bool renderSelf = false;
    std::int32_t playerFilterMask = 0;
    bool clickCrossShown = true;
    bool showMessageBox = true;
    std::int32_t cameraTurnRate = 12;
    std::int32_t cameraTurnRateAlt = 6;
    std::int32_t inputCaptureMode = 0;
    std::int32_t inputCaptureId = -1;
    bool antiDrag = false;
    // The right-click menu's settings, handed to the menu when they change.
    bool menuShiftGuard = false;
    bool menuForceShift = false;
    bool menuMouseOverText = true;
    bool menuActionText = true;
    std::int32_t crossSprite = -1;
    bool crossFades = false;
};

// Which of the three key tables a key op reads.
enum class ScriptKeyTable : std::int32_t { Held = 0, Pressed = 1, Released = 2 };
// Which of the three skill tables a skill op reads.
enum class ScriptSkillTable : std::int32_t { Level = 0, BaseLevel = 1, Experience = 2 };

class ScriptGameServices {
public:
    static constexpr std::int32_t SkillCount = 25;
    static constexpr std::int32_t KeyCodeCount = 108;

    virtual ~ScriptGameServices() = default;

    virtual ScriptClientFlags& flags() = 0;
    // The menu's settings among the flags changed: the menu takes them.
    virtual void menuSettingsChanged() {}

    // --- Chat, the local player, drags ---
    virtual void addMessage(std::int32_t type, const std::string& text) = 0;
    virtual void setLocalSequence(std::int32_t sequence, std::int32_t delay) = 0;
    virtual void playerOptionByName(std::int32_t option, const std::string& name) = 0;
    virtual void startDrag(const ComponentHandle& component, std::int32_t offsetX,
                           std::int32_t offsetY) = 0;

    // --- Script packets ---
    virtual void sendNumber(std::int32_t value) = 0;            // 9
    virtual void sendScriptText(std::string_view text) = 0;     // 54
    virtual void sendScriptValue(std::int32_t value) = 0;       // 61
    virtual void sendScriptTextAlt(std::string_view text) = 0;  // 81
    // 85; the sender refuses a text above 500 bytes.
    virtual void sendScriptTexts(std::int32_t code, std::string_view first,
                                 std::string_view second) = 0;

    // --- Preferences (null until made) ---
    virtual ClientPreferences* clientPreferences() = 0;
    virtual GamePreferences* gamePreferences() = 0;
    // The login screen keeps the user name; clearing the flag also clears
    // the remembered name.
    virtual bool rememberUserName() const = 0;
    virtual void setRememberUserName(bool remember) = 0;

    // --- Client ---
    virtual std::int32_t canvasWidth() const = 0;
    virtual std::int32_t canvasHeight() const = 0;
    virtual std::int32_t loadingPercent() const = 0;
    virtual std::int32_t drawDistance() const = 0;
    // Clamped to 25..90 by the scene.
    virtual void setDrawDistance(std::int32_t tiles) = 0;
    virtual void preloadSequenceFrames(std::int32_t sequence) = 0;
    virtual void acknowledgeConfigValue() = 0;
    virtual bool isConfigValueAcknowledged() const = 0;

    // --- Sound ---
    virtual void queueSoundEffect(std::int32_t sound, std::int32_t loops, std::int32_t delay) = 0;
    virtual void playSong(std::int32_t track) = 0;
    virtual void playJingle(std::int32_t jingle) = 0;

    // --- Game state ---
    virtual std::int32_t cycle() const = 0;
    // Null before the client's store exists.
    virtual const ClientInventory* inventories() const = 0;
    // index is 0..SkillCount-1 (the caller checks).
    virtual std::int32_t skill(ScriptSkillTable table, std::int32_t index) const = 0;
    virtual std::int32_t plane() const = 0;
    // The local player's fine position (1/128 tile); false without one.
    virtual bool localFinePosition(std::int32_t& x, std::int32_t& y) const = 0;
    virtual std::int32_t regionBaseX() const = 0;
    virtual std::int32_t regionBaseY() const = 0;
    // The minimap's destination flag inside the region.
    virtual void minimapFlag(std::int32_t& x, std::int32_t& y) const = 0;
    virtual bool membersWorld() const = 0;
    virtual std::int32_t accountRights() const = 0;
    virtual std::int32_t updateCountdown() const = 0;
    virtual std::int32_t worldId() const = 0;
    virtual std::int32_t energy() const = 0;
    virtual std::int32_t weight() const = 0;
    virtual bool loginFlag() const = 0;
    virtual std::int32_t gameMode() const = 0;
    virtual std::int32_t mouseX() const = 0;
    virtual std::int32_t mouseY() const = 0;
    // Milliseconds until the idle logout: 300000 without an activity time.
    virtual std::int64_t idleTimeRemaining() const = 0;
    virtual void resetActivityTime() = 0;
    // code is 0..KeyCodeCount-1 (the caller checks).
    virtual bool keyState(ScriptKeyTable table, std::int32_t code) const = 0;
};

// No client: nothing is sent or read; the flags keep what is set.
class NullScriptGameServices final : public ScriptGameServices {
public:
    ScriptClientFlags& flags() override { return m_flags; }
    void addMessage(std::int32_t, const std::string&) override {}
    void setLocalSequence(std::int32_t, std::int32_t) override {}
    void playerOptionByName(std::int32_t, const std::string&) override {}
    void startDrag(const ComponentHandle&, std::int32_t, std::int32_t) override {}
    void sendNumber(std::int32_t) override {}
    void sendScriptText(std::string_view) override {}
    void sendScriptValue(std::int32_t) override {}
    void sendScriptTextAlt(std::string_view) override {}
    void sendScriptTexts(std::int32_t, std::string_view, std::string_view) override {}
    ClientPreferences* clientPreferences() override { return nullptr; }
    GamePreferences* gamePreferences() override { return nullptr; }
    bool rememberUserName() const override { return m_rememberUserName; }
    void setRememberUserName(bool remember) override { m_rememberUserName = remember; }
    std::int32_t canvasWidth() const override { return 0; }
    std::int32_t canvasHeight() const override { return 0; }
    std::int32_t loadingPercent() const override { return 0; }
    std::int32_t drawDistance() const override { return 25; }
    void setDrawDistance(std::int32_t) override {}
    void preloadSequenceFrames(std::int32_t) override {}
    void acknowledgeConfigValue() override {}
    bool isConfigValueAcknowledged() const override { return false; }
    void queueSoundEffect(std::int32_t, std::int32_t, std::int32_t) override {}
    void playSong(std::int32_t) override {}
    void playJingle(std::int32_t) override {}
    std::int32_t cycle() const override { return 0; }
    const ClientInventory* inventories() const override { return nullptr; }
    std::int32_t skill(ScriptSkillTable, std::int32_t) const override { return 0; }
    std::int32_t plane() const override { return 0; }
    bool localFinePosition(std::int32_t&, std::int32_t&) const override { return false; }
    std::int32_t regionBaseX() const override { return 0; }
    std::int32_t regionBaseY() const override { return 0; }
    void minimapFlag(std::int32_t& x, std::int32_t& y) const override { x = y = 0; }
    bool membersWorld() const override { return false; }
    std::int32_t accountRights() const override { return 0; }
    std::int32_t updateCountdown() const override { return 0; }
    std::int32_t worldId() const override { return 0; }
    std::int32_t energy() const override { return 0; }
    std::int32_t weight() const override { return 0; }
    bool loginFlag() const override { return false; }
    std::int32_t gameMode() const override { return 0; }
    std::int32_t mouseX() const override { return -1; }
    std::int32_t mouseY() const override { return -1; }
    std::int64_t idleTimeRemaining() const override { return 300000; }
    void resetActivityTime() override {}
    bool keyState(ScriptKeyTable, std::int32_t) const override { return false; }

private:
    ScriptClientFlags m_flags;
    bool m_rememberUserName = false;
};

}  // namespace mrth::tarnwick
