/*
 * Fills the widget layers of a title screen and the timeline events that animate them. fillLayers
 * runs four fill methods, one per layer: the root layer holds containers that show the emblem,
 * ring and bar layers, and those run on timings of their own. Layers affect one another through
 * labels, as when the emblem's timeline plays "showspin" and the root answers by showing the ring.
 * Inside a layer, the image indices given to sprites are positions in the list passed to
 * LoadImages, and slot numbers must fit the size set by resizeSlots.
 */
#include "tarnwick/morvith3/login/TitleWidgetScreen.h"

#include <algorithm>
#include <array>

#include "tarnwick/morvith3/login/TitleArt.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t ArgbWhite = 0xFFFFFFFFu;
constexpr std::uint32_t ArgbBlack = 0xFF000000u;
constexpr std::int32_t Centred = 1;

struct Stroke {
    std::size_t slot;
    std::uint32_t image;
    std::int32_t x;
    std::int32_t y;
    std::int32_t mirror;
};

// Fixed strokes of the outline; the slots between follow straight lines
// from one to the next (the middle two points only shape the path).
constexpr std::array<Stroke, 9> StrokeAnchors{{
    {1, 1, 190, 17, 0},
    {2, 1, 174, 49, 0},
    {8, 0, 79, 233, 0},
    {9, 2, 51, 231, 0},
    {17, 4, 78, 40, 0},
    {34, 0, 140, 140, 0},
    {52, 3, 187, 242, 1},
    {60, 2, 250, 130, 1},
    {67, 4, 222, 14, 1},
}};
// Anchors used whole, with their own image. Slots 34 and 60 are left out, so they take their
// position from the anchor but their image from slot % 5: slot 34 draws image 4, not the 0 in its
// anchor.
constexpr std::array<std::size_t, 7> ListedStrokes{1, 2, 8, 9, 17, 52, 67};

// Widths and heights are indexed by image 0 to 4, so they must keep the order in which fillEmblem
// loads the stroke art.
constexpr std::array<std::int32_t, 5> StrokeWidths{25, 22, 30, 30, 32};
constexpr std::array<std::int32_t, 5> StrokeHeights{16, 32, 18, 18, 6};
// The outline's strokes stay inside this part of the layer.
constexpr std::int32_t StrokeLeft = 9;
// Right and bottom are the last column and row a stroke may cover, hence the + 1 where
// StrokeOfSlot clamps.
constexpr std::int32_t StrokeRight = 282;
constexpr std::int32_t StrokeTop = 14;
constexpr std::int32_t StrokeBottom = 269;

// Finds the pair of anchors around the slot and interpolates between them. Slot 5 lies 3 of 6
// steps from slot 2 (174, 49) to slot 8 (79, 233), which gives x = 174 - 47 = 127 and y = 49 + 92
// = 141, with image 0. The anchors must stay in rising slot order for this search to work.
Stroke StrokeOfSlot(std::size_t slot) {
    for (std::size_t a = 0; a + 1 < StrokeAnchors.size(); ++a) {
        const Stroke& from = StrokeAnchors[a];
        const Stroke& to = StrokeAnchors[a + 1];
        if (slot == from.slot &&
            std::find(ListedStrokes.begin(), ListedStrokes.end(), slot) != ListedStrokes.end())
            return from;
        if (slot < from.slot || slot >= to.slot) continue;
        // Signed values are needed here because x or y may fall from one anchor to the next; with
        // unsigned ones the product would wrap.
        const auto step = static_cast<std::int32_t>(slot - from.slot);
        const auto span = static_cast<std::int32_t>(to.slot - from.slot);
        Stroke s{slot, static_cast<std::uint32_t>(slot % 5), 0, 0, from.mirror};
        s.x = from.x + (to.x - from.x) * step / span;
        s.y = from.y + (to.y - from.y) * step / span;
        // The upper limit depends on the image: image 0 is 25 wide, so x may reach 283 - 25 = 258
        // and the stroke then covers columns 258 to 282.
        s.x = std::clamp(s.x, StrokeLeft, StrokeRight + 1 - StrokeWidths[s.image]);
        s.y = std::clamp(s.y, StrokeTop, StrokeBottom + 1 - StrokeHeights[s.image]);
        return s;
    }
    // Slot 67 ends here, because the loop takes the last anchor only as the far end of a pair.
    return StrokeAnchors.back();
}

// Ownership of the widget goes to the layer; the returned pointer is for aiming timeline events at
// the widget's current() properties.
SpriteWidget* PlaceSprite(WidgetLayer& layer, std::size_t slot, std::uint32_t image, std::int32_t x,
                          std::int32_t y, std::int32_t mirror, std::int32_t alpha, bool visible) {
    SpriteProperties p;
    p.image = image;
    p.x = x;
    p.y = y;
    p.mirror = mirror;
    p.alpha = alpha;
    p.visible = visible;
    return layer.place(slot, std::make_unique<SpriteWidget>(p));
}

TextWidget* PlaceText(WidgetLayer& layer, std::size_t slot, std::int32_t x, std::int32_t y,
                      bool visible) {
    TextProperties p{x, y, 400, 45, ArgbWhite, ArgbBlack, Centred, Centred, visible};
    return layer.place(slot, std::make_unique<TextWidget>(p));
}

RectWidget* PlaceRect(WidgetLayer& layer, std::size_t slot, RectProperties p) {
    return layer.place(slot, std::make_unique<RectWidget>(p));
}

// The position in the list becomes the image index, so reordering a list means changing the
// indices used by its layer. The result of a load is dropped and the loop goes on to the next
// item.
void LoadImages(WidgetLayer& layer, std::initializer_list<TitleArtItem> items) {
    layer.resizeImages(items.size());
    std::size_t index = 0;
    for (const TitleArtItem item : items) (void)layer.loadImage(index++, titleArt(item));
}

}  // namespace

// Spreads the strokes evenly over 900 ms: slot 1 gives 0, slot 34 gives 33 * 900 / 66 = 450 and
// slot 67 gives 900. Slot 0 is outside the range, as slot - 1 would wrap.
std::uint32_t TitleWidgetScreen::strokeTime(std::size_t slot) {
    return static_cast<std::uint32_t>((slot - 1) * 900 / (StrokeCount - 1));
}

void TitleWidgetScreen::fillLayers() {
    fillRoot(*layer(0));
    fillEmblem(*layer(1));
    fillRing(*layer(2));
    fillBar(*layer(3));
}

// The ring and the error sprite share the position 354, 280. Both start hidden, and "Error" hides
// the ring as it shows the sprite, so one takes the place of the other.
void TitleWidgetScreen::fillRoot(WidgetLayer& root) {
    root.setTiming(1, WidgetLayer::Hold, false);
    LoadImages(root, {TitleArtItem::ErrorPicture});
    root.resizeSlots(5);
    auto* emblem = root.place(
        0, std::make_unique<ContainerWidget>(ContainerProperties{layer(1), 224, 0, true}));
    auto* ring = root.place(
        1, std::make_unique<ContainerWidget>(ContainerProperties{layer(2), 354, 280, false}));
    SpriteWidget* error = PlaceSprite(root, 2, 0, 354, 280, 0, 255, false);
    auto* bar = root.place(
        3, std::make_unique<ContainerWidget>(ContainerProperties{layer(3), 134, 360, true}));
    TextWidget* message = PlaceText(root, 4, 190, 140, false);

    root.addLabelEvent("Error", TimelineEvent::show(emblem->current().visible, false));
    root.addLabelEvent("Error", TimelineEvent::show(ring->current().visible, false));
    root.addLabelEvent("Error", TimelineEvent::show(error->current().visible));
    root.addLabelEvent("Error", TimelineEvent::show(bar->current().visible, false));
    root.addLabelEvent("Error", TimelineEvent::show(message->current().visible));
    // Played by the emblem layer at 927, when its strokes are complete; until then the ring stays
    // hidden.
    root.addLabelEvent("showspin", TimelineEvent::show(ring->current().visible));
}

void TitleWidgetScreen::fillEmblem(WidgetLayer& emblem) {
    emblem.setTiming(3000, WidgetLayer::Hold, false);
    LoadImages(emblem, {TitleArtItem::Stroke0, TitleArtItem::Stroke1, TitleArtItem::Stroke2,
                        TitleArtItem::Stroke3, TitleArtItem::Stroke4, TitleArtItem::Emblem});
    emblem.resizeSlots(69);
    // Slot 0 is drawn beside the 67 numbered strokes and appears after them, at 913 against 900
    // for the last one.
    SpriteWidget* first = PlaceSprite(emblem, 0, 0, 200, 14, 3, 255, false);
    emblem.addEvent(913, TimelineEvent::show(first->current().visible));
    for (std::size_t slot = 1; slot <= StrokeCount; ++slot) {
        const Stroke s = StrokeOfSlot(slot);
        SpriteWidget* stroke = PlaceSprite(emblem, slot, s.image, s.x, s.y, s.mirror, 255, false);
        emblem.addEvent(strokeTime(slot), TimelineEvent::show(stroke->current().visible));
    }
    SpriteWidget* sign = PlaceSprite(emblem, 68, 5, 19, 17, 0, 255, false);
    emblem.addEvent(927, TimelineEvent::show(sign->current().visible));
    emblem.addEvent(927, TimelineEvent::play("showspin"));
    // The sign already has alpha 255 on the first pass, so this tween shows a change only on later
    // rounds, when it climbs back from 200.
    emblem.addEvent(954, TimelineEvent::tween(sign->current().alpha, 255, 1909));
    emblem.addEvent(1909, TimelineEvent::tween(sign->current().alpha, 200, 2863));
    // Closes the glow into a loop of 2863 - 954 = 1909 ms. It comes before the layer's 3000 end
    // and lands after the stroke events, so the drawing is not repeated.
    emblem.addEvent(2863, TimelineEvent::jump(954));
    emblem.addLabelEvent("Error", TimelineEvent::jump(954));
}

void TitleWidgetScreen::fillRing(WidgetLayer& ring) {
    ring.setTiming(2000, WidgetLayer::Loop, false);
    LoadImages(ring, {TitleArtItem::RingBase, TitleArtItem::RingHighlight1,
                      TitleArtItem::RingHighlight2, TitleArtItem::RingHighlight3});
    ring.resizeSlots(16);
    constexpr std::array<std::int32_t, 4> BaseMirrors{0, 1, 3, 2};
    for (std::size_t slot = 0; slot < 4; ++slot)
        PlaceSprite(ring, slot, 0, 0, 0, BaseMirrors[slot], 255, true);

    constexpr std::array<std::uint32_t, 12> Images{1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1};
    constexpr std::array<std::int32_t, 12> Mirrors{0, 0, 0, 1, 1, 1, 3, 3, 3, 2, 2, 2};
    // Steps of a twelfth of the 2000 ms turn. The entries go on to 2166 because k = 10 reads
    // T[13].
    constexpr std::array<std::uint32_t, 14> T{0,    166,  333,  500,  666,  833,  1000,
                                              1166, 1333, 1500, 1666, 1833, 2000, 2166};
    for (std::size_t k = 0; k < 12; ++k) {
        const bool last = k == 11;
        SpriteWidget* lit =
            PlaceSprite(ring, 4 + k, Images[k], 0, 0, Mirrors[k], last ? 255 : 0, true);
        std::int32_t& alpha = lit->current().alpha;
        // The last highlight is lit across the loop's seam: it rises from 1833 to 2000 and fades
        // from 166 to 333 of the next turn. It therefore starts at 255, and it needs its own
        // branch because T[k + 3] would be T[14], past the end of the array.
        if (last) {
            ring.addEvent(1833, TimelineEvent::tween(alpha, 255, 2000));
            ring.addEvent(166, TimelineEvent::tween(alpha, 0, 333));
        } else {
            // Each highlight rises for one step, stays lit for one and fades for one. For k = 0
            // that is 0 to 166, then 333 to 500, so k = 1 is fully lit just as k = 0 starts to
            // fade.
            ring.addEvent(T[k], TimelineEvent::tween(alpha, 255, T[k + 1]));
            ring.addEvent(T[k + 2], TimelineEvent::tween(alpha, 0, T[k + 3]));
        }
    }
}

void TitleWidgetScreen::fillBar(WidgetLayer& bar) {
    bar.setTiming(1000, WidgetLayer::Hold, true);
    bar.resizeSlots(4);
    RectWidget* fill = PlaceRect(bar, 0, RectProperties{2, 2, 10, 50, 0xFF800000u, 0, 255, true});
    // The fill grows from 10 to 500 wide over the layer's whole 1000 length, so a time on this
    // timeline stands for a share of the bar.
    bar.addEvent(0, TimelineEvent::tween(fill->current().width, 500, 1000));
    PlaceRect(bar, 1, RectProperties{1, 1, 500, 50, 0, 0xFFC0C0C0u, 255, true});
    PlaceRect(bar, 2, RectProperties{0, 0, 502, 52, 0, 0xFF000000u, 255, true});
    PlaceText(bar, 3, 50, 5, true);
}

std::shared_ptr<Font> TitleWidgetScreen::loadBuiltinFont() {
    return decodeFont(titleArt(TitleArtItem::FontGlyphs), titleArt(TitleArtItem::FontMetrics));
}

}  // namespace mrth::tarnwick
