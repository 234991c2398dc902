/*
 * Turns MD command names into table codes, queues them for the player, and carries each code out
 * on the player's step. MdQueue::find maps a name to its row in mdMessageTable, queue stores that
 * row only for the player, and runMdHandler later switches on it. runMdHandler hands the longer
 * cases to file-local helpers that act through the MdContext references. MdState carries values
 * between commands: jumpStart fills the jump fields that the launch and blend commands read. The
 * object fields set by the action commands feed notTaken, and the run and walk counts gathered by
 * the seen commands decide the stop moves.
 */
#include "game/characters/md_commands.h"

#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/characters/player_controller.h"

namespace velmora::game {

// A row's position is its code, and the enum further down spells out those positions, so moving a
// row changes what every queued code does.
const std::array<std::string_view, kMdCommandCount>& mdMessageTable() {
    static constexpr std::array<std::string_view, kMdCommandCount> kNames{
        "MDSNEAK0", "MDHEAD00", "MDHEAD01", "MDACTION", "MDGETOBJ", "MDLETOBJ", "MDPUTSNK", "MDNOTAKE",
        "MDSHOOT0", "MDCAMADV", "MDCAMSHT", "MDCAMFGT", "MDSLIDIN", "MDSLIDOU", "MDJUMP0A", "MDJUMP0B",
        "MDJUMP01", "MDRG",     "MDRD",     "MDAR",     "MDAV",     "MDCO",     "MDRA",     "MDDT",
        "MDDG",     "MDDD",     "MDUP",     "MDDO",     "MDLUP",    "MDLDO",    "MDGUN",    "MDRDP",
        "MDRDM",    "I2DMU",    "I2DMD",    "I2DML",    "I2DMR",    "I2DM0",    "I2DM1",    "I2DM2",
        "I2DM3",    "I2DM4",    "I2DM5",    "I2DM6",    "I2DM7",    "I2DM8",    "I2DM9",    "MDTR",
        "MDJP",     "MDJUMP02", "MDJUMP03", "MDRAISE0", "MDHEAD01", "MDHEAD02", "MDDIVEND", "MDSW2SD",
        "MDSTAND",  "RSTAVNT",  "RSTNAGE",  "MDRUN",    "MDWALK",   "MDSTOPR",  "MDSTOPW",  "MDADJSTP",
        "MDROT000", "MDDIVBEG",
    };
    return kNames;
}

int MdQueue::find(std::string_view name) {
    // Only the first 8 characters are compared; substr on a shorter view returns all of it, so a
    // name like "MDRG" is compared whole.
    const std::string_view key = name.substr(0, 8);
    const auto& table = mdMessageTable();
    for (std::size_t code = 0; code < table.size(); ++code) {
        if (table[code] == key) return static_cast<int>(code);
    }
    return -1;
}

bool MdQueue::queue(const Perso* character, const Perso* player, const std::string& name) {
    if (name.empty() || name == "none") return false;
    // Only the player may queue, and once kCapacity codes are waiting any further command that
    // step is refused.
    if (codes.size() >= kCapacity || character == nullptr || character != player) return false;
    const int code = find(name);
    if (code < 0) return false;
    codes.push_back(static_cast<std::uint32_t>(code));
    return true;
}

namespace {

// Command codes by name, for the handler's switch.
enum : Md {
    // These values must equal the table rows; digits 1 to 8 have no names and are codes 38 to 45,
    // between kMenuDigit0 and kMenuDigit9.
    kSneak = 0, kHeadFree = 1, kHeadFixed = 2, kAction = 3, kGetObject = 4, kLetObject = 5, kPutSink = 6,
    kNoTake = 7, kShoot = 8, kCameraAdventure = 9, kCameraShoot = 10, kCameraFight = 11, kSliderIn = 12,
    kSliderOut = 13, kJumpShort = 14, kJumpLong = 15, kJumpLaunch = 16, kTurnLeft = 17, kTurnRight = 18,
    kBack = 19, kForward = 20, kRun = 21, kRa = 22, kDt = 23, kStrafeLeft = 24, kStrafeRight = 25,
    kUpright = 26, kCrouch = 27, kLookUp = 28, kLookDown = 29, kGun = 30, kRdp = 31, kRdm = 32,
    kMenuUp = 33, kMenuDown = 34, kMenuLeft = 35, kMenuRight = 36, kMenuDigit0 = 37, kMenuDigit9 = 46,
    kNoBob = 47, kJump = 48, kJumpBlend = 49, kLanding = 50, kRaise = 51, kTargetOn = 52, kTargetOff = 53,
    kDiveEnd = 54, kSwimToStand = 55, kStand = 56, kResetAdventure = 57, kResetSwim = 58, kRunSeen = 59,
    kWalkSeen = 60, kStopRun = 61, kStopWalk = 62, kAdjustSteps = 63, kKeepHeading = 64, kDiveBegin = 65,
};

constexpr float kTakeDistance = 59.055119f;    // 1.5 m
constexpr float kAdjustDistance = 47.244095f;  // 1.2 m
constexpr float kHighFall = 196.85039f;        // 5 m
constexpr float kMiddleFall = 118.11024f;      // 3 m

// The frame count field of a move that is driven by the shooting mode instead.
constexpr std::uint32_t kShootingMarker = 0xFFFFFFFFu;

// Searches by address, so the slot is found only when perso lives inside system.persos; otherwise
// -1 goes into the camera request as it is.
std::int32_t slotOf(const PersoSystem& system, const Perso& perso) {
    for (std::int32_t i = 0; i < kPersoSlotCount; ++i) {
        if (&system.persos[static_cast<std::size_t>(i)] == &perso) return i;
    }
    return -1;
}

// Bit 0 of pauseFlags, passed to rotateByMouse by the turn and look commands.
bool paused(const MdContext& context) { return (context.globals.pauseFlags & 1) != 0; }

// A character camera request on the player with both bindings on it.
void requestPlayerCamera(MdContext& context, const Perso& player, std::int32_t mode, float duration) {
    // Only the fields the player camera needs are written; the rest of the shared request keeps
    // what earlier requests left there.
    CameraModeRequest& request = context.globals.cameraRequest;
    const std::int32_t slot = slotOf(context.persoSystem, player);
    request.mode = mode;
    request.targetArgA = slot;
    request.eyeArgA = slot;
    request.duration = duration;
    request.easing = 1;
    request.waitEntry = -1;
    context.host.setCameraMode(request);
}

std::int32_t walkerRepeatCount(const Perso& player) {
    return player.control != nullptr ? player.control->repeatCount : 0;
}

void actionKey(MdContext& context, Perso& player) {
    MdState& state = context.state;
    // The mode checks come first, so modes 14, 13, 4 and 11 never search for scene objects.
    if (player.mode == 14) {
        context.host.scenarioActive4();
        return;
    }
    if (player.mode == 13) {
        context.host.climbLedge(player);
        return;
    }
    if (player.mode == 4 || player.mode == 11) return;

    state.motionScaled = 0;
    int found = -1;
    float distance = -1.0f;
    // found and distance start at -1 and are read after the call as its result.
    context.host.findNearestSceneObject(player, found, distance, state.lastObjectDistance, state.nearestObject);
    if (found >= 0 && player.mode != 3) {
        state.nearestObject = found;
        // Within 1.5 m the action goes to the object. When the object is farther, nothing is found
        // or the player is in mode 3, the code falls through to the generic action below.
        if (distance <= kTakeDistance) {
            state.approach = -1;
            if (player.heldObject >= 0) {
                configureBankMove(player, 45);
            } else {
                const int r = context.host.moveTowardSceneObject(player, found, 0);
                if (r != 0) {
                    // A host result of 2 records approach 3 and any other nonzero result approach
                    // 0, so notTaken later starts table 9 or 140. A zero result leaves approach at
                    // -1.
                    state.approach = r == 2 ? 3 : 0;
                    state.approachObject = found;
                }
            }
            return;
        }
    }
    if (!context.host.actionNearby(player)) {
        tryStartPersoMove(context.persoSystem, context.host, context.globals, player);
    }
}

void adjustSteps(MdContext& context, Perso& player) {
    MdState& state = context.state;
    int found = -1;
    float distance = -1.0f;
    context.host.findNearestSceneObject(player, found, distance, state.lastObjectDistance, state.nearestObject);
    if (found < 0 || player.mode == 3) return;
    state.nearestObject = found;
    // Written as a negated <= so that a NaN distance also returns here.
    if (!(distance <= kAdjustDistance)) return;
    state.approach = -1;
    if (player.heldObject >= 0) return;
    // Only the low byte of the host result is kept. Unlike actionKey, a zero result stores
    // approach 0 here, so notTaken would then start table 140.
    const int r = static_cast<std::uint8_t>(context.host.moveTowardSceneObject(player, found, 1));
    state.approach = r;
    if (r != 0) {
        state.approach = r == 2 ? 3 : 0;
        state.approachObject = found;
    }
    state.motionScaled = 0;
}

void landing(MdContext& context, Perso& player) {
    context.state.jumpState = 0;
    // Example: floorHeight 300 and sphereMaxY 180 give a drop of 120. That is at least kMiddleFall
    // (118.11) but below kHighFall, so airState becomes 3; a drop under lowFall keeps 2 and starts
    // nothing.
    const float drop = player.floorHeight - player.sphereMaxY;
    std::uint8_t airState = 2;
    if (drop >= kHighFall) {
        airState = 4;
    } else if (drop >= kMiddleFall) {
        airState = 3;
    } else if (drop >= context.state.lowFall) {
        airState = 1;
    }
    player.airState = airState;
    if (airState == 2) return;
    // Every harder landing starts table 2 whatever airState it got, then asks for camera mode 18
    // with the far transition.
    applyBankMoveFromAnimation(player, 2);
    startCameraMode(context.persoSystem, context.host, context.globals, player, 18, true);
}

void notTaken(MdContext& context, Perso& player) {
    if (player.mode == 3) return;
    // -1, or any value other than 0 to 3, restarts the walker with table -1 through startTable.
    switch (context.state.approach) {
        case 0: configureBankMove(player, 140); break;
        case 1: configureBankMove(player, 6); break;
        case 2: configureBankMove(player, 7); break;
        case 3: configureBankMove(player, 9); break;
        default:
            if (player.control != nullptr) player.control->startTable(-1);
            break;
    }
}

void stand(MdContext& context, Perso& player) {
    MdState& state = context.state;
    // Idle variants play only in mode 1, with the walker's render-enabled flag off and more than
    // 10 repeats. Each such call swaps between tables 43 and 44, beginning with 43 because
    // idleMove starts at 0.
    if (player.control != nullptr && (player.control->flags & CharacterControl::kRenderEnabled) == 0 &&
        player.mode == 1) {
        state.idleCount = player.control->repeatCount;
        if (state.idleCount > 10) {
            const std::int32_t variant = state.idleMove != 43 ? 43 : 44;
            configureBankMove(player, static_cast<std::uint32_t>(variant));
            state.idleMove = variant;
        }
    }
    // Every stand resets both counts, so a stop command right after it starts no stop move.
    state.runCount = 0;
    state.walkCount = 0;
}

}  // namespace

void releaseObjectCamera(MdContext& context) {
    // Acts only from the object close-up (camera mode 1); the target and eye slots stay as the
    // last request set them.
    if (context.host.cameraMode() != 1) return;
    CameraModeRequest& request = context.globals.cameraRequest;
    request.mode = 16;
    request.duration = 30.0f;
    request.easing = 1;
    context.host.setCameraMode(request);
}

void jumpStart(MdState& state, Perso& player, float distance) {
    std::uint32_t frames = 0;
    // The frame count is param2 of the walker's current move; without a walker, file or move it
    // stays 0.
    if (player.control != nullptr && player.control->file != nullptr) {
        if (const formats::CtlMove* move = player.control->file->move(player.control->current)) frames = move->param2;
    }
    // Without a frame count the launch speeds would divide by zero, and the shooting
    // marker is no frame count at all: no jump then.
    if (frames == 0 || frames == kShootingMarker) {
        state.jumpFrames = 0;
        return;
    }
    state.jumpState = 1;
    state.jumpStart = player.position;
    // The blend takes half the frames, rounded down: 31 frames blend over 15.
    player.control->setInterpolationFrames(static_cast<std::uint16_t>(frames / 2u));
    state.jumpFrames = frames;
    // Example: with 30 frames the transformed vector is split into 30 equal steps on x and z. The
    // vertical part is 15 times gravity times -1/30, that is -0.5 times gravity, which kJumpLaunch
    // scales by 30.
    const std::array<float, 3> v = transform({0.0f, 0.0f, -distance}, player.orientation);
    const float n = static_cast<float>(frames);
    state.jumpVelocity[0] = v[0] / n;
    state.jumpVelocity[2] = v[2] / n;
    state.jumpVelocity[1] = static_cast<float>(frames / 2u) * player.gravity * (-1.0f / 30.0f);
}

void runMdHandler(Md code, MdContext& context, Perso& player) {
    MdState& state = context.state;
    PlayerController& controller = context.controller;
    CharacterGlobals& globals = context.globals;
    CharacterHost& host = context.host;
    // The frame time is read once and passed to every rotation command below.
    const float dt = globals.frameDelta;

    // Menu commands set bits instead of acting. Up, down, left and right give 0x4, 0x8, 0x1 and
    // 0x2; digit n gives 0x10 shifted by n, so digit 0 gives 0x10 and digit 9 gives 0x2000.
    if (code >= kMenuUp && code <= kMenuDigit9) {
        static constexpr std::array<std::uint32_t, 4> kArrowBits{0x4, 0x8, 0x1, 0x2};
        const std::uint32_t bit = code < kMenuDigit0 ? kArrowBits[code - kMenuUp] : 0x10u << (code - kMenuDigit0);
        // Bits accumulate in menuChoice across commands; nothing in this handler clears them.
        globals.menuChoice = static_cast<std::int32_t>(static_cast<std::uint32_t>(globals.menuChoice) | bit);
        return;
    }

    switch (code) {
        case kSneak: host.sneakMode(player); break;
        case kHeadFree:
            // The first free-look after a fixed head reads and discards the mouse deltas gathered
            // meanwhile.
            if (state.mouseFlushPending == 1) {
                int dx = 0;
                int dy = 0;
                host.mouseDeltas(dx, dy);
                state.mouseFlushPending = 0;
            }
            player.freeHeadLook = 1;
            break;
        case kHeadFixed:
            state.mouseFlushPending = 1;
            player.freeHeadLook = 0;
            break;
        case kAction: actionKey(context, player); break;
        case kGetObject:
            // Uses the object the last approach recorded, not the nearest one, then asks for the
            // close-up camera, mode 1, over 30.
            host.attachObjectRecord(player, state.approachObject);
            requestPlayerCamera(context, player, 1, 30.0f);
            host.showObjectDescription(state.approachObject);
            break;
        case kLetObject:
            releaseObjectCamera(context);
            host.detachObjectRecord(player, 0);
            break;
        case kPutSink:
            releaseObjectCamera(context);
            // On success the last object distance is reset to -1; on failure the object is
            // detached and text message 0 is shown.
            if (host.putSink(player)) {
                state.lastObjectDistance = -1.0f;
            } else {
                host.detachObjectRecord(player, 0);
                host.displayTextMessage(0);
            }
            break;
        case kNoTake: notTaken(context, player); break;
        case kShoot:
            // Set only while shooting (mode 3); this handler never clears it.
            if (player.mode == 3) state.shootRequest = 1;
            break;
        case kCameraAdventure:
        case kCameraShoot:
        case kCameraFight: break;
        case kSliderIn:
            // Entering needs mode 6 and reaches mode 7 only when the host prepares the slider;
            // leaving needs mode 8 and returns to mode 1.
            if (player.mode != 6) {
                host.showError("bad mode getting in slider !");
            } else if (host.prepareSlider(player)) {
                player.mode = 7;
                host.openSliderScreen(player);
            }
            break;
        case kSliderOut:
            if (player.mode == 8) {
                player.mode = 1;
                host.exitSlider(player);
            } else {
                host.showError("bad mode getting out of the slider !");
            }
            break;
        case kJumpShort: jumpStart(state, player, state.shortJump); break;
        case kJumpLong: jumpStart(state, player, state.longJump); break;
        case kJumpLaunch:
            // Only a jump that jumpStart armed launches; otherwise the velocity stays.
            if (state.jumpFrames != 0) {
                // Multiplying by 30 undoes the 1/30 from jumpStart, giving frames/2 times gravity
                // with its sign flipped.
                player.velocity = {state.jumpVelocity[0], state.jumpVelocity[1] * 30.0f, state.jumpVelocity[2]};
            }
            break;
        // Turning and looking send fixed mouse deltas of 50 and 25 through the same rotation path
        // the mouse uses.
        case kTurnLeft: controller.rotateByMouse(-50, 0, dt, paused(context)); break;
        case kTurnRight: controller.rotateByMouse(50, 0, dt, paused(context)); break;
        case kBack: controller.viewPitchInput(0, dt); break;
        case kForward: controller.viewPitchInput(1, dt); break;
        case kRun: controller.flags |= PlayerController::kRun; break;
        case kRa:
        case kDt:
        case kRdp:
        case kRdm: break;
        case kStrafeLeft: controller.strafeInput(0); break;
        case kStrafeRight: controller.strafeInput(1); break;
        case kUpright: controller.flags &= ~(PlayerController::kWalk | PlayerController::kNoBob); break;
        case kCrouch:
            // The net effect sets walk and clears no-bob.
            controller.flags = (controller.flags & ~(PlayerController::kWalk | PlayerController::kNoBob)) |
                               PlayerController::kWalk;
            break;
        case kLookUp: controller.rotateByMouse(0, -25, dt, paused(context)); break;
        case kLookDown: controller.rotateByMouse(0, 25, dt, paused(context)); break;
        case kGun: host.spawnAttachedObject(player); break;
        case kNoBob: controller.flags |= PlayerController::kNoBob; break;
        case kJump:
            // The MD jump tracking is cleared before the controller starts its own jump.
            state.jumpState = 0;
            controller.startJump();
            break;
        case kJumpBlend:
            if (player.control != nullptr) {
                // Uses the frames stored by the last jumpStart, which is 0 after one that found no
                // frame count.
                player.control->setInterpolationFrames(static_cast<std::uint16_t>(state.jumpFrames / 2u));
            }
            break;
        case kLanding: landing(context, player); break;
        case kRaise: startCameraMode(context.persoSystem, host, globals, player, 0, false); break;
        case kTargetOn: controller.setTargetMode(true); break;
        case kTargetOff: controller.setTargetMode(false); break;
        case kDiveEnd:
            player.mode = 14;
            host.addZoneToScene(22);
            break;
        case kSwimToStand:
            player.mode = 1;
            // Goes back to camera mode 0 over 50 only when the camera is in some other mode.
            if (host.cameraMode() != 0) requestPlayerCamera(context, player, 0, 50.0f);
            break;
        case kStand: stand(context, player); break;
        case kResetAdventure:
            player.mode = 1;
            player.pitch = 0.0f;
            host.applyDefaultInputBindings();
            if (player.control != nullptr) player.control->resetControlSlot();
            break;
        case kResetSwim:
            player.mode = 14;
            player.pitch = 0.0f;
            break;
        // The walker's repeat count at this moment, or 0 without a walker.
        case kRunSeen: state.runCount = walkerRepeatCount(player); break;
        case kWalkSeen: state.walkCount = walkerRepeatCount(player); break;
        case kStopRun:
            // Example: a run seen at repeat count 31 followed by this command starts table 164,
            // while 30 or less starts nothing. Either way the count resets.
            if (state.runCount > 30) configureBankMove(player, 164);
            state.runCount = 0;
            break;
        case kStopWalk:
            // Starts table 166 only after a long run (over 30) with a short walk (2 or less).
            if (state.runCount > 30 && state.walkCount <= 2) configureBankMove(player, 166);
            state.runCount = 0;
            state.walkCount = 0;
            break;
        case kAdjustSteps: adjustSteps(context, player); break;
        // These two commands only set bits 0 and 1 of the player's flags.
        case kKeepHeading: player.flags |= 0x1u; break;
        case kDiveBegin: player.flags |= 0x2u; break;
        default: break;
    }
}

}  // namespace velmora::game
