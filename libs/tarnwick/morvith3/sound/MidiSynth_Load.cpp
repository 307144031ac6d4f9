// The synthesiser's patch table: loading a song's patches and samples,
// dropping the sample codes and the patches.
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/MidiSynth.h"
#include "tarnwick/morvith3/sound/Song.h"

namespace mrth::tarnwick {

bool MidiSynth::LoadInstruments(Song& song, Archive& patches, SoundCache& cache,
                                std::int32_t sampleBudget, ErrorStatus& status) {
    if (!song.collectUsedNotes(status)) return false;
    bool loaded = true;
    {
        const std::lock_guard lock(m_patchMutex);
        for (const auto& [number, flags] : song.usedNotes()) {
            std::shared_ptr<MusicPatch>& patch = m_patches[number];
            if (!patch) {
                patch = MusicPatch::load(patches, number, status);
                if (!patch) {
                    m_patches.erase(number);
                    // A refused record will not come right on a later frame.
                    if (status.Failed()) return false;
                    loaded = false;
                    continue;
                }
            }
            // Each patch gets a fresh budget, shared by its sample requests.
            std::int32_t budget = sampleBudget;
            if (!patch->loadSamples(cache, &flags, &budget, status)) {
                if (status.Failed()) return false;
                loaded = false;
            }
        }
    }
    if (loaded) song.clearUsedNotes();
    return loaded;
}

std::shared_ptr<MusicPatch> MidiSynth::FindPatch(std::int32_t number) {
    const std::lock_guard lock(m_patchMutex);
    const auto found = m_patches.find(number);
    return found != m_patches.end() ? found->second : nullptr;
}

void MidiSynth::ReleaseSampleCodes() {
    const std::lock_guard lock(m_patchMutex);
    for (auto& [number, patch] : m_patches) patch->releaseSampleCodes();
}

void MidiSynth::ClearPatches() {
    const std::lock_guard lock(m_patchMutex);
    m_patches.clear();
}

}  // namespace mrth::tarnwick
