// Audio of the client from the command line, for trying it by hand:
//   audiodemo midi [--cache FOLDER] SONG FILE
//   audiodemo tone [--wav FILE]
//   audiodemo sound [--wav FILE]
//   audiodemo effect [--cache FOLDER] [--wav FILE] ID
//   audiodemo sample [--cache FOLDER] [--wav FILE] ID
//   audiodemo song [--cache FOLDER] [--wav FILE] SONG
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "audiodemo/AudioDemoCommands.h"

namespace {

struct Command {
    const char* name;
    const char* const* usage;
    int (*run)(const std::vector<std::string>&);
};

constexpr Command Commands[] = {
    {"midi", &mrth::test::MidiUsage, mrth::test::RunMidiCommand},
    {"tone", &mrth::test::ToneUsage, mrth::test::RunToneCommand},
    {"sound", &mrth::test::SoundUsage, mrth::test::RunSoundCommand},
    {"effect", &mrth::test::EffectUsage, mrth::test::RunEffectCommand},
    {"sample", &mrth::test::SampleUsage, mrth::test::RunSampleCommand},
    {"song", &mrth::test::SongUsage, mrth::test::RunSongCommand},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& command : Commands)
        std::fprintf(stderr, "  audiodemo %s\n", *command.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view name = argv[1];
    for (const Command& command : Commands) {
        if (name == command.name)
            return command.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    return Usage();
}
