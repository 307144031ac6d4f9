/*
 * Draws item icons off screen and caches them by object, amount, outline, shadow, text mode and
 * label. getObjIconSprite looks in the cache first, then has drawIcon choose the stack variant,
 * fetch its model and paint the layers. An object made from a template needs the icon of another
 * object, so drawIcon can lead back into getObjIconSprite; s_drawing records the open ids to end
 * such a chain. All levels draw through the one installed renderer, which makes the order of
 * binding matter.
 */
#include "tarnwick/morvith3/config/ItemIcons.h"

#include <algorithm>
#include <vector>

#include "tarnwick/morvith3/config/IconRenderer.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t IconCapacity = 200;
constexpr std::uint32_t IconBuckets = 211;
// Base icons of base icons: real data have one level.
constexpr std::size_t MostIconLevels = 4;
constexpr std::int32_t NotedBaseAmount = 10;
constexpr double NoCacheZoom = 1.5;
constexpr double DoubleOutlineZoom = 1.04;
// Wraps an angle into the 2048 table steps, negative ones too: 2050 gives 2 and -1 gives 2047.
constexpr std::int32_t TurnMask = 2047;
constexpr std::int32_t CentreX = 16;
constexpr std::int32_t CentreY = 16;
constexpr std::uint32_t Opaque = 0xFF000000u;
constexpr std::uint32_t OutlineBlack = 0xFF000000u;
constexpr std::uint32_t OutlineWhite = 0xFFFFFFFFu;
constexpr TextBox AmountBox{0, -1, ItemIconWidth, ItemIconHeight, 0xFFFF00, 1, 0, 0, 0};

// The object ids whose icons are being drawn, outermost first.
std::vector<std::int32_t> s_drawing;
std::shared_ptr<const Font> s_font;

// The object id takes the low 16 bits, the outline starts at bit 16 and the text mode at bit 24:
// id 5, outline 1, mode 2 give 0x02010005. The parts stay apart only for ids up to 65535 and
// outlines up to 255.
std::int32_t packedIconId(std::int32_t objectId, std::int32_t outline, std::int32_t textMode) {
    const std::uint32_t modes =
        static_cast<std::uint32_t>(outline) | static_cast<std::uint32_t>(textMode) << 8;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(objectId) | modes << 16);
}

// Decides the layer of the base icon: a placeholder's goes under the model, a bought one over it
// before the outline, a noted one over the finished outline and shadow.
enum class Base { None, Noted, Bought, Placeholder };

struct IconRequest {
    std::int32_t objectId;
    std::int32_t amount;
    std::int32_t outline;
    std::int32_t shadowColour;
    std::int32_t textMode;
    IconCaching caching;
    // Views the label inside the caller's cache key, which must stay unmoved while the icon is
    // drawn.
    std::string_view label;
};

// The template that applies first, and its base icon.
Base baseIconOf(const ObjType& obj, const IconRequest& request,
                std::shared_ptr<const Sprite>& base) {
    if (obj.m_notedTemplateId != -1) {
        // Bypass does more than skip the cache: it also makes cameraZoom set the object farther
        // back.
        base = getObjIconSprite(obj.m_notedId, NotedBaseAmount, 1, 0, 0, IconCaching::Bypass, {});
        return Base::Noted;
    }
    if (obj.m_boughtTemplateId != -1) {
        base = getObjIconSprite(obj.m_boughtId, request.amount, request.outline,
                                request.shadowColour, 0, IconCaching::Use, {});
        return Base::Bought;
    }
    if (obj.m_placeholderTemplateId != -1) {
        base = getObjIconSprite(obj.m_placeholderId, request.amount, 0, 0, 0, IconCaching::Use, {});
        return Base::Placeholder;
    }
    return Base::None;
}

std::int32_t cameraZoom(const ObjType& obj, const IconRequest& request) {
    // Tested before the outline, so a bypassing request gets 1.5 whatever its outline: a zoom of
    // 1000 becomes 1500, against 1040 for outline 2 alone.
    if (request.caching == IconCaching::Bypass)
        return static_cast<std::int32_t>(obj.m_zoom2d * NoCacheZoom);
    if (request.outline == 2) return static_cast<std::int32_t>(obj.m_zoom2d * DoubleOutlineZoom);
    return obj.m_zoom2d;
}

// The model seen from the icon's camera. The product is taken in 64 bits:
// a zoom from cache data times 65536 may not fit 32.
void drawObjectModel(IconRenderer& renderer, const ObjType& obj, const Model& model,
                     std::int32_t zoom) {
    const auto turn = static_cast<std::size_t>(obj.m_xan2d & TurnMask);
    // The shift takes the table's scale out again: zoom 2000 with an entry of 32768 gives 1000.
    const auto s = static_cast<std::int32_t>(std::int64_t{zoom} * renderer.sineTable()[turn] >> 16);
    const auto c =
        static_cast<std::int32_t>(std::int64_t{zoom} * renderer.cosineTable()[turn] >> 16);
    const std::int32_t height = modelOperations().calculateBoundsCylinder(model);
    renderer.drawModel(model, {0, obj.m_yan2d, obj.m_zan2d, obj.m_xan2d}, obj.m_offsetX2d,
                       height / 2 + obj.m_offsetY2d + s, obj.m_offsetY2d + c);
}

std::shared_ptr<Sprite> drawIcon(IconRenderer& renderer, const IconRequest& request) {
    const std::shared_ptr<const ObjType> obj =
        getObjType(request.objectId)->getStackVariant(request.amount);
    const std::shared_ptr<const Model> model = obj->getLitModel(1);
    if (!model) return nullptr;
    std::shared_ptr<const Sprite> base;
    // Has to come before bindTarget: drawing a base icon binds the renderer to that icon's sprite,
    // and the layers below would then land there.
    const Base kind = baseIconOf(*obj, request, base);
    // A base that cannot be drawn yet fails the whole icon, so no icon lacking its base reaches
    // the cache.
    if (kind != Base::None && !base) return nullptr;

    auto sprite = std::make_shared<Sprite>(ItemIconWidth, ItemIconHeight);
    renderer.bindTarget(*sprite);
    renderer.setProjectionCentre(CentreX, CentreY);
    if (kind == Base::Placeholder) renderer.drawSprite(*base, 0, 0);
    drawObjectModel(renderer, *obj, *model, cameraZoom(*obj, request));
    if (kind == Base::Bought) renderer.drawSprite(*base, 0, 0);
    if (request.outline >= 1) renderer.outline(*sprite, OutlineBlack);
    // The black ring is opaque by now, so the white one forms outside it.
    if (request.outline >= 2) renderer.outline(*sprite, OutlineWhite);
    // Zero means no shadow, so a black one needs a near-black value such as 1.
    if (request.shadowColour != 0)
        renderer.shadow(*sprite, static_cast<std::uint32_t>(request.shadowColour) | Opaque);
    renderer.bindTarget(*sprite);
    if (kind == Base::Noted) renderer.drawSprite(*base, 0, 0);
    // Without a font the icon keeps everything but its text.
    if (s_font && (request.textMode == 1 || request.textMode == 2)) {
        const std::string text =
            request.textMode == 1 ? formatStackAmount(request.amount) : std::string(request.label);
        renderer.drawLines(*s_font, text, AmountBox);
    }
    // Comes last so that the base icon and the text are flattened too.
    flattenIconAlpha(*sprite);
    return sprite;
}

}  // namespace

std::uint32_t ItemIconBucket::operator()(const ItemIconKey& key, std::uint32_t bucketCount) const {
    // The three numbers may wrap at 32 bits, which does no harm in a hash; equal keys still give
    // the same bucket.
    const std::uint32_t sum = static_cast<std::uint32_t>(key.packedId) +
                              static_cast<std::uint32_t>(key.amount) +
                              static_cast<std::uint32_t>(key.shadowColour);
    return static_cast<std::uint32_t>((std::uint64_t{sum} + fnv1Hash(key.label)) % bucketCount);
}

ItemIconCache& itemIconCache() {
    static ItemIconCache cache(IconCapacity, IconBuckets);
    return cache;
}

std::shared_ptr<const Sprite> getObjIconSprite(std::int32_t objectId, std::int32_t amount,
                                               std::int32_t outline, std::int32_t shadowColour,
                                               std::int32_t textMode, IconCaching caching,
                                               std::string_view label) {
    ItemIconKey key{packedIconId(objectId, outline, textMode), amount, shadowColour,
                    std::string(label)};
    ItemIconCache& cache = itemIconCache();
    if (caching == IconCaching::Use) {
        if (std::shared_ptr<const Sprite> found = cache.find(key)) return found;
    }
    IconRenderer* const renderer = iconRenderer();
    if (renderer == nullptr) return nullptr;
    // Cache data may note an object back to itself through its base.
    const bool drawing = std::find(s_drawing.begin(), s_drawing.end(), objectId) != s_drawing.end();
    // Ends the chain when an object leads back to itself or the levels run out; the null makes
    // each icon waiting on it fail as well.
    if (drawing || s_drawing.size() >= MostIconLevels) return nullptr;

    s_drawing.push_back(objectId);
    std::shared_ptr<const Sprite> sprite = drawIcon(
        *renderer, {objectId, amount, outline, shadowColour, textMode, caching, key.label});
    s_drawing.pop_back();
    // A failed icon is not cached, so the next call tries again.
    if (!sprite || caching == IconCaching::Bypass) return sprite;
    // The key can be moved only now, since the request viewed its label during the drawing.
    return cache.insert(std::move(sprite), std::move(key));
}

std::string formatStackAmount(std::int32_t amount) {
    // Division drops the remainder: 99999 is shown in full, 100000 as 100K, 9999999 as 9999K and
    // 10000000 as 10M.
    if (amount < 100000) return "<col=ffff00>" + std::to_string(amount) + "</col>";
    if (amount < 10000000) return "<col=ffffff>" + std::to_string(amount / 1000) + "K</col>";
    return "<col=00ff80>" + std::to_string(amount / 1000000) + "M</col>";
}

void flattenIconAlpha(Sprite& sprite) {
    // Without a branch, so the loop runs vectorised.
    for (std::uint32_t& pixel : sprite.m_pixels) {
        const std::uint32_t p = pixel;
        // Each channel is scaled by alpha / 256 and the pixel made opaque: 0x80FF0000 becomes
        // 0xFF7F0000. Full alpha still takes 255 down to 254, and only a pixel of 0 stays
        // transparent.
        const std::uint32_t alpha = p >> 24;
        const std::uint32_t red = (p >> 16 & 0xFF) * alpha >> 8;
        const std::uint32_t green = (p >> 8 & 0xFF) * alpha >> 8;
        const std::uint32_t blue = (p & 0xFF) * alpha >> 8;
        pixel = p != 0 ? (Opaque | red << 16 | green << 8 | blue) : 0u;
    }
}

void clearItemIcons() {
    itemIconCache().clear();
}

// Icons already in the cache keep the text they were drawn with; clearItemIcons drops them.
void setItemIconFont(std::shared_ptr<const Font> font) {
    s_font = std::move(font);
}

const std::shared_ptr<const Font>& itemIconFont() {
    return s_font;
}

}  // namespace mrth::tarnwick
