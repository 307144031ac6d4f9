#pragma once
// The worker behind one stream decoder: takes start and continue jobs,
// decodes their bytes frame by frame through stb_vorbis's push-data
// interface every 4 ms once a stream was started, and posts decoded blocks
// (and the bytes used) to the task scheduler's reply queue.
//
// Job and message formats (a Buffer each, integers big-endian):
//   0  start:    the first chunk's Ogg bytes
//   10 continue: a further chunk's Ogg bytes
//   20 block:    int32 bytes used since the last message, int32 frames,
//                uint8 channels, int32 rate, 2 zero bytes, then frames ×
//                channels float32 samples interleaved by frame (native order)
//   2  used:     int32 bytes used since the last message

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/WorkerTask.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/StreamDecoder.h"

struct stb_vorbis;

namespace mrth::tarnwick {

class VorbisWorkerTask final : public WorkerTask<Buffer> {
public:
    enum Kind : std::uint8_t { StartJob = 0, ContinueJob = 10, BlockMessage = 20, UsedMessage = 2 };
    static constexpr std::int32_t StreamTickMilliseconds = 4;
    static constexpr std::uint32_t BlockHeaderBytes = 16;
    // All of a decoder's memory, its setup's included, from one block the
    // worker keeps: stb_vorbis leaks what it allocated when a setup header
    // turns out malformed, which a block cannot, and a stream's setup can
    // claim no more. Streams of libvorbisenc need up to 240 KB (three
    // channels at 48 kHz); one that needs more than this does not open.
    static constexpr int DecoderArenaBytes = 512 * 1024;

    explicit VorbisWorkerTask(const StreamDecoder& owner);
    ~VorbisWorkerTask() override;

    void SetCallback(StreamDecoder::Callback callback);
    // For a task that was never started: the job handled on the calling
    // thread, then its frames decoded until the input runs out.
    void RunNow(const JobPtr& job);

protected:
    void Update(float seconds, std::uint64_t nowNanoseconds) override;
    void ProcessJob(const JobPtr& job) override;
    // The callback is copied under its mutex and called after it: the
    // callback takes the voice mutex, which its installer may hold.
    void OnCompletion(const JobPtr& reply) override;

private:
    struct InputEntry {
        std::shared_ptr<Buffer> bytes;
        std::uint64_t used = 0;  // offset of the first byte not yet used
    };

    void CloseDecoder();
    void PostBlock(std::int32_t channels, float** outputs, std::int32_t frames);
    void PostUsed();

    const StreamDecoder& m_owner;
    std::int32_t m_consumedSinceReport = 0;
    stb_vorbis* m_decoder = nullptr;
    // Made at the first start job.
    std::unique_ptr<char[]> m_arena;
    std::vector<InputEntry> m_input;
    // Set when the newest entry yields neither bytes nor a frame: it needs
    // more than it holds, and decoding waits for the next job.
    bool m_waitingForJob = false;
    std::mutex m_callbackMutex;
    StreamDecoder::Callback m_callback;
};

}  // namespace mrth::tarnwick
