/*
 * Feeds small JSON documents to a web message and checks what it makes of them, from parsing to
 * click. Text goes in through setJson, which settles a state and fills images, labels, endpoint,
 * parameters and meta; poll then reports a change of state, and a click turns the endpoint and its
 * parameters into an address to open or a packet of integers. The tests share two helpers that
 * wrap JSON, but no state: each builds its own messages. The last test leaves messages aside and
 * hands a finished request straight to an image.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HttpTestUtil.h"
#include "RecordingLauncher.h"
#include "heap/AllocatorStack.h"
#include "pngfixture/PngFixture.h"
#include "testsupport/CountingAllocator.h"
#include "web/UserIdTemplate.h"
#include "web/WebImage.h"
#include "web/WebMessage.h"
#include "web/WebMessageClick.h"

namespace mrth::tarnwick {
namespace {

using webtest::RecordingLauncher;
using Params = std::vector<std::pair<std::string, WebMessageValue>>;

// Image addresses here use a scheme requests refuse: they fail without traffic.
constexpr const char* Behaviour = R"("behaviour": {"endpoint": "https://e.test/go"})";

// The caller supplies the text between the inner braces, including commas between members, so
// malformed members give a malformed document.
std::string Message(const std::string& members) {
    return R"({"message": {)" + members + "}}";
}

TEST(WebMessageJson, DocumentsGiveTheirStates) {
    // The counts are of entries kept, not of entries in the JSON: the case with images as an
    // object lists three and keeps one, because one has a number as its src and one is a bare
    // string. A message can be Invalid and still hold what was read, as the case of images without
    // behaviour shows with its one image.
    struct Case {
        const char* name;
        std::string json;
        WebMessage::State state;
        std::size_t images;
        std::size_t labels;
        std::string endpoint;
    };
    // Five thousand arrays opened and none closed: the expected answer is an ordinary Invalid,
    // with nothing read.
    std::string deep(5000, '[');
    const Case cases[] = {
        {"only an endpoint", Message(Behaviour), WebMessage::Ready, 0, 0, "https://e.test/go"},
        {"images without behaviour", Message(R"("images": [{"src": "none:a.png"}])"),
         WebMessage::Invalid, 1, 0, ""},
        {"images and an endpoint",
         Message(R"("images": [{"src": "none:a.png"}], )" + std::string(Behaviour)),
         WebMessage::LoadingImages, 1, 0, "https://e.test/go"},
        {"labels only", Message(R"("labels": [{"text": "hi"}])"), WebMessage::Invalid, 0, 1, ""},
        {"empty endpoint", Message(R"("behaviour": {"endpoint": ""})"), WebMessage::Invalid, 0, 0,
         ""},
        {"endpoint not a string", Message(R"("behaviour": {"endpoint": 5})"), WebMessage::Invalid,
         0, 0, ""},
        {"invalid JSON", "{\"message\": {", WebMessage::Invalid, 0, 0, ""},
        {"empty text", "", WebMessage::Invalid, 0, 0, ""},
        {"message not an object", R"({"message": [1, 2]})", WebMessage::Invalid, 0, 0, ""},
        {"no message", R"({"behaviour": {"endpoint": "https://e.test/go"}})", WebMessage::Invalid,
         0, 0, ""},
        {"top-level array", "[" + Message(Behaviour) + "]", WebMessage::Invalid, 0, 0, ""},
        {"nested past the reader's limit", deep, WebMessage::Invalid, 0, 0, ""},
        {"images and labels as objects, bad items skipped",
         Message(R"("images": {"b": {"src": "none:b.png"}, "a": {"src": 3}, "c": "none:c"},
                    "labels": {"x": {"text": "x"}, "y": {"txt": "y"}, "z": [1]}, )" +
                 std::string(Behaviour)),
         WebMessage::LoadingImages, 1, 1, "https://e.test/go"},
        {"images and labels of other kinds ignored",
         Message(R"("images": "none:a.png", "labels": 4, )" + std::string(Behaviour)),
         WebMessage::Ready, 0, 0, "https://e.test/go"},
        {"behaviour not an object", Message(R"("behaviour": "https://e.test/go")"),
         WebMessage::Invalid, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new message for each case, so a state or list from the case before cannot satisfy the
        // checks.
        WebMessage message;
        EXPECT_TRUE(message.setJson(c.json));  // every state it gives is above 0
        EXPECT_EQ(message.state(), c.state);
        EXPECT_EQ(message.images().size(), c.images);
        EXPECT_EQ(message.labels().size(), c.labels);
        EXPECT_EQ(message.endpoint(), c.endpoint);
    }
}

TEST(WebMessageJson, ReadsLabelsAndPlacements) {
    WebMessage message;
    ASSERT_TRUE(message.setJson(Message(R"("labels": [
        {"text": "a", "align_x": "centre", "align_y": "bottom", "font": 3, "placement": [1, 2.5, 3, 4]},
        {"text": "b", "align_x": "center", "align_y": "centre", "font": 2.9, "placement": [1, 2, 3]},
        {"text": "c", "align_x": "right", "align_y": "top", "font": "3", "placement": [1, 2, 3, 4, "x"]},
        {"text": "d", "align_x": "bottom", "align_y": 1, "font": true, "placement": ["1", 2, 3, 4]},
        {"text": "e", "align_x": "Centre", "font": 1e12, "placement": {"x": 1}},
        {"text": "f", "align_x": "left"}
    ], )" + std::string(Behaviour))));
    struct Expected {
        const char* text;
        std::int32_t alignX, alignY, font;
        WebMessagePlacement placement;
    };
    const WebMessagePlacement none = DefaultWebMessagePlacement;
    // Alignment words map to 0, 1 or 2, and a word or type that is not recognised gives 0, so
    // "center" and "Centre" both count as unknown. A fraction in the font is cut off (2.9 gives
    // 2), 1e12 is held at the largest 32-bit value, and a string or boolean gives 0. A placement
    // needs numbers in its first four places: a fifth entry is ignored, while "1" in the first
    // place brings back the default for the whole placement.
    const Expected expected[] = {
        {"a", 1, 2, 3, {1, 2.5f, 3, 4}}, {"b", 0, 1, 2, none},  // three numbers keep the default
        {"c", 2, 0, 0, {1, 2, 3, 4}},    {"d", 2, 0, 0, none},
        {"e", 0, 0, 2147483647, none},   {"f", 0, 0, 0, none},
    };
    // Stops the test on a wrong count, since the loop below indexes the labels by the expected
    // size.
    ASSERT_EQ(message.labels().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        const WebMessageLabel& label = message.labels()[i];
        EXPECT_EQ(label.m_text, expected[i].text);
        EXPECT_EQ(label.m_alignX, expected[i].alignX);
        EXPECT_EQ(label.m_alignY, expected[i].alignY);
        EXPECT_EQ(label.m_font, expected[i].font);
        EXPECT_EQ(label.m_placement, expected[i].placement);
    }
}

// The endpoint and clickbounds members are read into their own fields and do not turn up among the
// parameters. Of the rest, numbers, strings and booleans are kept, with false as 0 and -7.9 cut
// towards zero to -7; arrays and null are dropped.
TEST(WebMessageJson, ReadsBehaviourAndMeta) {
    WebMessage message;
    ASSERT_TRUE(message.setJson(Message(R"(
        "behaviour": {"endpoint": "https://e.test/%a%", "clickbounds": [0.25, 0.5, 10, 20],
                      "a": 5, "b": "text", "c": false, "d": [1], "e": null, "f": -7.9},
        "meta": {"on": true, "off": false, "n": 12, "s": "v", "list": [1], "obj": {}})")));
    EXPECT_EQ(message.clickBounds(), (WebMessagePlacement{0.25f, 0.5f, 10, 20}));
    // Comparing vectors checks order too: the parameters must come out as a, b, c, f. The meta
    // values below sit in an unordered map, where order does not count.
    const Params expected = {{"a", 5}, {"b", std::string("text")}, {"c", 0}, {"f", -7}};
    EXPECT_EQ(message.endpointParams(), expected);
    const std::unordered_map<std::string, WebMessageValue> meta = {
        {"on", 1}, {"off", 0}, {"n", 12}, {"s", std::string("v")}};
    EXPECT_EQ(message.meta(), meta);
}

// Replaces the fetcher to see which addresses are asked for. The item whose src is 4 causes no
// fetch and leaves no image, so two of the three items remain.
TEST(WebMessageJson, StartsImagesThroughTheFetcher) {
    WebMessage message;
    std::vector<std::string> fetched;
    message.setImageFetcher([&fetched](const std::string& address) {
        fetched.push_back(address);
        auto request = std::make_unique<HttpRequest>();
        // Marked as failed before it is handed over, so the first poll already finds both requests
        // finished and can settle on ImagesFailed without waiting.
        request->m_state.store(HttpRequest::Failed);
        return request;
    });
    ASSERT_TRUE(message.setJson(Message(R"("images": [{"src": "http://i.test/a.png"}, {"src": 4},
        {"src": "https://i.test/b.png"}], )" +
                                        std::string(Behaviour))));
    EXPECT_EQ(fetched, (std::vector<std::string>{"http://i.test/a.png", "https://i.test/b.png"}));
    ASSERT_EQ(message.images().size(), 2u);
    EXPECT_TRUE(message.poll());
    EXPECT_EQ(message.state(), WebMessage::ImagesFailed);
}

// Takes the whole behaviour value, braces included. The check inside shows only that a state was
// set, because setJson returns true for an Invalid message as well.
void SetBehaviour(WebMessage& message, const std::string& behaviour) {
    EXPECT_TRUE(message.setJson(Message(R"("behaviour": )" + behaviour)));
}

// Each parameter replaces only the first %name% that matches it: with item 12, "a%item%b%item%"
// becomes "a12b%item%". Values go in as they are, without escaping, so "7%" and "a b&c" appear
// unchanged in the address. A name with no parameter stays in the text.
TEST(WebMessageEndpoint, BuildsTheClickAddress) {
    struct Case {
        const char* behaviour;
        std::string url;
    };
    const Case cases[] = {
        {R"({"endpoint": "a%item%b%item%", "item": 12})", "a12b%item%"},
        {R"({"endpoint": "https://e.test/?u=%user_id%&n=%name%", "user_id": "7%", "name": "a b&c"})",
         "https://e.test/?u=7%&n=a b&c"},
        {R"({"endpoint": "https://e.test/%missing%", "other": 1})", "https://e.test/%missing%"},
        {R"({"endpoint": "%n%%n%", "n": -3})", "-3%n%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        WebMessage message;
        SetBehaviour(message, c.behaviour);
        EXPECT_EQ(message.buildEndpointUrl(), c.url);
    }
}

// Integers fill three slots in the order they are listed, and unfilled slots read 0. A string
// parameter makes the call return false unless it is user_id, which is skipped; a fourth integer
// does so too. Failure does not empty the slots: after the string name, the 4 that follows is
// still collected.
TEST(WebMessageEndpoint, CollectsAtMostThreeIntegers) {
    struct Case {
        const char* behaviour;
        bool ok;
        std::array<std::int32_t, 3> ints;
    };
    const Case cases[] = {
        {R"({"endpoint": "e", "a": 3, "b": 1, "c": 2})", true, {3, 1, 2}},
        {R"({"endpoint": "e", "user_id": "me", "a": 4})", true, {4, 0, 0}},
        {R"({"endpoint": "e", "name": "me", "a": 4})", false, {4, 0, 0}},
        {R"({"endpoint": "e", "a": 1, "b": 2, "c": 3, "d": 4})", false, {1, 2, 3}},
        {R"({"endpoint": "e", "a": true})", true, {1, 0, 0}},
        {R"({"endpoint": "e"})", true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        WebMessage message;
        SetBehaviour(message, c.behaviour);
        EXPECT_EQ(message.collectEndpointInts(), c.ok);
        for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(message.endpointInt(i), c.ints[i]);
        // An index outside 0 to 2 gives 0 instead of reading past the slots.
        EXPECT_EQ(message.endpointInt(3), 0);
        EXPECT_EQ(message.endpointInt(-1), 0);
    }
    WebMessage message;
    SetBehaviour(message, R"({"endpoint": "e"})");
    EXPECT_EQ(message.endpointId(), -1);
    // An id is taken only when the name given equals the message's endpoint, here "e"; for "other"
    // the id keeps its unset value of -1.
    message.setEndpointId("other", 3);
    EXPECT_EQ(message.endpointId(), -1);
    message.setEndpointId("e", 9);
    EXPECT_EQ(message.endpointId(), 9);
}

// Poll compares the state with the one it last reported. A message that has been given nothing has
// no news, and setting the same JSON again ends in the same state, so it stays quiet; only the
// change to Invalid makes it return true again.
TEST(WebMessagePoll, ReportsEachFinalStateOnce) {
    WebMessage message;
    EXPECT_FALSE(message.poll());
    EXPECT_TRUE(message.setJson(Message(Behaviour)));
    EXPECT_TRUE(message.poll());
    EXPECT_FALSE(message.poll());
    EXPECT_TRUE(message.setJson(Message(Behaviour)));
    EXPECT_FALSE(message.poll());  // still 2: nothing new to report
    EXPECT_TRUE(message.setJson("nonsense"));
    EXPECT_EQ(message.state(), WebMessage::Invalid);
    EXPECT_TRUE(message.poll());
    EXPECT_FALSE(message.poll());
}

// Reports success but leaves the address empty, so a start has to check the expanded text as well
// as the result of the expansion.
class EmptyTemplate final : public TextTemplate {
public:
    bool expand(std::string_view, std::string& out) const override {
        out.clear();
        return true;
    }
};

TEST(WebMessageStart, RefusedStartsDropTheMessage) {
    // The cases below hold pointers to these two templates, so they have to outlive the loop.
    const UserIdTemplate noAccount;
    const EmptyTemplate empty;
    struct Case {
        const char* name;
        const char* address;
        const TextTemplate* textTemplate;
    };
    const Case cases[] = {
        {"empty address", "", &noAccount},
        {"no template", "http://127.0.0.1:1/m.json", nullptr},
        {"account unset", "http://127.0.0.1:1/m.json?u=%userid%", &noAccount},
        {"expands to nothing", "http://127.0.0.1:1/m.json", &empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebMessage message;
        // A null template is refused even though its address has no placeholder to expand.
        EXPECT_FALSE(message.start(c.address, c.textTemplate));
    }
}

// The endpoint id picks the route. Without one, the address is built from the parameters and
// opened only if the result is a web address; with one, the integers are sent and nothing is
// launched. The check looks at the built address, not the raw endpoint: "%s%" opens once its
// parameter has turned it into an https address.
TEST(WebMessageClick, OpensOnlyWebAddressesOrSendsTheIntegers) {
    struct Case {
        const char* name;
        std::string behaviour;
        std::optional<std::int32_t> endpointId;  // set for the endpoint template
        WebMessageClickResult result;
        // One inner list for each launch, holding the program and its arguments; an empty outer
        // list means nothing was started.
        std::vector<std::vector<std::string>> launches;
        std::optional<WebMessageClickPacket> sent;
    };
    const Case cases[] = {
        {"https",
         R"({"endpoint": "https://e.test/a?i=%i%", "i": 4})",
         std::nullopt,
         WebMessageClickResult::Opened,
         {{"xdg-open", "https://e.test/a?i=4"}},
         std::nullopt},
        {"file",
         R"({"endpoint": "file:///etc/passwd"})",
         std::nullopt,
         WebMessageClickResult::NotOpened,
         {},
         std::nullopt},
        {"javascript",
         R"j({"endpoint": "javascript:alert(1)"})j",
         std::nullopt,
         WebMessageClickResult::NotOpened,
         {},
         std::nullopt},
        {"relative",
         R"({"endpoint": "/shop/%i%", "i": 1})",
         std::nullopt,
         WebMessageClickResult::NotOpened,
         {},
         std::nullopt},
        {"made web by a parameter's text",
         R"({"endpoint": "%s%", "s": "https://e.test/"})",
         std::nullopt,
         WebMessageClickResult::Opened,
         {{"xdg-open", "https://e.test/"}},
         std::nullopt},
        {"endpoint id: integers sent",
         R"({"endpoint": "https://e.test/", "a": 7, "b": 8})",
         21,
         WebMessageClickResult::Sent,
         {},
         WebMessageClickPacket{{7, 8, 0}, 21}},
        {"endpoint id, string parameter",
         R"({"endpoint": "https://e.test/", "name": "x"})",
         21,
         WebMessageClickResult::NotSent,
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebMessage message;
        SetBehaviour(message, c.behaviour);
        // Passing the message's own endpoint makes the names match; otherwise the id would be
        // ignored and the click would take the address route.
        if (c.endpointId) message.setEndpointId(message.endpoint(), *c.endpointId);
        RecordingLauncher launcher;
        std::vector<WebMessageClickPacket> sent;
        EXPECT_EQ(clickWebMessage(message, launcher,
                                  [&sent](const WebMessageClickPacket& p) { sent.push_back(p); }),
                  c.result);
        EXPECT_EQ(launcher.launches, c.launches);
        // Has to stop the test on a mismatch, because the first packet is read next.
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].ints, c.sent->ints);
            EXPECT_EQ(sent[0].endpointId, c.sent->endpointId);
        }
    }
}

// A 70-byte answer whose header claims 16384 x 16384 pixels is refused by
// the web images' budget before its pixels are asked for.
TEST(WebImage, AHeaderAloneCostsLittle) {
    auto request = std::make_unique<HttpRequest>();
    request->m_contentType = "image/png";
    // At four bytes a pixel the claimed size would need 16384 x 16384 x 4 bytes, which is 1 GiB,
    // while the data behind the header is that of a single pixel.
    request->m_body = test::WithHeaderSize(test::BuildRgbaPng(1, 1, {1, 2, 3, 4}), 16384, 16384);
    request->m_state.store(HttpRequest::Done);
    test::CountingAllocator counting;
    {
        // Declared before the image, so the image is destroyed while the counting allocator is
        // still in place.
        ScopedAllocator scope(counting);
        WebImage image(std::move(request));
        EXPECT_EQ(image.poll(), WebImage::None);
    }
    EXPECT_LT(counting.LargestRequest(), 64u * 1024);
}

}  // namespace
}  // namespace mrth::tarnwick
