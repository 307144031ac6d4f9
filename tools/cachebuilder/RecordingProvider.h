#pragma once
// A fake ArchiveProvider for tests: it records every call, answers progress
// questions with set values, and can hold groups "locally" so that an urgent
// request delivers them to the archive at once (Ready), as a provider with a
// disk store does.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/cache/ArchiveProvider.h"

namespace mrth::tarnwick {
class Archive;
class Buffer;
}  // namespace mrth::tarnwick

namespace mrth::test {

class RecordingProvider final : public tarnwick::ArchiveProvider {
public:
    struct Request {
        std::int32_t archive = 0;
        std::int32_t group = 0;
        tarnwick::ProviderRequest request;
    };

    void update() override {}
    // Opening is not recorded: tests build their archives over this provider.
    std::shared_ptr<tarnwick::Archive> openArchive(std::int32_t archiveId,
                                                   const tarnwick::ArchiveOptions& options,
                                                   std::int32_t& errorCode) override;
    void shutdown() override {}
    const tarnwick::CacheResult& requestGroup(std::int32_t archiveId, std::int32_t groupId,
                                              const tarnwick::ProviderRequest& request) override;
    bool prioritise(std::int32_t archiveId, std::int32_t groupId) override;
    std::int32_t groupPercent(std::int32_t archiveId, std::int32_t groupId) override;
    std::int32_t reserved() override { return -1; }
    std::int32_t indexPercent(std::int32_t archiveId) override;
    const tarnwick::CacheResult& readLocal(std::int32_t archiveId, std::int32_t groupId,
                                           const tarnwick::ProviderRequest& request) override;

    // Archives that local groups are delivered to (not owned).
    void attach(tarnwick::Archive& archive);
    // A group container held locally; urgent requests deliver a fresh copy.
    void storeLocally(std::int32_t archiveId, std::int32_t groupId,
                      std::vector<std::uint8_t> container);
    void forget(std::int32_t archiveId, std::int32_t groupId);
    // Delivers a locally held group now, as a finished download would.
    bool deliver(std::int32_t archiveId, std::int32_t groupId);

    std::vector<Request> requests;
    std::vector<std::pair<std::int32_t, std::int32_t>> prioritised;
    std::int32_t groupPercentAnswer = 0;
    std::int32_t indexPercentAnswer = 0;

private:
    std::map<std::int32_t, tarnwick::Archive*> m_archives;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> m_local;
};

// A buffer holding a copy of bytes, position 0, for handing to an archive.
[[nodiscard]] std::shared_ptr<tarnwick::Buffer> MakeBuffer(const std::vector<std::uint8_t>& bytes);

}  // namespace mrth::test
