/*
 * Answers client, sound, preference and game-state script ops by passing them to the Client object
 * given at construction. Nothing is cached here, so an answer reflects what the client or Scene
 * holds at the moment of the call. Most methods are a single call; the rest cope with a missing
 * local player or preference object, or pick one of several tables from an enum. Script packets go
 * out through the client's packet sender and its results are dropped, so a script is not told
 * whether a send worked.
 */
#include "tarnwick/morvith3/world/ClientScriptGameServices.h"

#include <memory>
#include <string>

#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerValueState.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {

ScriptClientFlags& ClientScriptGameServices::flags() {
    return m_client.scriptFlags();
}

void ClientScriptGameServices::menuSettingsChanged() {
    m_client.applyMenuSettings();
}

// The middle argument of the client's call is left empty, since a script supplies only a type and
// a text.
void ClientScriptGameServices::addMessage(std::int32_t type, const std::string& text) {
    m_client.addMessage(type, std::string(), text);
}

void ClientScriptGameServices::setLocalSequence(std::int32_t sequence, std::int32_t delay) {
    // The shared pointer keeps the player alive during the call. With no local player the request
    // is dropped and not kept for later.
    if (const std::shared_ptr<Player> player = m_client.localPlayer())
        player->setSequence(sequence, delay);
}

void ClientScriptGameServices::playerOptionByName(std::int32_t option, const std::string& name) {
    m_client.playerOptionByName(option, name);
}

void ClientScriptGameServices::startDrag(const ComponentHandle& component, std::int32_t offsetX,
                                         std::int32_t offsetY) {
    m_client.startDrag(component, offsetX, offsetY);
}

// The number is handed over as characters: 1500 becomes the four characters "1500", and a negative
// value keeps its minus sign.
void ClientScriptGameServices::sendNumber(std::int32_t value) {
    // The sender takes the decimal text the script's parse produced.
    static_cast<void>(m_client.packetSender().numberInput(std::to_string(value)));
}

// The cast to void drops the sender's result on purpose, here and in the other send methods,
// because the interface returns nothing to the script.
void ClientScriptGameServices::sendScriptText(std::string_view text) {
    static_cast<void>(m_client.packetSender().scriptText(text));
}

void ClientScriptGameServices::sendScriptValue(std::int32_t value) {
    static_cast<void>(m_client.packetSender().scriptValue(value));
}

void ClientScriptGameServices::sendScriptTextAlt(std::string_view text) {
    static_cast<void>(m_client.packetSender().scriptTextAlt(text));
}

void ClientScriptGameServices::sendScriptTexts(std::int32_t code, std::string_view first,
                                               std::string_view second) {
    static_cast<void>(m_client.packetSender().scriptTexts(code, first, second));
}

ClientPreferences* ClientScriptGameServices::clientPreferences() {
    return m_client.clientPreferences();
}

GamePreferences* ClientScriptGameServices::gamePreferences() {
    return m_client.gamePreferences();
}

// Read from the login input state, not from the stored preferences, so it works without a
// preferences object.
bool ClientScriptGameServices::rememberUserName() const {
    return m_client.loginInput().rememberName;
}

// Switching the choice off also blanks the remembered name in the preferences. Switching it on
// stores no name here; it only sets the flag.
void ClientScriptGameServices::setRememberUserName(bool remember) {
    m_client.loginInput().rememberName = remember;
    if (remember) return;
    // The client may have no preferences object. The flag above has changed by then, and only the
    // blanking of the stored name is skipped.
    if (ClientPreferences* preferences = m_client.clientPreferences())
        preferences->setRememberedName(std::string_view());
}

std::int32_t ClientScriptGameServices::canvasWidth() const {
    return m_client.canvasWidth();
}

std::int32_t ClientScriptGameServices::canvasHeight() const {
    return m_client.canvasHeight();
}

std::int32_t ClientScriptGameServices::loadingPercent() const {
    return m_client.loadingPercent();
}

// Draw distance is reached through static functions of Scene, so this pair does not go through the
// client object at all.
std::int32_t ClientScriptGameServices::drawDistance() const {
    return Scene::drawDistance();
}

void ClientScriptGameServices::setDrawDistance(std::int32_t tiles) {
    Scene::setDrawDistance(tiles);
}

void ClientScriptGameServices::preloadSequenceFrames(std::int32_t sequence) {
    m_client.queuePendingFrameSet(sequence);
}

void ClientScriptGameServices::acknowledgeConfigValue() {
    m_client.acknowledgeConfigValue();
}

bool ClientScriptGameServices::isConfigValueAcknowledged() const {
    return m_client.isConfigValueAcknowledged();
}

void ClientScriptGameServices::queueSoundEffect(std::int32_t sound, std::int32_t loops,
                                                std::int32_t delay) {
    m_client.queueSoundEffect(sound, loops, delay);
}

void ClientScriptGameServices::playSong(std::int32_t track) {
    m_client.playSong(track);
}

void ClientScriptGameServices::playJingle(std::int32_t jingle) {
    // The second argument is fixed at 0; scripts have no way to choose it through this interface.
    m_client.playJingle(jingle, 0);
}

std::int32_t ClientScriptGameServices::cycle() const {
    return m_client.cycleCount();
}

const ClientInventory* ClientScriptGameServices::inventories() const {
    // The address of the client's own object, so the pointer is not null. It is read-only for the
    // caller, and the client keeps ownership.
    return &m_client.inventories();
}

// Picks one of three parallel tables that share the same index. The index is used as given, so the
// caller must pass one that lies inside the chosen table.
std::int32_t ClientScriptGameServices::skill(ScriptSkillTable table, std::int32_t index) const {
    const auto at = static_cast<std::size_t>(index);
    switch (table) {
        case ScriptSkillTable::Level:
            return m_client.skillLevels()[at];
        case ScriptSkillTable::BaseLevel:
            return m_client.skillBaseLevels()[at];
        case ScriptSkillTable::Experience:
            return m_client.skillExperience()[at];
    }
    // Reached when the table value matches none of the cases above.
    return 0;
}

std::int32_t ClientScriptGameServices::plane() const {
    return m_client.plane();
}

// Returns false and leaves x and y untouched when there is no local player, so a caller must test
// the result before using them.
bool ClientScriptGameServices::localFinePosition(std::int32_t& x, std::int32_t& y) const {
    const std::shared_ptr<Player> player = m_client.localPlayer();
    if (!player) return false;
    x = player->m_fineX;
    y = player->m_fineY;
    return true;
}

std::int32_t ClientScriptGameServices::regionBaseX() const {
    return m_client.regionBaseX();
}

std::int32_t ClientScriptGameServices::regionBaseY() const {
    return m_client.regionBaseY();
}

void ClientScriptGameServices::minimapFlag(std::int32_t& x, std::int32_t& y) const {
    // Both coordinates come from one call, so x and y belong to the same flag position.
    const Coord flag = m_client.getMinimapFlagCoord();
    x = flag.x;
    y = flag.y;
}

bool ClientScriptGameServices::membersWorld() const {
    return m_client.members();
}

std::int32_t ClientScriptGameServices::accountRights() const {
    return m_client.account().rightsLevel;
}

std::int32_t ClientScriptGameServices::updateCountdown() const {
    return m_client.serverValues().countdown;
}

std::int32_t ClientScriptGameServices::worldId() const {
    return m_client.worldId();
}

std::int32_t ClientScriptGameServices::energy() const {
    return m_client.energy();
}

std::int32_t ClientScriptGameServices::weight() const {
    return m_client.weight();
}

bool ClientScriptGameServices::loginFlag() const {
    return m_client.account().accountFlag;
}

// What scripts call the game mode is the client's content mode.
std::int32_t ClientScriptGameServices::gameMode() const {
    return m_client.contentMode();
}

std::int32_t ClientScriptGameServices::mouseX() const {
    return m_client.mouseX();
}

std::int32_t ClientScriptGameServices::mouseY() const {
    return m_client.mouseY();
}

std::int64_t ClientScriptGameServices::idleTimeRemaining() const {
    return m_client.getIdleTimeRemaining();
}

void ClientScriptGameServices::resetActivityTime() {
    m_client.resetActivityTime();
}

// One key code can be asked about in three ways: down now, pressed, or released. All three are
// answered by the client's gesture handler, which holds the key state.
bool ClientScriptGameServices::keyState(ScriptKeyTable table, std::int32_t code) const {
    const input::TouchGestureHandler& keys = m_client.gestureHandler();
    switch (table) {
        case ScriptKeyTable::Held:
            return keys.isKeyHeld(code);
        case ScriptKeyTable::Pressed:
            return keys.wasKeyPressed(code);
        case ScriptKeyTable::Released:
            return keys.wasKeyReleased(code);
    }
    // A table value outside the three cases reads as a key that is not active.
    return false;
}

}  // namespace mrth::tarnwick
