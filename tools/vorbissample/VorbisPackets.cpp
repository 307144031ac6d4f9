/*
 * Runs samples through libvorbis into owned packet copies, and frames such packets as an Ogg
 * stream. Encoding feeds the analyser in steps, drains the finished blocks after each step, and
 * marks the end with an empty step. Paging is a separate pass over the stored packets, so one
 * encoding can be used both raw and paged. The library state lives only inside each call.
 */
#include "vorbissample/VorbisPackets.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace mrth::test {
namespace {

constexpr int EncodeFramesPerStep = 1024;
constexpr int StreamSerial = 0x5a17;

VorbisPacket Copy(const ogg_packet& packet) {
    VorbisPacket out;
    // libvorbis owns the packet's memory and may reuse it on later calls, so the bytes are copied
    // out.
    out.bytes.assign(packet.packet, packet.packet + packet.bytes);
    out.granule = packet.granulepos;
    out.number = packet.packetno;
    out.endOfStream = packet.e_o_s != 0;
    return out;
}

ogg_packet View(const VorbisPacket& packet, bool beginning) {
    ogg_packet out{};
    // ogg_packet has no const pointer, but ogg_stream_packetin only copies the bytes. The view is
    // good only while the VorbisPacket lives.
    out.packet = const_cast<unsigned char*>(packet.bytes.data());
    out.bytes = static_cast<long>(packet.bytes.size());
    out.b_o_s = beginning ? 1 : 0;
    out.e_o_s = packet.endOfStream ? 1 : 0;
    out.granulepos = packet.granule;
    out.packetno = packet.number;
    return out;
}

void AppendPage(const ogg_page& page, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

bool EncodeVorbisPackets(std::span<const float> interleaved, int channels, int rate,
                         float quality, VorbisPackets& out) {
    out = {};
    if (channels < 1) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "vorbissample");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    out.headers = {Copy(header), Copy(commentHeader), Copy(codeHeader)};

    // Integer division drops a trailing incomplete frame: 7 values in stereo give 3 frames.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024, 452 and then 0; empty input goes straight to the 0.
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
        // One step can complete no block or several, so both loops run until the library has
        // nothing more to give.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                out.audio.push_back(Copy(packet));
                if (packet.e_o_s != 0) ended = true;
            }
        }
        // Ends the loop even if no packet carried the end flag; no more samples may be submitted
        // after the empty step.
        if (step == 0) ended = true;
    }

    // Reverse order of the setup: the block refers to the dsp state and that refers to info, so
    // info goes last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

std::vector<std::uint8_t> PageVorbisPackets(const VorbisPackets& packets, int pagePackets) {
    std::vector<std::uint8_t> out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, StreamSerial);
    ogg_page page;
    for (std::size_t h = 0; h < packets.headers.size(); ++h) {
        // Only the identification header is flagged as the beginning of the stream.
        ogg_packet view = View(packets.headers[h], h == 0);
        ogg_stream_packetin(&stream, &view);
    }
    // The headers on pages of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);
    int packetsOnPage = 0;
    for (const VorbisPacket& packet : packets.audio) {
        ogg_packet view = View(packet, false);
        ogg_stream_packetin(&stream, &view);
        // With pagePackets 0 the counter is never touched. With 2, the second packet forces a
        // flush and resets it; between flushes, pageout may still end a page that has filled up.
        const bool pageFull = pagePackets > 0 && ++packetsOnPage >= pagePackets;
        if (pageFull) packetsOnPage = 0;
        while ((pageFull ? ogg_stream_flush(&stream, &page)
                         : ogg_stream_pageout(&stream, &page)) != 0) {
            AppendPage(page, out);
        }
    }
    // Whatever the last packets left on a page.
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(page, out);
    ogg_stream_clear(&stream);
    return out;
}

}  // namespace mrth::test
