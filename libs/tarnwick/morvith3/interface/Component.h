#pragma once
// One element of an interface: a flat record whose parent id makes the
// interface's list of components a tree. Built with every field at its
// default, then filled by one of the two interface-file decoders or by the
// script op that creates a dynamic child. Decoding never changes id or
// childIndex.
//
// Both decoders read through the buffer's checked reads: a record that ends
// early fails and keeps what it read before the end, the defaults for the
// rest. Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::tarnwick {

class Buffer;
class Font;
class Model;
class Sprite;
class TextField;
class TextFieldFonts;
class TextTemplate;
class WebMessage;
struct ComponentModelRequest;
struct SpriteMask;

class Component {
public:
    // Component types.
    static constexpr std::int32_t TypeLayer = 0;
    static constexpr std::int32_t TypeInert = 1;
    static constexpr std::int32_t TypeRectangle = 3;
    static constexpr std::int32_t TypeText = 4;
    static constexpr std::int32_t TypeSprite = 5;
    static constexpr std::int32_t TypeModel = 6;
    static constexpr std::int32_t TypeTooltip = 8;
    static constexpr std::int32_t TypeLine = 9;
    static constexpr std::int32_t TypeCircle = 10;
    static constexpr std::int32_t TypeSpecial = 11;
    static constexpr std::int32_t TypeTextField = 12;

    // Older-format button types.
    static constexpr std::int32_t ButtonPlain = 1;
    static constexpr std::int32_t ButtonTargeting = 2;
    static constexpr std::int32_t ButtonSelect = 4;
    static constexpr std::int32_t ButtonSelectOther = 5;
    static constexpr std::int32_t ButtonContinue = 6;

    // Bits of flags.
    static constexpr std::int32_t FlagContinue = 1 << 0;
    static constexpr std::int32_t TargetMaskShift = 11;
    static constexpr std::int32_t TargetMaskBits = 0x3f;
    static constexpr std::int32_t DragDepthShift = 17;
    static constexpr std::int32_t DragDepthBits = 7;
    static constexpr std::int32_t FlagDropTarget = 1 << 20;
    static constexpr std::int32_t FlagTargetable = 1 << 21;
    static constexpr std::int32_t FlagReportContentClick = 1 << 22;

    static constexpr std::uint8_t NewFormatMarker = 0xFF;
    static constexpr std::size_t OptionKeySlots = 11;  // options 1-10 and the target slot

    explicit Component(std::int32_t id);
    ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The newer format (first byte 0xFF): true when every listener and
    // trigger block was read and the position has not passed the end.
    [[nodiscard]] bool unpack(Buffer& buffer);
    // The older format: true when the position has not passed the end.
    [[nodiscard]] bool unpackLegacy(Buffer& buffer);
    // One listener block: false when the count byte lies past the end, an
    // argument kind is unknown, or an argument runs past the end. A
    // non-empty block sets hasListeners; count 0 empties the list.
    [[nodiscard]] bool unpackListener(ListenerList& list, Buffer& buffer);
    // One trigger block: false when it runs past the end.
    [[nodiscard]] static bool unpackTriggers(TriggerList& list, Buffer& buffer);

    // Type 12, once a tick: applies the font when it has loaded, then the
    // pending text and hint; ticks the field. True when anything changed.
    bool updateTextField(const TextFieldFonts& fonts);

    // Dynamic child n, or the empty handle for n < 0 or past the children.
    const ComponentHandle& getChild(std::int32_t n) const;

    // What the component draws (Component_Graphics.cpp). Each getter sets
    // ready to false only while data is still loading: the caller asks
    // again on a later frame. An empty result with ready true shows nothing.
    std::shared_ptr<const Font> getFont(bool& ready) const;
    // The web image (with effects) when it is there, else the sprite of
    // activeSpriteId (taken unchanged, also -1) or spriteId.
    std::shared_ptr<const Sprite> getSprite(bool active, bool& ready) const;
    std::shared_ptr<const Sprite> getWebImage() const;
    std::shared_ptr<const Sprite> getWebImageWithEffects() const;
    // The sprite's row spans; activeSpriteId only when it is set.
    std::shared_ptr<const SpriteMask> getSpriteMask(bool active, bool& ready) const;
    bool hasSpriteEffects() const;
    // Flips, outline passes and shadow, in that order, on sprite.
    void applySpriteEffects(Sprite& sprite) const;
    // The lit model of modelType/modelId (active: the active pair), from
    // its cache; a sequence animates a copy (Component_Model.cpp).
    std::shared_ptr<const Model> getModel(const ComponentModelRequest& request, bool& ready) const;
    // Grows options to index + 1 entries when shorter; index must be >= 0.
    void setOption(std::int32_t index, std::string text);
    // Web messages (Component_WebMessage.cpp), type 11. A start replaces
    // the message; one that cannot start leaves none.
    bool startWebMessage(std::string_view address, const TextTemplate* textTemplate);
    // A message read from a document given directly; false leaves none.
    bool setWebMessageJson(std::string_view json);
    // Polls the message: true when its state changed to ready or failed
    // (the caller redraws); a ready message becomes image and label children.
    bool updateWebMessage();
    void buildWebMessageChildren();
    // A child of parent at index, placed by fractions of the parent's size
    // (products truncated toward zero).
    static ComponentHandle createWebMessageChild(std::int32_t type, const Component& parent,
                                                 std::int32_t index,
                                                 const std::array<float, 4>& placement);
    // x, y relative to the component; the click bounds' left and top count.
    bool isInsideWebMessageClickBounds(std::int32_t x, std::int32_t y) const;
    // What the input pass asks of a component.
    bool clipsInputToBox() const;
    bool ignoresServerFlags() const;
    bool handlesOwnPresses() const;

    ListenerList& listener(Listener which) { return listeners[static_cast<std::size_t>(which)]; }
    const ListenerList& listener(Listener which) const {
        return listeners[static_cast<std::size_t>(which)];
    }
    TriggerList& triggers(Trigger which) { return triggerLists[static_cast<std::size_t>(which)]; }
    const TriggerList& triggers(Trigger which) const {
        return triggerLists[static_cast<std::size_t>(which)];
    }

    // Identity and kind.
    bool newFormat = false;
    std::int32_t id;
    std::int32_t childIndex = -1;
    std::int32_t type = TypeLayer;
    std::int32_t buttonType = 0;
    std::int32_t contentType = 0;
    bool detached = false;

    // Geometry.
    std::int32_t xMode = 0;
    std::int32_t yMode = 0;
    std::int32_t widthMode = 0;
    std::int32_t heightMode = 0;
    std::int32_t rawX = 0;
    std::int32_t rawY = 0;
    std::int32_t rawWidth = 0;
    std::int32_t rawHeight = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t aspectWidth = 1;
    std::int32_t aspectHeight = 1;
    std::int32_t parentId = -1;
    bool hidden = false;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    std::int32_t scrollWidth = 0;
    std::int32_t scrollHeight = 0;

    // Appearance.
    std::int32_t colour = 0;
    std::int32_t activeColour = 0;
    std::int32_t hoverColour = 0;
    std::int32_t activeHoverColour = 0;
    bool filled = false;
    std::int32_t fillMode = 0;
    std::int32_t transparency = 0;
    std::int32_t transparency2 = 0;
    std::int32_t lineWidth = 1;
    bool lineMirrored = false;
    std::int32_t arcStart = 0;
    std::int32_t arcEnd = 0;
    std::int32_t spriteId = -1;
    std::int32_t activeSpriteId = -1;
    std::string spriteUrl;
    std::int32_t spriteAngle = 0;
    bool tiling = false;
    std::int32_t outline = 0;
    std::int32_t shadowColour = 0;
    bool flipVertical = false;
    bool flipHorizontal = false;
    std::int32_t modelType = 1;
    std::int32_t activeModelType = 1;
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
    std::int32_t modelBaseWidth = 0;
    std::int32_t modelBaseHeight = 0;
    std::int32_t modelRotationSpeed = 0;
    bool modelOrthographic = false;
    bool modelInScene = false;
    std::int32_t objectCountMode = 1;
    std::int32_t fontId = -1;
    std::string text;
    std::string activeText;
    std::int32_t lineHeight = 0;
    std::int32_t textXAlign = 0;
    std::int32_t textYAlign = 0;
    bool textShadow = false;
    std::int32_t objectId = -1;
    std::int32_t objectQuantity = 0;
    std::int32_t animFrame = 0;
    std::int32_t animFrameCycle = 0;
    std::int32_t hostedSlot = -1;
    // The last interface cycle whose input walk visited it.
    std::int32_t inputCycle = -1;

    // Interaction.
    std::int32_t flags = 0;
    std::string opBase;
    std::vector<std::string> options;
    std::array<std::vector<std::int32_t>, OptionKeySlots> optionKeyCodes;
    std::array<std::vector<std::int32_t>, OptionKeySlots> optionKeyModifiers;
    bool hasOptionKeys = false;
    // Made by the first key binding: repeat period, first delay and the
    // cycle a held key may fire again, per slot.
    bool optionKeysMade = false;
    std::array<std::int32_t, OptionKeySlots> optionKeyPeriods{};
    std::array<std::int32_t, OptionKeySlots> optionKeyDelays{};
    std::array<std::int32_t, OptionKeySlots> optionKeyNextFire{};
    ComponentHandle dragArea;
    std::int32_t dragDeadZone = 0;
    std::int32_t dragDeadTime = 0;
    bool dragInPlace = false;
    bool wheelAnywhere = false;
    bool tapGuard = false;
    std::int32_t overlayStage = 3;
    std::string targetVerb;
    std::string targetName;
    std::string tooltip = "Ok";
    std::int32_t hoverRedirect = -1;
    bool noClickThrough = false;
    bool noScrollThrough = false;
    bool hovered = false;
    bool pressed = false;
    std::int32_t transmitStamp = NoChangeStamp;
    std::int32_t varTransmitPos = 0;
    std::int32_t invTransmitPos = 0;
    std::int32_t statTransmitPos = 0;
    bool hasListeners = false;
    std::vector<ComponentHandle> children;
    std::vector<std::int32_t> slotObjects;  // object id + 1, 0 = empty
    std::vector<std::int32_t> slotCounts;
    std::int32_t redrawSlot = -1;
    std::int32_t redrawGeneration = -1;
    // Type 11 only: the web message it shows (owned).
    std::unique_ptr<WebMessage> webMessage;
    // Type 12 only: its editable text (owned).
    std::unique_ptr<TextField> textField;

    // Older format: value scripts and one comparison per script.
    std::vector<std::vector<std::int32_t>> valueScripts;
    std::vector<std::int32_t> conditionOps;
    std::vector<std::int32_t> conditionValues;

    std::array<ListenerList, ListenerCount> listeners;
    std::array<TriggerList, TriggerCount> triggerLists;

private:
    bool unpackTypeFields(Buffer& buffer);
    bool unpackLegacyTypeFields(Buffer& buffer);
};

}  // namespace mrth::tarnwick
