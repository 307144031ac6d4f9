/*
 * Reads a screen capture from a PNG, shrinks it, cuts down its colours and encodes it as a palette
 * PNG. Pixels are 0xRRGGBB throughout, with the top byte ignored. Shrinking mixes neighbouring
 * pixels into new colours, so it belongs before Palettised, and Palettised before PalettePng,
 * which refuses a picture with more colours than a palette may hold. The functions share no state;
 * each image function leaves its input unchanged and returns a new result.
 */
#include "screenpicture/ScreenPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/os/OsFiles.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/pix/Image.h"

namespace mrth::test {
namespace {

// Shift 16 is red, 8 green and 0 blue: 0x336699 at shift 8 gives 0x66.
std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// One box of the median cut: the distinct colours it holds, with counts.
struct Box {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> colours;
    // The sum of the counts above, to be recounted whenever colours change; mean divides by it, so
    // a box must not be empty when asked.
    std::uint64_t pixels = 0;

    // The channel (as its shift) with the widest spread, and the spread.
    std::pair<int, std::uint32_t> widest() const {
        std::pair<int, std::uint32_t> best{16, 0};
        for (const int shift : {16, 8, 0}) {
            std::uint32_t low = 255, high = 0;
            for (const auto& [colour, count] : colours) {
                low = std::min(low, Channel(colour, shift));
                high = std::max(high, Channel(colour, shift));
            }
            // Strictly greater, so a tie goes to red before green before blue. A box of one colour
            // keeps the spread of 0.
            if (high - low > best.second) best = {shift, high - low};
        }
        return best;
    }
    std::uint32_t mean() const {
        std::array<std::uint64_t, 3> sums{};
        for (const auto& [colour, count] : colours) {
            sums[0] += Channel(colour, 16) * count;
            sums[1] += Channel(colour, 8) * count;
            sums[2] += Channel(colour, 0) * count;
        }
        // Adding half the divisor rounds to nearest: three pixels of 10 and one of 21 sum to 51,
        // and (51 + 2) / 4 = 13.
        const auto average = [this](std::uint64_t sum) {
            return static_cast<std::uint32_t>((sum + pixels / 2) / pixels);
        };
        return average(sums[0]) << 16 | average(sums[1]) << 8 | average(sums[2]);
    }
};

}  // namespace

ScreenImage ScaledToWidth(const ScreenImage& image, std::int32_t width) {
    // Only ever shrinks: a width that is not smaller, or a size of zero or less, gives the picture
    // back as it came.
    if (image.width <= 0 || image.height <= 0 || width >= image.width || width <= 0) return image;
    ScreenImage scaled;
    scaled.width = width;
    // Keeps the proportions, but at least one row: 1000 x 3 at width 100 would round 0.3 down to
    // none.
    scaled.height = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(
               std::lround(static_cast<double>(image.height) * width / image.width)));
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height);
    // Source pixels per new pixel, often not whole: from 3 wide to 2 the step is 1.5, so new pixel
    // 0 takes all of source 0 and half of source 1.
    const double stepX = static_cast<double>(image.width) / scaled.width;
    const double stepY = static_cast<double>(image.height) / scaled.height;
    // Each new pixel: the source pixels it covers, weighted by how much.
    for (std::int32_t y = 0; y < scaled.height; ++y) {
        const double top = y * stepY, bottom = top + stepY;
        for (std::int32_t x = 0; x < scaled.width; ++x) {
            const double left = x * stepX, right = left + stepX;
            std::array<double, 3> sums{};
            double weight = 0;
            // The second bound stops a rounding error in bottom from reaching a row past the
            // picture; the loop over columns does the same.
            for (auto sy = static_cast<std::int32_t>(top); sy < bottom && sy < image.height; ++sy) {
                const double h = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
                for (auto sx = static_cast<std::int32_t>(left); sx < right && sx < image.width;
                     ++sx) {
                    const double w =
                        (std::min<double>(sx + 1, right) - std::max<double>(sx, left)) * h;
                    const std::uint32_t colour =
                        image.pixels[static_cast<std::size_t>(sy) * image.width + sx];
                    sums[0] += w * Channel(colour, 16);
                    sums[1] += w * Channel(colour, 8);
                    sums[2] += w * Channel(colour, 0);
                    weight += w;
                }
            }
            // Divides by the weight actually gathered, so a pixel whose area was cut short at the
            // edge does not come out darker.
            const auto channel = [weight](double sum) {
                return static_cast<std::uint32_t>(std::clamp(std::lround(sum / weight), 0L, 255L));
            };
            scaled.pixels[static_cast<std::size_t>(y) * scaled.width + x] =
                channel(sums[0]) << 16 | channel(sums[1]) << 8 | channel(sums[2]);
        }
    }
    return scaled;
}

ScreenImage Palettised(const ScreenImage& image, std::int32_t colours) {
    colours = std::clamp(colours, 1, MaxPaletteColours);
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    for (const std::uint32_t pixel : image.pixels) ++counts[pixel & 0xFFFFFF];
    // Few enough colours already, so nothing is lost. An empty picture also leaves here, which is
    // why the first box below has pixels in it.
    if (counts.size() <= static_cast<std::size_t>(colours)) return image;

    std::vector<Box> boxes(1);
    for (const auto& entry : counts) {
        boxes[0].colours.push_back(entry);
        boxes[0].pixels += entry.second;
    }
    // Split the box with the widest spread (by its pixels) at its median.
    while (boxes.size() < static_cast<std::size_t>(colours)) {
        // The size of the list stands for no box chosen yet.
        std::size_t pick = boxes.size();
        double best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].colours.size() < 2) continue;
            // The root tempers the pixel count, so a large flat area does not take all the splits:
            // a spread of 40 over 100 pixels scores 400, a spread of 10 over 900 only 300.
            const double score = static_cast<double>(boxes[i].widest().second) *
                                 std::sqrt(static_cast<double>(boxes[i].pixels));
            if (pick == boxes.size() || score > best) {
                pick = i;
                best = score;
            }
        }
        if (pick == boxes.size()) break;
        Box& box = boxes[pick];
        const int shift = box.widest().first;
        // Ties on the channel are settled by the whole colour. The colours are distinct, so the
        // order, and with it the cut, does not depend on how the hash map listed them.
        std::sort(box.colours.begin(), box.colours.end(), [shift](const auto& a, const auto& b) {
            return Channel(a.first, shift) < Channel(b.first, shift) ||
                   (Channel(a.first, shift) == Channel(b.first, shift) && a.first < b.first);
        });
        std::uint64_t seen = 0;
        std::size_t cut = 0;
        // Colours go to the lower part while it stays within half the pixels, and the last one is
        // always left for the upper. Counts of 5, 3 and 2 cut after the first, as 5 is half of 10.
        while (cut + 1 < box.colours.size() && seen + box.colours[cut].second <= box.pixels / 2)
            seen += box.colours[cut++].second;
        // With counts of 8, 1 and 1 the first already exceeds half, so it is taken alone;
        // otherwise the lower part would be empty.
        cut = std::max<std::size_t>(cut, 1);
        Box upper;
        upper.colours.assign(box.colours.begin() + static_cast<std::ptrdiff_t>(cut),
                             box.colours.end());
        box.colours.resize(cut);
        box.pixels = 0;
        for (const auto& entry : box.colours) box.pixels += entry.second;
        for (const auto& entry : upper.colours) upper.pixels += entry.second;
        // This may move the boxes in memory, so the reference to the split box must not be used
        // after it.
        boxes.push_back(std::move(upper));
    }
    std::unordered_map<std::uint32_t, std::uint32_t> mapped;
    for (const Box& box : boxes) {
        const std::uint32_t mean = box.mean();
        for (const auto& entry : box.colours) mapped[entry.first] = mean;
    }
    ScreenImage out = image;
    // Each colour of the picture sits in exactly one box, so the lookup finds its mean. Two boxes
    // may share a mean, which leaves fewer colours than asked for.
    for (std::uint32_t& pixel : out.pixels) pixel = mapped[pixel & 0xFFFFFF];
    return out;
}

std::vector<std::uint8_t> PalettePng(const ScreenImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return {};
    }
    // Ordered by colour, so the same picture gives the same file.
    std::map<std::uint32_t, std::uint8_t> index;
    for (const std::uint32_t pixel : image.pixels) index.emplace(pixel & 0xFFFFFF, 0);
    if (index.size() > static_cast<std::size_t>(MaxPaletteColours)) return {};
    PngPlan plan;
    plan.width = static_cast<std::uint32_t>(image.width);
    plan.height = static_cast<std::uint32_t>(image.height);
    // Colour type 3 is PNG's indexed colour: each pixel is a position in the palette.
    plan.colourType = 3;
    std::uint8_t next = 0;
    // Slot and palette entry are handed out together, so that a slot is its colour's position:
    // blue 0x0000FF comes before green 0x00FF00 and red 0xFF0000.
    for (auto& [colour, slot] : index) {
        slot = next++;
        plan.palette.push_back({static_cast<std::uint8_t>(Channel(colour, 16)),
                                static_cast<std::uint8_t>(Channel(colour, 8)),
                                static_cast<std::uint8_t>(Channel(colour, 0))});
    }
    plan.rows.reserve(image.pixels.size());
    for (const std::uint32_t pixel : image.pixels) plan.rows.push_back(index[pixel & 0xFFFFFF]);
    return BuildPng(plan);
}

// The image is written only after the last check, so on failure it keeps what it held and error
// says why.
bool ReadScreenPng(const std::string& path, ScreenImage& image, std::string& error) {
    int fd = -1;
    os::FileStatus status;
    if (const int failed = os::OpenRegularFile(path.c_str(), os::OpenRead, fd, status);
        failed != 0) {
        error = path + ": not a readable file (errno " + std::to_string(failed) + ")";
        return false;
    }
    // Checked before the buffer is allocated, so that a huge file costs no memory.
    if (status.size > MaxCaptureBytes) {
        (void)os::CloseFile(fd);
        error = path + ": larger than a capture can be";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.size));
    const std::int64_t read = os::ReadFile(fd, bytes.data(), bytes.size());
    (void)os::CloseFile(fd);
    // A failed read and a short one both end here, the latter for instance when the file shrank
    // after its size was taken.
    if (read != static_cast<std::int64_t>(bytes.size())) {
        error = path + ": could not be read whole";
        return false;
    }
    tarnwick::Image decoded;
    if (!decoded.decodePng(bytes, tarnwick::PngSource::CacheImage)) {
        error = path + ": not a PNG file the client decodes";
        return false;
    }
    image.width = static_cast<std::int32_t>(decoded.m_width);
    image.height = static_cast<std::int32_t>(decoded.m_height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Four bytes a pixel; the fourth, alpha, is dropped, so a transparent pixel shows its
        // stored colour.
        const std::uint8_t* const rgba = decoded.m_pixels.data() + i * 4;
        image.pixels[i] = std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
    }
    return true;
}

}  // namespace mrth::test
