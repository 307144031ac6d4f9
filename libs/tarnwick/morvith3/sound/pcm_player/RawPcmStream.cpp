/*
 * Plays one 8-bit sample as a voice with its own rate, volume, pan and loop. Positions count 1/256
 * of a sample, and m_rate is the signed step per frame, negative for backward play. Fill and Skip
 * both enter Run, which applies a pending volume, walks the loop, plays out to the sample's edge
 * and unlinks the voice there. MixForward and MixBackward cut each stretch where the volume ramp
 * ends, and NextRampStep then extends the ramp, ends it or stops the voice. m_volume holds the
 * target, or the stopping mark, while the current, left and right volumes move toward it.
 */
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"

namespace mrth::tarnwick {
namespace {

// The square-root pan law: trunc(sqrt(weight / 8192) × volume + 0.5) in float.
std::int32_t PannedVolume(std::int32_t volume, std::int32_t weight) {
    // A weight of 8192 keeps the volume; 4096 scales it by sqrt(0.5), so 1000 becomes 707.
    return static_cast<std::int32_t>(
        std::sqrt(static_cast<float>(weight) / 8192.0f) * static_cast<float>(volume) + 0.5f);
}

std::int32_t StepToward(std::int32_t from, std::int32_t to) {
    return from < to ? 1 : from > to ? -1 : 0;
}

}  // namespace

std::int32_t RawPcmStream::DefaultRate(const RawSound& sound) {
    const std::int64_t playerRate = PCMPlayer::SampleRate();
    if (playerRate <= 0) return 256;
    // 256 means one sample per frame: 11025 Hz in a 22050 Hz player gives 128. The product is
    // 64-bit because 96000 × 25600 is beyond a signed 32-bit number.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(sound.sampleRate) * 25600 /
                                     (playerRate * 100));
}

std::shared_ptr<RawPcmStream> RawPcmStream::Create(std::shared_ptr<RawSound> sound,
                                                   std::int32_t volume) {
    // Run indexes the samples without a check of its own, so an empty sound gets no voice.
    if (!sound || sound->samples.empty()) return nullptr;
    const std::int32_t rate = DefaultRate(*sound);
    return std::make_shared<RawPcmStream>(std::move(sound), rate, volume * VolumeScale, CentrePan);
}

std::shared_ptr<RawPcmStream> RawPcmStream::CreateWithRate(std::shared_ptr<RawSound> sound,
                                                           std::int32_t rate, std::int32_t volume,
                                                           std::int32_t pan) {
    if (!sound || sound->samples.empty()) return nullptr;
    // Unlike Create, this takes the volume already in scaled units.
    return std::make_shared<RawPcmStream>(std::move(sound), rate, volume, pan);
}

RawPcmStream::RawPcmStream(std::shared_ptr<RawSound> sound, std::int32_t rate, std::int32_t volume,
                           std::int32_t pan)
    : PcmStream(std::move(sound)),
      m_rate(ClampRate(rate)),
      m_volume(volume),
      m_pan(pan),
      m_loopStart(Sound()->loopStart),
      m_loopEnd(Sound()->loopEnd),
      m_pingPong(Sound()->pingPong) {
    UpdateVolumes();
}

void RawPcmStream::UpdateVolumes() {
    m_currentVolume = m_volume;
    if (m_pan < 0) {
        // A negative pan: no panning, and the right channel inverted.
        m_leftVolume = m_volume;
        m_rightVolume = -m_volume;
        return;
    }
    m_leftVolume = PannedVolume(m_volume, FullPan - m_pan);
    m_rightVolume = PannedVolume(m_volume, m_pan);
}

// Where the volume and both channels are heading. StoppingVolume is a mark and not a loudness, so
// it stands for silence here.
void RawPcmStream::Targets(std::int32_t& volume, std::int32_t& left, std::int32_t& right) const {
    if (m_volume == StoppingVolume) {
        volume = left = right = 0;
        return;
    }
    volume = m_volume;
    if (m_pan < 0) {
        left = m_volume;
        right = -m_volume;
    } else {
        left = PannedVolume(m_volume, FullPan - m_pan);
        right = PannedVolume(m_volume, m_pan);
    }
}

void RawPcmStream::SetVolume(std::int32_t volume) {
    SetVolumeAndPan(volume * VolumeScale, GetPan());
}

void RawPcmStream::SetVolumeAndPan(std::int32_t volume, std::int32_t pan) {
    // Overwriting m_volume also drops a fade-out in progress, so the voice plays on.
    m_volume = volume;
    m_pan = pan;
    m_rampRemaining = 0;
    UpdateVolumes();
}

void RawPcmStream::RampVolume(std::int32_t frames, std::int32_t volume) {
    RampVolumeAndPan(frames, volume, GetPan());
}

void RawPcmStream::RampVolumeAndPan(std::int32_t frames, std::int32_t volume, std::int32_t pan) {
    if (frames == 0) {
        SetVolumeAndPan(volume, pan);
        return;
    }
    const std::int32_t left = pan < 0 ? volume : PannedVolume(volume, FullPan - pan);
    const std::int32_t right = pan < 0 ? -volume : PannedVolume(volume, pan);
    if (left == m_leftVolume && right == m_rightVolume) {
        m_rampRemaining = 0;
        return;
    }
    m_volume = volume;
    m_pan = pan;
    // No more steps than the largest distance, so that it moves by at least 1 a frame: a change of
    // 10 over 1000 frames is done in 10. A channel differs at this point, so with positive frames
    // the divisor is at least 1.
    const std::int32_t steps =
        std::min(std::max({std::abs(volume - m_currentVolume), std::abs(left - m_leftVolume),
                           std::abs(right - m_rightVolume)}),
                 frames);
    m_rampRemaining = steps;
    // The division drops the remainder: 100 over 30 frames steps by 3 and reaches 90, and
    // NextRampStep covers the other 10.
    m_rampStepVolume = (volume - m_currentVolume) / steps;
    m_rampStepLeft = (left - m_leftVolume) / steps;
    m_rampStepRight = (right - m_rightVolume) / steps;
}

void RawPcmStream::FadeOutAndStop(std::int32_t frames) {
    if (frames == 0) {
        SetVolumeAndPan(0, m_pan);
        Stop();
        return;
    }
    // Silent already: there is nothing to fade, and the divisor below could be 0.
    if (m_leftVolume == 0 && m_rightVolume == 0) {
        m_rampRemaining = 0;
        m_volume = 0;
        m_currentVolume = 0;
        Stop();
        return;
    }
    // Marks the voice so that Targets gives zeros and NextRampStep stops it when they are reached.
    m_volume = StoppingVolume;
    const std::int32_t steps = std::min(
        std::max({std::abs(m_currentVolume), std::abs(m_leftVolume), std::abs(m_rightVolume)}),
        frames);
    m_rampRemaining = steps;
    m_rampStepVolume = -(m_currentVolume / steps);
    m_rampStepLeft = -(m_leftVolume / steps);
    m_rampStepRight = -(m_rightVolume / steps);
}

RawPcmStream::RampEnd RawPcmStream::NextRampStep() {
    std::int32_t volume = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    Targets(volume, left, right);
    if (m_currentVolume == volume && m_leftVolume == left && m_rightVolume == right) {
        m_rampRemaining = 0;
        if (m_volume == StoppingVolume) {
            m_volume = m_currentVolume = m_leftVolume = m_rightVolume = 0;
            Stop();
            return RampEnd::Stopped;
        }
        UpdateVolumes();
        return RampEnd::Continue;
    }
    // Integer steps fell short: unit steps until the nearest is reached.
    m_rampStepVolume = StepToward(m_currentVolume, volume);
    m_rampStepLeft = StepToward(m_leftVolume, left);
    m_rampStepRight = StepToward(m_rightVolume, right);
    // With 10 left for the volume, 4 for the left channel and 0 for the right, 4 frames are run,
    // then 6 more for the volume alone. Values already on target have a step of 0 and are left out
    // of the minimum.
    std::int32_t nearest = 0;
    for (const std::int32_t distance :
         {std::abs(volume - m_currentVolume), std::abs(left - m_leftVolume),
          std::abs(right - m_rightVolume)}) {
        if (distance != 0 && (nearest == 0 || distance < nearest)) nearest = distance;
    }
    m_rampRemaining = nearest;
    return RampEnd::Continue;
}

void RawPcmStream::FinishRamp() {
    // A voice can end in mid-ramp; it then takes the targets at once, and the stopping mark
    // becomes volume 0.
    if (m_rampRemaining == 0 && m_volume != StoppingVolume) return;
    Targets(m_currentVolume, m_leftVolume, m_rightVolume);
    m_rampRemaining = 0;
    if (m_volume == StoppingVolume) m_volume = 0;
}

void RawPcmStream::Stop() {
    Unlink();
}

void RawPcmStream::ApplyPendingVolume() {
    // -1 means nothing is waiting. The exchange takes the value and clears it in one step, so one
    // stored just after is kept for the next run.
    const std::int32_t volume = m_pendingVolume.exchange(-1, std::memory_order_acq_rel);
    if (volume != -1) SetVolume(volume);
}

void RawPcmStream::SetPosition(std::int32_t position) {
    // -1 lies before the first sample and end after the last. IsAtEnd counts both as the end, yet
    // Run starts from either when the rate leads back in.
    const auto end = static_cast<std::int32_t>(Sound()->samples.size() * 256);
    m_position = std::min(end, std::max(position, -1));
}

bool RawPcmStream::IsAtEnd() const {
    return m_position < 0 || static_cast<std::size_t>(m_position) >= Sound()->samples.size() * 256;
}

RawPcmStream::State RawPcmStream::Snapshot() const {
    // Filled by position, so the order has to match the fields of State.
    return {m_position,      m_rate,          m_loopCount,   m_volume,        m_pan,
            m_currentVolume, m_leftVolume,    m_rightVolume, m_rampRemaining, m_rampStepVolume,
            m_rampStepLeft,  m_rampStepRight, IsLinked()};
}

void RawPcmStream::Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    Run<true>(buffer, offset, length);
}

void RawPcmStream::Skip(std::int32_t length) {
    Run<false>(nullptr, 0, length);
}

// Fill and skip: the same walk through the loop rules, with or without
// mixing, so that a skipped voice ends exactly where a filled one would.
template <bool Write>
void RawPcmStream::Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    const std::shared_ptr<PcmStream> keep = shared_from_this();  // it may unlink itself
    ApplyPendingVolume();
    if constexpr (Write) {
        // A silent voice without a ramp only moves on: filling adds to the buffer, so there is
        // nothing to write.
        if (m_volume == 0 && m_rampRemaining == 0) {
            Run<false>(nullptr, offset, length);
            return;
        }
    }
    const std::vector<std::int8_t>& s = Sound()->samples;
    const std::int32_t loopStart = m_loopStart * 256;
    const std::int32_t loopEnd = m_loopEnd * 256;
    const std::int32_t span = loopEnd - loopStart;
    const auto end = static_cast<std::int32_t>(s.size() * 256);
    // An empty loop is played straight through. Where the loop is used, span is therefore at least
    // 1, which the divisions below need.
    if (span < 1) m_loopCount = 0;
    if (m_position < 0) {
        // A rate of 0 counts as ended at either edge, since it would not move off it.
        if (m_rate <= 0) {
            FinishRamp();
            Stop();
            return;
        }
        m_position = 0;
    }
    if (m_position >= end) {
        if (m_rate >= 0) {
            FinishRamp();
            Stop();
            return;
        }
        m_position = end - 1;
    }
    const std::int32_t last = offset + length;
    std::int32_t frame = offset;

    if (m_loopCount != 0) {
        // The value handed on as next is the sample that follows the edge: after a reflection the
        // edge sample again, after a wrap the one at the loop's other end.
        const std::int8_t firstInLoop = s[static_cast<std::size_t>(m_loopStart)];
        const std::int8_t lastInLoop = s[static_cast<std::size_t>(m_loopEnd - 1)];
        const auto reflectAtStart = [&] {
            // The -1 makes the first position outside land on the first one inside: with loopStart
            // at 2560, 2559 becomes 2560 and 2500 becomes 2619.
            m_position = 2 * loopStart - m_position - 1;
            m_rate = -m_rate;
        };
        const auto reflectAtEnd = [&] {
            m_position = 2 * loopEnd - m_position - 1;
            m_rate = -m_rate;
        };
        const bool forever = m_loopCount < 0;
        // Each reflection or wrap of a counted loop uses loops up; the last
        // one goes on to the play-out.
        const auto usedUp = [&](std::int32_t loops) {
            if (forever) return false;
            m_loopCount -= loops;
            return m_loopCount <= 0;
        };
        // A mix ends at the loop's edge or at the buffer's end. The wrap or
        // reflection is applied as soon as the edge is reached, also when
        // the buffer ends there too: left for the next fill, a position at
        // the sample's edge would end the voice there (a loop that ends at
        // the last sample would stop whenever a block ends with it).
        const auto pastEnd = [&] { return m_position >= loopEnd; };
        const auto pastStart = [&] { return m_position < loopStart; };
        if (m_pingPong) {
            bool done = false;
            // A voice that enters backward does that leg first, so the loop below can begin with a
            // forward one.
            if (m_rate < 0) {
                frame = MixBackward<Write>(buffer, frame, loopStart, last, firstInLoop);
                if (!pastStart()) return;
                reflectAtStart();
                done = usedUp(1);
                if (!done && frame >= last) return;
            }
            while (!done) {
                frame = MixForward<Write>(buffer, frame, loopEnd, last, lastInLoop);
                if (!pastEnd()) return;
                reflectAtEnd();
                if (usedUp(1)) break;
                if (frame >= last) return;
                frame = MixBackward<Write>(buffer, frame, loopStart, last, firstInLoop);
                if (!pastStart()) return;
                reflectAtStart();
                done = usedUp(1);
                if (!done && frame >= last) return;
            }
        } else if (m_rate < 0) {
            for (;;) {
                frame = MixBackward<Write>(buffer, frame, loopStart, last, lastInLoop);
                if (!pastStart()) return;
                // A large step can pass the edge by more than one loop. With a loop from 2560 to
                // 5120, position 2500 gives one wrap, to 5060.
                const std::int32_t wraps = (loopEnd - m_position - 1) / span;
                if (forever) {
                    m_position = loopEnd - ((loopEnd - m_position - 1) % span) - 1;
                } else if (wraps >= m_loopCount) {
                    m_position += m_loopCount * span;
                    m_loopCount = 0;
                    break;
                } else {
                    m_position += wraps * span;
                    m_loopCount -= wraps;
                }
                if (frame >= last) return;
            }
        } else {
            for (;;) {
                frame = MixForward<Write>(buffer, frame, loopEnd, last, firstInLoop);
                if (!pastEnd()) return;
                const std::int32_t wraps = (m_position - loopStart) / span;
                if (forever) {
                    m_position = loopStart + (m_position - loopStart) % span;
                } else if (wraps >= m_loopCount) {
                    // Only the loops left are taken off: with the same loop, 7700 is two wraps
                    // out, but with one loop left it becomes 5140 and the play-out goes on from
                    // there.
                    m_position -= m_loopCount * span;
                    m_loopCount = 0;
                    break;
                } else {
                    m_position -= wraps * span;
                    m_loopCount -= wraps;
                }
                if (frame >= last) return;
            }
        }
        m_loopCount = 0;
    }

    // Play-out to the sample's end in the current direction.
    if (m_rate < 0) {
        // The 0 passed as next lets the sample run out into silence.
        static_cast<void>(MixBackward<Write>(buffer, frame, 0, last, 0));
        if (m_position < 0) {
            // Pinned just outside, so that IsAtEnd holds and a later run with a forward rate
            // starts from 0.
            m_position = -1;
            FinishRamp();
            Stop();
        }
    } else {
        static_cast<void>(MixForward<Write>(buffer, frame, end, last, 0));
        if (m_position >= end) {
            m_position = end;
            FinishRamp();
            Stop();
        }
    }
}

template <bool Write>
std::int32_t RawPcmStream::MixForward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                                      std::int32_t last, std::int32_t next) {
    while (m_rampRemaining > 0) {
        // Summed in 64 bits, as a long ramp could overflow. With a ramp of 100 in a block of 256,
        // 100 frames are mixed with steps and, if the ramp is then done, 156 without.
        const auto segmentEnd = static_cast<std::int32_t>(
            std::min<std::int64_t>(last, std::int64_t{frame} + m_rampRemaining));
        const std::int32_t reached =
            LoopForward<Write, true>(buffer, frame, limit, segmentEnd, next);
        m_rampRemaining -= reached - frame;
        frame = reached;
        // The limit came first, or the buffer is full with the ramp running.
        if (reached < segmentEnd || m_rampRemaining > 0) return reached;
        // Returning last tells Run that the buffer is done; the frames left over stay as they are.
        if (NextRampStep() == RampEnd::Stopped) return last;
    }
    return LoopForward<Write, false>(buffer, frame, limit, last, next);
}

template <bool Write>
std::int32_t RawPcmStream::MixBackward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                                       std::int32_t last, std::int32_t next) {
    // Cut up as in MixForward: a ramp counts frames, so the direction of play does not matter to
    // it.
    while (m_rampRemaining > 0) {
        const auto segmentEnd = static_cast<std::int32_t>(
            std::min<std::int64_t>(last, std::int64_t{frame} + m_rampRemaining));
        const std::int32_t reached =
            LoopBackward<Write, true>(buffer, frame, limit, segmentEnd, next);
        m_rampRemaining -= reached - frame;
        frame = reached;
        if (reached < segmentEnd || m_rampRemaining > 0) return reached;
        if (NextRampStep() == RampEnd::Stopped) return last;
    }
    return LoopBackward<Write, false>(buffer, frame, limit, last, next);
}

}  // namespace mrth::tarnwick
