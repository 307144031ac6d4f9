#pragma once
// The title's backdrop: the cleared canvas with the two background halves
// and the logo over them. It is composed once into a canvas of its own and
// copied into each frame while its images, place and the canvas stay the
// same, which gives the pixels drawing it anew gives; the opening, drawn
// under its widening clip, draws it each frame instead. Logic thread.

#include <cstdint>
#include <memory>

#include "core/SharedArray.h"

namespace mrth::tarnwick {

class IndexedSprite;
class PixToolkit;
class SoftwarePixToolkit;
class Sprite;

class TitleBackdrop {
public:
    TitleBackdrop();
    ~TitleBackdrop();
    TitleBackdrop(const TitleBackdrop&) = delete;
    TitleBackdrop& operator=(const TitleBackdrop&) = delete;

    // Clears the toolkit's canvas and draws the backdrop at left (the
    // title's left edge): from the composed copy when the toolkit is a
    // software canvas whose clip is the whole canvas, else drawn under
    // that clip.
    void draw(PixToolkit& toolkit, const std::shared_ptr<Sprite>& background,
              const std::shared_ptr<Sprite>& mirrored, const std::shared_ptr<IndexedSprite>& logo,
              std::int32_t left);
    // Forgets the composed copy (the images were let go).
    void reset();

    // Times the backdrop was composed (tests).
    std::uint64_t compositions() const { return m_compositions; }

private:
    // Held, so that no other image takes an address the key compares.
    struct Key {
        std::shared_ptr<Sprite> background;
        std::shared_ptr<Sprite> mirrored;
        std::shared_ptr<IndexedSprite> logo;
        std::int32_t left = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // The same calls, into any toolkit under its clip.
    static void drawLayers(PixToolkit& toolkit, const Sprite& background, const Sprite* mirrored,
                           const IndexedSprite* logo, std::int32_t left);

    Key m_key;
    bool m_composed = false;
    SharedArray<std::uint32_t> m_pixels;
    std::unique_ptr<SoftwarePixToolkit> m_toolkit;
    std::uint64_t m_compositions = 0;
};

}  // namespace mrth::tarnwick
