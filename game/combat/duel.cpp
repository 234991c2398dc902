// The duel's life cycle and step: start from the tag machine, the fighters' per-step
// update, the motion record and its replay, the separation push, and the way back to the
// adventure.

#include "game/combat/duel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/character_control.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

// Equal to 180/π; converts atan2's radians into the degrees that headings are kept in.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Passed to updateControl on each duel step in which the fighters are not frozen.
constexpr const char* kWalkerError = "can't use goto next movement ! : ";
// The animation bank that startTagDuel loads for both fighters before the duel is built.
constexpr std::int32_t kFightBank = 2;
// The camera mode a tag-started duel requests, together with the tag's transition time.
constexpr std::int32_t kDuelCameraMode = 14;
// Multiplies the level statistic into the walker's level. A statistic of 100 gives 2.439, which is
// stored as 2.
constexpr float kLevelPerStat = 0.024390243f;
// Scales strength and armour statistics. A strength of 200 gives 1.0, and an armour of 200 gives
// 200 × 0.005 × 0.25 = 0.25.
constexpr float kStatScale = 0.005f;
constexpr float kArmourScale = 0.25f;
// In state 13, a distance above this switches to the code-18 move. State 19 uses kNearForCode20
// the other way round.
constexpr float kFarForCode18 = 118.11024f;
constexpr float kNearForCode20 = 59.05512f;

// The boxes of each fighter's cell, in order: the body-part indices of the character, with
// -1 for its root node.
constexpr std::array<std::int32_t, 15> kBoxParts{1, 2, -1, 7, 5, 8, 6, 4, 9, 10, 12, 14, 11, 13, 15};

// The striking limbs of a move: its part bit and the body part it names, in the order the
// cell's objects are filled.
struct StrikingPart {
    std::uint16_t bit;
    std::size_t part;
};
// rebuildCellContents walks this table in order. A move whose bits are 0x22 therefore adds part
// 14's node (bit 0x20) before part 5's (bit 0x2).
constexpr std::array<StrikingPart, 13> kStrikingParts{{{0x1000, 1},
                                                       {0x20, 14},
                                                       {0x10, 12},
                                                       {0x8, 10},
                                                       {0x2, 5},
                                                       {0x4, 7},
                                                       {0x1, 8},
                                                       {0x800, 15},
                                                       {0x400, 13},
                                                       {0x200, 11},
                                                       {0x80, 4},
                                                       {0x100, 6},
                                                       {0x40, 9}}};

// Saturates instead of wrapping: a statistic of 40000 becomes 32767, and -40000 becomes -32768.
std::int16_t toHealth(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// The heading that turns a character at `self` toward `target`, degrees.
float headingToward(const Duel::Vec3& self, const Duel::Vec3& target) {
    // The result is atan2(dx, dz) in degrees plus 180, so it lies in 0 to 360. A target straight
    // along +Z with the same X gives atan2(0, positive) = 0, so the heading is 180.
    return static_cast<float>(std::atan2(double{self[0]} - target[0], double{target[2]} - self[2]) * kDegreesPerRadian +
                              180.0);
}

}  // namespace

// Reserving once lets recordMotionSample's push_back stay within this capacity, because it erases
// the oldest sample before exceeding kMaxMotionSamples.
Duel::Duel() { motionSamples.reserve(kMaxMotionSamples); }

// Only addresses are stored. The referenced systems must outlive the duel, since every step goes
// through these pointers.
Duel::Duel(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& tagCharacters, SceneSlots& slots,
           SceneGraph& graph, GameRandom& random)
    : Duel() {
    this->persos = &persos;
    this->updater = &updater;
    this->tagCharacters = &tagCharacters;
    this->slots = &slots;
    this->graph = &graph;
    this->random.generator = &random;
}

// ---- Helpers ----------------------------------------------------------------------------

Perso* Duel::fighterPerso(const Fighter& fighter) const {
    // Returns null when there is no character system or the fighter's slot is outside the table.
    // Reset fighters carry a default slot, so callers check the result.
    if (persos == nullptr || !PersoSystem::validSlot(fighter.slot)) return nullptr;
    return &persos->persos[static_cast<std::size_t>(fighter.slot)];
}

// A failed lookup is added to errors and read as 0. A missing statistic therefore yields zero
// health, strength or armour rather than stopping the duel.
std::int32_t Duel::stat(std::int32_t slot, int statistic) {
    if (tagCharacters == nullptr) return 0;
    const Result<int> value = tagCharacters->getCharacterStat(slot, statistic, 0);
    if (!value) {
        errors.add("GetCharacterStat(" + std::to_string(statistic) + "): " + value.error().message);
        return 0;
    }
    return value.value();
}

// Returns an empty ObjectRef for a negative node, a missing graph, or a character whose scene
// entry is outside the graph. Otherwise it returns the node inside that entry's tree.
ObjectRef Duel::nodeOf(const Perso& perso, std::int32_t node) const {
    if (node < 0 || graph == nullptr || perso.entry < 0 || static_cast<std::size_t>(perso.entry) >= graph->entries.size())
        return ObjectRef{};
    return ObjectRef{&graph->entries[static_cast<std::size_t>(perso.entry)].tree, node, 0};
}

namespace {

// Prefers the walker's file when the character has a walker with a file, and falls back to the
// character's own move graph.
const formats::CtlFile* graphOf(const Perso& perso) {
    if (perso.control != nullptr && perso.control->file != nullptr) return perso.control->file;
    return perso.moveGraph.get();
}

// Scans tables in order and the moves of each in order, returning the first match as (table,
// move). It returns a default CtlRef when nothing matches or there is no graph.
template <typename Match>
formats::CtlRef firstMove(const Perso& perso, Match match) {
    const formats::CtlFile* file = graphOf(perso);
    if (file == nullptr) return {};
    for (std::size_t t = 0; t < file->tables.size(); ++t) {
        const std::vector<formats::CtlMove>& moves = file->tables[t].moves;
        for (std::size_t m = 0; m < moves.size(); ++m) {
            if (match(moves[m])) return {static_cast<std::int32_t>(t), static_cast<std::int32_t>(m)};
        }
    }
    return {};
}

}  // namespace

// Only the masked bits of duelWord are compared. With the 0xFFFF mask that startFightScene uses,
// moves differing only in the top 16 bits all match, and the first in table order wins.
formats::CtlRef Duel::findMoveByCombat(const Perso& perso, std::uint32_t value, std::uint32_t mask) {
    return firstMove(perso, [value, mask](const formats::CtlMove& m) { return (m.duelWord & mask) == value; });
}

// The id is cut to 16 bits before comparing, so an id of 0x10005 finds the first move whose short
// id is 5.
formats::CtlRef Duel::findMoveById(const Perso& perso, std::uint32_t id) {
    const std::uint16_t shortId = static_cast<std::uint16_t>(id);
    return firstMove(perso, [shortId](const formats::CtlMove& m) { return m.shortId() == shortId; });
}

const formats::CtlMove* Duel::moveOf(const Fighter& fighter, formats::CtlRef move) const {
    const Perso* perso = fighterPerso(fighter);
    if (perso == nullptr) return nullptr;
    const formats::CtlFile* file = graphOf(*perso);
    return file != nullptr ? file->move(move) : nullptr;
}

// Does nothing without a character or a walker, or when the move's table index is negative.
void Duel::setBank(Fighter& fighter, formats::CtlRef move, float frame) {
    Perso* perso = fighterPerso(fighter);
    if (perso == nullptr || perso->control == nullptr || move.table < 0) return;
    perso->control->setMove(move, frame, false);
}

void Duel::queue(Fighter& fighter, const std::vector<std::uint32_t>& actions, std::uint32_t mask) {
    Perso* perso = fighterPerso(fighter);
    if (perso != nullptr && perso->control != nullptr) perso->control->queueActions(actions, mask);
}

void Duel::queueProfileItem(Fighter& fighter, const formats::CtlProfileItem& item, std::uint32_t mask) {
    queue(fighter, item.actions, mask);
}

// Copies the fighter's health into statistic kStatHealth. A failure is only logged; the fighter's
// own health value is left as it is.
void Duel::writeHealth(Fighter& fighter) {
    if (tagCharacters == nullptr) return;
    const Result<bool> written = tagCharacters->setCharacterStat(fighter.slot, kStatHealth, fighter.health);
    if (!written) errors.add("SetCharacterStat(1): " + written.error().message);
}

// Value-initialises the whole record, slot included. Callers that need a fighter set slot
// afterwards.
void Duel::resetFighter(Fighter& fighter) { fighter = Fighter{}; }

// With smooth, keeps a quarter of the old heading and takes three quarters of the new one. Turning
// from 100 toward 140 gives 25 + 105 = 130. Without smooth, the heading jumps straight to the
// target.
void Duel::rotateTowardTarget(Fighter& fighter, const Fighter& target, bool smooth) {
    Perso* self = fighterPerso(fighter);
    const Perso* toward = fighterPerso(target);
    if (self == nullptr || toward == nullptr) return;
    const float heading = headingToward(self->position, toward->position);
    self->heading = smooth ? self->heading * 0.25f + heading * 0.75f : heading;
}

// kAlwaysTurn overrides every other check. Otherwise turning is refused in the listed states, when
// the other fighter is in state 9, on a no-turn table, while held, or when move flag 0x20 is set.
bool Duel::mayTurnFreely(const Fighter& fighter, const Fighter& otherFighter) const {
    if ((fighter.flags & kAlwaysTurn) != 0) return true;
    switch (fighter.state) {
        case 1:
        case 2:
        case 6:
        case 7:
        case 9:
        case 11:
        case 12:
        case 21: return false;
        default: break;
    }
    return otherFighter.state != 9 && (fighter.flags & (kNoTurnTable | kHeld)) == 0 && (fighter.moveFlags & 0x20) == 0;
}

// ---- Start ------------------------------------------------------------------------------

Result<vm::TagWorldResult> Duel::startTagDuel(const vm::TagWorldCall& call) {
    // Without its systems the call succeeds and does nothing.
    if (persos == nullptr || updater == nullptr || slots == nullptr || tagCharacters == nullptr) {
        return vm::TagWorldResult{};
    }
    // Operand 0 is an unsigned 16-bit key, operand 1 a signed 16-bit duration, operand 2 an
    // unsigned profile index. A duration operand of 0xFFFF reads as -1 and is later clamped to 0.
    const std::int32_t key = static_cast<std::int32_t>(static_cast<std::uint16_t>(call.operands[0]));
    const std::int32_t transition = static_cast<std::int16_t>(call.operands[1]);
    const std::int32_t profile = static_cast<std::uint16_t>(call.operands[2]);
    // When the context's scene slot is invalid, all ones is passed as the area to
    // resolvePersoSlot.
    const std::uint32_t area = SceneSlots::validSlot(call.context.sceneSlot)
                                   ? static_cast<std::uint32_t>(slots->slots[call.context.sceneSlot].areaId)
                                   : 0xFFFFFFFFu;
    const Result<std::int32_t> resolved = slots->resolvePersoSlot(key, area);
    if (!resolved) return Error{"StartTagDuel: " + resolved.error().message};
    const std::int32_t player = persos->playerSlot;
    if (!PersoSystem::validSlot(player)) return Error{"StartTagDuel: no player"};
    const std::int32_t opponentSlot = resolved.value();
    // A failed bank load returns before startPersoDuel runs, so the duel is not built. A player
    // bank that already loaded stays loaded.
    if (auto loaded = tagCharacters->loadAnimBank(player, kFightBank); !loaded) return loaded.error();
    if (auto loaded = tagCharacters->loadAnimBank(opponentSlot, kFightBank); !loaded) return loaded.error();
    startPersoDuel(opponentSlot, profile);

    CameraModeRequest& request = updater->cameraRequest;
    request.mode = kDuelCameraMode;
    // A negative transition time becomes 0.
    request.duration = static_cast<float>(std::max(transition, 0));
    request.transitionKind = 1;
    request.waitEntry = -1;
    host->startDuelCamera(request);
    return vm::TagWorldResult{};
}

void Duel::releaseOpponentControl() {
    if (!PersoSystem::validSlot(opponent) || persos == nullptr) return;
    Perso& p = persos->persos[static_cast<std::size_t>(opponent)];
    // The walker refers to its control host: it goes first.
    p.control.reset();
    p.controlHost.reset();
    // A control slot of -1 is what updateDuelAI checks before applying physics, so a released
    // opponent gets no physics step.
    p.controlSlot = -1;
}

// First tears down any running duel, then builds the new one unless opponentSlot is -1. Passing -1
// only tears down, which is how the replay's last pass ends a duel.
void Duel::startPersoDuel(std::int32_t opponentSlot, std::int32_t profileIndex) {
    if (persos == nullptr || updater == nullptr) return;
    if (opponent != -1) {
        // Teardown runs resetDuelCamera while the fighters still hold the old slots, since it
        // reads both characters before resetting the records. Only after that are the grid,
        // indices and walker cleared.
        resetDuelCamera();
        fightGrid.clearEntries();
        if (Perso* player = persos->player()) player->fightIndex = -1;
        if (PersoSystem::validSlot(opponent)) {
            Perso& p = persos->persos[static_cast<std::size_t>(opponent)];
            p.fightIndex = -1;
            p.renderIndex = -1;
        }
        releaseOpponentControl();
        opponent = -1;
        updater->targetSlot = -1;
    }
    if (opponentSlot == -1) return;
    const std::int32_t playerSlot = persos->playerSlot;
    if (!PersoSystem::validSlot(playerSlot)) {
        errors.add("StartPersoDuel: no player");
        return;
    }
    // A slot outside the table, or the player's own, can be no opponent: the two fighters'
    // records would name one character.
    if (!PersoSystem::validSlot(opponentSlot) || opponentSlot == playerSlot) {
        errors.add("StartPersoDuel: no opponent in slot " + std::to_string(opponentSlot));
        return;
    }
    Perso& player = persos->persos[static_cast<std::size_t>(playerSlot)];
    Perso& rival = persos->persos[static_cast<std::size_t>(opponentSlot)];
    persos->attach(opponentSlot);
    // A walker is started only for an opponent with a move graph and no walker yet. A failure is
    // logged, and the duel continues without a walker.
    if (rival.moveGraph != nullptr && rival.control == nullptr) {
        if (!updater->startControl(opponentSlot, rival.moveGraph, false)) {
            errors.add("StartPersoDuel: opponent combat graph has no start move");
        }
    }
    rival.renderIndex = static_cast<std::int16_t>(persos->addRenderMesh());
    opponent = opponentSlot;
    updater->targetSlot = opponentSlot;

    // One cell is allocated at each fighter's root node. If either allocation comes back negative,
    // neither partners nor boxes are set, but the indices are still stored.
    const std::int32_t playerCell = fightGrid.allocate(nodeOf(player, player.rootNode));
    const std::int32_t rivalCell = fightGrid.allocate(nodeOf(rival, rival.rootNode));
    player.fightIndex = static_cast<std::int16_t>(playerCell);
    rival.fightIndex = static_cast<std::int16_t>(rivalCell);
    if (playerCell >= 0 && rivalCell >= 0) {
        FightGrid::Cell& a = fightGrid.cells[static_cast<std::size_t>(playerCell)];
        FightGrid::Cell& b = fightGrid.cells[static_cast<std::size_t>(rivalCell)];
        PersoSystem* system = persos;
        // The callbacks capture the system and the slot number, not the Perso. They re-index the
        // table every time they run.
        a.nodeUpdate = [system, playerSlot] { system->syncPose(system->persos[static_cast<std::size_t>(playerSlot)]); };
        b.nodeUpdate = [system, opponentSlot] {
            system->syncPose(system->persos[static_cast<std::size_t>(opponentSlot)]);
        };
        // Each cell names the other's cell, so the grid can pair the two fighters' boxes.
        a.partner = static_cast<std::uint16_t>(rivalCell);
        b.partner = static_cast<std::uint16_t>(playerCell);
        // Adds fifteen boxes per fighter in kBoxParts order; the -1 entry stands for the root
        // node.
        for (const Perso* p : {&player, &rival}) {
            for (const std::int32_t part : kBoxParts) {
                const std::int32_t node = part < 0 ? p->rootNode : p->partNodes[static_cast<std::size_t>(part)];
                fightGrid.addBox(p->fightIndex, nodeOf(*p, node));
            }
        }
    }
    player.mode = kDuelMode;
    rival.mode = kDuelMode;
    persos->resetScript(playerSlot);
    persos->resetScript(opponentSlot);
    // The fight scene must be built after both fighters have modes and cells, because it fills the
    // fighter records for exactly these two slots.
    startFightScene(playerSlot, opponentSlot);
    setFightAnimationBank(rival.controlSlot, profileIndex);
}

// Fighter 0 is always the player and fighter 1 the opponent. Later code relies on this order, for
// example the replay, which advances only on fighter 1.
void Duel::startFightScene(std::int32_t playerSlot, std::int32_t opponentSlot) {
    if (persos == nullptr || !PersoSystem::validSlot(playerSlot) || !PersoSystem::validSlot(opponentSlot)) return;
    host->initializeHud();
    resetFighter(duelFighters[0]);
    resetFighter(duelFighters[1]);
    duelFighters[0].slot = playerSlot;
    duelFighters[1].slot = opponentSlot;
    Perso& player = persos->persos[static_cast<std::size_t>(playerSlot)];
    Perso& rival = persos->persos[static_cast<std::size_t>(opponentSlot)];
    // Only the player's walker gets the level filter and a level; the opponent's filter flag is
    // cleared.
    if (player.control != nullptr) {
        player.control->flags |= CharacterControl::kLevelFilter;
        // Statistics are 16-bit values: the product stays far inside the level's range.
        const float limit = std::clamp(statFloat(playerSlot, kStatLevel) * kLevelPerStat, 0.0f, 65535.0f);
        player.control->level = static_cast<std::uint16_t>(limit);
    }
    if (rival.control != nullptr) rival.control->flags &= ~CharacterControl::kLevelFilter;
    for (Fighter& f : duelFighters) {
        // Health is clamped to 16 bits. Strength is stat × 0.005 and armour is stat × 0.005 ×
        // 0.25, read for each fighter in turn.
        f.health = toHealth(stat(f.slot, kStatHealth));
        f.strength = statFloat(f.slot, kStatStrength) * kStatScale;
        f.armour = statFloat(f.slot, kStatArmour) * kStatScale * kArmourScale;
    }
    // Levels 0 and 1 add 0.5 and 0.25 to the player's armour only; other levels add nothing.
    if (level == 0) duelFighters[0].armour += 0.5f;
    if (level == 1) duelFighters[0].armour += 0.25f;

    // minimumSeparation becomes the larger root bounding-sphere radius: radii of 20 and 30 give
    // 30. It is 0 when neither root has a model node, and then no push happens.
    float separation = 0.0f;
    for (const Perso* p : {&player, &rival}) {
        const formats::Node* root = FightGrid::modelNodeOf(nodeOf(*p, p->rootNode));
        if (root != nullptr) separation = std::max(separation, root->boundingSphere().radius);
    }
    minimumSeparation = separation;

    for (std::size_t i = 0; i < duelFighters.size(); ++i) {
        const Perso& p = i == 0 ? player : rival;
        // Looked up once per duel by an exact match on duelWord's low 16 bits. A word with no move
        // yields the default CtlRef.
        for (std::size_t c = 0; c < kCodeMoveCount; ++c) {
            duelFighters[i].codeMoves[c] = findMoveByCombat(p, kCodeMoveWords[c], 0xFFFF);
        }
    }

    // Clears the freeze, finisher and recording. replayPasses of 2 means the replay ends the duel
    // when the third increment of duelFreeze exceeds 2.
    if (updater != nullptr) updater->duelFreeze = 0;
    finisherRunning = 0;
    finisherWinner = nullptr;
    finisherLoser = nullptr;
    motionSamples.clear();
    replayCursor = 0;
    replayPasses = 2;
    cameraMode = kCameraOrbit;
    orbitPeriod = 1;
    cameraHigh = fightFlag ? 1 : 0;
    orbitCounter = 0;
    // The orbit's own heights (inferred, not specified: the start names no others).
    updateOrbitCamera(false, 0.0f, -9.8425198f, -13.779528f);

    // The player always faces the opponent at the start. The opponent turns only if mayTurnFreely
    // allows it.
    player.heading = headingToward(player.position, rival.position);
    if (mayTurnFreely(duelFighters[1], duelFighters[0])) rotateTowardTarget(duelFighters[1], duelFighters[0], false);
    duelFighters[0].flags &= ~kAlwaysTurn;
    host->startDuelScene();
    // Switches input bindings to set 3 for the duel; every exit path restores set 0.
    if (updater != nullptr) updater->host.applyInputBindings(3);
    if (player.control != nullptr) player.control->resetControlSlot();
}

// ---- End --------------------------------------------------------------------------------

Result<vm::TagWorldResult> Duel::endTagFight(const vm::TagWorldCall&) {
    endFightScene(0);
    return vm::TagWorldResult{};
}

// The end-of-fight callback and the presentation run even without systems. With them, the player
// returns to mode 1, its walker restarts at the graph's first table, and any held object is
// detached.
void Duel::endFightScene(int) {
    if (endOfFight) endOfFight();
    host->presentation(kReturnToAdventure);
    if (persos == nullptr || updater == nullptr) return;
    if (Perso* player = persos->player()) {
        player->mode = 1;
        if (player->control != nullptr && player->control->file != nullptr) {
            player->control->startTable(player->control->file->firstTable());
        }
        if (player->heldObject >= 0) updater->host.detachObjectRecord(*player, 1);
    }
    // Detaches the shooting-mode controller from its character and restores the physics radius
    // scale to 1.
    updater->controller.perso = nullptr;
    if (updater->physics != nullptr) updater->physics->radiusScale = 1.0f;
    updater->host.dispatchObjectTick();
    updater->host.applyInputBindings(0);
}

// Reads both fighters before resetting their records at the end, so it must run while the fighters
// still hold the duel's slots.
void Duel::resetDuelCamera() {
    Perso* player = fighterPerso(0);
    Perso* rival = fighterPerso(1);
    if (updater != nullptr) updater->duelFreeze = 0;
    if (player != nullptr && player->control != nullptr) player->control->setHiddenArgument(true);
    for (Perso* p : {player, rival}) {
        if (p == nullptr) continue;
        if (p->control != nullptr) {
            p->control->level = 0;
            p->control->flags &= ~CharacterControl::kLevelFilter;
        }
        p->lookTarget = -1;
    }
    host->presentation(kReturnToAdventure);
    host->presentation(kResetSprites);
    // The player gets mode 0 when the opponent won the finisher, and mode 1 otherwise.
    if (player != nullptr) player->mode = finisherWinner == &duelFighters[1] ? 0 : 1;
    if (rival != nullptr) rival->mode = 0;
    if (player != nullptr && player->control != nullptr) player->control->flags |= CharacterControl::kTakesInput;
    if (bankReload) bankReload();
    resetFighter(duelFighters[0]);
    resetFighter(duelFighters[1]);
    finisherRunning = 0;
    finisherWinner = nullptr;
    finisherLoser = nullptr;
    if (updater != nullptr) updater->host.applyInputBindings(0);
    // The bank reload may have given the player a new walker: look it up again.
    if (persos != nullptr) {
        if (Perso* p = persos->player(); p != nullptr && p->control != nullptr) p->control->resetControlSlot();
    }
}

// Returns the player to input and drops the opponent's walker. It runs neither the end-of-fight
// callback nor the bank reload.
void Duel::abortForSceneReload() {
    if (updater != nullptr) updater->duelFreeze = 0;
    fightGrid.clearEntries();
    if (updater != nullptr) updater->host.applyInputBindings(0);
    Perso* player = persos != nullptr ? persos->player() : nullptr;
    if (player != nullptr && player->control != nullptr) player->control->resetControlSlot();
    host->presentation(kReturnToAdventure);
    host->presentation(kResetSprites);
    if (player != nullptr && player->control != nullptr) {
        player->control->setHiddenArgument(true);
        player->control->flags |= CharacterControl::kTakesInput;
    }
    resetFighter(duelFighters[0]);
    resetFighter(duelFighters[1]);
    releaseOpponentControl();
    opponent = -1;
    if (updater != nullptr) updater->targetSlot = -1;
}

// ---- The step ---------------------------------------------------------------------------

void Duel::updateDuelAI(Perso& perso) {
    // Called per character step. Only the two fighters pass the checks, and nothing happens on a
    // zero step time or with no opponent.
    if (persos == nullptr || updater == nullptr || stepTime() == 0.0f || opponent == -1) return;
    const std::int32_t slot = persos->slotOf(perso);
    if (slot < 0) return;
    const bool isPlayer = slot == duelFighters[0].slot;
    if (!isPlayer && slot != duelFighters[1].slot) return;
    Fighter& fighter = duelFighters[isPlayer ? 0 : 1];
    // The animation frames are captured before updateControl runs for this step.
    initDuelCharacter(fighter);
    // During a freeze neither the AI nor the walker advances, so the replayed samples alone move
    // the fighters. AI state is updated only for the opponent while bit 0 of aiDisabled is clear.
    if (updater->duelFreeze == 0) {
        if (!isPlayer && (aiDisabled & 1) == 0) updateFightAiState(perso.controlSlot);
        updater->updateControl(perso, kWalkerError);
    }
    updateDuelCharacter(fighter);
    // The replay's last pass may have ended the duel and taken the opponent's walker.
    if (perso.controlSlot != -1 && updater->physics != nullptr) updater->physics->applyCharacterPhysics(perso);
    // Moves the opponent's static body to its new position so that collisions use it.
    if (!isPlayer) persos->bodies.setPosition(perso.staticBodyIndex, perso.position);
}

void Duel::initDuelCharacter(Fighter& fighter) {
    const Perso* perso = fighterPerso(fighter);
    if (perso != nullptr && perso->animation != nullptr) {
        fighter.frameFrom = perso->animation->previousFrame;
        fighter.frameTo = perso->animation->frame;
    } else {
        fighter.frameFrom = 0.0f;
        fighter.frameTo = 0.0f;
    }
    // Health is copied to the statistics on every step unless healthWriteDeferred is set.
    if (fighter.healthWriteDeferred == 0) writeHealth(fighter);
}

// Clears every object of the cell, then adds one node per set bit in kStrikingParts order. Parts
// 0x22 add body part 14, then part 5.
void Duel::rebuildCellContents(Fighter& fighter, std::uint16_t parts) {
    const Perso* perso = fighterPerso(fighter);
    if (perso == nullptr || perso->fightIndex < 0 || static_cast<std::size_t>(perso->fightIndex) >= fightGrid.cells.size())
        return;
    fightGrid.cells[static_cast<std::size_t>(perso->fightIndex)].objects.fill(ObjectRef{});
    for (const StrikingPart& limb : kStrikingParts) {
        if ((parts & limb.bit) == 0) continue;
        fightGrid.addObject(perso->fightIndex, nodeOf(*perso, perso->partNodes[limb.part]));
    }
}

void Duel::updateDuelCharacter(Fighter& fighter) {
    if (stepTime() == 0.0f || updater == nullptr) return;
    const bool isOpponent = &fighter == &duelFighters[1];
    if (updater->duelFreeze != 0) {
        // Written so that fewer than two samples end the pass too: the count minus two
        // would wrap around and the replay would never end.
        if (isOpponent && replayCursor + 2 >= motionSamples.size()) {
            host->presentation(kResetSprites);
            ++updater->duelFreeze;
            replayCursor = 0;
            if (updater->duelFreeze > replayPasses) {
                host->setScreenFadeMode(0);
                startPersoDuel(-1, 1);
            }
        } else {
            applyMotionSample(fighter);
        }
        return;
    }
    Perso* perso = fighterPerso(fighter);
    Fighter& rival = other(fighter);
    // Shifts the step frame: stepFramePrevious keeps the last step's frame, and stepFrame takes
    // this step's start frame.
    fighter.stepFramePrevious = fighter.stepFrame;
    fighter.stepFrame = fighter.frameFrom;
    const formats::CtlRef current =
        perso != nullptr && perso->control != nullptr ? perso->control->current : formats::CtlRef{};
    // A resolved move is kept only while the walker stays on that move.
    if (current != fighter.resolvedMove) fighter.resolvedMove = {};
    if (current != fighter.currentMove) {
        fighter.previousMove = fighter.currentMove;
        fighter.previousMoveCopy = fighter.currentMove;
        fighter.currentMove = current;
    }
    const formats::CtlMove* move = moveOf(fighter, current);
    // Only a move flagged striking contributes limbs; any other move leaves the cell with no
    // objects.
    rebuildCellContents(fighter,
                        move != nullptr && (move->flagsByte() & formats::kCtlMoveStriking) != 0 ? move->strikingParts : 0);
    const formats::CtlFile* file = perso != nullptr ? graphOf(*perso) : nullptr;
    // Table flag 0x2 sets kNoTurnTable, which blocks both turning and separation.
    const bool tableNoTurn = move != nullptr && file != nullptr &&
                             (file->tables[static_cast<std::size_t>(current.table)].flags & 0x2u) != 0;
    fighter.flags = tableNoTurn ? fighter.flags | kNoTurnTable : fighter.flags & ~kNoTurnTable;
    if (perso != nullptr) {
        // Reads previousState before it is refreshed below, so the look target follows the state
        // of two steps earlier.
        const std::int32_t s = fighter.previousState;
        perso->lookTarget = s == 1 || s == 2 || s == 8 || s == 13 ? rival.slot : -1;
    }
    fighter.previousState = fighter.state;
    const std::uint32_t word = move != nullptr ? move->duelWord : 0u;
    // duelWord packs state, wordByte1, fall frame and move flags from low byte to high. For
    // example, 0x20030107 gives state 7, byte 1 = 1, fall frame 3 and flags 0x20.
    fighter.state = static_cast<std::int32_t>(word & 0xFF);
    fighter.wordByte1 = static_cast<std::int32_t>((word >> 8) & 0xFF);
    fighter.fallFrame = static_cast<float>((word >> 16) & 0xFF);
    fighter.moveFlags = static_cast<std::int32_t>(word >> 24);

    // While a finisher runs, the loser's step hides both walkers' argument. When the loser reaches
    // state 6 or 7, the freeze starts at 1 and the next steps replay.
    if (finisherRunning != 0 && finisherLoser == &fighter) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (Perso* p = fighterPerso(i); p != nullptr && p->control != nullptr) p->control->setHiddenArgument(true);
        }
        if ((fighter.state == 6 || fighter.state == 7) && updater->duelFreeze == 0) {
            host->presentation(kResetSprites);
            ++updater->duelFreeze;
            host->setScreenFadeMode(1);
        }
    }

    switch (fighter.state) {
        case 13:
            // State 13 jumps to the code-18 move when the fighters are farther apart than
            // kFarForCode18. State 19 jumps to the code-20 move when they are within
            // kNearForCode20. Both start at frame 1.
            if (computeGlobalDistance() > kFarForCode18) setBank(fighter, fighter.codeMoves[kCode18], 1.0f);
            break;
        case 19:
            if (computeGlobalDistance() <= kNearForCode20) setBank(fighter, fighter.codeMoves[kCode20], 1.0f);
            break;
        case 17:
            // Holding sets both sides' flags and returns early, so the state-21 restart below is
            // skipped.
            fighter.flags |= kHolding;
            rival.flags |= kHeld;
            return;
        default:
            // Any other state releases a hold this fighter had made, clearing the rival's held
            // flag as well.
            if ((fighter.flags & kHolding) != 0) {
                fighter.flags &= ~kHolding;
                rival.flags &= ~kHeld;
            }
            break;
    }
    // Entering state 21 straight from state 12 restarts at the first move with the current move's
    // short id, keeping the current frame.
    if (fighter.state == 21 && fighter.previousState == 12 && move != nullptr && perso != nullptr &&
        perso->control != nullptr) {
        const formats::CtlRef first = findMoveById(*perso, move->id);
        if (first.valid()) perso->control->setMove(first, fighter.frameTo, false);
    }
}

// Returns false during a freeze, so nothing is resolved or recorded while replaying. When the grid
// found no contact, the override may force one before melee is resolved, player side first.
bool Duel::afterCharacters() {
    if (updater != nullptr && updater->duelFreeze != 0) return false;
    if (contactOverride && fightGrid.contactCount == 0 && contactOverride()) fightGrid.contactCount = 1;
    resolveMeleeCombat(duelFighters[0], duelFighters[1]);
    resolveMeleeCombat(duelFighters[1], duelFighters[0]);
    for (std::size_t i = 0; i < 2; ++i) {
        Fighter& f = duelFighters[i];
        if (mayTurnFreely(f, other(f))) rotateTowardTarget(f, other(f), false);
    }
    recordMotionSample();
    return true;
}

// ---- Record and replay ------------------------------------------------------------------

void Duel::recordMotionSample() {
    const Perso* player = fighterPerso(0);
    const Perso* rival = fighterPerso(1);
    if (player == nullptr || rival == nullptr) return;
    // At capacity the oldest sample is erased from the front, keeping only the last
    // kMaxMotionSamples steps.
    if (motionSamples.size() >= kMaxMotionSamples) motionSamples.erase(motionSamples.begin());
    MotionSample s;
    s.playerPosition = player->position;
    s.opponentPosition = rival->position;
    s.playerAngles = {player->pitch, player->heading, player->roll};
    s.opponentAngles = {rival->pitch, rival->heading, rival->roll};
    s.playerMove = duelFighters[0].currentMove;
    s.opponentMove = duelFighters[1].currentMove;
    s.playerFrame = duelFighters[0].stepFrame;
    s.opponentFrame = duelFighters[1].stepFrame;
    s.stepTime = stepTime();
    motionSamples.push_back(s);
}

// Both fighters read the sample at the cursor, but only the opponent's call advances it. At cursor
// 0 the sprites reset and the cursor also steps once more, so a pass skips one sample.
void Duel::applyMotionSample(Fighter& fighter) {
    if (replayCursor >= motionSamples.size()) return;
    const bool isPlayer = &fighter == &duelFighters[0];
    const MotionSample& s = motionSamples[static_cast<std::size_t>(replayCursor)];
    if (Perso* perso = fighterPerso(fighter)) {
        const Vec3& position = isPlayer ? s.playerPosition : s.opponentPosition;
        const Vec3& angles = isPlayer ? s.playerAngles : s.opponentAngles;
        // offsetNode receives the difference between the sample and the current position, so the
        // node moves by the same amount as the character.
        const Vec3 delta{position[0] - perso->position[0], position[1] - perso->position[1],
                         position[2] - perso->position[2]};
        perso->position = position;
        if (persos != nullptr) persos->offsetNode(fighter.slot, delta);
        perso->pitch = angles[0];
        perso->heading = angles[1];
        perso->roll = angles[2];
        const formats::CtlRef move = isPlayer ? s.playerMove : s.opponentMove;
        if (perso->control != nullptr && move.valid()) {
            perso->control->setMove(move, isPlayer ? s.playerFrame : s.opponentFrame, false);
            // The frame the step is replayed from: the one the previous sample stood at
            // (inferred, not specified: taken as the walker's previous frame).
            const MotionSample* before =
                replayCursor > 0 ? &motionSamples[static_cast<std::size_t>(replayCursor - 1)] : nullptr;
            perso->control->previousFrame =
                before == nullptr ? 0.0f : (isPlayer ? before->playerFrame : before->opponentFrame);
        }
    }
    if (replayCursor == 0) {
        host->presentation(kResetSprites);
        ++replayCursor;
    }
    if (!isPlayer) ++replayCursor;
}

// ---- Separation -------------------------------------------------------------------------

void Duel::separateOverlappingPersos(Perso& perso) {
    // Acts only for a fighter of a running duel, and skips states 11 and 12 and no-turn tables.
    if (persos == nullptr || updater == nullptr || opponent == -1) return;
    const std::int32_t slot = persos->slotOf(perso);
    if (slot < 0 || (slot != duelFighters[0].slot && slot != duelFighters[1].slot)) return;
    const bool isPlayer = slot == duelFighters[0].slot;
    const Fighter& fighter = duelFighters[isPlayer ? 0 : 1];
    if (fighter.state == 11 || fighter.state == 12 || (fighter.flags & kNoTurnTable) != 0) return;
    const Perso* rival = fighterPerso(duelFighters[isPlayer ? 1 : 0]);
    if (rival == nullptr) return;
    const float d = computeGlobalDistance();
    const float m = minimumSeparation;
    // Writing !(d < m) also returns when the distance is NaN.
    if (!(d < m) || updater->physics == nullptr) return;
    // Each fighter is pushed away from the other, by what it lacks of the separation: the
    // first one moved leaves them exactly m apart. Fighters at one point have no line
    // between them; they part along the X axis (inferred, not specified).
    Vec3 push{};
    if (d > 0.0f) {
        // With m = 30 and d = 20 the scale is 0.5. An offset of (20, 0, 0) gives a push of (10, 0,
        // 0), leaving the fighters 30 apart.
        const float scale = (m - d) / d;
        for (std::size_t i = 0; i < 3; ++i) push[i] = (perso.position[i] - rival->position[i]) * scale;
    } else {
        push = {isPlayer ? m : -m, 0.0f, 0.0f};
    }
    Vec3 resolved{};
    updater->physics->resolveCharacterCollision(perso, push, resolved, 1, 1, nullptr);
}

}  // namespace velmora::game
