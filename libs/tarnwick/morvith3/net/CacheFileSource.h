#pragma once
// A cache file that a lazy loader asks for on each use until it is there:
// the cache answers without blocking and may need later ticks to fetch it.

#include <memory>

namespace mrth::tarnwick {

class Buffer;

class CacheFileSource {
public:
    virtual ~CacheFileSource() = default;
    // True with the file (positioned at its first byte); false while it is
    // still on its way or does not exist.
    [[nodiscard]] virtual bool fetch(std::shared_ptr<Buffer>& file) = 0;
};

}  // namespace mrth::tarnwick
