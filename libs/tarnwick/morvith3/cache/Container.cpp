#include "tarnwick/morvith3/cache/Container.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma/LzmaDec.h>

#include <cstring>
#include <memory>

#include "core/BitMath.h"
#include "core/Report.h"
#include "heap/ThreadHeap.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

// A stand-in for the output of an empty result: the libraries refuse a null
// output pointer even when there is no room to write.
std::uint8_t g_emptyOutput = 0;

ContainerStatus DecodeBzip2(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return ContainerStatus::CorruptStream;
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    stream.avail_in = static_cast<unsigned>(in.size());
    stream.next_out = reinterpret_cast<char*>(out.empty() ? &g_emptyOutput : out.data());
    stream.avail_out = static_cast<unsigned>(out.size());
    ContainerStatus status = ContainerStatus::Ok;
    for (;;) {
        const unsigned inBefore = stream.avail_in;
        const unsigned outBefore = stream.avail_out;
        const int result = BZ2_bzDecompress(&stream);
        if (result == BZ_STREAM_END) break;
        if (result != BZ_OK) {
            status = ContainerStatus::CorruptStream;
            break;
        }
        // The library returns after a full output or an empty input; either
        // before the end of the stream means D is wrong or the data are cut.
        if (stream.avail_out == 0) {
            status = ContainerStatus::WrongLength;
            break;
        }
        if (stream.avail_in == 0 ||
            (stream.avail_in == inBefore && stream.avail_out == outBefore)) {
            status = ContainerStatus::CorruptStream;
            break;
        }
    }
    if (status == ContainerStatus::Ok && stream.avail_out != 0)
        status = ContainerStatus::WrongLength;
    BZ2_bzDecompressEnd(&stream);
    return status;
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// One whole-buffer inflater per thread, made on its first gzip container.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) FatalError(__FILE__, __LINE__, "no memory for the gzip decoder");
    return decompressor.get();
}

// A container knows both lengths, so the deflate data are inflated in one
// call into the output, where libdeflate runs well ahead of zlib's
// streaming inflate (bench_cache). It must fill the output exactly and end
// where the data end.
ContainerStatus DecodeGzip(std::span<const std::uint8_t> member, std::span<std::uint8_t> out) {
    if (member.size() < Container::GzipHeaderBytes + Container::GzipTrailerBytes ||
        member[0] != 0x1F || member[1] != 0x8B) {
        return ContainerStatus::BadGzipHeader;
    }
    const auto deflate =
        member.subspan(Container::GzipHeaderBytes,
                       member.size() - Container::GzipHeaderBytes - Container::GzipTrailerBytes);
    std::size_t consumed = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        ThreadDecompressor(), deflate.data(), deflate.size(),
        out.empty() ? &g_emptyOutput : out.data(), out.size(), &consumed, nullptr);
    switch (result) {
        case LIBDEFLATE_SUCCESS:
            // Bytes between the end of the stream and the trailer.
            return consumed == deflate.size() ? ContainerStatus::Ok : ContainerStatus::WrongLength;
        case LIBDEFLATE_SHORT_OUTPUT:        // ended before D bytes
        case LIBDEFLATE_INSUFFICIENT_SPACE:  // more than D bytes
            return ContainerStatus::WrongLength;
        case LIBDEFLATE_BAD_DATA:
            break;
    }
    return ContainerStatus::CorruptStream;
}

// The decoder's tables come from the calling thread's block pools (the heap
// for sizes no pool serves, or on a thread without pools).
void* LzmaAllocate(void*, size_t size) {
    return SmallAlloc(size == 0 ? 1 : size);
}

void LzmaFree(void*, void* address) {
    PoolFree(address);
}

ISzAlloc g_lzmaHeap{&LzmaAllocate, &LzmaFree};

ContainerStatus DecodeLzma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (in.size() < Container::LzmaPropertyBytes) return ContainerStatus::BadLzmaHeader;
    // The output itself serves as the decoder's window, so only the
    // probability tables are allocated, whatever dictionary size the
    // properties announce.
    SizeT outLength = out.size();
    SizeT inLength = in.size() - Container::LzmaPropertyBytes;
    ELzmaStatus lzmaStatus = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result =
        LzmaDecode(out.empty() ? &g_emptyOutput : out.data(), &outLength,
                   in.data() + Container::LzmaPropertyBytes, &inLength, in.data(),
                   Container::LzmaPropertyBytes, LZMA_FINISH_ANY, &lzmaStatus, &g_lzmaHeap);
    if (result == SZ_ERROR_UNSUPPORTED) return ContainerStatus::BadLzmaHeader;
    if (result != SZ_OK) return ContainerStatus::CorruptStream;
    if (outLength != out.size()) return ContainerStatus::WrongLength;
    return ContainerStatus::Ok;
}

}  // namespace

const char* describeContainerStatus(ContainerStatus status) {
    switch (status) {
        case ContainerStatus::Ok:
            return "decoded";
        case ContainerStatus::Truncated:
            return "container is cut short";
        case ContainerStatus::UnknownType:
            return "unknown compression type";
        case ContainerStatus::TooLarge:
            return "decoded length above the limit";
        case ContainerStatus::BadGzipHeader:
            return "not a gzip member";
        case ContainerStatus::BadLzmaHeader:
            return "bad LZMA properties";
        case ContainerStatus::CorruptStream:
            return "compressed stream is corrupt";
        case ContainerStatus::WrongLength:
            return "stream does not match its declared lengths";
    }
    return "unknown container status";
}

ContainerStatus Container::readHeader(std::span<const std::uint8_t> bytes,
                                      const CacheLimits& limits, ContainerHeader& header) {
    header = {};
    if (bytes.size() < PlainHeaderBytes) return ContainerStatus::Truncated;
    header.type = bytes[0];
    if (header.type > 3) return ContainerStatus::UnknownType;
    header.packedLength = LoadBigEndian32(bytes.data() + 1);
    if (header.type == 0) {
        header.dataOffset = PlainHeaderBytes;
        header.decodedLength = header.packedLength;
    } else {
        if (bytes.size() < CompressedHeaderBytes) return ContainerStatus::Truncated;
        header.dataOffset = CompressedHeaderBytes;
        header.decodedLength = LoadBigEndian32(bytes.data() + PlainHeaderBytes);
    }
    if (header.containerLength() > bytes.size()) return ContainerStatus::Truncated;
    if (header.type != 0 && header.decodedLength > limits.maxDecodedBytes) {
        return ContainerStatus::TooLarge;
    }
    return ContainerStatus::Ok;
}

ContainerStatus Container::decodeInto(const ContainerHeader& header,
                                      std::span<const std::uint8_t> bytes,
                                      std::span<std::uint8_t> out) {
    if (header.containerLength() > bytes.size() || out.size() != header.decodedLength) {
        return ContainerStatus::Truncated;
    }
    const auto data = bytes.subspan(header.dataOffset, header.packedLength);
    switch (header.type) {
        case 0:
            if (!data.empty()) std::memcpy(out.data(), data.data(), data.size());
            return ContainerStatus::Ok;
        case 1:
            return DecodeBzip2(data, out);
        case 2:
            return DecodeGzip(data, out);
        case 3:
            return DecodeLzma(data, out);
        default:
            return ContainerStatus::UnknownType;
    }
}

ContainerStatus Container::decompress(std::span<const std::uint8_t> bytes,
                                      const CacheLimits& limits, std::shared_ptr<Buffer>& out) {
    out.reset();
    ContainerHeader header;
    ContainerStatus status = readHeader(bytes, limits, header);
    if (status != ContainerStatus::Ok) return status;
    std::shared_ptr<Buffer> decoded = SharedBuffer::create(header.decodedLength);
    status =
        decodeInto(header, bytes, std::span<std::uint8_t>(decoded->data(), header.decodedLength));
    if (status == ContainerStatus::Ok) out = std::move(decoded);
    return status;
}

}  // namespace mrth::tarnwick
