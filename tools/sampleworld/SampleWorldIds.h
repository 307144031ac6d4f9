#pragma once
// Every id the sample world gives out, one block per kind of record. The
// client needs values no part of the world fixes (which model a tree is,
// which sequence the villager walks with): they are chosen here, once.
// Content added later takes ids from its kind's block, or adds a block:
// each block says which ids are free.

#include <cstdint>

#include "cachebuilder/SampleInstruments.h"
#include "cachebuilder/SampleSoundEffects.h"

namespace mrth::test {

struct SampleWorldIds {
    // Floor underlays (config group 1); terrain files store id + 1. Grass
    // lies under path and floor too, sand under water.
    struct Underlay {
        static constexpr std::int32_t GrassLight = 0;
        static constexpr std::int32_t Grass = 1;
        static constexpr std::int32_t GrassDark = 2;
        static constexpr std::int32_t Sand = 3;
        // 4 on free.
    };

    // Floor overlays (config group 4); terrain files store id + 1.
    struct Overlay {
        static constexpr std::int32_t Path = 0;
        static constexpr std::int32_t Water = 1;
        static constexpr std::int32_t WoodFloor = 2;
        static constexpr std::int32_t Grass = 3;
        static constexpr std::int32_t Sand = 4;
        // 5 on free.
    };

    // Textures (group 0 of the texture archive); texture t is painted from
    // the sprite file SampleTextureSpriteFirstId + t (TextureRecordWriter.h).
    struct Texture {
        static constexpr std::int32_t Grass = 0;
        static constexpr std::int32_t Dirt = 1;
        static constexpr std::int32_t Water = 2;
        static constexpr std::int32_t Wood = 3;
        static constexpr std::int32_t Thatch = 4;
        static constexpr std::int32_t Stone = 5;
        static constexpr std::int32_t Count = 6;  // 6 on free
    };

    // Models (groups of the models archive), a range per kind.
    struct Model {
        // Scenery: 1000 to 1099; one roof a house from RoofFirst.
        static constexpr std::int32_t Tree = 1000;
        static constexpr std::int32_t Pine = 1001;
        static constexpr std::int32_t RockFirst = 1002;  // RockCount variants
        static constexpr std::int32_t RockCount = 3;
        static constexpr std::int32_t Well = 1005;
        static constexpr std::int32_t FenceStraight = 1006;
        static constexpr std::int32_t FenceCorner = 1007;
        static constexpr std::int32_t WallStraight = 1008;
        static constexpr std::int32_t WallCorner = 1009;
        static constexpr std::int32_t WallWindow = 1010;
        static constexpr std::int32_t RoofFirst = 1020;
        static constexpr std::int32_t RoofLast = 1039;
        // Bodies: body part k's kit model is BodyFirst + k.
        static constexpr std::int32_t BodyFirst = 2000;
        // Objects: 3000 to 3099.
        static constexpr std::int32_t CoinsOne = 3000;
        static constexpr std::int32_t CoinsFew = 3001;
        static constexpr std::int32_t CoinsMany = 3002;
        static constexpr std::int32_t Bread = 3003;
        static constexpr std::int32_t Log = 3004;
    };

    // Location types (config group 6); one roof a house from RoofFirst.
    struct Loc {
        static constexpr std::int32_t Tree = 0;
        static constexpr std::int32_t Pine = 1;
        static constexpr std::int32_t RockFirst = 2;  // Model::RockCount variants
        static constexpr std::int32_t Well = 5;
        static constexpr std::int32_t FenceStraight = 6;
        static constexpr std::int32_t FenceCorner = 7;
        static constexpr std::int32_t WallStraight = 8;
        static constexpr std::int32_t WallCorner = 9;
        static constexpr std::int32_t WallWindow = 10;
        static constexpr std::int32_t RoofFirst = 20;
        static constexpr std::int32_t RoofLast = 39;
        // 40 on free.
    };

    // Characters (config group 9).
    struct Npc {
        static constexpr std::int32_t Villager = 0;
        // 1 on free.
    };

    // Inventories (the server's inventory ids).
    struct Inv {
        // What the player carries: the inventory panel's 28 slots show it.
        static constexpr std::int32_t Carried = 0;
        static constexpr std::int32_t CarriedSlots = 28;
        // 1 on free.
    };

    // Skills (stat ids), as the stats panel lists them.
    struct Skill {
        static constexpr std::int32_t Vigour = 0;
        static constexpr std::int32_t Strength = 1;
        static constexpr std::int32_t Agility = 2;
        static constexpr std::int32_t Cookery = 3;
        static constexpr std::int32_t Woodcraft = 4;
        static constexpr std::int32_t Angling = 5;
        static constexpr std::int32_t Count = 6;  // 6 on free
    };

    // Objects (config group 10).
    struct Obj {
        // 0 is left out: the coins are traded, and a price list carries
        // objects from 1 on.
        static constexpr std::int32_t CoinsFew = 1;   // Coins' look from 2
        static constexpr std::int32_t CoinsMany = 2;  // Coins' look from 25
        static constexpr std::int32_t Bread = 3;
        static constexpr std::int32_t Log = 4;
        static constexpr std::int32_t Coins = 5;
        // 6 on free.
    };

    // Identity kits (config group 3): kit k is body part k's.
    struct Kit {
        static constexpr std::int32_t BodyParts = 7;
        // 7 on free.
    };

    // Sequences (config group 12).
    struct Seq {
        static constexpr std::int32_t Stand = 0;
        static constexpr std::int32_t Walk = 1;
        static constexpr std::int32_t Turn = 2;
        // 3 on free.
    };

    // Frame sets (groups of the animations archive) and the frame skeleton
    // they name (group of the skeletons archive).
    struct Frames {
        static constexpr std::int32_t Stand = 0;
        static constexpr std::int32_t Walk = 1;
        static constexpr std::int32_t WalkFrames = 8;
        static constexpr std::int32_t BodySkeleton = 0;
        // Sets and skeletons from 2 on free.
    };

    // Vertex labels of the body's limbs, which the frame skeleton moves.
    struct Label {
        static constexpr std::uint8_t Torso = 1;
        static constexpr std::uint8_t Head = 2;
        static constexpr std::uint8_t LeftArm = 3;
        static constexpr std::uint8_t RightArm = 4;
        static constexpr std::uint8_t LeftHand = 5;
        static constexpr std::uint8_t RightHand = 6;
        static constexpr std::uint8_t LeftLeg = 7;
        static constexpr std::uint8_t RightLeg = 8;
        static constexpr std::uint8_t LeftFoot = 9;
        static constexpr std::uint8_t RightFoot = 10;
    };

    // Interfaces (groups of the interface archive).
    struct Interface {
        // The game screen, the root the server opens after a login.
        static constexpr std::int32_t GameScreen = 0;
        // The side panel's third tab: friends and clan, the trading post
        // and the hiscores, opened by the server in Screen::PanelSlot.
        static constexpr std::int32_t Panels = 1;
        // 2 on free.
    };

    // The game screen's components, by file index (its packed id is
    // Screen::id(file)). The view, the chat box below it and the side panel
    // right of both tile the canvas.
    struct Screen {
        static constexpr std::int32_t id(std::int32_t file) {
            return Interface::GameScreen << 16 | file;
        }
        static constexpr std::int32_t Root = 0;
        // The side panel's width at the right and the chat box's height
        // below the view (pixels); the view takes the rest.
        static constexpr std::int32_t SideWidth = 210;
        static constexpr std::int32_t ChatHeight = 150;
        static constexpr std::int32_t GameView = 1;      // content type 1337
        static constexpr std::int32_t DebugOverlay = 2;  // 1336, at the view's top right
        // A frame's four files run end, near edge, far edge, other end (as
        // its sprites do): the chat box's left, top, bottom and right, the
        // side panel's top, left, right and bottom.
        //
        // The chat box: a filled background inside its frame, the
        // script-made lines (children of ChatLines) and the input line (a
        // text field, the child of ChatInput).
        static constexpr std::int32_t ChatBox = 3;
        static constexpr std::int32_t ChatBackground = 4;
        static constexpr std::int32_t ChatLeftFrame = 5;
        static constexpr std::int32_t ChatTopFrame = 6;
        static constexpr std::int32_t ChatBottomFrame = 7;
        static constexpr std::int32_t ChatRightFrame = 8;
        static constexpr std::int32_t ChatLines = 9;
        static constexpr std::int32_t ChatInputBack = 10;
        static constexpr std::int32_t ChatInput = 11;
        static constexpr std::int32_t ChatLineCount = 7;
        // The side panel: a filled background inside its frame, the minimap
        // and compass, three tabs with their marks and the three panels they
        // show (the third tab and its panel hidden: the slot for panels to
        // come).
        static constexpr std::int32_t SidePanel = 12;
        static constexpr std::int32_t SideBackground = 13;
        static constexpr std::int32_t SideTopFrame = 14;
        static constexpr std::int32_t SideLeftFrame = 15;
        static constexpr std::int32_t SideRightFrame = 16;
        static constexpr std::int32_t SideBottomFrame = 17;
        static constexpr std::int32_t Minimap = 18;       // 1338
        static constexpr std::int32_t Compass = 19;       // 1339
        static constexpr std::int32_t FirstTab = 20;      // tabs 20 to 22
        static constexpr std::int32_t FirstTabMark = 23;  // marks 23 to 25
        static constexpr std::int32_t FirstPanel = 26;    // panels 26 to 28
        static constexpr std::int32_t TabCount = 3;
        static constexpr std::int32_t InventoryPanel = 26;  // 28 script-made slots
        static constexpr std::int32_t StatsPanel = 27;
        static constexpr std::int32_t PanelSlot = 28;
        static constexpr std::int32_t InventoryGrid = 29;
        // The stats panel: a name and a value text per skill, in skill order.
        static constexpr std::int32_t FirstSkillName = 30;
        static constexpr std::int32_t FirstSkillValue = FirstSkillName + Skill::Count;
        static constexpr std::int32_t Count = FirstSkillValue + Skill::Count;  // files
    };

    // The panels interface (Interface::Panels), by file index, in the side
    // panel's slot: three page buttons over their marks, and the pages they
    // show (friends, channel and clan; the trading post; the hiscores), each
    // a column of text rows its script fills.
    struct Panels {
        static constexpr std::int32_t id(std::int32_t file) {
            return Interface::Panels << 16 | file;
        }
        static constexpr std::int32_t Root = 0;
        static constexpr std::int32_t PageCount = 3;
        static constexpr std::int32_t FirstButton = 1;  // buttons 1 to 3
        static constexpr std::int32_t FirstMark = 4;    // marks 4 to 6
        static constexpr std::int32_t FirstPage = 7;    // pages 7 to 9
        static constexpr std::int32_t FriendsPage = 7;
        static constexpr std::int32_t TradePage = 8;
        static constexpr std::int32_t RanksPage = 9;
        // The friends page: the friends, the friend channel, the listened
        // clan channel, each a title over its rows.
        static constexpr std::int32_t FriendsTitle = 10;
        static constexpr std::int32_t FirstFriendRow = 11;
        static constexpr std::int32_t FriendRows = 3;
        static constexpr std::int32_t ChannelTitle = FirstFriendRow + FriendRows;
        static constexpr std::int32_t FirstChannelRow = ChannelTitle + 1;
        static constexpr std::int32_t ChannelRows = 3;
        static constexpr std::int32_t ClanTitle = FirstChannelRow + ChannelRows;
        static constexpr std::int32_t FirstClanRow = ClanTitle + 1;
        static constexpr std::int32_t ClanRows = 4;
        // The trading post: the player's two offer slots, the offer list
        // (sorted by price) and the traded item's price.
        static constexpr std::int32_t SlotsTitle = FirstClanRow + ClanRows;
        static constexpr std::int32_t FirstSlotRow = SlotsTitle + 1;
        static constexpr std::int32_t SlotRows = 2;
        static constexpr std::int32_t ListTitle = FirstSlotRow + SlotRows;
        static constexpr std::int32_t FirstListRow = ListTitle + 1;
        static constexpr std::int32_t ListRows = 4;
        static constexpr std::int32_t PriceLine = FirstListRow + ListRows;
        // The hiscores: a button that looks the player up on table 0, the
        // lookup's state, the overall rank (or the failure's text) and the
        // ranks of the sample world's skills.
        static constexpr std::int32_t LookupBack = PriceLine + 1;
        static constexpr std::int32_t LookupButton = LookupBack + 1;
        static constexpr std::int32_t StateLine = LookupButton + 1;
        static constexpr std::int32_t OverallLine = StateLine + 1;
        static constexpr std::int32_t FirstRankName = OverallLine + 1;
        static constexpr std::int32_t FirstRank = FirstRankName + Skill::Count;
        static constexpr std::int32_t Count = FirstRank + Skill::Count;  // files
        // The hiscore table the button looks up.
        static constexpr std::int32_t HiscoreTable = 0;
    };

    // Client scripts (groups of the scripts archive), each from its file
    // in data/scripts.
    struct Script {
        static constexpr std::int32_t ChatLinesLoad = 100;
        static constexpr std::int32_t ChatTransmit = 101;
        static constexpr std::int32_t ChatInputLoad = 102;
        static constexpr std::int32_t ChatSubmit = 103;
        static constexpr std::int32_t TabClick = 104;
        static constexpr std::int32_t InventoryLoad = 105;
        static constexpr std::int32_t InventoryTransmit = 106;
        static constexpr std::int32_t StatsTransmit = 107;
        // 108 to 139 on free.
        // The panels (Panels): 140 to 149.
        static constexpr std::int32_t FriendsPage = 140;
        static constexpr std::int32_t TradeTimer = 141;
        static constexpr std::int32_t HiscoreLookup = 142;
        static constexpr std::int32_t HiscoreTimer = 143;
        static constexpr std::int32_t FriendsLoad = 144;
        // 145 to 149 kept for the panels.
    };

    // Sprites (groups of the sprite archive, after the texture sprites):
    // the game screen's frames, slot backgrounds and tab icons.
    struct Sprite {
        static constexpr std::int32_t ChatLeftFrame = 400;
        static constexpr std::int32_t ChatTopFrame = 401;
        static constexpr std::int32_t ChatBottomFrame = 402;
        static constexpr std::int32_t ChatRightFrame = 403;
        static constexpr std::int32_t SideTopFrame = 404;
        static constexpr std::int32_t SideLeftFrame = 405;
        static constexpr std::int32_t SideRightFrame = 406;
        static constexpr std::int32_t SideBottomFrame = 407;
        static constexpr std::int32_t InventorySlot = 408;
        static constexpr std::int32_t InventoryTab = 409;
        static constexpr std::int32_t StatsTab = 410;
        // 411 to 429 on free.
        // The panels' tab icon (two figures): 430 to 439 kept for the panels.
        static constexpr std::int32_t PanelsTab = 430;
    };

    // Highlights: a button at the chat box's top right, an interface of its
    // own the server opens in the chat box (Screen::ChatBox). When it opens, its script
    // styles slot 0 of the NPC-type and tile kinds (saved to the user's
    // Highlights folder); a click adds the villager's type and the tile
    // below (local x, y) to them, which a new login reads back.
    struct Highlights {
        static constexpr std::int32_t Interface = 30;
        static constexpr std::int32_t id(std::int32_t file) { return Interface << 16 | file; }
        static constexpr std::int32_t Button = 0;  // file: filled, onLoad and onClick
        static constexpr std::int32_t Label = 1;   // file: its text
        static constexpr std::int32_t LoadScript = 130;
        static constexpr std::int32_t ClickScript = 131;
        static constexpr std::int32_t Slot = 0;
        static constexpr std::int32_t TileX = 48;
        static constexpr std::int32_t TileY = 53;
    };

    // Sound effects (groups of the sound-effect archive, file 0 each): the
    // chime the server plays once the region has loaded, a click for
    // buttons, and the drips and lead tone the music patches play; the
    // same effects and ids as the tests' content.
    struct Sound {
        static constexpr std::int32_t Chime = ChimeEffect;
        static constexpr std::int32_t Click = ClickEffect;
        static constexpr std::int32_t HighDrip = HighDripEffect;
        static constexpr std::int32_t LowDrip = LowDripEffect;
        static constexpr std::int32_t LeadTone = LeadToneEffect;
        // The bell's loop, an area sound of SoundLoc with the drips.
        static constexpr std::int32_t BellLoop = BellLoopEffect;
        // 3, 4 and 9 on free.
    };

    // Locations that only sound (config group 6, ids 90 to 99): a bell
    // beside the arrival tile rings on in a loop, and the well's water
    // beside the well drips now high, now low. Both show the one model Mark (models 1090 to
    // 1099): a speck on the ground that faces down, so that no view draws it.
    struct SoundLoc {
        static constexpr std::int32_t Bell = 90;
        static constexpr std::int32_t WellWater = 91;
        static constexpr std::int32_t Mark = 1090;
        static constexpr std::int32_t BellRange = 3;    // tiles
        static constexpr std::int32_t WaterRange = 4;  // tiles
        // Ticks between the water's drips.
        static constexpr std::int32_t WaterMinDelay = 1;
        static constexpr std::int32_t WaterMaxDelay = 2;
        // 92 on free.
    };

    // Instrument samples (groups of the music-sample archive, file 0 each;
    // a sample's id is its group; the setup in group 0): the same samples
    // and ids as the tests' content.
    struct MusicSample {
        static constexpr std::int32_t Setup = MusicSampleSetupGroup;
        static constexpr std::int32_t Pluck = PluckSampleGroup;
        static constexpr std::int32_t Pad = PadSampleGroup;
        // 3 on free.
    };

    // The world map's own block, apart from the game screen's and its
    // panels' ids: the window the server opens over the game view (an
    // interface of its own, opened in the screen's root), its components by
    // file index, the script an element's hover runs, and the map elements
    // of the village's area with their sprites. Interfaces 21 to 29,
    // scripts 151 to 159, elements from 3 and sprites 452 to 459 are free
    // for the world map.
    struct WorldMap {
        static constexpr std::int32_t Interface = 20;
        static constexpr std::int32_t id(std::int32_t file) { return Interface << 16 | file; }
        static constexpr std::int32_t Root = 0;
        static constexpr std::int32_t Background = 1;
        static constexpr std::int32_t Map = 2;       // content type 1400
        static constexpr std::int32_t Overview = 3;  // 1401
        static constexpr std::int32_t Status = 4;    // the hover script writes it
        static constexpr std::int32_t Count = 5;     // files
        // The map component's size (the tests draw the same view).
        static constexpr std::int32_t MapWidth = 256;
        static constexpr std::int32_t MapHeight = 160;
        // Trigger 15 (the pointer enters an element) of every element: its
        // group is named "-497", the trigger's default key.
        static constexpr std::int32_t HoverScript = 150;
        // Map element definitions (config group 35).
        static constexpr std::int32_t VillageElement = 0;  // the area's name, no icon
        static constexpr std::int32_t WellElement = 1;
        static constexpr std::int32_t CottageElement = 2;
        static constexpr std::int32_t WellSprite = 450;
        static constexpr std::int32_t CottageSprite = 451;
    };
};

}  // namespace mrth::test
