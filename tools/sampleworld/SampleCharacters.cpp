// The sample world's characters: the villager, who wears the body parts'
// models in colours of its own and walks with the bodies' sequences.
#include "sampleworld/ModelBuilder.h"
#include "sampleworld/SampleBodies.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;

// From the recolour sources the body parts are made in (grey hair, a green
// tunic, brown breeches, dark boots).
std::vector<Replacement> VillagerColours() {
    return {{BodyColours::Hair, RgbToHsl(0x8C8A86)},
            {BodyColours::Torso, RgbToHsl(0x3F6E34)},
            {BodyColours::Legs, RgbToHsl(0x6A4B2E)},
            {BodyColours::Feet, RgbToHsl(0x3A2A1E)}};
}

}  // namespace

void AddSampleCharacters(const RegionMap&, SampleWorldContent& content) {
    NpcTypeRecord& villager = content.definitions.npcTypes[Ids::Npc::Villager];
    villager.name = "Villager";
    std::vector<std::uint16_t> models;
    for (std::int32_t part = 0; part < Ids::Kit::BodyParts; ++part)
        models.push_back(static_cast<std::uint16_t>(Ids::Model::BodyFirst + part));
    villager.modelIds = models;
    villager.recolours = VillagerColours();
    villager.standSequence = Ids::Seq::Stand;
    villager.turnLeftSequence = Ids::Seq::Turn;
    villager.turnRightSequence = Ids::Seq::Turn;
    villager.walkSequences =
        std::array<std::uint16_t, 4>{Ids::Seq::Walk, Ids::Seq::Walk, Ids::Seq::Walk, Ids::Seq::Walk};
    villager.actions[0] = "Talk-to";
}

}  // namespace mrth::test
