#pragma once
// The rasteriser's process-wide lookup tables: sine and cosine in 16.16 for
// angles of 2048 units a turn, the reciprocals used when clipping against
// the near plane, and the palette that turns a 16-bit HSL colour (hue bits
// 10-15, saturation 7-9, lightness 0-6) into ARGB. They belong to no
// rasteriser instance and live for the whole process.
//
// Logic thread: the loader fills the tables once and the palette is rebuilt
// whenever the brightness changes. Unlocked: a reader during a rebuild sees
// old and new entries mixed.
//
// The sine and cosine tables are TrigTables' (TrigTables.h): the model code
// below this library reads the same arrays, and they are filled on first use.
//
// An instance is a 3D raster view: projection (zoom, centre), viewport and
// clip rectangle inside a target image, far distance and the current alpha,
// and the four triangle operations an implementation fills. One thread uses
// an instance at a time; callers set alpha and needs clipping before each
// triangle.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {

class TextureProvider;

class Rasteriser3D {
public:
    static constexpr std::int32_t InitialZoom = 512;
    static constexpr std::int32_t DrawDistanceUnitsPerTile = 140;
    // Nothing nearer the camera is drawn unclipped.
    static constexpr std::int32_t NearPlaneDepth = 50;

    Rasteriser3D() = default;
    virtual ~Rasteriser3D() = default;
    Rasteriser3D(const Rasteriser3D&) = delete;
    Rasteriser3D& operator=(const Rasteriser3D&) = delete;

    // Slots 1-5.
    virtual void setZoom(std::int32_t zoom, std::int32_t secondValue);
    virtual void setViewport(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);
    virtual void resetCentre();
    // A position in target pixels.
    virtual void setCentre(std::int32_t x, std::int32_t y);
    virtual void setDrawDistance(std::int32_t tiles);
    // Slots 6-10. Coordinates are viewport pixels: the three y values first,
    // then the three x values.
    virtual void beginFrame() = 0;
    // Three 16-bit HSL colours, one per vertex.
    virtual void fillGouraudTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                     std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                     std::int32_t hsl1, std::int32_t hsl2, std::int32_t hsl3) = 0;
    // One ARGB colour.
    virtual void fillFlatTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                  std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                  std::uint32_t colour) = 0;
    // Shades 0..127 per vertex, the camera-space texture points P, M, N as
    // Px, Mx, Nx, Py, My, Ny, Pz, Mz, Nz, then the texture id.
    virtual void fillTexturedTriangle(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                      std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                      std::int32_t shade1, std::int32_t shade2, std::int32_t shade3,
                                      std::int32_t px, std::int32_t mx, std::int32_t nx,
                                      std::int32_t py, std::int32_t my, std::int32_t ny,
                                      std::int32_t pz, std::int32_t mz, std::int32_t nz,
                                      std::int32_t texture) = 0;
    virtual void fillTexturedTriangleLinear(std::int32_t y1, std::int32_t y2, std::int32_t y3,
                                            std::int32_t x1, std::int32_t x2, std::int32_t x3,
                                            std::int32_t shade1, std::int32_t shade2,
                                            std::int32_t shade3, std::int32_t px, std::int32_t mx,
                                            std::int32_t nx, std::int32_t py, std::int32_t my,
                                            std::int32_t ny, std::int32_t pz, std::int32_t mz,
                                            std::int32_t nz, std::int32_t texture) = 0;

    // Clip rectangle in target pixels, kept inside the target.
    void setClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The viewport becomes the clip rectangle.
    void applyClip();
    [[nodiscard]] std::int32_t getZoom() const { return m_zoom; }
    // Puts back a scale saved with getZoom; nothing is forwarded.
    void restoreZoom(std::int32_t zoom) { m_zoom = zoom; }
    // Per-pixel gouraud colours from now on.
    void clearBlockColours() { m_blockColours = false; }
    // Needs clipping = an x left of 0 or right of the viewport width.
    void checkClipping(std::int32_t x1, std::int32_t x2, std::int32_t x3);
    // An opaque triangle of target pixels, after applyClip: the points are
    // taken relative to the clip's corner.
    void fillClippedTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::int32_t x2, std::int32_t y2, std::uint32_t rgb);
    // The picking pass's ray (PickRay::current) through the picking mouse,
    // for a camera of these pitch and yaw sines and cosines; worked out once
    // a pass. False, and no ray, at zoom 0 or less.
    bool computePickRay(std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                        std::int32_t cosYaw) const;

    // The process-wide texture provider of the textured fillers. Set by the
    // loader before any textured triangle; replacing it releases the old one.
    static void setTextureProvider(std::shared_ptr<TextureProvider> provider);
    [[nodiscard]] static const std::shared_ptr<TextureProvider>& getTextureProvider();

    // State; callers set alpha and needs clipping per triangle.
    bool m_needsClipping = false;
    bool m_textureOpaque = false;
    bool m_lowDetail = false;
    bool m_blockColours = true;
    // 0 and 1 opaque, 2..255 blended, 254 on flat triangles shifts the
    // pixels left, 256 and above draw nothing.
    std::int32_t m_alpha = 0;
    std::int32_t m_zoom = InitialZoom;
    std::int32_t m_centreX = 0;
    std::int32_t m_centreY = 0;
    std::int32_t m_viewportWidth = 0;
    std::int32_t m_viewportHeight = 0;
    std::int32_t m_leftBound = 0;
    std::int32_t m_rightBound = 0;
    std::int32_t m_topBound = 0;
    std::int32_t m_bottomBound = 0;
    // Entry y: index in the target of the viewport's leftmost pixel on
    // viewport row y. Grown to a power of two, never shrunk.
    std::vector<std::int32_t> m_rowOffsets;
    // What the row offsets were last filled for: an interface sets the same
    // clip once a component, and the rows need filling only when it moves.
    std::array<std::int32_t, 4> m_rowOffsetsFor{-1, -1, -1, -1};  // left, top, rows, target width
    std::int32_t m_clipTop = 0;
    std::int32_t m_clipBottom = 0;
    std::int32_t m_clipLeft = 0;
    std::int32_t m_clipRight = 0;
    std::int32_t m_targetWidth = 0;
    std::int32_t m_targetHeight = 0;
    std::int32_t m_farDistance = 0;

    // Process-wide tables.
    static constexpr std::size_t ReciprocalTableEntries = 2048;

    // Fills the reciprocal table (all 0 before) and, when nothing has read
    // them yet, the sine and cosine tables.
    static void initTables();
    static const std::int32_t* getSineTable() { return sineTable(); }
    static const std::int32_t* getCosineTable() { return cosineTable(); }
    static const std::int32_t* getReciprocalTable();
    // 65536 ARGB entries indexed by HSL colour; all 0 until the first
    // setBrightness, then alpha 0xFF throughout.
    static const std::uint32_t* getHslPalette();

    static void setBrightness(double exponent);
    // Rebuilds all 65536 entries with the exponent jittered by up to
    // +-0.015, which takes one step of the shared 30-bit generator.
    static void buildHslPalette(double exponent);
    // The colour of one HSL index before the brightness curve: alpha 0xFF.
    [[nodiscard]] static std::uint32_t hslToArgb(std::uint16_t hsl);
    // Each of red, green and blue c becomes trunc(pow(c / 256, exponent) x
    // 256); alpha is kept. Exponents below 1 brighten.
    [[nodiscard]] static std::uint32_t adjustRgb(std::uint32_t argb, double exponent);
};

}  // namespace mrth::tarnwick
