#pragma once

#include <cstdint>

#include "game/script/scenario_engine.h"

namespace velmora::game {

class CharacterHost;
class PersoSystem;
struct CharacterGlobals;

// The scenario engine's host as the frame loop gives it: the answers about the player come
// from the character system, the player's action goes to the character bank move, and
// everything else is passed on to the session's host.
class PersoScenarioHost : public ScenarioEngine::Host {
public:
    // Set by the frame loop every frame from its own host.
    bool demo = false;
    // The session's host; may be null, and then the forwarded operations do nothing.
    ScenarioEngine::Host* wrapped = nullptr;
    PersoSystem& persos;
    CharacterHost& characterHost;
    CharacterGlobals& globals;

    PersoScenarioHost(ScenarioEngine::Host* wrapped, PersoSystem& persos, CharacterHost& characterHost,
                      CharacterGlobals& globals)
        : wrapped(wrapped), persos(persos), characterHost(characterHost), globals(globals) {}

    bool demoMode() override { return demo; }
    bool playerHoldsObject() override;
    bool playerShooting() override;
    bool playerCombatComplete() override;
    void triggerPersoAction() override;
    void startScreenFlash(std::uint32_t colour, int duration) override;
    void seedScenarioStart() override;
    void loadScenarioStart() override;
    void endDialogue() override;
    void loadDialogue(int dialogue) override;
    void swapActiveScene() override;
    void freeScenarioData() override;
    void loadPersoAnimBank() override;
    bool loadScenarioFromSave(int slot) override;
};

}  // namespace velmora::game
