/*
 * Builds a vertex attribute descriptor and derives its hash from the other fields once they are
 * all set. Code that changes a field later has to store ComputeHash again, as the stored value
 * does not follow by itself.
 */
#include "hal/render/VertexAttributeDesc.h"

#include <utility>

namespace mrth::render {

VertexAttributeDesc VertexAttributeDesc::Make(std::int32_t stream, std::string name,
                                              std::uint32_t format, bool normalised,
                                              std::uint32_t usage, std::int32_t usageIndex) {
    VertexAttributeDesc desc;
    desc.stream = stream;
    desc.name = std::move(name);
    desc.format = format;
    desc.normalised = normalised;
    desc.usage = usage;
    desc.usageIndex = usageIndex;
    desc.hash = desc.ComputeHash();
    return desc;
}

std::uint32_t VertexAttributeDesc::ComputeHash() const {
    std::uint32_t h = 0;
    // The cast keeps bytes above 127 from sign-extending, so the hash is the same whether plain
    // char is signed or not.
    for (const char c : name) h = HashCombine(h, static_cast<unsigned char>(c));
    h = HashCombine(h, static_cast<std::uint32_t>(stream));
    h = HashCombine(h, format);
    h = HashCombine(h, normalised ? 1u : 0u);
    h = HashCombine(h, usage);
    h = HashCombine(h, static_cast<std::uint32_t>(usageIndex));
    return h;
}

}  // namespace mrth::render
