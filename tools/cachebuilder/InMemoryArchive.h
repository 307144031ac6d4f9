#pragma once
// An archive in memory, for tests and benchmarks of its loaders: the index
// and group containers built from (group, file, data) entries, decoded by a
// real Archive over a RecordingProvider that holds every group locally, so
// the first request of a group delivers it at once (Ready). A held group
// answers Pending; a file the index does not list answers NotFound.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/cache/Archive.h"

namespace mrth::test {

class InMemoryArchive {
public:
    // With group names the index is named (the other groups get the empty
    // name).
    InMemoryArchive(const std::vector<ConfigFile>& files, std::int32_t archiveId,
                    const tarnwick::ArchiveOptions& options,
                    const std::map<std::int32_t, std::string>& groupNames = {});

    tarnwick::Archive& archive() { return *m_archive; }
    RecordingProvider& provider() { return m_provider; }
    // The group is no longer held locally: requests for it stay Pending
    // (unless it was delivered already).
    void hold(std::int32_t group) { m_provider.forget(m_archiveId, group); }
    // Held locally again: the next request delivers it.
    void release(std::int32_t group);

private:
    std::int32_t m_archiveId;
    RecordingProvider m_provider;
    std::map<std::int32_t, std::vector<std::uint8_t>> m_containers;
    std::unique_ptr<tarnwick::Archive> m_archive;
};

}  // namespace mrth::test
