/*
 * Takes the place of the real model operations: calls hand back simple records and describe
 * themselves in a line of text, so a test can check which operations ran, in what order and on
 * what. New records get short names such as d1 or m1, kept by address and looked up when a later
 * line mentions them. Geometry is not computed; copies just carry the source's content along.
 * Frame sets and skeletal animations have to be registered by id before the load methods find
 * them.
 */
#include "modelrecorder/RecordingModelOperations.h"

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::test {
namespace {

using tarnwick::GroundPlacement;
using tarnwick::MaskSide;

// Values are joined by single spaces, so {5, -1} becomes "5 -1" and an empty list an empty string.
// Testing the text for emptiness is enough to spot the first value, as a number adds at least one
// character.
std::string Numbers(std::initializer_list<std::int32_t> values) {
    std::string text;
    for (const std::int32_t value : values) {
        if (!text.empty()) text += ' ';
        text += std::to_string(value);
    }
    return text;
}

// Height is printed between x and y; expected lines have to follow that order.
std::string Placed(const GroundPlacement& at) {
    return Numbers({at.plane, at.x, at.height, at.y, at.limit});
}

// An empty span prints as "[]", so an empty mask still shows in the line.
template <class T>
std::string List(std::span<const T> values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) text += ' ';
        text += std::to_string(values[i]);
    }
    return text + "]";
}

const char* SideName(MaskSide side) {
    return side == MaskSide::Outside ? "outside" : "inside";
}

const char* AlphaName(tarnwick::AlphaSharing alpha) {
    return alpha == tarnwick::AlphaSharing::Shared ? "shared" : "own";
}

}  // namespace

// Looks for the prefix at position 0 only. Prefixes can cover more than one operation: "load" also
// counts loadFrames and loadSkeletal lines, which "load " with its space does not, and "rotateY90
// d" leaves out the lines for lit models.
std::size_t RecordingModelOperations::count(const std::string& prefix) const {
    std::size_t found = 0;
    for (const std::string& entry : m_log) found += entry.rfind(prefix, 0) == 0;
    return found;
}

// Lookup is by address alone. A record that was not named here, one the test made itself for
// instance, prints as "?".
std::string RecordingModelOperations::nameOf(const void* record) const {
    const auto found = m_names.find(record);
    return found == m_names.end() ? "?" : found->second;
}

// The vector holds one entry per frame, so its length is also the frame count. Adding an id again
// replaces its frames.
void RecordingModelOperations::addFrameSet(std::int32_t id, std::vector<bool> alphaFrames) {
    m_frameSets[id] = std::move(alphaFrames);
}

void RecordingModelOperations::addSkeletalAnimation(std::int32_t id, bool hasAlpha, bool ready) {
    m_skeletal[id] = {hasAlpha, ready};
}

// Polling reads this entry afresh, so the change also reaches animations loaded earlier. An id not
// yet registered gets an entry here, and loading it then succeeds.
void RecordingModelOperations::setSkeletalReady(std::int32_t id, bool ready) {
    m_skeletal[id].ready = ready;
}

// Holding on to the record keeps its address from being used again; otherwise a later record could
// land there and take over the old name. keep may be null when something else already holds the
// memory.
void RecordingModelOperations::name(const void* record, std::string text,
                                    std::shared_ptr<const void> keep) {
    m_names[record] = std::move(text);
    m_kept.push_back(std::move(keep));
}

// The counter goes up before it is used, so the first name is d1. Models have a counter of their
// own, so d1 and m1 can exist side by side.
std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::newData(const ModelData& from) {
    auto data = std::make_shared<ModelData>(from);
    name(data.get(), "d" + std::to_string(++m_dataCount), data);
    return data;
}

std::shared_ptr<tarnwick::Model> RecordingModelOperations::newModel(const Model& from) {
    auto model = std::make_shared<Model>(from);
    name(model.get(), "m" + std::to_string(++m_modelCount), model);
    return model;
}

// The archive is asked only whether file 0 of the group is ready; the bytes are not used. A result
// other than Ready gives null and uses up no name: "load 7 -> none" can be followed by "load 7 ->
// d1".
std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::loadModelData(
    tarnwick::Archive& models, std::int32_t id) {
    std::shared_ptr<tarnwick::Buffer> file;
    if (models.getFile(file, id, 0, nullptr, false) != tarnwick::CacheResult::Ready) {
        line("load " + std::to_string(id) + " -> none");
        return nullptr;
    }
    auto data = newData({});
    line("load " + std::to_string(id) + " -> " + nameOf(data.get()));
    return data;
}

std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::merge(
    std::span<const std::shared_ptr<const ModelData>> parts) {
    std::string text = "merge";
    // A null part is written as "-", which keeps the positions readable: "merge d1 - d2 -> d3".
    // The result is blank and holds nothing from the parts.
    for (const auto& part : parts) text += ' ' + (part ? nameOf(part.get()) : std::string("-"));
    auto data = newData({});
    line(text + " -> " + nameOf(data.get()));
    return data;
}

std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::copy(
    const ModelData& source, const tarnwick::ModelDataSharing& sharing) {
    // Each letter has a fixed place, so sharing vertices and alpha reads "v--a". The flags affect
    // only the text; the copy is made the same way for all of them.
    std::string flags = "----";
    if (sharing.vertices) flags[0] = 'v';
    if (sharing.colours) flags[1] = 'c';
    if (sharing.textures) flags[2] = 't';
    if (sharing.alpha) flags[3] = 'a';
    auto data = newData(source);
    line("copy " + nameOf(&source) + " " + flags + " -> " + nameOf(data.get()));
    return data;
}

// Copies just as copy does; only the wording of the line tells the two apart.
std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::copyWithOwnRenderTypes(
    const ModelData& source) {
    auto data = newData(source);
    line("copyOwnRenderTypes " + nameOf(&source) + " -> " + nameOf(data.get()));
    return data;
}

std::shared_ptr<tarnwick::ModelData> RecordingModelOperations::copyContouredToGround(
    const ModelData& source, const GroundPlacement& placement) {
    auto data = newData(source);
    line("contour " + nameOf(&source) + " " + Placed(placement) + " -> " + nameOf(data.get()));
    return data;
}

// Like the other in-place edits below, this leaves the data untouched and only writes the line.
void RecordingModelOperations::recolour(ModelData& data, std::int32_t from, std::int32_t to) {
    line("recolour " + nameOf(&data) + " " + Numbers({from, to}));
}

void RecordingModelOperations::retexture(ModelData& data, std::int32_t from, std::int32_t to) {
    line("retexture " + nameOf(&data) + " " + Numbers({from, to}));
}

void RecordingModelOperations::mirror(ModelData& data) {
    line("mirror " + nameOf(&data));
}

void RecordingModelOperations::rotateY45(ModelData& data) {
    line("rotateY45 " + nameOf(&data));
}

// The overload for lit models writes the same word, so the letter of the name, d or m, shows which
// one ran.
void RecordingModelOperations::rotateY90(ModelData& data) {
    line("rotateY90 " + nameOf(&data));
}

void RecordingModelOperations::rotateY180(ModelData& data) {
    line("rotateY180 " + nameOf(&data));
}

void RecordingModelOperations::rotateY270(ModelData& data) {
    line("rotateY270 " + nameOf(&data));
}

void RecordingModelOperations::translate(ModelData& data, std::int32_t dx, std::int32_t dy,
                                         std::int32_t dz) {
    line("translate " + nameOf(&data) + " " + Numbers({dx, dy, dz}));
}

void RecordingModelOperations::resize(ModelData& data, std::int32_t sx, std::int32_t sy,
                                      std::int32_t sz) {
    line("resize " + nameOf(&data) + " " + Numbers({sx, sy, sz}));
}

void RecordingModelOperations::calculateNormals(ModelData& data) {
    line("normals " + nameOf(&data));
}

// The new model starts blank and takes nothing from the data. The numbers are ambient, contrast,
// then the light's x, y and z.
std::shared_ptr<tarnwick::Model> RecordingModelOperations::light(
    ModelData& data, const tarnwick::Lighting& lighting) {
    auto model = newModel({});
    line("light " + nameOf(&data) + " " +
         Numbers({lighting.ambient, lighting.contrast, lighting.x, lighting.y, lighting.z}) +
         " -> " + nameOf(model.get()));
    return model;
}

// Starts from the source's content, so fields a test set on the source are found on the result
// too.
std::shared_ptr<tarnwick::Model> RecordingModelOperations::copyContouredToGround(
    const Model& source, const GroundPlacement& placement) {
    auto model = newModel(source);
    line("contour " + nameOf(&source) + " " + Placed(placement) + " -> " + nameOf(model.get()));
    return model;
}

void RecordingModelOperations::scale(Model& model, std::int32_t sx, std::int32_t sy,
                                     std::int32_t sz) {
    line("scale " + nameOf(&model) + " " + Numbers({sx, sy, sz}));
}

void RecordingModelOperations::rotateY90(Model& model) {
    line("rotateY90 " + nameOf(&model));
}

void RecordingModelOperations::rotateY180(Model& model) {
    line("rotateY180 " + nameOf(&model));
}

void RecordingModelOperations::rotateY270(Model& model) {
    line("rotateY270 " + nameOf(&model));
}

// Changes the model in place and so has no arrow or new name, unlike the "contour" lines, which
// return a copy. A count of "contour" includes both.
void RecordingModelOperations::contourGround(Model& model, const GroundPlacement& placement) {
    line("contourGround " + nameOf(&model) + " " + Placed(placement));
}

void RecordingModelOperations::resetBounds(Model& model) {
    line("resetBounds " + nameOf(&model));
}

// The answer is the preset m_modelHeight whatever the model holds; set to 200, it logs "bounds m1
// -> 200".
std::int32_t RecordingModelOperations::calculateBoundsCylinder(const Model& model) {
    line("bounds " + nameOf(&model) + " -> " + std::to_string(m_modelHeight));
    return m_modelHeight;
}

// One model is created on first use and handed out on later calls, its content overwritten each
// time. A caller that keeps an earlier result sees it change with the next call. The name "seq"
// goes with the address, so it survives the assignment.
std::shared_ptr<tarnwick::Model> RecordingModelOperations::toSharedSequenceModel(
    const Model& source, tarnwick::AlphaSharing alpha) {
    if (!m_sequenceModel) {
        m_sequenceModel = std::make_shared<Model>();
        name(m_sequenceModel.get(), "seq", m_sequenceModel);
    }
    line("toSequence " + nameOf(&source) + " " + AlphaName(alpha) + " -> seq");
    *m_sequenceModel = source;
    return m_sequenceModel;
}

// Separate from the sequence model, so a spot animation can be built from that one without
// overwriting it: "toSpot seq shared -> spot".
std::shared_ptr<tarnwick::Model> RecordingModelOperations::toSharedSpotAnimationModel(
    const Model& source, tarnwick::AlphaSharing alpha) {
    if (!m_spotModel) {
        m_spotModel = std::make_shared<Model>();
        name(m_spotModel.get(), "spot", m_spotModel);
    }
    line("toSpot " + nameOf(&source) + " " + AlphaName(alpha) + " -> spot");
    *m_spotModel = source;
    return m_spotModel;
}

void RecordingModelOperations::animate(Model& model, const AnimFrameSet& frames,
                                       std::int32_t frame) {
    line("animate " + nameOf(&model) + " " + nameOf(&frames) + " " + std::to_string(frame));
}

// The mask is printed value by value as passed, for example "animateInterleaved m1 f5 2 [1 4]
// inside".
void RecordingModelOperations::animateInterleaved(Model& model, const AnimFrameSet& frames,
                                                  std::int32_t frame,
                                                  std::span<const std::int32_t> mask,
                                                  MaskSide side) {
    line("animateInterleaved " + nameOf(&model) + " " + nameOf(&frames) + " " +
         std::to_string(frame) + " " + List(mask) + " " + SideName(side));
}

void RecordingModelOperations::animateSkeletal(Model& model, const SkeletalAnimation& animation,
                                               std::int32_t frame) {
    line("animateSkeletal " + nameOf(&model) + " " + nameOf(&animation) + " " +
         std::to_string(frame));
}

void RecordingModelOperations::animateSkeletalInterleaved(
    Model& model, tarnwick::BoneSet& bones, const SkeletalAnimation& animation, std::int32_t frame,
    std::span<const std::uint8_t> labelMask, MaskSide side, tarnwick::PoseApplication pose) {
    // The mask is listed by the labels it holds.
    std::vector<std::int32_t> labels;
    // A nonzero byte counts as held, whatever its value: the mask {0, 1, 0, 1} is listed as [1 3].
    for (std::size_t i = 0; i < labelMask.size(); ++i)
        if (labelMask[i] != 0) labels.push_back(static_cast<std::int32_t>(i));
    // The bone set is printed apart from the animation. Both read alike, as in "k7 k7", when the
    // bones belong to that animation, and differ when they come from another one.
    line("animateSkeletalInterleaved " + nameOf(&model) + " " + nameOf(&bones) + " " +
         nameOf(&animation) + " " + std::to_string(frame) + " " +
         List(std::span<const std::int32_t>(labels)) + " " + SideName(side) + " " +
         (pose == tarnwick::PoseApplication::Apply ? "apply" : "accumulate"));
}

// Only the id matters; the archives are ignored. Each call builds a new set, but sets with the
// same id share a name, so two loads of 5 both read f5.
std::shared_ptr<tarnwick::AnimFrameSet> RecordingModelOperations::loadAnimFrameSet(
    tarnwick::Archive*, tarnwick::Archive*, std::int32_t id) {
    const auto found = m_frameSets.find(id);
    if (found == m_frameSets.end()) {
        line("loadFrames " + std::to_string(id) + " -> none");
        return nullptr;
    }
    auto frames = std::make_shared<AnimFrameSet>();
    frames->m_id = id;
    frames->m_frames.resize(found->second.size());
    for (std::size_t f = 0; f < found->second.size(); ++f)
        frames->m_frames[f].m_hasAlpha = found->second[f];
    name(frames.get(), "f" + std::to_string(id), frames);
    line("loadFrames " + std::to_string(id) + " -> " + nameOf(frames.get()));
    return frames;
}

std::shared_ptr<tarnwick::SkeletalAnimation> RecordingModelOperations::loadSkeletalAnimation(
    tarnwick::Archive*, tarnwick::Archive*, std::int32_t id) {
    const auto found = m_skeletal.find(id);
    if (found == m_skeletal.end()) {
        line("loadSkeletal " + std::to_string(id) + " -> none");
        return nullptr;
    }
    // As with frame sets, a repeated load makes a new object under the same name.
    auto animation = std::make_shared<SkeletalAnimation>();
    animation->setHasAlphaCurves(found->second.hasAlpha);
    const std::string text = "k" + std::to_string(id);
    name(animation.get(), text, animation);
    // The bone set gets the animation's name so that lines can mention it by itself. No keep is
    // passed, because the call above already holds the animation.
    name(&animation->boneSet(), text, nullptr);
    // Remembers the id rather than the ready state, so that polling sees later changes by
    // setSkeletalReady.
    m_skeletalIds[animation.get()] = id;
    line("loadSkeletal " + std::to_string(id) + " -> " + text);
    return animation;
}

const tarnwick::CacheResult& RecordingModelOperations::pollSkeletalAnimation(
    SkeletalAnimation& animation) {
    const auto id = m_skeletalIds.find(&animation);
    // The first test guards the lookup: an animation that was not loaded here is reported as
    // Pending.
    const bool ready = id != m_skeletalIds.end() && m_skeletal[id->second].ready;
    const tarnwick::CacheResult& answer =
        ready ? tarnwick::CacheResult::Ready : tarnwick::CacheResult::Pending;
    line("poll " + nameOf(&animation) + " " + answer.name());
    return answer;
}

// Each model is file 0 of the group numbered by its id, which is where loadModelData looks. The
// body is the id's low 16 bits, low byte first: 300 gives the bytes 44 and 1.
std::vector<ConfigFile> ModelFiles(const std::vector<std::int32_t>& modelIds) {
    std::vector<ConfigFile> files;
    for (const std::int32_t id : modelIds)
        files.push_back(
            {id, 0, {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)}});
    return files;
}

}  // namespace mrth::test
