// Web images and web messages of components against a local HTTP server:
// one download per URL shared with a message's image, failures falling back
// to the sprite id, message children and click bounds, and dropping
// downloads that never answer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "httpserver/HttpTestServer.h"
#include "pixrecorder/RecordingSpriteLoader.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "web/WebImage.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using namespace std::chrono_literals;

class ComponentWebTest : public ::testing::Test {
protected:
    ComponentWebTest() : m_archive({}, 8, ArchiveOptions{}), m_scope(m_loader) {
        webImageCache().clear();
        webImageEffectCache().clear();
        componentSpriteCache().clear();
        setComponentGraphicsArchives(&m_archive.archive(), &m_archive.archive(),
                                     &m_archive.archive());
    }
    ~ComponentWebTest() override {
        webImageCache().clear();  // drops running downloads before the server goes
        webImageEffectCache().clear();
        componentSpriteCache().clear();
        setComponentGraphicsArchives(nullptr, nullptr, nullptr);
    }
    void SetUp() override {
        std::string error;
        m_server = HttpTestServer::Start({}, error);
        ASSERT_NE(m_server, nullptr) << error;
        const std::vector<std::uint8_t> png =
            test::BuildRgbaPng(2, 1, {255, 0, 0, 255, 0, 0, 0, 0});
        m_server->SetRoute("/img.png",
                           HttpRoute::Text(std::string(png.begin(), png.end()), "image/png"));
        m_server->SetRoute("/page.html", HttpRoute::Text("<html></html>", "text/html"));
        // A good image followed by padding past the size cap: the decoder
        // would stop at the image's end, so only the cap refuses it.
        std::string huge(png.begin(), png.end());
        huge.resize(WebImage::MaxPngBytes + 1, '\0');
        m_server->SetRoute("/huge.png", HttpRoute::Text(huge, "image/png"));
        m_server->SetRoute("/missing.png", HttpRoute::Status(404));
    }

    std::size_t RequestsFor(const std::string& target) const {
        std::size_t n = 0;
        for (const auto& request : m_server->Requests()) n += request.target == target ? 1 : 0;
        return n;
    }

    // Asks like the drawing does every frame until the sprite is final.
    static std::shared_ptr<const Sprite> SpriteWhenReady(const Component& c) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            if (auto sprite = c.getWebImage()) return sprite;
            const std::shared_ptr<WebImage> image = webImageCache().find(c.spriteUrl);
            if (image && image->poll() == WebImage::None) return nullptr;
            if (std::chrono::steady_clock::now() > deadline) return nullptr;
            std::this_thread::sleep_for(2ms);
        }
    }

    test::InMemoryArchive m_archive;
    test::RecordingSpriteLoader m_loader;
    test::ScopedSpriteLoader m_scope;
    std::unique_ptr<HttpTestServer> m_server;
};

TEST_F(ComponentWebTest, OneDownloadPerUrlSharedWithAMessageImage) {
    Component sprite(1);
    sprite.type = Component::TypeSprite;
    sprite.spriteUrl = m_server->Url("/img.png");
    const auto first = SpriteWhenReady(sprite);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_width, 2);
    Component other(2);
    other.spriteUrl = sprite.spriteUrl;
    EXPECT_EQ(SpriteWhenReady(other), first);
    EXPECT_EQ(RequestsFor("/img.png"), 1u);

    // Effects go on a copy kept under the effect key; the download stays.
    Component outlined(5);
    outlined.spriteUrl = sprite.spriteUrl;
    outlined.outline = 1;
    EXPECT_EQ(webImageEffectKey(outlined), sprite.spriteUrl + "0010");
    const auto withEffects = outlined.getWebImageWithEffects();
    ASSERT_NE(withEffects, nullptr);
    EXPECT_NE(withEffects, first);
    EXPECT_EQ(withEffects->pixel(1, 0), 0x000001u);
    EXPECT_EQ(first->pixel(1, 0), 0u);
    EXPECT_EQ(outlined.getWebImageWithEffects(), withEffects);

    Component host(3);
    host.type = Component::TypeSpecial;
    host.width = 100;
    host.height = 50;
    host.webMessage = std::make_unique<WebMessage>();
    ASSERT_TRUE(host.webMessage->setJson(R"({"message": {"images": [{"src": ")" + sprite.spriteUrl +
                                         R"(", "placement": [0.5, 0.25, 0.333, 1]}],
            "labels": [{"text": "Hello", "align_x": "centre", "font": 2,
                        "placement": [0.1, 0.5, 0.9, 0.5]}],
            "behaviour": {"endpoint": "https://e.test/go", "clickbounds": [0.2, 0.5, 0.5, 0.5]}}})"));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool changed = false;
    while (!(changed = host.updateWebMessage()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(changed);
    ASSERT_EQ(host.webMessage->state(), WebMessage::Ready);
    EXPECT_FALSE(host.updateWebMessage());  // reported once
    EXPECT_TRUE(host.noClickThrough);

    ASSERT_EQ(host.children.size(), 2u);
    const Component& image = *host.children[0];
    EXPECT_EQ(image.type, Component::TypeSprite);
    EXPECT_EQ(image.parentId, 3);
    EXPECT_EQ(image.childIndex, 0);
    EXPECT_EQ(image.spriteUrl, sprite.spriteUrl);
    EXPECT_EQ(image.rawX, 50);
    EXPECT_EQ(image.rawY, 12);      // 12.5 truncated
    EXPECT_EQ(image.rawWidth, 33);  // 33.3 truncated
    EXPECT_EQ(image.rawHeight, 50);
    // The message's own download now stands under the URL: the child draws
    // it without another request.
    const std::size_t before = m_server->Requests().size();
    bool ready = false;
    const auto shown = image.getSprite(false, ready);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(ready);
    EXPECT_EQ(shown, webImageCache().find(sprite.spriteUrl)->sprite());
    EXPECT_EQ(m_server->Requests().size(), before);

    const Component& label = *host.children[1];
    EXPECT_EQ(label.type, Component::TypeText);
    EXPECT_EQ(label.childIndex, 1);
    EXPECT_EQ(label.text, "Hello");
    EXPECT_EQ(label.fontId, 2);
    EXPECT_EQ(label.textXAlign, 1);
    EXPECT_EQ(label.rawX, 10);
    EXPECT_EQ(label.rawWidth, 90);

    // Bounds from (20, 25), 50 x 25: left and top count, right and bottom not.
    EXPECT_TRUE(host.isInsideWebMessageClickBounds(20, 25));
    EXPECT_TRUE(host.isInsideWebMessageClickBounds(69, 49));
    EXPECT_FALSE(host.isInsideWebMessageClickBounds(70, 30));
    EXPECT_FALSE(host.isInsideWebMessageClickBounds(30, 50));
    EXPECT_FALSE(host.isInsideWebMessageClickBounds(19, 30));
    Component plain(4);
    EXPECT_FALSE(plain.isInsideWebMessageClickBounds(0, 0));
}

TEST_F(ComponentWebTest, FailedOrOtherRepliesFallBackToTheSpriteId) {
    m_loader.addSprite(5, 3, 3);
    for (const char* path : {"/page.html", "/missing.png", "/huge.png"}) {
        SCOPED_TRACE(path);
        Component c(1);
        c.type = Component::TypeSprite;
        c.spriteId = 5;
        c.spriteUrl = m_server->Url(path);
        EXPECT_EQ(SpriteWhenReady(c), nullptr);
        EXPECT_EQ(webImageCache().find(c.spriteUrl)->poll(), WebImage::None);
        bool ready = false;
        const auto sprite = c.getSprite(false, ready);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(ready);
        EXPECT_EQ(sprite->m_width, 3);
    }
}

// Eleven images that never answer: putting the eleventh evicts the first
// while it downloads; its request is dropped at once (the test would stall
// until the request's own timeout otherwise), and so are the rest, running
// or not yet begun, at the end.
TEST_F(ComponentWebTest, EvictingARunningDownloadDropsIt) {
    std::vector<std::unique_ptr<Component>> components;
    for (int i = 0; i < 11; ++i) {
        auto c = std::make_unique<Component>(i);
        const std::string path = "/never" + std::to_string(i) + ".png";
        m_server->SetRoute(path, HttpRoute::Silence());
        c->spriteUrl = m_server->Url(path);
        EXPECT_EQ(c->getWebImage(), nullptr);
        if (i == 0) {
            // The first download is running when it is evicted.
            ASSERT_EQ(m_server->WaitForRequests(1, 30s).size(), 1u);
        }
        components.push_back(std::move(c));
    }
    EXPECT_FALSE(webImageCache().contains(components[0]->spriteUrl));
    EXPECT_EQ(webImageCache().size(), 10u);
}

TEST(ComponentWebMessage, StartsReplaceAndAFailedStartLeavesNone) {
    Component c(1);
    c.type = Component::TypeSpecial;
    ASSERT_TRUE(
        c.setWebMessageJson(R"({"message": {"behaviour": {"endpoint": "https://e.test/"}}})"));
    const WebMessage* first = c.webMessage.get();
    EXPECT_FALSE(c.startWebMessage("", nullptr));
    EXPECT_EQ(c.webMessage, nullptr);
    ASSERT_TRUE(c.setWebMessageJson("{}"));  // read, though invalid: state 5
    EXPECT_NE(c.webMessage.get(), first);
    EXPECT_TRUE(c.updateWebMessage());  // failed is a change to report
    EXPECT_TRUE(c.children.empty());
    EXPECT_FALSE(c.updateWebMessage());
}

}  // namespace
}  // namespace mrth::tarnwick
