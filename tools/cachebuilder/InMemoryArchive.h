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

// A group of an archive whose index names its groups and files.
struct InMemoryFile {
    std::int32_t id = 0;
    std::string name;
    std::vector<std::uint8_t> data;
};

struct InMemoryGroup {
    std::int32_t id = 0;
    std::string name;
    std::vector<InMemoryFile> files;
};

// Picks the constructor of a named index (brace lists of files would fit
// either one).
struct NamedIndex {};

class InMemoryArchive {
public:
    // With group names the index is named (the other groups get the empty
    // name).
    InMemoryArchive(const std::vector<ConfigFile>& files, std::int32_t archiveId,
                    const tarnwick::ArchiveOptions& options,
                    const std::map<std::int32_t, std::string>& groupNames = {});
    // A named index: every group and file by its name.
    InMemoryArchive(NamedIndex, const std::vector<InMemoryGroup>& groups, std::int32_t archiveId,
                    const tarnwick::ArchiveOptions& options);

    tarnwick::Archive& archive() { return *m_archive; }
    RecordingProvider& provider() { return m_provider; }
    // The group is no longer held locally: requests for it stay Pending
    // (unless it was delivered already).
    void hold(std::int32_t group) { m_provider.forget(m_archiveId, group); }
    // Held locally again: the next request delivers it.
    void release(std::int32_t group);

private:
    void build(const std::vector<InMemoryGroup>& groups, bool named,
               const tarnwick::ArchiveOptions& options);

    std::int32_t m_archiveId;
    RecordingProvider m_provider;
    std::map<std::int32_t, std::vector<std::uint8_t>> m_containers;
    std::unique_ptr<tarnwick::Archive> m_archive;
};

}  // namespace mrth::test
