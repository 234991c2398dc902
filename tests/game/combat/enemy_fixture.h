#pragma once

// In-memory fights for the enemy behaviour: a shooter over the character slots of a tag
// rig, a navigation map, one ANI class built in memory and a draw recorder that answers
// the shooter's draws by call site.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/ani.h"
#include "formats/anim_bank.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_updater.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/crowd/passer_system.h"
#include "game/script/character_stat_table.h"
#include "tests/game/combat/nav_map_fixtures.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/game/script/tag_characters_fixture.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game::testing {

// Keeps the zones and bars the enemies ask the character host for.
struct ZoneHost : testfix::RecordingCharacterHost {
    std::vector<std::array<int, 2>> zones;  // zone, slot
    int bars = 0;
    void addZoneToSceneForPerso(int zone, int slot) override { zones.push_back({zone, slot}); }
    void drawHudBarAt(int, int, int, int) override { ++bars; }
};

// A bank of `frames` frames on track 0 (the model's root) moving `step` per frame.
inline formats::AnimBank walkBank(std::uint32_t frames, const std::array<float, 3>& step = {}) {
    formats::AnimBank bank;
    bank.frameCount = frames;
    formats::AnimTrack track;
    track.id = 0;
    track.name = "root";
    track.translationKeys.assign(frames + 1, step);
    track.rotationKeys.assign(frames + 1, {1.0f, 0.0f, 0.0f, 0.0f});
    bank.tracks.push_back(std::move(track));
    return bank;
}

inline formats::AniAnimation aniAnimation(std::uint32_t kind, std::uint32_t id, std::uint32_t frames = 20,
                                          const std::array<float, 3>& step = {}) {
    formats::AniAnimation a;
    a.kind = kind;
    a.id = id;
    a.hasBank = true;
    a.bank = walkBank(frames, step);
    a.name = "k" + std::to_string(kind) + "i" + std::to_string(id);
    return a;
}

struct EnemyFixture {
    static constexpr std::int32_t kPlayer = 0;
    static constexpr std::int32_t kEnemy = 3;

    testfix::TagCharactersRig rig;
    ZoneHost host;
    CharacterUpdater updater{rig.persos, host};
    NavMap navMap;
    PasserSystem passers{rig.files, rig.persoModels, rig.persos.bodies};
    RecordingShooter shooter{rig.persos, updater, rig.characters, rig.slots, navMap, passers, rig.objects};
    std::vector<Character> characters;
    formats::AniClass cls;
    std::shared_ptr<const formats::ThreeDoModel> model =
            testkit::makeSharedModel({{"root", -1}, {"Epauleg", 0}, {"Maing", 0}});
    // Answers by call site; every draw made is recorded in order.
    std::map<std::uint32_t, int> answers;
    std::vector<std::uint32_t> draws;

    EnemyFixture() {
        shooter.characters = &characters;
        shooter.active = true;
        // The crowd answers its draw with 0, the first animation of the kind: the crowd's
        // draw is not the shooter's to test.
        passers.randomOverride = [](unsigned) { return 0; };
        shooter.random.override = [this](std::uint32_t site) {
            draws.push_back(site);
            const auto it = answers.find(site);
            return it == answers.end() ? 0 : it->second;
        };
        rig.area(0, testfix::TagCharactersRig::kArea);
        character(kPlayer, 100);
        character(kEnemy, 103);
        rig.persos.playerSlot = kPlayer;
        CombatSlot& player = slot(kPlayer);
        player.health = 100;
        player.layer = 0;
        CombatSlot& enemy = slot(kEnemy);
        enemy.bankClass = &cls;
        enemy.target = kPlayer;
        enemy.layer = 0;
        enemy.health = 100;
        enemy.sightRange = 2000.0f;
        enemy.sightCosine = 0.5f;
        enemy.closeRange = 200.0f;
        enemy.chaseRange = 3000.0f;
        enemy.idleCount = 10;
        enemy.requestedAction = -1;
    }

    // A character with the rig's record (for its statistics), this fixture's model and an
    // animation player, in shooting mode.
    Perso& character(std::int32_t slotIndex, std::int16_t id) {
        rig.character(slotIndex, id);
        Perso& p = rig.perso(slotIndex);
        p.animation.reset();
        p.model = model;
        p.animation = std::make_unique<AnimationState>(*model);
        p.mode = Shooter::kModeShooting;
        return p;
    }

    Perso& perso(std::int32_t s) { return rig.perso(s); }

    // The enemy on the second of two door cells, between another character on the door
    // cell west of it and a third on an open tile east: the scene where a character might
    // take or give back a tile that is not its own.
    static constexpr std::int32_t kBesideEast = 4;
    static constexpr std::int32_t kBesideInDoor = 5;
    void placeBetweenTwoOthersOnADoor() {
        std::vector<std::string> art(20, std::string(20, '.'));
        art[5][4] = 'D';
        art[5][5] = 'D';
        art[5][6] = '4';
        loadMap(art);
        character(kBesideEast, 104);
        character(kBesideInDoor, 105);
        place(kBesideInDoor, 4, 5);
        place(kBesideEast, 6, 5);
        place(kEnemy, 5, 5);
    }

    CombatSlot& slot(std::int32_t s) { return shooter.slots[static_cast<std::size_t>(s)]; }

    // Writes a statistic straight into the character's record: scalar statistics at their
    // place, 21 and 22 under the key `entry`.
    void setStat(std::int32_t s, int stat, int value, int entry = 0) {
        const std::span<std::uint8_t> record = rig.persos.ficheBytes(rig.slots.characterIds[static_cast<std::size_t>(s)]);
        const auto put16 = [&](std::size_t at, int v) {
            record[at] = static_cast<std::uint8_t>(v & 0xFF);
            record[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        };
        if (stat == 21 || stat == 22) {
            // Four keys at 226, the values of 21 at 234 and of 22 at 242.
            std::size_t k = 0;
            for (; k < 4; ++k) {
                const int key = static_cast<std::int16_t>(record[226 + 2 * k] | record[227 + 2 * k] << 8);
                if (key == entry || key == 0) break;
            }
            if (k == 4) return;
            put16(226 + 2 * k, entry);
            put16((stat == 21 ? 234 : 242) + 2 * k, value);
            return;
        }
        const ScalarStat* row = findScalarStat(stat);
        if (row == nullptr) return;
        put16(row->offset, value);
        if (row->kind == StatKind::Word32) put16(row->offset + 2u, value >> 16);
    }

    void addAnimation(std::uint32_t kind, std::uint32_t id, std::uint32_t frames = 20,
                      const std::array<float, 3>& step = {}) {
        cls.animations.push_back(aniAnimation(kind, id, frames, step));
    }

    // The kind of the enemy's current animation; -1 none.
    int currentKind() const {
        const formats::AniAnimation* a = shooter.slots[kEnemy].moveAnimation;
        return a == nullptr ? -1 : static_cast<int>(a->kind);
    }

    // A navigation map of one open layer (or the rows given) of `side` x `side` tiles.
    bool loadMap(std::vector<std::string> art = {}, int side = 20) {
        return navMap.load(makeMap({makeLayer(side, side, 1, std::move(art))}), 1).ok();
    }

    // Stands the enemy on tile (column, row) of layer 0, at the tile's centre.
    void place(std::int32_t s, std::int32_t column, std::int32_t row, float heading = 0.0f) {
        CombatSlot& c = slot(s);
        c.layer = 0;
        c.tileX = column;
        c.tileZ = row;
        float centre[2];
        navMap.tileCenter(0, column, row, centre);
        Perso& p = perso(s);
        p.position = {centre[0], 0.0f, centre[1]};
        p.heading = heading;
        // As the character's entry into the fight does: the tile is held with its type kept.
        c.tileType = static_cast<std::int8_t>(navMap.tileType(0, column, row));
        shooter.enterTile(p, s);
    }

    bool drew(std::uint32_t site) const {
        for (std::uint32_t d : draws) {
            if (d == site) return true;
        }
        return false;
    }
};

}  // namespace velmora::game::testing
