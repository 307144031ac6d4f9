// The sample world's bodies: an identity kit for each of body parts 0 to 6
// (hair and face, beard, torso, arms, hands, legs, boots), each a model of
// boxes whose vertex labels name the limb, coloured with the five recolour
// sources of the player's colour choices (so that every choice recolours
// its part). A frame skeleton (an origin and a rotation per limb) drives a
// one-frame stand and an eight-frame walk in which each leg swings and
// each arm swings against its leg; the stand, turn and walk sequences run
// over them. The character faces south (-z); its left is east (+x).
#include <cmath>
#include <numbers>

#include "sampleworld/ModelBuilder.h"
#include "sampleworld/SampleBodies.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
using Label = SampleWorldIds::Label;

constexpr std::uint16_t HairColour = BodyColours::Hair;
constexpr std::uint16_t TorsoColour = BodyColours::Torso;
constexpr std::uint16_t LegColour = BodyColours::Legs;
constexpr std::uint16_t FeetColour = BodyColours::Feet;
constexpr std::uint16_t SkinColour = BodyColours::Skin;
constexpr std::uint16_t EyeColour = 2;  // near black

// A box of one limb: its label, corners and colour.
struct LimbBox {
    std::uint8_t label;
    Point3 min;
    Point3 max;
    std::uint16_t colour;
};

// The boxes of each body part, by body part (0 to 6). Limbs of different
// parts never share a corner: merging would join the two into one vertex
// with one label.
const std::vector<LimbBox>& PartBoxes(std::int32_t part) {
    static const std::vector<LimbBox> parts[Ids::Kit::BodyParts] = {
        // 0: the head, its face and hair.
        {{Label::Head, {-9, -181, -8}, {9, -171, 8}, SkinColour},
         {Label::Head, {-21, -223, -19}, {21, -180, 19}, SkinColour},
         {Label::Head, {-23, -235, -21}, {23, -222, 21}, HairColour},
         {Label::Head, {-23, -222, 12}, {23, -188, 22}, HairColour}},
        // 1: the beard.
        {{Label::Head, {-17, -192, -23}, {17, -178, -13}, HairColour}},
        // 2: the torso, broader at the shoulders.
        {{Label::Torso, {-30, -128, -16}, {30, -99, 16}, TorsoColour},
         {Label::Torso, {-35, -172, -18}, {35, -127, 18}, TorsoColour}},
        // 3: the arms.
        {{Label::LeftArm, {37, -169, -11}, {55, -104, 11}, TorsoColour},
         {Label::RightArm, {-55, -169, -11}, {-37, -104, 11}, TorsoColour}},
        // 4: the hands.
        {{Label::LeftHand, {39, -103, -9}, {53, -84, 9}, SkinColour},
         {Label::RightHand, {-53, -103, -9}, {-39, -84, 9}, SkinColour}},
        // 5: the legs.
        {{Label::LeftLeg, {6, -98, -13}, {32, -15, 13}, LegColour},
         {Label::RightLeg, {-32, -98, -13}, {-6, -15, 13}, LegColour}},
        // 6: the boots.
        {{Label::LeftFoot, {5, -14, -27}, {33, 0, 14}, FeetColour},
         {Label::RightFoot, {-33, -14, -27}, {-5, 0, 14}, FeetColour}},
    };
    return parts[part];
}

ModelRecord PartModel(std::int32_t part) {
    ModelBuilder model;
    for (const LimbBox& limb : PartBoxes(part)) {
        model.setLabel(limb.label);
        FaceStyle style;
        style.colour = limb.colour;
        style.flat = true;
        model.box(limb.min, limb.max, style, style, true);
    }
    if (part == 0) {
        // Eyes on the face's front.
        FaceStyle eyes;
        eyes.colour = EyeColour;
        eyes.flat = true;
        model.setLabel(Label::Head);
        for (const std::int32_t x : {-12, 6}) {
            const std::int32_t a = model.vertex(x, -207, -20);
            const std::int32_t b = model.vertex(x + 6, -207, -20);
            const std::int32_t c = model.vertex(x + 6, -200, -20);
            const std::int32_t d = model.vertex(x, -200, -20);
            model.quadOutward(a, b, c, d, {0, -200, 0}, eyes);
        }
    }
    return model.record();
}

// A swinging limb: the label its origin is the mean of, the labels it turns
// (the limb and what hangs from it) and its joint.
struct Swing {
    std::uint8_t limb;
    std::uint8_t hanging;
    Point3 joint;
    std::int32_t amplitude;  // 256ths of a turn at the stride's height
};

// The limb boxes' middle: the mean of their corners, as the origin
// transform takes it.
Point3 LimbMiddle(std::uint8_t label) {
    for (std::int32_t part = 0; part < Ids::Kit::BodyParts; ++part) {
        for (const LimbBox& limb : PartBoxes(part)) {
            if (limb.label == label) {
                return {(limb.min.x + limb.max.x) / 2, (limb.min.y + limb.max.y) / 2,
                        (limb.min.z + limb.max.z) / 2};
            }
        }
    }
    return {};
}

// Legs swing from the hips, each arm from its shoulder against the leg on
// its side.
const Swing Swings[] = {
    {Label::LeftArm, Label::LeftHand, {46, -166, 0}, -12},
    {Label::RightArm, Label::RightHand, {-46, -166, 0}, 12},
    {Label::LeftLeg, Label::LeftFoot, {19, -96, 0}, 14},
    {Label::RightLeg, Label::RightFoot, {-19, -96, 0}, -14},
};

// Two transforms a limb: the origin at its joint, the turn about it.
SkeletonRecord BodySkeleton() {
    SkeletonRecord skeleton;
    for (const Swing& swing : Swings) {
        skeleton.types.push_back(0);
        skeleton.labels.push_back({swing.limb});
        skeleton.types.push_back(2);
        skeleton.labels.push_back({swing.limb, swing.hanging});
    }
    return skeleton;
}

// One frame of the walk at the stride's phase (0 to 1): each limb turned
// about x by its amplitude times the phase's sine.
FrameRecord WalkFrame(double phase) {
    FrameRecord frame;
    frame.skeleton = static_cast<std::uint16_t>(Ids::Frames::BodySkeleton);
    const double along = std::sin(2 * std::numbers::pi * phase);
    for (const Swing& swing : Swings) {
        const Point3 middle = LimbMiddle(swing.limb);
        frame.flags.push_back(7);
        frame.values.push_back(swing.joint.x - middle.x);
        frame.values.push_back(swing.joint.y - middle.y);
        frame.values.push_back(swing.joint.z - middle.z);
        const auto angle = static_cast<std::int32_t>(std::lround(swing.amplitude * along));
        // A turn of 0 moves nothing: its flags stay clear.
        frame.flags.push_back(angle != 0 ? 1 : 0);
        if (angle != 0) frame.values.push_back(angle);
    }
    return frame;
}

SeqTypeRecord Looping(std::int32_t set, std::int32_t frames, std::int32_t first,
                      std::int32_t step, std::uint16_t length) {
    SeqTypeRecord sequence;
    std::vector<SeqTypeRecord::Frame> list;
    for (std::int32_t i = 0; i < frames; ++i) {
        list.push_back({length, static_cast<std::uint32_t>(set << 16 | (first + i * step))});
    }
    sequence.frames = std::move(list);
    sequence.loopOffset = static_cast<std::uint16_t>(frames);
    return sequence;
}

}  // namespace

void AddSampleBodies(const RegionMap&, SampleWorldContent& content) {
    for (std::int32_t part = 0; part < Ids::Kit::BodyParts; ++part) {
        content.models[Ids::Model::BodyFirst + part] = PartModel(part);
        IdentKitRecord& kit = content.definitions.identKits[part];
        kit.bodyPart = static_cast<std::uint8_t>(part);
        kit.models = std::vector<std::uint16_t>{
            static_cast<std::uint16_t>(Ids::Model::BodyFirst + part)};
    }
    content.skeletons[Ids::Frames::BodySkeleton] = BodySkeleton();
    // The stand: one frame that moves nothing.
    FrameRecord still;
    still.skeleton = static_cast<std::uint16_t>(Ids::Frames::BodySkeleton);
    still.flags.assign(BodySkeleton().types.size(), 0);
    content.frameSets[Ids::Frames::Stand][0] = still;
    for (std::int32_t i = 0; i < Ids::Frames::WalkFrames; ++i) {
        content.frameSets[Ids::Frames::Walk][i] =
            WalkFrame(static_cast<double>(i) / Ids::Frames::WalkFrames);
    }
    auto& sequences = content.definitions.seqTypes;
    sequences[Ids::Seq::Stand] = Looping(Ids::Frames::Stand, 1, 0, 1, 30);
    sequences[Ids::Seq::Walk] = Looping(Ids::Frames::Walk, Ids::Frames::WalkFrames, 0, 1, 4);
    // Turning in place: every other step of the walk, slower.
    sequences[Ids::Seq::Turn] = Looping(Ids::Frames::Walk, Ids::Frames::WalkFrames / 2, 0, 2, 6);
}

}  // namespace mrth::test
