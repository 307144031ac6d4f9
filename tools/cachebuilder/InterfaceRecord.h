#pragma once
// Interface files in both formats: a record of every field either format
// stores, and the encoders that write it as a whole valid file. Values are
// the decoded ones: an id field of -1 is written as 0xFFFF. The parent is
// the raw field: 0xFFFF for a root, else the file index in the same
// interface. Texts are ASCII.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mrth::test {

// A listener argument: an int (kind 0) or a string (kind 1).
using InterfaceArgument = std::variant<std::int32_t, std::string>;

struct InterfaceCondition {
    std::int32_t op = 0;
    std::int32_t value = 0;  // uint16
};

struct InterfaceRecord {
    static constexpr std::size_t FileListeners = 18;
    static constexpr std::size_t TriggerLists = 3;
    static constexpr std::int32_t Root = 0xFFFF;

    std::int32_t type = 0;
    std::int32_t contentType = 0;
    std::int32_t rawX = 0;
    std::int32_t rawY = 0;
    std::int32_t rawWidth = 0;
    std::int32_t rawHeight = 0;
    std::int32_t widthMode = 0;  // signed bytes in the newer format
    std::int32_t heightMode = 0;
    std::int32_t xMode = 0;
    std::int32_t yMode = 0;
    std::int32_t parent = Root;
    bool hidden = false;
    std::int32_t transparency = 0;

    // Type-specific fields.
    std::int32_t scrollWidth = 0;
    std::int32_t scrollHeight = 0;
    bool noClickThrough = false;
    std::int32_t spriteId = -1;
    std::int32_t activeSpriteId = -1;
    std::int32_t spriteAngle = 0;
    bool tiling = false;
    std::int32_t outline = 0;
    std::int32_t shadowColour = 0;
    bool flipVertical = false;
    bool flipHorizontal = false;
    std::int32_t modelId = -1;
    std::int32_t activeModelId = -1;
    std::int32_t sequenceId = -1;
    std::int32_t activeSequenceId = -1;
    std::int32_t modelOffsetX = 0;
    std::int32_t modelOffsetY = 0;
    std::int32_t modelAngleX = 0;
    std::int32_t modelAngleZ = 0;
    std::int32_t modelAngleY = 0;
    std::int32_t modelZoom = 100;
    bool modelOrthographic = false;
    std::int32_t modelBaseWidth = 0;   // written only with widthMode != 0
    std::int32_t modelBaseHeight = 0;  // written only with heightMode != 0
    std::int32_t fontId = -1;
    std::string text;
    std::string activeText;
    std::int32_t lineHeight = 0;
    std::int32_t textXAlign = 0;
    std::int32_t textYAlign = 0;
    bool textShadow = false;
    std::int32_t colour = 0;
    std::int32_t activeColour = 0;
    std::int32_t hoverColour = 0;
    std::int32_t activeHoverColour = 0;
    bool filled = false;
    std::int32_t lineWidth = 1;
    bool lineMirrored = false;
    std::int32_t arcStart = 0;
    std::int32_t arcEnd = 0;

    // Newer format: interaction, listeners and triggers.
    std::int32_t flags = 0;  // 24 bits
    std::string opBase;
    std::vector<std::string> options;
    std::int32_t dragDeadZone = 0;
    std::int32_t dragDeadTime = 0;
    bool dragInPlace = false;
    std::string targetVerb;
    std::array<std::vector<InterfaceArgument>, FileListeners> listeners;
    std::array<std::vector<std::int32_t>, TriggerLists> triggers;

    // Older format only.
    std::int32_t buttonType = 0;
    std::int32_t hoverRedirect = -1;
    std::vector<InterfaceCondition> conditions;
    std::vector<std::vector<std::int32_t>> valueScripts;  // words; -1 written as 0xFFFF
    std::string targetName;
    std::int32_t targetMask = 0;  // uint16
    std::string tooltip;
};

// Whole files of the newer (0xFF first) and the older format.
[[nodiscard]] std::vector<std::uint8_t> EncodeInterface(const InterfaceRecord& record);
[[nodiscard]] std::vector<std::uint8_t> EncodeLegacyInterface(const InterfaceRecord& record);

// The sample interfaces of the loading cache, file by file: interface 0 in
// the newer format (a layer holding one component of every other type,
// with listeners, triggers and options, the game view, the minimap and its
// compass), interface 1 in the older format
// (buttons of every kind, conditions and value scripts).
[[nodiscard]] std::vector<InterfaceRecord> SampleNewerInterface();

// Files of the sample newer interface that take input: a button whose
// onClick runs SampleButtonScript on the status text, and an item that
// drags onto the drop target.
constexpr std::int32_t SampleButtonFile = 11;
// The loading cache's first font (sprite and font group 200): the font of
// the sample interface's texts and of its script-made children.
constexpr std::int32_t SampleTextFontGroup = 200;
constexpr std::int32_t SampleStatusFile = 12;
constexpr std::int32_t SampleDraggedFile = 13;
constexpr std::int32_t SampleDropTargetFile = 14;
// The debug overlay (content type 1336) over the game view's top right.
constexpr std::int32_t SampleOverlayFile = 15;
// The minimap (content type 1338) and its compass (1339).
constexpr std::int32_t SampleMinimapFile = 16;
constexpr std::int32_t SampleCompassFile = 17;
constexpr std::int32_t SampleButtonScript = 1205;
[[nodiscard]] std::vector<InterfaceRecord> SampleOlderInterface();

}  // namespace mrth::test
