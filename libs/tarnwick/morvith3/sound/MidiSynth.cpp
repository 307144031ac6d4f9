// The synthesiser's control interface, its requests and the event timing
// of fill and skip.
#include "tarnwick/morvith3/sound/MidiSynth.h"

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/Song.h"
#include "tarnwick/morvith3/sound/midi2/MidiParser.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

namespace mrth::tarnwick {

// Carries the control calls' requests over to playback and renders the voices in stretches cut at
// the frames where the song has events. Fill and Skip share Run, which applies the requests first
// and then alternates rendering through the voice mixer with ProcessEvents, so notes change
// between two stretches. m_time, m_tick and m_nextEventTime keep the position from one call to the
// next. PlaySong leaves a parsed song as the pending parser, ApplyRequests takes it over, and it
// is dropped by a stop, by a newer song or at its end in ProcessEvents.
MidiSynth::MidiSynth(std::int32_t rate)
    : m_rate(rate > 0 ? rate : 1), m_voiceMixer(std::make_shared<MidiVoiceMixer>(*this)) {
    for (std::int32_t channel = 0; channel < Channels; ++channel) {
        // A default Channel has a retrigger rate of 0, so the rate that belongs to the centre
        // value is computed here.
        SetRetriggerControl(channel, CentreValue);
    }
}

MidiSynth::~MidiSynth() = default;

bool MidiSynth::PlaySong(const Song& song, bool looping, ErrorStatus& status) {
    auto parser = std::make_unique<midi2::MidiParser>();
    // Parsed before the lock is taken, so that ApplyRequests on the player's thread does not wait
    // for it.
    if (!parser->SetMidi(song.midiFile(), status)) return false;
    const std::lock_guard lock(m_controlMutex);
    m_pendingParser = std::move(parser);
    m_newSong.store(true, std::memory_order_relaxed);
    // Cancels a stop that has not been picked up yet; ApplyRequests looks at the stop first and
    // would drop this song with it.
    m_stop.store(false, std::memory_order_relaxed);
    m_loopingRequest = looping;
    m_playing.store(true, std::memory_order_relaxed);
    return true;
}

void MidiSynth::Stop() {
    m_stop.store(true, std::memory_order_relaxed);
    m_playing.store(false, std::memory_order_relaxed);
}

void MidiSynth::SetChannelProgram(std::int32_t channel, std::int32_t program) {
    const std::lock_guard lock(m_controlMutex);
    m_programQueue.emplace_back(channel, program);
    m_programsQueued.store(true, std::memory_order_relaxed);
}

void MidiSynth::AddPatch(std::int32_t number, std::shared_ptr<MusicPatch> patch) {
    const std::lock_guard lock(m_patchMutex);
    m_patches[number] = std::move(patch);
}

void MidiSynth::HandleMessageLocked(std::int32_t message) {
    const std::lock_guard lock(m_patchMutex);
    HandleMessage(message);
}

void MidiSynth::ApplyRequests() {
    m_volume = m_requestedVolume.load(std::memory_order_relaxed);
    m_paused = m_requestedPause.load(std::memory_order_relaxed);
    if (!m_newSong.load(std::memory_order_relaxed) && !m_stop.load(std::memory_order_relaxed) &&
        !m_programsQueued.load(std::memory_order_relaxed)) {
        return;
    }
    const std::lock_guard lock(m_controlMutex);
    if (m_stop.load(std::memory_order_relaxed)) {
        m_parser.reset();
        ResetAll();
        m_newSong.store(false, std::memory_order_relaxed);
        m_stop.store(false, std::memory_order_relaxed);
    } else if (m_newSong.load(std::memory_order_relaxed)) {
        m_newSong.store(false, std::memory_order_relaxed);
        m_parser.reset();
        ResetAll();
        m_parser = std::move(m_pendingParser);
        m_looping = m_loopingRequest;
        m_time = 0;
        m_loopStartTime = 0;
        if (m_parser) {
            m_parser->Reset(0);
            m_track = m_parser->GetNextTrack();
            m_tick = m_track >= 0 ? m_parser->GetTrackTick(m_track) : 0;
            m_nextEventTime = m_parser->TimeOfTick(m_tick);
        }
    }
    for (const auto& [channel, program] : m_programQueue) ApplyProgram(channel, program);
    m_programQueue.clear();
    m_programsQueued.store(false, std::memory_order_relaxed);
}

void MidiSynth::Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    Run<true>(buffer, offset, length);
}

void MidiSynth::Skip(std::int32_t length) { Run<false>(nullptr, 0, length); }

template <bool Write>
void MidiSynth::Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length) {
    ApplyRequests();
    const auto render = [this, buffer](std::int32_t at, std::int32_t frames) {
        if constexpr (Write) {
            m_voiceMixer->Fill(buffer, at, frames);
        } else {
            static_cast<void>(buffer);
            m_voiceMixer->Skip(frames);
        }
    };
    if (m_parser && !m_paused) {
        // Time is microseconds × division; 64 bits keep any division.
        const std::int64_t step =
            std::int64_t{m_parser->GetDivision()} * MicrosecondsPerSecond / m_rate;
        // A step of 0 would divide by zero below; the song's time then stands still and only the
        // voices are rendered.
        if (step > 0) {
            std::int64_t end = m_time + std::int64_t{length} * step;
            while (m_nextEventTime < end) {
                const std::int64_t ahead = m_nextEventTime - m_time;
                // Rounds up to the first frame at or after the event. With division 480 and rate
                // 48000 a step is 10000; an event 25000 ahead gives (25000 + 9999) / 10000 = 3
                // frames, and m_time ends 5000 past it. The next distance is measured from that
                // m_time, so the rounding does not add up. An event already due takes 0 frames.
                const auto frames =
                    static_cast<std::int32_t>(ahead > 0 ? (ahead + step - 1) / step : 0);
                m_time += std::int64_t{frames} * step;
                render(offset, frames);
                offset += frames;
                length -= frames;
                // The parser is gone once this returns true, so the loop must not go on; the
                // remaining frames are rendered after it.
                if (ProcessEvents()) break;
                end = m_time + std::int64_t{length} * step;
            }
            m_time = end;
        }
    }
    render(offset, length);
}

bool MidiSynth::ProcessEvents() {
    std::unique_lock patchLock(m_patchMutex);
    midi2::MidiParser& parser = *m_parser;
    std::int32_t track = m_track;
    bool rewound = false;
    bool ended = track < 0;
    // Each round handles one track's events at m_tick. If the tracks handed out are at ticks 96,
    // 96 and 120, two rounds run at 96 and the loop then leaves with 120 as the next tick.
    for (;;) {
        while (!ended && parser.GetTrackTick(track) == m_tick) {
            const std::int32_t message = parser.ReadEvent(track);
            if (message == midi2::MidiParser::EndOfTrack) break;
            // Values without the status bit are read past and have no effect on the channels.
            if ((message & 0x80) != 0) HandleMessage(message);
        }
        // Every track has ended (by its end event or by running out of
        // bytes). A looping song goes on from the time it ended at, unless
        // its last event is at tick 0 or a whole pass took no time (a tempo
        // of 0), which would loop for ever within one fill.
        if (!ended && parser.IsDone()) {
            if (m_looping && m_tick != 0 && m_nextEventTime != m_loopStartTime) {
                parser.Reset(m_nextEventTime);
                m_loopStartTime = m_nextEventTime;
                rewound = true;
            } else {
                ended = true;
            }
        }
        track = ended ? -1 : parser.GetNextTrack();
        if (track < 0) {
            ResetAll();
            // The reference parser dangles from here on.
            m_parser.reset();
            patchLock.unlock();
            const std::lock_guard controlLock(m_controlMutex);
            // PlaySong may have left a new song meanwhile and set the playing flag for it. The
            // lock keeps it from doing so between this test and the store.
            if (!m_newSong.load(std::memory_order_relaxed))
                m_playing.store(false, std::memory_order_relaxed);
            return true;
        }
        // After a rewind the first events come at their own time, even at
        // the tick the song ended on.
        if (rewound || parser.GetTrackTick(track) != m_tick) break;
    }
    m_track = track;
    m_tick = parser.GetTrackTick(track);
    m_nextEventTime = parser.TimeOfTick(m_tick);
    return false;
}

}  // namespace mrth::tarnwick
