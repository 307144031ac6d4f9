/*
 * Writes toolkit drawing calls as a byte stream and plays such a stream back. A call is one opcode
 * byte, then a fixed number of 32-bit words for that opcode, low byte first; pattern fills and
 * span masks carry further data whose size is given in those words. Playback stops at the first
 * unknown opcode or incomplete call and returns how many calls were carried out before it.
 */
#include "pixtestcard/PixCalls.h"

#include <algorithm>
#include <array>

namespace mrth::test {
namespace {

using tarnwick::PatternBlend;

// Words each opcode reads before any trailing bytes.
constexpr std::array<std::uint8_t, static_cast<std::size_t>(PixOp::Count)> ArgumentWords = {
    0, 4, 6, 5, 8, 9, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 6, 7, 7, 8, 4, 4, 0, 0, 0, 6, 5, 6, 3, 2};

// The largest pattern or mask a call may carry: the input is the limit
// anyway, this only keeps a claimed count from overflowing.
constexpr std::uint32_t MaxTrailingCount = 1 << 20;

// A cursor over bytes it doesn't own. Each read checks that all it needs is there before it moves,
// so a failed read returns false with the position and the output unchanged. The position
// therefore never passes the end, and remaining() can't wrap below zero.
class CallReader {
public:
    explicit CallReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool done() const { return m_position >= m_bytes.size(); }
    std::size_t remaining() const { return m_bytes.size() - m_position; }

    bool byte(std::uint8_t& out) {
        if (remaining() < 1) return false;
        out = m_bytes[m_position++];
        return true;
    }
    bool words(std::int32_t* out, std::size_t count) {
        // Dividing what is left, rather than multiplying count by 4, keeps a huge count from
        // overflowing; 11 bytes left allow 2 words.
        if (remaining() / 4 < count) return false;
        for (std::size_t i = 0; i < count; ++i, m_position += 4) {
            // Each byte is widened to unsigned before its shift, so the top byte can't overflow a
            // signed int. Four FF bytes come out as -1.
            out[i] = static_cast<std::int32_t>(std::uint32_t{m_bytes[m_position]} |
                                               std::uint32_t{m_bytes[m_position + 1]} << 8 |
                                               std::uint32_t{m_bytes[m_position + 2]} << 16 |
                                               std::uint32_t{m_bytes[m_position + 3]} << 24);
        }
        return true;
    }
    bool bytes(std::size_t count, std::span<const std::uint8_t>& out) {
        if (remaining() < count) return false;
        // This is a view into the input, not a copy.
        out = m_bytes.subspan(m_position, count);
        m_position += count;
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace

// The 64-bit arguments let negative coordinates and full 32-bit colours share one list; just the
// low 32 bits are written, so -2 becomes FE FF FF FF. The argument count isn't compared with
// ArgumentWords, so the caller must pass the right number and append any trailing data itself.
void AppendPixCall(std::vector<std::uint8_t>& out, PixOp op,
                   std::initializer_list<std::int64_t> arguments) {
    out.push_back(static_cast<std::uint8_t>(op));
    for (const std::int64_t argument : arguments) {
        const auto bits = static_cast<std::uint32_t>(argument);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// The raster must hold at least maxWidth * maxHeight elements, because a Rebind can ask for a
// slice that long.
std::size_t RunPixCalls(tarnwick::PixToolkit& toolkit, std::span<const std::uint8_t> bytes,
                        const SharedArray<std::uint32_t>& raster, std::int32_t maxWidth,
                        std::int32_t maxHeight) {
    CallReader in(bytes);
    // Lives outside the loop so that a clip saved by one call can be restored by a later one.
    // There is one slot: a second save replaces the first.
    tarnwick::ClipRect saved;
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> lengths;
    std::size_t calls = 0;
    while (!in.done()) {
        std::uint8_t code = 0;
        (void)in.byte(code);
        // This has to come before the lookup in ArgumentWords, which has no entry for codes from
        // Count upwards.
        if (code >= static_cast<std::uint8_t>(PixOp::Count)) return calls;
        const auto op = static_cast<PixOp>(code);
        // Nine is the largest entry in ArgumentWords; an opcode with more words needs a longer
        // array here too.
        std::array<std::int32_t, 9> a{};
        if (!in.words(a.data(), ArgumentWords[code])) return calls;
        // Reads a word as unsigned, for colours and counts, with its bits unchanged.
        const auto u = [&a](std::size_t i) { return static_cast<std::uint32_t>(a[i]); };
        switch (op) {
            case PixOp::Clear:
                toolkit.Clear();
                break;
            case PixOp::ClearRect:
                toolkit.ClearRect(a[0], a[1], a[2], a[3]);
                break;
            case PixOp::FillRectAlpha:
                toolkit.FillRectAlpha(a[0], a[1], a[2], a[3], u(4), a[5]);
                break;
            case PixOp::FillRect:
                toolkit.FillRect(a[0], a[1], a[2], a[3], u(4));
                break;
            case PixOp::FillGradientAlpha:
                toolkit.FillGradientAlpha(a[0], a[1], a[2], a[3], u(4), u(5), a[6], a[7]);
                break;
            case PixOp::FillRectPattern: {
                std::span<const std::uint8_t> pattern;
                // Word 8 is the pattern's length in bytes. A negative one reads as a huge unsigned
                // number and ends the run here.
                if (u(8) > MaxTrailingCount || !in.bytes(u(8), pattern)) return calls;
                // Only the lowest bit of word 7 picks the blend: 7 blends, 6 overwrites.
                toolkit.FillRectPattern(a[0], a[1], a[2], a[3], u(4), u(5), pattern, a[6],
                                        a[7] & 1 ? PatternBlend::Blend : PatternBlend::Overwrite);
                break;
            }
            case PixOp::DrawHLine:
                toolkit.DrawHLine(a[0], a[1], a[2], u(3));
                break;
            case PixOp::DrawHLineAlpha:
                toolkit.DrawHLineAlpha(a[0], a[1], a[2], u(3), a[4]);
                break;
            case PixOp::DrawVLine:
                toolkit.DrawVLine(a[0], a[1], a[2], u(3));
                break;
            case PixOp::DrawVLineAlpha:
                toolkit.DrawVLineAlpha(a[0], a[1], a[2], u(3), a[4]);
                break;
            case PixOp::DrawLine:
                toolkit.DrawLine(a[0], a[1], a[2], a[3], u(4));
                break;
            case PixOp::DrawLineAlpha:
                toolkit.DrawLineAlpha(a[0], a[1], a[2], a[3], u(4), a[5]);
                break;
            case PixOp::FillCircle:
                toolkit.FillCircle(a[0], a[1], a[2], u(3));
                break;
            case PixOp::FillCircleAlpha:
                toolkit.FillCircleAlpha(a[0], a[1], a[2], u(3), a[4]);
                break;
            case PixOp::FillRing:
                toolkit.FillRing(a[0], a[1], a[2], a[3], u(4));
                break;
            case PixOp::FillRingAlpha:
                toolkit.FillRingAlpha(a[0], a[1], a[2], a[3], u(4), a[5]);
                break;
            case PixOp::FillSector:
                toolkit.FillSector(a[0], a[1], a[2], a[3], a[4], u(5));
                break;
            case PixOp::FillSectorAlpha:
                toolkit.FillSectorAlpha(a[0], a[1], a[2], a[3], a[4], u(5), a[6]);
                break;
            case PixOp::FillArc:
                toolkit.FillArc(a[0], a[1], a[2], a[3], a[4], a[5], u(6));
                break;
            case PixOp::FillArcAlpha:
                toolkit.FillArcAlpha(a[0], a[1], a[2], a[3], a[4], a[5], u(6), a[7]);
                break;
            case PixOp::SetClip:
                toolkit.SetClip(a[0], a[1], a[2], a[3]);
                break;
            case PixOp::IntersectClip:
                toolkit.IntersectClip(a[0], a[1], a[2], a[3]);
                break;
            case PixOp::SaveClip:
                toolkit.GetClip(saved);
                break;
            case PixOp::RestoreClip:
                toolkit.RestoreClip(saved);
                break;
            case PixOp::ResetClip:
                toolkit.ResetClip();
                break;
            case PixOp::FillGradient:
                toolkit.FillGradient(a[0], a[1], a[2], a[3], u(4), u(5));
                break;
            case PixOp::DrawRect:
                toolkit.DrawRect(a[0], a[1], a[2], a[3], u(4));
                break;
            case PixOp::DrawRectAlpha:
                toolkit.DrawRectAlpha(a[0], a[1], a[2], a[3], u(4), a[5]);
                break;
            case PixOp::DrawSpanMask: {
                const std::uint32_t rows = u(2);
                // A row takes 8 bytes, one word for its start and one for its length, with all
                // starts ahead of all lengths. Checking this first bounds the resizes below and
                // means the two reads can't fail: 2 rows need 16 bytes.
                if (rows > MaxTrailingCount || in.remaining() / 8 < rows) return calls;
                starts.resize(rows);
                lengths.resize(rows);
                (void)in.words(starts.data(), rows);
                (void)in.words(lengths.data(), rows);
                toolkit.DrawSpanMask(a[0], a[1], starts, lengths);
                break;
            }
            case PixOp::Rebind: {
                // With a maxWidth of 100, a request for 250 gives 100 and one for -5 gives 0.
                // Neither maximum may be negative, since std::clamp needs its low bound not to
                // exceed its high one.
                const std::int32_t width = std::clamp(a[0], 0, maxWidth);
                const std::int32_t height = std::clamp(a[1], 0, maxHeight);
                // The cast comes before the multiplication, so the element count is worked out in
                // size_t.
                toolkit.Init(raster.Slice(0, static_cast<std::size_t>(width) * height), width,
                             height);
                break;
            }
            case PixOp::Count:
                return calls;
        }
        // Reached only once the toolkit call has been made, so three good calls followed by a
        // cut-off fourth return 3.
        ++calls;
    }
    return calls;
}

}  // namespace mrth::test
