/*
 * Measures 16-bit recordings: levels, tone pitch, and where sound and silence lie. The measuring
 * functions check the channel, cut the requested span down to the recording, then read samples
 * through one unchecked accessor, so those checks must come first. Silence rests on a single
 * per-frame test over the channels together. The sounding runs are built as the gaps between
 * silent runs, so a change to the silence rule moves both.
 */
#include "audiocapture/AudioAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mrth::test {
namespace {

// The lowest sample, -32768, therefore measures 32768 / 32767, just above 1.
constexpr double FullScale = 32767.0;

// No bounds check here: callers keep frame and channel in range. In stereo, frame 3 of channel 1
// is sample 3 * 2 + 1 = 7.
std::int32_t SampleAt(const PcmRecording& recording, std::size_t frame, std::int32_t channel) {
    return recording.samples[frame * static_cast<std::size_t>(recording.channels) +
                             static_cast<std::size_t>(channel)];
}

// A sample equal to the threshold still counts as silent, so threshold 0 accepts only zeros. The
// sample is already 32 bits wide, so the magnitude of -32768 fits.
bool FrameAbove(const PcmRecording& recording, std::size_t frame, std::int32_t threshold) {
    for (std::int32_t c = 0; c < recording.channels; ++c) {
        if (std::abs(SampleAt(recording, frame, c)) > threshold) return true;
    }
    return false;
}

// Start is limited first so that the subtraction cannot wrap below zero. With 100 frames, {90, 20}
// becomes {90, 10} and {150, 5} becomes {100, 0}.
FrameSpan Clipped(const PcmRecording& recording, FrameSpan span) {
    const std::size_t frames = recording.Frames();
    span.start = std::min(span.start, frames);
    span.frames = std::min(span.frames, frames - span.start);
    return span;
}

}  // namespace

ChannelLevels MeasureLevels(const PcmRecording& recording, std::int32_t channel, FrameSpan span) {
    ChannelLevels levels;
    if (channel < 0 || channel >= recording.channels) return levels;
    span = Clipped(recording, span);
    if (span.frames == 0) return levels;
    double sumSquares = 0;
    for (std::size_t j = span.start; j < span.End(); ++j) {
        const double value = SampleAt(recording, j, channel) / FullScale;
        levels.peak = std::max(levels.peak, std::abs(value));
        sumSquares += value * value;
    }
    levels.rms = std::sqrt(sumSquares / static_cast<double>(span.frames));
    return levels;
}

ChannelLevels MeasureLevels(const PcmRecording& recording, std::int32_t channel) {
    return MeasureLevels(recording, channel, {0, recording.Frames()});
}

double MeasureFrequency(const PcmRecording& recording, std::int32_t channel, FrameSpan span) {
    if (channel < 0 || channel >= recording.channels || recording.rate <= 0) return 0;
    span = Clipped(recording, span);
    double first = -1;
    double last = -1;
    std::size_t crossings = 0;
    // Written as j + 1 < End() so the last pair stays inside the span and an empty span runs no
    // pass.
    for (std::size_t j = span.start; j + 1 < span.End(); ++j) {
        const double a = SampleAt(recording, j, channel);
        const double b = SampleAt(recording, j + 1, channel);
        // A zero sample belongs to the rising side only, so -5, 0, 5 counts one crossing, not two.
        if (a < 0 && b >= 0) {
            // A straight line between the samples places the crossing: a = -100 and b = 300 give
            // -100 / -400 = 0.25 of a frame after j.
            const double at = static_cast<double>(j) + a / (a - b);
            if (crossings == 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first) return 0;
    // n crossings bound n - 1 periods. Crossings at 10, 60 and 110 at 22050 Hz give 2 * 22050 /
    // 100 = 441 Hz.
    return static_cast<double>(crossings - 1) * recording.rate / (last - first);
}

double MeasurePeakFrequency(const PcmRecording& recording, std::int32_t channel, FrameSpan span,
                            double lowHz, double highHz) {
    constexpr double Step = 0.1;
    if (channel < 0 || channel >= recording.channels || recording.rate <= 0 || highHz < lowHz)
        return 0;
    span = Clipped(recording, span);
    // One frame would make last zero, and the window below divides by it.
    if (span.frames < 2) return 0;
    std::vector<double> windowed(span.frames);
    const double last = static_cast<double>(span.frames - 1);
    for (std::size_t j = 0; j < span.frames; ++j) {
        // The window falls to zero at both ends, which keeps strong tones elsewhere from leaking
        // into the searched range.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(j) / last);
        windowed[j] = hann * SampleAt(recording, span.start + j, channel);
    }
    double best = 0;
    // Below the zero power of silence, so the first step is taken even then and a silent channel
    // answers lowHz.
    double bestPower = -1;
    // Each step runs over the whole window, so the cost grows with span length times range: 100 to
    // 200 Hz takes about 1000 passes.
    for (double hz = lowHz; hz <= highHz; hz += Step) {
        // Goertzel's recurrence at hz.
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / recording.rate);
        double previous = 0;
        double beforePrevious = 0;
        for (const double value : windowed) {
            const double next = value + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = next;
        }
        const double power = previous * previous + beforePrevious * beforePrevious -
                             coefficient * previous * beforePrevious;
        // Strictly greater, so equal powers keep the lower frequency.
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

std::vector<FrameSpan> SilentSpans(const PcmRecording& recording, std::size_t minFrames,
                                   std::int32_t threshold) {
    std::vector<FrameSpan> spans;
    const std::size_t frames = recording.Frames();
    std::size_t j = 0;
    while (j < frames) {
        if (FrameAbove(recording, j, threshold)) {
            ++j;
            continue;
        }
        const std::size_t start = j;
        while (j < frames && !FrameAbove(recording, j, threshold)) ++j;
        // A run that reaches the end of the recording is kept too, if long enough.
        if (j - start >= std::max<std::size_t>(minFrames, 1)) spans.push_back({start, j - start});
    }
    return spans;
}

std::vector<FrameSpan> SoundingSpans(const PcmRecording& recording, std::size_t minGapFrames,
                                     std::int32_t threshold) {
    std::vector<FrameSpan> spans;
    std::size_t from = 0;
    for (const FrameSpan& gap : SilentSpans(recording, minGapFrames, threshold)) {
        // Silence from frame 0 has no sound before it and adds nothing. With gaps {0, 50} and
        // {150, 100}, the only span is {50, 100}.
        if (gap.start > from) spans.push_back({from, gap.start - from});
        from = gap.End();
    }
    return spans;
}

FrameSpan SoundingSpan(const PcmRecording& recording, std::int32_t threshold) {
    const std::size_t frames = recording.Frames();
    std::size_t first = 0;
    while (first < frames && !FrameAbove(recording, first, threshold)) ++first;
    if (first == frames) return {};
    // Stops at first + 1 at the latest, since frame first is known to be above the threshold.
    std::size_t end = frames;
    while (end > first && !FrameAbove(recording, end - 1, threshold)) --end;
    return {first, end - first};
}

// True for a recording without samples as well.
bool AllZero(const PcmRecording& recording) {
    return std::all_of(recording.samples.begin(), recording.samples.end(),
                       [](std::int16_t sample) { return sample == 0; });
}

}  // namespace mrth::test
