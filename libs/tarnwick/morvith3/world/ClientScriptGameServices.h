/*
 * Declares the adapter through which the script ops reach chat, packets, preferences, audio and
 * game state. It holds one reference to the client and no other data, so two instances on the same
 * client would behave alike. The op code sees only the ScriptGameServices interface, which keeps
 * it free of any dependency on Client.
 */
#pragma once
// The client's side of the client, sound, preference and game-state op
// groups: the script flags the client keeps, chat, the local player, the
// script packets through the packet sender, drags, the preference objects,
// the audio requests and the game state.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/script/ScriptGameServices.h"

namespace mrth::tarnwick {

// A forward declaration is enough because the header only stores a reference; Client.h is included
// by the source file.
class Client;

class ClientScriptGameServices final : public ScriptGameServices {
public:
    // Only binds the reference and calls nothing on the client. Being explicit, it stops a Client
    // from turning into a services object by accident.
    explicit ClientScriptGameServices(Client& client) : m_client(client) {}

    // Hands out a modifiable reference, so a script op that writes through it changes the client's
    // own flags.
    ScriptClientFlags& flags() override;
    void menuSettingsChanged() override;
    void addMessage(std::int32_t type, const std::string& text) override;
    void setLocalSequence(std::int32_t sequence, std::int32_t delay) override;
    void playerOptionByName(std::int32_t option, const std::string& name) override;
    void startDrag(const ComponentHandle& component, std::int32_t offsetX,
                   std::int32_t offsetY) override;
    void sendNumber(std::int32_t value) override;
    void sendScriptText(std::string_view text) override;
    void sendScriptValue(std::int32_t value) override;
    void sendScriptTextAlt(std::string_view text) override;
    void sendScriptTexts(std::int32_t code, std::string_view first,
                         std::string_view second) override;
    // May be null, so test the pointer before use, as setRememberUserName does.
    ClientPreferences* clientPreferences() override;
    GamePreferences* gamePreferences() override;
    bool rememberUserName() const override;
    // Passing false also clears the stored name when there is a preferences object.
    void setRememberUserName(bool remember) override;
    std::int32_t canvasWidth() const override;
    std::int32_t canvasHeight() const override;
    std::int32_t loadingPercent() const override;
    std::int32_t drawDistance() const override;
    void setDrawDistance(std::int32_t tiles) override;
    void preloadSequenceFrames(std::int32_t sequence) override;
    void acknowledgeConfigValue() override;
    bool isConfigValueAcknowledged() const override;
    void queueSoundEffect(std::int32_t sound, std::int32_t loops, std::int32_t delay) override;
    void playSong(std::int32_t track) override;
    void playJingle(std::int32_t jingle) override;
    std::int32_t cycle() const override;
    const ClientInventory* inventories() const override;
    std::int32_t skill(ScriptSkillTable table, std::int32_t index) const override;
    std::int32_t plane() const override;
    // The outputs are written only when the result is true.
    bool localFinePosition(std::int32_t& x, std::int32_t& y) const override;
    std::int32_t regionBaseX() const override;
    std::int32_t regionBaseY() const override;
    void minimapFlag(std::int32_t& x, std::int32_t& y) const override;
    bool membersWorld() const override;
    std::int32_t accountRights() const override;
    std::int32_t updateCountdown() const override;
    std::int32_t worldId() const override;
    std::int32_t energy() const override;
    std::int32_t weight() const override;
    bool loginFlag() const override;
    std::int32_t gameMode() const override;
    std::int32_t mouseX() const override;
    std::int32_t mouseY() const override;
    std::int64_t idleTimeRemaining() const override;
    void resetActivityTime() override;
    bool keyState(ScriptKeyTable table, std::int32_t code) const override;

private:
    // Not owned: the client must outlive this object. The reference cannot be rebound, and const
    // methods can still reach the client's modifiable members through it.
    Client& m_client;
};

}  // namespace mrth::tarnwick
