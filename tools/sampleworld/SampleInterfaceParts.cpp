/*
 * Builds interface records from a few common shapes and adds scripts to the sample world's
 * content. The sprite, text and filled rectangle builders start from Placed and set only what
 * their kind needs, so other fields keep the record's defaults. Scripts are assembled as a check
 * before their text is stored.
 */
#include "sampleworld/SampleInterfaceParts.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cachebuilder/ScriptAssembler.h"
#include "sampleworld/SampleScreenSprites.h"
#include "sampleworld/SampleWorldData.h"

namespace mrth::test::sampleui {

InterfaceRecord Placed(Type type, std::int32_t parent, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height) {
    InterfaceRecord record;
    record.type = type;
    record.parent = parent;
    record.rawX = x;
    record.rawY = y;
    record.rawWidth = width;
    record.rawHeight = height;
    return record;
}

InterfaceRecord SpriteOf(std::int32_t sprite, std::int32_t parent, std::int32_t x, std::int32_t y,
                         std::int32_t width, std::int32_t height) {
    InterfaceRecord record = Placed(Sprite, parent, x, y, width, height);
    record.spriteId = sprite;
    return record;
}

InterfaceRecord TextOf(std::int32_t parent, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, const std::string& text, std::int32_t colour,
                       Align align) {
    InterfaceRecord record = Placed(Text, parent, x, y, width, height);
    record.fontId = TextFont;
    record.text = text;
    record.colour = colour;
    record.textXAlign = align;
    return record;
}

// Position and size stay 0 and both size modes are ParentLess, so nothing is taken off the
// parent's size and the rectangle covers it.
InterfaceRecord Filling(std::int32_t parent) {
    InterfaceRecord record = Placed(Rectangle, parent, 0, 0, 0, 0);
    record.widthMode = ParentLess;
    record.heightMode = ParentLess;
    record.filled = true;
    record.colour = ScreenPanelColour;
    return record;
}

void AddDataScript(SampleWorldContent& content, std::int32_t id, const char* name,
                   const char* file) {
    const std::string_view text = SampleWorldDataFile(file);
    std::string error;
    // The assembled result is dropped, as the content keeps the text. An empty file counts as
    // missing, and either failure ends the program before the script is added.
    if (text.empty() || AssembleScript(text, error).empty()) {
        std::fprintf(stderr, "sampleworld: %s: %s\n", file,
                     text.empty() ? "no such file" : error.c_str());
        std::abort();
    }
    content.scripts.push_back({id, name, std::string(text)});
}

// Adds the scripts in list order, each with an empty name; the first bad one aborts.
void AddDataScripts(SampleWorldContent& content, std::span<const DataScriptFile> scripts) {
    for (const DataScriptFile& script : scripts) AddDataScript(content, script.id, "", script.file);
}

}  // namespace mrth::test::sampleui
