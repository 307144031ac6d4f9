#pragma once
// Why a sound-effect record was refused.

namespace mrth::tarnwick {

enum class SoundEffectRefusal {
    None,
    Truncated,     // the record ends before its last field
    ToneTooLong,   // a tone of more than 10 s
    TooManyPairs,  // a filter of more than 4 pole/zero pairs
};

constexpr const char* RefusalText(SoundEffectRefusal refusal) {
    switch (refusal) {
        case SoundEffectRefusal::None:
            return "accepted";
        case SoundEffectRefusal::Truncated:
            return "the record ends early";
        case SoundEffectRefusal::ToneTooLong:
            return "a tone is longer than 10 s";
        case SoundEffectRefusal::TooManyPairs:
            return "a filter has more than 4 pairs";
    }
    return "";
}

}  // namespace mrth::tarnwick
