/*
 * Packs a payload into a container: a type byte, the packed length, the decoded length for
 * compressed types, then the data. BuildContainer calls Compress, which picks the routine for the
 * type, and puts the header in front of the result. The compressors return complete buffers, and a
 * library error ends the process through Fail, so callers get no error value to check.
 */
#include "cachebuilder/ContainerBuilder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// Being noreturn lets Compress end in a call to it without a return value.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "cachebuilder: %s\n", what);
    std::abort();
}

std::vector<std::uint8_t> CompressBzip2(std::span<const std::uint8_t> payload, int blockSize) {
    // The bzip2 documentation's bound: 1% larger plus 600 bytes.
    unsigned length = static_cast<unsigned>(payload.size() + payload.size() / 100 + 601);
    // For 150 payload bytes this is 150 + 1 + 601 = 752; the 601st byte makes up for the division
    // rounding down.
    std::vector<std::uint8_t> out(length);
    char empty = 0;  // the library refuses a null source, even of length 0
    // length goes in as the capacity of out and comes back as the number of bytes written, which
    // the resize below relies on.
    const int result = BZ2_bzBuffToBuffCompress(
        reinterpret_cast<char*>(out.data()), &length,
        payload.empty() ? &empty : const_cast<char*>(reinterpret_cast<const char*>(payload.data())),
        static_cast<unsigned>(payload.size()), blockSize, 0, 0);
    if (result != BZ_OK) Fail("bzip2 compression failed");
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> CompressGzip(std::span<const std::uint8_t> payload, int level) {
    z_stream stream{};
    // Negative window bits select raw deflate without zlib's own header and checksum, since the
    // gzip header and trailer are added by hand below.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        Fail("deflateInit2 failed");
    }
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. With this
    // much room a single Z_FINISH call can complete, and any result but Z_STREAM_END is an error.
    std::vector<std::uint8_t> deflated(deflateBound(&stream, static_cast<uLong>(payload.size())));
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) Fail("deflate did not finish");
    deflated.resize(stream.total_out);
    deflateEnd(&stream);

    ByteWriter member;
    // Magic, method 8, no flags, no time, no extra flags, unknown system.
    const std::uint8_t header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
    member.bytes(header);
    member.bytes(deflated);
    // The checksum and size cover the payload before compression, not the deflated bytes.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
    const auto size = static_cast<std::uint32_t>(payload.size());
    // u8 is handed the whole shifted value, so this relies on it keeping the low 8 bits: a size of
    // 300 ends as 0x2C, 1, 0, 0.
    for (int i = 0; i < 4; ++i) member.u8(crc >> (8 * i));  // the trailer is little-endian
    for (int i = 0; i < 4; ++i) member.u8(size >> (8 * i));
    return member.take();
}

std::vector<std::uint8_t> CompressLzma(std::span<const std::uint8_t> payload,
                                       const ContainerOptions& options) {
    lzma_options_lzma lzmaOptions{};
    // The preset fills the whole options struct, so it must run before the dictionary size and
    // flags are set. It returns nonzero on failure.
    if (lzma_lzma_preset(&lzmaOptions, 6) != 0) Fail("lzma preset failed");
    lzmaOptions.dict_size = options.lzmaDictionaryBytes;
    // Without the marker the stream does not tell where it ends, and a decoder needs the decoded
    // length from the container header.
    lzmaOptions.ext_flags = options.lzmaEndMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    // liblzma reads the filter list up to the LZMA_VLI_UNKNOWN entry.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &lzmaOptions}, {LZMA_VLI_UNKNOWN, nullptr}};

    // The raw encoder emits no header, so the properties go in front by hand. Preset 6 with the
    // default 65536-byte dictionary gives 0x5D, 0, 0, 1, 0.
    std::vector<std::uint8_t> out(5);
    std::uint32_t propertyBytes = 0;
    if (lzma_properties_size(&propertyBytes, &filters[0]) != LZMA_OK || propertyBytes != 5 ||
        lzma_properties_encode(&filters[0], out.data()) != LZMA_OK) {
        Fail("lzma properties failed");
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) Fail("lzma encoder failed");
    // A first guess, not a bound: 100 payload bytes get 5 + 100 + 50 + 1024 = 1179. The loop below
    // doubles the buffer if it fills up.
    out.resize(5 + payload.size() + payload.size() / 2 + 1024);
    stream.next_in = payload.data();
    stream.avail_in = payload.size();
    stream.next_out = out.data() + 5;
    stream.avail_out = out.size() - 5;
    for (;;) {
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        if (result == LZMA_STREAM_END) break;
        if (result != LZMA_OK) Fail("lzma encoding failed");
        if (stream.avail_out == 0) {
            const std::size_t used = out.size() - stream.avail_out;
            out.resize(out.size() * 2);
            // resize may have moved the buffer, so the output pointer is worked out again from the
            // bytes already used.
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
    }
    // total_out leaves out the five property bytes, so they are added back.
    out.resize(5 + stream.total_out);
    lzma_end(&stream);
    return out;
}

}  // namespace

std::vector<std::uint8_t> Compress(Compression type, std::span<const std::uint8_t> payload,
                                   const ContainerOptions& options) {
    switch (type) {
        case Compression::None:
            return {payload.begin(), payload.end()};
        case Compression::Bzip2:
            return CompressBzip2(payload, options.bzip2BlockSize);
        case Compression::Gzip:
            return CompressGzip(payload, options.gzipLevel);
        case Compression::Lzma:
            return CompressLzma(payload, options);
    }
    // Reached only when type holds a value outside the enumeration.
    Fail("unknown compression");
}

std::vector<std::uint8_t> BuildContainer(Compression type, std::span<const std::uint8_t> payload,
                                         const ContainerOptions& options) {
    const std::vector<std::uint8_t> packed = Compress(type, payload, options);
    ByteWriter container;
    container.u8(static_cast<std::uint8_t>(type));
    container.u32(static_cast<std::uint32_t>(packed.size()));
    // Plain data therefore starts at offset 5 and compressed data at offset 9. Three plain bytes
    // make a container of 8.
    if (type != Compression::None) container.u32(static_cast<std::uint32_t>(payload.size()));
    container.bytes(packed);
    return container.take();
}

}  // namespace mrth::test
