#pragma once
// The layout of the cache's song record, shared by the decoder and the
// project's encoder: the body is one section after the other in the order
// below, then a 3-byte footer (track count, 16-bit division). An opcode's
// low 4 bits are the event kind and its high 4 bits a channel change
// (XOR); the values are deltas against running values that no track resets.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick::songrecord {

inline constexpr std::size_t FooterBytes = 3;
inline constexpr std::uint8_t EndOfTrackOpcode = 7;
inline constexpr std::uint8_t TempoOpcode = 23;

enum Section : std::size_t {
    Opcodes,
    DeltaTimes,
    ControllerNumbers,
    SwitchValues,
    KeyPressures,
    ChannelPressures,
    BendHigh,
    ModulationCoarse,
    VolumeCoarse,
    PanCoarse,
    NoteNumbers,  // note-ons, note-offs and key pressures together
    NoteOnVelocities,
    OtherControllerValues,
    NoteOffVelocities,
    ModulationFine,
    VolumeFine,
    PanFine,
    ProgramsAndBanks,  // program numbers as they stand, bank-select value deltas
    BendLow,
    NrpnCoarse,
    NrpnFine,
    RpnCoarse,
    RpnFine,
    Tempos,  // 24-bit microseconds per quarter note each
    SectionCount
};

// Event kinds: an opcode's low 4 bits.
enum Kind : std::uint8_t {
    NoteOn,
    NoteOff,
    Controller,
    PitchBend,
    ChannelPressure,
    KeyPressure,
    ProgramChange,
    KindCount
};
inline constexpr std::uint8_t StatusOfKind[KindCount] = {0x90, 0x80, 0xB0, 0xE0, 0xD0, 0xA0, 0xC0};

// The section that holds a controller's value deltas, by controller number.
inline constexpr std::array<Section, 128> ControllerValueSections = [] {
    std::array<Section, 128> sections{};
    sections.fill(OtherControllerValues);
    sections[0] = sections[32] = ProgramsAndBanks;
    sections[1] = ModulationCoarse;
    sections[7] = VolumeCoarse;
    sections[10] = PanCoarse;
    sections[33] = ModulationFine;
    sections[39] = VolumeFine;
    sections[42] = PanFine;
    sections[99] = NrpnCoarse;
    sections[98] = NrpnFine;
    sections[101] = RpnCoarse;
    sections[100] = RpnFine;
    for (const std::size_t number : {64, 65, 120, 121, 123}) sections[number] = SwitchValues;
    return sections;
}();

// The values the events' deltas add to, all 0 at the record's start.
struct RunningValues {
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::uint8_t note = 0;
    std::uint8_t noteOnVelocity = 0;
    std::uint8_t noteOffVelocity = 0;
    std::uint8_t keyPressure = 0;
    std::uint8_t channelPressure = 0;
    std::uint16_t bend = 0;
    std::array<std::uint8_t, 128> controllerValues{};
};

}  // namespace mrth::tarnwick::songrecord
