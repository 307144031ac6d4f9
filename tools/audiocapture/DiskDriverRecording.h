#pragma once
// What a program in this process plays, heard through SDL's disk driver:
// made before the program opens its audio output, it points the driver at
// a raw file of its own (22050 Hz stereo as the output opens it) and reads
// back what has been written so far. The environment is put back when it
// goes; like ScopedEnvironment, it is made before other threads start.

#include <cstddef>
#include <optional>
#include <string>

#include "audiocapture/AudioAnalysis.h"
#include "audiocapture/AudioFiles.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth::test {

class DiskDriverRecording {
public:
    // A sound ends at 50 ms of silence.
    static constexpr std::size_t SoundGapFrames = 1102;

    DiskDriverRecording();

    // Every whole frame written so far (none before the output opens).
    PcmRecording Read() const;
    // The first sound that began at frame from or later and has ended.
    std::optional<FrameSpan> SoundAfter(std::size_t from) const;

private:
    TempDir m_folder;
    std::string m_path;
    ScopedEnvironment m_environment;
};

}  // namespace mrth::test
