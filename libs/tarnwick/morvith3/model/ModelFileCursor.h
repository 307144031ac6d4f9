#pragma once
// What the four model decoders share: the footer's fields, where sections
// start, and the read position in one section.
//
// A read position in one section of a model file. Every cursor of a file
// stops at the same limit (the start of the footer): a read that would pass
// it reads nothing, returns 0 and marks the cursor failed for good, so a
// decoder checks once per section instead of once per read.

#include <cstddef>
#include <cstdint>

namespace mrth::tarnwick {

// The two marker bytes that end the three newer formats.
inline constexpr std::size_t ModelMarkerBytes = 2;
// Per-face priorities follow when the footer's model priority holds this.
inline constexpr std::int32_t PerFacePriorities = 255;

class ModelFileCursor {
public:
    ModelFileCursor() = default;
    ModelFileCursor(const std::uint8_t* data, std::size_t position, std::size_t limit)
        : m_data(data), m_position(position), m_limit(limit) {}

    bool failed() const { return m_failed; }
    std::size_t position() const { return m_position; }

    std::int32_t u8() {
        if (m_position >= m_limit) return fail();
        return m_data[m_position++];
    }
    std::int32_t u16() {
        if (m_position + 2 > m_limit) return fail();
        const std::int32_t value = m_data[m_position] << 8 | m_data[m_position + 1];
        m_position += 2;
        return value;
    }
    std::int32_t s32() {
        if (m_position + 4 > m_limit) return fail();
        const std::uint32_t value =
            std::uint32_t{m_data[m_position]} << 24 | std::uint32_t{m_data[m_position + 1]} << 16 |
            std::uint32_t{m_data[m_position + 2]} << 8 | m_data[m_position + 3];
        m_position += 4;
        return static_cast<std::int32_t>(value);
    }
    // -64..63 in one byte below 128, else -16384..16383 in two.
    std::int32_t signedSmart() {
        if (m_position >= m_limit) return fail();
        if (m_data[m_position] < 128) return m_data[m_position++] - 64;
        return u16() - 0xC000;
    }

private:
    std::int32_t fail() {
        m_failed = true;
        return 0;
    }

    const std::uint8_t* m_data = nullptr;
    std::size_t m_position = 0;
    std::size_t m_limit = 0;
    bool m_failed = false;
};

// What the footer of any of the four formats says; each format reads the
// fields it has, the others stay clear.
struct ModelFooter {
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t textureTriangleCount = 0;
    bool renderTypes = false;  // render info in the oldest layouts
    std::int32_t priority = 0;
    bool alphas = false;
    bool faceLabels = false;
    bool textures = false;
    bool vertexLabels = false;
    bool skins = false;
    std::int32_t xLength = 0;
    std::int32_t yLength = 0;
    std::int32_t zLength = 0;
    std::int32_t faceDataLength = 0;
    std::int32_t textureCoordLength = 0;
    std::int32_t labelSkinLength = 0;

    bool perFacePriorities() const { return priority == PerFacePriorities; }

    // The fields every footer starts with: the counts, the render flag, the
    // model priority, and the alpha and face-label flags. A flag is set only
    // by a byte of 1.
    static ModelFooter readCommonStart(ModelFileCursor& in) {
        ModelFooter footer;
        footer.vertexCount = in.u16();
        footer.faceCount = in.u16();
        footer.textureTriangleCount = in.u8();
        footer.renderTypes = in.u8() == 1;
        footer.priority = in.u8();
        footer.alphas = in.u8() == 1;
        footer.faceLabels = in.u8() == 1;
        return footer;
    }
};

// Where the vertex sections of a file start.
struct ModelVertexSections {
    std::size_t flags = 0;
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t z = 0;
    std::size_t labelsAndSkins = 0;
};

// Places the sections of a model file one after another from its first
// byte, in the order the format lists them; fits() tells whether all of them
// end before the footer.
class ModelSectionPlan {
public:
    explicit ModelSectionPlan(std::size_t footerStart) : m_footerStart(footerStart) {}

    // The start of the next section of length bytes.
    std::size_t take(std::uint64_t length) {
        const std::uint64_t start = m_next;
        m_next += length;
        return static_cast<std::size_t>(start < m_footerStart ? start : m_footerStart);
    }
    std::uint64_t next() const { return m_next; }
    bool fits() const { return m_next <= m_footerStart; }

private:
    std::uint64_t m_footerStart;
    std::uint64_t m_next = 0;
};

}  // namespace mrth::tarnwick
