// One tick of every actor in view: forced movement, path walking, facing,
// poses, spot animations and sequences with their frame sounds.
#include <algorithm>

#include "core/ProfileScope.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick {
namespace {

// Advances the listed players and NPCs by one client cycle. An actor first moves, by forced
// movement or along its queued path, then turns, then advances its animations; the order matters
// because moving picks the movement pose, turning may replace a standing pose, and the animation
// step plays whichever was left. The drawn values are compared before and after, and only a
// difference asks for a new frame. Positions are in fine units, 128 to a tile, and angles run
// 0..2047 for a full turn. The cycle counter times forced movement and the start of spot
// animations.
const ProfileScope s_pathingScope("Scene", "PathingEntity");

// Tiles 1 to 102 in fine units: 1 * 128 = 128 and 103 * 128 - 1 = 13183. An actor outside is reset
// by stepActorPose.
constexpr std::int32_t FineMin = 128;
constexpr std::int32_t FineMax = 13183;
// The local player has a narrower range, tiles 12 to 91: 12 * 128 = 1536 and 92 * 128 - 1 = 11775.
constexpr std::int32_t LocalStepFineMin = 1536;
constexpr std::int32_t LocalStepFineMax = 11775;
// Two tiles. A path tile further away than this on either axis is jumped to, not walked to.
constexpr std::int32_t JumpDistance = 256;
constexpr std::int32_t LongTurnCycles = 24;

// A sequence with neither has nothing to play, and updateAnimations drops its id.
bool hasFramesOrSkeleton(const SeqType& sequence) {
    return sequence.isSkeletal() || !sequence.m_frameIds.empty();
}

std::int32_t frameLength(const SeqType& sequence, std::int32_t frame) {
    // Length 0 for a frame out of range means that it holds nothing back: forceMoveAlong does not
    // wait for it.
    if (frame < 0 || static_cast<std::size_t>(frame) >= sequence.m_frameLengths.size()) return 0;
    return sequence.m_frameLengths[static_cast<std::size_t>(frame)];
}

std::int32_t frameCount(const SeqType& sequence) {
    return static_cast<std::int32_t>(sequence.m_frameIds.size());
}

// What a step may change of how an actor is drawn: where it stands and
// faces, and the frames of its animations (the models are made from those).
struct DrawnPose {
    std::int32_t fineX = 0;
    std::int32_t fineY = 0;
    std::int32_t orientation = 0;
    std::int32_t targetOrientation = 0;
    std::int32_t size = 0;
    std::int32_t movementAnim = 0;
    std::int32_t movementFrame = 0;
    std::int32_t sequence = 0;
    std::int32_t sequenceFrame = 0;
    // True once the start delay has run out, so the countdown itself redraws nothing but its end
    // does.
    bool sequenceShown = false;
    std::int32_t spotAnim = 0;
    std::int32_t spotAnimFrame = 0;
    std::int32_t spotAnimHeight = 0;
    // Compares all the fields, so a new one takes part by itself, but PoseOf has to fill it or
    // both sides stay at the default and look equal.
    friend bool operator==(const DrawnPose&, const DrawnPose&) = default;
};

DrawnPose PoseOf(const Actor& actor) {
    DrawnPose pose;
    pose.fineX = actor.m_fineX;
    pose.fineY = actor.m_fineY;
    pose.orientation = actor.m_orientation;
    pose.targetOrientation = actor.m_targetOrientation;
    pose.size = actor.m_size;
    pose.movementAnim = actor.m_movementAnim;
    pose.movementFrame = actor.m_movementFrame;
    pose.sequence = actor.m_sequence;
    pose.sequenceFrame = actor.m_sequenceFrame;
    pose.sequenceShown = actor.m_sequenceDelay == 0;
    pose.spotAnim = actor.m_spotAnim;
    pose.spotAnimFrame = actor.m_spotAnimFrame;
    pose.spotAnimHeight = actor.m_spotAnimHeight;
    return pose;
}

}  // namespace

void Client::stepPlayers() {
    for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
        const std::int32_t index = m_localPlayerIndices[static_cast<std::size_t>(i)];
        // A copy of the pointer, not a reference to the slot, keeps the player alive if the
        // trigger script empties the slot.
        const std::shared_ptr<Player> player = m_players[static_cast<std::size_t>(index)];
        if (!player) continue;
        const std::int32_t before = player->m_pathLength;
        stepActor(*player);
        // The path gets shorter when a tile is finished, so the trigger runs per tile and not for
        // the cycles spent walking towards it.
        if (player->m_pathLength != before)
            runPlayerTrigger(EntityServices::TriggerPlayerMoved, index);
    }
}

void Client::updateOverheadTexts() {
    for (std::int32_t i = 0; i < m_localPlayerCount; ++i) {
        const std::shared_ptr<Player>& player =
            m_players[static_cast<std::size_t>(m_localPlayerIndices[static_cast<std::size_t>(i)])];
        if (!player || player->m_overheadCycles <= 0) continue;
        // The text is cleared on the cycle that takes the counter from 1 to 0. A counter already
        // at 0 is skipped above, so it neither goes negative nor redraws again.
        if (player->m_overheadCycles-- == 1) {
            player->m_overheadText.clear();
            markFrameChanged();
        }
    }
    for (const std::int32_t index : m_npcIndices) {
        const std::shared_ptr<Npc>& npc = m_npcs[static_cast<std::size_t>(index)];
        if (!npc || npc->m_overheadCycles <= 0) continue;
        if (--npc->m_overheadCycles == 0) {
            npc->m_overheadText.clear();
            markFrameChanged();
        }
    }
}

void Client::stepNpcs() {
    for (const std::int32_t index : m_npcIndices) {
        const std::shared_ptr<Npc> npc = m_npcs[static_cast<std::size_t>(index)];
        if (!npc) continue;
        const std::int32_t before = npc->m_pathLength;
        stepActor(*npc);
        // Takes the NPC itself, as the trigger needs its type id and category besides its index.
        if (npc->m_pathLength != before) runNpcTrigger(EntityServices::TriggerNpcMoved, *npc);
    }
}

void Client::stepActor(Actor& actor) {
    // Taken before anything moves. An actor that stands still with unchanged frames leaves the
    // frame as it was.
    const DrawnPose before = PoseOf(actor);
    stepActorPose(actor);
    if (!(PoseOf(actor) == before)) markFrameChanged();
}

void Client::stepActorPose(Actor& actor) {
    const std::int32_t cycle = m_cycleCount;
    // Forced movement takes precedence over the path. With start 100 and end 130, cycles up to 100
    // approach the start tile, 101 to 130 travel to the end tile, and from 131 the path is walked
    // again.
    if (cycle <= actor.m_forceMoveStartCycle)
        forceMoveToStart(actor);
    else if (cycle <= actor.m_forceMoveEndCycle)
        forceMoveAlong(actor);
    else
        stepAlongPath(actor);

    const bool local = !actor.isNpc() && m_localPlayerHandle.get() == &actor;
    const std::int32_t low = local ? LocalStepFineMin : FineMin;
    const std::int32_t high = local ? LocalStepFineMax : FineMax;
    if (actor.m_fineX < low || actor.m_fineX > high || actor.m_fineY < low ||
        actor.m_fineY > high) {
        // An actor out of range loses its animations and is put back on its path. The forced
        // movement is cancelled as well, or the next cycle could carry it out again.
        actor.m_sequence = -1;
        actor.m_spotAnim = -1;
        actor.m_forceMoveStartCycle = 0;
        actor.m_forceMoveEndCycle = 0;
        actor.placeOnPathHead();
        actor.clearPath();
    }
    // Facing comes before the animations so that a turning pose chosen there is advanced in the
    // same cycle.
    updateFacing(actor);
    updateAnimations(actor);
}

void Client::forceMoveToStart(Actor& actor) {
    std::int32_t d = actor.m_forceMoveStartCycle - m_cycleCount;
    // On the start cycle itself the difference is 0; dividing by 1 instead puts the actor exactly
    // on the start tile.
    if (d < 1) d = 1;
    // Covers the remaining distance in equal parts of the remaining cycles: 128 units with 4
    // cycles left moves 32, then 96 / 3 is 32 again. The target is the centre of the actor's
    // footprint: tile 10 with size 1 gives 21 * 64 = 1344, which is 10 * 128 + 64.
    actor.m_fineX += ((2 * actor.m_forceMoveStartX + actor.m_size) * 64 - actor.m_fineX) / d;
    actor.m_fineY += ((2 * actor.m_forceMoveStartY + actor.m_size) * 64 - actor.m_fineY) / d;
    actor.m_targetOrientation = actor.m_forceMoveDirection;
    actor.m_stallCycles = 0;
}

void Client::forceMoveAlong(Actor& actor) {
    const std::int32_t cycle = m_cycleCount;
    // While a frame of a non-skeletal sequence still has time left, the position is held, so the
    // actor advances as the frames change. The end cycle is exempt, so the movement finishes on
    // its end tile.
    bool hold = false;
    if (cycle != actor.m_forceMoveEndCycle && actor.m_sequence != -1 &&
        actor.m_sequenceDelay == 0) {
        const auto sequence = getSeqType(actor.m_sequence);
        hold = !sequence->isSkeletal() &&
               actor.m_sequenceFrameCycle < frameLength(*sequence, actor.m_sequenceFrame);
    }
    if (!hold) {
        // Weights both ends by elapsed and remaining time, in 64 bits so that the products cannot
        // overflow. From tile 10 to 12 with size 1, 15 of 30 cycles give (25 * 15 + 21 * 15) * 64
        // / 30 = 1472, the centre of tile 11.
        const std::int64_t t = cycle - actor.m_forceMoveStartCycle;
        const std::int64_t total = actor.m_forceMoveEndCycle - actor.m_forceMoveStartCycle;
        if (total > 0) {
            const std::int64_t size = actor.m_size;
            actor.m_fineX =
                static_cast<std::int32_t>(((2 * actor.m_forceMoveEndX + size) * t +
                                           (2 * actor.m_forceMoveStartX + size) * (total - t)) *
                                          64 / total);
            actor.m_fineY =
                static_cast<std::int32_t>(((2 * actor.m_forceMoveEndY + size) * t +
                                           (2 * actor.m_forceMoveStartY + size) * (total - t)) *
                                          64 / total);
        }
    }
    actor.m_targetOrientation = actor.m_forceMoveDirection;
    // The direction applies at once here, while forceMoveToStart sets only the target and lets
    // updateFacing turn the actor.
    actor.m_orientation = actor.m_forceMoveDirection;
    actor.m_stallCycles = 0;
}

void Client::stepAlongPath(Actor& actor) {
    // The pose is chosen afresh each cycle. If it is still the standing one afterwards,
    // updateFacing may replace it with a turning pose.
    actor.m_movementAnim = actor.m_standAnim;
    if (actor.m_pathLength == 0) {
        actor.m_stallCycles = 0;
        return;
    }
    if (actor.m_sequence != -1 && actor.m_sequenceDelay == 0) {
        const auto sequence = getSeqType(actor.m_sequence);
        // While steps are pending the moving mode decides, otherwise the stationary mode. Mode 0
        // stops the walk for as long as the sequence plays, and the lost cycles are counted to be
        // made up later.
        const std::int32_t mode =
            actor.m_sequenceStepsPending > 0 ? sequence->m_movingMode : sequence->m_stationaryMode;
        if (mode == 0) {
            ++actor.m_stallCycles;
            return;
        }
    }
    // The path is stored newest first, so the next tile to walk to is the last entry, and
    // finishing it only shortens the length.
    const std::size_t step = static_cast<std::size_t>(actor.m_pathLength - 1);
    const std::int32_t targetX = (2 * actor.m_pathX[step] + actor.m_size) * 64;
    const std::int32_t targetY = (2 * actor.m_pathY[step] + actor.m_size) * 64;
    const std::int32_t x = actor.m_fineX;
    const std::int32_t y = actor.m_fineY;
    // Falling y is 0, falling x 512, rising y 1024 and rising x 1536, with diagonals halfway
    // between. An actor already on the target keeps its direction.
    if (x < targetX) {
        actor.m_targetOrientation = y < targetY ? 1280 : y > targetY ? 1792 : 1536;
    } else if (x > targetX) {
        actor.m_targetOrientation = y < targetY ? 768 : y > targetY ? 256 : 512;
    } else if (y < targetY) {
        actor.m_targetOrientation = 1024;
    } else if (y > targetY) {
        actor.m_targetOrientation = 0;
    }
    // Exactly 256 units is still walked. Beyond that the actor is set on the tile, which counts as
    // a finished step for the path and for the pending count.
    if (targetX - x > JumpDistance || targetX - x < -JumpDistance || targetY - y > JumpDistance ||
        targetY - y < -JumpDistance) {
        actor.m_fineX = targetX;
        actor.m_fineY = targetY;
        --actor.m_pathLength;
        if (actor.m_sequenceStepsPending > 0) --actor.m_sequenceStepsPending;
        return;
    }
    // Turns the difference into a signed angle from -1023 to 1024. Target 256 with orientation
    // 1792 gives 512, a quarter turn, and so the right-hand walking pose. Differences from 768 up
    // or below -768 keep the backward pose.
    std::int32_t d = (actor.m_targetOrientation - actor.m_orientation) & 2047;
    if (d > 1024) d -= 2048;
    std::int32_t pose = actor.m_walkBackAnim;
    if (d >= -256 && d <= 256)
        pose = actor.m_walkAnim;
    else if (d > 256 && d < 768)
        pose = actor.m_walkRightAnim;
    else if (d >= -768 && d < -256)
        pose = actor.m_walkLeftAnim;
    // An actor without the chosen pose walks with the forward one.
    if (pose == -1) pose = actor.m_walkAnim;
    actor.m_movementAnim = pose;

    // Fine units per cycle: at 4 a straight tile takes 32 cycles.
    std::int32_t speed = 4;
    const auto* npc = actor.isNpc() ? static_cast<const Npc*>(&actor) : nullptr;
    // Players and NPCs without a type follow the first set of rules; for other NPCs the type's
    // flag decides.
    const bool turnAware = npc == nullptr || !npc->m_type || npc->m_type->m_flag109;
    if (turnAware) {
        // Slows an actor that has yet to finish turning, unless it faces a target or cannot turn.
        // A longer queue overrides this: three tiles give 6 and four or more give 8.
        if (actor.m_orientation != actor.m_targetOrientation && actor.m_interactingIndex == -1 &&
            actor.m_turnSpeed != 0) {
            speed = 2;
        }
        if (actor.m_pathLength > 2) speed = 6;
        if (actor.m_pathLength > 3) speed = 8;
    } else {
        // One queued tile gives 4, two give 6, three or more give 8.
        speed = actor.m_pathLength <= 1 ? 4 : 6;
        if (actor.m_pathLength > 2) speed = 8;
    }
    // Makes up for time lost to a stalling sequence: one counted cycle is used up per cycle at
    // speed 8, but only with another tile queued behind this one.
    if (actor.m_stallCycles > 0 && actor.m_pathLength > 1) {
        speed = 8;
        --actor.m_stallCycles;
    }
    // Applied last, so it scales whatever was chosen above: running takes 4 to 8 and 8 to 16, slow
    // takes 4 to 2.
    const std::int8_t kind = actor.m_pathSpeed[step];
    if (kind == Actor::SpeedRun)
        speed <<= 1;
    else if (kind == Actor::SpeedSlow)
        speed >>= 1;

    if (speed >= 8) {
        const auto run = [&](std::int32_t walk, std::int32_t variant) {
            // Without a running variant the walking pose stays, only played at the higher speed.
            if (actor.m_movementAnim == walk && variant != -1) actor.m_movementAnim = variant;
        };
        // The forward pose is tested first, so an actor that fell back to it, or uses one id for
        // several directions, gets the forward variant.
        const std::int32_t current = actor.m_movementAnim;
        if (current == actor.m_walkAnim)
            run(actor.m_walkAnim, actor.m_runAnim);
        else if (current == actor.m_walkBackAnim)
            run(actor.m_walkBackAnim, actor.m_runBackAnim);
        else if (current == actor.m_walkLeftAnim)
            run(actor.m_walkLeftAnim, actor.m_runLeftAnim);
        else if (current == actor.m_walkRightAnim)
            run(actor.m_walkRightAnim, actor.m_runRightAnim);
    } else if (speed < 2) {
        // Reached only at speed 1, when the turning speed of 2 is halved by a slow step.
        const std::int32_t current = actor.m_movementAnim;
        std::int32_t variant = -1;
        if (current == actor.m_walkAnim)
            variant = actor.m_crawlAnim;
        else if (current == actor.m_walkBackAnim)
            variant = actor.m_crawlBackAnim;
        else if (current == actor.m_walkLeftAnim)
            variant = actor.m_crawlLeftAnim;
        else if (current == actor.m_walkRightAnim)
            variant = actor.m_crawlRightAnim;
        if (variant != -1) actor.m_movementAnim = variant;
    }

    // Each axis moves on its own and stops at the target: from 1340 towards 1344 at speed 8 gives
    // 1344. Speed left over is not carried into the next tile.
    const auto approach = [speed](std::int32_t from, std::int32_t to) {
        if (from < to) return from + speed < to ? from + speed : to;
        if (from > to) return from - speed > to ? from - speed : to;
        return from;
    };
    actor.m_fineX = approach(x, targetX);
    actor.m_fineY = approach(y, targetY);
    // The tile is finished only when both axes have arrived. updateAnimations waits on the pending
    // count lowered here before it lets some sequences start.
    if (actor.m_fineX == targetX && actor.m_fineY == targetY) {
        --actor.m_pathLength;
        if (actor.m_sequenceStepsPending > 0) --actor.m_sequenceStepsPending;
    }
}

// NPCs and players share one number range: an NPC is its slot index, a player its slot index plus
// PlayerIndexOffset. Null means an empty slot or a number in neither range.
std::shared_ptr<Actor> Client::findInteracting(std::int32_t index) const {
    if (index >= 0 && index < MaxNpcs) return m_npcs[static_cast<std::size_t>(index)];
    const std::int32_t player = index - PlayerIndexOffset;
    if (player >= 0 && player < MaxPlayers) return m_players[static_cast<std::size_t>(player)];
    return nullptr;
}

void Client::updateFacing(Actor& actor) {
    if (actor.m_interactingIndex != -1) {
        const std::shared_ptr<Actor> target = findInteracting(actor.m_interactingIndex);
        if (target) {
            const std::int32_t dx = actor.m_fineX - target->m_fineX;
            const std::int32_t dy = actor.m_fineY - target->m_fineY;
            // Two actors on the same spot give no direction, so the old one stays.
            if (dx != 0 || dy != 0) actor.m_targetOrientation = directionTo(dx, dy);
        } else if (actor.m_faceOnce) {
            // The target is gone. A one-time facing ends here; a lasting one keeps the index and
            // takes effect again if the slot is filled.
            actor.m_interactingIndex = -1;
            actor.m_faceOnce = false;
        }
    }
    // A requested direction waits until the actor stands or is stalled, as walking sets its own
    // direction each cycle. A coordinate wins over a plain direction, and resetFacing then ends
    // the request.
    if (actor.m_pathLength == 0 || actor.m_stallCycles > 0) {
        std::int32_t direction = -1;
        if (actor.m_faceCoord.x != -1) {
            // The coordinate is a world tile: subtracting the region base makes it local, and x *
            // 128 + 64 is that tile's centre.
            const std::int32_t x = actor.m_faceCoord.x - m_regionBaseX;
            const std::int32_t y = actor.m_faceCoord.y - m_regionBaseY;
            const std::int32_t dx = actor.m_fineX - (x * 128 + 64);
            const std::int32_t dy = actor.m_fineY - (y * 128 + 64);
            if (dx != 0 || dy != 0) direction = directionTo(dx, dy);
        } else if (actor.m_faceDirection != -1) {
            direction = actor.m_faceDirection;
        }
        if (direction != -1) {
            actor.m_targetOrientation = direction;
            if (actor.m_faceInstantly) actor.m_orientation = direction;
        }
        actor.resetFacing();
    }
    const std::int32_t d = (actor.m_targetOrientation - actor.m_orientation) & 2047;
    if (d == 0) {
        // A one-time facing is done once the actor has finished turning to it.
        if (actor.m_interactingIndex != -1 && actor.m_faceOnce) {
            actor.m_interactingIndex = -1;
            actor.m_faceOnce = false;
        }
        actor.m_turnCycles = 0;
        return;
    }
    // The count before this cycle, so the first cycle of a turn sees 0.
    const std::int32_t turned = actor.m_turnCycles++;
    bool movedBySpeed = false;
    // Within one turn step of the target the actor snaps to it, from either side: at turn speed 32
    // that is a difference below 32 or above 2016. Otherwise it turns the shorter way, adding for
    // differences up to 1024.
    if (d < actor.m_turnSpeed || d > 2048 - actor.m_turnSpeed) {
        actor.m_orientation = actor.m_targetOrientation;
    } else {
        actor.m_orientation += d <= 1024 ? actor.m_turnSpeed : -actor.m_turnSpeed;
        movedBySpeed = true;
    }
    // Only a standing actor shows a turning pose. A small turn finished by the snap shows none,
    // unless the turn has already lasted more than 24 cycles.
    if (actor.m_turnSpeed > 0 && actor.m_movementAnim == actor.m_standAnim &&
        (movedBySpeed || turned > LongTurnCycles)) {
        std::int32_t pose = d <= 1024 ? actor.m_turnRightAnim : actor.m_turnLeftAnim;
        if (pose == -1) pose = actor.m_walkAnim;
        actor.m_movementAnim = pose;
    }
    // Brings a turn across the end of the circle back into range: 2040 + 32 = 2072 becomes 24.
    actor.m_orientation &= 2047;
}

void Client::requestSkeletalAnimation(std::int32_t skeletalId) {
    // An id already waiting is not asked for again here; retrySkeletalAnimations does that, and
    // the list stays free of duplicates.
    if (std::find(m_skeletalRetryIds.begin(), m_skeletalRetryIds.end(), skeletalId) !=
        m_skeletalRetryIds.end())
        return;
    if (getSkeletalAnimationStatus(skeletalId) == CacheResult::NotFound)
        m_skeletalRetryIds.push_back(skeletalId);
}

void Client::retrySkeletalAnimations() {
    // Asks again for the waiting ids and keeps those that are still not found; any other answer
    // ends the waiting.
    std::erase_if(m_skeletalRetryIds, [](std::int32_t id) {
        return getSkeletalAnimationStatus(id) != CacheResult::NotFound;
    });
}

// Advances three separate animations: the movement pose, which repeats without end, the spot
// animation, which plays once, and the sequence, which has a start delay and a loop limit.
void Client::updateAnimations(Actor& actor) {
    const std::int32_t cycle = m_cycleCount;
    actor.m_sequenceStretches = false;
    const auto sound = [&](const SeqType& sequence, std::int32_t frame) {
        if (sequence.isSkeletal())
            queueSkeletalSound(sequence, frame, actor.m_fineX, actor.m_fineY);
        else
            queueFrameSound(sequence, frame, actor.m_fineX, actor.m_fineY);
    };

    if (actor.m_movementAnim != -1) {
        const auto sequence = getSeqType(actor.m_movementAnim);
        if (!sequence || !hasFramesOrSkeleton(*sequence)) {
            actor.m_movementAnim = -1;
        } else {
            const bool skeletal = sequence->isSkeletal();
            // Skeletal sequences advance one frame per cycle and need only the count; the others
            // also use a length for each frame.
            const std::int32_t count =
                skeletal ? sequence->getSkeletalFrameCount() : frameCount(*sequence);
            if (skeletal) {
                requestSkeletalAnimation(sequence->m_skeletalId);
                ++actor.m_movementFrame;
            } else {
                // A frame of length 3 is shown while the counter is 1 to 3; the fourth cycle moves
                // on and restarts the counter at 1.
                ++actor.m_movementFrameCycle;
                if (actor.m_movementFrame < count &&
                    frameLength(*sequence, actor.m_movementFrame) < actor.m_movementFrameCycle) {
                    ++actor.m_movementFrame;
                    actor.m_movementFrameCycle = 1;
                    sound(*sequence, actor.m_movementFrame);
                }
            }
            if (actor.m_movementFrame >= count) {
                if (sequence->m_loopOffset < 1) {
                    actor.m_movementFrame = 0;
                    actor.m_movementFrameCycle = 0;
                } else {
                    // Steps back by the loop offset and not to the start: with 10 frames and an
                    // offset of 4, frame 10 becomes 6. Reaching the loop limit or landing out of
                    // range starts again at frame 0, so the pose goes on.
                    actor.m_movementFrame -= sequence->m_loopOffset;
                    if (sequence->m_maxLoopsSet) ++actor.m_movementLoops;
                    if (actor.m_movementFrame < 0 || actor.m_movementFrame >= count ||
                        (sequence->m_maxLoopsSet &&
                         actor.m_movementLoops >= sequence->m_maxLoops)) {
                        actor.m_movementLoops = 0;
                        actor.m_movementFrame = 0;
                        actor.m_movementFrameCycle = 0;
                    }
                }
                sound(*sequence, actor.m_movementFrame);
            } else if (skeletal) {
                sound(*sequence, actor.m_movementFrame);
            }
        }
    }

    // A start cycle still ahead leaves the spot animation waiting, with its frame untouched.
    if (actor.m_spotAnim != -1 && actor.m_spotAnimStartCycle <= cycle) {
        if (actor.m_spotAnimFrame < 0) actor.m_spotAnimFrame = 0;
        const auto spot = getSpotAnimType(actor.m_spotAnim);
        const std::int32_t sequenceId = spot ? spot->m_sequenceId : -1;
        const auto sequence = sequenceId != -1 ? getSeqType(sequenceId) : nullptr;
        if (!sequence || !hasFramesOrSkeleton(*sequence)) {
            actor.m_spotAnim = -1;
        } else if (sequence->isSkeletal()) {
            requestSkeletalAnimation(sequence->m_skeletalId);
            ++actor.m_spotAnimFrame;
            if (actor.m_spotAnimFrame < sequence->getSkeletalFrameCount()) {
                sound(*sequence, actor.m_spotAnimFrame);
            } else {
                // There is no loop here: passing the last frame ends the spot animation.
                actor.m_spotAnim = -1;
            }
        } else {
            ++actor.m_spotAnimFrameCycle;
            const std::int32_t count = frameCount(*sequence);
            if (actor.m_spotAnimFrame < count &&
                frameLength(*sequence, actor.m_spotAnimFrame) < actor.m_spotAnimFrameCycle) {
                ++actor.m_spotAnimFrame;
                actor.m_spotAnimFrameCycle = 1;
                if (actor.m_spotAnimFrame < count) sound(*sequence, actor.m_spotAnimFrame);
            }
            if (actor.m_spotAnimFrame >= count) actor.m_spotAnim = -1;
        }
    }

    if (actor.m_sequence != -1 && actor.m_sequenceDelay <= 1) {
        const auto sequence = getSeqType(actor.m_sequence);
        // Moving mode 1 holds the sequence back until the pending steps are walked, provided no
        // forced movement is under way. Returning with the delay at 1 skips the countdown at the
        // end, so the sequence stays held; one already playing is paused the same way.
        if (sequence && sequence->m_movingMode == 1 && actor.m_sequenceStepsPending > 0 &&
            actor.m_forceMoveStartCycle <= cycle && actor.m_forceMoveEndCycle < cycle) {
            actor.m_sequenceDelay = 1;
            return;
        }
    }

    if (actor.m_sequence != -1 && actor.m_sequenceDelay == 0) {
        const auto sequence = getSeqType(actor.m_sequence);
        if (!sequence || !hasFramesOrSkeleton(*sequence)) {
            actor.m_sequence = -1;
        } else if (sequence->isSkeletal()) {
            requestSkeletalAnimation(sequence->m_skeletalId);
            ++actor.m_sequenceFrame;
            const std::int32_t count = sequence->getSkeletalFrameCount();
            if (actor.m_sequenceFrame >= count) {
                // An offset of 0 leaves the frame at the count, which is out of range, so such a
                // sequence ends after one pass.
                actor.m_sequenceFrame -= sequence->m_loopOffset;
                ++actor.m_sequenceLoops;
                if (actor.m_sequenceLoops >= sequence->m_maxLoops || actor.m_sequenceFrame < 0 ||
                    actor.m_sequenceFrame >= count) {
                    actor.m_sequence = -1;
                }
            }
            if (actor.m_sequence != -1) sound(*sequence, actor.m_sequenceFrame);
        } else {
            const std::int32_t count = frameCount(*sequence);
            ++actor.m_sequenceFrameCycle;
            if (actor.m_sequenceFrame < count &&
                frameLength(*sequence, actor.m_sequenceFrame) < actor.m_sequenceFrameCycle) {
                ++actor.m_sequenceFrame;
                actor.m_sequenceFrameCycle = 1;
                // No sound when the last frame has passed: the loop step below picks the frame to
                // show and queues its sound.
                if (actor.m_sequenceFrame < count) sound(*sequence, actor.m_sequenceFrame);
            }
            if (actor.m_sequenceFrame >= count) {
                actor.m_sequenceFrame -= sequence->m_loopOffset;
                ++actor.m_sequenceLoops;
                // With 12 frames, an offset of 5 and a limit of 2, the first pass ends by going
                // back to frame 7 and the second ends the sequence.
                if (actor.m_sequenceLoops < sequence->m_maxLoops && actor.m_sequenceFrame >= 0 &&
                    actor.m_sequenceFrame < count) {
                    sound(*sequence, actor.m_sequenceFrame);
                } else {
                    actor.m_sequence = -1;
                }
            }
            actor.m_sequenceStretches = sequence->m_opcode4Flag;
        }
    }
    // Counted down after the sequence step, so a delay of 3 lets three cycles pass and the
    // sequence first advances on the fourth.
    if (actor.m_sequenceDelay > 0) --actor.m_sequenceDelay;
}

}  // namespace mrth::tarnwick
