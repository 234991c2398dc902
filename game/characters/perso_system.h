#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "game/characters/collision_entries.h"
#include "core/error_list.h"
#include "game/characters/perso.h"
#include "game/scene/perso_hooks.h"

namespace velmora::game {

class PersoModelSource;
class SceneGraph;
class SceneNodeTree;
class SceneSlots;
class ScenePolygonGrid;

// The 100 character slots of a session, the player slot and the character collision
// bodies. It turns the character spawns of the loaded area and scene records into loaded
// slots, places them and links their models into the scene, and answers the scene loader
// as its PersoHooks.
//
// Slots live in a fixed array for the whole session, so a Perso pointer stays valid and a
// slot's number is its position in the array. Every slot number that comes from outside
// is checked: operations given a slot outside 0..99 do nothing and answer their neutral
// value.
//
// The nodes of a character's model live in the node tree of one of the scene graph's two
// entries; everything the slots ask of the scene graph goes through the protected
// scene-side operations below.
class PersoSystem : public PersoHooks {
public:
    // Head-look input: the looker's head node world rotation and position and the target's
    // head node world position.
    struct HeadLookPose {
        std::array<float, 9> headRotation{};
        std::array<float, 3> headPosition{};
        std::array<float, 3> targetPosition{};
    };

    struct FirePose {
        std::array<float, 3> position{};
        std::array<float, 9> rotation{};
        std::string parentName;  // empty without a parent
    };

    // Node flag bits set on the nodes of a character's model.
    static constexpr std::uint32_t kNodeHidden = 0x2;
    static constexpr std::uint32_t kNodeRenderSuppressed = 0x40;
    static constexpr std::uint32_t kNodePinned = 0x200000;
    // Set on the nodes of a character that stops being the player, cleared on the player's.
    static constexpr std::uint32_t kNodeNonPlayer = 0x1000 | 0x2000 | 0x8000000;
    static constexpr float kLoadGravity = 12.860892f;

    std::int32_t playerSlot = -1;
    ScenePolygonGrid* zoneGrid = nullptr;
    CollisionEntries bodies;
    std::int32_t speechSlot = -1;
    std::shared_ptr<const formats::AnimBank> speechBank;
    SceneGraph& graph;
    SceneSlots& slots;
    formats::ScenarioState& scenario;
    PersoModelSource& models;
    std::array<Perso, kPersoSlotCount> persos;
    // Decoded copy of the active character's record, refreshed by every lookup of it.
    mutable formats::ScenePerso activeFiche;
    // Failure texts in the order they first came, each kept once with its repeat count.
    ErrorList errors;

    PersoSystem(SceneGraph& graph, SceneSlots& slots, formats::ScenarioState& scenario, PersoModelSource& models);

    static bool validSlot(std::int32_t slot) { return slot >= 0 && slot < kPersoSlotCount; }
    // The slot number of a record of this system, -1 for any other record.
    std::int32_t slotOf(const Perso& perso) const;
    Perso* player();

    // PersoHooks.
    void instantiate(std::uint32_t area, std::int32_t scene, bool withArea) override;
    void instantiateSlot(std::int32_t slot, std::uint32_t area) override;
    void unloadScene(std::uint32_t area, std::int32_t scene, bool withArea) override;
    void entryFreed(std::int32_t entry) override;

    // Queries.
    std::int32_t headEntry() const;
    std::int32_t findByHandle(std::int32_t entry, std::int32_t node) const;
    formats::ScenePerso* findFiche(std::int16_t id);
    const formats::ScenePerso* findFicheConst(std::int16_t id) const;
    // The raw 276 bytes of a character record: the scenario state's writable active record
    // for -1 or the active id, else the bytes of the loaded record findFiche finds; empty
    // when there is none.
    std::span<std::uint8_t> ficheBytes(std::int16_t id);
    std::int32_t scriptInstructionCount(const Perso& perso) const;
    float polygonRadius(std::int32_t slot) const;
    std::array<float, 3> nodePosition(std::int32_t slot) const;
    std::array<float, 3> partPosition(std::int32_t slot, std::int32_t part) const;
    std::array<float, 9> rootWorldRotation(std::int32_t slot);
    bool firePose(std::int32_t slot, std::int32_t fire, bool sync, FirePose& pose);
    bool prepareHeadLook(std::int32_t slot, std::int32_t target, HeadLookPose& pose);
    std::int32_t addRenderMesh() const;

    // Placement and nodes.
    void setPosition(std::int32_t slot, const std::array<float, 3>& position, float heading);
    void placeAtPosition(std::int32_t slot, const std::array<float, 3>& position, float heading);
    void resetMovement(std::int32_t slot);
    void offsetNode(std::int32_t slot, const std::array<float, 3>& delta);
    void setNodePosition(std::int32_t slot, const std::array<float, 3>& position);
    void clearPartMatrix(std::int32_t slot, std::int32_t part);
    void pointHeadMatrix(std::int32_t slot);
    void syncPose(const Perso& perso);
    void prepareRender();
    void setSpeechPose(std::int32_t slot, std::shared_ptr<const formats::AnimBank> bank);
    void setModelSkipsRender(std::int32_t slot, bool skip);
    void setModelHiddenUnlessPinned(std::int32_t slot, bool hidden);
    void setModelRenderSuppressed(std::int32_t slot, bool suppressed);

    // Life cycle.
    bool load(std::int32_t slot, const std::string& modelFile, std::int32_t entry);
    void installNodes(Perso& perso, std::int32_t entry, bool useCache);
    void installFireNodes(Perso& perso, SceneNodeTree& tree);
    bool attach(std::int32_t slot);
    void detachFromScene(std::int32_t slot);
    void unload(std::int32_t slot);
    void activate(std::int32_t slot);
    void moveModel(std::int32_t slot, std::int32_t entry, bool keepOld, bool copyNodes);
    void reinstallModel(std::int32_t slot);
    bool swapSceneObject(std::int32_t slot, std::int32_t object, std::int32_t area, std::int32_t binding);
    void resetScript(std::int32_t slot);
    void instantiateSpawns(std::uint32_t area, std::vector<formats::SceneSpawn>& spawns);
    void unloadSpawns(const std::vector<formats::SceneSpawn>& spawns);

protected:
    // The scene side: what the character slots ask the scene graph, in one place.
    virtual SceneNodeTree* entryTree(std::int32_t entry) const;
    // Whether the entry's first status byte is non-zero.
    virtual bool entryInUse(std::int32_t entry) const;
    // The entry that holds the area, -1 none.
    virtual std::int32_t entryOfArea(std::int32_t area) const;
    // The entry of the first area of the active-scene chain, -1 when it has none.
    virtual std::int32_t chainHeadEntry() const;
    virtual void resetScriptObject(std::int32_t object, std::int32_t area);
    // Binds the script object to the node; the bound object's id, or -1 without a binding.
    virtual std::int32_t bindScriptObject(std::int32_t object, std::int32_t area, std::int32_t node,
                                          std::int32_t binding);
    // The object's remaining instruction count, -1 when it is gone.
    virtual std::int32_t scriptObjectInstructions(std::int32_t object, std::int32_t area) const;

private:
    // The character id that the scene slots' id table holds for the slot.
    std::int16_t characterIdOf(std::int32_t slot) const;
    // The tree holding the character's nodes, null without nodes.
    SceneNodeTree* nodeTree(const Perso& perso) const;
    void stopScriptObject(Perso& perso);
    void setRootSubtreeFlags(Perso& perso, std::uint32_t bits, bool on, bool skipPinned = false);
    void applyRootTransforms(Perso& perso);
    void setRootWorldPosition(Perso& perso, const std::array<float, 3>& position);
    // Unhooks the root and hangs it among the roots of its own model scene.
    void returnRootToModelScene(Perso& perso);
    // Ends what the slot's content holds outside the record: player status, static body
    // and the root's place in the drawn scene.
    void releaseFromScene(std::int32_t slot);

    void rebuildOrientation(Perso& perso) const;
    void clearMotion(Perso& perso) const;
};

}  // namespace velmora::game
