// vorbissample FREQUENCY SECONDS OUT.ogg [RATE [CHANNELS]]: writes a sine
// tone at half scale as an Ogg Vorbis file.
//
// vorbissample sample [--quality Q] [--loop START END [--ping-pong]]
//                     FREQUENCY SECONDS FOLDER NAME
// adds a mono sine tone at half scale to a music-sample archive kept in
// FOLDER: FOLDER/setup (written when missing; a tone whose setup differs
// from it is refused), FOLDER/NAME.sample and FOLDER/NAME.ogg.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vorbissample/VorbisArchive.h"
#include "vorbissample/VorbisSample.h"

namespace {

// False when the file cannot be opened, as the stream then stays failed through the write. An
// existing file is replaced.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Returns 2, the exit status for wrong arguments; failures while encoding or writing give 1.
int SampleUsage() {
    std::fprintf(stderr,
                 "usage: vorbissample sample [--quality Q] [--loop START END [--ping-pong]] "
                 "FREQUENCY SECONDS FOLDER NAME\n");
    return 2;
}

int RunSample(int argc, char** argv) {
    float quality = mrth::test::ArchiveQuality;
    mrth::test::SampleLoop loop;
    std::vector<std::string> positional;
    // Starts after the program name and the word sample. Options may stand anywhere among the
    // positional words.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option without enough words after it is kept as a positional word, so a trailing
        // --quality after four words makes five and ends in the usage text.
        if (arg == "--quality" && i + 1 < argc) {
            quality = std::strtof(argv[++i], nullptr);
        } else if (arg == "--loop" && i + 2 < argc) {
            loop.start = std::atoi(argv[++i]);
            loop.end = std::atoi(argv[++i]);
        } else if (arg == "--ping-pong") {
            loop.pingPong = true;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 4) return SampleUsage();
    const double frequency = std::atof(positional[0].c_str());
    const double seconds = std::atof(positional[1].c_str());
    const std::filesystem::path folder = positional[2];
    const std::string& name = positional[3];
    // atof gives 0 for text that is not a number, so this turns such words away too.
    if (frequency <= 0 || seconds <= 0 || name.empty()) return SampleUsage();

    const std::filesystem::path setupPath = folder / "setup";
    std::vector<std::uint8_t> existing;
    // A file that is missing or cannot be opened leaves existing empty, which from here on means a
    // new archive.
    if (std::ifstream in{setupPath, std::ios::binary}) {
        existing.assign(std::istreambuf_iterator<char>(in), {});
    }
    // With an existing setup the encoder holds that one, so Encode refuses a tone whose quality
    // leads to another.
    const mrth::test::VorbisArchiveEncoder encoder =
        existing.empty() ? mrth::test::VorbisArchiveEncoder(quality)
                         : mrth::test::VorbisArchiveEncoder(quality, existing);
    mrth::test::EncodedSample encoded;
    std::string error;
    // Encoding comes before any write, so a refused tone leaves the folder as it was.
    if (!encoder.Encode(
            mrth::test::ToneSamples(frequency, seconds, mrth::test::ArchiveRate, 1, 0.5f), loop,
            encoded, error)) {
        std::fprintf(stderr, "vorbissample: %s\n", error.c_str());
        return 1;
    }
    std::error_code made;
    // The error code keeps this from throwing on a file system error; a folder that could not be
    // made shows up as a failed write below.
    std::filesystem::create_directories(folder, made);
    // The order matters: the setup goes first, and only when the archive is new, so an existing
    // setup is not rewritten. A reported failure skips the writes after it, so a setup that cannot
    // be opened for writing leaves no sample behind.
    if ((existing.empty() && !WriteFile(setupPath, encoder.Setup())) ||
        !WriteFile(folder / (name + ".sample"), encoded.file) ||
        !WriteFile(folder / (name + ".ogg"), encoded.ogg)) {
        std::fprintf(stderr, "vorbissample: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%s: %d samples in %zu packets, %zu bytes (setup %zu bytes)\n", name.c_str(),
                encoded.record.sampleCount, encoded.record.packets.size(), encoded.file.size(),
                encoder.Setup().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked first, as the two forms count their arguments differently.
    if (argc >= 2 && std::string(argv[1]) == "sample") return RunSample(argc, argv);
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: vorbissample FREQUENCY SECONDS OUT.ogg [RATE [CHANNELS]]\n");
        SampleUsage();
        return 2;
    }
    const double frequency = std::atof(argv[1]);
    const double seconds = std::atof(argv[2]);
    // argc counts the program name: 4 means the three required words, 5 adds the rate and 6 the
    // channels.
    const int rate = argc > 4 ? std::atoi(argv[4]) : 22050;
    const int channels = argc > 5 ? std::atoi(argv[5]) : 2;
    if (frequency <= 0 || seconds <= 0 || rate <= 0 || channels < 1 || channels > 2) {
        std::fprintf(
            stderr,
            "vorbissample: frequency, seconds and rate must be positive, channels 1 or 2\n");
        return 2;
    }
    const auto bytes = mrth::test::ToneOgg(frequency, seconds, rate, channels, 0.5f);
    // ToneOgg reports a refusal only as an empty result, so the message names the parameters
    // instead of a reason.
    if (bytes.empty()) {
        std::fprintf(stderr, "vorbissample: the encoder refused %d Hz, %d channels\n", rate,
                     channels);
        return 1;
    }
    if (!WriteFile(argv[3], bytes)) {
        std::fprintf(stderr, "vorbissample: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[3], bytes.size());
    return 0;
}
