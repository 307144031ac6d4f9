#pragma once
// File 0 of a group found by name in an archive, for loaders that ask again
// on later ticks (the chat codec's lazy table).

#include <memory>
#include <string>

#include "tarnwick/morvith3/net/CacheFileSource.h"

namespace mrth::tarnwick {

class Archive;

class NamedGroupFileSource final : public CacheFileSource {
public:
    // The archive must outlive the source.
    NamedGroupFileSource(Archive& archive, std::string groupName)
        : m_archive(archive), m_groupName(std::move(groupName)) {}

    // Ready from the archive; a name the index does not hold (yet) or a
    // group still on its way answers false.
    bool fetch(std::shared_ptr<Buffer>& file) override;

private:
    Archive& m_archive;
    std::string m_groupName;
};

}  // namespace mrth::tarnwick
