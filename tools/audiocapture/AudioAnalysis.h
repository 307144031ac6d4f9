#pragma once
// What a listener would measure of a 16-bit recording: levels, the pitch
// of a tone and the silent spans. Levels are fractions of full scale
// (32767).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audiocapture/AudioFiles.h"

namespace mrth::test {

struct FrameSpan {
    std::size_t start = 0;
    std::size_t frames = 0;
    std::size_t End() const { return start + frames; }
};

struct ChannelLevels {
    double peak = 0;  // largest |sample|
    double rms = 0;
};

// The levels of one channel over the span (the whole recording by default).
ChannelLevels MeasureLevels(const PcmRecording& recording, std::int32_t channel, FrameSpan span);
ChannelLevels MeasureLevels(const PcmRecording& recording, std::int32_t channel);

// The frequency in Hz of a tone in the channel over the span, from its
// rising zero crossings (interpolated between samples); 0 with fewer than
// two crossings.
double MeasureFrequency(const PcmRecording& recording, std::int32_t channel, FrameSpan span);

// The strongest frequency in Hz between lowHz and highHz of the channel
// over the span, from its Hann-windowed spectrum searched in steps of
// 0.1 Hz: the pitch of one note among others (a chord, a bass below);
// 0 for an empty span or range.
double MeasurePeakFrequency(const PcmRecording& recording, std::int32_t channel, FrameSpan span,
                            double lowHz, double highHz);

// Runs of at least minFrames frames in which no channel's sample exceeds
// threshold in magnitude, in order.
std::vector<FrameSpan> SilentSpans(const PcmRecording& recording, std::size_t minFrames,
                                   std::int32_t threshold = 0);

// The sounds of a recording: runs of frames between silent spans of at
// least minGapFrames, in order. Only runs that a silent span ends count (a
// recording still sounding at its end leaves its last run out).
std::vector<FrameSpan> SoundingSpans(const PcmRecording& recording, std::size_t minGapFrames,
                                     std::int32_t threshold = 0);

// The frames between the first and the last sample above threshold (empty
// for a silent recording).
FrameSpan SoundingSpan(const PcmRecording& recording, std::int32_t threshold = 0);

bool AllZero(const PcmRecording& recording);

}  // namespace mrth::test
