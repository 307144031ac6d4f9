#pragma once
// One Ogg Vorbis stream decoder of an audio device: a "VorbisWorker" task of
// its own that decodes the chunks a voice hands over and sends the decoded
// blocks back through the task scheduler's reply queue, where the
// MixerWorker picks them up for the voice's callback.

#include <cstdint>
#include <functional>
#include <memory>

#include "tarnwick/morvith3/sound/SampleFormat.h"

namespace mrth::tarnwick {

class Buffer;
class VorbisWorkerTask;

class StreamDecoder {
public:
    // A reply of this decoder, with the decoder it came from.
    using Callback =
        std::function<void(const StreamDecoder& from, const std::shared_ptr<Buffer>& message)>;
    static constexpr const char* WorkerName = "VorbisWorker";

    // Where the worker's decoding runs: its own "VorbisWorker" task, or the
    // thread that posts each job (tests and fuzzing: every job is handled
    // and decoded up to its last frame before Start or Continue returns).
    enum class Worker { OwnThread, CallerThread };

    // Makes and starts the worker; without a thread the decoder does nothing.
    explicit StreamDecoder(Worker worker = Worker::OwnThread);
    // Stops and joins the worker; replies still queued are dropped.
    virtual ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Posts a job with the bytes [offset, offset + length): a new stream
    // (Start) or its continuation after a break (Continue). Nothing for no
    // bytes or when the worker did not start. Any thread.
    void Start(const std::uint8_t* bytes, std::uint64_t offset, std::uint64_t length);
    void Continue(const std::uint8_t* bytes, std::uint64_t offset, std::uint64_t length);
    // The format of what it takes: streamed Vorbis bytes.
    const SampleFormat& Format() const { return SampleFormats::StreamedVorbis; }
    // Replaces the callback; the worker's mutex guards it. Any thread.
    void SetCallback(Callback callback);

    bool IsRunning() const { return m_running; }
    // Hands this decoder's queued replies to its callback on the calling
    // thread; how many there were.
    std::size_t DrainReplies();

private:
    void PostJob(std::uint8_t kind, const std::uint8_t* bytes, std::uint64_t offset,
                 std::uint64_t length);

    std::shared_ptr<VorbisWorkerTask> m_worker;
    bool m_running = false;
    bool m_onCaller = false;
};

}  // namespace mrth::tarnwick
