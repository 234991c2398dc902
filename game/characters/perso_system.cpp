#include "game/characters/perso_system.h"

#include <algorithm>
#include <cstddef>

#include "core/rotation.h"
#include "game/script/scene_polygon_grid.h"

namespace velmora::game {

namespace {

std::string slotText(std::int32_t slot) { return std::to_string(slot); }

}  // namespace

PersoSystem::PersoSystem(SceneGraph& graphIn, SceneSlots& slotsIn, formats::ScenarioState& scenarioIn,
                         PersoModelSource& modelsIn)
    : bodies(320, 8), graph(graphIn), slots(slotsIn), scenario(scenarioIn), models(modelsIn) {}

std::int32_t PersoSystem::slotOf(const Perso& perso) const {
    const Perso* first = persos.data();
    if (&perso < first || &perso >= first + persos.size()) return -1;
    return static_cast<std::int32_t>(&perso - first);
}

Perso* PersoSystem::player() { return validSlot(playerSlot) ? &persos[static_cast<std::size_t>(playerSlot)] : nullptr; }

// ---- Queries ---------------------------------------------------------------------------

std::int32_t PersoSystem::findByHandle(std::int32_t entry, std::int32_t node) const {
    for (std::size_t i = 0; i < persos.size(); ++i) {
        const Perso& p = persos[i];
        if (p.state != kPersoFree && p.entry == entry && p.rootNode == node) return static_cast<std::int32_t>(i);
    }
    return -1;
}

formats::ScenePerso* PersoSystem::findFiche(std::int16_t id) {
    return const_cast<formats::ScenePerso*>(findFicheConst(id));
}

std::span<std::uint8_t> PersoSystem::ficheBytes(std::int16_t id) {
    if (id == -1 || id == static_cast<std::int16_t>(scenario.activePersoId())) return scenario.activePersoRecordMutable();
    formats::ScenePerso* record = findFiche(id);
    if (record == nullptr) return {};
    return std::span<std::uint8_t>(record->raw);
}

std::int32_t PersoSystem::addRenderMesh() const {
    for (std::int32_t candidate = 0;; ++candidate) {
        const bool taken = std::any_of(persos.begin(), persos.end(), [candidate](const Perso& p) {
            return p.state != kPersoFree && p.renderIndex == candidate;
        });
        if (!taken) return candidate;
    }
}

// ---- Placement -------------------------------------------------------------------------

void PersoSystem::rebuildOrientation(Perso& perso) const {
    perso.orientation = orientationMatrix(perso.pitch, perso.heading, perso.roll);
}

void PersoSystem::clearMotion(Perso& perso) const {
    perso.pitch = 0.0f;
    perso.velocity = {0.0f, 0.0f, 0.0f};
    perso.airState = 0;
    perso.fallDistance = 0.0f;
    perso.maxDrop = 0.0f;
}

void PersoSystem::setPosition(std::int32_t slot, const std::array<float, 3>& position, float heading) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    perso.previousPosition = position;
    perso.position = position;
    perso.lastFloorHeight = kNoHeight;
    perso.heading = heading;
    if (perso.rootNode != -1) setRootWorldPosition(perso, position);
    if (slot != playerSlot) {
        bodies.setPosition(perso.staticBodyIndex, position);
    } else {
        clearMotion(perso);
    }
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::placeAtPosition(std::int32_t slot, const std::array<float, 3>& position, float heading) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    const std::array<float, 3> stored{position[0], position[1] - perso.sphereMaxY, position[2]};
    if (perso.rootNode != -1) {
        const std::array<float, 3> node = nodePosition(slot);
        setRootWorldPosition(perso, {stored[0] + (node[0] - perso.position[0]), stored[1] + (node[1] - perso.position[1]),
                                     stored[2] + (node[2] - perso.position[2])});
    }
    perso.previousPosition = stored;
    perso.position = stored;
    perso.lastFloorHeight = kNoHeight;
    perso.heading = heading;
    if (slot != playerSlot) {
        bodies.setPosition(perso.staticBodyIndex, stored);
    } else {
        clearMotion(perso);
    }
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::resetMovement(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    const std::array<float, 3> node = nodePosition(slot);
    perso.position = node;
    perso.previousPosition = node;
    perso.lastFloorHeight = kNoHeight;
    clearMotion(perso);
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::setSpeechPose(std::int32_t slot, std::shared_ptr<const formats::AnimBank> bank) {
    if (bank == nullptr && speechBank != nullptr && validSlot(speechSlot)) {
        // The last mouth shape stays on the speaker when speech ends.
        Perso& speaker = persos[static_cast<std::size_t>(speechSlot)];
        if (speaker.animation != nullptr) speaker.animation->pose.applyFrame(*speechBank, 1.0f);
    }
    speechSlot = bank != nullptr ? slot : -1;
    speechBank = std::move(bank);
}

// ---- Life cycle ------------------------------------------------------------------------

bool PersoSystem::attach(std::int32_t slot) {
    if (!validSlot(slot)) return false;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.rootNode == -1) return false;
    if (perso.bodyIndex == -1 && perso.staticBodyIndex == -1) {
        perso.staticBodyIndex = static_cast<std::int16_t>(bodies.addStatic(slot + 1, perso.position));
    }
    std::int32_t wanted = perso.targetEntry != -1 ? perso.targetEntry : headEntry();
    if (wanted != perso.entry) {
        errors.push_back("Perso: " + slotText(slot) + ": target scene is not its model's");
        wanted = perso.entry;
    }
    // Awaiting the scene graph: the root leaves its model scene for the entry's scene 0.
    perso.targetEntry = wanted;
    perso.state = kPersoAttached;
    return true;
}

void PersoSystem::detachFromScene(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.rootNode == -1) return;
    if (perso.staticBodyIndex != -1) {
        bodies.remove(slot + 1);
        perso.staticBodyIndex = -1;
    }
    // Awaiting the scene graph: the root goes back among the roots of its model scene.
    perso.state = kPersoLoaded;
}

void PersoSystem::unload(std::int32_t slot) {
    if (!validSlot(slot)) return;
    if (slot == playerSlot) activate(-1);
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.staticBodyIndex != -1) bodies.remove(slot + 1);
    // Awaiting the scene graph: a root in an entry goes back among its model scene's roots.
    perso = Perso{};
}

void PersoSystem::activate(std::int32_t slot) {
    if (Perso* former = player()) {
        setRootSubtreeFlags(*former, kNodeNonPlayer, true);
        if (zoneGrid != nullptr) zoneGrid->resetCulling(former->zoneOwner);
        former->zoneOwner = -1;
        former->controlSlot = -1;
        former->control.reset();
        former->controlHost.reset();
        bodies.removeObject(former->bodyIndex);
        former->bodyIndex = -1;
        former->renderIndex = -1;
        former->mode = 0;
        stopScriptObject(*former);
        playerSlot = -1;
    }
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.state == kPersoFree) return;
    if (zoneGrid != nullptr) {
        std::int16_t row = -1;
        perso.zoneOwner = zoneGrid->registerOwner(static_cast<std::uint32_t>(slot + 1), row) ? row : -1;
    }
    if (perso.staticBodyIndex != -1) {
        bodies.remove(slot + 1);
        perso.staticBodyIndex = -1;
    }
    perso.bodyIndex = static_cast<std::int16_t>(bodies.addObject(slot + 1));
    perso.renderIndex = static_cast<std::int16_t>(addRenderMesh());
    perso.mode = 1;
    playerSlot = slot;
    stopScriptObject(perso);
    setRootSubtreeFlags(perso, kNodeNonPlayer, false);
}

void PersoSystem::entryFreed(std::int32_t entry) {
    for (std::size_t i = 0; i < persos.size(); ++i) {
        Perso& perso = persos[i];
        if (entry == 0 || entry == 1) perso.nodeCache[static_cast<std::size_t>(entry)] = Perso::NodeCache{};
        if (perso.state == kPersoFree || perso.model == nullptr) continue;
        const std::int32_t other = entry == 0 ? 1 : (entry == 1 ? 0 : -1);
        if (perso.targetEntry == entry && perso.entry == other && other != -1) perso.targetEntry = -1;
        if (perso.entry != entry || perso.rootNode == -1) continue;
        // No entry is in use until the scene graph exists, so the model cannot move to the
        // other one: the slot stays loaded without nodes until reinstallModel.
        perso.modelScene = -1;
        perso.rootNode = -1;
        perso.partNodes.fill(-1);
        perso.fireNodes.fill(-1);
        perso.targetEntry = -1;
    }
}

bool PersoSystem::swapSceneObject(std::int32_t slot, std::int32_t object, std::int32_t area, std::int32_t binding) {
    (void)object;
    (void)binding;
    if (!validSlot(slot) || persos[static_cast<std::size_t>(slot)].state == kPersoFree ||
        persos[static_cast<std::size_t>(slot)].rootNode == -1) {
        errors.push_back("SwapSceneObject: character in slot " + slotText(slot) + " is not loaded");
        return false;
    }
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    stopScriptObject(perso);
    // Awaiting the scene graph: no area has a scene entry yet, so the character cannot be
    // handed to an area's script object.
    errors.push_back("SwapSceneObject: no scene for area " + std::to_string(area) + " (character " + slotText(slot) +
                     "'s model is in entry " + std::to_string(perso.entry) + "'s node pool)");
    return false;
}

void PersoSystem::resetScript(std::int32_t slot) {
    if (!validSlot(slot)) return;
    stopScriptObject(persos[static_cast<std::size_t>(slot)]);
}

void PersoSystem::stopScriptObject(Perso& perso) {
    // Awaiting the scene graph: the script object itself is reset there.
    perso.scriptArea = -1;
    perso.scriptObject = -1;
}

// ---- Waiting for the scene graph -------------------------------------------------------
// Until the scene graph exists no entry is in use and no character has nodes: these answer
// as for a slot without a root node.

std::int32_t PersoSystem::headEntry() const { return -1; }

SceneNodeTree* PersoSystem::entryTree(std::int32_t) const { return nullptr; }

void PersoSystem::setRootSubtreeFlags(Perso&, std::uint32_t, bool) {}

void PersoSystem::applyRootTransforms(Perso&) {}

void PersoSystem::setRootWorldPosition(Perso&, const std::array<float, 3>&) {}

std::int32_t PersoSystem::scriptInstructionCount(const Perso&) const { return -1; }

float PersoSystem::polygonRadius(std::int32_t) const { return 0.0f; }

std::array<float, 3> PersoSystem::nodePosition(std::int32_t) const { return {0.0f, 0.0f, 0.0f}; }

std::array<float, 3> PersoSystem::partPosition(std::int32_t, std::int32_t) const { return {0.0f, 0.0f, 0.0f}; }

std::array<float, 9> PersoSystem::rootWorldRotation(std::int32_t) { return kIdentity3; }

bool PersoSystem::firePose(std::int32_t, std::int32_t, bool, FirePose&) { return false; }

bool PersoSystem::prepareHeadLook(std::int32_t, std::int32_t, HeadLookPose&) { return false; }

void PersoSystem::offsetNode(std::int32_t, const std::array<float, 3>&) {}

void PersoSystem::setNodePosition(std::int32_t, const std::array<float, 3>&) {}

void PersoSystem::clearPartMatrix(std::int32_t, std::int32_t) {}

void PersoSystem::pointHeadMatrix(std::int32_t) {}

void PersoSystem::syncPose(const Perso&) {}

void PersoSystem::prepareRender() {}

void PersoSystem::setModelSkipsRender(std::int32_t, bool) {}

void PersoSystem::setModelHiddenUnlessPinned(std::int32_t, bool) {}

void PersoSystem::setModelRenderSuppressed(std::int32_t, bool) {}

bool PersoSystem::load(std::int32_t slot, const std::string& modelFile, std::int32_t entry) {
    if (!validSlot(slot)) {
        errors.push_back("Perso: slot " + slotText(slot) + " out of range");
        return false;
    }
    const std::int32_t receiving = entry >= 0 ? entry : headEntry();
    if (receiving == -1) {
        errors.push_back("Perso: " + modelFile + ": no scene entry to receive the model");
        return false;
    }
    // Awaiting the scene graph: there is no entry tree to receive the model's nodes.
    return false;
}

void PersoSystem::installNodes(Perso&, std::int32_t, bool) {}

void PersoSystem::installFireNodes(Perso&, SceneNodeTree&) {}

void PersoSystem::moveModel(std::int32_t, std::int32_t, bool, bool) {}

void PersoSystem::reinstallModel(std::int32_t) {}

}  // namespace velmora::game
