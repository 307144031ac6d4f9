/*
 * Packs a list of vertex attributes into per-stream offsets and strides and sums them up in one
 * hash. SetAttributes checks every stream number first, then lays the attributes out in list order
 * and hashes the result; copies take the finished values over without computing them again.
 */
#include "hal/render/VertexLayout.h"

#include "hal/render/Formats.h"

namespace mrth::render {

VertexLayout::VertexLayout(const VertexLayout& other) {
    *this = other;
}

VertexLayout& VertexLayout::operator=(const VertexLayout& other) {
    if (this == &other) return *this;
    // An allocation of the right length is reused; the loop below then assigns over its elements.
    if (m_count != other.m_count) {
        m_attributes =
            other.m_count != 0 ? std::make_unique<VertexAttributeDesc[]>(other.m_count) : nullptr;
    }
    for (std::size_t i = 0; i < other.m_count; ++i) m_attributes[i] = other.m_attributes[i];
    m_count = other.m_count;
    m_offsets = other.m_offsets;
    m_strides = other.m_strides;
    m_streamCount = other.m_streamCount;
    m_hash = other.m_hash;
    return *this;
}

void VertexLayout::Clear() {
    m_count = 0;
    m_attributes.reset();
    m_offsets.clear();
    m_strides.fill(0);
    m_streamCount = 0;
    m_hash = 0;
}

bool VertexLayout::SetAttributes(const VertexAttributeDesc* attributes, std::size_t count) {
    // Runs before anything is written, so a bad stream number never indexes m_strides.
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t stream = attributes[i].stream;
        if (stream < 0 || stream >= static_cast<std::int32_t>(MaxVertexStreams)) {
            Clear();
            return false;
        }
    }
    if (count != m_count) {
        m_attributes = count != 0 ? std::make_unique<VertexAttributeDesc[]>(count) : nullptr;
        m_count = count;
    }
    m_offsets.resize(count);
    m_streamCount = 0;
    // Every stride starts at 0, so the hash never reads a stride left from
    // an earlier layout.
    m_strides.fill(0);

    std::int32_t previousStream = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const VertexAttributeDesc& attribute = attributes[i];
        m_attributes[i] = attribute;
        const auto stream = static_cast<std::size_t>(attribute.stream);
        // Two stream 0 attributes of 12 and 8 bytes, then a 4-byte one on stream 1, get offsets 0,
        // 12 and 0, strides 20 and 4, and a stream count of 2.
        if (attribute.stream != previousStream) {
            m_strides[stream] = 0;
            ++m_streamCount;
            previousStream = attribute.stream;
        }
        m_offsets[i] = m_strides[stream];
        m_strides[stream] += GetVertexFormatInfo(attribute.format).bytes;
    }

    std::uint32_t h = static_cast<std::uint32_t>(count) + 0x9E3779B9u;
    // Uses the hash stored in each descriptor, so descriptors have to come from Make.
    for (std::size_t i = 0; i < count; ++i) h = HashCombine(h, m_attributes[i].hash);
    for (std::size_t i = 0; i < count; ++i) h = HashCombine(h, m_offsets[i]);
    h = HashCombine(h, m_streamCount);
    // The count is of runs, not distinct streams: nine attributes alternating between streams 0
    // and 1 give 9, and the cap keeps the index inside the array.
    const std::size_t hashedStrides =
        m_streamCount < MaxVertexStreams ? m_streamCount : MaxVertexStreams;
    for (std::size_t s = 0; s < hashedStrides; ++s) h = HashCombine(h, m_strides[s]);
    m_hash = h;
    return true;
}

}  // namespace mrth::render
