// Hostile replies through the cache worker thread, as its network task
// would send them: the input is a run of replies, each a 16-bit length and
// its bytes. Master indexes are checked with the test key (the fuzz build
// takes every signature, so an accepted one opens the disk store).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/fuzz/FuzzInput.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestRsaKey.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

// A worker without a task: the jobs it would post are dropped.
class SilentWorker final : public DornWorkerThread {
public:
    explicit SilentWorker(DornWorkerSettings settings)
        : DornWorkerThread("worker-store", "127.0.0.1:1", "", GameProfile{"test", 3, "en"}, {},
                           Archives(), "", std::move(settings)) {}

private:
    static std::vector<ArchiveDescriptor> Archives() {
        std::vector<ArchiveDescriptor> archives(4);
        for (std::uint32_t i = 0; i < archives.size(); ++i) {
            archives[i].archive = i;
            archives[i].kind = static_cast<std::int32_t>(i);
            archives[i].storeForm = static_cast<std::uint8_t>(1 + i % 2);
            archives[i].http = i == 3;
        }
        return archives;
    }
    void postJob(std::shared_ptr<Buffer>) override {}
};

const test::TempDir& StoreFolder() {
    // The store syncs what it writes: a memory-backed folder keeps the fuzzer fast.
    test::TempDir::PreferMemoryBacked();
    static const test::TempDir folder;
    return folder;
}

void FuzzReplies(std::span<const std::uint8_t> bytes) {
    {
        DornWorkerSettings settings;
        settings.masterKeyExponent = test::TestRsaExponent;
        settings.masterKeyModulus = test::TestRsaModulus;
        settings.cacheFolder = FilePath(StoreFolder().Path().c_str());
        settings.instanceSlot = 0;
        settings.startTask = false;
        settings.limits = fuzz::Limits();
        SilentWorker worker(std::move(settings));
        while (bytes.size() >= 2) {
            const std::size_t length =
                std::min<std::size_t>(std::size_t{bytes[0]} << 8 | bytes[1], bytes.size() - 2);
            const auto reply = fuzz::Copy(bytes.subspan(2, length));
            worker.handleReply(*reply);
            bytes = bytes.subspan(2 + length);
        }
        worker.update();
        worker.stopStore();
    }
    // Nothing of one input may be read by the next.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(StoreFolder().Path()) / "worker-store",
                                ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReplies(std::span<const std::uint8_t>(data, size));
    return 0;
}
