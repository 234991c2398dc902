#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "game/characters/perso.h"
#include "game/combat/shooter.h"
#include "game/screens/combination_locks.h"
#include "game/screens/combination_locks_data.h"
#include "formats/save_games.h"
#include "game/session/menu_host.h"
#include "tests/integration/played_session.h"
#include "tests/support/screen_keys.h"
#include "tests/support/synthetic_route.h"
#include "tests/support/temp_dir.h"

// The whole game a player plays on the synthetic installation, stage by stage, as input
// only: the steering reads where the player stands and which way it faces, as a player
// reads the screen. Each stage says whether it got where it was going; the end-to-end test
// checks what each one did to the game, the determinism test plays the same input again.
namespace velmora::integration {

namespace route {

namespace syn = testkit::synthetic;

// Walks from the start point toward +Z: up the step and the terrace, off its far edge,
// through the fountain zone and into the slanted wall.
inline constexpr int kWalkToWallSteps = 67;
// The dialogue's answers come on Enter, one press every kAnswerPause steps.
inline constexpr int kAnswerPause = 10;
// A point inside the guide's corner, short of the guide herself.
inline constexpr float kGuideCornerX = 850.0f;
inline constexpr float kGuideCornerZ = 0.0f;
// The centre line of the ledge's stairs and where the climb starts.
inline constexpr float kStairsZ = (syn::kLedgeZ0 + syn::kLedgeZ1) / 2.0f;
inline constexpr float kStairsFootX = syn::kLedgeStairX0 - 25.0f;
// In the yard, beyond the hall's floor end.
inline constexpr float kYardStandZ = 1000.0f;
// Inside the yard's pool.
inline constexpr float kPoolX = 1200.0f;
inline constexpr float kPoolZ = 1500.0f;

inline void settle(PlayedSession& g) { g.steps(5); }

inline void walkIntoWall(PlayedSession& g) { g.steps(kWalkToWallSteps, syn::kForwardInput); }

inline bool reachGuideCorner(PlayedSession& g) {
    g.walkTo(kGuideCornerX, kGuideCornerZ, 20.0f, 300);
    // The dialogue takes the player out of the walking mode as the zone starts it.
    return g.player() != nullptr && g.player()->mode != 1;
}

// Presses Enter every kAnswerPause steps until the dialogue ends: the line, then the first
// answer, then the second entry's line and its answer.
inline bool answerDialogue(PlayedSession& g) {
    for (int i = 0; i < 300; ++i) {
        if (g.s().dialogue.dialog == nullptr) return true;
        g.step(i % kAnswerPause == kAnswerPause - 1 ? syn::kConfirmInput : 0);
    }
    return false;
}

// Over to the stairs, up them and off the top; `highest` is the feet's highest point.
inline bool climbAndFallOffLedge(PlayedSession& g, float& highest) {
    if (!g.walkTo(600.0f, -700.0f, 30.0f, 300)) return false;
    if (!g.walkTo(kStairsFootX, -800.0f, 20.0f, 300)) return false;
    if (!g.walkTo(kStairsFootX, kStairsZ, 10.0f, 300)) return false;
    if (!g.face(90.0f, 200)) return false;  // toward +X, up the stairs
    highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        g.walkTo(syn::kLedgeEndX + 200.0f, kStairsZ, 10.0f, 1);
        highest = std::min(highest, g.player()->position[1] + syn::kHipHeight);
        if (g.player()->position[0] > syn::kLedgeEndX + 40.0f) break;
    }
    // The fall, until the player stands on the floor again.
    for (int i = 0; i < 90 && g.player()->position[1] + syn::kHipHeight < -0.5f; ++i) g.step(0);
    g.steps(5);
    return true;
}

// Through the yard door and across the end of the hall's floor into the yard.
inline bool walkIntoYard(PlayedSession& g) {
    if (!g.walkTo(-500.0f, 300.0f, 30.0f, 300)) return false;
    if (!g.walkTo(0.0f, 600.0f, 30.0f, 300)) return false;
    const bool reached = g.walkTo(0.0f, kYardStandZ, 30.0f, 300);
    g.steps(5);
    return reached;
}

// A new game, settled, then walked into the yard.
inline bool startInYard(PlayedSession& g) {
    g.s().start();
    settle(g);
    return walkIntoYard(g);
}

// The character slot of the character with `id`; -1 when none holds it.
inline std::int32_t slotOf(game::GameSession& s, std::int16_t id) {
    for (std::size_t i = 0; i < s.slots.characterIds.size(); ++i) {
        if (s.slots.characterIds[i] == id) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Into the arena zone from the south, as a player comes from the yard: true once the fight
// with the standing target has started.
inline bool enterArena(PlayedSession& g) {
    if (!g.walkTo(syn::kArenaZonePoint.x, syn::kArenaZonePoint.z - 90.0f, 15.0f, 400)) return false;
    g.walkTo(syn::kArenaZonePoint.x, syn::kArenaZonePoint.z, 5.0f, 200);
    return g.s().shooter.active;
}

inline bool walkIntoPool(PlayedSession& g) {
    g.walkTo(kPoolX, kPoolZ, 30.0f, 300);
    g.steps(10);
    return g.player() != nullptr && g.player()->position[0] > syn::kPoolX0;
}

// Whether the game's camera shows the player as a follow camera does: its eye above the
// player's feet, at least `nearest` inches off and behind the player (against the way it
// faces), with the player's middle within `halfAngle` degrees of the view's centre line.
inline bool cameraFollowsPlayer(PlayedSession& g, float nearest = 60.0f, float halfAngle = 20.0f) {
    const game::Perso* p = g.player();
    if (p == nullptr || !g.s().cameraSystem) return false;
    const auto& eye = g.s().cameraSystem->viewEye;
    const auto& target = g.s().cameraSystem->viewTarget;
    const float feet = p->position[1] + syn::kHipHeight;
    const std::array<float, 3> middle = {p->position[0], feet - 30.0f, p->position[2]};
    const std::array<float, 3> toPlayer = {middle[0] - eye[0], middle[1] - eye[1], middle[2] - eye[2]};
    const std::array<float, 3> view = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const auto length = [](const std::array<float, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const float distance = length(toPlayer);
    if (distance < nearest || length(view) <= 0.0f) return false;
    if (eye[1] >= feet) return false;  // y grows downward: at or below the feet
    constexpr float kRadians = 0.017453292f;
    const float facingX = std::sin(p->heading * kRadians);  // as testkit::headingToward turns
    const float facingZ = -std::cos(p->heading * kRadians);
    if (facingX * toPlayer[0] + facingZ * toPlayer[2] <= 0.0f) return false;  // not behind it
    const float cosine = (view[0] * toPlayer[0] + view[1] * toPlayer[1] + view[2] * toPlayer[2]) / (length(view) * distance);
    return cosine >= std::cos(halfAngle * kRadians);
}

// Where wandering stays: a square around a centre, away from the floors' open edges.
struct Ground {
    float x = 0.0f;
    float z = 0.0f;
    float half = 700.0f;
};
inline constexpr Ground kHallGround{0.0f, 0.0f, 700.0f};
inline constexpr Ground kYardGround{0.0f, 1450.0f, 450.0f};

// A stretch of aimless play: walking and turning in bursts, with the mouse moved now and
// then, and heading back toward the middle whenever the player strays out of `ground`;
// `seed` picks the bursts (its own generator: the game's random draws stay the game's).
inline void wander(PlayedSession& g, int steps, std::uint32_t seed, const Ground& ground = kHallGround) {
    static constexpr std::uint32_t kWords[] = {0,
                                               syn::kForwardInput,
                                               syn::kTurnLeftInput,
                                               syn::kTurnRightInput,
                                               syn::kForwardInput | syn::kTurnLeftInput,
                                               syn::kForwardInput | syn::kTurnRightInput,
                                               syn::kConfirmInput,
                                               syn::kBackInput};
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int done = 0;
    while (done < steps) {
        const std::uint32_t word = kWords[next() % std::size(kWords)];
        const int length = 5 + static_cast<int>(next() % 40);
        const auto dx = static_cast<std::int32_t>(next() % 9) - 4;
        for (int i = 0; i < length && done < steps; ++i, ++done) {
            const game::Perso* p = g.player();
            std::uint32_t now = word;
            if (p != nullptr && (std::fabs(p->position[0] - ground.x) > ground.half ||
                                 std::fabs(p->position[2] - ground.z) > ground.half)) {
                now = PlayedSession::steer(
                    PlayedSession::headingToward(ground.x - p->position[0], ground.z - p->position[2]) - p->heading);
            }
            g.step(now, i == 0 ? dx : 0, 0);
        }
    }
}

// ---- The whole game from the start menu's new game, by keys ------------------------------
//
// These stages give the session, step by step, what the game view gives it from the
// keyboard: the bound actions' bits in the input queue and as the screens' raw input,
// Escape as the pause request, the typed characters of a text field, and a game clock one
// step further on. The walking stages above steer with the same bits.
//
// The route as a player plays it with real keys (default bindings; a step is 1/30 s). Where
// a stage waits, [log: ...] names what the program's log must show to go on; "walk to
// (x, z)" is: turn with Left/Right toward the point, hold Up while it lies ahead.
//  1. Start menu [log: screen 29 opened]: Return (new game: the name field), type "Ana",
//     Return (the name is done), Return (confirm) [log: the game starts in area 0].
//  2. Hold Up about 67 steps: up the step and the terrace, into the slanted wall.
//  3. Walk to (850, 0), the guide's corner: its zone starts the dialogue and the walk
//     stops [log needed: dialogue started]. Return every 10 steps until it ends: five
//     presses (the greeting, "Where is the yard?", the second line, its prompt,
//     "Thank you.") [log needed: dialogue ended].
//  4. Walk to (550, 450), the key's niche: the key joins the lamp, in front of it
//     [log needed: zone 14 entered, or the inventory's contents].
//  5. Tab: the sneak screen [log: screen 9 opened]; wait 40 steps; the key (first row) is
//     selected: Return (its actions), Right (combine), Return, Down (the lamp), Return, Up
//     (the key), Return: the lantern replaces both; Space [log: screen 9 closed].
//  6. Walk to (850, 700), the lock's door: the digit lock [log: screen 13 opened]. The
//     solution is 1 9 2 8: Down; Right; Up; Right; Down, Down; Right; Up, Up. Solved, it
//     closes two seconds later [log: screen 13 closed].
//  7. Walk to (-500, 300), (0, 600), then north through the doorway to (0, 1000)
//     [log: area 1 entered]; then to (0, 1200), onto the crowd's loop, and stand there
//     until a passer has come within 60 inches (up to 20 s; the player's logged place and a
//     passer's are needed to see it, or simply wait 20 s).
//  8. Walk to (725, 960), then north to (725, 1050), the arena zone: the fight with the
//     standing target at (575, 1425) [log: screen 33 opened]. Input configuration 2 now:
//     Return fires, the mouse turns (-0.2 degree per unit of rightward movement). Fire once
//     straight ahead: the bolt shows which way bolts go; turn by the mouse until they go at
//     the target (on this build about 845 units to the right in all), then hold Return
//     until the target falls [log needed: fight ended].
//  9. Escape: the pause screen [log: screen 31 opened; its entry 1, resume, selected];
//     Return [log: screen 31 closed].
// 10. Walk west to (-750, 1050), the yard's save point: it gives a ring and opens the save
//     screen [log: screen 30 opened]; wait 24 steps; Return (save: the list, on its
//     new-save row), Return (the buttons, save selected), Return (save), 12 steps apart
//     [log: saved into slot N; screen 30 closed].
// A second run loads slot N from the start menu: the player stands at the save point in the
// yard with the lantern, and the save point does not open again.

namespace keys {
// Under the default keyboard bindings (configuration 0).
using testkit::keys::kDown;
using testkit::keys::kLeft;
using testkit::keys::kReturn;
using testkit::keys::kRight;
using testkit::keys::kSpace;
using testkit::keys::kUp;
inline constexpr std::uint32_t kTab = syn::kSneakInput;
// In a fight (configuration 2) Return gives this bit.
inline constexpr std::uint32_t kFire = syn::kFireInput;
}  // namespace keys

// Slot codes of the screens the route opens.
inline constexpr int kStartMenuScreen = game::GameSession::kStartMenuSlot;
inline constexpr int kSneakScreen = game::I2dScreens::kSneakWithOptions;
inline constexpr int kDigitLockScreen = game::CombinationLocks::kDigitSlot;
inline constexpr int kPauseScreen = game::I2dScreens::kPause;
inline constexpr int kSaveScreen = game::I2dScreens::kSaveMenu;

// The game time a step adds: the game view's fixed step of 1/30 s, in whole milliseconds.
inline constexpr std::uint32_t kStepMs = 33;
// Steps between two presses on the start menu and the save screen: past their lists'
// repeat throttle.
inline constexpr int kMenuPause = 12;
inline constexpr const char* kGameName = "Ana";

// One step with `word` held, and Escape when `escape` is set, as the game view gives it.
inline void key(PlayedSession& g, std::uint32_t word, bool escape = false, std::int32_t dx = 0) {
    game::GameSession& s = g.s();
    s.updater.inputEvents = word;
    s.updater.pauseRequest = escape ? 1 : 0;
    s.world.clockNow = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.world.clockNow) + kStepMs);
    g.step(word, dx, 0);
}

inline void idle(PlayedSession& g, int steps) {
    for (int i = 0; i < steps; ++i) key(g, 0);
}

// A key pressed for one step and let go for `after`, so that the next press is a new edge.
// Return also types a carriage return into a text field that takes typing, as the game
// view types it.
inline void press(PlayedSession& g, std::uint32_t word, int after = 1) {
    if ((word & keys::kReturn) != 0 && g.s().menuHost->captureText) g.s().menuHost->typedChar = 13;
    key(g, word);
    idle(g, after);
}

// Letters type characters only: no letter of the name is bound to an action.
inline void type(PlayedSession& g, std::string_view text) {
    for (const char c : text) {
        if (g.s().menuHost->captureText) g.s().menuHost->typedChar = c;
        idle(g, 2);
    }
}

inline bool screenOpen(PlayedSession& g, int slot) {
    return g.s().interfaceScreens != nullptr && g.s().interfaceScreens->slotPresent(slot);
}

// Steps with no key until the screen is open (`open`) or gone; true when it came to that.
inline bool waitForScreen(PlayedSession& g, int slot, bool open, int limit) {
    for (int i = 0; i < limit && screenOpen(g, slot) != open; ++i) key(g, 0);
    return screenOpen(g, slot) == open;
}

inline bool carries(PlayedSession& g, std::int16_t id, int list = 0) {
    const game::ObjectLists& lists = g.s().world.lists;
    for (int i = 0; i < lists.count[static_cast<std::size_t>(list)]; ++i) {
        if (lists.slot(list, static_cast<std::size_t>(i)) == id) return true;
    }
    return false;
}

inline std::int32_t variable(PlayedSession& g, int n) { return g.s().world.state.getScenarioVariable(n).valueOr(-1); }

// The start menu's new game under a typed name: the game stands in the hall.
inline bool startNewGameFromMenu(PlayedSession& g, std::string_view name = kGameName) {
    g.s().startAtMenu();
    if (!waitForScreen(g, kStartMenuScreen, true, 5)) return false;
    idle(g, 24);                          // the title comes into view
    press(g, keys::kReturn, kMenuPause);  // new game: the name field
    type(g, name);
    press(g, keys::kReturn, kMenuPause);  // the name is done: confirm is selected
    press(g, keys::kReturn, kMenuPause);  // confirm
    for (int i = 0; i < 60 && g.player() == nullptr; ++i) key(g, 0);
    idle(g, 5);
    return g.player() != nullptr && !screenOpen(g, kStartMenuScreen) && g.s().gameName == name;
}

// Into the key's niche: the key joins the inventory, in front of the lamp.
inline bool takeTheKey(PlayedSession& g) {
    g.walkTo(syn::kKeyNichePoint.x, syn::kKeyNichePoint.z, 10.0f, 400);
    idle(g, 3);
    return carries(g, syn::kKeyObject);
}

// Tab opens the sneak screen on the inventory, which lists the key found in front of the
// lamp, the key selected; the key and the lamp combine into the lantern; Space closes the
// screen.
inline bool combineKeyAndLamp(PlayedSession& g) {
    press(g, keys::kTab);
    if (!waitForScreen(g, kSneakScreen, true, 10)) return false;
    idle(g, 40);                 // past the screen's input hold-off
    press(g, keys::kReturn);     // the key: its actions
    press(g, keys::kRight);      // from use to combine
    press(g, keys::kReturn);     // the key passes the single test alone: two more picks follow
    press(g, keys::kDown);       // the lamp
    press(g, keys::kReturn);
    press(g, keys::kUp);         // the key
    press(g, keys::kReturn);     // combined
    press(g, keys::kSpace);      // out of the screen
    waitForScreen(g, kSneakScreen, false, 30);
    idle(g, 3);
    return !screenOpen(g, kSneakScreen) && carries(g, syn::kLanternObject) && !carries(g, syn::kKeyObject) &&
           !carries(g, syn::kLampObject);
}

// Into the lock's door: the digit lock opens; each wheel is turned the short way round to
// its digit of the solution. Solved, the lock closes by itself.
inline bool openTheLock(PlayedSession& g) {
    g.walkTo(syn::kLockDoorPoint.x, syn::kLockDoorPoint.z, 10.0f, 400);
    if (!waitForScreen(g, kDigitLockScreen, true, 10)) return false;
    idle(g, 4);
    for (std::size_t i = 0; i < game::locks::kDigitSolution.size(); ++i) {
        const int digit = game::locks::kDigitSolution[i];
        const bool down = digit <= 5;
        for (int d = 0; d < (down ? digit : 10 - digit); ++d) press(g, down ? keys::kDown : keys::kUp);
        if (i + 1 < game::locks::kDigitSolution.size()) press(g, keys::kRight);
    }
    waitForScreen(g, kDigitLockScreen, false, 120);
    idle(g, 3);
    return !screenOpen(g, kDigitLockScreen);
}

// On the crowd's loop in the yard, waiting for the passers to come by.
struct CrowdPass {
    float closest = 1.0e9f;  // the nearest a passer came to the player
    float walked = 0.0f;     // how far the passers walked meanwhile, all together
};

inline CrowdPass passTheCrowd(PlayedSession& g, float near = 60.0f, int limit = 600) {
    CrowdPass r;
    const game::PasserSystem& crowd = *g.s().crowd;
    std::vector<std::array<float, 3>> last;
    const auto measure = [&] {
        std::size_t k = 0;
        for (const game::PasserSystem::Passer& p : crowd.passers) {
            if (p.slot < 0) continue;
            const auto& body = crowd.slots[static_cast<std::size_t>(p.slot)].body;
            if (k < last.size()) r.walked += std::hypot(body[0] - last[k][0], body[2] - last[k][2]);
            if (k >= last.size()) last.push_back(body);
            last[k] = body;
            const auto& me = g.player()->position;
            r.closest = std::min(r.closest, std::hypot(body[0] - me[0], body[2] - me[2]));
            ++k;
        }
    };
    measure();
    for (int i = 0; i < 300 && !g.walkTo(0.0f, 1200.0f, 15.0f, 1); ++i) measure();
    for (int i = 0; i < limit && r.closest >= near; ++i) {
        key(g, 0);
        measure();
    }
    return r;
}

// The bearing of a horizontal direction in the heading's degrees: the way a shot of heading
// h flies has the bearing h.
inline float bearingOf(float dx, float dz) { return std::atan2(dx, -dz) * 57.29578f; }
inline float wrap180(float degrees) { return std::fmod(std::fmod(degrees, 360.0f) + 540.0f, 360.0f) - 180.0f; }

// The heading change that makes a shot from the player's hand pass through (x, z). A shot
// of heading h flies along (sin h, 0, -cos h), the way the character's facing turns
// (0, 0, -1); it leaves from the hand, which sits beside the body.
inline float aimChange(game::GameSession& s, float x, float z) {
    const game::Perso* p = s.persos.player();
    const auto hand = s.persos.partPosition(s.persos.playerSlot, static_cast<std::int32_t>(game::kHandPart));
    float wanted = std::atan2(x - hand[0], hand[2] - z) * 57.29578f;
    if (wanted < 0.0f) wanted += 360.0f;
    return std::fmod(wanted - p->heading + 540.0f, 360.0f) - 180.0f;
}

// The mouse movement that turns the player by `change` degrees in shooting mode.
inline std::int32_t mouseFor(game::GameSession& s, float change) {
    const float perUnit = static_cast<float>(s.updater.controller.mouseSensitivityX) * -0.01f;
    if (perUnit == 0.0f) return 0;
    const float units = change / perUnit;
    if (!(std::fabs(units) < 10000.0f)) return 0;
    return static_cast<std::int32_t>(std::lround(units));
}

inline const game::Projectile* shotOf(game::GameSession& s, std::int32_t owner) {
    for (const game::Projectile& p : s.shooter.projectiles) {
        if (p.active != 0 && p.owner == owner) return &p;
    }
    return nullptr;
}

struct ArenaFight {
    bool started = false;
    bool won = false;
    int steps = 0;
    std::int32_t mouse = 0;  // the mouse movement the aiming took, all together
};

// Into the arena zone from the south: the fight with the standing target. The first bolt,
// fired straight ahead, shows which way a bolt leaves the hand; then the mouse turns the
// aim onto the target and Return fires whenever it is on it, until the target falls.
inline ArenaFight winTheArenaFight(PlayedSession& g, int limit = 400) {
    ArenaFight f;
    game::GameSession& s = g.s();
    f.started = enterArena(g);
    if (!f.started) return f;
    const std::int32_t player = s.persos.playerSlot;
    float offset = 0.0f;
    for (int i = 0; i < 30 && s.shooter.active; ++i, ++f.steps) {
        key(g, keys::kFire);
        if (const game::Projectile* shot = shotOf(s, player)) {
            offset = wrap180(bearingOf(shot->velocity[0], shot->velocity[2]) - g.player()->heading);
            break;
        }
    }
    for (; f.steps < limit && s.shooter.active; ++f.steps) {
        const auto hand = s.persos.partPosition(player, static_cast<std::int32_t>(game::kHandPart));
        const float wanted = bearingOf(syn::kTargetPoint.x - hand[0], syn::kTargetPoint.z - hand[2]) - offset;
        const float change = wrap180(wanted - g.player()->heading);
        const std::int32_t dx = mouseFor(s, change);
        f.mouse += dx;
        key(g, std::fabs(change) <= 1.0f ? keys::kFire : 0u, false, dx);
    }
    idle(g, 10);
    f.won = !s.shooter.active && variable(g, syn::kFightOverVar) == 1;
    return f;
}

// Escape opens the pause screen, whose first entry (selected) resumes the game on Return.
inline bool pauseAndResume(PlayedSession& g, bool& opened) {
    key(g, 0, true);
    key(g, 0);
    opened = screenOpen(g, kPauseScreen);
    idle(g, 10);
    press(g, keys::kReturn);
    waitForScreen(g, kPauseScreen, false, 10);
    return opened && !screenOpen(g, kPauseScreen);
}

// The save slot written under the game's name since `before` was read; -1 when none.
inline int slotWrittenSince(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                            std::string_view name) {
    if (after.size() != formats::kSaveFileSize) return -1;
    for (std::size_t slot = 0; slot < formats::kSaveSlotCount; ++slot) {
        const std::size_t at = formats::saveSlotOffset(slot);
        const auto* bytes = reinterpret_cast<const char*>(after.data() + at);
        if (std::string_view(bytes, name.size()) != name || after[at + name.size()] != 0) continue;
        const bool changed = before.size() != after.size() ||
                             !std::equal(after.begin() + static_cast<std::ptrdiff_t>(at),
                                         after.begin() + static_cast<std::ptrdiff_t>(at + formats::kSaveSlotSize),
                                         before.begin() + static_cast<std::ptrdiff_t>(at));
        if (changed) return static_cast<int>(slot);
    }
    return -1;
}

// At the save point the save screen opens; Return three times saves into a new slot under
// the game's name. The slot written, or -1; `at` is where the player stood for the save.
inline int saveAtTheSavePoint(PlayedSession& g, std::array<float, 3>& at) {
    const auto games = g.dir->path() / "IAM" / "GAMES";
    const std::vector<std::uint8_t> before = testkit::readFileBytes(games);
    g.walkTo(syn::kSavePointPoint.x, syn::kSavePointPoint.z, 10.0f, 600);
    if (!waitForScreen(g, kSaveScreen, true, 10)) return -1;
    idle(g, 24);                          // the screen comes into view
    at = g.player()->position;
    press(g, keys::kReturn, kMenuPause);  // save: the list, on its new-save row
    press(g, keys::kReturn, kMenuPause);  // the buttons, save selected
    press(g, keys::kReturn, kMenuPause);  // save
    waitForScreen(g, kSaveScreen, false, 60);
    idle(g, 3);
    return slotWrittenSince(before, testkit::readFileBytes(games), g.s().gameName);
}

// What the whole route did, stage by stage.
struct WholeRoute {
    bool newGame = false;
    bool dialogue = false;
    bool key = false;
    bool combined = false;
    bool lock = false;
    bool yard = false;
    CrowdPass crowd;
    ArenaFight fight;
    bool pauseOpened = false;
    bool paused = false;
    int savedSlot = -1;
    std::array<float, 3> savedAt{};
};

// The whole route, stage after stage; a stage that does not get where it goes ends it.
inline WholeRoute playWholeRoute(PlayedSession& g) {
    WholeRoute r;
    if (!(r.newGame = startNewGameFromMenu(g))) return r;
    walkIntoWall(g);
    if (!reachGuideCorner(g)) return r;
    if (!(r.dialogue = answerDialogue(g))) return r;
    if (!(r.key = takeTheKey(g))) return r;
    if (!(r.combined = combineKeyAndLamp(g))) return r;
    if (!(r.lock = openTheLock(g))) return r;
    if (!(r.yard = walkIntoYard(g))) return r;
    r.crowd = passTheCrowd(g);
    r.fight = winTheArenaFight(g);
    if (!r.fight.won) return r;
    if (!(r.paused = pauseAndResume(g, r.pauseOpened))) return r;
    r.savedSlot = saveAtTheSavePoint(g, r.savedAt);
    return r;
}

}  // namespace route

}  // namespace velmora::integration
