/*
 * Runs web messages and their images against a local server, from the start of a download to the
 * click. A message is started with an address and an account template, then polled: it loads its
 * document, then the images named there, and reports once when it reaches a final state. An image
 * can then take over a finished request and decode it. The polling helpers give up after 30
 * seconds, so a download that hangs fails its test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestUtil.h"
#include "RecordingLauncher.h"
#include "httpserver/HttpTestServer.h"
#include "pngfixture/PngFixture.h"
#include "web/UserIdTemplate.h"
#include "web/WebImage.h"
#include "web/WebMessage.h"
#include "web/WebMessageClick.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using webtest::RecordingLauncher;
using webtest::StartServer;
using namespace std::chrono_literals;

// Two pixels: opaque red, and a colour under alpha 0.
const std::vector<std::uint8_t> TwoPixels = {255, 0, 0, 255, 9, 8, 7, 0};

// Built from a pair of iterators, so zero bytes within the PNG do not cut the body short.
HttpRoute PngRoute(const std::vector<std::uint8_t>& png) {
    return HttpRoute::Text(std::string(png.begin(), png.end()), "image/png");
}

class WebMessageHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test gets a server of its own, so requests and routes of one test cannot show up
        // in another.
        m_server = StartServer();
        ASSERT_NE(m_server, nullptr);
        m_server->SetRoute("/img.png", PngRoute(test::BuildRgbaPng(2, 1, TwoPixels)));
        m_server->SetRoute("/page.html", HttpRoute::Text("<html></html>", "text/html"));
        m_server->SetRoute("/broken.png", HttpRoute::Text("not a png", "image/png"));
        m_server->SetRoute("/missing.png", HttpRoute::Status(404, "gone"));
    }

    // A document naming the given image paths of the server.
    std::string Document(const std::vector<std::string>& imagePaths,
                         const std::string& endpoint = "https://e.test/go") const {
        std::string images;
        // The server's port is known only at run time, so the addresses are put into the JSON
        // here. All images share one placement.
        for (const std::string& path : imagePaths) {
            if (!images.empty()) images += ", ";
            images += R"({"src": ")" + m_server->Url(path) + R"(", "placement": [1, 2, 3, 4]})";
        }
        return R"({"message": {"images": [)" + images + R"(], "behaviour": {"endpoint": ")" +
               endpoint + R"("}}})";
    }

    void ServeDocument(const std::string& path, const std::string& json) {
        m_server->SetRoute(path, HttpRoute::Text(json, "application/json"));
    }

    // Polls like the owning component every tick until a final state, then a
    // few more times; the number of polls that answered true.
    static int PollToTheEnd(WebMessage& message) {
        int reports = 0;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // Relies on the order of the states: those before Ready are still under way, while Ready
        // and the failures end the loop.
        while (message.state() < WebMessage::Ready) {
            if (message.poll()) ++reports;
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(2ms);
        }
        // Polling goes on past the end, so that a message reporting its final state twice would
        // return 2 or more instead of 1.
        for (int i = 0; i < 3; ++i) {
            if (message.poll()) ++reports;
        }
        return reports;
    }

    static WebImage::Status PollImage(WebImage& image) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        // The first poll comes before any wait, so an image without an address is settled at once.
        // On a timeout the status is still Loading, which matches none of the expected ones.
        WebImage::Status status = image.poll();
        while (status == WebImage::Loading && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
            status = image.poll();
        }
        return status;
    }

    std::unique_ptr<HttpTestServer> m_server;
};

TEST_F(WebMessageHttpTest, WebImagesDecodeOnlyPngAnswers) {
    struct Case {
        const char* name;
        std::string address;
        WebImage::Status status;
    };
    // Both the type and the content must be right: the page has the wrong type, and the broken
    // picture has the right type but a body that does not decode. Each failure ends in None,
    // without a sprite.
    const Case cases[] = {
        {"image/png", m_server->Url("/img.png"), WebImage::Ready},
        {"text/html", m_server->Url("/page.html"), WebImage::None},
        {"image/png that does not decode", m_server->Url("/broken.png"), WebImage::None},
        {"404", m_server->Url("/missing.png"), WebImage::None},
        {"no address", "", WebImage::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebImage image(c.address);
        EXPECT_EQ(PollImage(image), c.status);
        EXPECT_EQ(image.poll(), c.status);  // the same answer once the request is gone
        if (c.status == WebImage::Ready) {
            ASSERT_NE(image.sprite(), nullptr);
            // Pixels are held as 0xAARRGGBB, so opaque red is 0xFFFF0000. The second pixel had the
            // colour 9, 8, 7 under alpha 0 and must come out as plain 0.
            EXPECT_THAT(image.sprite()->m_pixels, testing::ElementsAre(0xFFFF0000u, 0u));
        } else {
            EXPECT_EQ(image.sprite(), nullptr);
        }
    }
}

TEST_F(WebMessageHttpTest, ImagesDecideTheFinalState) {
    struct Case {
        const char* name;
        std::vector<std::string> images;
        WebMessage::State state;
    };
    // One good image is enough for Ready; ImagesFailed needs all of them to fail.
    const Case cases[] = {
        {"one image", {"/img.png"}, WebMessage::Ready},
        {"one of two succeeds", {"/missing.png", "/img.png"}, WebMessage::Ready},
        {"every image fails", {"/missing.png", "/missing.png"}, WebMessage::ImagesFailed},
        // Only the download counts; the picture is checked by WebImage.
        {"text answer still done", {"/page.html"}, WebMessage::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path gets a new document in each round, so this has to come before start().
        ServeDocument("/m.json", Document(c.images));
        // Has no account number, which does no harm here because the address has no marker to
        // fill.
        const UserIdTemplate noAccount;
        WebMessage message;
        ASSERT_TRUE(message.start(m_server->Url("/m.json"), &noAccount));
        EXPECT_EQ(message.state(), WebMessage::Loading);
        EXPECT_EQ(PollToTheEnd(message), 1);
        EXPECT_EQ(message.state(), c.state);
        // Images that failed stay in the list, so its length still matches the document.
        EXPECT_EQ(message.images().size(), c.images.size());
    }
}

TEST_F(WebMessageHttpTest, DownloadFailureAndInvalidDocumentsReportOnce) {
    // This is well-formed JSON and downloads without trouble, so the message can be turned down
    // only for what it says. That sets it apart from the missing path, where the download itself
    // fails.
    ServeDocument("/bad.json", R"({"message": {"images": [{"src": "none:x"}]}})");
    struct Case {
        const char* path;
        WebMessage::State state;
    };
    const Case cases[] = {
        {"/nothing-here.json", WebMessage::DownloadFailed},
        {"/bad.json", WebMessage::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const UserIdTemplate noAccount;
        WebMessage message;
        ASSERT_TRUE(message.start(m_server->Url(c.path), &noAccount));
        EXPECT_EQ(PollToTheEnd(message), 1);
        EXPECT_EQ(message.state(), c.state);
    }
}

TEST_F(WebMessageHttpTest, NewStartResetsTheMessage) {
    // Fills the fields that are checked after the restart, so that a value left over from this
    // document would be noticed.
    ServeDocument("/first.json", R"({"message": {"images": [{"src": ")" +
                                     m_server->Url("/img.png") +
                                     R"("}], "labels": [{"text": "old"}], "meta": {"k": 1},
                      "behaviour": {"endpoint": "https://e.test/old", "n": 1,
                                    "clickbounds": [5, 5, 5, 5]}}})");
    ServeDocument("/second.json",
                  R"({"message": {"behaviour": {"endpoint": "https://e.test/new"}}})");
    const UserIdTemplate noAccount;
    WebMessage message;
    ASSERT_TRUE(message.start(m_server->Url("/first.json"), &noAccount));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Stops as soon as the document has been read, possibly with the image still on its way, so
    // that the restart may also fall into a running download. PollToTheEnd would always wait for
    // the end.
    while (message.state() != WebMessage::LoadingImages && message.state() != WebMessage::Ready &&
           std::chrono::steady_clock::now() < deadline) {
        static_cast<void>(message.poll());
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(message.images().empty());
    ASSERT_EQ(message.labels().size(), 1u);

    ASSERT_TRUE(message.start(m_server->Url("/second.json"), &noAccount));
    // The old content must be gone right after start(), before the second document arrives. The
    // click bounds return to the default placement and not to the old 5, 5, 5, 5.
    EXPECT_EQ(message.state(), WebMessage::Loading);
    EXPECT_TRUE(message.images().empty());
    EXPECT_TRUE(message.labels().empty());
    EXPECT_TRUE(message.meta().empty());
    EXPECT_TRUE(message.endpoint().empty());
    EXPECT_TRUE(message.endpointParams().empty());
    EXPECT_EQ(message.clickBounds(), DefaultWebMessagePlacement);

    // The second document names no images, so there is nothing more to wait for and the message
    // becomes Ready.
    EXPECT_EQ(PollToTheEnd(message), 1);
    EXPECT_EQ(message.state(), WebMessage::Ready);
    EXPECT_EQ(message.endpoint(), "https://e.test/new");
    EXPECT_EQ(message.sourceUrl(), m_server->Url("/second.json"));
}

// As a new player's client does it: a script starts the message with the
// account's template; the component polls, takes the images and the click
// opens the built address.
TEST_F(WebMessageHttpTest, MessageOfTheAccountReachesItsDisplayAndClick) {
    // The endpoint's placeholders are filled from members beside it: "item" is a number and
    // "user_id" a string, and both kinds must work.
    ServeDocument("/offers.json",
                  R"({"message": {
                        "images": [{"src": ")" +
                      m_server->Url("/img.png") +
                      R"(", "placement": [0, 0, 0.5, 1]}],
                        "labels": [{"text": "Welcome", "align_x": "centre", "font": 2}],
                        "behaviour": {"endpoint": "https://shop.test/offer?i=%item%&u=%user_id%",
                                      "item": 12, "user_id": "7"},
                        "meta": {"first": true}}})");
    std::uint64_t accountId = UserIdTemplate::NoAccount;
    // Holds the address of the variable and not its value, so the login simulated below reaches
    // the same template. The variable must outlive it.
    const UserIdTemplate accountTemplate(&accountId);
    const std::string address = m_server->Url("/offers.json") + "?user=%userid%";

    WebMessage message;
    // The address has a marker but there is no account yet, so start() refuses; the same object
    // can be started again later.
    EXPECT_FALSE(message.start(address, &accountTemplate));  // not logged in yet

    accountId = 7;
    ASSERT_TRUE(message.start(address, &accountTemplate));
    EXPECT_EQ(PollToTheEnd(message), 1);
    ASSERT_EQ(message.state(), WebMessage::Ready);

    // Two requests are expected, the document and its image. The document comes first, because the
    // image's address is not known before it is read.
    const auto requests = m_server->WaitForRequests(2, 10s);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].target, "/offers.json?user=7");
    EXPECT_EQ(message.sourceUrl(), m_server->Url("/offers.json") + "?user=7");

    ASSERT_EQ(message.images().size(), 1u);
    EXPECT_EQ(message.images()[0].m_placement, (WebMessagePlacement{0, 0, 0.5f, 1}));
    // Moves the finished request out of the message into the image, which owns it from here on;
    // the message keeps the placement but no longer a usable request.
    WebImage image(std::move(message.images()[0].m_request));
    EXPECT_EQ(image.poll(), WebImage::Ready);  // taken at once: the download had ended
    ASSERT_NE(image.sprite(), nullptr);
    EXPECT_EQ(image.sprite()->m_width, 2);
    EXPECT_THAT(image.sprite()->m_pixels, testing::ElementsAre(0xFFFF0000u, 0u));
    ASSERT_EQ(message.labels().size(), 1u);
    EXPECT_EQ(message.labels()[0].m_alignX, WebMessageLabel::Centre);

    // %item% becomes 12 and %user_id% becomes 7, which turns "i=%item%&u=%user_id%" into
    // "i=12&u=7".
    EXPECT_EQ(message.buildEndpointUrl(), "https://shop.test/offer?i=12&u=7");
    RecordingLauncher launcher;
    EXPECT_EQ(clickWebMessage(message, launcher, nullptr), WebMessageClickResult::Opened);
    // One launch with two arguments. The address is passed whole as the second one, so the '&' in
    // it is not split off as it would be in a shell command line.
    EXPECT_EQ(
        launcher.launches,
        (std::vector<std::vector<std::string>>{{"xdg-open", "https://shop.test/offer?i=12&u=7"}}));
}

}  // namespace
}  // namespace mrth::tarnwick
