#include "game/characters/perso_system.h"

namespace velmora::game {

// The scene-record side of the character slots waits for the scene slots: until they are
// built there are no loaded records, so only the active character's record is found and
// no spawn is placed.

const formats::ScenePerso* PersoSystem::findFicheConst(std::int16_t id) const {
    if (id == -1 || id == static_cast<std::int16_t>(scenario.activePersoId())) {
        activeFiche = formats::decodePersoFields(scenario.activePersoRecord());
        return &activeFiche;
    }
    return nullptr;
}

std::int16_t PersoSystem::characterIdOf(std::int32_t) const { return -1; }

void PersoSystem::instantiate(std::uint32_t, std::int32_t, bool) {}

void PersoSystem::instantiateSlot(std::int32_t, std::uint32_t) {}

void PersoSystem::unloadScene(std::uint32_t, std::int32_t, bool) {}

void PersoSystem::instantiateSpawns(std::uint32_t, std::vector<formats::SceneSpawn>&) {}

void PersoSystem::unloadSpawns(const std::vector<formats::SceneSpawn>&) {}

}  // namespace velmora::game
