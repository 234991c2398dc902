#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "formats/area_scene.h"
#include "formats/scx.h"
#include "formats/scx_camera.h"
#include "game/scene/asset_sources.h"
#include "game/scene/async_files.h"
#include "game/scene/object_hooks.h"
#include "game/scene/path_hooks.h"
#include "game/scene/perso_hooks.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_slots.h"
#include "game/scene/script_handlers.h"
#include "game/scene/sky_mesh.h"

namespace velmora::game {

// What is loaded of at most two areas at a time: for each a scene entry with the area's
// decor as a node tree and the entry's own playing copy of the area's scene script. It is
// the scene side of the stepwise area load (the scene slots drive it as their SceneHooks)
// and passes the load steps on to the characters, the scene objects and the crowd.
//
// It keeps the active-scene chain, the areas whose entries are shown, front first; decor
// nodes that a joining area shares by name with an area already shown are marked so that
// they are drawn once. Each engine step it plays every object of both entries' scripts,
// and it binds script objects to the tag contexts that wait for them (one binding per
// context pool slot), telling the frame loop when such an object has finished.
//
// Walks over a script object's command chains stop after as many commands as the object
// has, and every index taken from a script is checked before use.
class SceneGraph : public SceneHooks {
public:
    static constexpr std::size_t kEntryCount = 2;
    static constexpr std::size_t kBindingCount = 32;

    // Entry states.
    static constexpr std::uint8_t kEntryFree = 0;
    static constexpr std::uint8_t kEntryParked = 1;  // loaded, out of the active chain
    static constexpr std::uint8_t kEntryInUse = 2;

    // Node flags this graph sets or reads.
    static constexpr std::uint32_t kNodeHidden = 0x2;             // the helper nodes of one decor
    static constexpr std::uint32_t kNodeDuplicate = 0x40;         // shown by another area's decor
    static constexpr std::uint32_t kModelNodeMirror = 0x100000;   // of the 3DO node
    // Decors larger than this on either side are never compared for shared names.
    static constexpr std::size_t kMaxComparedNodes = 1024;

    // Script object `state` bits given meaning here.
    static constexpr std::uint16_t kPlayingMask = 0x000F;
    static constexpr std::uint16_t kEditingSlotMask = 0x0F00;
    static constexpr std::uint16_t kHasRun = 0x1000;
    // Script object `flags` bit: its moves are tested against the player.
    static constexpr std::uint8_t kObjectBlocksPlayer = 4;

    // Results of playScript besides the step's own.
    static constexpr std::uint8_t kNotActive = 2;
    static constexpr std::uint8_t kLostTurn = 4;
    static constexpr std::uint8_t kScriptError = 255;

    struct MirrorRef {
        std::int32_t entry = -1;
        std::int32_t node = -1;
        std::uint64_t serial = 0;  // of the model the node belongs to
    };

    struct ScriptBinding {
        std::int32_t areaId = -1;
        formats::ScxObject* object = nullptr;  // inside an entry's scx; null: the slot is free
    };

    struct Entry {
        std::uint32_t areaId = 0xFFFFFFFFu;  // meaningful only while state is not free
        std::uint8_t state = kEntryFree;
        std::string decorName;
        SceneNodeTree tree;
        bool decorReady = false;
        std::optional<formats::Scx> scx;
        bool cameraEdited = false;
        bool ownsPaths = false;
    };

    std::int32_t playingArea = -1;
    std::int32_t otherArea = -1;
    AsyncFiles* asyncFiles = nullptr;
    std::function<void(const std::string&, std::uint32_t)> navigationMapLoader;
    std::function<void(std::int32_t)> scriptSlotReleased;
    std::function<void(const formats::Area&)> stockLoader;
    std::function<std::int16_t(std::int32_t)> persoIdLookup;
    std::function<std::int16_t(std::int32_t)> inventoryItemLookup;
    std::function<void(std::int32_t)> zonesChangedListener;
    std::function<void(std::int32_t)> objectActivated;
    std::function<void(std::uint32_t, const std::string&, const formats::Scx&)> effectsLoaded;
    std::function<void(std::uint32_t)> entryReleased;
    std::function<void(std::int16_t, std::int32_t)> musicPlayer;
    std::function<void(std::int32_t)> transitionCameraStarter;
    ScxSource& scxSource;
    DecorSource* decorSource = nullptr;
    bool hideHelperNodes = false;
    MirrorRef mirror;
    MirrorRef hiddenMirror;
    PersoHooks* persoHooks = nullptr;
    PathHooks* pathHooks = nullptr;
    ObjectHooks* objectHooks = nullptr;
    MiscMeshSource* miscMeshSource = nullptr;
    SkyMesh sky;
    ScriptHandlers defaultHandlers;
    ScriptHandlers* handlers;
    std::array<Entry, kEntryCount> entries;
    std::vector<std::uint32_t> activeChain;
    std::array<ScriptBinding, kBindingCount> bindings;
    std::array<float, 8> sceneCamera{};
    bool sceneCameraActive = false;
    ErrorList errors;

    // A null `handlers` plays scripts with handlers that do nothing.
    SceneGraph(ScxSource& scx, ScriptHandlers* handlers);
    // Bindings and paced-read callbacks point into the graph.
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // The entry that holds the area (entry 0 preferred), -1 when none.
    std::int32_t findEntry(std::uint32_t area) const;

    // SceneHooks.
    void loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area& record,
                    const formats::Scene* scene) override;
    bool assetsLoaded() override;
    void setAsyncChunkSize(std::uint32_t mode) override;
    std::int32_t asyncFileType() override;
    void zonesChanged(std::int32_t slot) override;
    void unloadSlotContent(std::uint32_t area, std::int32_t scene, bool wholeSlot) override;
    void linkedSceneLoaded(std::uint32_t area, std::int32_t scene) override;
    void shopStockLoaded(const formats::Area& record) override;
    void releaseAreaScene() override;
    std::int16_t persoIdBySlot(std::int32_t slot) override;
    std::int16_t inventorySlotItem(std::int32_t slot) override;
    void addSceneToActiveList(std::int32_t area) override;
    void removeSceneFromActiveList(std::int32_t area) override;
    void activateSceneObject(std::int32_t object, std::int32_t area, std::int32_t waitingSlot,
                             std::int32_t mode) override;
    bool objectHasPlayerSlotFlags(std::int32_t object, std::int32_t area) override;
    void startTransitionCamera(std::int32_t camera) override;
    void flipActiveSceneOrder() override;
    void playAreaMusic(std::int16_t music, std::int32_t mode) override;
    void activeAreaObjectListChanged(const formats::Area& record) override;

    // The active chain and the steps of the area load.
    void markDuplicateObjects(std::uint32_t a, std::uint32_t b, bool set);
    void chainInsert(std::uint32_t area);
    void chainDelete(std::uint32_t area);
    void freeEntry(std::int32_t entry);
    // False when both entries are in use; true also when the decor cannot be read.
    bool loadDecor(std::uint32_t area, const std::string& name);
    void addSceneSlot(std::uint32_t area);
    void loadEffects(std::uint32_t area, const std::string& name);
    void loadScenePaths(std::uint32_t area, const formats::Area& record);

    // Playback.
    void update(float dt);
    std::uint8_t playScript(formats::Scx& scx, formats::ScxObject& object, float dt);
    bool playCameraEditing(const formats::ScxCameraFile& file, const formats::ScxCameraEditing& editing, float t);
    // Starts an object afresh, unless it or its linked partner is playing.
    void reinit(formats::Scx& scx, formats::ScxObject& object);
    void bindObjectToNode(std::int32_t object, std::int32_t area, std::int32_t node, std::int32_t waitingSlot);
    formats::ScxObject* findObject(std::int32_t object, std::int32_t area);
    void resetObject(std::int32_t object, std::int32_t area);
    void releaseBindings(std::uint32_t area);

    // The mirror of the shown decor.
    const MirrorRef* activeMirror() const;
    void setMirrorVisible(bool show);
    void scanMirror(std::int32_t entry);

private:
    struct Found {
        Entry* entry = nullptr;
        formats::ScxObject* object = nullptr;
    };

    static constexpr std::uint32_t kNoArea = 0xFFFFFFFFu;

    // The restart of reinit; the restart for the next pass of a repeating object keeps the
    // count of passes done, or the object would never reach its repeat count.
    void restart(formats::Scx& scx, formats::ScxObject& object, bool nextPass);
    Entry* scriptedEntry(std::int32_t area);
    Found findScriptObject(std::int32_t object, std::int32_t area);
    void setPlayingAreas(std::size_t entry);
    // Ends the bindings whose objects live in the entry's script, before that script goes.
    void dropBindingsInto(std::size_t entry);
};

}  // namespace velmora::game
