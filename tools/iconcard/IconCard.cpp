#include "iconcard/IconCard.h"

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareIconRenderer.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "trianglecard/TriangleCard.h"

namespace mrth::test {
namespace {

using tarnwick::Model;
using tarnwick::Rasteriser3D;
using tarnwick::Sprite;

constexpr std::int32_t IconWidth = 36;

void AddVertex(Model& model, std::int32_t x, std::int32_t y, std::int32_t z) {
    model.m_vertexX.push_back(x);
    model.m_vertexY.push_back(y);
    model.m_vertexZ.push_back(z);
    ++model.m_vertexCount;
}

void AddFace(Model& model, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t colourA,
             std::int32_t colourB, std::int32_t colourC) {
    model.m_faceA.push_back(a);
    model.m_faceB.push_back(b);
    model.m_faceC.push_back(c);
    model.m_faceColourA.push_back(colourA);
    model.m_faceColourB.push_back(colourB);
    model.m_faceColourC.push_back(colourC);
    ++model.m_faceCount;
}

// Copies a drawn icon into the card at column k.
void Place(std::vector<std::uint32_t>& card, const Sprite& icon, std::int32_t k) {
    for (std::int32_t y = 0; y < icon.m_height; ++y) {
        for (std::int32_t x = 0; x < icon.m_width; ++x) {
            card[static_cast<std::size_t>(y * IconCardWidth + k * IconWidth + x)] =
                icon.pixel(x, y);
        }
    }
}

// A model drawn the way item icons draw theirs, then outlined in black.
std::shared_ptr<Sprite> ModelIcon(tarnwick::SoftwareIconRenderer& renderer, const Model& model,
                                  std::int32_t yaw, std::int32_t cameraPitch) {
    auto sprite = std::make_shared<Sprite>(tarnwick::ItemIconWidth, tarnwick::ItemIconHeight);
    renderer.bindTarget(*sprite);
    renderer.setProjectionCentre(16, 16);
    const std::int32_t zoom = 2400;
    const std::int32_t s = zoom * Rasteriser3D::getSineTable()[cameraPitch] >> 16;
    const std::int32_t c = zoom * Rasteriser3D::getCosineTable()[cameraPitch] >> 16;
    renderer.drawModel(model, {0, yaw, 0, cameraPitch}, 0, s, c);
    renderer.outline(*sprite, 0xFF000000u);
    return sprite;
}

}  // namespace

std::shared_ptr<Model> ColouredCube() {
    auto cube = Model::create();
    for (const std::int32_t y : {-40, 40})
        for (const std::int32_t z : {-40, 40})
            for (const std::int32_t x : {-40, 40}) AddVertex(*cube, x, y, z);
    // Vertex v = x bit 0, z bit 1, y bit 2. Each side two faces, outward.
    const std::int32_t sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const std::int32_t hues[6] = {0x0A40, 0x2A50, 0x4A48, 0x6A38, 0x8A58, 0xAA44};
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& q = sides[k];
        const std::int32_t hsl = hues[k];
        if (k % 2 == 0) {
            AddFace(*cube, q[0], q[1], q[2], hsl, hsl + 20, hsl - 20);
            AddFace(*cube, q[0], q[2], q[3], hsl, hsl - 20, hsl + 10);
        } else {
            AddFace(*cube, q[0], q[1], q[2], hsl, 0, -1);
            AddFace(*cube, q[0], q[2], q[3], hsl - 10, 0, -1);
        }
    }
    return cube;
}

std::shared_ptr<Model> TexturedPyramid() {
    auto pyramid = Model::create();
    AddVertex(*pyramid, -40, 45, -40);
    AddVertex(*pyramid, 40, 45, -40);
    AddVertex(*pyramid, 40, 45, 40);
    AddVertex(*pyramid, -40, 45, 40);
    AddVertex(*pyramid, 0, -45, 0);
    const std::int32_t sides[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& side : sides) AddFace(*pyramid, side[1], side[0], 4, 110, 70, 40);
    AddFace(*pyramid, 0, 1, 2, 0x3C30, 0, -1);
    AddFace(*pyramid, 0, 2, 3, 0x3C30, 0, -1);
    pyramid->m_faceTextures = tarnwick::makeSharedVector<std::int16_t>(6, tarnwick::NoTexture);
    for (std::int16_t k = 0; k < 4; ++k)
        (*pyramid->m_faceTextures)[static_cast<std::size_t>(k)] = k;
    // Faces 0 and 1 map through one set spanning the base's near corners
    // and the apex; the others use their own corners.
    pyramid->m_faceTextureCoords =
        tarnwick::makeSharedVector<std::uint8_t>(6, tarnwick::NoTextureCoord);
    (*pyramid->m_faceTextureCoords)[0] = 0;
    (*pyramid->m_faceTextureCoords)[1] = 0;
    pyramid->m_textureTriangleCount = 1;
    pyramid->m_textureP = {4};
    pyramid->m_textureM = {0};
    pyramid->m_textureN = {1};
    return pyramid;
}

std::vector<std::uint32_t> IconCardPixels() {
    SetLcgSeed(LcgInitialSeed);
    Rasteriser3D::setBrightness(0.8);
    InMemoryArchive textures(SampleTextureArchiveFiles(), 9, {});
    InMemoryArchive sprites(SampleTextureSpriteFiles(), 8, {});
    Rasteriser3D::setTextureProvider(std::make_shared<tarnwick::TextureProvider>(
        textures.archive(), sprites.archive(), 20, 0.8, 128));
    tarnwick::SoftwareIconRenderer& renderer = tarnwick::SoftwareIconRenderer::instance();
    std::vector<std::uint32_t> card(static_cast<std::size_t>(IconCardWidth) * IconCardHeight, 0);
    Place(card, *ModelIcon(renderer, *ColouredCube(), 300, 350), 0);
    Place(card, *ModelIcon(renderer, *TexturedPyramid(), 200, 1800), 1);

    std::vector<ConfigFile> modelFiles;
    for (const std::int32_t id : SampleModelIds())
        modelFiles.push_back({id, 0, SampleModelFile(id)});
    InMemoryConfigArchive config(SampleConfigFiles());
    InMemoryConfigArchive models(modelFiles, 7);
    tarnwick::installIconRenderer(&renderer);
    tarnwick::clearItemIcons();
    tarnwick::setObjTypeContext(&config.archive(), &models.archive(), true);
    // The plain sword, the noted sword, coins by the hundred (a stack
    // variant) and the bought sword.
    const std::pair<std::int32_t, std::int32_t> items[] = {{4, 1}, {5, 12}, {0, 100}, {7, 1}};
    std::int32_t column = 2;
    for (const auto& [id, amount] : items) {
        const std::shared_ptr<const Sprite> icon =
            tarnwick::getObjIconSprite(id, amount, 1, 0x303030, 0, tarnwick::IconCaching::Use, {});
        if (icon) Place(card, *icon, column);
        ++column;
    }
    tarnwick::setObjTypeContext(nullptr, nullptr, false);
    tarnwick::clearItemIcons();
    tarnwick::installIconRenderer(nullptr);
    Rasteriser3D::setTextureProvider(nullptr);
    return card;
}

std::vector<std::uint8_t> IconCardPng() {
    return ArgbPng(IconCardWidth, IconCardHeight, IconCardPixels());
}

}  // namespace mrth::test
