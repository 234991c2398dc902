#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/game_files.h"
#include "core/result.h"
#include "formats/area_scene.h"
#include "formats/iam_container.h"
#include "formats/scenario_state.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// Where area and scene records come from.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) = 0;
    virtual Result<std::shared_ptr<formats::Scene>> scene(std::int32_t id) = 0;
};

// The records of the installation's IAM/AREA and IAM/SCENE containers; each container is
// read on first use and kept.
class GameSceneSource : public SceneSource {
public:
    const GameFiles& files;
    std::optional<formats::IamContainer> areaContainer;
    std::optional<formats::IamContainer> sceneContainer;

    explicit GameSceneSource(const GameFiles& gameFiles) : files(gameFiles) {}

    Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) override;
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t id) override;
};

// The scene side of the area loader and of the area transition. Every operation has a
// default that does nothing and answers zero, true for assetsLoaded and -1 for
// asyncFileType.
class SceneHooks {
public:
    virtual ~SceneHooks() = default;
    // Asset steps 1 to 8 of a stepwise load; `scene` is null when the area has no linked scene.
    virtual void loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area& record,
                            const formats::Scene* scene);
    // Whether the reads started by the last asset step have completed.
    virtual bool assetsLoaded();
    virtual void setAsyncChunkSize(std::uint32_t mode);
    virtual std::int32_t asyncFileType();
    virtual void areaSettingsApplied(std::int32_t slot, const formats::Area& record);
    virtual void zonesChanged(std::int32_t slot);
    virtual void unloadSlotContent(std::uint32_t area, std::int32_t scene, bool wholeSlot);
    virtual void linkedSceneLoaded(std::uint32_t area, std::int32_t scene);
    virtual void unloadPersoScene(std::int32_t value);
    virtual void shopStockLoaded(const formats::Area& record);
    virtual void areaColorsRefreshed(std::uint32_t area, const formats::Area& record);
    virtual void releaseAreaScene();
    virtual std::int16_t persoIdBySlot(std::int32_t slot);
    virtual std::int16_t inventorySlotItem(std::int32_t slot);
    virtual void addSceneToActiveList(std::int32_t area);
    virtual void removeSceneFromActiveList(std::int32_t area);
    virtual void activateSceneObject(std::int32_t object, std::int32_t area, std::int32_t waitingSlot,
                                     std::int32_t mode);
    virtual bool objectHasPlayerSlotFlags(std::int32_t object, std::int32_t area);
    virtual void startTransitionCamera(std::int32_t camera);
    virtual void flipActiveSceneOrder();
    virtual void playAreaMusic(std::int16_t music, std::int32_t mode);
    virtual void activeAreaObjectListChanged(const formats::Area& record);
};

// A zone row found in a loaded record.
struct ZoneRef {
    std::int32_t slot = -1;
    std::uint8_t table = 0;  // 0 the area record, 1 the linked scene record
    std::uint64_t index = 0;
    const formats::SceneZone* zone = nullptr;
};

// The two area-and-scene slots: the area the player is in and its neighbour (or the area
// being loaded for a transition), with their linked scenes and the tag contexts that run
// their bytecode, the stepwise load of an area and the lookups over the loaded records.
//
// Slot numbers are checked everywhere: anything but 0 and 1 is refused (an error for the
// operations that report one, nothing or null for the others).
class SceneSlots {
public:
    static constexpr std::int32_t kSlotCount = 2;
    static constexpr std::size_t kCharacterSlots = 100;
    static constexpr std::size_t kObjectSlots = 50;

    struct Slot {
        std::shared_ptr<formats::Area> area;
        std::shared_ptr<formats::Scene> scene;
        std::int32_t areaId = -1;
        std::int32_t sceneId = -1;
        // Contexts are named by handle: a freed context stops resolving even when its pool
        // place is reused.
        vm::TagHandle areaContext;
        vm::TagHandle sceneContext;
    };

    std::int32_t activeSlot = 0;
    std::int32_t activeArea = -1;
    std::int32_t currentMusic = 0;
    std::int32_t loadStep = 0;
    std::array<std::int16_t, kCharacterSlots> characterIds{};
    std::array<std::int16_t, kObjectSlots> objectIds{};
    SceneSource& source;
    formats::ScenarioState& state;
    vm::TagVm& vm;
    SceneHooks* hooks;
    SceneHooks defaultHooks;
    std::array<Slot, kSlotCount> slots;

    SceneSlots(SceneSource& source, formats::ScenarioState& state, vm::TagVm& vm, SceneHooks* hooks);
    SceneSlots(const SceneSlots&) = delete;
    SceneSlots& operator=(const SceneSlots&) = delete;

    static bool validSlot(std::int32_t slot) { return slot == 0 || slot == 1; }

    void reset();
    // False on success.
    Result<bool> loadArea(std::uint32_t id, std::int32_t slot);
    Result<bool> loadScene(std::int32_t slot, std::int32_t id);
    // The pump of the stepwise load: true when the slot is loaded (or nothing is pending),
    // false while it waits for the scene side.
    Result<bool> loadSlotAsync(std::int32_t slot);
    Result<bool> activate(std::uint32_t id, std::int32_t slot);
    Result<bool> createEntryContext(std::int32_t slot, const std::shared_ptr<formats::Scene>& scene,
                                    vm::TagHandle& out);
    Result<bool> switchAreaSlot(std::int32_t slot, std::uint32_t id);
    bool switchActiveSlot(std::int32_t id);
    void release(std::int32_t slot);
    void releaseTagContexts(std::int32_t slot);
    void forgetContext(const vm::TagContext* context);
    Result<bool> addZone(std::int32_t event, std::int32_t slot, std::int32_t argument);
    // `caller` is the context whose opcode asks for the change, if any: a linked scene's
    // own script that replaces its scene is not freed under itself but finishes its
    // entry first.
    Result<bool> loadLinkedScene(std::uint32_t area, std::int32_t scene, const vm::TagContext* caller = nullptr);
    Result<bool> unloadLinkedScene(std::uint32_t area, vm::TagContext& context);
    Result<std::int32_t> linkedSceneOf(std::uint32_t area) const;

    // The live contexts of a slot, null when none (or the slot does not exist).
    vm::TagContext* areaContext(std::int32_t slot);
    vm::TagContext* sceneContext(std::int32_t slot);

    // Lookups: slot 0 before slot 1, the area record before its linked scene record, the
    // first match wins.
    formats::Area* areaRecord(std::uint32_t id);
    formats::Scene* linkedSceneRecord(std::int32_t id);
    formats::SceneSpawn* findSpawn(std::int32_t slot, std::int32_t characterId);
    formats::ScenePlacement* findPlacement(std::uint32_t area, std::int32_t objectId);
    formats::ScenePlacement* findPlacementBySlot(std::uint32_t area, std::int32_t slot);
    formats::ScenePlacement* findPlacementByFlags(std::uint32_t area, std::int32_t flag);
    std::optional<ZoneRef> findZoneByTag(std::int32_t tag) const;
    formats::SceneShortKey* findShortKey(std::int32_t address);
    const formats::CameraRecord* findCameraEntity(std::int16_t id) const;
    Result<std::int32_t> resolvePersoSlot(std::int32_t characterId, std::uint32_t area);
    std::int32_t resolveObjectPersoSlot(std::int32_t object) const;

    // The slot holding the area (or scene) id, -1 when none; -1 never matches.
    std::int32_t slotOfArea(std::uint32_t id) const;
    std::int32_t slotOfScene(std::int32_t id) const;

private:
    enum class PlacementKey { Object, Slot, Flag };

    formats::ScenePlacement* findPlacementBy(std::uint32_t area, std::int32_t key, PlacementKey kind);
    vm::TagContext* startContext(std::int32_t slot, const std::shared_ptr<formats::Scene>& record,
                                 std::uint32_t entry1, std::uint32_t entry2, std::uint32_t entry3);
    // Frees the context behind `handle` and clears it; the calling context is not freed
    // under its own feet but asked to free itself once its entry ends.
    void dropContext(vm::TagHandle& handle, const vm::TagContext* caller);
};

}  // namespace velmora::game
