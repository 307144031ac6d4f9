// The sample world's sounds: the chime the game server plays once the
// region has loaded and the click its buttons will play, the project's
// effects of the builder (SampleSoundEffects.h); the plucked tone and the
// pad, its instrument samples (SampleInstruments.h); and the patches its
// songs play (SamplePatches.h), over those samples and the lead tone and
// drips among the effects.
#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SamplePatches.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {

void AddSampleSounds(const RegionMap&, SampleWorldContent& content) {
    using Sound = SampleWorldIds::Sound;
    for (const std::int32_t id :
         {Sound::Chime, Sound::Click, Sound::HighDrip, Sound::LowDrip, Sound::LeadTone})
        content.soundEffects[id] = FindSampleSoundEffect(id)->record;
    using MusicSample = SampleWorldIds::MusicSample;
    for (const std::int32_t id : {MusicSample::Pluck, MusicSample::Pad})
        content.instruments.push_back(*FindSampleInstrument(id));
    content.patches = SamplePatches();
}

}  // namespace mrth::test
