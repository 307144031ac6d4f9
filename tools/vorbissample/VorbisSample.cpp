#include "vorbissample/VorbisSample.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mrth::test {
namespace {

constexpr int EncodeFramesPerStep = 1024;
constexpr int StreamSerial = 0x5a17;

void AppendPage(const ogg_page& page, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, int channels,
                                          int rate, float quality, int pagePackets) {
    std::vector<std::uint8_t> out;
    if (channels < 1) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "vorbissample");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, StreamSerial);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The headers on pages of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);

    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::size_t done = 0;
    bool ended = false;
    int packetsOnPage = 0;
    while (!ended) {
        const int step =
            static_cast<int>(std::min<std::size_t>(EncodeFramesPerStep, frames - done));
        if (step > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, step);
            for (int j = 0; j < step; ++j) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][j] = interleaved[(done + static_cast<std::size_t>(j)) *
                                                   static_cast<std::size_t>(channels) +
                                               static_cast<std::size_t>(c)];
                }
            }
            done += static_cast<std::size_t>(step);
        }
        // 0 frames marks the end of the stream.
        vorbis_analysis_wrote(&dsp, step);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                const bool pageFull = pagePackets > 0 && ++packetsOnPage >= pagePackets;
                if (pageFull) packetsOnPage = 0;
                while ((pageFull ? ogg_stream_flush(&stream, &page)
                                 : ogg_stream_pageout(&stream, &page)) != 0) {
                    AppendPage(page, out);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        if (step == 0 && !ended) {
            // Whatever the last packets left on a page.
            while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);
            ended = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<float> ToneSamples(double frequency, double seconds, int rate, int channels,
                               float amplitude) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> samples(frames * static_cast<std::size_t>(std::max(channels, 0)));
    for (std::size_t j = 0; j < frames; ++j) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(j) / rate;
        const auto value = static_cast<float>(amplitude * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            samples[j * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
    return samples;
}

std::vector<std::size_t> OggPageOffsets(std::span<const std::uint8_t> stream) {
    constexpr std::size_t HeaderBytes = 27;
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    while (stream.size() - at >= HeaderBytes && stream[at] == 'O' && stream[at + 1] == 'g' &&
           stream[at + 2] == 'g' && stream[at + 3] == 'S') {
        const std::size_t segments = stream[at + 26];
        if (stream.size() - at < HeaderBytes + segments) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += stream[at + HeaderBytes + i];
        const std::size_t length = HeaderBytes + segments + body;
        if (stream.size() - at < length) break;
        offsets.push_back(at);
        at += length;
    }
    return offsets;
}

}  // namespace mrth::test
