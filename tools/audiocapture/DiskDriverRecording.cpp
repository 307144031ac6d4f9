/*
 * Sends SDL's audio output to a raw file in a temporary folder through two environment variables,
 * and reads that file afresh for each query.
 */
#include "audiocapture/DiskDriverRecording.h"

namespace mrth::test {

DiskDriverRecording::DiskDriverRecording() : m_path(m_folder / "output.raw") {
    m_environment.Set("SDL_AUDIODRIVER", "disk");
    m_environment.Set("SDL_DISKAUDIOFILE", m_path);
}

PcmRecording DiskDriverRecording::Read() const {
    PcmRecording recording;
    std::string error;
    // A file that cannot be opened reads as an empty recording.
    if (!ReadRawS16(m_path, 22050, 2, recording, error)) recording = {};
    return recording;
}

std::optional<FrameSpan> DiskDriverRecording::SoundAfter(std::size_t from) const {
    for (const FrameSpan& span : SoundingSpans(Read(), SoundGapFrames)) {
        if (span.start >= from) return span;
    }
    return std::nullopt;
}

}  // namespace mrth::test
