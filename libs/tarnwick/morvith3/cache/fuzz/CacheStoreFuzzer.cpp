// Hostile files under the cache-download client's data-and-index store. The
// first byte selects the path:
//   0: an index file (a 16-bit length, its bytes) and the data file (the
//      rest) read through the store: every entry's chain is followed
//   1: the rest as a file read and written through a small window, steered
//      by the first bytes (offsets and lengths of the operations)
//   2: a record (archive, group, 16-bit size, first sector) and the data
//      file: the group's chain read straight from the file
// An index entry may claim up to 16 MiB, which the store allocates before it
// reads: the store path reads a few entries only, the chain path many.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/FilePath.h"
#include "tarnwick/morvith3/cache/BufferedFile.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/cache/SectorFile.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/TempDir.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

const test::TempDir& Folder() {
    // The store syncs what it writes: a memory-backed folder keeps the fuzzer fast.
    test::TempDir::PreferMemoryBacked();
    static const test::TempDir folder;
    return folder;
}

void Write(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void FuzzStore(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return;
    const std::size_t indexLength =
        std::min<std::size_t>(std::size_t{bytes[0]} << 8 | bytes[1], bytes.size() - 2);
    const auto index = bytes.subspan(2, indexLength);
    const auto data = bytes.subspan(2 + indexLength);
    const std::string store = Folder() / "store";
    std::filesystem::create_directories(store);
    // The same entries serve the index of indexes and archive 3.
    Write(store + "/content_cache.idx255", index);
    Write(store + "/content_cache.idx3", index);
    Write(store + "/content_cache.dat2", data);

    DornRequestStack completions;
    DornLocalCache cache(completions);
    if (cache.open(FilePath(store.c_str())) == 0 && cache.openArchiveIndex(3) == 0) {
        const std::uint32_t entries =
            static_cast<std::uint32_t>(index.size() / DornLocalCache::IndexEntryBytes);
        for (std::uint32_t group = 0; group <= entries && group < 4; ++group) {
            for (const std::int32_t archive : {DornLocalCache::IndexArchive, 3}) {
                DornRequest record;
                record.archive = archive;
                record.group = static_cast<std::int32_t>(group);
                (void)cache.readNow(record);
            }
        }
    }
    cache.stop();
    static_cast<void>(completions.takeAll());
    std::error_code ignored;
    std::filesystem::remove_all(store, ignored);
}

void FuzzWindow(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 16) return;
    const auto steering = bytes.first(16);
    const auto content = bytes.subspan(16);
    const std::string path = Folder() / "window";
    Write(path, content);
    {
        BufferedFile file;
        // A whole-file window, or blocks of 1 to 64 bytes, 1 to 4 of them.
        const std::uint32_t blockSize = 1 + steering[0] % 64;
        const std::uint32_t blockCount = steering[1] % 5;
        if (file.open(FilePath(path.c_str()), BufferedFile::Access::ReadWrite, blockSize,
                      blockCount) != 0)
            return;
        std::vector<std::uint8_t> scratch(512, 0x5A);
        for (std::size_t i = 2; i + 1 < steering.size(); i += 2) {
            const std::uint64_t offset = std::uint64_t{steering[i]} * 3;
            const std::uint64_t length = steering[i + 1] % scratch.size();
            if (steering[i + 1] & 1) {
                (void)file.write(offset, scratch.data(), length);
            } else {
                (void)file.read(offset, scratch.data(), length);
            }
            if (steering[i] == 0xFF) (void)file.flush();
            if (steering[i] == 0xFE) file.dropWindow();
        }
        std::uint64_t length = 0;
        (void)file.length(length);
        (void)file.close();
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void FuzzChain(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return;
    const std::string path = Folder() / "chain";
    Write(path, bytes.subspan(8));
    {
        BufferedFile file;
        if (file.open(FilePath(path.c_str()), BufferedFile::Access::ReadOnly,
                      SectorFile::SectorBytes, 4) != 0)
            return;
        DornRequest record;
        record.archive = bytes[0];
        record.group = bytes[1] << 8 | bytes[2];
        record.size = std::uint32_t{bytes[3]} << 8 | bytes[4];
        record.sector = std::uint32_t{bytes[5]} << 16 | std::uint32_t{bytes[6]} << 8 | bytes[7];
        record.entryFound = true;
        record.data = SharedBuffer::create(record.size);
        record.data->setPosition(0);
        (void)SectorFile::readGroup(file, record);
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            FuzzStore(rest);
            break;
        case 1:
            FuzzWindow(rest);
            break;
        default:
            FuzzChain(rest);
            break;
    }
    return 0;
}
