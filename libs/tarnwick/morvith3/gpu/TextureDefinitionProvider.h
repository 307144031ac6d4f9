#pragma once
// Converts the textures archive's texture records into material definition
// records once, and decodes them on request. One process-wide instance;
// the loading stages fill it through the renderer's recording side.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/gpu/TextureDefinition.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class Archive;

class TextureDefinitionProvider {
public:
    // What a converted record holds: enough for every field it writes.
    static constexpr std::uint64_t ConvertedCapacity = 24;

    TextureDefinitionProvider() = default;
    virtual ~TextureDefinitionProvider() = default;
    TextureDefinitionProvider(const TextureDefinitionProvider&) = delete;
    TextureDefinitionProvider& operator=(const TextureDefinitionProvider&) = delete;

    static TextureDefinitionProvider& Shared();

    virtual bool isReady() const { return m_ready; }
    virtual std::int32_t count() const { return static_cast<std::int32_t>(m_definitions.size()); }
    // False before the provider is ready, for an id outside it or without a
    // record, and for a record that does not decode.
    virtual bool decode(TextureDefinition& out, std::int32_t id) const;

    // Converts every texture record of group 0 not converted yet; sets the
    // ready flag once none is pending. Does nothing once ready or before
    // the archive's index is there.
    void loadAll(Archive& textures);

    // The converted record of an id (null when there is none).
    const Buffer* record(std::int32_t id) const;

private:
    bool m_ready = false;
    std::vector<std::unique_ptr<Buffer>> m_definitions;
};

}  // namespace mrth::tarnwick
