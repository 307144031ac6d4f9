// Hostile bytes through container decoding, index decoding (followed by
// unpacking groups through the archive) and the group split. The first byte
// selects the target, as the builder's seeds are laid out:
//   0: a container; 1: an index container, then groups; 2: a 16-bit file
//   count and a group's decoded data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveProvider.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/GroupFiles.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/cache/fuzz/FuzzInput.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace {

using namespace mrth::tarnwick;

class SilentProvider final : public ArchiveProvider {
public:
    void update() override {}
    std::shared_ptr<Archive> openArchive(std::int32_t, const ArchiveOptions&,
                                         std::int32_t& errorCode) override {
        errorCode = OpenRefused;
        return nullptr;
    }
    void shutdown() override {}
    const CacheResult& requestGroup(std::int32_t, std::int32_t, const ProviderRequest&) override {
        return CacheResult::Pending;
    }
    bool prioritise(std::int32_t, std::int32_t) override { return false; }
    std::int32_t groupPercent(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t reserved() override { return -1; }
    std::int32_t indexPercent(std::int32_t) override { return 0; }
    const CacheResult& readLocal(std::int32_t, std::int32_t, const ProviderRequest&) override {
        return CacheResult::NotFound;
    }
};

void FuzzIndex(std::span<const std::uint8_t> bytes) {
    SilentProvider provider;
    Archive archive(provider, 0, {}, fuzz::Limits());
    auto index = fuzz::Copy(bytes);
    if (!archive.decodeIndex(*index)) return;
    // Deliver the same bytes as the packed data of a few groups and unpack
    // them, with and without a key.
    std::vector<std::int32_t> groups;
    if (archive.getGroupIds(groups) != CacheResult::Ready) return;
    const XteaKey key{1, 2, 3, 4};
    for (std::size_t i = 0; i < groups.size() && i < 4; ++i) {
        archive.setGroupData(groups[i], fuzz::Copy(bytes));
        std::vector<std::int32_t> files;
        if (archive.getFileIds(files, groups[i]) != CacheResult::Ready || files.empty()) continue;
        std::shared_ptr<Buffer> out;
        (void)archive.getFile(out, groups[i], files.front(), i % 2 == 0 ? &key : nullptr, false);
        (void)archive.getFile(out, groups[i], files.back(), nullptr, true);
    }
    (void)archive.percent();
}

void FuzzSplit(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return;
    const std::uint32_t fileCount = std::uint32_t{bytes[0]} << 8 | bytes[1];
    std::vector<std::shared_ptr<Buffer>> files;
    if (!GroupFiles::split(fuzz::Copy(bytes.subspan(2)), fileCount, files)) return;
    // Touch every byte of every file: views must stay inside the data.
    std::uint8_t sum = 0;
    for (const std::shared_ptr<Buffer>& file : files) {
        for (std::uint64_t i = 0; i < file->readableEnd(); ++i) sum ^= file->data()[i];
    }
    volatile std::uint8_t sink = sum;
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            std::shared_ptr<Buffer> out;
            (void)Container::decompress(rest, fuzz::Limits(), out);
            break;
        }
        case 1:
            FuzzIndex(rest);
            break;
        default:
            FuzzSplit(rest);
            break;
    }
    return 0;
}
