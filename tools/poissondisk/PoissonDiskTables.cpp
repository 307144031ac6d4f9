// Writes the shader library's 16-, 24- and 32-tap Poisson-disk tables as a
// C++ header (to standard output, or to the file named by --output):
// Mitchell's best-candidate sampling in the unit disk from a fixed seed, so
// the same tables come out every time. The header is committed; a test
// checks that this tool still writes it byte for byte.
//
//   poissondisk [--output FILE | --check FILE]
//
// --check exits 1 when FILE is not what the tool writes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A 64-bit linear congruential generator: its own arithmetic, so no library
// distribution can change the result.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_state(seed) {}
    // Uniform in [-1, 1).
    double Next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(m_state >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t m_state;
};

struct Point {
    double x;
    double y;
};

constexpr int CandidatesPerTap = 64;
// Taps stay a little inside the disk, like the given 8- and 12-tap sets.
constexpr double RadiusLimit = 0.97;

std::vector<Point> MakeDisk(int count, std::uint64_t seed) {
    Generator random(seed);
    std::vector<Point> taps;
    while (static_cast<int>(taps.size()) < count) {
        Point best{0.0, 0.0};
        double bestDistance = -1.0;
        for (int candidate = 0; candidate < CandidatesPerTap;) {
            const Point p{random.Next(), random.Next()};
            if (p.x * p.x + p.y * p.y > RadiusLimit * RadiusLimit) continue;
            ++candidate;
            double nearest = 1e9;
            for (const Point& tap : taps) {
                const double dx = tap.x - p.x;
                const double dy = tap.y - p.y;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = p;
            }
        }
        taps.push_back(best);
    }
    return taps;
}

std::string Table(const char* name, const std::vector<Point>& taps) {
    std::string out = "inline constexpr PoissonTap " + std::string(name) + "[" +
                      std::to_string(taps.size()) + "] = {\n";
    char line[64];
    for (const Point& tap : taps) {
        std::snprintf(line, sizeof line, "    {%.6ff, %.6ff},\n", tap.x, tap.y);
        out += line;
    }
    return out + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
    const char* output = nullptr;
    const char* check = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
            check = argv[++i];
        } else {
            std::fprintf(stderr, "usage: poissondisk [--output FILE | --check FILE]\n");
            return 2;
        }
    }
    std::string text =
        "#pragma once\n"
        "// Written by tools/poissondisk; do not edit. Best-candidate Poisson-disk\n"
        "// sets for the tap sizes the shader library's filters do not read.\n\n"
        "#include \"tarnwick/morvith3/gpu/shaderlib/PoissonDisk.h\"\n\n"
        "namespace mrth::tarnwick {\n\n"
        "// clang-format off\n";
    text += Table("PoissonDisk16", MakeDisk(16, 16)) + "\n";
    text += Table("PoissonDisk24", MakeDisk(24, 24)) + "\n";
    text += Table("PoissonDisk32", MakeDisk(32, 32)) + "\n";
    text += "// clang-format on\n\n}  // namespace mrth::tarnwick\n";

    if (check != nullptr) {
        std::ifstream in(check, std::ios::binary);
        std::ostringstream committed;
        committed << in.rdbuf();
        if (in && committed.str() == text) return 0;
        std::fprintf(stderr, "poissondisk: %s differs from what the tool writes\n", check);
        return 1;
    }

    FILE* file = output != nullptr ? std::fopen(output, "wb") : stdout;
    if (file == nullptr) {
        std::fprintf(stderr, "poissondisk: cannot write %s\n", output);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (output != nullptr && std::fclose(file) != 0) return 1;
    return written ? 0 : 1;
}
