/*
 * Plays the per-tick commands of scene scripts and resets them before a command runs again. `play`
 * builds a `Ctx` for one command and hands it to the handler for its opcode. Each handler keeps
 * its progress in the command's own words of the script's parameter pool, and it moves scene
 * nodes, characters and sounds through `ScriptEffects`. A handler returns 1 while the command runs
 * on and 0 when it is done or has nothing to do; any error that `Ctx` records turns the result
 * into 255. `reinit` rewrites those progress words and checks node and sprite references, so the
 * next `play` starts a fresh pass. `command.count` counts finished passes against `command.limit`.
 */
#include "game/scene/scene_scripts.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/rotation.h"
#include "formats/keyframe_sampling.h"
#include "game/characters/perso.h"

namespace velmora::game {

namespace {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;

// Script angles are degrees, turned into radians with the game's single-precision factor.
constexpr float kDegreesToRadians = 0.017453292f;
// Body animation offsets are stored in centimetres; the world is in inches.
constexpr float kCentimetresToInches = 0.3937008f;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// p turned by m about `base`.
Vec3 rotateAround(const Vec3& base, const Vec3& p, const Mat3& m) { return add(base, transform(sub(p, base), m)); }

// Forwards to the keyframe sampler. `position` is both the starting value and the result, a null
// `rotation` asks for the place only, and every caller here ignores the returned flag.
bool sample(const formats::ScxPath& path, float time, Vec3& position, Mat3* rotation, int mode) {
    return interpolateKeyframeTrack(path, time, &position, rotation, mode);
}

// Counts are compared as the game did, as unsigned numbers.
bool limitReached(const formats::ScxCommand& command) {
    // A limit of -1 means no limit. Example: limit 2 with count 1 gives 2 <= 1, false; after one
    // more completion the count is 2 and the limit is reached.
    return command.limit != -1 &&
           static_cast<std::uint32_t>(command.limit) <= static_cast<std::uint32_t>(command.count);
}

// Only an object whose `repeatCount` is not -1 stops a command once its limit is reached; with -1
// the command runs regardless of its count.
bool repeatGuard(const formats::ScxObject& object, const formats::ScxCommand& command) {
    return object.repeatCount != -1 && limitReached(command);
}

// One more completion; true when the command is done.
bool countCompletion(formats::ScxCommand& command) {
    // The add goes through unsigned, so a count at the top of the range wraps instead of
    // overflowing a signed number.
    command.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(command.count) + 1u);
    return limitReached(command);
}

// Takes whole `period`s off `value` while it is at least `period`, as the game did one at
// a time. Huge or infinite values would make that loop run for ages (or forever), so past
// a bound the exact remainder is taken instead; for the values scripts hold it is the same.
float wrapDown(float value, float period) {
    // Example: a value of 250 with a period of 100 steps to 150 and then 50. With a zero period
    // the loop never takes anything off, so callers skip this function when the period is zero.
    constexpr int kSteps = 4096;
    for (int i = 0; i < kSteps && value >= period; ++i) value -= period;
    if (value >= period) value = std::fmod(value, period);
    return value;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The character standing on an animated node: its animation player shows the bank's
// frames and yields the root displacement that moves it.
void bindBank(Perso& perso, const formats::AnimBank& bank) {
    // Does nothing for a character without an animation player.
    if (perso.animation) perso.animation->pose.bindTracks(bank);
}

// The first translation key of the character's root track, or null when there is no animation
// player, no root track, or the root track has no translation keys.
const Vec3* firstRootTranslation(const Perso& perso) {
    if (!perso.animation) return nullptr;
    const formats::AnimTrack* root = perso.animation->rootTrack();
    if (root == nullptr || root->translationKeys.empty()) return nullptr;
    return &root->translationKeys[0];
}

// Sets both the current and the previous position, so the jump leaves no gap between them. It also
// clears the last floor height to `kNoHeight`, so no value from the old place carries over.
void placePerso(Perso& perso, const Vec3& place) {
    perso.position = place;
    perso.previousPosition = place;
    perso.lastFloorHeight = kNoHeight;
}

void orientAnimation(Perso& perso) {
    if (perso.animation) perso.animation->setOrientation(perso.orientation);
}

// Plays frames `from` to `to` and writes the root displacement into `displacement`. Without an
// animation player it leaves `displacement` as the caller set it.
void showFrames(Perso& perso, const formats::AnimBank& bank, float from, float to, Vec3& displacement) {
    if (perso.animation) perso.animation->bodyFrame(bank, from, to, displacement);
}

// Scripts drive the character over the ground: the vertical part of the displacement
// only moves the node.
void movePersoFlat(Perso& perso, const Vec3& displacement) {
    // The previous position shifts by the same amount, so the gap between the two positions stays
    // as it was.
    perso.position[0] += displacement[0];
    perso.position[2] += displacement[2];
    perso.previousPosition[0] += displacement[0];
    perso.previousPosition[2] += displacement[2];
}

// Records on the player which bank and frame are shown; it has no effect without a player.
void setShownFrame(Perso& perso, const formats::AnimBank& bank, float frame) {
    if (!perso.animation) return;
    perso.animation->bank = &bank;
    perso.animation->frame = frame;
}

}  // namespace

// One call's view of a command. Parameter i is word `parameterIndex + i` of the pool, and every
// read and write checks that the word exists. `failed` is set by any error, and `play` then
// reports 255.
struct SceneScripts::Ctx {
    SceneScripts& owner;
    formats::Scx& scx;
    formats::ScxObject& object;
    formats::ScxCommand& command;
    float dt;
    ScriptEffects& effects;
    bool failed = false;

    // Example of the message: opcode 26 gives "Script: object "door", command 0x1A: " followed by
    // the text. The 16-byte buffer holds any 32-bit value written in hex.
    void error(std::string_view text) {
        failed = true;
        char code[16];
        std::snprintf(code, sizeof code, "%X", command.opcode);
        std::string line = "Script: object " + quoted(object.name) + ", command 0x" + code + ": ";
        line.append(text);
        owner.errors.add(std::move(line));
    }

    bool ok(std::uint32_t i) {
        // The sum is taken in 64 bits, so a large `parameterIndex` plus `i` cannot wrap around and
        // pass the check.
        if (std::uint64_t{command.parameterIndex} + i < scx.parameters.size()) return true;
        error("parameter " + std::to_string(i) + " outside the pool");
        return false;
    }

    // Unchecked access, used only after `ok` has passed.
    std::uint32_t& word(std::uint32_t i) { return scx.parameters[std::size_t{command.parameterIndex} + i]; }

    // A read outside the pool records an error and yields 0, which reads as 0.0f through `f32` and
    // as 0 through `i32`. Words inside the pool are reinterpreted, so 0xFFFFFFFF reads as -1
    // through `i32`.
    std::uint32_t u32(std::uint32_t i) { return ok(i) ? word(i) : 0u; }
    std::int32_t i32(std::uint32_t i) { return static_cast<std::int32_t>(u32(i)); }
    float f32(std::uint32_t i) { return std::bit_cast<float>(u32(i)); }
    // Reads the three consecutive words i, i+1 and i+2.
    Vec3 vec3(std::uint32_t i) { return {f32(i), f32(i + 1), f32(i + 2)}; }

    void setU32(std::uint32_t i, std::uint32_t value) {
        // A write outside the pool records an error and is dropped.
        if (ok(i)) word(i) = value;
    }
    void setF32(std::uint32_t i, float value) { setU32(i, std::bit_cast<std::uint32_t>(value)); }
    void setVec3(std::uint32_t i, const Vec3& v) {
        for (std::uint32_t k = 0; k < 3; ++k) setF32(i + k, v[k]);
    }

    // Only maps the parameter to a name in the object's name table; no scene node is looked up.
    bool nodeName(std::uint32_t i, std::string& name) {
        const std::uint32_t a = u32(i);
        if (a < object.objectNames.size()) {
            name = object.objectNames[a];
            return true;
        }
        error("node index " + std::to_string(a) + " not in the object table");
        return false;
    }

    // The scene node that parameter i names, resolved once per object and name.
    int handle(std::uint32_t i, std::string& name) {
        const std::uint32_t a = u32(i);
        if (a >= object.objectNames.size()) {
            error("node index " + std::to_string(a) + " not in the object table");
            return -1;
        }
        name = object.objectNames[a];
        // The cache grows along with the name table, and new entries start at -1, meaning not yet
        // resolved.
        if (object.nameNodes.size() < object.objectNames.size()) object.nameNodes.resize(object.objectNames.size(), -1);
        SceneNodeTree* tree = effects.sceneTree();
        const std::int32_t cached = object.nameNodes[a];
        // A cached node is used only while it is still a valid node of the current tree. When
        // `sceneTree()` is null, even a node that `findNode` returns is refused, and "not found"
        // is reported.
        if (cached >= 0 && tree != nullptr && tree->validNode(cached)) return cached;
        const int found = effects.findNode(name);
        // The node is used in the scene tree right away, so an answer that is not one of
        // its nodes counts as not found.
        if (found >= 0 && tree != nullptr && tree->validNode(found)) {
            object.nameNodes[a] = found;
            return found;
        }
        error("node " + quoted(name) + " not found");
        return -1;
    }

    // Checks the sprite index in parameter i against the scene's sprite table; an error message
    // starts with the caller's routine name.
    bool sprite(std::uint32_t i, std::string_view routine) {
        const std::uint32_t index = u32(i);
        if (index < scx.spriteTable.size()) return true;
        std::string text(routine);
        text += ": sprite index " + std::to_string(index) + " not in the scene table";
        error(text);
        return false;
    }
};

// Without outside effects the member `defaultEffects` is used.
SceneScripts::SceneScripts(ScriptEffects* effects) : effects(effects != nullptr ? effects : &defaultEffects) {}

std::uint8_t SceneScripts::play(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command, float dt) {
    Ctx ctx{*this, scx, object, command, dt, activeEffects()};
    std::uint8_t result = 0;
    // Opcodes not listed here, the sprite opcodes among them, play as finished (0) without doing
    // anything.
    switch (command.opcode) {
        case kBodyAnimation: result = bodyAnimation(ctx, false); break;
        case kBodyAnimationOnPath: result = bodyAnimation(ctx, true); break;
        case kMove: result = move(ctx); break;
        case kScaleX: result = scale(ctx, 'X'); break;
        case kScaleY: result = scale(ctx, 'Y'); break;
        case kScaleZ: result = scale(ctx, 'Z'); break;
        // A sound that could not start is no reason to stop the scene.
        case kPlaySound: playSound(ctx); return 0;
        case kStopSound: stopSound(ctx); return 0;
        case kSyncSound: result = playSyncSound(ctx); break;
        case kWait: result = wait(ctx); break;
        default: return 0;
    }
    // An error recorded anywhere in the handler gives 255, even when the handler itself returned 0
    // or 1.
    return ctx.failed ? 255 : result;
}

void SceneScripts::reinit(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command) {
    // Resets use a zero tick length. Errors are recorded in `errors`, but no result is returned.
    Ctx ctx{*this, scx, object, command, 0.0f, activeEffects()};
    switch (command.opcode) {
        case kBodyAnimation:
        case kBodyAnimationOnPath: reinitBodyAnimation(ctx); break;
        case kMove: reinitMove(ctx); break;
        case kScaleX:
        case kScaleY:
        case kScaleZ: reinitScale(ctx); break;
        case kPlaySound: reinitPlaySound(ctx); break;
        case kSyncSound: {
            // Clears the voice + 1 word, so the sound can be started again. The node parameter is
            // only checked against the name table.
            ctx.setU32(3, 0);
            std::string name;
            if (ctx.i32(4) != -1) ctx.nodeName(4, name);
            break;
        }
        case kStopSound: {
            std::string name;
            if (ctx.i32(1) != -1) ctx.nodeName(1, name);
            break;
        }
        case kWait: ctx.setF32(1, 0.0f); break;
        case kSprite3dOnPath:
        case kMorphPaletteSprite:
        case kSprite3d: reinitSprite(ctx); break;
        default:
            // Every opcode between `kSpriteFirst` and `kSpriteLast` gets the generic sprite reset.
            if (command.opcode >= kSpriteFirst && command.opcode <= kSpriteLast) reinitSprite(ctx);
            break;
    }
}

// Parameters: 0 duration, 1 elapsed (float ticks).
std::uint8_t SceneScripts::wait(Ctx& ctx) {
    // Example: duration 3 and dt 1. Elapsed goes from 0 to 1 and then to 2, returning 1 each time.
    // When it reaches 3, the pass is counted; if the limit is not reached, elapsed goes back to 0
    // and a new pass runs. A zero duration finishes at once. An elapsed time already at the
    // duration returns 0 without counting, so a finished wait stays finished until `reinit`.
    if (repeatGuard(ctx.object, ctx.command)) return 0;
    const float duration = ctx.f32(0);
    if (duration == 0.0f) return 0;
    float elapsed = ctx.f32(1);
    if (duration <= elapsed) return 0;
    elapsed = elapsed + ctx.dt;
    ctx.setF32(1, elapsed);
    if (duration > elapsed) return 1;
    if (countCompletion(ctx.command)) return 0;
    ctx.setF32(1, 0.0f);
    return 1;
}

// Parameters: 0 node, 1 mode (4 the node, 8 its subtree), 2 start, 3 end, 4 current,
// 5 duration, 6 elapsed.
std::uint8_t SceneScripts::scale(Ctx& ctx, char axis) {
    // Applies the current value, then moves it linearly toward the end value. Example: start 1,
    // end 2, duration 4, dt 1 sets 1, 1.25, 1.5 and 1.75, then sets exactly 2 once elapsed reaches
    // 4. With a zero duration and zero elapsed, the end value is applied directly and the division
    // is never reached.
    if (repeatGuard(ctx.object, ctx.command)) return 0;
    std::string name;
    const int node = ctx.handle(0, name);
    if (node < 0) return 0;
    // `handle` returns a node only when `sceneTree()` gave a tree.
    SceneNodeTree& tree = *ctx.effects.sceneTree();
    const std::int32_t mode = ctx.i32(1);
    const float duration = ctx.f32(5);
    const float elapsed = ctx.f32(6);
    if (elapsed < duration) {
        const float current = ctx.f32(4);
        if (!tree.setScale(node, axis, current, mode)) {
            ctx.error("scale failed");
            return 0;
        }
        const float start = ctx.f32(2);
        const float end = ctx.f32(3);
        ctx.setF32(4, current + (end - start) / duration * ctx.dt);
        ctx.setF32(6, elapsed + ctx.dt);
        return 1;
    }
    if (!tree.setScale(node, axis, ctx.f32(3), mode)) {
        ctx.error("scale failed");
        return 0;
    }
    // After a counted pass, elapsed and the current value go back to the start for the next pass.
    if (countCompletion(ctx.command)) return 0;
    ctx.setF32(6, 0.0f);
    ctx.setF32(4, ctx.f32(2));
    return 1;
}

void SceneScripts::reinitScale(Ctx& ctx) {
    const float duration = ctx.f32(5);
    // A zero duration is refused only here at reset; `scale` itself never divides by it.
    if (duration == 0.0f) {
        ctx.error("zero scale duration");
        return;
    }
    std::string name;
    if (ctx.handle(0, name) < 0) return;
    ctx.setF32(6, 0.0f);
    ctx.setF32(4, ctx.f32(2));
}

// Parameters: 0 node, 1 path set (low 16 bits), 2 path, 3 interpolation mode,
// 4 direction (0 forward, 1 backward), 5 relative, 6 duration, 7 time, 8 previous time,
// 9-11 origin, 12-14 rotation angles in degrees.
std::uint8_t SceneScripts::move(Ctx& ctx) {
    if (repeatGuard(ctx.object, ctx.command)) return 0;
    const auto& sets = *ctx.scx.paths;
    // Only the low 16 bits choose the path set; the upper bits are ignored.
    const std::uint32_t setIndex = ctx.u32(1) & 0xFFFFu;
    if (setIndex >= sets.size()) {
        ctx.error("path file " + std::to_string(setIndex) + " missing");
        return 255;
    }
    const auto& set = sets[setIndex];
    const std::uint32_t pathIndex = ctx.u32(2);
    if (pathIndex >= set.size()) {
        ctx.error("path " + std::to_string(pathIndex) + " missing (the file has " + std::to_string(set.size()) + ")");
        return 255;
    }
    const int mode = ctx.i32(3);
    if (mode == 2) {
        ctx.error("spline interpolation not ported");
        return 255;
    }
    std::string name;
    const int node = ctx.handle(0, name);
    if (node < 0) return 255;
    SceneNodeTree& tree = *ctx.effects.sceneTree();
    SceneNodeTree* other = ctx.effects.otherSceneTree();
    // A node of the same name in the second tree, when there is one, is given the same place and
    // rotation as the main node.
    const std::int32_t otherNode = other != nullptr ? other->find(name, 0) : -1;
    const bool withOther = other != nullptr && other->validNode(otherNode);

    const formats::ScxPath& path = set[pathIndex];
    // `path.value` is the path's end time: forward passes run time from 0 up to it, and backward
    // passes run from it down to 0.
    const float n = static_cast<float>(path.value);
    const std::uint32_t d = ctx.u32(4);
    const float e = ctx.f32(7);
    const float f = ctx.f32(8);

    // The place and rotation the path gives for time e.
    const Vec3 p0 = tree.nodes[static_cast<std::size_t>(node)].worldPosition;
    // The sampler is handed the node's current place and the identity rotation as starting values.
    Vec3 pos = p0;
    Mat3 rot = kIdentity3;
    sample(path, e, pos, &rot, mode);

    // A turned path turns about its start (forward) or its end (backward).
    const Vec3 angles = ctx.vec3(12);
    const bool rotated = angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f;
    Vec3 base{};
    Mat3 turn = kIdentity3;
    if (rotated) {
        // The turning point is sampled at time 0 when going forward and at the end time when going
        // backward.
        base = d == 0 ? p0 : Vec3{};
        sample(path, d == 0 ? 0.0f : n, base, nullptr, mode);
        turn = buildRotationMatrix(angles[0] * kDegreesToRadians, angles[1] * kDegreesToRadians,
                                   angles[2] * kDegreesToRadians);
        pos = rotateAround(base, pos, turn);
    }

    // A relative path moves the node by the path's offset from its start, from the place
    // the node had when the pass began.
    const bool relative = ctx.u32(5) != 0;
    Vec3 start{};
    Vec3 origin{};
    Vec3 target = pos;
    if (relative) {
        start = d == 0 ? p0 : Vec3{};
        sample(path, d == 0 ? 0.0f : n, start, nullptr, mode);
        if (rotated) start = rotateAround(base, start, turn);
        // The origin is captured on the first tick of a pass, which is forward with previous time
        // 0 or backward with previous time n. It is kept in words 9-11 for the rest of the pass.
        // Example: path start (10,0,0), sample (12,0,0) and origin (100,0,5) give a target of
        // (102,0,5).
        if ((d == 0 && f == 0.0f) || (d == 1 && f == n)) {
            origin = p0;
            ctx.setVec3(9, origin);
        } else {
            origin = ctx.vec3(9);
        }
        target = add(sub(pos, start), origin);
    }

    bool blocked = false;
    // The blocking test runs only for objects with flag bit 4, and not on a tick where both times
    // are zero. A blocked node keeps its place and its time, so it tries the same step on the next
    // tick; its rotation is still set.
    if ((e != 0.0f || f != 0.0f) && (ctx.object.flags & 4u) != 0) {
        blocked = ctx.effects.moveBlocked(name, sub(target, p0));
    }
    if (!blocked) {
        tree.setWorldPosition(node, target);
        if (withOther) other->setWorldPosition(otherNode, target);
    }

    // The sampled rotation is framed by the turn and its inverse, so it is seen in the turned
    // space of the path.
    const Mat3 unturn = rotated ? buildRotationMatrix(angles[0] * -kDegreesToRadians, angles[1] * -kDegreesToRadians,
                                                      angles[2] * -kDegreesToRadians)
                                : kIdentity3;
    auto rotationOf = [&](const Mat3& sampled) { return rotated ? multiply(multiply(turn, sampled), unturn) : sampled; };
    const Mat3 r = rotationOf(rot);
    tree.setRotation(node, r);
    if (withOther) other->setRotation(otherNode, r);

    float next = e;
    if (!blocked) {
        const float duration = ctx.f32(6);
        // Example: n 100, duration 50 and dt 1 give a step of 2, so a pass takes 50 ticks. A zero
        // duration steps n × dt, which ends a pass in one tick when dt is at least 1.
        const float step = duration == 0.0f ? ctx.dt * n : ctx.dt * n / duration;
        ctx.setF32(8, e);
        // A direction other than 0 or 1 steps time backward and passes neither test below, so
        // every tick ends a pass.
        next = d == 0 ? e + step : e - step;
        ctx.setF32(7, next);
    }
    if (d == 0 && next < n) return 1;
    if (d == 1 && next > 0.0f) return 1;

    // End of a pass: the node goes to the path's last place (or its first, backward).
    Vec3 last = pos;
    // Going backward, the end place is sampled from the node's current place rather than from the
    // turned and offset sample.
    if (d != 0) last = tree.nodes[static_cast<std::size_t>(node)].worldPosition;
    sample(path, d == 0 ? n : 0.0f, last, &rot, mode);
    if (rotated) last = rotateAround(base, last, turn);
    if (relative) last = add(sub(last, start), origin);
    const Mat3 lastRotation = rotationOf(rot);
    tree.setWorldPosition(node, last);
    tree.setRotation(node, lastRotation);
    if (withOther) {
        other->setWorldPosition(otherNode, last);
        other->setRotation(otherNode, lastRotation);
    }

    if (countCompletion(ctx.command)) return 0;
    if (d == 0) {
        // The next pass starts one tick in: the game never replays the first key.
        ctx.setF32(8, 0.0f);
        ctx.setF32(7, 1.0f);
    } else if (d == 1) {
        ctx.setF32(8, n);
        ctx.setF32(7, n);
    } else {
        ctx.setF32(8, e);
        ctx.setF32(7, next);
    }
    return 1;
}

// Both times start at 0 going forward, or at the path's end for any nonzero direction. The equal
// previous time makes the first tick capture a relative origin. A forward pass started by this
// reset begins at time 0, while later passes begin at 1.
void SceneScripts::reinitMove(Ctx& ctx) {
    const auto& sets = *ctx.scx.paths;
    const std::uint32_t setIndex = ctx.u32(1) & 0xFFFFu;
    if (setIndex >= sets.size()) {
        ctx.error("path file " + std::to_string(setIndex) + " missing");
        return;
    }
    float t = 0.0f;
    if (ctx.u32(4) != 0) {
        const std::uint32_t pathIndex = ctx.u32(2);
        if (pathIndex >= sets[setIndex].size()) {
            ctx.error("path " + std::to_string(pathIndex) + " missing");
            return;
        }
        t = static_cast<float>(sets[setIndex][pathIndex].value);
    }
    ctx.setF32(7, t);
    ctx.setF32(8, t);
    std::string name;
    ctx.handle(0, name);
}

// Parameters: 0 node, 1 animation bank, 2 previous frame (0 while starting), 3 frame,
// 4-6 the character's angles in degrees; offset form: 7-9 offset in centimetres; path
// form: 7 path set, 8 path, 9-11 offset in centimetres.
std::uint8_t SceneScripts::bodyAnimation(Ctx& ctx, bool pathForm) {
    if (repeatGuard(ctx.object, ctx.command)) return 0;
    const std::uint32_t bankIndex = ctx.u32(1);
    // The bank index is checked against `animInfo`. `banks` may be shorter, and a missing bank
    // leaves `anim` null: the node and the sound update still run, but no character frames are
    // shown.
    if (bankIndex >= ctx.scx.animInfo.size()) {
        ctx.error("animation bank " + std::to_string(bankIndex) + " missing");
        return 255;
    }
    const formats::AnimBank* anim = bankIndex < ctx.scx.banks.size() ? ctx.scx.banks[bankIndex].get() : nullptr;
    const float frames = static_cast<float>(ctx.scx.animInfo[bankIndex].frameCount);

    const float from = ctx.f32(2);
    float to = ctx.f32(3);
    std::string name;
    const int node = ctx.handle(0, name);
    if (node < 0) return 255;
    SceneNodeTree& tree = *ctx.effects.sceneTree();
    Perso* perso = ctx.effects.persoOfNode(node);

    // A previous frame of 0 marks the start of a pass, set by the reset and by the wrap at the end
    // of a pass; the node is placed afresh here.
    if (from == 0.0f) {
        Vec3 place = tree.nodes[static_cast<std::size_t>(node)].worldPosition;
        if (perso != nullptr && anim != nullptr) bindBank(*perso, *anim);
        if (!pathForm) {
            // A root-level node whose character has a bank starts at the first root translation
            // key instead of the node's place. Example offset: 254 cm adds 100 inches.
            if (perso != nullptr && anim != nullptr && tree.nodes[static_cast<std::size_t>(node)].parent < 0) {
                if (const Vec3* first = firstRootTranslation(*perso)) place = *first;
            }
            const Vec3 offset = ctx.vec3(7);
            place = add(place, {offset[0] * kCentimetresToInches, offset[1] * kCentimetresToInches,
                                offset[2] * kCentimetresToInches});
        } else {
            const auto& sets = *ctx.scx.paths;
            const std::uint32_t setIndex = ctx.u32(7);
            const std::uint32_t pathIndex = ctx.u32(8);
            if (setIndex >= sets.size() || pathIndex >= sets[setIndex].size()) {
                ctx.error("relative animation path missing");
                return 255;
            }
            // The path form takes its start place from the path at time 1 with mode 1, then adds
            // the offset in words 9-11.
            sample(sets[setIndex][pathIndex], 1.0f, place, nullptr, 1);
            const Vec3 offset = ctx.vec3(9);
            place = add(place, {offset[0] * kCentimetresToInches, offset[1] * kCentimetresToInches,
                                offset[2] * kCentimetresToInches});
        }
        tree.setWorldPosition(node, place);
        if (perso != nullptr) {
            placePerso(*perso, place);
            ctx.effects.persoMoved(*perso);
        }

        // A body animation that follows one of the same kind in the previous step carries
        // on from the frame that one had reached.
        const std::uint32_t stepIndex = ctx.object.step;
        // Follows the previous step's chain through `next` links to its last command. The number
        // of hops is capped at the command count, so a chain that loops is reported instead of
        // walked forever.
        if (stepIndex != 0 && stepIndex <= ctx.object.steps.size()) {
            formats::ScxCommand* last = &ctx.object.steps[stepIndex - 1];
            std::size_t hops = 0;
            while (last->next >= 0) {
                if (static_cast<std::size_t>(last->next) >= ctx.object.commands.size()) {
                    ctx.error("command chain of step " + std::to_string(stepIndex - 1) +
                              " leaves the command list");
                    return 255;
                }
                if (++hops > ctx.object.commands.size()) {
                    ctx.error("command chain of step " + std::to_string(stepIndex - 1) + " does not end");
                    return 255;
                }
                last = &ctx.object.commands[static_cast<std::size_t>(last->next)];
            }
            if (last->opcode == ctx.command.opcode) {
                Ctx lastCtx{*this, ctx.scx, ctx.object, *last, ctx.dt, ctx.effects};
                const std::uint32_t lastBank = lastCtx.u32(1);
                if (lastBank >= ctx.scx.animInfo.size()) {
                    ctx.error("animation bank " + std::to_string(lastBank) + " missing (last command)");
                    return 255;
                }
                const float lastFrames = static_cast<float>(ctx.scx.animInfo[lastBank].frameCount);
                // Example: the last command reached frame 27.5 of 25, so r is 2.5 and this command
                // starts at frame 3.5; a bank of 3 frames caps that at 3. The `!(r > 0)` test also
                // turns NaN into 0.
                float r = lastCtx.f32(3) - lastFrames;
                if (!(r > 0.0f)) r = 0.0f;
                if (lastFrames != 0.0f) r = wrapDown(r, lastFrames);
                to = r + 1.0f;
                if (frames < to) to = frames;
                ctx.setF32(3, to);
            }
        }
    }

    // The displacement stays zero unless the character has both an animation player and a bank.
    Vec3 displacement{};
    if (perso != nullptr && anim != nullptr) {
        orientAnimation(*perso);
        showFrames(*perso, *anim, from, to, displacement);
    }
    // When the sound update fails, the command ends at once with 0. The node move, the frame
    // advance and the completion count are all skipped.
    if (!ctx.effects.updateSfx(bankIndex, node, displacement, frames, ctx.dt)) return 0;
    if (perso != nullptr) {
        // Words 4-6 go unchanged, in degrees, into pitch, heading and roll.
        const Vec3 angles = ctx.vec3(4);
        perso->pitch = angles[0];
        perso->heading = angles[1];
        perso->roll = angles[2];
        movePersoFlat(*perso, displacement);
        ctx.effects.persoMoved(*perso);
        if (anim != nullptr) setShownFrame(*perso, *anim, to);
        ctx.effects.persoPosed(*perso);
    }
    // The displacement goes straight into the node's position, past the tree's
    // bookkeeping, as the game did.
    Vec3& nodePosition = tree.nodes[static_cast<std::size_t>(node)].worldPosition;
    nodePosition = add(nodePosition, displacement);

    // Example: 30 frames, frame 29.5 and dt 1 give 30.5. The last frames are shown and the pass is
    // counted. Then the frame becomes 0.5 + 1 = 1.5 with a previous frame of 0, so the next tick
    // starts a new pass.
    float next = to + ctx.dt;
    if (next > frames) {
        if (perso != nullptr && anim != nullptr) {
            Vec3 unused{};
            showFrames(*perso, *anim, to, frames, unused);
        }
        if (countCompletion(ctx.command)) return 0;
        // A zero frame count skips `wrapDown`, whose loop could not take off a zero period.
        next = frames != 0.0f ? wrapDown(next, frames) : next - frames;
        next = next + 1.0f;
        to = 0.0f;
    }
    ctx.setF32(2, to);
    ctx.setF32(3, next);
    return 1;
}

void SceneScripts::reinitBodyAnimation(Ctx& ctx) {
    const std::uint32_t bankIndex = ctx.u32(1);
    if (bankIndex >= ctx.scx.animInfo.size()) {
        ctx.error("animation bank " + std::to_string(bankIndex) + " missing");
        return;
    }
    // Frame 1 with previous frame 0 makes the next `play` start a pass.
    ctx.setF32(3, 1.0f);
    ctx.setF32(2, 0.0f);
    std::string name;
    ctx.handle(0, name);
}

// Parameters: 0 sound, 1 loop (bit 0), 2 started, 3 node (-1: not positioned).
std::uint8_t SceneScripts::playSound(Ctx& ctx) {
    // The started flag in word 2 makes the sound fire once until `reinitPlaySound` clears it. The
    // index must pass both `soundLoaded` and the table bound.
    if (ctx.u32(2) != 0) return 0;
    const std::uint32_t index = ctx.u32(0);
    const std::size_t count = ctx.scx.wavTable.size();
    if (!ctx.effects.soundLoaded(index, count) || index >= count) return 0;
    std::string name;
    if (ctx.i32(3) != -1 && !ctx.nodeName(3, name)) return 0;
    ctx.effects.playSound(index, (ctx.u32(1) & 1u) != 0, name);
    ctx.setU32(2, 1);
    return 0;
}

void SceneScripts::reinitPlaySound(Ctx& ctx) {
    std::string name;
    if (ctx.i32(3) != -1 && !ctx.nodeName(3, name)) return;
    const std::uint32_t index = ctx.u32(0);
    if (index >= ctx.scx.wavTable.size() || ctx.u32(2) == 0) return;
    const int voice = ctx.effects.findActiveSoundVoice(index, name);
    // The started flag is cleared when no voice is playing or when freeing succeeds; if freeing
    // fails the flag stays set, so `playSound` will not start the sound again.
    if (voice < 0 || ctx.effects.freeSoundVoice(voice, name)) ctx.setU32(2, 0);
}

// Parameters: 0 sound, 1 start time (ticks of the object's pass), 2 loop (bit 0),
// 3 voice + 1, 4 node (-1: not positioned).
std::uint8_t SceneScripts::playSyncSound(Ctx& ctx) {
    // Word 3 holds voice + 1, and 0 means not started. Example: a voice of -1 stores 0, so the
    // start is tried again on the next tick.
    if (ctx.u32(3) != 0) return 0;
    // Returns 1 until the object's pass time reaches the start time.
    if (ctx.object.elapsed < ctx.f32(1)) return 1;
    const std::uint32_t index = ctx.u32(0);
    const std::size_t count = ctx.scx.wavTable.size();
    if (!ctx.effects.soundLoaded(index, count) || index >= count) return 0;
    std::string name;
    // A bad node index records an error, so `play` reports 255 whatever this returns.
    if (ctx.i32(4) != -1 && !ctx.nodeName(4, name)) return 1;
    const int voice = ctx.effects.playSyncSound(index, (ctx.u32(2) & 1u) != 0, name);
    ctx.setU32(3, static_cast<std::uint32_t>(voice) + 1u);
    return 0;
}

// Parameters: 0 sound, 1 node (-1: not positioned).
std::uint8_t SceneScripts::stopSound(Ctx& ctx) {
    // Stops the voice found for the sound and node name; nothing happens when none is active.
    const std::uint32_t index = ctx.u32(0);
    const std::size_t count = ctx.scx.wavTable.size();
    if (!ctx.effects.soundLoaded(index, count) || index >= count) return 0;
    std::string name;
    if (ctx.i32(1) != -1 && !ctx.nodeName(1, name)) return 0;
    const int voice = ctx.effects.findActiveSoundVoice(index, name);
    if (voice >= 0) ctx.effects.freeSoundVoice(voice, name);
    return 0;
}

// Sprites are drawn by the effect system; the script only checks and resets them.
void SceneScripts::reinitSprite(Ctx& ctx) {
    // Each branch checks its references and resets its state words. An error does not stop the
    // rest of a branch, except the zero-duration morph, which returns early.
    const std::uint32_t opcode = ctx.command.opcode;
    if (opcode == kSprite3dOnPath) {
        ctx.sprite(0, "Script_Reinit_Display3DSpriteOnPath");
        const std::uint32_t setIndex = ctx.u32(1);
        if (setIndex >= ctx.scx.paths->size()) {
            ctx.error("Script_Reinit_Display3DSpriteOnPath: path file " + std::to_string(setIndex) + " missing");
        }
        ctx.setU32(6, 0);
        if (ctx.i32(4) != -1) {
            std::string name;
            ctx.handle(4, name);
        }
    } else if (opcode == kMorphPaletteSprite) {
        ctx.setU32(4, 0);
        if (ctx.f32(3) == 0.0f) {
            ctx.error("Script_Reinit_MorphPaletteSprite: zero duration");
            return;
        }
        ctx.sprite(0, "Script_Reinit_MorphPaletteSprite");
        // The palette count comes from the scene's `nodeCount`; the source and target palettes
        // must both be below it.
        const std::int64_t palettes = ctx.scx.nodeCount;
        const std::uint32_t source = ctx.u32(1);
        if (source >= palettes) {
            ctx.error("Script_Reinit_MorphPaletteSprite: source palette " + std::to_string(source) + " missing");
        }
        const std::uint32_t target = ctx.u32(2);
        if (target >= palettes) {
            ctx.error("Script_Reinit_MorphPaletteSprite: target palette " + std::to_string(target) + " missing");
        }
    } else if (opcode == kSprite3d) {
        ctx.setU32(3, 0);
        ctx.sprite(0, "Script_Reinit_Display3DSprite");
        if (ctx.f32(2) == 0.0f) ctx.error("Script_Reinit_Display3DSprite: zero display duration");
    } else {
        ctx.sprite(0, "Script_Reinit_Sprite");
        // Generic sprites copy word 1 into word 3 and clear word 5.
        ctx.setU32(3, ctx.u32(1));
        ctx.setU32(5, 0);
    }
}

}  // namespace velmora::game
