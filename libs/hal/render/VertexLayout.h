#pragma once
// The vertex attributes of a draw with each attribute's byte offset in its
// stream, each stream's stride, and a hash by which layouts are compared.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hal/render/VertexAttributeDesc.h"

namespace mrth::render {

constexpr std::size_t MaxVertexStreams = 8;

class VertexLayout {
public:
    VertexLayout() = default;
    VertexLayout(const VertexLayout& other);
    VertexLayout& operator=(const VertexLayout& other);
    VertexLayout(VertexLayout&&) noexcept = default;
    VertexLayout& operator=(VertexLayout&&) noexcept = default;

    // Copies the attributes and lays them out. Attributes of one stream are
    // expected next to each other: a stream that comes back later in the
    // list starts again at offset 0. false (and an empty layout) when an
    // attribute names a stream outside 0..7.
    bool SetAttributes(const VertexAttributeDesc* attributes, std::size_t count);
    bool SetAttributes(std::span<const VertexAttributeDesc> attributes) {
        return SetAttributes(attributes.data(), attributes.size());
    }

    std::size_t Count() const { return m_count; }
    const VertexAttributeDesc& Attribute(std::size_t index) const { return m_attributes[index]; }
    std::uint32_t Offset(std::size_t index) const { return m_offsets[index]; }
    std::uint32_t Stride(std::size_t stream) const { return m_strides[stream]; }
    std::uint32_t StreamCount() const { return m_streamCount; }
    std::uint32_t Hash() const { return m_hash; }

private:
    void Clear();

    std::uint64_t m_count = 0;
    std::unique_ptr<VertexAttributeDesc[]> m_attributes;
    std::vector<std::uint32_t> m_offsets;
    std::array<std::uint32_t, MaxVertexStreams> m_strides{};
    std::uint32_t m_streamCount = 0;
    std::uint32_t m_hash = 0;
};

}  // namespace mrth::render
