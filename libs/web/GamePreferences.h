#pragma once
// The game preferences: settings that client scripts set while the game runs.
// Held in memory only (no file). Logic thread only.

#include <cstdint>

#include "web/PreferenceBinding.h"
#include "web/PreferenceKinds.h"
#include "web/PreferenceSet.h"

namespace mrth::tarnwick {

class ClientPreferences;
class PreferenceHost;

class GamePreferences final : public PreferenceSet {
public:
    // The four haptic switches default to the process-wide haptics flag as
    // it stands; once built, the flag becomes mobileMode (the client's
    // mobile-mode flag), so it is the next set that sees it.
    explicit GamePreferences(bool mobileMode);

    // Sets the change callbacks, then runs each item's callback once with
    // its value, in name order. host outlives the set.
    void bindCallbacks(PreferenceHost& host);

    // The process-wide haptics flag (false at start).
    static bool hapticsFlag();

    BoolPreference& removeRoof() { return m_removeRoof; }
    BoolPreference& hapticOnOp() { return m_hapticOnOp; }
    BoolPreference& hapticOnDrag() { return m_hapticOnDrag; }
    BoolPreference& hapticOnMinimenuOpen() { return m_hapticOnMinimenuOpen; }
    BoolPreference& hapticOnMinimenuEntryHover() { return m_hapticOnMinimenuEntryHover; }
    IntPreference& minimenuLongPressTime() { return m_minimenuLongPressTime; }
    RangedIntPreference& midiVolume() { return m_midiVolume; }
    RangedIntPreference& waveVolume() { return m_waveVolume; }
    RangedIntPreference& ambientVolume() { return m_ambientVolume; }
    ChoicePreference& chatTimestampMode() { return m_chatTimestampMode; }
    RangedFloatPreference& cameraSensitivity() { return m_cameraSensitivity; }
    BoolPreference& drawMinimenuHeader() { return m_drawMinimenuHeader; }

private:
    // In the order they are built.
    BoolPreference m_removeRoof{*this, "RemoveRoof", 0, false};
    BoolPreference m_hapticOnOp{*this, "HapticOnOp", 0, hapticsFlag()};
    BoolPreference m_hapticOnDrag{*this, "HapticOnDrag", 0, hapticsFlag()};
    BoolPreference m_hapticOnMinimenuOpen{*this, "HapticOnMinimenuOpen", 0, hapticsFlag()};
    BoolPreference m_hapticOnMinimenuEntryHover{*this, "HapticOnMinimenuEntryHover", 0,
                                                hapticsFlag()};
    IntPreference m_minimenuLongPressTime{*this, "MinimenuLongPressTime", 0, 600};
    RangedIntPreference m_midiVolume{*this, "MidiVolume", 0, 25, 0, 100};
    RangedIntPreference m_waveVolume{*this, "WaveVolume", 0, 50, 0, 100};
    RangedIntPreference m_ambientVolume{*this, "AmbientVolume", 0, 50, 0, 100};
    ChoicePreference m_chatTimestampMode{*this, "ChatTimestampMode", 0, 0};
    RangedFloatPreference m_cameraSensitivity{*this, "CameraSensitivity", 0, 2.0f, 0.1f, 4.0f};
    BoolPreference m_drawMinimenuHeader{*this, "DrawMinimenuHeader", 0, true};

    // The script ids.
    BoolBinding m_removeRoofId{1, m_removeRoof};
    IntBinding m_midiVolumeId{7, m_midiVolume};
    IntBinding m_waveVolumeId{8, m_waveVolume};
    IntBinding m_ambientVolumeId{9, m_ambientVolume};
    ChoiceBinding m_chatTimestampModeId{10, m_chatTimestampMode};
    FloatBinding m_cameraSensitivityId{11, m_cameraSensitivity};
    BoolBinding m_drawMinimenuHeaderId{12, m_drawMinimenuHeader};
};

// The scripts' lookup of an id in both sets: the client preferences answer
// first, so ids 10 to 12 of the game preferences are reached only by asking
// the game preferences alone. Null when neither has the id.
PreferenceBinding* FindPreferenceBinding(const ClientPreferences& client,
                                         const GamePreferences& game, std::int32_t id);

}  // namespace mrth::tarnwick
