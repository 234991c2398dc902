#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "game/scene/asset_sources.h"
#include "game/scene/object_hooks.h"

namespace velmora::game {

class ObjectLists;
class SceneGraph;
class SceneNodeTree;
class SceneSlots;
struct Perso;

// The scenario objects standing in the scene: each object placed by the loaded area and
// scene records gets an object slot, and its model joins the node tree of its area's scene
// entry as a scene of its own, shown or hidden by the object's two-bit state in the
// scenario state. Objects are also created on demand, handed to characters and taken back,
// picked up into the inventory list, and a held weapon gives the muzzle point of shots.
//
// To show an object is to link its root among the roots of the tree's scene 0; to hide it
// is to link the root back among the roots of its own scene, where it is neither drawn nor
// moved; a held object hangs under the character's hand node.
//
// Object slots 0 to 49 are the places of the scene slots' object id table; only 0 to 47
// have a model. Slot numbers from outside are checked: anything else is refused.
class SceneObjects : public ObjectHooks {
public:
    static constexpr std::int32_t kModelSlots = 48;
    static constexpr std::int32_t kIdSlots = 50;

    static constexpr std::uint8_t kFree = 0;
    static constexpr std::uint8_t kLoaded = 1;  // in the entry's tree, hidden
    static constexpr std::uint8_t kShown = 2;

    static constexpr std::uint8_t kStanding = 0;
    static constexpr std::uint8_t kSpawned = 1;
    static constexpr std::uint8_t kHeld = 2;

    // Horizontal reach (inches) within which findNearest steps on to the next object.
    static constexpr float kReach = 47.244095f;

    struct Object {
        std::uint8_t status = kFree;
        std::uint8_t holder = kStanding;
        std::int32_t entry = -1;  // scene graph entry whose tree holds the model
        std::int32_t scene = -1;  // the model's scene in that tree
        std::int32_t node = -1;   // the model's root node
        std::int32_t muzzle = -1; // the node "tir", kept out of the model until a shot
        std::array<float, 3> position{};
        std::array<float, 3> angles{};  // degrees
    };

    SceneGraph& graph;
    SceneSlots& slots;
    formats::ScenarioState& state;
    ObjectModelSource& models;
    std::array<Object, kModelSlots> objects;
    ErrorList errors;

    SceneObjects(SceneGraph& graph, SceneSlots& slots, formats::ScenarioState& state, ObjectModelSource& models);

    static bool validModelSlot(std::int32_t slot) { return slot >= 0 && slot < kModelSlots; }

    // ObjectHooks.
    void loadObjects(std::uint32_t area, std::int32_t scene, bool withArea) override;
    void loadSlot(std::int32_t slot, std::uint32_t area) override;
    void unloadObjects(std::uint32_t area, std::int32_t scene, bool withArea) override;

    void loadPlacements(std::uint32_t area, std::vector<formats::ScenePlacement>& placements);
    void unloadPlacements(const std::vector<formats::ScenePlacement>& placements);
    bool loadModel(std::int32_t slot, const std::string& name, std::uint32_t area);
    bool loadModelInEntry(std::int32_t slot, const std::string& name, std::int32_t entry, bool fromArea);
    std::int32_t spawn(std::int32_t id, const std::string& name, std::int32_t entry);
    std::int32_t spawnInArea(std::int32_t id, const std::string& name, std::uint32_t area);
    void setTransform(std::int32_t slot, const std::array<float, 3>& position, const std::array<float, 3>& angles);
    void linkToScene(std::int32_t slot);
    void relink(std::int32_t slot);
    std::array<float, 3> position(std::int32_t slot) const;
    float boxTop(std::int32_t slot) const;
    const formats::SceneObjectDef* findDefinition(std::int32_t id) const;

    void attach(Perso& perso, std::int32_t slot);
    bool detach(Perso& perso, bool hide);
    void dropForSceneSwap(Perso& perso, std::uint32_t area);
    // Steps through the shown free-standing objects from near to far: pass the previous
    // choice as `skip` and the previous `threshold` back in.
    void findNearest(const Perso& perso, std::int32_t& slot, float& distance, float& threshold, std::int32_t skip) const;
    bool useInventoryItem(std::int32_t slot, ObjectLists& lists);
    bool linkMuzzle(const Perso& perso, std::array<float, 3>& out);
    void unlinkMuzzle(const Perso& perso);
    std::string heldName(const Perso& perso) const;

private:
    // The tree holding the object's model, null when its entry is not 0 or 1.
    SceneNodeTree* treeOf(const Object& object) const;
    SceneNodeTree* treeOfEntry(std::int32_t entry) const;
    std::int32_t reserveIdSlot(std::int32_t id);
    // Forgets the slot's object: a slot that did not get its object holds no node.
    void clearObject(std::int32_t slot);
    // A scene of the entry's tree made from `model` that no object other than `slot` uses
    // (free and not held), or -1.
    std::int32_t unusedScene(std::int32_t entry, const SceneNodeTree& tree, const formats::ThreeDoModel* model,
                             std::int32_t slot);
    void show(std::int32_t slot);
    void hide(Object& object);
    void placeNode(Object& object);
    // The object slot a character holds, -1 unless 0 to 47.
    static std::int32_t heldSlot(const Perso& perso);
};

}  // namespace velmora::game
