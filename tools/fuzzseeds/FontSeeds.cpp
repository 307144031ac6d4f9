// Seeds of fuzz_font (selectors in FontFuzzer.cpp): the project fonts'
// metrics in both forms, a long form cut short, whole font file pairs, and
// markup texts with every tag, odd UTF-8 and open tags.
#include "cachebuilder/FontWriter.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet FontSeeds() {
    SeedSet seeds;
    for (std::int32_t id = 0; id < 6; ++id) {
        const SampleFontFiles font = SampleFont(id);
        seeds.Add(0, font.metrics);
        if (id > 1) continue;  // the larger glyph files do not fit a 16-bit length
        std::vector<std::uint8_t> pair;
        const std::vector<std::uint8_t> glyphs = EncodeSpriteArchive(font.glyphs);
        pair.push_back(static_cast<std::uint8_t>(glyphs.size() >> 8));
        pair.push_back(static_cast<std::uint8_t>(glyphs.size()));
        pair.insert(pair.end(), glyphs.begin(), glyphs.end());
        pair.insert(pair.end(), font.metrics.begin(), font.metrics.end());
        seeds.Add(1, pair);
    }
    std::vector<std::uint8_t> cut = SampleFont(1).metrics;
    cut.pop_back();
    seeds.Add(0, cut);
    const char* texts[] = {
        "plain words and a-hyphen",
        "x<col=ff0000>red</col>x<col=zz>y<col=0xff>z",
        "a<lt>b<gt>c>d<",
        "<img=0><img=1><img=2><img=-1>icons",
        "<str>strike</str><str=00ff00>s<u>under</u><u=ff>u</u><shad>sh</shad><shad=ff>s",
        "line<br>break<br><br>",
        "\xC2\xA0nbsp \xC4\x80 \xF0\x9F\x98\x80 \xE2\x82\xAC end\xE2",
        "open <col=ff",
    };
    for (const char* text : texts) {
        seeds.Add(2, text);
        seeds.Add(3, text);
    }
    return seeds;
}

}  // namespace mrth::test
