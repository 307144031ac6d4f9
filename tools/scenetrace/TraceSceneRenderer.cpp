/*
 * Records a scene draw as lines of text instead of pixels, one line for each call handled here, in
 * the order the calls arrive. Floors and tile outlines are written by the renderer itself and
 * models by its nested Models, which is handed the same line list, so the two kinds interleave
 * just as they were drawn. text() joins the list at the end. The wording of a line is compared
 * with a stored trace, so changing a format here changes the golden file too.
 */
#include "scenetrace/TraceSceneRenderer.h"

#include <cstdio>

#include "scenetrace/TraceRenderable.h"

namespace mrth::test {
namespace {

// "KIND P A B SXxSY w=W c=C a=A [all]".
std::string areaLine(const char* kind, std::int32_t plane, std::int32_t a, std::int32_t b,
                     std::int32_t sizeX, std::int32_t sizeY,
                     const tarnwick::SceneRenderer::Highlight& h) {
    // Eight integers of at most 11 characters, the short kind and the fixed text come to less than
    // 160, so the line is not cut.
    char text[160];
    // Plane 0, position (10, 10), size 1 x 1, width 1, colour 600 and no fill give "tiles 0 10 10
    // 1x1 w=1 c=600 a=0", with " all" added when allEdges is set.
    std::snprintf(text, sizeof text, "%s %d %d %d %dx%d w=%d c=%d a=%d%s", kind, plane, a, b, sizeX,
                  sizeY, h.width, h.colour, h.fillAlpha, h.allEdges ? " all" : "");
    return text;
}

}  // namespace

TraceSceneRenderer::TraceSceneRenderer()
    : m_rasteriser(512, 334), m_models(m_rasteriser, m_lines) {}

// Every line ends in a newline, the last one included, and an empty record gives an empty string.
// The list is left as it is, so drawing again with the same renderer appends to it.
std::string TraceSceneRenderer::text() const {
    std::string all;
    for (const std::string& line : m_lines) {
        all += line;
        all += '\n';
    }
    return all;
}

// The unnamed arguments are left out of the line, so a change in them alone does not show in the
// trace.
void TraceSceneRenderer::drawTilePaint(tarnwick::Scene&, std::int32_t plane, std::int32_t,
                                       std::int32_t, std::int32_t, std::int32_t, std::int32_t tileX,
                                       std::int32_t tileY, std::int32_t texture,
                                       std::int32_t colour0, std::int32_t colour1,
                                       std::int32_t colour2, std::int32_t colour3, std::int32_t) {
    char text[160];
    std::snprintf(text, sizeof text, "paint %d %d %d tex=%d c=%d,%d,%d,%d", plane, tileX, tileY,
                  texture, colour0, colour1, colour2, colour3);
    m_lines.emplace_back(text);
}

void TraceSceneRenderer::drawTileModel(tarnwick::Scene&, const tarnwick::TileModel&,
                                       std::int32_t plane, std::int32_t, std::int32_t, std::int32_t,
                                       std::int32_t, std::int32_t tileX, std::int32_t tileY) {
    m_lines.push_back("shape " + std::to_string(plane) + " " + std::to_string(tileX) + " " +
                      std::to_string(tileY));
}

void TraceSceneRenderer::outlineTiles(tarnwick::Scene&, std::int32_t plane, const CameraAngles&,
                                      std::int32_t tileX, std::int32_t tileY, std::int32_t sizeX,
                                      std::int32_t sizeY, const Highlight& highlight) {
    m_lines.push_back(areaLine("tiles", plane, tileX, tileY, sizeX, sizeY, highlight));
}

// Same format as outlineTiles, but the two position numbers are fine coordinates, not tiles; the
// leading word tells a reader which.
void TraceSceneRenderer::outlineAround(tarnwick::Scene&, std::int32_t plane, const CameraAngles&,
                                       std::int32_t fineX, std::int32_t fineY, std::int32_t sizeX,
                                       std::int32_t sizeY, const Highlight& highlight) {
    m_lines.push_back(areaLine("around", plane, fineX, fineY, sizeX, sizeY, highlight));
}

void TraceSceneRenderer::Models::drawRenderable(tarnwick::Renderable& renderable,
                                                std::int32_t orientation, std::int32_t,
                                                std::int32_t, std::int32_t, std::int32_t,
                                                std::int32_t x, std::int32_t y, std::int32_t z,
                                                tarnwick::SceneTagValue tag, std::int32_t,
                                                const void* highlight, bool outlineOnly) {
    // A renderable of another type is still recorded, with "?" for its name, so its place in the
    // order is not lost.
    const auto* named = dynamic_cast<const TraceRenderable*>(&renderable);
    char text[192];
    std::snprintf(text, sizeof text, "model %s o=%d at %d,%d,%d tag=%llx",
                  named ? named->name().c_str() : "?", orientation, x, y, z,
                  static_cast<unsigned long long>(tag));
    std::string line = text;
    if (highlight) {
        // The pointer arrives untyped, so a caller must pass either null or a ModelOutline.
        const auto& outline = *static_cast<const tarnwick::ModelOutline*>(highlight);
        // An outline with neither width nor fill adds nothing, and the line reads as if no
        // highlight had been passed; width 2 with fill 0 adds " w=2 a=0".
        if (outline.width != 0 || outline.fillAlpha != 0) {
            std::snprintf(text, sizeof text, " w=%d a=%d", outline.width, outline.fillAlpha);
            line += text;
        }
    }
    if (outlineOnly) line += " only";
    m_lines->push_back(std::move(line));
}

}  // namespace mrth::test
