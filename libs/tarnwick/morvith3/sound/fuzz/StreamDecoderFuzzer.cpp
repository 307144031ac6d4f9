// A streamed voice's Ogg Vorbis bytes through a stream decoder whose
// worker runs on the fuzzer's thread: start and continue jobs in the
// input's chunks, each decoded to its last frame, and every reply checked
// as a voice reads it (its kind, the bytes used, and a block's frames ×
// channels samples inside the message).
//
// Layout: records to the end: a byte whose bit 0 makes the chunk a
// continuation (else a new stream), a length (2 bytes, big-endian) and the
// chunk's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/sound/StreamDecoder.h"
#include "tarnwick/morvith3/sound/VorbisWorkerTask.h"

namespace {

using namespace mrth::tarnwick;

void CheckReply(const std::shared_ptr<Buffer>& message) {
    Buffer& in = *message;
    in.setPosition(0);
    const int kind = in.readUnsignedByte();
    const std::int32_t used = in.readInt();
    if (in.hasOverrun() || used < 0) __builtin_trap();
    if (kind == VorbisWorkerTask::UsedMessage) return;
    if (kind != VorbisWorkerTask::BlockMessage) __builtin_trap();
    const std::int32_t frames = in.readInt();
    const int channels = in.readUnsignedByte();
    static_cast<void>(in.readInt());
    in.setPosition(VorbisWorkerTask::BlockHeaderBytes);
    const std::uint64_t bytes = std::uint64_t{4} * static_cast<std::uint64_t>(channels) *
                                static_cast<std::uint64_t>(frames);
    if (in.hasOverrun() || frames <= 0 || channels < 1 || bytes > in.remaining()) __builtin_trap();
    // Every sample is read, as a voice copies them into its ring.
    float sum = 0;
    for (std::uint64_t at = 0; at < bytes; at += 4) {
        float sample = 0;
        std::copy_n(in.data() + in.position() + at, 4, reinterpret_cast<std::uint8_t*>(&sample));
        sum += sample;
    }
    static_cast<void>(sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StreamDecoder decoder(StreamDecoder::Worker::CallerThread);
    decoder.SetCallback([&decoder](const StreamDecoder& from, const std::shared_ptr<Buffer>& message) {
        if (&from != &decoder || !message) __builtin_trap();
        CheckReply(message);
    });
    std::size_t at = 0;
    while (size - at >= 3) {
        const bool continuation = (data[at] & 1) != 0;
        const std::size_t length = std::min<std::size_t>(data[at + 1] << 8 | data[at + 2], size - at - 3);
        at += 3;
        if (continuation) {
            decoder.Continue(data, at, length);
        } else {
            decoder.Start(data, at, length);
        }
        at += length;
        static_cast<void>(decoder.DrainReplies());
    }
    decoder.SetCallback({});
    return 0;
}
