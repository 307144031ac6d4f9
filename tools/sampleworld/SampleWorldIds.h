#pragma once
// Every id the sample world gives out, one block per kind of record. The
// client needs values no part of the world fixes (which model a tree is,
// which sequence the villager walks with): they are chosen here, once.
// Content added later takes ids from its kind's block, or adds a block:
// each block says which ids are free.

#include <cstdint>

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

    // Objects (config group 10).
    struct Obj {
        static constexpr std::int32_t Coins = 0;
        static constexpr std::int32_t CoinsFew = 1;   // Coins' look from 2
        static constexpr std::int32_t CoinsMany = 2;  // Coins' look from 25
        static constexpr std::int32_t Bread = 3;
        static constexpr std::int32_t Log = 4;
        // 5 on free.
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
        // One layer holding the game view over the whole canvas, until the
        // sample world has a game screen of its own.
        static constexpr std::int32_t GameView = 0;
        // 1 on free.
    };

    // Client scripts (groups of the scripts archive): none yet, 0 on free.

    // Sound effects (groups of the sound-effect archive, file 0 each): the
    // chime the server plays once the region has loaded and a click for
    // buttons, the same effects and ids as the tests' content.
    struct Sound {
        static constexpr std::int32_t Chime = ChimeEffect;
        static constexpr std::int32_t Click = ClickEffect;
        // 3 on free.
    };
};

}  // namespace mrth::test
