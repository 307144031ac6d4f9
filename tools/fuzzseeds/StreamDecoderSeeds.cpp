// Seeds of fuzz_stream_decoder: Ogg Vorbis tones of the encoder in
// tools/vorbissample (mono and stereo, short pages) cut at page
// boundaries into chunks: whole, in pages of a few, a start cut inside a
// page with the rest as its continuation, a continuation after a gap (a
// break in the stream), and a second stream started over the first.
#include "fuzzseeds/SeedSet.h"
#include "vorbissample/VorbisSample.h"

namespace mrth::test {
namespace {

class Chunks {
public:
    explicit Chunks(const std::vector<std::uint8_t>& ogg) : m_ogg(ogg) {}
    Chunks& Add(bool continuation, std::size_t from, std::size_t to) {
        to = std::min(to, m_ogg.size());
        while (from < to) {
            const std::size_t length = std::min<std::size_t>(to - from, 0xFFFF);
            m_out.push_back(continuation ? 1 : 0);
            m_out.push_back(static_cast<std::uint8_t>(length >> 8));
            m_out.push_back(static_cast<std::uint8_t>(length));
            m_out.insert(m_out.end(), m_ogg.begin() + static_cast<std::ptrdiff_t>(from),
                         m_ogg.begin() + static_cast<std::ptrdiff_t>(from + length));
            from += length;
            continuation = true;
        }
        return *this;
    }
    std::vector<std::uint8_t> Take() { return std::move(m_out); }

private:
    const std::vector<std::uint8_t>& m_ogg;
    std::vector<std::uint8_t> m_out;
};

}  // namespace

SeedSet StreamDecoderSeeds() {
    SeedSet seeds;
    const std::vector<std::uint8_t> mono =
        EncodeOggVorbis(ToneSamples(440.0, 0.6, 22050, 1, 0.5f), 1, 22050, 0.3f, 4);
    const std::vector<std::uint8_t> stereo =
        EncodeOggVorbis(ToneSamples(330.0, 0.4, 44100, 2, 0.5f), 2, 44100, 0.3f, 3);
    for (const std::vector<std::uint8_t>* ogg : {&mono, &stereo}) {
        const std::vector<std::size_t> pages = OggPageOffsets(*ogg);
        if (pages.size() < 8) continue;
        seeds.AddRaw(Chunks(*ogg).Add(false, 0, ogg->size()).Take());
        Chunks paged(*ogg);
        paged.Add(false, 0, pages[4]);
        for (std::size_t p = 4; p < pages.size(); p += 2)
            paged.Add(true, pages[p], p + 2 < pages.size() ? pages[p + 2] : ogg->size());
        seeds.AddRaw(paged.Take());
        const std::size_t cut = (pages[5] + pages[6]) / 2;
        seeds.AddRaw(Chunks(*ogg).Add(false, 0, cut).Add(true, cut, ogg->size()).Take());
        seeds.AddRaw(Chunks(*ogg).Add(false, 0, pages[5]).Add(true, pages[7], ogg->size()).Take());
        seeds.AddRaw(Chunks(*ogg).Add(false, 0, pages[6]).Add(false, 0, ogg->size()).Take());
    }
    return seeds;
}

}  // namespace mrth::test
