/*
 * Builds an in-memory fight graph and a two-fighter duel for the combat tests. fightGraph fills
 * one table with ten moves in the order FightMoves names them: an idle start move, a striking
 * attack with damage 10, a hit window from frame 3 to 6 and reactions 20 and 21, four moves
 * carrying duel words 3, 4, 5 and 9, and a throw with its thrown reaction. DuelFixture gives slots
 * 0 and 1 one shared model, duel mode and control on that graph, binds the duel to the fixture's
 * system and updater, and fills each fighter's health and code moves. Each fixture builds its own
 * graph, so a test may edit moves freely.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ctl.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/combat/duel.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game::testfix {

// A fight move graph, one table, in memory; the moves by position.
struct FightMoves {
    // Positions in the table's move list, in the order fightGraph lists them; kCount is that
    // list's size, 10.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kAttack = 1;
    static constexpr std::int32_t kReactionA = 2;  // id 20: the attack's first reaction
    static constexpr std::int32_t kReactionB = 3;  // id 21: its second
    static constexpr std::int32_t kCode3 = 4;
    static constexpr std::int32_t kCode4 = 5;
    static constexpr std::int32_t kCode5 = 6;
    static constexpr std::int32_t kCode9 = 7;
    static constexpr std::int32_t kThrow = 8;   // id 40, thrown from the attack in state 10
    static constexpr std::int32_t kThrown = 9;  // id 41
    static constexpr std::int32_t kCount = 10;
};

// Each move starts with both reaction ids at -1, meaning none; fightGraph sets reactions only on
// the attack and the throw.
inline formats::CtlMove fightMove(std::uint32_t id, std::uint32_t duelWord) {
    formats::CtlMove m;
    m.id = id;
    m.name = "M" + std::to_string(id);  // a named move without a bank: an empty clip
    m.duelWord = duelWord;
    m.reactionIds = {-1, -1};
    return m;
}

inline std::shared_ptr<formats::CtlFile> fightGraph() {
    auto file = std::make_shared<formats::CtlFile>();
    formats::CtlTable table;
    table.id = 700;
    table.flags = 1;
    table.moves = {fightMove(1, 0),  fightMove(10, 0), fightMove(20, 0), fightMove(21, 0), fightMove(30, 3),
                   fightMove(31, 4), fightMove(32, 5), fightMove(33, 9), fightMove(40, 0), fightMove(41, 0)};
    // Position 0, the idle move, is flagged as the table's start move.
    table.moves[0].flags |= formats::kCtlMoveStart;
    formats::CtlMove& attack = table.moves[FightMoves::kAttack];
    attack.moveWords[0] = formats::kCtlMoveStriking;
    attack.damage = 10;
    attack.reactionIds = {20, 21};
    // The hit tests step the attacker from frame 3 to 4, inside this window of frames 3 to 6.
    attack.hitWindowStart = 3.0f;
    attack.hitWindowEnd = 6.0f;
    attack.strikingParts = 0x1;
    table.moves[FightMoves::kThrow].reactionIds = {41, -1};
    table.moves[FightMoves::kThrow].damage = 30;
    // The throw test expects the thrower to land 20 along Z from the thrown fighter: from x 5, z
    // 40 to x 5, z 60.
    table.moves[FightMoves::kThrow].throwOffset = {0.0f, 0.0f, 20.0f};
    file->tables.push_back(std::move(table));
    return file;
}

// Two fighters, the player in slot 0 and the opponent in slot 1, each with a walker on the
// fight graph, a duel bound to them and its fight started by hand (no statistics).
struct DuelFixture : PersoSystemFixture {
    CharacterHost host;
    CharacterUpdater updater{system, host};
    std::shared_ptr<formats::ThreeDoModel> model = modelWithTracks({10});
    std::shared_ptr<formats::CtlFile> fightFile = fightGraph();
    Duel duel;

    DuelFixture() {
        for (std::int32_t s = 0; s < 2; ++s) {
            Perso& p = loaded(s, kPersoAttached);
            p.animation = std::make_unique<AnimationState>(*model);
            p.mode = Duel::kDuelMode;
        }
        system.playerSlot = 0;
        // Slot 0 is started as the player's control and slot 1 not, both on the same graph.
        updater.startControl(0, fightFile, true);
        updater.startControl(1, fightFile, false);
        // The fighters start 40 apart along Z.
        slot(0).position = {0.0f, 0.0f, 0.0f};
        slot(1).position = {0.0f, 0.0f, 40.0f};
        duel.persos = &system;
        duel.updater = &updater;
        duel.opponent = 1;
        duel.duelFighters[0].slot = 0;
        duel.duelFighters[1].slot = 1;
        for (Duel::Fighter& f : duel.duelFighters) {
            f.health = 100;
            for (std::size_t c = 0; c < Duel::kCodeMoveCount; ++c) {
                // Runs after startControl, so each slot already has the fight graph when its code
                // moves are looked up by the words in kCodeMoveWords.
                f.codeMoves[c] = Duel::findMoveByCombat(slot(f.slot), Duel::kCodeMoveWords[c], 0xFFFF);
            }
        }
    }

    // Table 0 is the graph's only table, so a move's position is enough to name it.
    static formats::CtlRef ref(std::int32_t move) { return {0, move}; }
    formats::CtlMove& move(std::int32_t m) { return fightFile->tables[0].moves[static_cast<std::size_t>(m)]; }
    Duel::Fighter& player() { return duel.duelFighters[0]; }
    Duel::Fighter& opponent() { return duel.duelFighters[1]; }
    // The move the slot's control plays now; tests use it to see which reaction or code move a hit
    // started.
    formats::CtlRef playing(std::int32_t s) { return slot(s).control->current; }
};

}  // namespace velmora::game::testfix
