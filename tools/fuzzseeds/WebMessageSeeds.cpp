// Seeds of fuzz_web_message: documents of every member the message reads.
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet WebMessageSeeds() {
    SeedSet seeds;
    // Not every document has the expected shape: one gives images as an object with a numeric src,
    // one makes the message an array and one buries it in nested arrays. Raw literals keep their
    // line breaks and indentation, which reach the seeds as JSON whitespace.
    const char* const documents[] = {
        R"({"message": {"behaviour": {"endpoint": "https://e.test/go"}}})",
        R"({"message": {"images": [{"src": "http://i.test/ab.png", "placement": [0, 0, 1, 1]},
            {"src": "http://i.test/a.png"}], "behaviour": {"endpoint": "https://e.test/%a%/%b%",
            "clickbounds": [0.25, 0.5, 10, 20], "a": 5, "b": "text", "user_id": "u", "c": false}}})",
        R"({"message": {"labels": [{"text": "a", "align_x": "centre", "align_y": "bottom", "font": 3,
            "placement": [1, 2.5, 3, 4]}, {"text": "b", "font": 1e12, "placement": {"x": 1}}],
            "images": {"b": {"src": "http://i.test/b.png"}, "a": {"src": 3}},
            "meta": {"on": true, "n": 12, "s": "v", "list": [1], "obj": {}},
            "behaviour": {"endpoint": "https://e.test/%id%", "id": 4}}})",
        R"({"message": [1, 2]})",
        R"([[[[[[[[[[[[[[[[{"message": {}}]]]]]]]]]]]]]]]])",
    };
    for (const char* document : documents) {
        const std::string_view text(document);
        // The view's length stops before the terminating zero, so the seed holds the text alone.
        seeds.AddRaw({text.begin(), text.end()});
    }
    return seeds;
}

}  // namespace mrth::test
