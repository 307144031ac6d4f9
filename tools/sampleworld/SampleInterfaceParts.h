#pragma once
// What the sample world's interfaces (the game screen, the panels, the
// world-map window) are made of: the component types, modes and listener
// slots they use, a record placed in its parent, the sprites, texts and
// fillings built on it, and their scripts from data/scripts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cachebuilder/InterfaceRecord.h"
#include "sampleworld/SampleWorldContent.h"
#include "sampleworld/SampleWorldIds.h"

namespace mrth::test::sampleui {

enum Type : std::int32_t { Layer = 0, Rectangle = 3, Text = 4, Sprite = 5 };
// Size mode 1: the parent's size less the raw size; position mode 2: the
// raw offset from the parent's right or bottom edge.
constexpr std::int32_t ParentLess = 1;
constexpr std::int32_t FromFarEdge = 2;
enum Align : std::int32_t { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

// The loading cache's fonts by group: the project font at twice its size.
constexpr std::int32_t TextFont = 203;

// Where the listeners and trigger lists sit in the interface record.
constexpr std::size_t OnLoad = 0;
constexpr std::size_t OnInvTransmit = 6;
constexpr std::size_t OnStatTransmit = 7;
constexpr std::size_t OnTimer = 8;
constexpr std::size_t OnClick = 11;
constexpr std::size_t InvTriggers = 1;

// The skills' names as the stats panel and the hiscores show them, in
// skill order.
constexpr const char* SkillNames[SampleWorldIds::Skill::Count] = {
    "Vigour", "Strength", "Agility", "Cookery", "Woodcraft", "Angling"};

[[nodiscard]] InterfaceRecord Placed(Type type, std::int32_t parent, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height);
[[nodiscard]] InterfaceRecord SpriteOf(std::int32_t sprite, std::int32_t parent, std::int32_t x,
                                       std::int32_t y, std::int32_t width, std::int32_t height);
// A text in TextFont.
[[nodiscard]] InterfaceRecord TextOf(std::int32_t parent, std::int32_t x, std::int32_t y,
                                     std::int32_t width, std::int32_t height,
                                     const std::string& text, std::int32_t colour,
                                     Align align = AlignLeft);
// A panel's background, filled all over in the screen's panel colour.
[[nodiscard]] InterfaceRecord Filling(std::int32_t parent);

// The script of data/FILE as script id (group name name); a file that is
// missing or does not assemble stops the builder with its name and line.
void AddDataScript(SampleWorldContent& content, std::int32_t id, const char* name,
                   const char* file);

// An unnamed script and its file in data/.
struct DataScriptFile {
    std::int32_t id;
    const char* file;
};
// Each script of the list, as AddDataScript.
void AddDataScripts(SampleWorldContent& content, std::span<const DataScriptFile> scripts);

}  // namespace mrth::test::sampleui
